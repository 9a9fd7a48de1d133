// The geological editor and the borehole commands in the real main window,
// over the example line.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "app/geology_commands.h"
#include "app/print_sheets.h"
#include "chartkit/print_preview.h"
#include "app_fixture.h"
#include "charts/model_chart.h"
#include "core/borehole_records.h"
#include "core/number_text.h"
#include "editors/borehole_file.h"
#include "editors/polygon_edit_modes.h"
#include "editors/polygon_geometry.h"
#include "editors/ui/borehole_editor.h"
#include "editors/ui/geological_editor.h"
#include "editors/ui/logging_picker.h"
#include "maps/ui/plan_map_window.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/model_section.h"
#include "sections/ui/section_common.h"

namespace {

class GeologyCommandsPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return true; }
};

class GeologyTest : public ExampleLineTest {
 protected:
  TMainForm& Open() {
    TMainForm& w = OpenExampleWith(prompt_);
    // The line's models as a section: one run of the inversion over the line.
    MaxIterations = 1;
    return w;
  }
  static QPoint At(TPolygonChart& c, double x, double z) {
    return {c.BottomAxis().CalcPosValue(x), c.LeftAxis().CalcPosValue(z)};
  }
  static void Send(TPolygonChart& c, QEvent::Type type, Qt::MouseButton b, QPoint p) {
    QMouseEvent e(type, QPointF(p), c.mapToGlobal(QPointF(p)), b,
                  type == QEvent::MouseButtonPress ? Qt::MouseButtons(b) : Qt::MouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(&c, &e);
  }
  static void Move(TPolygonChart& c, QPoint p) { Send(c, QEvent::MouseMove, Qt::NoButton, p); }
  static void Click(TPolygonChart& c, Qt::MouseButton b, QPoint p) {
    Move(c, p);
    Send(c, QEvent::MouseButtonPress, b, p);
    Send(c, QEvent::MouseButtonRelease, b, p);
  }
  // A picture of the widget for the documentation, into the folder that
  // QORV_SCREENSHOTS names (nothing when it is not set).
  static void Shot(QWidget& w, const std::string& name) {
    if (const char* docs = std::getenv("QORV_SCREENSHOTS"))
      w.grab().save(QString::fromStdString(std::string(docs) + "/" + name));
  }
  GeologyCommandsPrompt prompt_;
};

TEST_F(GeologyTest, DrawABodyOverTheSectionEditANodeSaveAndReopen) {
  TMainForm& w = Open();
  ASSERT_NE(Project.ModelSection, nullptr);
  ASSERT_TRUE(Project.ModelSection->Ready);
  w.Action("Geologicaleditor1")->trigger();
  ASSERT_NE(editboundfrm, nullptr);
  Teditboundfrm& ed = *editboundfrm;
  ed.resize(1000, 520);
  QApplication::processEvents();
  TPolygonChart& c = *ed.PolygonChart1;
  ASSERT_TRUE(c.isVisible());
  ASSERT_TRUE(c.ModelReady);
  EXPECT_TRUE(ed.ToolBar1->isEnabled());
  c.repaint();
  const double L = c.BoxLeft, R = c.BoxRight, T = c.BoxTop, B = c.BoxBottom;
  ASSERT_LT(L, R);
  const auto X = [&](double f) { return L + f * (R - L); };
  const auto Z = [&](double f) { return T + f * (B - T); };

  // A body drawn with the mouse in "Add polygon".
  ed.ModeAction(0)->trigger();
  Click(c, Qt::LeftButton, At(c, X(0.3), Z(0.4)));
  Click(c, Qt::LeftButton, At(c, X(0.5), Z(0.4)));
  Click(c, Qt::LeftButton, At(c, X(0.5), Z(0.7)));
  Click(c, Qt::RightButton, At(c, X(0.3), Z(0.7)));
  ASSERT_EQ(c.Model.size(), 2u);
  const int n = c.Model[1][0].NodeIndices[0];

  // One of its nodes dragged in "Move node".
  ed.ModeAction(5)->trigger();
  const QPoint from = At(c, c.Nodes[n].X, c.Nodes[n].Z), to = At(c, X(0.25), Z(0.35));
  Click(c, Qt::LeftButton, from);
  Move(c, to);
  Click(c, Qt::RightButton, to);
  EXPECT_NEAR(c.Nodes[n].X, X(0.25), (R - L) / 200);
  std::string why;
  EXPECT_TRUE(ModelIsValid(c.Model, c.Nodes, &why)) << why;
  ed.ModeAction(5)->trigger();  // released: no mode

  // A fault drawn as a free polyline in "Add line" and given a blue dashed
  // look on its series; "Default style" hands that look to the next line.
  struct ClearDefault {
    ~ClearDefault() { DefaultLineStyle.clear(); }
  } clearDefault;
  ed.ModeAction(1001)->trigger();
  Click(c, Qt::LeftButton, At(c, X(0.6), Z(0.15)));
  Click(c, Qt::RightButton, At(c, X(0.8), Z(0.85)));
  ASSERT_EQ(c.Lines.size(), 1u);
  ChartSeries* fault = c.LineSeries(0);
  ASSERT_NE(fault, nullptr);
  fault->SeriesColor = ChartRgb(0, 0, 255);
  fault->Pen.Style = psDash;
  fault->Pen.Width = 2;
  ed.findChild<QAction*>("SpeedButton19")->trigger();
  Click(c, Qt::LeftButton, At(c, X(0.7), Z(0.15)));
  Click(c, Qt::RightButton, At(c, X(0.9), Z(0.85)));
  ASSERT_EQ(c.Lines.size(), 2u);
  EXPECT_EQ(c.LineSeries(1)->Pen.Style, psDash);
  ed.ModeAction(1001)->trigger();  // released
  QApplication::processEvents();
  Shot(ed, "geological-editor.png");

  // The print preview shows the chart; "Output settings" the picture settings.
  std::vector<std::string> dialogs;
  SectionDialogExec = [&](QDialog& d) {
    dialogs.push_back(d.metaObject()->className());
    return int(QDialog::Rejected);
  };
  for (QAction* a : ed.findChildren<QAction*>())
    if (a->objectName() == "Ptint1" || a->objectName() == "Outputsettings1") a->trigger();
  SectionDialogExec = [](QDialog& d) { return d.exec(); };
  EXPECT_EQ(dialogs, (std::vector<std::string>{"QPrintPreviewDialog", "Tprntset"}));

  // Saved as a section file with the section's picture beside it, and read back.
  const std::string sec = dir_.File("drawing.sec");
  std::string error;
  ASSERT_TRUE(ed.SaveFile(sec, &error)) << error;
  EXPECT_TRUE(std::filesystem::exists(dir_.File("drawing.png")));
  const AllSpolygon model = c.Model;
  const Tnodes nodes = c.Nodes;
  ed.RemoveAllPolygons();
  EXPECT_EQ(c.Model.size(), 1u);
  ed.OpenSectionFile(sec);
  ASSERT_EQ(c.Model.size(), model.size());
  ASSERT_EQ(c.Nodes.size(), nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_NEAR(c.Nodes[i].X, nodes[i].X, 1e-9);
  EXPECT_FALSE(c.Background.isNull());
  ASSERT_EQ(c.Lines.size(), 2u);
  for (int i : {0, 1}) {
    ASSERT_NE(c.LineSeries(i), nullptr);
    EXPECT_EQ(c.LineSeries(i)->SeriesColor, ChartRgb(0, 0, 255));
    EXPECT_EQ(c.LineSeries(i)->Pen.Style, psDash);
  }
  // Saved again, the file is the same to the byte.
  const std::string first = dir_.Read("drawing.sec");
  ASSERT_TRUE(ed.SaveFile(sec, &error)) << error;
  EXPECT_EQ(dir_.Read("drawing.sec"), first);

  // The drawing goes with the line into the project and comes back.
  linedata kept;
  CurrentPolygonEditor().SaveDrawing(kept);
  EXPECT_EQ(kept.Polygons.size(), model.size());
  ASSERT_EQ(kept.Polylines.size(), 2u);
  EXPECT_EQ(kept.Polylines[0].Style, c.Lines[0].Style);
  EXPECT_TRUE(prompt_.Messages.empty());
}

TEST_F(GeologyTest, BoreholesProjectedOntoTheLineShowOnTheSectionAndTheStationChart) {
  TMainForm& w = Open();
  ASSERT_NE(Project.ModelSection, nullptr);
  const auto& st = Project.Profile.Stations;
  ASSERT_GE(st.size(), 4u);
  // The column at the station the station chart shows, the curve at another.
  const int at = Project.CurrentStation, other = at == 3 ? 2 : 3;
  ASSERT_GE(at, 0);
  // A lithological column beside station 2 and a logging curve at station 4,
  // both given by map coordinates only.
  arcar list(2);
  carotagedata& column = list[0];
  column.Kind = 2;
  column.Caption = "BH1";
  column.X = st[at].X + 0.5;
  column.Y = st[at].Y + 0.5;
  column.GraphWidth = 2;
  column.Depth = {20, 60, 150};
  column.LayerColor = {0x00FFFF, 0x0080FF, 0x808080};
  column.LayerPattern = {0, 9, 4};
  column.LayerText = {"sand", "clay", "rock"};
  carotagedata& curve = list[1];
  curve.Kind = 0;
  curve.X = st[other].X;
  curve.Y = st[other].Y;
  curve.GraphWidth = 3;
  curve.CurveColor = 0xFF0000;
  for (int k = 0; k < 20; ++k) curve.LogPoints.push_back({k * 10.0, 10.0 + (k % 5)});
  const std::string crt = dir_.File("holes.crt");
  std::string error;
  ASSERT_TRUE(SaveBoreholeFile(crt, list, &error)) << error;
  ASSERT_TRUE(LoadBoreholeData(crt, &error)) << error;
  ASSERT_EQ(Boreholes.size(), 2u);
  EXPECT_EQ(BoreholeFileName, crt);
  EXPECT_NEAR(Boreholes[0].Position, st[at].Position, 2.0);
  EXPECT_NEAR(Boreholes[1].Position, st[other].Position, 1e-6);

  // On the model section: the column's rows in its layer colours.
  TModelSection& s = *Project.ModelSection;
  const QImage section = s.ToImage(s.size());
  const int x = s.BottomAxis().CalcPosValue(Boreholes[0].Position);
  const double top = s.DrawStyle == 0 ? Boreholes[0].StationTopDepth : Boreholes[0].SurfaceDepth;
  const int y = s.LeftAxis().CalcPosValue(top + 10);
  ASSERT_TRUE(section.rect().contains(x, y));
  EXPECT_EQ(section.pixelColor(x, y), QColor(0xFF, 0xFF, 0x00));  // 0x00FFFF in the chart's BGR order

  // In the station chart: the borehole column of its station.
  QApplication::processEvents();
  TModelChart* chart = Project.ModelCharts[0];
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Station, at);
  const QImage stationPicture = chart->ToImage(chart->size());
  EXPECT_TRUE(chart->BoreholeOn);
  // The column's first layer (yellow) in the strip at the bottom of the plot.
  const QRect plot = chart->PlotRect();
  int yellow = 0;
  for (int y = plot.bottom() - 19; y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x)
      yellow += stationPicture.pixelColor(x, y) == QColor(0xFF, 0xFF, 0x00);
  EXPECT_GT(yellow, 20);
  Shot(w, "boreholes-on-section.png");

  // The "Section" print sheet draws them over its section as well.
  bool printed = false;
  PrintSheetHook = [&](TTeePreviewPanel& page) {
    printed = true;
    const PageItem* item = page.FindItem(0);
    ASSERT_NE(item, nullptr);
    QImage sheet(1400, 990, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
      QPainter p(&sheet);
      page.RenderPage(p, sheet.rect());
    }
    const QRect r = TTeePreviewPanel::ItemRect(*item, sheet.rect());
    int yellow = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) yellow += sheet.pixelColor(x, y) == QColor(0xFF, 0xFF, 0x00);
    EXPECT_GT(yellow, 20);
    if (QWidget* preview = page.window()) {
      preview->resize(1200, 900);
      preview->show();
      QApplication::processEvents();
      Shot(*preview, "print-preview-section-sheet.png");
    }
  };
  w.Action("Section1")->trigger();
  PrintSheetHook = nullptr;
  EXPECT_TRUE(printed);

