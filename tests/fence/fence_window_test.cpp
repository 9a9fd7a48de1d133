#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <QCheckBox>
#include <QMenu>
#include <QSpinBox>
#include <QPushButton>
#include <QToolButton>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "charts/model_commands.h"
#include "chartkit/axis_editor.h"
#include "chartkit/scripted_modal_run.h"
#include "contouring/ui/contouring_runner.h"
#include "core/borehole_records.h"
#include "core/settings.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "fence/ui/fence_view.h"
#include "fence/ui/gl_canvas.h"
#include "fence/ui/sect3d_window.h"
#include "fence/ui/video_recorder.h"
#include "fence/ui/view_options_dialog.h"
#include "fence/fence_window_fixture.h"
#include "sections/ui/palette_editor.h"
#include "sections/ui/section_common.h"
#include "support/file_size_limit.h"

namespace fs = std::filesystem;

TEST(GlCanvas, TexturedQuadUsesAPowerOfTwoSquare) {
  const TextureSquare s = TextureSquareOf(100, 60);
  EXPECT_EQ(s.Side, 128);
  EXPECT_DOUBLE_EQ(s.S, 0.78125);
  EXPECT_DOUBLE_EQ(s.T, 0.46875);
  const float3d n = TriangleNormal({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  EXPECT_DOUBLE_EQ(std::fabs(n.Z), 1.0);
  const float3d degenerate = TriangleNormal({0, 0, 0}, {0, 0, 0}, {1, 1, 0});
  EXPECT_EQ(degenerate.X + degenerate.Y + degenerate.Z, 0.0);
}

TEST_F(FenceWindowTest, OpensTheLinesAsRowsAndDrawsThemInTheirColours) {
  EXPECT_EQ(window_->windowTitle(), "3D fence diagram");
  ASSERT_EQ(window_->Table()->rowCount(), 2);
  EXPECT_EQ(window_->Table()->item(0, 1)->text(), "North");
  EXPECT_EQ(window_->Table()->item(1, 4)->text(), "1500");
  EXPECT_FALSE(window_->ParameterBox()->isVisible());  // resistivity only
  const FenceScene& scene = window_->Scene;
  EXPECT_DOUBLE_EQ(scene.XMin, 1000.0);
  EXPECT_DOUBLE_EQ(scene.ZMin, -200.0);

  TFenceView* view = window_->View();
  QImage image = view->grabFramebuffer();
  ASSERT_FALSE(image.isNull());
  // The middle of the conductive layer of the first ribbon of the southern
  // (front) line shows the colour of 10 Ohm m; the resistive top shows its own.
  const QPointF conductive = view->ToWindow(1050.0, 5050.0, -198.0 + 30.0);
  const QPointF resistive = view->ToWindow(1050.0, 5050.0, -199.0 + 6.0);
  const QRgb low = static_cast<QRgb>(scene.ValueToColor(10.0));
  const QRgb lowColor = qRgb(low & 255, (low >> 8) & 255, (low >> 16) & 255);
  const QRgb high = static_cast<QRgb>(scene.ValueToColor(300.0));
  const QRgb highColor = qRgb(high & 255, (high >> 8) & 255, (high >> 16) & 255);
  const QRgb a = image.pixel(conductive.toPoint()), b = image.pixel(resistive.toPoint());
  // Lighting darkens the palette colours; each is nearer its own colour than the other's.
  EXPECT_LT(Distance(a, lowColor), Distance(a, highColor));
  EXPECT_LT(Distance(b, highColor), Distance(b, lowColor));
}

namespace {
void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Drag(QWidget* w, QPoint from, std::vector<QPoint> steps, Qt::MouseButton button) {
  Send(w, QEvent::MouseButtonPress, from, button, button);
  for (QPoint p : steps) Send(w, QEvent::MouseMove, p, Qt::NoButton, button);
  Send(w, QEvent::MouseButtonRelease, steps.empty() ? from : steps.back(), button, Qt::NoButton);
}
}  // namespace

TEST_F(FenceWindowTest, ADragTurnsTheViewAndARightDragMovesTheScaleOnlyDiagonally) {
  TFenceView* view = window_->View();
  const QImage before = view->grabFramebuffer();
  const double rotation = view->Rotation, elevation = view->Elevation;
  Drag(view, {500, 300}, {{540, 300}, {580, 320}}, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view->Rotation, rotation + 40.0);
  EXPECT_DOUBLE_EQ(view->Elevation, elevation + 10.0);
  EXPECT_NE(view->grabFramebuffer(), before);

  const QRect box = view->ScaleBox;
  Drag(view, {20, 50}, {{40, 50}}, Qt::RightButton);  // horizontal only: the scale stays
  EXPECT_EQ(view->ScaleBox, box);
  Drag(view, {20, 50}, {{40, 70}}, Qt::RightButton);
  EXPECT_EQ(view->ScaleBox, box.translated(20, 20));
  Drag(view, {500, 400}, {{530, 410}}, Qt::RightButton);  // outside the scale: the view pans
  EXPECT_DOUBLE_EQ(view->HOffset, 30.0);
  EXPECT_DOUBLE_EQ(view->VOffset, 10.0);
  EXPECT_EQ(view->ScaleBox, box.translated(20, 20));
}

TEST_F(FenceWindowTest, SliceLevelProportionsAndPastedTraces) {
  // Elevation 170 lies in the conductive layer everywhere.
  window_->SetSliceLevelText("170");
  EXPECT_GE(window_->Scene.SliceTriangleCount, 2);
  EXPECT_EQ(window_->Scene.SliceCutCount(), 12);
  window_->SetSliceLevelText("deep");  // ignored
  EXPECT_EQ(window_->Scene.SliceLevelText, "170");
  // The spin button keeps a level of 0 at 0.
  window_->LevelEdit()->setText("0");
  window_->SpinSlice(true);
  EXPECT_EQ(window_->LevelEdit()->text(), "0");

  window_->SetScaleText("2:1:0");
  EXPECT_DOUBLE_EQ(window_->View()->ScaleX, 2.0);
  EXPECT_DOUBLE_EQ(window_->View()->ScaleY, 1.0);
  EXPECT_DOUBLE_EQ(window_->View()->ScaleZ, 0.01);
  window_->TrackBarMoved(0, 0);
  EXPECT_DOUBLE_EQ(window_->View()->ScaleX, 0.1);
  window_->TrackBarMoved(0, 100);
  EXPECT_DOUBLE_EQ(window_->View()->ScaleX, 10.0);

  // A column of numbers pasted into column 2 moves the first trace ends.
  window_->Table()->setCurrentCell(0, 2);
  window_->PasteTable("1010\n1020\n");
  EXPECT_DOUBLE_EQ(window_->Scene.Rows[1].Trace.front().Re, 1010.0);
  EXPECT_DOUBLE_EQ(window_->Scene.Rows[2].Trace.front().Re, 1020.0);
  EXPECT_EQ(window_->Table()->item(1, 2)->text(), "1020");
}

TEST_F(FenceWindowTest, ExportsAndTheSlicePictureOnTheLineMap) {
  const fs::path dir = fs::temp_directory_path() / "qorv_fence_exports";
  fs::remove_all(dir);
  fs::create_directories(dir);
  window_->SetSliceLevelText("170");
  QString message;
  EXPECT_FALSE(window_->ExportFence(3, QString::fromStdString((dir / "map.kml").string()), message));
  EXPECT_FALSE(message.isEmpty());
  window_->CopySliceToMap();
  ASSERT_TRUE(window_->SlicePictureShown());
  message.clear();
  EXPECT_TRUE(window_->ExportFence(3, QString::fromStdString((dir / "map.kml").string()), message)) << message.toStdString();
  EXPECT_TRUE(fs::exists(dir / "map.png"));
  EXPECT_TRUE(fs::exists(dir / "map.kml"));
  EXPECT_TRUE(window_->ExportFence(1, QString::fromStdString((dir / "slice.txt").string()), message));
  EXPECT_TRUE(fs::exists(dir / "slice.dat"));
  window_->CopySliceToMap();  // a second use removes the picture
  EXPECT_FALSE(window_->SlicePictureShown());
  fs::remove_all(dir);
}

TEST_F(FenceWindowTest, TheFilmHasEvenFramesAtTheFrameTime) {
  const fs::path film = fs::temp_directory_path() / "qorv_fence_movie.avi";
  fs::remove(film);
  TFenceView* view = window_->View();
  // An odd-sized picture: 801 x 599.
  Tvidfrm recorder([view] { return view->grabFramebuffer().copy(0, 0, 801, 599); }, window_->RotationTimer());
  recorder.FileName = film.string();
  recorder.ButtonStartStop();
  ASSERT_TRUE(recorder.Recording()) << recorder.LastError.toStdString();
  for (int i = 0; i < 5; ++i) {
    window_->RotateStep();
    recorder.GrabFrame();
  }
  recorder.ButtonStartStop();
  EXPECT_EQ(recorder.Result(), 1);
  EXPECT_EQ(recorder.Writer().Width(), 800);
  EXPECT_EQ(recorder.Writer().Height(), 598);
  EXPECT_EQ(recorder.Writer().FrameCount(), 5);
  ASSERT_TRUE(fs::exists(film));
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty()) GTEST_SKIP() << "ffprobe is not installed";
  QProcess probe;
  probe.start(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "default=nw=1",
                        QString::fromStdString(film.string())});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("codec_name=mjpeg")) << out.toStdString();
  EXPECT_TRUE(out.contains("width=800")) << out.toStdString();
  EXPECT_TRUE(out.contains("height=598")) << out.toStdString();
  EXPECT_TRUE(out.contains("r_frame_rate=1000/67")) << out.toStdString();
  EXPECT_TRUE(out.contains("nb_read_frames=5")) << out.toStdString();
  fs::remove(film);
}

