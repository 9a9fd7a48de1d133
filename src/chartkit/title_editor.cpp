#include "chartkit/title_editor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/tagged_text.h"

namespace {

// Title lines are kept as one tagged text with CR LF between them.
QString TitleToLines(const QString& title) { return QString(title).replace("\r\n", "\n"); }
QString LinesToTitle(const QString& lines) {
  return QString(lines).replace("\r\n", "\n").replace("\n", "\r\n");
}

}  // namespace

ChartTitleEditor::ChartTitleEditor(Chart& chart, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      chart_(chart) {
  setWindowTitle("Title");
  resize(360, 260);
  auto* layout = new QVBoxLayout(this);
  visible = new QCheckBox("Visible");
  visible->setChecked(chart.Title.Visible);
  layout->addWidget(visible);
  text = new QPlainTextEdit(TitleToLines(chart.Title.Text));
  text->setToolTip("Title caption can be edited here. Support HTML commands.");
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout;
  fontButton = new QPushButton("Font...");
  colorButton = new QPushButton("Color...");
  buttons->addWidget(fontButton);
  buttons->addWidget(colorButton);
  buttons->addStretch();
  layout->addLayout(buttons);
  preview = new QLabel;
  layout->addWidget(preview);

  connect(visible, &QCheckBox::toggled, this, [this](bool on) {
    chart_.Title.Visible = on;
    chart_.Repaint();
  });
  connect(text, &QPlainTextEdit::textChanged, this, [this]() {
    chart_.Title.Text = LinesToTitle(text->toPlainText());
    Refresh();
    chart_.Repaint();
  });
  connect(fontButton, &QPushButton::clicked, this, [this]() {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, chart_.Title.Font.ToQFont(), this, "Font");
    if (ok) ApplyFont(f);
  });
  connect(colorButton, &QPushButton::clicked, this, [this]() {
    const QColor c = QColorDialog::getColor(ToQColor(chart_.Title.Font.Color), this, "Color");
    if (c.isValid()) ApplyColor(c);
  });
  Refresh();
}

void ChartTitleEditor::ApplyFont(const QFont& font) {
  SetChartFontFrom(font, chart_.Title.Font);
  Refresh();
  chart_.Repaint();
}

void ChartTitleEditor::ApplyColor(const QColor& color) {
  chart_.Title.Font.Color = ChartRgb(color.red(), color.green(), color.blue());
  Refresh();
  chart_.Repaint();
}

void ChartTitleEditor::Refresh() {
  const QFont font = chart_.Title.Font.ToQFont();
  const int bottom = std::max(20, HtmlTextExtent(font, chart_.Title.Text).height() + 5);
  preview->setPixmap(HtmlTextPreview(font, ToQColor(chart_.Title.Font.Color), chart_.Title.Text,
                                     QSize(340, bottom + 5), bottom));
}

void ShowTitleEditor(Chart& chart) {
  ChartTitleEditor editor(chart, &chart);
  editor.exec();
  chart.Repaint();
}
