#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "chartkit/axis_editor.h"
#include "chartkit/chart.h"
#include "chartkit/numeric_format_dialog.h"

namespace {

TEST(NumericFormat, PartsBuildTheFormat) {
  const struct {
    int decimals;
    bool fixed, thousands, scientific;
    const char* format;
  } cases[] = {
      {3, false, true, false, "#,##0.###"},
      {2, true, false, false, "0.00"},
      {0, false, true, false, "#,##0"},
      {1, false, false, true, "0.0e-0"},
      {99, true, false, false, "0.000000000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildValueFormat(c.decimals, c.fixed, c.thousands, c.scientific), c.format) << c.format;
}

TEST(NumericFormat, DialogReadsTheFormatAndRebuildsItFromItsParts) {
  NumericFormatDialog dialog("#,##0.###", 1234.5678);
  EXPECT_EQ(dialog.windowTitle(), "Numeric Format");
  EXPECT_EQ(dialog.decimals->value(), 3);
  EXPECT_TRUE(dialog.thousands->isChecked());
  EXPECT_FALSE(dialog.fixedDecimals->isChecked());
  EXPECT_EQ(dialog.preview->text(), "1234.568");
  dialog.decimals->setValue(1);
  dialog.fixedDecimals->setChecked(true);
  EXPECT_EQ(dialog.Format(), "#,##0.0");
  EXPECT_EQ(dialog.preview->text(), "1234.6");
  dialog.scientific->setChecked(true);
  EXPECT_EQ(dialog.Format(), "0.0e-0");
  EXPECT_EQ(dialog.preview->text(), "1.2e3");
  // Typing a format sets the parts.
  dialog.formatText->setText("0.00");
  EXPECT_EQ(dialog.decimals->value(), 2);
  EXPECT_TRUE(dialog.fixedDecimals->isChecked());
  EXPECT_FALSE(dialog.scientific->isChecked());
  EXPECT_EQ(dialog.preview->text(), "1234.57");
}

// Accepts (or rejects) the next modal dialog after setting its format text.
void AnswerNextFormatDialog(const QString& format, bool accept) {
  QTimer::singleShot(0, [format, accept]() {
    auto* dialog = qobject_cast<NumericFormatDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialog->formatText->setText(format);
    accept ? dialog->accept() : dialog->reject();
  });
}

TEST(NumericFormat, AxisEditorButtonSetsTheLabelsFormat) {
  Chart chart;
  ChartAxis& axis = chart.LeftAxis();
  axis.SetMinMax(0, 1);
  AxisEditor editor(chart, axis);
  AnswerNextFormatDialog("0.00", true);
  editor.formatButton->click();
  EXPECT_EQ(axis.ValueFormat, "0.00");
  EXPECT_EQ(editor.valueFormat->text(), "0.00");
  EXPECT_EQ(axis.LabelText(0.5), "0.50");
  // Cancel keeps the format.
  AnswerNextFormatDialog("0.0e-0", false);
  editor.formatButton->click();
  EXPECT_EQ(axis.ValueFormat, "0.00");
}

}  // namespace