namespace {
class MessageLog : public Prompt {
 public:
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};
}  // namespace

// A full disk while filming: the recording stops with a message naming the
// reason, and the film made before is still there, whole; no piece of the
// new one is left beside it.
TEST_F(FenceWindowTest, AFullDiskStopsTheRecordingAndKeepsTheEarlierFilm) {
  const fs::path dir = fs::temp_directory_path() / "qorv_fence_full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path film = dir / "Movie.avi";
  const std::string earlier = "the film recorded before";
  std::ofstream(film, std::ios::binary) << earlier;
  const auto contents = [&film] {
    std::ifstream in(film, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  MessageLog log;
  InstallPrompt(&log);
  TFenceView* view = window_->View();
  Tvidfrm recorder([view] { return view->grabFramebuffer(); }, window_->RotationTimer());
  recorder.FileName = film.string();
  recorder.ButtonStartStop();
  ASSERT_TRUE(recorder.Recording()) << recorder.LastError.toStdString();
  EXPECT_EQ(contents(), earlier) << "the new film must not cut the earlier one before it is complete";
  {
    const FileSizeLimit limit(40 * 1024);
    for (int i = 0; i < 200 && recorder.Recording(); ++i) {
      window_->RotateStep();
      recorder.GrabFrame();
    }
  }
  InstallPrompt(nullptr);
  EXPECT_FALSE(recorder.Recording()) << "the frames were written on as if the disk had room";
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_NE(log.Messages[0].find("File too large"), std::string::npos) << log.Messages[0];
  EXPECT_EQ(log.Messages[0], recorder.LastError.toStdString());
  EXPECT_EQ(contents(), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  recorder.close();
  EXPECT_EQ(recorder.Result(), 0) << "no film";
  EXPECT_EQ(contents(), earlier);
  fs::remove_all(dir);
}

TEST_F(FenceWindowTest, ColumnsAndBoreholesAreDrawnWhenSwitchedOn) {
  TFenceView* view = window_->View();
  view->DrawBoreholes = false;
  const QImage plain = view->grabFramebuffer();
  view->DrawColumns = true;
  const QImage columns = view->grabFramebuffer();
  EXPECT_NE(columns, plain);
  view->DrawColumns = false;
  // A value column of resistivity between the two lines, in the fence's colours.
  carotagedata b;
  b.Kind = 3;
  b.DataIndex = 0;
  b.X = 1250.0;
  b.Y = 5025.0;
  b.Elevation = 195.0;
  b.LogPoints = {{0, 10}, {20, 10}, {20, 300}, {60, 300}};
  Boreholes = {b};
  view->DrawBoreholes = true;
  const QImage withBorehole = view->grabFramebuffer();
  Boreholes.clear();
  EXPECT_NE(withBorehole, plain);
  const QPointF at = view->ToWindow(1250.0, 5025.0, -195.0 + 10.0);
  const QRgb c = withBorehole.pixel(at.toPoint());
  const int low = window_->Scene.ValueToColor(10.0);
  EXPECT_LT(Distance(c, qRgb(low & 255, (low >> 8) & 255, (low >> 16) & 255)), 200);
}

// A lithology column is wrapped in its layers' patterns (strokes in the
// layer colour on white), and each logging curve is drawn in its own colour.
TEST_F(FenceWindowTest, BoreholesShowTheirPatternsAndCurveColours) {
  TFenceView* view = window_->View();
  view->DrawBoreholes = true;
  carotagedata column;
  column.Kind = 2;
  column.Caption = "BH-7";
  column.X = 1250.0;
  column.Y = 5025.0;
  column.Elevation = 195.0;
  column.GraphWidth = 2.5;
  column.LogPoints = {{0, 0}, {40, 0}, {40, 0}, {90, 0}, {90, 0}, {150, 0}};
  column.LayerColor = {0x0000C0, 0x0000C0, 0x00A000, 0x00A000, 0x808080, 0x808080};
  column.LayerPattern = {6, 6, 20, 20, 0, 0};  // cross, an extended pattern, solid
  auto curve = [](double x, int colour) {
    carotagedata c;
    c.Kind = 0;
    c.X = x;
    c.Y = 5025.0;
    c.Elevation = 195.0;
    c.CurveColor = colour;
    c.LogPoints = c.PlotPoints = {{0, 5}, {60, 5}, {120, 5}};
    c.ValueMin = c.ValueMax = 5;
    return c;
  };
  Boreholes = {column, curve(1100.0, 0x0000FF), curve(1400.0, 0x00C000)};
  // Seen from higher up, so that the boreholes between the lines show above
  // the front section.
  view->Elevation = 50.0;
  view->Zoom = 28.0;
  view->update();
  const QImage image = view->grabFramebuffer();
  if (const char* docs = std::getenv("QORV_SCREENSHOTS")) window_->grab().save(QString(docs) + "/borehole-fence.png");
  Boreholes.clear();
  // The crossed layer: red strokes and white between them along the tube's axis.
  auto coloursAround = [&](double x, double z, int half) {
    std::vector<QRgb> found;
    const QPoint c = view->ToWindow(x, 5025.0, z).toPoint();
    for (int dx = -half; dx <= half; ++dx)
      for (int dy = -half; dy <= half; ++dy) found.push_back(image.pixel(c + QPoint(dx, dy)));
    return found;
  };
  auto nearest = [](const std::vector<QRgb>& found, QRgb target) {
    int best = 1000;
    for (QRgb c : found) best = std::min(best, Distance(c, target));
    return best;
  };
  const std::vector<QRgb> crossed = coloursAround(1250.0, -195.0 + 20.0, 3);
  // The light darkens the texture evenly: red strokes, and grey (lit white)
  // between them.
  const bool stroke = std::any_of(crossed.begin(), crossed.end(), [](QRgb c) {
    return qRed(c) > std::max(qGreen(c), qBlue(c)) + 50;
  });
  const bool gap = std::any_of(crossed.begin(), crossed.end(), [](QRgb c) {
    return qRed(c) > 60 && std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) < 25;
  });
  EXPECT_TRUE(stroke && gap) << "a pattern, not a flat colour";
  const std::vector<QRgb> solid = coloursAround(1250.0, -195.0 + 120.0, 2);
  int solidSpread = 0;
  for (QRgb a : solid)
    for (QRgb b : solid) solidSpread = std::max(solidSpread, Distance(a, b));
  EXPECT_LT(solidSpread, 60) << "the solid layer is flat";
  // The two curves, in red and in green.
  EXPECT_LT(nearest(coloursAround(1100.0, -195.0 + 60.0, 1), qRgb(255, 0, 0)), 60);
  EXPECT_LT(nearest(coloursAround(1400.0, -195.0 + 60.0, 1), qRgb(0, 192, 0)), 60);
}

TEST_F(FenceWindowTest, ARecorderClosedWithoutFilmingReportsNoFilm) {
  Tvidfrm recorder([this] { return window_->View()->grabFramebuffer(); }, window_->RotationTimer());
  recorder.FileName = (fs::temp_directory_path() / "qorv_fence_unused.avi").string();
  recorder.show();
  EXPECT_EQ(recorder.Result(), -1);
  recorder.ToggleRotation();
  EXPECT_TRUE(window_->RotationTimer()->isActive());
  recorder.ToggleRotation();
  recorder.close();
  EXPECT_EQ(recorder.Result(), 0);
  EXPECT_FALSE(fs::exists(recorder.FileName));
}

namespace {
class StubRunner : public ContouringRunner {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& arguments) override {
    Arguments.push_back(arguments);
    (void)program;
    return true;
  }
  std::vector<std::vector<std::string>> Arguments;
};
}  // namespace

TEST_F(FenceWindowTest, SlicesGoToTheContouringProgramAndTheSliceSwitchIsKept) {
  StubRunner runner;
  InstallContouringRunner(&runner);
  const std::string kept = ScripterPath;
  const fs::path exe = fs::temp_directory_path() / "qorv_fence_scripter";
  std::ofstream(exe) << "x";
  ScripterPath = exe.string();
  const fs::path out = fs::temp_directory_path() / ("qorv_fence_slices_" + std::to_string(QCoreApplication::applicationPid()));
  fs::create_directories(out);
  AskContouringFolder = [&out](QWidget*, const std::string&) { return out.string(); };
  // The slice switched off in the window: every level still gets its slice.
  window_->SliceButton()->setChecked(false);
  window_->ToggleSlice();
  double lo = 0, hi = 0;
  Tsrffrm::ModalRun = [&](Tsrffrm& d) {
    lo = d.SliceDepthMin;
    hi = d.SliceDepthMax;
    d.CheckBox1->setChecked(false);
    d.AdvStringGrid1->setRowCount(2);
    d.AdvStringGrid1->setItem(0, 1, new QTableWidgetItem("170"));
    d.AdvStringGrid1->setItem(1, 1, new QTableWidgetItem("160"));
    d.Button1Click();
    return d.result();
  };
  window_->ExportSlicesToContouringProgram();
  Tsrffrm::ModalRun = nullptr;
  AskContouringFolder = nullptr;
  InstallContouringRunner(nullptr);
  ScripterPath = kept;
  fs::remove(exe);
  // Elevations of the fence: from its deepest point up to its highest top.
  EXPECT_DOUBLE_EQ(hi, 200.0);
  EXPECT_LT(lo, 150.0);
  ASSERT_EQ(runner.Arguments.size(), 1u);
  // Every file in the folder the user chose.
  const std::string folder = out.string() + "/";
  EXPECT_EQ(runner.Arguments[0], (std::vector<std::string>{"-x", folder + "tmp.bas"}));
  EXPECT_TRUE(fs::exists(folder + "cont.lvl"));
  EXPECT_TRUE(fs::exists(folder + "data0.dat1"));
  EXPECT_TRUE(fs::exists(folder + "data1.bln"));
  fs::remove_all(out);
  EXPECT_FALSE(window_->Scene.Rows[0].Visible);
  // The level box shows the last level used.
  EXPECT_EQ(window_->LevelEdit()->text(), "170");
}

TEST(FenceWindowParameters, ASecondParameterShowsTheBoxAndRebuildsTheRows) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "OpenGL views need an X display";
  po project = TwoLineProject();
  for (StationData& s : project.Profile.AllStations.vec()) {
    s.Params[1] = {1.0, 20.0, 5.0};
    s.ParamActive[1] = true;
  }
  Tsect3dfrm window;
  ASSERT_TRUE(window.OpenFromProject(project));
  window.show();
  EXPECT_TRUE(window.ParameterBox()->isVisibleTo(&window));
  EXPECT_TRUE(window.Scene.CurrentLog());
  window.ChangeParameter(1);
  EXPECT_EQ(window.Scene.CurrentParam, 1);
  EXPECT_FALSE(window.Scene.CurrentLog());
  // Polarizability from 1 to 20 % on a linear scale; the slice follows.
  EXPECT_DOUBLE_EQ(window.Scene.CurrentLimits().Re, 1.0);
  EXPECT_DOUBLE_EQ(window.Scene.CurrentLimits().Im, 20.0);
  for (const point3d& p : window.Scene.Rows[1].Points) {
    EXPECT_GE(p.Value, 1.0);
    EXPECT_LE(p.Value, 20.0);
  }
}