  w.Action("Removeboreholedata1")->trigger();
  EXPECT_TRUE(Boreholes.empty());
  EXPECT_TRUE(BoreholeFileName.empty());
  EXPECT_TRUE(prompt_.Messages.empty());
}

// A LAS file as the standard lays it out (version, well with the null value,
// curves, data last).
const char* kLas =
    "~VERSION INFORMATION\n VERS. 2.0 : CWLS LOG ASCII STANDARD -VERSION 2.0\n WRAP. NO : ONE LINE PER DEPTH STEP\n"
    "~WELL INFORMATION\n STRT.M 5.0 : START DEPTH\n STOP.M 40.0 : STOP DEPTH\n STEP.M 5.0 : STEP\n"
    " NULL. -999.25 : NULL VALUE\n WELL. BH 2 : WELL\n"
    "~CURVE INFORMATION\n DEPT.M : DEPTH\n RES .OHMM : RESISTIVITY\n"
    "~A\n5 20\n10 25\n15 -999.25\n20 40\n25 60\n30 55\n35 -9999\n40 50\n";

TEST_F(GeologyTest, BoreholesEditedInTheirWindowComeBackIntoTheProject) {
  TMainForm& w = Open();
  ASSERT_NE(Project.ModelSection, nullptr);
  const double x = Project.Profile.Stations[1].Position;
  carotagedata column;
  column.Kind = 2;
  column.Caption = "BH1";
  column.Position = x;
  column.LineIndex = -1;
  column.GraphWidth = 2;
  column.Depth = {20, 60, 150};
  column.LayerColor = {0x00FFFF, 0x0080FF, 0x808080};
  column.LayerPattern = {0, 9, 4};
  column.LayerText = {"sand", "clay", "rock"};
  BoreholeToSectionForm(column);
  Boreholes = {column};
  const carotagedata before = Boreholes[0];

  // Opened and closed without changes: every layer stays as it was.
  Tbhfrm1::ModalRun = [](Tbhfrm1&) {};
  w.Action("Createeditboreholedata1")->trigger();
  ASSERT_EQ(Boreholes.size(), 1u);
  EXPECT_EQ(Boreholes[0].LogPoints, before.LogPoints);
  EXPECT_EQ(Boreholes[0].LayerColor, before.LayerColor);
  EXPECT_EQ(Boreholes[0].LayerPattern, before.LayerPattern);
  EXPECT_EQ(Boreholes[0].LayerText, before.LayerText);

  // A layer added, and a second borehole made a logging curve from a LAS file.
  const std::string las = dir_.File("bh2.las");
  dir_.Write("bh2.las", kLas);
  Texpdfrmlog::ModalRun = [](LoggingGrid& g) {
    SetColumnHeader(g, 1, "Z");
    SetColumnHeader(g, 2, "par1");
    return true;
  };
  CurveSettingsRun = [](carotagedata&, double&) {};
  Tbhfrm1::ModalRun = [&](Tbhfrm1& ed) {
    ed.resize(1000, 600);
    ed.show();
    ed.AdvStringGrid1->setCurrentCell(2, 1);
    ed.AddLayer();
    // The new layer takes the first layer's look through the palette, and a
    // thickness pasted into its "H" cell.
    ed.AdvStringGrid1->setCurrentCell(1, 1);
    ed.PaletteCellPressed(0, Qt::RightButton);
    ed.AdvStringGrid1->setCurrentCell(3, 1);
    ed.PaletteCellPressed(0, Qt::LeftButton);
    ASSERT_TRUE(ed.PasteThicknessText("15\n"));
    ed.AddBorehole();
    ASSERT_TRUE(ed.ImportLoggingFile(las));
    ed.EditorBoreholes.back().Position = x + 100;
    ed.EditorBoreholes.back().GraphWidth = 5;
    PrepareLoggingCurves(ed.EditorBoreholes);
    ed.ShowBorehole(0);
    ed.AdvStringGrid1->setCurrentCell(3, 1);
    QApplication::processEvents();
    Shot(ed, "borehole-editor.png");
  };
  w.Action("Createeditboreholedata1")->trigger();
  Tbhfrm1::ModalRun = nullptr;
  Texpdfrmlog::ModalRun = nullptr;
  CurveSettingsRun = nullptr;
  ASSERT_EQ(Boreholes.size(), 2u);
  EXPECT_EQ(Boreholes[0].Depth.size(), 4u);
  EXPECT_EQ(Boreholes[0].LayerText, (arofstrM{"sand", "sand", "clay", "clay", "", "", "rock", "rock"}));
  EXPECT_EQ(Boreholes[0].Depth, (arofdoubleM{20, 60, 75, 165}));
  EXPECT_EQ(Boreholes[0].LayerColor[4], 0x00FFFF);
  EXPECT_EQ(Boreholes[0].LayerPattern[4], 0);
  EXPECT_EQ(Boreholes[1].Kind, 0);
  EXPECT_EQ(Boreholes[1].Caption, "bh2.0");
  // The null value and -9999 are not points of the curve.
  EXPECT_EQ(Boreholes[1].LogPoints.size(), 6u);
  EXPECT_TRUE(prompt_.Messages.empty());
}

