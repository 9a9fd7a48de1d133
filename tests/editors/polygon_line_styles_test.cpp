// The looks of the free polylines in the geological editor: each polyline is
// drawn by a series of its own in the look its style text gives, the looks
// reach the files and the line records, survive undo and reopening, and the
// look of the last polyline can become the one new polylines take.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>

#include "chartkit/chart_text.h"
#include "core/temp_folder.h"
#include "editors/polygon_edit.h"
#include "editors/polygon_edit_modes.h"
#include "editors/ui/geological_editor.h"
#include "editors/ui/polygon_chart.h"

namespace {

const ChartColor kBlue = ChartRgb(0, 0, 255);
const ChartColor kGreen = ChartRgb(0, 160, 0);

// The style text of a line series of that look.
std::string LineStyle(ChartColor colour, int width, int penStyle) {
  Chart scratch;
  ChartSeries* s = scratch.AddSeries(SeriesKind::Line);
  s->SeriesColor = colour;
  s->Pen.Width = width;
  s->Pen.Style = penStyle;
  return SeriesStyleToText(*s);
}

std::string PointStyle(ChartColor colour) {
  Chart scratch;
  ChartSeries* s = scratch.AddSeries(SeriesKind::Point);
  s->SeriesColor = colour;
  return SeriesStyleToText(*s);
}

line Polyline(double z, std::string style = {}) {
  line l;
  l.Points = {{100, z}, {500, z}, {900, z}};
  l.Style = std::move(style);
  return l;
}

bool Near(QRgb p, QColor c) {
  return std::abs(qRed(p) - c.red()) < 60 && std::abs(qGreen(p) - c.green()) < 60 &&
         std::abs(qBlue(p) - c.blue()) < 60;
}

// What a horizontal polyline at depth z looks like on the chart's picture:
// the thickest run of its colour across it and whether it has gaps along it.
struct SeenLine {
  int thickness = 0;
  int on = 0, off = 0;  // pixels of the colour along the line, and not
};

SeenLine Look(TPolygonChart& c, double z, QColor colour) {
  const QImage img = c.grab().toImage();
  const int y = c.LeftAxis().CalcPosValue(z);
  const int x0 = c.BottomAxis().CalcPosValue(300), x1 = c.BottomAxis().CalcPosValue(700);
  SeenLine seen;
  for (int x = x0; x <= x1; ++x) {
    int run = 0;
    for (int dy = -6; dy <= 6; ++dy) run += Near(img.pixel(x, y + dy), colour) ? 1 : 0;
    seen.thickness = std::max(seen.thickness, run);
    (run > 0 ? seen.on : seen.off)++;
  }
  return seen;
}

class LineStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    c.resize(600, 400);
    c.InitModel({}, false, 0, 1000, 0, 200);
    (void)c.grab();  // lays the axes out
    c.UpdateAxisScale();
  }
  void TearDown() override { DefaultLineStyle.clear(); }
  void Draw(std::initializer_list<line> polylines) {
    c.Lines.assign(polylines.begin(), polylines.end());
    c.RebuildLineSeries();
  }
  void Move(double x, double z) { c.PolygonEditorCore::MouseMove(x, z); }
  // Draws a polyline through the mode's mouse events: two left clicks, a right one.
  void DrawWithMouse(double z) {
    c.EditMode = 1001;
    c.EnterEditMode();
    c.MouseDown(PolygonEditorCore::Button::Left, false, 100, z);
    c.MouseDown(PolygonEditorCore::Button::Left, false, 500, z);
    c.MouseDown(PolygonEditorCore::Button::Right, false, 900, z);
  }
  TPolygonChart c;
};

TEST_F(LineStyles, EachPolylineIsDrawnInTheLookOfItsStyleText) {
  const std::string blueDashed = LineStyle(kBlue, 3, psDash);
  struct Case {
    const char* what;
    std::string style;
    QColor colour;
    int minThickness;
    bool dashed;
  } cases[] = {
      {"no style: red", "", Qt::red, 1, false},
      {"blue, width 3, dashed", blueDashed, Qt::blue, 3, true},
      {"a damaged text is refused", "Line~1~2~3", Qt::red, 1, false},
      {"a text cut short is refused", blueDashed.substr(0, blueDashed.size() / 3), Qt::red, 1, false},
      {"the text of a point series is refused", PointStyle(kBlue), Qt::red, 1, false},
  };
  for (const Case& k : cases) {
    Draw({Polyline(100, k.style)});
    ASSERT_NE(c.LineSeries(0), nullptr) << k.what;
    const SeenLine seen = Look(c, 100, k.colour);
    EXPECT_GE(seen.thickness, k.minThickness) << k.what;
    EXPECT_LE(seen.thickness, k.minThickness + 1) << k.what;
    if (k.dashed) {
      EXPECT_GT(seen.off, 10) << k.what;
      EXPECT_GT(seen.on, 10) << k.what;
    } else {
      EXPECT_EQ(seen.off, 0) << k.what;
    }
    const QColor other = k.colour == QColor(Qt::red) ? Qt::blue : Qt::red;
    EXPECT_EQ(Look(c, 100, other).on, 0) << k.what;
  }
}