TEST_F(FenceWindowTest, ThreeDOptionsTurnTiltAndZoomTheView) {
  TFenceView* view = window_->View();
  const QImage before = view->grabFramebuffer();
  QAction* command = window_->PopupMenu()->findChild<QAction*>("N3Doptions1");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), "3D options");
  bool shown = false;
  ScriptedModalRun<TViewOptionsDialog, void> script([&](TViewOptionsDialog& d) {
    shown = true;
    // The dialog starts from the view as it is.
    EXPECT_EQ(d.RotationBox->value(), 30);
    EXPECT_EQ(d.ZoomBox->value(), 20);
    EXPECT_EQ(d.PerspectiveBox->value(), 50);
    d.RotationBox->setValue(120);
    d.ElevationBox->setValue(60);
    d.ZoomBox->setValue(10);
    d.HOffsetBox->setValue(-40);
  });
  command->trigger();
  ASSERT_TRUE(shown);
  EXPECT_DOUBLE_EQ(view->Rotation, 120.0);
  EXPECT_DOUBLE_EQ(view->Elevation, 60.0);
  EXPECT_DOUBLE_EQ(view->Zoom, 10.0);
  EXPECT_DOUBLE_EQ(view->HOffset, -40.0);
  EXPECT_DOUBLE_EQ(view->Perspective, 50.0);
  EXPECT_NE(view->grabFramebuffer(), before);
  // A box left alone keeps the view's fractional value.
  view->VOffset = 12.5;
  ScriptedModalRun<TViewOptionsDialog, void> zoomOnly([](TViewOptionsDialog& d) { d.ZoomBox->setValue(25); });
  command->trigger();
  EXPECT_DOUBLE_EQ(view->Zoom, 25.0);
  EXPECT_DOUBLE_EQ(view->VOffset, 12.5);
}