// A borehole made in the editor has no file and no map place of its own: it
// gets both when the editor closes, so that the plan map shows it and the
// project finds it again; moving it later rewrites the same file.
TEST_F(GeologyTest, ABoreholeMadeInTheEditorReachesThePlanMapAndAFile) {
  TMainForm& w = Open();
  ASSERT_NE(Project.ModelSection, nullptr);
  ASSERT_GE(Project.Profile.Stations.size(), 4u);
  Boreholes.clear();
  BoreholeFileName.clear();
  // Half-way between two stations of the straight line.
  const StationData& s2 = Project.Profile.Stations[2];
  const StationData& s3 = Project.Profile.Stations[3];
  const double midX = (s2.X + s3.X) / 2, midY = (s2.Y + s3.Y) / 2;
  Tbhfrm1::ModalRun = [&](Tbhfrm1& ed) {
    ed.AddBorehole();
    carotagedata& b = ed.EditorBoreholes.back();
    b.Caption = "BH-7";
    b.Position = (s2.Position + s3.Position) / 2;
    b.GraphWidth = 3;
    b.Depth = {15, 40, 120};
    b.LayerColor = {0x00E0FF, 0x3060A0, 0x909090};
    b.LayerPattern = {9, 2, 0};
    b.LayerText = {"sand", "clay", "rock"};
    LayerThicknessesFromDepths(b);
  };
  w.Action("Createeditboreholedata1")->trigger();
  ASSERT_EQ(Boreholes.size(), 1u);
  EXPECT_EQ(BoreholeFileName, EditedBoreholesFile());
  EXPECT_TRUE(w.statusBar()->currentMessage().contains(QString::fromStdString(EditedBoreholesFile())));
  // On the map where its position lies along the line.
  EXPECT_NEAR(Boreholes[0].X, midX, 1.0);
  EXPECT_NEAR(Boreholes[0].Y, midY, 1.0);
  arcar saved;
  ASSERT_TRUE(LoadBoreholeFile(BoreholeFileName, saved, nullptr, true));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Caption, "BH-7");
  EXPECT_EQ(saved[0].Depth, (arofdoubleM{15, 40, 120}));
  EXPECT_EQ(saved[0].LayerPattern, (arofintM{9, 2, 0}));
  EXPECT_NEAR(saved[0].X, midX, 1.0);

  // The plan map shows it as a red cross with its caption.
  int crosses = 0;
  Tplfrm::ModalRun = [&](Tplfrm& map) {
    map.resize(1000, 720);
    map.show();
    map.SpeedButton2->click();
    map.DrawPlanMap();
    QApplication::processEvents();
    crosses = map.BoreholeSeries->Count();
    ASSERT_EQ(crosses, 1);
    EXPECT_TRUE(map.BoreholeSeries->Active());
    EXPECT_DOUBLE_EQ(map.BoreholeSeries->XValue(0), Boreholes[0].X);
    EXPECT_EQ(map.BoreholeSeries->Label(0), "BH-7");
    Shot(map, "borehole-plan-map.png");
  };
  w.Action("Planedata1")->trigger();
  Tplfrm::ModalRun = nullptr;
  EXPECT_EQ(crosses, 1);

  // Moved along the line in the editor: a new map place, the same file.
  const StationData next = Project.Profile.Stations[3];
  Tbhfrm1::ModalRun = [&](Tbhfrm1& ed) {
    ed.ShowBorehole(0);
    ed.Edit1->setFocus();
    ed.Edit1->clear();
    QTest::keyClicks(ed.Edit1, QString::number(next.Position, 'f', 3));
  };
  w.Action("Createeditboreholedata1")->trigger();
  Tbhfrm1::ModalRun = nullptr;
  ASSERT_EQ(Boreholes.size(), 1u);
  EXPECT_EQ(BoreholeFileName, EditedBoreholesFile());
  EXPECT_NEAR(Boreholes[0].X, next.X, 1.0);
  EXPECT_NEAR(Boreholes[0].Y, next.Y, 1.0);
  ASSERT_TRUE(LoadBoreholeFile(BoreholeFileName, saved, nullptr, true));
  EXPECT_NEAR(saved[0].Position, next.Position, 1e-3);
  EXPECT_TRUE(prompt_.Messages.empty());
}