TEST_F(LineStyles, TwoPolylinesKeepTheirOwnLooks) {
  Draw({Polyline(60, LineStyle(kBlue, 1, psSolid)), Polyline(140)});
  EXPECT_GT(Look(c, 60, Qt::blue).on, 0);
  EXPECT_EQ(Look(c, 60, Qt::red).on, 0);
  EXPECT_GT(Look(c, 140, Qt::red).on, 0);
  EXPECT_EQ(Look(c, 140, Qt::blue).on, 0);
}

TEST_F(LineStyles, ANewPolylineTakesTheDefaultStyleAndDescribesItsSeries) {
  struct Case {
    const char* what;
    std::string defaultStyle;
    ChartColor colour;
  } cases[] = {
      {"no default: red", "", ChartRgb(255, 0, 0)},
      {"default blue", LineStyle(kBlue, 2, psDot), kBlue},
      {"a damaged default changes nothing", "Line~x", ChartRgb(255, 0, 0)},
  };
  for (const Case& k : cases) {
    Draw({});
    DefaultLineStyle = k.defaultStyle;
    DrawWithMouse(100);
    ASSERT_EQ(c.Lines.size(), 1u) << k.what;
    EXPECT_EQ(c.Lines[0].Points.size(), 3u) << k.what;
    const ChartSeries* s = c.LineSeries(0);
    ASSERT_NE(s, nullptr) << k.what;
    EXPECT_EQ(s->SeriesColor, k.colour) << k.what;
    EXPECT_EQ(s->Count(), 3) << k.what;
    EXPECT_EQ(c.Lines[0].Style, SeriesStyleToText(*s)) << k.what;
    EXPECT_GT(Look(c, 100, ToQColor(k.colour)).on, 0) << k.what;
  }
}

TEST_F(LineStyles, EditedVerticesKeepTheLookAndDeletedLinesTakeTheirSeries) {
  Draw({Polyline(60, LineStyle(kBlue, 3, psSolid)), Polyline(140)});
  c.UndoPush();
  // The blue line moved down by its middle vertex.
  c.EditMode = 1008;
  c.EnterEditMode();
  Move(500, 60);
  c.MouseDown(PolygonEditorCore::Button::Left, false, 500, 60);
  Move(500, 80);
  c.MouseDown(PolygonEditorCore::Button::Right, false, 500, 80);
  EXPECT_DOUBLE_EQ(c.Lines[0].Points[0].Im, 80);
  EXPECT_GE(Look(c, 80, Qt::blue).thickness, 3);
  // The red line deleted: one series is left, the blue one.
  c.EditMode = 1005;
  c.EnterEditMode();
  Move(300, 140);
  c.MouseDown(PolygonEditorCore::Button::Right, false, 300, 140);
  ASSERT_EQ(c.Lines.size(), 1u);
  EXPECT_EQ(c.SeriesCount(), 1);
  EXPECT_EQ(c.LineSeries(0)->SeriesColor, kBlue);
  EXPECT_EQ(Look(c, 140, Qt::red).on, 0);
}