TEST_F(FenceWindowTest, ThePaletteEditorSeesTheValuesAndRecoloursTheFence) {
  TFenceView* view = window_->View();
  FenceScene& scene = window_->Scene;
  const QPointF conductive = view->ToWindow(1050.0, 5050.0, -198.0 + 30.0);
  const arofintM table = scene.ColorTable;
  const QRgb before = view->grabFramebuffer().pixel(conductive.toPoint());
  size_t points = 0;
  for (size_t r = 1; r < scene.Rows.size(); ++r) points += scene.Rows[r].Points.size();
  bool shown = false;
  const auto keep = SectionDialogExec;
  SectionDialogExec = [&](QDialog& d) {
    auto* editor = dynamic_cast<Tgradfrmsetup*>(&d);
    if (!editor) return static_cast<int>(QDialog::Rejected);
    shown = true;
    EXPECT_EQ(editor->Palette, &scene.Palette);
    // Fifty bins from the lower to the upper limit hold every point (the
    // automatic limits span all values).
    EXPECT_EQ(PaletteValueHistogram.size(), 50u);
    EXPECT_EQ(static_cast<size_t>(std::accumulate(PaletteValueHistogram.begin(), PaletteValueHistogram.end(), 0)),
              points);
    EXPECT_GT(PaletteValueHistogram.front(), 0);  // 10 Ohm m, the lower limit
    EXPECT_GT(PaletteValueHistogram.back(), 0);   // 1000 Ohm m, the upper limit
    editor->ChoosePredefined(3);
    return static_cast<int>(QDialog::Accepted);
  };
  window_->findChild<QPushButton*>("BitBtn1")->click();
  SectionDialogExec = keep;
  ASSERT_TRUE(shown);
  EXPECT_TRUE(PaletteValueHistogram.empty());
  ASSERT_EQ(scene.ColorTable.size(), 512u);
  EXPECT_NE(scene.ColorTable, table);
  // The view draws in the new colours.
  const QRgb after = view->grabFramebuffer().pixel(conductive.toPoint());
  const int low = scene.ValueToColor(10.0);
  EXPECT_NE(after, before);
  EXPECT_LT(Distance(after, qRgb(low & 255, (low >> 8) & 255, (low >> 16) & 255)), Distance(before, qRgb(low & 255, (low >> 8) & 255, (low >> 16) & 255)));
}

