#include "editors/ui/polygon_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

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
  dialog.PatternBox->setCurrentIndex(4);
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

}  // namespace