// The series menu (Shift + right click on the line) opens the series editor
// on the polyline's series; the look set there is kept in the polyline's
// Style, is one undo step, and survives undo of later edits.
TEST_F(LineStyles, TheSeriesEditorReachesThePolylineAndItsLookIsAnUndoStep) {
  const std::string blue = LineStyle(kBlue, 3, psSolid);
  Draw({Polyline(60, blue), Polyline(140)});
  c.UndoPush();
  (void)c.grab();
  const QPoint onLine(c.BottomAxis().CalcPosValue(300), c.LeftAxis().CalcPosValue(60));
  c.MousePress(onLine, Qt::RightButton, Qt::ShiftModifier);
  c.MouseRelease(onLine, Qt::RightButton, Qt::ShiftModifier);
  ASSERT_EQ(c.ClickedSeries(), c.LineSeries(0));
  for (QMenu* m : c.findChildren<QMenu*>()) m->close();

  bool edited = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    for (QSpinBox* box : d->findChildren<QSpinBox*>())
      if (box->maximum() == 20) box->setValue(5);  // the line width
    for (QComboBox* box : d->findChildren<QComboBox*>())
      if (box->findText("Dash dot") >= 0) box->setCurrentIndex(box->findText("Dash dot"));
    edited = true;
    d->reject();
  });
  c.SeriesMenuAction(0);  // "Options"
  ASSERT_TRUE(edited);
  const ChartSeries* s = c.LineSeries(0);
  EXPECT_EQ(s->Pen.Width, 5);
  EXPECT_EQ(s->Pen.Style, psDashDot);
  EXPECT_EQ(s->SeriesColor, kBlue);
  const std::string edited5 = SeriesStyleToText(*s);
  EXPECT_EQ(c.Lines[0].Style, edited5);

  // A later edit (the red line deleted) and its undo keep the new look.
  c.EditMode = 1005;
  c.EnterEditMode();
  Move(300, 140);
  c.MouseDown(PolygonEditorCore::Button::Right, false, 300, 140);
  ASSERT_EQ(c.Lines.size(), 1u);
  c.Undo();
  ASSERT_EQ(c.Lines.size(), 2u);
  ASSERT_NE(c.LineSeries(0), nullptr);
  ASSERT_NE(c.LineSeries(1), nullptr);
  EXPECT_EQ(c.LineSeries(0)->Pen.Width, 5);
  EXPECT_EQ(c.LineSeries(1)->SeriesColor, ChartRgb(255, 0, 0));
  EXPECT_GE(Look(c, 60, Qt::blue).thickness, 5);
  // One more undo takes the look back; redo brings it again.
  c.Undo();
  ASSERT_EQ(c.Lines.size(), 2u);
  EXPECT_EQ(c.Lines[0].Style, blue);
  ASSERT_NE(c.LineSeries(0), nullptr);
  EXPECT_EQ(c.LineSeries(0)->Pen.Width, 3);
  c.Redo();  // the ring shows the state undo reached once more, then the next
  c.Redo();
  ASSERT_EQ(c.Lines.size(), 2u);
  ASSERT_NE(c.LineSeries(0), nullptr);
  EXPECT_EQ(c.LineSeries(0)->Pen.Width, 5);
  EXPECT_EQ(c.Lines[0].Style, edited5);

  // The menu's "Default" gives the line the look of a new one: red, thin, solid.
  (void)c.grab();
  c.MousePress(onLine, Qt::RightButton, Qt::ShiftModifier);
  c.MouseRelease(onLine, Qt::RightButton, Qt::ShiftModifier);
  for (QMenu* m : c.findChildren<QMenu*>()) m->close();
  ASSERT_EQ(c.ClickedSeries(), c.LineSeries(0));
  c.SeriesMenuAction(1);
  EXPECT_EQ(c.LineSeries(0)->SeriesColor, ChartRgb(255, 0, 0));
  EXPECT_EQ(c.LineSeries(0)->Pen.Width, 1);
  EXPECT_EQ(c.Lines[0].Style, SeriesStyleToText(*c.LineSeries(0)));
  const SeenLine seen = Look(c, 60, Qt::red);
  EXPECT_EQ(seen.off, 0);
  EXPECT_LE(seen.thickness, 2);
}

TEST_F(LineStyles, TheLineRecordGetsTheLookTheSeriesShows) {
  Draw({Polyline(100)});
  // Changed on the series only (as the series editor does while it is open).
  c.LineSeries(0)->SeriesColor = kGreen;
  linedata record;
  c.SaveDrawing(record);
  ASSERT_EQ(record.Polylines.size(), 1u);
  EXPECT_EQ(record.Polylines[0].Style, SeriesStyleToText(*c.LineSeries(0)));
  EXPECT_EQ(record.Polylines[0].Series, nullptr);

  TPolygonChart other;
  other.resize(600, 400);
  other.LoadDrawing(record);
  ASSERT_NE(other.LineSeries(0), nullptr);
  EXPECT_EQ(other.LineSeries(0)->SeriesColor, kGreen);
  EXPECT_EQ(other.Lines[0].Style, record.Polylines[0].Style);
}

TEST_F(LineStyles, RemovingAllPolygonsLeavesNoLineSeriesBehind) {
  Teditboundfrm ed;
  TPolygonChart& e = *ed.PolygonChart1;
  e.InitModel({}, false, 0, 1000, 0, 200);
  e.Lines = {Polyline(60), Polyline(140)};
  e.RebuildLineSeries();
  ASSERT_EQ(e.SeriesCount(), 2);
  ed.RemoveAllPolygons();
  EXPECT_TRUE(e.Lines.empty());
  EXPECT_EQ(e.SeriesCount(), 0);
}