TEST(FenceSurfaces, VerticesAreSharedOnlyWhenEverythingAgrees) {
  // Two quadrilaterals one above the other sharing an edge, with one normal;
  // then one triangle touching the shared edge's corner with another normal.
  const std::vector<float> quadV = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,   // lower
                                    0, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0};  // upper
  const std::vector<float> quadN(24, 0.0f);
  std::vector<float> n = quadN;
  for (size_t i = 2; i < n.size(); i += 3) n[i] = 1.0f;
  const std::vector<float> quadT = {0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f};
  const std::vector<float> triV = {1, 1, 0, 2, 1, 0, 2, 2, 0};
  const std::vector<float> triN = {0, 1, 0, 0, 1, 0, 0, 1, 0};
  const std::vector<float> triT = {0.2f, 0.2f, 0.2f};
  const SurfaceMesh m = ShareVertices(quadV, n, quadT, triV, triN, triT);
  // 8 quadrilateral corners less the 2 shared, and 3 triangle corners (the
  // one on the shared corner differs in its normal).
  EXPECT_EQ(m.T.size(), 9u);
  ASSERT_EQ(m.Index.size(), 15u);
  // Each quadrilateral a b c d as (a, b, c) and (a, c, d).
  EXPECT_EQ(std::vector<std::uint32_t>(m.Index.begin(), m.Index.begin() + 6),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m.Index[6], 3u);  // the upper cell starts on the lower cell's top left
  EXPECT_EQ(m.Index[7], 2u);
  for (size_t k = 0; k < m.Index.size(); ++k) {
    const std::uint32_t v = m.Index[k];
    const std::vector<float>& sourceV = k < 12 ? quadV : triV;
    const size_t corner = k < 12 ? (k / 6) * 4 + std::array<size_t, 6>{0, 1, 2, 0, 2, 3}[k % 6] : k - 12;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.V[3 * v + c], sourceV[3 * corner + c]) << k;
  }
}

