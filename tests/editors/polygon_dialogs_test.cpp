#include "editors/ui/polygon_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <set>

#include "chartkit/color_button.h"
#include "chartkit/pattern_color_editor.h"
#include "chartkit/style_editors.h"

#include "editors/polygon_edit.h"
#include "editors/polygon_geometry.h"

namespace {

class BodyDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.InitModel({}, false, 0, 1000, 0, 100);
    for (double x : {100.0, 400.0, 700.0})
      ASSERT_TRUE(AddPolygon({{x, 20}, {x + 100, 20}, {x + 100, 60}, {x, 60}}, chart.Model, chart.Nodes));
    dialog.Chart = &chart;
    dialog.Body = 2;
    dialog.Sub = 0;
    dialog.FillBodyDialog();
  }
  TPolygonChart chart;
  TBsetup111 dialog;
};

TEST_F(BodyDialog, ColourToAllPolygonsAndAnEmptyCaptionAsABlank) {
  dialog.FillColor = 0x0000FF;
  dialog.CheckBox1->setChecked(true);
  dialog.Edit5->clear();
  dialog.Edit1->setText("250");
  dialog.Edit3->setText("not a number");
  dialog.Apply();
  for (int b = 1; b <= 3; ++b) EXPECT_EQ(AttributeInt(chart.Model[b][0].Attributes[AttrColor], -1), 0x0000FF) << b;
  EXPECT_EQ(chart.Model[2][0].Attributes[AttrCaption], AttributeValue(std::string(" ")));
  EXPECT_EQ(chart.Model[2][0].Attributes[AttrResistivity], AttributeValue(250.0));
  EXPECT_EQ(chart.Model[2][0].Attributes[AttrDensity], AttributeValue(0.0));  // not a number: kept
  // The base polygon is never coloured.
  EXPECT_NE(AttributeInt(chart.Model[0][0].Attributes[AttrColor], -1), 0x0000FF);
}

TEST_F(BodyDialog, AsDefaultGivesTheNextPolygonTheEditedLook) {
  dialog.FillColor = 0x00FF00;
  dialog.Brush.Style = 4;
  dialog.ComboBox1->setCurrentIndex(1);
  dialog.Edit1->setText("33");
  dialog.AsDefault();
  ASSERT_TRUE(AddPolygon({{100, 70}, {200, 70}, {200, 90}}, chart.Model, chart.Nodes));
  const aaa& added = chart.Model.back()[0].Attributes;
  EXPECT_EQ(AttributeInt(added[AttrColor], -1), 0x00FF00);
  EXPECT_EQ(added[AttrBrush], chart.Model[2][0].Attributes[AttrBrush]);
  EXPECT_EQ(AttributeInt(added[AttrCaptionKind], -1), 1);
  EXPECT_EQ(added[AttrResistivity], AttributeValue(33.0));
  EXPECT_EQ(TPolygonChart::ShapeCaption(added), QString("33"));
}

// The outline's colour, style and width and an extended pattern in its own
// colour come from their editors, are stored and are drawn: the pattern's
// strokes over the fill colour.
TEST_F(BodyDialog, PenAndExtendedPatternComeFromTheirEditorsAndAreDrawn) {
  TPenDialog::ModalRun = [](TPenDialog& d) {
    d.ColorButton->SetColor(0x0000FF);
    d.StyleBox->setCurrentIndex(psDash);
    d.WidthBox->setValue(3);
    return true;
  };
  int offeredColor = -1;
  TPatternColorEditor::ModalRun = [&offeredColor](TPatternColorEditor& e) {
    offeredColor = e.Color();
    e.SetLook(20, 0x800000);  // an extended pattern in dark blue
    return true;
  };
  dialog.FillColor = 0x00FFFF;  // yellow
  dialog.Button5->click();
  dialog.Button1->click();
  TPenDialog::ModalRun = nullptr;
  TPatternColorEditor::ModalRun = nullptr;
  EXPECT_EQ(offeredColor, 0xC1C0C0);  // the pattern colour starts as the brush's
  dialog.Apply();
  const aaa& a = chart.Model[2][0].Attributes;
  ChartPen pen;
  ASSERT_TRUE(PenFromText(std::get<std::string>(a[AttrPen]), pen));
  EXPECT_EQ(pen.Color, 0x0000FF);
  EXPECT_EQ(pen.Style, psDash);
  EXPECT_EQ(pen.Width, 3);
  ChartBrush brush;
  ASSERT_TRUE(BrushFromText(std::get<std::string>(a[AttrBrush]), brush));
  EXPECT_EQ(brush.Style, 20);
  EXPECT_EQ(brush.Color, 0x800000);

  chart.resize(800, 400);
  const QImage image = chart.ToImage(QSize(800, 400));
  const QPoint from(chart.BottomAxis().CalcPosValue(430), chart.LeftAxis().CalcPosValue(30));
  const QPoint to(chart.BottomAxis().CalcPosValue(470), chart.LeftAxis().CalcPosValue(50));
  std::set<QRgb> colours;
  for (int x = from.x(); x < to.x(); ++x)
    for (int y = from.y(); y < to.y(); ++y) colours.insert(image.pixel(x, y) & 0xFFFFFF);
  EXPECT_TRUE(colours.count(qRgb(255, 255, 0) & 0xFFFFFF)) << "fill colour";
  EXPECT_TRUE(colours.count(qRgb(0, 0, 128) & 0xFFFFFF)) << "pattern colour";
  EXPECT_EQ(colours.size(), 2u);
}

// The base polygon has no shape: its look cannot be edited.
TEST_F(BodyDialog, TheBasePolygonsStyleButtonsDoNothing) {
  dialog.Body = 0;
  dialog.Sub = 0;
  dialog.FillBodyDialog();
  int opened = 0;
  TPenDialog::ModalRun = [&opened](TPenDialog&) { return ++opened > 0; };
  TPatternColorEditor::ModalRun = [&opened](TPatternColorEditor&) { return ++opened > 0; };
  for (QPushButton* b : {dialog.Button7, dialog.Button5, dialog.Button1}) b->click();
  TPenDialog::ModalRun = nullptr;
  TPatternColorEditor::ModalRun = nullptr;
  EXPECT_EQ(opened, 0);
}

}  // namespace
