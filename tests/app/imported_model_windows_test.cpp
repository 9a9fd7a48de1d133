/*
 * Drives the windows that show imported 2D models, from a model file on disk to the pixels of the
 * drawn section. Most tests write a small text model into the fixture's folder, start the main
 * window, load the file through it and inspect the section inside each window returned; two build
 * a window and its mesh by hand instead. Dialogs never wait for a person: messages go to a
 * recording prompt, and the range and palette dialogs are replaced through global hooks. A section
 * has to be sized and drawn once before its rectangles, zones or pixels are read.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <cstdlib>

#include "app_fixture.h"
#include "chartkit/chart.h"
#include "core/number_text.h"
#include "charts/setup_objects_dialog.h"
#include "editors/ui/model2d_window.h"
#include "sections/ui/palette_editor.h"

namespace {

// Keeps the messages for the tests to count and read, and answers each question with the default
// it was offered, so nothing blocks on a window.
class MessagePrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool d) override { return d; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
};

// Three parameters on a 4 x 3 mesh in metres under a gentle relief.
std::string Mod2DText(bool shortBlock) {
  // Five X nodes and four Z nodes bound 4 x 3 cells, so each ParamValues block has four lines, one
  // per column, of three values, one per layer from the top down.
  std::string t =
      "Units: m\n"
      "ParamNumb: 3\n"
      "ParamName 1 rho\nParamName 2 eta\nParamName 3 vel\n"
      "IsLog 1 yes\nIsLog 2 no\nIsLog 3 no\n"
      "MinMaxCS 1 1 1000\nMinMaxCS 2 0 10\nMinMaxCS 3 1000 3000\n"
      "TopoC 1\nTopo_Shift 0\n"
      "X_Grid\n0 100 200 300 400\n"
      "Z_Grid\n0 20 50 100\n"
      "Topo_Grid\n0 5 10 5 0\n"
      "ParamValues 1\n10 100 1000\n20 200 900\n30 300 800\n40 400 700\n"
      "ParamValues 2\n1 2 3\n4 5 6\n7 8 9\n1 2 3\n"
      "ParamValues 3\n1000 2000 3000\n1500 2500 2900\n1200 2200 2800\n";
  // The short form leaves out the last value of the last block: parameter 3 then has 11 of its 12
  // values, while parameters 1 and 2 stay complete.
  t += shortBlock ? "1100 2100\n" : "1100 2100 2700\n";
  return t;
}

class ImportedModelWindowsTest : public AppTest {
 protected:
  // The main window installs its own prompt: the test's answers come after it.
  TMainForm& Start() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    return w;
  }
  void TearDown() override {
    // A test may have closed its windows already, so this also runs with none open.
    CloseImportedModelWindows();
    // The hook is static and outlives the test, while the function put in it holds references to
    // that test's local variables.
    TTModelSection2d::AskRange = nullptr;
    // The installed pointer refers to a member of this fixture and must be gone before the fixture
    // is.
    InstallPrompt(nullptr);
    AppTest::TearDown();
  }
  // The first window of the example file, laid out at its size.
  static TTModelSection2d& Laid(TImpform& w) {
    TTModelSection2d& s = *w.TModelSection2d1;
    s.resize(578, 251);
    // The image itself is dropped; the call is made for the layout, which PictureRect, PlotRect
    // and the mouse zones depend on.
    s.ToImage(s.size());
    return s;
  }
  MessagePrompt prompt_;
};

TEST_F(ImportedModelWindowsTest, AMod2DFileOfThreeParametersOpensThreeWindows) {
  dir_.Write("model.mod2d", Mod2DText(false));
  TMainForm& w = Start();
  EXPECT_TRUE(w.Action("LoadMOD2Dmodel1")->isEnabled());
  const std::vector<TImpform*> windows = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("model.mod2d")));
  // An ASSERT, not an EXPECT: the indexing below needs all three windows.
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(TImpform::OpenWindows().size(), 3u);
  for (TImpform* f : windows) EXPECT_EQ(f->windowTitle(), "model.mod2d");
  TTModelSection2d& rho = Laid(*windows[0]);
  EXPECT_EQ(rho.LogMode, 1);
  // The range comes from the file's MinMaxCS line, 1 to 1000, not from the cells, whose smallest
  // value is 10.
  EXPECT_EQ(rho.ColorMin, 1.0);
  EXPECT_EQ(rho.ColorMax, 1000.0);
  // Indices are column, then layer, both from zero: the fourth line of the first block is "40 400
  // 700", and its third value is 700.
  EXPECT_EQ(rho.CellValue(3, 2), 700.0);
  EXPECT_FALSE(rho.ShowMesh);
  EXPECT_TRUE(rho.ViewOnly);
  // Relief 10 m at most, compressed: the bottom is flat at 110 m.
  EXPECT_DOUBLE_EQ(rho.BottomDepth, 110.0);
  // Node 2 along X lies at 200 m, where the Topo_Grid line has its peak of 10.
  EXPECT_DOUBLE_EQ(rho.NodeDepth(2, 0), 10.0);
  EXPECT_TRUE(rho.ColorBarEnabled());
  // The caption is not the file's plain name "vel" but marked-up text: a V followed by a smaller
  // m.
  EXPECT_EQ(windows[2]->TModelSection2d1->ValueCaption, "<font name=arial>V<font name=arial size=-3>m");
  if (std::getenv("QORV_SCREENSHOTS")) {
    windows[0]->show();
    QApplication::processEvents();
    windows[0]->grab().save(QString::fromStdString(kDocs + "imported-2d-model.png"));
  }
  // A new project closes them.
  CloseImportedModelWindows();
  EXPECT_TRUE(TImpform::OpenWindows().empty());
}

// "Palette" of the model setup: the palette editor works on the section's
// own palette, and the cells take the new colours at once.
TEST_F(ImportedModelWindowsTest, ThePaletteButtonEditsTheSectionsPalette) {
  dir_.Write("model.mod2d", Mod2DText(false));
  TMainForm& w = Start();
  const auto windows = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("model.mod2d")));
  ASSERT_EQ(windows.size(), 3u);
  TTModelSection2d& rho = Laid(*windows[0]);
  const QRect cells = rho.PictureRect();
  ASSERT_FALSE(cells.isEmpty());
  const QPoint middle = cells.center();
  // Guards the last pixel check: if the cell had this colour from the start, finding it there
  // later would prove nothing.
  EXPECT_NE(rho.ToImage(rho.size()).pixel(middle), qRgb(200, 0, 200));

  TSetupfrm setup;
  setup.Section = &rho;
  setup.LoadFromSection(rho);
  const TGradPalette* edited = nullptr;
  // The hook is global, so its old value is put back straight after the click, before the locals
  // captured below go away.
  const auto kept = RunSectionEditor;
  RunSectionEditor = [&](QDialog& d) {
    auto& editor = dynamic_cast<Tgradfrmsetup&>(d);
    edited = editor.Palette;
    // Both ends get one colour, so whatever value the middle cell has, its expected colour is
    // known.
    editor.Palette->Colors = {ChartRgb(200, 0, 200), ChartRgb(200, 0, 200)};
    editor.Palette->Positions.clear();
    editor.Palette->NormalizePositions();
    return static_cast<int>(QDialog::Rejected);  // the editor changes the palette however it closes
  };
  setup.PaletteButton->click();
  RunSectionEditor = kept;
  // Compares addresses: the editor must be handed the section's palette itself, not a copy.
  EXPECT_EQ(edited, &rho.Palette);
  ASSERT_FALSE(rho.Palette.ColorTable.empty());
  EXPECT_EQ(rho.Palette.ColorTable.front(), ChartRgb(200, 0, 200));
  EXPECT_EQ(rho.Palette.ColorTable.back(), ChartRgb(200, 0, 200));
  EXPECT_EQ(rho.ToImage(rho.size()).pixel(middle), qRgb(200, 0, 200));
  // The other windows keep their own palettes.
  EXPECT_NE(windows[1]->TModelSection2d1->Palette.ColorTable.front(), ChartRgb(200, 0, 200));
}

TEST_F(ImportedModelWindowsTest, ShortValueBlocksAreRefusedWithAMessage) {
  dir_.Write("short.mod2d", Mod2DText(true));
  TMainForm& w = Start();
  // One incomplete parameter refuses the whole file: no window opens for the two complete ones
  // either.
  EXPECT_TRUE(w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("short.mod2d"))).empty());
  EXPECT_TRUE(TImpform::OpenWindows().empty());
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("parameter 3"), std::string::npos);
  EXPECT_TRUE(w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("missing.mod2d"))).empty());
  EXPECT_EQ(prompt_.Messages.size(), 2u);
}

TEST_F(ImportedModelWindowsTest, LengthsFollowTheUnitsSetting) {
  dir_.Write("model.mod2d", Mod2DText(false));
  UnitsKilometres = true;
  TMainForm& w = Start();
  const auto windows = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("model.mod2d")));
  ASSERT_EQ(windows.size(), 3u);
  // 400 m of mesh become 0.4 km, and the bottom at 100 m plus 10 m of relief becomes 0.11 km.
  EXPECT_DOUBLE_EQ(windows[0]->TModelSection2d1->XMax, 0.4);
  EXPECT_DOUBLE_EQ(windows[0]->TModelSection2d1->BottomDepth, 0.11);
}

TEST_F(ImportedModelWindowsTest, HintsAndPopupsFollowTheZonesOfTheChart) {
  dir_.Write("model.mod2d", Mod2DText(false));
  TMainForm& w = Start();
  const auto windows = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("model.mod2d")));
  ASSERT_FALSE(windows.empty());
  TTModelSection2d& s = Laid(*windows[0]);
  const QRect plot = s.PlotRect();
  const QRect picture = s.PictureRect().intersected(plot);
  ASSERT_FALSE(picture.isEmpty());
  const int cx = picture.center().x();
  // From above the plot straight down into the cells.
  s.MouseMoved(cx, picture.top() - 3);
  EXPECT_EQ(s.Hint, "Use right-click for zoom and common options");
  s.MouseMoved(cx, picture.center().y());
  EXPECT_EQ(s.Hint, "Use right-click for cells options");
  // From outside every zone: no hint.
  s.MouseMoved(plot.right() + 2, plot.bottom() + 5);
  EXPECT_EQ(s.Hint, "");
  // The same point gave a hint a moment ago. The hint depends on where the pointer came from as
  // well as where it is, so the order of these moves matters.
  s.MouseMoved(cx, picture.center().y());
  EXPECT_EQ(s.Hint, "");
  s.MouseMoved(plot.left() - 5, plot.center().y());
  EXPECT_EQ(s.Hint, "Use right-click for vertical mesh options");

  // The middle of the colour bar, counted from the plot's right edge.
  const int barX = plot.right() + s.BarGap + s.BarWidth / 2;
  EXPECT_EQ(s.ZonePopup(barX, plot.center().y()), s.ColorBarMenu);
  EXPECT_TRUE(s.ColorBarMenu->actions()[4]->isChecked());  // "Log scale"
  EXPECT_EQ(s.ZonePopup(cx, plot.top() - 3), s.CommonMenu);
  EXPECT_EQ(s.ZonePopup(cx, picture.center().y()), nullptr);  // the cells edit nothing

  // "Display color bar" off: no bar and no zone for it.
  s.CommonMenuClick(3);
  EXPECT_FALSE(s.ShowColorBar);
  EXPECT_EQ(s.ZonePopup(barX, plot.center().y()), nullptr);
  // barX still holds the place where the bar was, which must now be blank background.
  const QImage noBar = s.ToImage(s.size());
  EXPECT_EQ(noBar.pixel(barX, plot.center().y()), qRgb(255, 255, 255));
}

TEST_F(ImportedModelWindowsTest, RangeDialogTakesOnlyReadableOrderedValues) {
  dir_.Write("model.mod2d", Mod2DText(false));
  TMainForm& w = Start();
  const auto windows = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("model.mod2d")));
  ASSERT_FALSE(windows.empty());
  TTModelSection2d& s = *windows[0]->TModelSection2d1;
  QString offeredMin;
  TTModelSection2d::AskRange = [&](QString& lo, QString& hi) {
    offeredMin = lo;
    lo = "5";
    hi = "2";
    return true;
  };
  s.ColorBarMenuClick(1);
  EXPECT_EQ(offeredMin.toStdString(), FloatToStrFixed(1.0, 1, true));
  // 5 is above 2, so the pair is refused as a whole and both old limits stay.
  EXPECT_EQ(s.ColorMin, 1.0);
  EXPECT_EQ(s.ColorMax, 1000.0);
  // Here the limits are judged singly: "abc" cannot be read and leaves 1000 in place, while 2 is
  // readable, below 1000, and is taken.
  s.ApplyRange("2", "abc");
  EXPECT_EQ(s.ColorMin, 2.0);
  EXPECT_EQ(s.ColorMax, 1000.0);
  // "Automatic" takes the cells' range again.
  s.ColorBarMenuClick(2);
  // 10 is the smallest cell of the first block, so the 1 from the file and the 2 typed above are
  // both gone.
  EXPECT_EQ(s.ColorMin, 10.0);
  EXPECT_EQ(s.ColorMax, 1000.0);
}

TEST_F(ImportedModelWindowsTest, PlainCellsMeetWithoutOverlapAndBordersMarkContrasts) {
  TImpform f;
  TTModelSection2d& s = *f.TModelSection2d1;
  s.LogMode = 0;
  s.SetMesh({0, 10, 20}, {0, 10, 20}, nullptr, 1.0);
  s.PlaceExtent();
  s.ColorMin = 0.0;
  s.ColorMax = 100.0;
  s.Values = {{10.0, 10.0}, {30.0, 30.0}};
  // Mesh lines off, so that the pixels read at the cell boundary show cell colours.
  s.ShowMesh = false;
  s.resize(578, 251);
  s.ToImage(s.size());
  const SectionPixels map = s.PixelMap();
  // x1 is the boundary between the two columns and y the middle of the upper layer. Pixel x1 - 1
  // must be the last of the left cell and x1 the first of the right one, with no gap between.
  const int x1 = map.XToPixel(10.0), y = map.DepthToPixel(5.0);
  const QRgb left = ToQColor(s.ValueToColor(10.0)).rgb(), right = ToQColor(s.ValueToColor(30.0)).rgb();
  ASSERT_NE(left, right);
  EXPECT_EQ(s.CellPicture.pixel(x1 - 1, y), left);
  EXPECT_EQ(s.CellPicture.pixel(x1, y), right);
  EXPECT_EQ(s.CellPicture.pixel(s.CellPicture.width() - 1, y), right);  // the last column reaches the edge

  // Borders: 20 % contrast draws one, 2 % does not.
  s.ShowBorders = true;
  // Contrast is the step between neighbours over the colour range: 30 - 10 is 20 of 100, and 12 -
  // 10 further down is 2 of 100. The picture is redrawn after each change because the pixels are
  // read from CellPicture.
  s.RedrawCells();
  s.ToImage(s.size());
  EXPECT_EQ(s.CellPicture.pixel(x1, y), qRgb(0, 0, 0));
  s.Values = {{10.0, 10.0}, {12.0, 12.0}};
  s.RedrawCells();
  s.ToImage(s.size());
  EXPECT_EQ(s.CellPicture.pixel(x1, y), ToQColor(s.ValueToColor(12.0)).rgb());
}

TEST_F(ImportedModelWindowsTest, ALogarithmicRangeFromZeroIsDrawnSignedLogarithmically) {
  TImpform f;
  TTModelSection2d& s = *f.TModelSection2d1;
  s.SetMesh({0, 10, 20}, {0, 10, 20}, nullptr, 1.0);
  s.PlaceExtent();
  s.LogMode = 1;
  s.ColorMin = 0.0;
  s.ColorMax = 100.0;
  // Zero has no logarithm, so with mode 1 and a lower limit of 0 the section changes to mode 2.
  // Mode and limits have to be set before this call.
  s.UpdateSignedLogScale();
  s.resize(578, 251);
  s.ToImage(s.size());
  EXPECT_EQ(s.LogMode, 2);
  // Called for its effect on the menu, whose check marks are read next; the popup it returns is
  // not needed.
  s.ZonePopup(s.PlotRect().right() + s.BarGap + 2, s.PlotRect().center().y());
  EXPECT_TRUE(s.ColorBarMenu->actions()[4]->isChecked());
}

TEST_F(ImportedModelWindowsTest, LayeredModelsOpenOneSmoothWindowPerParameter) {
  dir_.Write("m.lay",
             "QorvLay\nx\nunits m\n2\n0 0 100 0\n"
             "bound\n0 50 100\n0 0 0\nrho 100 200\neta 1 2\n"
             "bound\n0 100\n20 40\nrho 10\neta 5\n");
  dir_.Write("thin.lay", "QorvLay\nx\nunits m\n1\n0 0 100 0\nbound\n0 100\n0 0\nrho 100\n");
  TMainForm& w = Start();
  const auto windows = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("m.lay")));
  ASSERT_EQ(windows.size(), 2u);
  TTModelSection2d& rho = Laid(*windows[0]);
  EXPECT_TRUE(rho.LayeredMode);
  EXPECT_TRUE(rho.SmoothMode);
  // The lowest rho, 10, belongs to the second layer, so the range covers the layers together, not
  // just the first with its 100 and 200.
  EXPECT_EQ(rho.ColorMin, 10.0);
  EXPECT_EQ(windows[1]->TModelSection2d1->LogMode, 0);
  EXPECT_TRUE(rho.ColorBarEnabled());
  if (std::getenv("QORV_SCREENSHOTS")) {
    windows[0]->show();
    QApplication::processEvents();
    windows[0]->grab().save(QString::fromStdString(kDocs + "imported-layered-model.png"));
  }

  // A first layer of two boundary points has one column: nothing is drawn, no popup.
  const auto thin = w.LoadMod2DModelChosen(QString::fromStdString(dir_.File("thin.lay")));
  // The file still loads and gets its window; only the drawing and the colour bar are missing.
  ASSERT_EQ(thin.size(), 1u);
  TTModelSection2d& t = Laid(*thin[0]);
  EXPECT_FALSE(t.ColorBarEnabled());
  EXPECT_EQ(t.ZonePopup(t.PlotRect().right() + t.BarGap + 2, t.PlotRect().center().y()), nullptr);
}

}  // namespace