// A borehole file that cannot be written is reported; the edits stay in the
// project.
TEST_F(GeologyTest, EditedBoreholesThatCannotBeSavedAreReportedAndKept) {
  TMainForm& w = Open();
  ASSERT_NE(Project.ModelSection, nullptr);
  Boreholes.clear();
  dir_.Write("plain", "a file, not a folder");
  BoreholeFileName = dir_.File("plain") + "/boreholes.crt";
  Tbhfrm1::ModalRun = [](Tbhfrm1& ed) { ed.AddBorehole(); };
  w.Action("Createeditboreholedata1")->trigger();
  Tbhfrm1::ModalRun = nullptr;
  EXPECT_EQ(Boreholes.size(), 1u);
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("could not be saved"), std::string::npos) << prompt_.Messages[0];
}

}  // namespace

// An older text borehole list is read as it stands: its boreholes keep the
// positions and lines the list gives (no projection by map coordinates) and
// are drawn on the section there.
TEST_F(GeologyTest, AnOlderBoreholeListLoadsWithItsOwnPositions) {
  Open();
  ASSERT_NE(Project.ModelSection, nullptr);
  const auto& st = Project.Profile.Stations;
  const double position = (st[1].Position + st[2].Position) / 2;
  dir_.Write("bh1.txt", "0 1 65535 0 sand\n30 1\n30 1 8421504 0 rock\n90 1 rock\n");
  dir_.Write("holes.txt", "bh1.txt\nBH1\n" + FloatToStrFixed(position, 2, false) + " 2 2 3 0 0\n");
  std::string error;
  ASSERT_TRUE(LoadBoreholeData(dir_.File("holes.txt"), &error)) << error;
  ASSERT_EQ(Boreholes.size(), 1u);
  EXPECT_NEAR(Boreholes[0].Position, position, 0.01);
  EXPECT_EQ(Boreholes[0].LineIndex, -1);
  EXPECT_EQ(BoreholeFileName, dir_.File("holes.txt"));
  TModelSection& s = *Project.ModelSection;
  const QImage section = s.ToImage(s.size());
  const double top = s.DrawStyle == 0 ? Boreholes[0].StationTopDepth : Boreholes[0].SurfaceDepth;
  const QPoint p(s.BottomAxis().CalcPosValue(position), s.LeftAxis().CalcPosValue(top + 15));
  EXPECT_EQ(section.pixelColor(p), QColor(0xFF, 0xFF, 0x00));
  // A list naming no data file that exists is refused and the boreholes stay.
  dir_.Write("none.txt", "gone.txt\nX\n1 2 2 3 0 0\n");
  EXPECT_FALSE(LoadBoreholeData(dir_.File("none.txt"), &error));
  EXPECT_NE(error.find("gone.txt"), std::string::npos);
  EXPECT_EQ(Boreholes.size(), 1u);
}