// The triangles kept of one triangle (corners at window positions xy) in a
// viewport of 10 x 10 pixels; three indices when kept, none when left out.
static std::vector<std::uint32_t> KeptOf(const std::vector<float>& xy, bool exact) {
  std::vector<std::int16_t> spans;
  CentreSpans(xy, 10, 10, spans);
  std::vector<std::uint32_t> kept;
  TrianglesOnPixelCentres(xy, spans, {0, 1, 2}, 0, 3, exact, kept);
  return kept;
}

TEST(FenceSurfaces, OnlyTrianglesBetweenPixelCentresAreLeftOut) {
  // A viewport of 10 x 10 pixels, positions given in window pixels (pixel
  // centres at 0.5, 1.5, ...). Each triangle (x, y of its three corners)
  // alone, and whether its box holds a centre.
  struct Case {
    const char* what;
    std::array<float, 6> xy;
    bool kept;
  };
  const Case cases[] = {
      {"a sliver between two columns of centres", {2.55f, 1.0f, 2.95f, 1.0f, 2.7f, 8.0f}, false},
      {"a sliver over a column of centres", {2.45f, 1.0f, 2.6f, 1.0f, 2.55f, 8.0f}, true},
      {"a sliver ending a hair short of the centres", {2.51f, 1.0f, 2.9f, 1.0f, 2.7f, 8.0f}, true},
      {"a sliver between two rows of centres", {0.0f, 3.6f, 9.0f, 3.6f, 9.0f, 3.9f}, false},
      {"a large triangle", {0.0f, 0.0f, 9.0f, 0.0f, 0.0f, 9.0f}, true},
      {"beside the viewport", {9.6f, 1.0f, 12.0f, 1.0f, 12.0f, 8.0f}, false},
      {"below the viewport", {1.0f, -3.0f, 8.0f, -3.0f, 8.0f, 0.4f}, false},
      {"a triangle reaching into the viewport's last column", {9.4f, 1.0f, 12.0f, 1.0f, 12.0f, 8.0f}, true},
      {"a sliver over a row of centres with corners far out on both sides",
       {-40000.0f, 4.2f, 40000.0f, 4.2f, 0.0f, 4.8f}, true},
  };
  QMatrix4x4 window;
  window.ortho(0, 10, 0, 10, -1, 1);
  for (const Case& c : cases) {
    const std::vector<float> V = {c.xy[0], c.xy[1], 0, c.xy[2], c.xy[3], 0, c.xy[4], c.xy[5], 0};
    std::vector<float> xy;
    WindowPositions(V, window, 10, 10, xy);
    ASSERT_EQ(xy.size(), 6u);
    // (Within a float's rounding for the corners far out.)
    for (size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(xy[k], c.xy[k], std::fabs(c.xy[k]) > 1000.0f ? 1e-6 * std::fabs(c.xy[k]) : 1e-4) << c.what;
    std::vector<std::int16_t> spans;
    CentreSpans(xy, 10, 10, spans);
    std::vector<std::uint32_t> kept = {7, 7, 7};  // appended to, not replaced
    TrianglesOnPixelCentres(xy, spans, {0, 1, 2}, 0, 3, false, kept);
    EXPECT_EQ(kept.size(), c.kept ? 6u : 3u) << c.what;
  }
  // A corner at or behind the eye has no window position: its triangle is
  // drawn whatever the others' positions.
  QMatrix4x4 eye;
  eye.perspective(60.0f, 1.0f, 0.1f, 100.0f);
  std::vector<float> xy;
  WindowPositions({0.0f, 0.0f, -5.0f, 0.001f, 0.0f, -5.0f, 0.0f, 0.0f, 1.0f}, eye, 10, 10, xy);
  EXPECT_TRUE(std::isnan(xy[4]));
  EXPECT_EQ(KeptOf(xy, false).size(), 3u);
  EXPECT_EQ(KeptOf(xy, true).size(), 3u);
  // Only the range asked for is looked at.
  std::vector<std::int16_t> spans;
  CentreSpans(xy, 10, 10, spans);
  std::vector<std::uint32_t> kept;
  TrianglesOnPixelCentres(xy, spans, {0, 1, 2, 0, 1, 2}, 3, 3, false, kept);
  EXPECT_EQ(kept, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(FenceSurfaces, SmallTrianglesAreKeptOnlyWithACentreInsideOrAHairOutside) {
  // Each triangle's box holds a pixel centre; looked at one by one, the
  // centres decide. The near misses lie off the edge x + y = 5 - d * sqrt(2)
  // by d from the only centre in their box, (3.5, 1.5).
  auto nearMiss = [](float d) {
    const float k = 5.0f - d * std::sqrt(2.0f);
    return std::vector<float>{2.6f, 1.0f, k - 1.0f, 1.0f, 2.6f, k - 2.6f};
  };
  auto reversed = [](std::vector<float> xy) {
    std::swap(xy[0], xy[4]);
    std::swap(xy[1], xy[5]);
    return xy;
  };
  struct Case {
    const char* what;
    std::vector<float> xy;
    bool kept;
  };
  const Case cases[] = {
      {"a slanted sliver whose box holds centres it misses", {9.4f, 1.0f, 12.0f, 1.0f, 12.0f, 8.0f}, false},
      {"a sliver over a column of centres", {2.45f, 1.0f, 2.6f, 1.0f, 2.55f, 8.0f}, true},
      {"a centre a fiftieth of a pixel outside an edge", nearMiss(0.02f), true},
      {"the same with its corners the other way round", reversed(nearMiss(0.02f)), true},
      {"a centre a twentieth of a pixel outside an edge", nearMiss(0.05f), false},
      {"the same with its corners the other way round", reversed(nearMiss(0.05f)), false},
      {"a centre a twentieth of a pixel inside an edge", nearMiss(-0.05f), true},
      {"corners on a line through centres", {1.0f, 1.0f, 3.0f, 3.0f, 2.0f, 2.0f}, true},
      {"corners on a line passing the centres", {1.0f, 1.1f, 3.0f, 3.1f, 2.0f, 2.1f}, false},
      {"all three corners at one point on a centre", {4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f}, true},
      {"a triangle with a box of many centres", {0.2f, 0.2f, 9.0f, 0.3f, 0.3f, 9.0f}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeptOf(c.xy, true).size(), c.kept ? 3u : 0u) << c.what;
    // The box alone keeps every one of them.
    EXPECT_EQ(KeptOf(c.xy, false).size(), 3u) << c.what;
  }
}

TEST_F(FenceWindowTest, TheViewFollowsEveryChangeAndDrawsTheSameFrameAgain) {
  TFenceView* view = window_->View();
  FenceScene& scene = window_->Scene;
  const QImage first = view->grabFramebuffer();
  // The surfaces kept between frames follow a change of the colour limits...
  const Complex limits = scene.ColorLimits[0];
  scene.ColorLimits[0] = {limits.Re, limits.Im * 10.0};
  const QImage wider = view->grabFramebuffer();
  EXPECT_NE(wider, first);
  scene.ColorLimits[0] = limits;
  EXPECT_EQ(view->grabFramebuffer(), first);
  // ...of the rows shown, and of the geometry.
  scene.Rows[2].Visible = false;
  EXPECT_NE(view->grabFramebuffer(), first);
  scene.Rows[2].Visible = true;
  window_->SetSliceLevelText("170");
  const QImage sliced = view->grabFramebuffer();
  EXPECT_NE(sliced, first);
  // Turning and turning back draws the very same picture.
  view->Rotation += 90.0;
  EXPECT_NE(view->grabFramebuffer(), sliced);
  view->Rotation -= 90.0;
  EXPECT_EQ(view->grabFramebuffer(), sliced);
}

TEST_F(FenceWindowTest, AViewChangedAfterAFrameDrawsWhatANewViewDraws) {
  // The view keeps the triangles it chose and the shades it gave them while
  // its view stays. Zoomed in so that part of the fence lies beyond the
  // picture, each change after a frame must draw what a view opened on
  // the changed settings draws.
  TFenceView* view = window_->View();
  struct Case {
    const char* what;
    void (*change)(TFenceView&);
  };
  const Case cases[] = {
      {"nothing", [](TFenceView&) {}},
      {"a pan", [](TFenceView& v) { v.HOffset += 300; }},
      {"a turn", [](TFenceView& v) { v.Rotation += 150; }},
      {"a tilt", [](TFenceView& v) { v.Elevation = 80; }},
      {"a zoom out", [](TFenceView& v) { v.Zoom = 10; }},
      {"no perspective", [](TFenceView& v) { v.Perspective = 0; }},
      {"a smaller view", [](TFenceView& v) { v.resize(v.width() - 200, v.height() - 100); }},
  };
  for (const Case& c : cases) {
    view->Rotation = 30, view->Elevation = 25, view->Zoom = 70, view->HOffset = 0, view->Perspective = 50;
    view->grabFramebuffer();
    c.change(*view);
    QApplication::processEvents();
    const QImage changed = view->grabFramebuffer();
    TFenceView fresh(window_->Scene);
    fresh.Rotation = view->Rotation, fresh.Elevation = view->Elevation, fresh.Zoom = view->Zoom;
    fresh.HOffset = view->HOffset, fresh.VOffset = view->VOffset, fresh.Perspective = view->Perspective;
    fresh.XMin = view->XMin, fresh.XMax = view->XMax, fresh.YMin = view->YMin, fresh.YMax = view->YMax;
    fresh.ZMin = view->ZMin, fresh.ZMax = view->ZMax;
    fresh.AxisStyles = view->AxisStyles;
    fresh.DrawBoreholes = view->DrawBoreholes, fresh.DrawColumns = view->DrawColumns;
    fresh.ScaleBox = view->ScaleBox;
    fresh.resize(view->size());
    fresh.show();
    QApplication::processEvents();
    EXPECT_EQ(fresh.grabFramebuffer(), changed) << c.what;
    if (c.what == std::string("a smaller view")) view->resize(view->width() + 200, view->height() + 100);
  }
}

TEST_F(FenceWindowTest, AxesSettingsFixLimitsAndRetitleTheBox) {
  TFenceView* view = window_->View();
  const FenceScene& scene = window_->Scene;
  QMenu* axes = window_->PopupMenu()->findChild<QMenu*>("Axessettings1");
  ASSERT_NE(axes, nullptr);
  EXPECT_EQ(axes->title(), "Axes settings");
  QAction* x = axes->findChild<QAction*>("XAxis1");
  QAction* y = axes->findChild<QAction*>("YAxis1");
  QAction* z = axes->findChild<QAction*>("ZAxis1");
  ASSERT_TRUE(x && y && z);
  EXPECT_EQ(x->text(), "X-Axis");
  EXPECT_EQ(z->text(), "Z-Axis");
  EXPECT_EQ(view->AxisTitle(0), "x, m");
  const QImage before = view->grabFramebuffer();

  // X: fixed limits (the box follows while the editor is open), a title and
  // a label step of the user's.
  bool shown = false;
  {
    ScriptedModalRun<AxisEditor, void> script([&](AxisEditor& e) {
      shown = true;
      EXPECT_EQ(e.windowTitle(), "X-Axis");
      EXPECT_TRUE(e.automatic->isChecked());
      EXPECT_EQ(e.minimum->text(), "1000");
      EXPECT_EQ(e.maximum->text(), "1500");
      e.minimum->setText("800");
      e.maximum->setText("1700");
      emit e.minimum->editingFinished();
      EXPECT_FALSE(e.automatic->isChecked());
      EXPECT_DOUBLE_EQ(view->XMin, 800.0);
      EXPECT_DOUBLE_EQ(view->XMax, 1700.0);
      e.title->setText("Easting, m");
      emit e.title->textEdited("Easting, m");
      e.increment->setText("300");
      emit e.increment->editingFinished();
    });
    x->trigger();
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(view->AxisTitle(0), "Easting, m");
  EXPECT_EQ(view->AxisLabelValues(0), (std::vector<double>{900, 1200, 1500}));
  EXPECT_NE(view->grabFramebuffer(), before);
  // Rebuilding the box from the rows keeps the fixed limits.
  window_->ApplyAxisScales();
  EXPECT_DOUBLE_EQ(view->XMin, 800.0);
  EXPECT_DOUBLE_EQ(view->XMax, 1700.0);

  // Y: an emptied title brings the letter back; a label step that would
  // crowd the axis with labels gives way to a chosen one; a larger label font.
  {
    ScriptedModalRun<AxisEditor, void> script([&](AxisEditor& e) {
      EXPECT_EQ(e.windowTitle(), "Y-Axis");
      e.title->setText("");
      emit e.title->textEdited("");
      e.increment->setText("0.001");
      emit e.increment->editingFinished();
      e.ChooseFont = [](QFont& f, QWidget*) {
        f.setPointSize(15);
        return true;
      };
      e.labelsFont->click();
    });
    y->trigger();
  }
  EXPECT_EQ(view->AxisTitle(1), "y, m");
  EXPECT_DOUBLE_EQ(view->YMin, scene.YMin);  // still automatic
  const std::vector<double> yLabels = view->AxisLabelValues(1);
  EXPECT_GE(yLabels.size(), 2u);
  EXPECT_LE(yLabels.size(), 12u);
  EXPECT_EQ(view->AxisStyles[1].LabelsFont.pixelSize(), 20);

  // Z: limits (elevations) the wrong way round are taken in order;
  // "Automatic" brings the bounds of the rows back.
  {
    ScriptedModalRun<AxisEditor, void> script([&](AxisEditor& e) {
      e.minimum->setText("0");
      e.maximum->setText("-300");
      emit e.maximum->editingFinished();
      EXPECT_DOUBLE_EQ(view->ZMin, 0.0);
      EXPECT_DOUBLE_EQ(view->ZMax, 300.0);
      e.automatic->setChecked(true);
    });
    z->trigger();
  }
  EXPECT_DOUBLE_EQ(view->ZMin, scene.ZMin);
  EXPECT_DOUBLE_EQ(view->ZMax, scene.ZMax);
  EXPECT_DOUBLE_EQ(view->XMin, 800.0);  // the other axes keep theirs
}

// Esc leaves the window wherever the keyboard focus is in it: on the 3D
// view, in the row table, in the level field.
TEST_F(FenceWindowTest, EscClosesTheWindowWhereverTheFocusIs) {
  const struct {
    const char* name;
    int page;
    std::function<QWidget*(Tsect3dfrm&)> focus;
  } cases[] = {
      {"3D view", 1, [](Tsect3dfrm& w) -> QWidget* { return w.View(); }},
      {"row table", 0, [](Tsect3dfrm& w) -> QWidget* { return w.Table(); }},
      {"level field", 1, [](Tsect3dfrm& w) -> QWidget* { return w.LevelEdit(); }},
      {"window", 1, [](Tsect3dfrm& w) -> QWidget* { return &w; }},
  };
  for (const auto& c : cases) {
    window_->show();
    window_->Pages()->setCurrentIndex(c.page);
    QApplication::processEvents();
    QApplication::setActiveWindow(window_.get());
    QWidget* target = c.focus(*window_);
    target->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window_->isVisible()) << c.name;
  }
}

// Opened modally from the program's main window, whose Esc stops a run:
// between runs Esc still reaches the fence window and closes it.
TEST_F(FenceWindowTest, EscClosesTheModalWindowOverTheMainWindowsCommands) {
  window_->hide();
  QWidget mainWindow;
  po project = TwoLineProject();
  ModelCommands commands(project, &mainWindow);
  mainWindow.show();
  Tsect3dfrm fence(&mainWindow);
  ASSERT_TRUE(fence.OpenFromProject(project_));
  bool closedByEsc = false;
  QTimer::singleShot(0, &fence, [&] {
    QApplication::setActiveWindow(&fence);
    fence.View()->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &fence, Qt::Key_Escape);
    closedByEsc = !fence.isVisible();
    if (fence.isVisible()) fence.reject();
  });
  fence.resize(800, 500);
  fence.exec();
  EXPECT_TRUE(closedByEsc);
}