// Saved, reopened and saved again, a model with styled polylines is the same
// file to the byte, and the polylines come back in their looks.
TEST_F(LineStyles, LooksSurviveSaveAndReopenByteForByte) {
  const std::string blueDashed = LineStyle(kBlue, 3, psDash);
  for (const std::string ext : {".sec", ".plg"}) {
    TempFolder dir;
    Teditboundfrm ed;
    TPolygonChart& e = *ed.PolygonChart1;
    e.resize(600, 400);
    e.InitModel({}, false, 0, 1000, 0, 200);
    ASSERT_TRUE(AddPolygon({{300, 30}, {600, 30}, {600, 90}, {300, 90}}, e.Model, e.Nodes));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    e.Background = picture;
    e.BackgroundCorners = {0, 0, 1000, 200};
    e.Lines = {Polyline(120, blueDashed), Polyline(160, "Line~damaged")};
    e.RebuildLineSeries();
    const std::string file = dir.File("model" + ext);
    ASSERT_TRUE(ed.SavePolygons(file, ext == ".sec" ? 0 : 2)) << ext;
    const std::string first = dir.Read("model" + ext);
    EXPECT_NE(first.find("\n" + blueDashed + "\n"), std::string::npos) << ext;
    // The refused text was replaced by the look the line was drawn in.
    EXPECT_EQ(first.find("Line~damaged"), std::string::npos) << ext;

    ed.RemoveAllPolygons();
    ASSERT_TRUE(e.Lines.empty());
    ed.LoadPolygons(file);
    ASSERT_EQ(e.Lines.size(), 2u) << ext;
    ASSERT_NE(e.LineSeries(0), nullptr) << ext;
    EXPECT_EQ(e.LineSeries(0)->SeriesColor, kBlue) << ext;
    EXPECT_EQ(e.LineSeries(0)->Pen.Width, 3) << ext;
    EXPECT_EQ(e.LineSeries(0)->Pen.Style, psDash) << ext;
    EXPECT_EQ(e.LineSeries(1)->SeriesColor, ChartRgb(255, 0, 0)) << ext;
    ASSERT_TRUE(ed.SavePolygons(file, ext == ".sec" ? 0 : 2)) << ext;
    EXPECT_EQ(dir.Read("model" + ext), first) << ext;
  }
}

TEST_F(LineStyles, TheDefaultStyleButtonTakesTheLastPolylinesLook) {
  Teditboundfrm ed;
  TPolygonChart& e = *ed.PolygonChart1;
  e.resize(600, 400);
  e.InitModel({}, false, 0, 1000, 0, 200);
  (void)e.grab();
  e.UpdateAxisScale();
  QAction* button = ed.findChild<QAction*>("SpeedButton19");
  ASSERT_NE(button, nullptr);
  // Without a polyline nothing is taken.
  button->trigger();
  EXPECT_TRUE(DefaultLineStyle.empty());

  const std::string green = LineStyle(kGreen, 2, psDot);
  e.Lines = {Polyline(60, LineStyle(kBlue, 1, psSolid)), Polyline(100, green)};
  e.RebuildLineSeries();
  button->trigger();
  EXPECT_EQ(DefaultLineStyle, green);

  // The next polyline drawn in "Add line" is green and dotted.
  ed.SetMode(1001);
  e.MouseDown(PolygonEditorCore::Button::Left, false, 100, 150);
  e.MouseDown(PolygonEditorCore::Button::Left, false, 500, 150);
  e.MouseDown(PolygonEditorCore::Button::Right, false, 900, 150);
  ASSERT_EQ(e.Lines.size(), 3u);
  EXPECT_EQ(e.Lines[2].Style, green);
  EXPECT_EQ(e.LineSeries(2)->Pen.Style, psDot);
}

TEST_F(LineStyles, ClosingTheWindowStoresTheLooksInThePolylines) {
  Teditboundfrm ed;
  TPolygonChart& e = *ed.PolygonChart1;
  e.InitModel({}, false, 0, 1000, 0, 200);
  e.Lines = {Polyline(100)};
  e.RebuildLineSeries();
  ed.show();
  e.LineSeries(0)->SeriesColor = kGreen;
  ASSERT_NE(e.Lines[0].Style, SeriesStyleToText(*e.LineSeries(0)));
  ed.close();
  EXPECT_EQ(e.Lines[0].Style, SeriesStyleToText(*e.LineSeries(0)));
}

}  // namespace
