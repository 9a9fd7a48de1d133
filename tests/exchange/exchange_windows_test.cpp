// The exchange windows as a user meets them: the TEM notepad and its
// hand-over into the main window, the exports of the "Export to" menu on the
// example line, and the elements toolbox drawing on the model section.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <deque>
#include <cmath>
#include <filesystem>
#include <set>
#include <cstdlib>

#include "app/app_fixture.h"
#include "chartkit/chart.h"
#include "charts/model_commands.h"
#include "chartkit/color_button.h"
#include "chartkit/style_editors.h"
#include "chartkit/scripted_modal_run.h"
#include "core/export_progress.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "exchange/spreadsheet_report.h"
#include "exchange/ui/elements_toolbox.h"
#include "exchange/ui/nemfis_windows.h"
#include "exchange/ui/output_scales_dialog.h"
#include "exchange/ui/segy_dialog.h"
#include "exchange/ui/t2d_window.h"
#include "exchange/ui/tem_notepad_window.h"
#include "maps/dxf_drawing.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

namespace {

class QuietPromptForWindows : public Prompt {
 public:
  std::vector<std::string> messages;
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
};

// With QORV_SCREENSHOT_DIR set, the windows the tests show are saved there.
void Screenshot(QWidget& w, const char* name) {
  if (const char* dir = std::getenv("QORV_SCREENSHOT_DIR")) w.grab().save(QString(dir) + "/" + name);
}

// A tool window as it floats over another window, framed, at a place in it.
void ScreenshotOver(QWidget& back, QWidget& tool, QPoint at, const char* name) {
  const char* dir = std::getenv("QORV_SCREENSHOT_DIR");
  if (!dir) return;
  QPixmap picture = back.grab();
  const QPixmap front = tool.grab();
  QPainter p(&picture);
  p.fillRect(QRect(at - QPoint(3, 3), front.size() + QSize(6, 6)), QColor(90, 90, 90));
  p.drawPixmap(at, front);
  p.end();
  picture.save(QString(dir) + "/" + name);
}

QString Header(QTableWidget* t, int c) { return t->horizontalHeaderItem(c)->text(); }

TEST(TemNotepadWindow, ANewNotepadAndItsControls) {
  Tfrmeditor w;
  w.resize(1000, 600);
  w.show();
  QApplication::processEvents();
  ASSERT_EQ(w.Points.size(), 1u);
  EXPECT_EQ(w.Label2->text(), "1/1");
  EXPECT_EQ(w.Edit4->text(), "name1");
  EXPECT_EQ(w.ComboBox2->currentText(), "Loop");
  EXPECT_EQ(w.AdvStringGrid3->rowCount(), 12);
  EXPECT_EQ(w.AdvStringGrid3->item(3, 1)->text(), "-25");
  EXPECT_EQ(w.AdvStringGrid3->item(4, 1)->text(), "");
  EXPECT_EQ(w.ComboBox3->currentText(), "Hz");
  EXPECT_EQ(w.ComboBox1->currentText(), "uV/A");
  EXPECT_EQ(w.ComboBox4->currentText(), "uS");
  EXPECT_EQ(Header(w.AdvStringGrid1, 1), "t,uS");
  EXPECT_EQ(Header(w.AdvStringGrid1, 3), "U(t),uV/A");
  EXPECT_FALSE(w.Edit5->isEnabled());  // the current counts for unnormalised units only
  w.ComboBox1->setCurrentIndex(6);
  EXPECT_TRUE(w.Edit5->isEnabled());
  EXPECT_FALSE(w.Edit13->isEnabled());  // a step has no waveform boxes

  // A time entered without a sweep gets sweep 1 and is drawn.
  EXPECT_TRUE(w.EnterCell(0, 1, "0.5"));
  EXPECT_EQ(w.AdvStringGrid1->item(0, 2)->text(), "1");
  EXPECT_TRUE(w.EnterCell(0, 3, "10"));
  EXPECT_FALSE(w.EnterCell(1, 1, "1e-9"));
  EXPECT_FALSE(w.EnterCell(0, 2, "2"));  // one sweep only
  EXPECT_EQ(w.Series1->Count(), 1);
  // Typing into the table goes through the same checks.
  w.AdvStringGrid1->item(1, 1)->setText("2e7");
  EXPECT_EQ(w.AdvStringGrid1->item(1, 1)->text(), "");
  w.AdvStringGrid1->item(1, 1)->setText("5");
  w.AdvStringGrid1->item(1, 3)->setText("4");
  EXPECT_EQ(w.Series1->Count(), 2);
  w.AddSweep();
  EXPECT_EQ(w.ComboBox5->count(), 2);
  // The wheel over the sweep list leaves the shown sweep alone.
  ASSERT_EQ(w.ComboBox5->currentIndex(), 1);
  w.ComboBox5->setFocus();
  QWheelEvent wheel(QPointF(5, 5), w.ComboBox5->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.ComboBox5, &wheel);
  EXPECT_EQ(w.ComboBox5->currentIndex(), 1);
  EXPECT_TRUE(w.EnterCell(2, 1, "1"));
  EXPECT_TRUE(w.EnterCell(2, 2, "2"));
  EXPECT_TRUE(w.EnterCell(2, 3, "3"));
  // Two sweeps: two curves, the line broken between them.
  ASSERT_EQ(w.Series1->Count(), 3);
  EXPECT_EQ(w.Series1->ValueColor(1), kColorNone);
  // A decay of each sweep for the picture.
  for (int r = 3; r < 13; ++r) {
    const double t = 10 * std::pow(1.6, r - 3);
    w.EnterCell(r, 1, QString::number(t));
    w.EnterCell(r, 2, r < 8 ? "1" : "2");
    w.EnterCell(r, 3, QString::number((r < 8 ? 3e4 : 1e4) * std::pow(t, -1.5)));
  }
  // The first rows made clean decays too, in the data unit of a new notepad, for the picture.
  w.ComboBox1->setCurrentIndex(1);
  const char* early[3][3] = {{"2", "1", "10607"}, {"5", "1", "2683"}, {"1", "2", "10000"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) w.EnterCell(r, c + 1, early[r][c]);
  QApplication::processEvents();
  Screenshot(w, "tem-notepad.png");

  // Dragging down the sweep column copies the first cell's sweep into the rows passed.
  w.DragFill(2, 2, 5);
  EXPECT_EQ(w.AdvStringGrid1->item(4, 2)->text(), "2");
  EXPECT_EQ(w.AdvStringGrid1->item(5, 2)->text(), "2");
  EXPECT_EQ(w.AdvStringGrid1->item(6, 2)->text(), "1");
  w.CreateSquareLoop(true, "100");
  EXPECT_EQ(w.AdvStringGrid3->item(0, 1)->text(), "-50");
  EXPECT_EQ(w.AdvStringGrid3->item(2, 2)->text(), "50");
  w.CreateCircleLoop("50");
  EXPECT_EQ(w.AdvStringGrid3->item(9, 1)->text(), "-50");
  w.AddPoint();
  EXPECT_EQ(w.Label2->text(), "2/2");
  EXPECT_EQ(w.Edit4->text(), "name2");
  w.CreateSquareLoop(true, "40");
  w.PrevPoint();
  EXPECT_EQ(w.AdvStringGrid3->item(9, 1)->text(), "-50");  // the circle of point 1
  w.NextPoint();
  EXPECT_EQ(w.AdvStringGrid3->item(3, 1)->text(), "-20");
  EXPECT_EQ(w.AdvStringGrid3->item(4, 1)->text(), "");  // exactly four node rows filled
  w.CreateSquareLoop(true, "0");
  EXPECT_EQ(w.AdvStringGrid3->item(0, 1)->text(), "");
}

TEST(NemfisWindows, ExportWindowAndConverter) {
  ProfileData prof;
  prof.Times = {1e-3, 1.0 / 333.3};
  StationData s;
  s.Title = "st";
  s.Setup.Mode = 5;
  s.Depth = {0, 10};
  s.Params[0] = {100, 200};
  s.Data[0] = {{2, 3}};
  s.Data[1] = {{30, 40}};
  prof.AllStations.push_back(s);
  prof.AllStations.push_back(s);
  Tnemfrm w(prof);
  w.show();
  ASSERT_EQ(w.AdvStringGrid1->rowCount(), 2);
  EXPECT_EQ(w.AdvStringGrid1->item(1, 1)->text(), "333.30");
  EXPECT_FALSE(w.CheckBox1->isEnabled());  // no app.res filter
  // A depth of at most 1000 is taken and opens the next row.
  w.AdvStringGrid2->setItem(0, 1, new QTableWidgetItem("10"));
  EXPECT_EQ(w.AdvStringGrid2->rowCount(), 2);
  w.AdvStringGrid2->setItem(1, 1, new QTableWidgetItem("2000"));
  EXPECT_EQ(w.AdvStringGrid2->item(1, 1)->text(), "");
  w.AdvStringGrid1->item(0, 2)->setCheckState(Qt::Checked);
  TempFolder dir;
  ASSERT_TRUE(w.WriteChosen(QString::fromStdString(dir.File("db.txt"))));
  const std::string text = dir.Read("db.dat");
  EXPECT_EQ(text.substr(0, text.find('\n')), "name x,m  y,m z,m linepos phs_1000 " + std::string(ParamNames[0]) + "_10 ");

  Tnemfconv c;
  EXPECT_EQ(c.ComboBox1->currentText(), "Quadrature");
  c.abcFileOpenEdit1->setText(QString::fromStdString(dir.File("none.nempr")));
  QuietPromptForWindows prompt;
  InstallPrompt(&prompt);
  EXPECT_FALSE(c.ConvertTo(QString::fromStdString(dir.File("out.nempr"))));
  EXPECT_EQ(prompt.messages.size(), 1u);
  InstallPrompt(nullptr);
}

class ExchangeWindowsTest : public ExampleLineTest {};

TEST_F(ExchangeWindowsTest, TheNotepadHandsItsSoundingsOver) {
  TMainForm& w = StartWindow();
  w.show();
  QTimer::singleShot(0, [&] {
    Tfrmeditor* n = w.Notepad();
    n->ComboBox1->setCurrentIndex(6);  // mV
    n->Edit5->setText("10");
    n->Edit8->setText("2");
    n->EnterCell(0, 1, "20");
    n->EnterCell(0, 3, "5");
    n->EnterCell(1, 1, "200");
    n->EnterCell(1, 3, "0.5");
    n->GotoInterpretation();
  });
  ASSERT_TRUE(w.TemNotepadCommand());
  ASSERT_EQ(Project.Profile.AllStations.size(), 1u);
  const StationData& s = Project.Profile.AllStations[0];
  EXPECT_EQ(s.Title, "name1");
  ASSERT_GE(Project.Profile.Times.size(), 2u);
  EXPECT_NEAR(Project.Profile.Times[0], 2e-5, 1e-15);
  EXPECT_DOUBLE_EQ(s.Data[1][0][0], 250);  // 5 mV at 10 A through 2 m2
  EXPECT_TRUE(w.ModelCommandsEnabled());
  // Closed another way, the notepad leaves the project alone.
  QTimer::singleShot(0, [&] { w.Notepad()->reject(); });
  EXPECT_FALSE(w.TemNotepadCommand());
  EXPECT_EQ(Project.Profile.AllStations.size(), 1u);
}

// Readings typed into the notepad are not lost to a stray Esc or a closed
// window: both ask first, and No keeps the notepad open with its readings.
// A notepad with nothing typed closes on Esc without a question.
class NotepadAnswers : public Prompt {
 public:
  std::vector<std::string> questions;
  std::deque<bool> answers;
  bool AskYesNo(const std::string& q, bool d) override {
    questions.push_back(q);
    if (answers.empty()) return d;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

TEST_F(ExchangeWindowsTest, TheNotepadAsksBeforeDiscardingTypedReadings) {
  NotepadAnswers prompt;
  TMainForm& w = StartWindow();
  InstallPrompt(&prompt);  // after the window, which installs its own
  w.show();
  // A notepad left open fails the test instead of hanging it.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (w.Notepad()->isVisible()) {
      ADD_FAILURE() << "the notepad was still open";
      w.Notepad()->done(QDialog::Rejected);
    }
  });
  guard.start(10000);
  // Nothing typed: Esc closes at once.
  QTimer::singleShot(0, [&] { QTest::keyClick(w.Notepad(), Qt::Key_Escape); });
  EXPECT_FALSE(w.TemNotepadCommand());
  EXPECT_TRUE(prompt.questions.empty());

  bool typed = false, keptOpen = false, closed = false;
  QTimer::singleShot(0, [&] {
    Tfrmeditor* n = w.Notepad();
    QTableWidget* table = n->AdvStringGrid1;
    const auto typeInto = [&](int row, int column, const QString& text) {
      const QPoint at = table->visualRect(table->model()->index(row, column)).center();
      QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
      QApplication::processEvents();
      QWidget* editor = QApplication::focusWidget();
      ASSERT_NE(editor, nullptr);
      QTest::keyClicks(editor, text);
      QTest::keyClick(editor, Qt::Key_Return);
      QApplication::processEvents();
    };
    typeInto(0, 1, "20");
    typeInto(0, 3, "5");
    typed = table->item(0, 3) && table->item(0, 3)->text() == "5";
    // Esc, answered No: the notepad stays with its reading.
    prompt.answers = {false};
    QTest::keyClick(table, Qt::Key_Escape);
    QApplication::processEvents();
    keptOpen = n->isVisible() && prompt.questions.size() == 1 && table->item(0, 3)->text() == "5";
    // The window's close, answered Yes: it closes.
    prompt.answers = {true};
    n->close();
    closed = !n->isVisible() && prompt.questions.size() == 2;
    if (!closed) n->done(QDialog::Rejected);
  });
  EXPECT_FALSE(w.TemNotepadCommand());
  EXPECT_TRUE(typed);
  EXPECT_TRUE(keptOpen);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Project.Profile.AllStations.empty());
  InstallPrompt(nullptr);
}

class QuietPrompt : public Prompt {
 public:
  std::vector<std::string> messages;
  void ShowMessage(const std::string& t) override { messages.push_back(t); }
  bool AskYesNo(const std::string&, bool d) override { return d; }
};

TEST_F(ExchangeWindowsTest, ExportsOfTheExampleLine) {
  QuietPrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  ASSERT_NE(Project.ModelSection, nullptr);
  // Spreadsheets.
  ASSERT_TRUE(w.ExcelExportChosen(QString::fromStdString(dir_.File("report.xls")), 1, false));
  EXPECT_NE(dir_.Read("report.csv").find("Station #16 :"), std::string::npos);
  ASSERT_TRUE(w.ExcelExportChosen(QString::fromStdString(dir_.File("map")), 0, true));
  EXPECT_FALSE(dir_.Read("map.xlsx").empty());
  // The DXF section opens in the program's own drawing reader.
  ASSERT_TRUE(w.CadSectionChosen(QString::fromStdString(dir_.File("section")), 1, 1, 1));
  DxfDrawing drawing;
  std::string error;
  ASSERT_TRUE(ReadDxfDrawing(dir_.Read("section.dxf"), drawing, error)) << error;
  EXPECT_GT(drawing.Polylines.size(), 8u);
  // SEG-Y of the line; a step of 0 is refused and the dialog stays open.
  Tsgyfrm segy(Project.Profile.Stations.vec(), &w);
  segy.Edit1->setText("0");
  EXPECT_FALSE(segy.WriteChosen(QString::fromStdString(dir_.File("line.sgy"))));
  EXPECT_FALSE(prompt.messages.empty());
  segy.Edit1->setText("2");
  EXPECT_TRUE(segy.WriteChosen(QString::fromStdString(dir_.File("line.txt"))));
  EXPECT_GT(dir_.Read("line.sgy").size(), 3600u);
  // The 2D program: the example's loops with a receiver at the centre.
  Texp2df t2d(Project.Profile, TimeDomain, &w);
  ASSERT_TRUE(t2d.DetectSetup());
  EXPECT_TRUE(t2d.ComboBox1->currentIndex() == T2dCentralLoop || t2d.ComboBox1->currentIndex() == T2dCoincidentLoops);
  ASSERT_TRUE(t2d.WriteChosen(QString::fromStdString(dir_.File("line.dat"))));
  EXPECT_EQ(dir_.Read("line.t2d").rfind(t2d.ComboBox1->currentIndex() == T2dCentralLoop ? "5\n" : "4\n", 0), 0u);
}

// An Excel report of a large survey shows how far it is in the status bar,
// with the window's messages running, and a click on Stop ends it: no file
// is written (the report before stays, no temporary is left) and the
// commands come back.
TEST_F(ExchangeWindowsTest, StopEndsTheExcelReportOfALargeSurveyWithoutAFile) {
  QuietPrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  StoreCurrentLine(Project);
  arStationData& all = Project.Profile.AllStations.vec();
  const arStationData example = all;
  while (all.size() < 2000) all.push_back(example[all.size() % example.size()]);
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  const struct {
    int kind;
    const char* file;
  } cases[] = {{0, "report.xlsx"}, {1, "report.csv"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.kind == 0 && !SpreadsheetWorkbooksAvailable()) continue;
    dir_.Write(c.file, "the report before");
    prompt.messages.clear();
    QString shown;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &w, [&] {
      const QString text = w.StatusPanel(5)->text();
      if (!shown.isEmpty() || !text.startsWith("Exporting ")) return;
      shown = text;
      Screenshot(w, c.kind == 0 ? "excel-report-progress.png" : "csv-report-progress.png");
      ClickThroughTheWindow(stop, stop->rect().center());
    });
    watch.start();
    const bool written = w.ExcelExportChosen(QString::fromStdString(dir_.File("report")), c.kind, false);
    watch.stop();
    ASSERT_FALSE(shown.isEmpty()) << "no progress while the report was written";
    EXPECT_TRUE(shown.startsWith(QString("Exporting ") + c.file + ": ")) << shown.toStdString();
    EXPECT_FALSE(written);
    EXPECT_EQ(dir_.Read(c.file), "the report before");
    int reports = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      if (e.path().filename().string().find("report") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1) << "a temporary file was left";
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], ExportStoppedText(dir_.File(c.file)));
    EXPECT_FALSE(StopRequested.load());
    EXPECT_TRUE(w.StatusPanel(5)->text().isEmpty()) << w.StatusPanel(5)->text().toStdString();
    EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
    EXPECT_FALSE(w.Commands()->Stop->isEnabled());
    std::filesystem::remove(dir_.File(c.file));
  }
}

std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// "Save XYZ file" of the line's pseudo-section, started from its menu, shows
// its progress in the status bar and turns the toolbar's Stop on; a click on
// Stop ends it with neither the table nor its blanking file written, says so,
// and gives the commands back.
TEST_F(ExchangeWindowsTest, StopEndsThePseudoSectionXyzExportWithoutAFile) {
  QuietPrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  TPseudoSection* section = Project.PseudoSections[0];
  ASSERT_NE(section, nullptr);
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  dir_.Write("line.dat", "the table before");
  const std::set<std::string> before = FolderNames(dir_.Path());
  SectionFileDialog = [this](bool, const QString&, const QStringList&) {
    return SectionFileChoice{QString::fromStdString(dir_.File("line")), 0};
  };
  QString shown;
  bool stopOn = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, &w, [&] {
    const QString text = w.StatusPanel(5)->text();
    if (!shown.isEmpty() || !text.startsWith("Exporting ")) return;
    shown = text;
    stopOn = w.Commands()->Stop->isEnabled();
    Screenshot(w, "pseudo-section-xyz-progress.png");
    ClickThroughTheWindow(stop, stop->rect().center());
  });
  // The status bar's observer lets events through at most every 40 ms; the
  // example's section is written in less than that, so the open's last pass
  // must lie further back than that for the export's first report to reach
  // the window whatever the machine's load.
  QThread::msleep(100);
  watch.start();
  section->PreparePopup();
  section->PopupItems[6]->trigger();
  watch.stop();
  SectionFileDialog = DefaultSectionFileDialog;
  ASSERT_FALSE(shown.isEmpty()) << "no progress while the table was written";
  EXPECT_TRUE(shown.startsWith("Exporting line.dat: ")) << shown.toStdString();
  EXPECT_TRUE(stopOn);
  EXPECT_EQ(dir_.Read("line.dat"), "the table before");
  EXPECT_EQ(FolderNames(dir_.Path()), before) << "the blanking file or a temporary was left";
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0], ExportStoppedText(dir_.File("line.dat")));
  EXPECT_FALSE(StopRequested.load());
  EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
  EXPECT_FALSE(w.Commands()->Stop->isEnabled());
}

// The first shown top-level window of a type, or null.
template <class W>
W* ShownWindow() {
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<W*>(t); w && w->isVisible()) return w;
  return nullptr;
}

QPushButton* ButtonCaptioned(QWidget* in, const QString& caption) {
  for (auto* b : in->findChildren<QPushButton*>())
    if (b->text().remove('&') == caption) return b;
  return nullptr;
}

// A word typed as a DXF scale or a SEG-Y depth step is refused with a
// message before any file is asked for; Cancel and closing the scales
// window export nothing. A file dialog that shows is counted and cancelled.
TEST_F(ExchangeWindowsTest, ExportDialogsRefuseJunkBeforeAFileIsChosen) {
  QuietPrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  ASSERT_NE(Project.ModelSection, nullptr);
  int fileDialogs = 0;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (auto* f = ShownWindow<QFileDialog>()) {
      ++fileDialogs;
      f->reject();
    }
  });
  guard.start(20);
  const auto typeInto = [](QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  };

  bool scalesShown = false;
  QTimer::singleShot(0, [&] {
    auto* d = ShownWindow<Tcadoutp>();
    ASSERT_NE(d, nullptr);
    scalesShown = true;
    typeInto(d->Edit1, "1fxs");
    if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) d->grab().save(QString(out) + "/output_scales.png");
    QTest::mouseClick(ButtonCaptioned(d, "OK"), Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages[0].find("1fxs"), std::string::npos) << prompt.messages[0];
    EXPECT_EQ(fileDialogs, 0);
    QTest::mouseClick(ButtonCaptioned(d, "Cancel"), Qt::LeftButton);
  });
  w.Action("CADsection1")->trigger();
  EXPECT_TRUE(scalesShown);
  // Closed by its window's close button: nothing either.
  QTimer::singleShot(0, [&] {
    if (auto* d = ShownWindow<Tcadoutp>()) d->close();
  });
  w.Action("CADsection1")->trigger();
  EXPECT_EQ(fileDialogs, 0);

  bool segyShown = false;
  QTimer::singleShot(0, [&] {
    auto* d = ShownWindow<Tsgyfrm>();
    ASSERT_NE(d, nullptr);
    segyShown = true;
    prompt.messages.clear();
    typeInto(d->Edit1, "abc");
    QTest::mouseClick(ButtonCaptioned(d, "Ok"), Qt::LeftButton);
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_TRUE(d->isVisible());
    // A good step goes on to the file dialog (cancelled here: the window stays).
    typeInto(d->Edit1, "2");
    QTest::mouseClick(ButtonCaptioned(d, "Ok"), Qt::LeftButton);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(d->isVisible());
    d->reject();
  });
  w.Action("SEGYfile1")->trigger();
  EXPECT_TRUE(segyShown);
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
    EXPECT_TRUE(e.path().extension() != ".dxf" && e.path().extension() != ".sgy") << e.path();
}

TEST_F(ExchangeWindowsTest, TheToolboxDrawsElementsOnTheSectionAndKeepsThemPerLine) {
  QuietPrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  const bool ownHitTest = section->SeriesHitTest;
  w.ElementsToolboxCommand();
  Tmrkfrm* box = w.ElementsToolbox();
  ASSERT_TRUE(box->isVisible());
  QApplication::processEvents();
  const QRect plot = section->PlotRect();
  ASSERT_GT(plot.width(), 100);
  const QPoint a = plot.topLeft() + QPoint(30, 30), b = a + QPoint(60, 0), c = a + QPoint(60, 40);
  // A polygon: presses at a, b (left) and c (right) give a, b, c, a.
  box->StartAdding(0);
  section->MousePress(a, Qt::LeftButton, Qt::NoModifier);
  section->MouseRelease(a, Qt::LeftButton, Qt::NoModifier);
  section->MouseMove(b, Qt::NoButton, Qt::NoModifier);
  section->MousePress(b, Qt::LeftButton, Qt::NoModifier);
  section->MouseRelease(b, Qt::LeftButton, Qt::NoModifier);
  section->MousePress(c, Qt::RightButton, Qt::NoModifier);
  section->MouseRelease(c, Qt::RightButton, Qt::NoModifier);
  ASSERT_EQ(box->Elements.size(), 1u);
  const arofcomplexM p = box->Elements[0].Points;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], p[3]);
  EXPECT_NEAR(p[1].Re, section->BottomAxis().CalcPosPoint(b.x()), 1e-9);
  EXPECT_EQ(box->Mode, 2);  // an added element is edited next
  EXPECT_EQ(box->ComboBox1->itemText(0), "Poly 1");
  // A line: a press with the left button, the mouse on, one with the right.
  box->StartAdding(1);
  section->MousePress(a + QPoint(0, 80), Qt::LeftButton, Qt::NoModifier);
  section->MouseRelease(a + QPoint(0, 80), Qt::LeftButton, Qt::NoModifier);
  section->MouseMove(b + QPoint(0, 80), Qt::NoButton, Qt::NoModifier);
  section->MousePress(b + QPoint(0, 80), Qt::RightButton, Qt::NoModifier);
  ASSERT_EQ(box->Elements.size(), 2u);
  ASSERT_EQ(box->Elements[1].Points.size(), 2u);
  EXPECT_NEAR(box->Elements[1].Points[1].Re, section->BottomAxis().CalcPosPoint(b.x()), 1e-9);
  // A right press right after the first left press of a polygon adds nothing.
  box->StartAdding(0);
  section->MousePress(a + QPoint(100, 100), Qt::LeftButton, Qt::NoModifier);
  section->MousePress(a + QPoint(120, 100), Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(box->Elements.size(), 2u);
  // A text with an empty answer adds nothing.
  box->AskText = [] { return std::optional<std::string>(""); };
  box->StartAdding(2);
  section->MousePress(c + QPoint(0, 60), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(box->Elements.size(), 2u);
  box->AskText = [] { return std::optional<std::string>("clay"); };
  box->StartAdding(2);
  section->MousePress(c + QPoint(0, 60), Qt::LeftButton, Qt::NoModifier);
  ASSERT_EQ(box->Elements.size(), 3u);
  EXPECT_EQ(box->Elements[2].Text, "clay");

  // Editing: a press on a vertex drags it, a press inside moves the polygon.
  box->StartEditing();
  section->repaint();
  QApplication::processEvents();
  const QPoint bPix(section->BottomAxis().CalcPosValue(p[1].Re), section->LeftAxis().CalcPosValue(p[1].Im));
  section->MousePress(bPix, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(box->CurrentElement, 0);
  EXPECT_EQ(box->DragPointIndex, 1);
  section->MouseMove(bPix + QPoint(10, 0), Qt::LeftButton, Qt::NoModifier);
  section->MouseRelease(bPix + QPoint(10, 0), Qt::LeftButton, Qt::NoModifier);
  EXPECT_NEAR(box->Elements[0].Points[1].Re, section->BottomAxis().CalcPosPoint(bPix.x() + 10), 1e-9);
  const Complex before = box->Elements[0].Points[0];
  const QPoint inside = a + QPoint(40, 10);
  section->MousePress(inside, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(box->DragPointIndex, -999);
  section->MouseMove(inside + QPoint(0, 20), Qt::LeftButton, Qt::NoModifier);
  section->MouseRelease(inside + QPoint(0, 20), Qt::LeftButton, Qt::NoModifier);
  // Each vertex passes through whole pixels: it keeps its place within one.
  const double pixel = std::fabs(section->BottomAxis().CalcPosPoint(1) - section->BottomAxis().CalcPosPoint(0));
  EXPECT_NEAR(box->Elements[0].Points[0].Re, before.Re, pixel);
  EXPECT_NE(box->Elements[0].Points[0].Im, before.Im);

  // Hidden and shown again.
  box->ToggleShown();
  EXPECT_FALSE(box->SeriesOf(0)->Active());
  box->ToggleShown();
  EXPECT_TRUE(box->SeriesOf(0)->Active());

  // The elements belong to the line: another line starts empty, and they come back.
  ASSERT_GE(Project.Profile.Lines.size(), 2u);
  SaveLineDrawing(0, Project);
  EXPECT_EQ(Project.Profile.Lines[0].Comments.size(), 3u);
  LoadLineDrawing(1, Project);
  EXPECT_TRUE(box->Elements.empty());
  LoadLineDrawing(0, Project);
  ASSERT_EQ(box->Elements.size(), 3u);
  EXPECT_NE(box->SeriesOf(2), nullptr);
  EXPECT_EQ(box->Elements[2].Text, "clay");

  // Removing every element gives the chart its own mouse back.
  box->RemoveAllElements();
  EXPECT_EQ(box->Mode, 0);
  EXPECT_TRUE(section->AllowZoom);
  EXPECT_EQ(section->SeriesHitTest, ownHitTest);
  box->close();
}

TEST_F(ExchangeWindowsTest, TheToolboxStyleButtonsEditPenBrushAndMarksOfTheElement) {
  QuietPrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  // For the picture, a section of inverted models worth annotating.
  if (std::getenv("QORV_SCREENSHOT_DIR")) {
    w.Commands()->RunToEnd->trigger();
    w.Action("abcToolbarButton4")->trigger();
  }
  w.ElementsToolboxCommand();
  TModelSection* section = Project.ModelSection;
  Tmrkfrm* box = w.ElementsToolbox();
  QApplication::processEvents();
  const QPoint a = section->PlotRect().topLeft() + QPoint(200, 100);
  box->StartAdding(0);
  for (const QPoint q : {a, a + QPoint(150, 0)}) section->MousePress(q, Qt::LeftButton, Qt::NoModifier);
  section->MousePress(a + QPoint(150, 90), Qt::RightButton, Qt::NoModifier);
  box->AskText = [] { return std::optional<std::string>("basement?"); };
  box->StartAdding(2);
  section->MousePress(a + QPoint(-90, 60), Qt::LeftButton, Qt::NoModifier);
  ASSERT_EQ(box->Elements.size(), 2u);
  box->ComboBox1->setCurrentIndex(0);
  emit box->ComboBox1->activated(0);
  EXPECT_EQ(box->SpeedButton[4]->text(), "Line");
  EXPECT_TRUE(box->SpeedButton[5]->isVisibleTo(box));

  // "Line": the pen; the element takes the pen's colour, and a cancelled editor changes nothing.
  {
    ScriptedModalRun<TPenDialog> ok([](TPenDialog& d) {
      d.ColorButton->SetColor(ChartRgb(200, 0, 0));
      d.WidthBox->setValue(3);
      return true;
    });
    box->SpeedButton[4]->click();
  }
  ChartSeries* polygon = box->SeriesOf(0);
  EXPECT_EQ(polygon->Pen.Width, 3);
  EXPECT_EQ(polygon->SeriesColor, ChartRgb(200, 0, 0));
  {
    ScriptedModalRun<TPenDialog> cancel([](TPenDialog& d) {
      d.WidthBox->setValue(7);
      return false;
    });
    box->SpeedButton[4]->click();
  }
  EXPECT_EQ(polygon->Pen.Width, 3);
  // "Pattern": the brush that fills the polygon.
  {
    ScriptedModalRun<TBrushDialog> ok([](TBrushDialog& d) {
      d.StyleBox->setCurrentIndex(bsSolid);
      d.ColorButton->SetColor(ChartRgb(0, 0, 255));
      return true;
    });
    box->SpeedButton[5]->click();
  }
  EXPECT_EQ(polygon->Brush, (ChartBrush{ChartRgb(0, 0, 255), bsSolid}));
  const QImage image = section->grab().toImage();
  EXPECT_EQ(image.pixelColor(a + QPoint(50, 10)), QColor(0, 0, 255));
  const ChartBrush hatch{ChartRgb(255, 255, 255), bsDiagCross};
  {
    ScriptedModalRun<TBrushDialog> again([&](TBrushDialog& d) {
      d.StyleBox->setCurrentIndex(hatch.Style);
      d.ColorButton->SetColor(hatch.Color);
      return true;
    });
    box->SpeedButton[5]->click();
  }
  EXPECT_EQ(polygon->Brush, hatch);

  // "Format" of a text: the marks, never the pen.
  box->ComboBox1->setCurrentIndex(1);
  emit box->ComboBox1->activated(1);
  EXPECT_EQ(box->SpeedButton[4]->text(), "Format");
  EXPECT_FALSE(box->SpeedButton[5]->isVisibleTo(box));
  int pens = 0;
  {
    ScriptedModalRun<TPenDialog> pen([&](TPenDialog&) { return ++pens, true; });
    ScriptedModalRun<TMarksDialog> marks([](TMarksDialog& d) {
      d.SizeBox->setValue(16);
      d.BoldBox->setChecked(true);
      d.FontColorButton->SetColor(kColorWhite);
      return true;
    });
    box->SpeedButton[4]->click();
  }
  EXPECT_EQ(pens, 0);
  EXPECT_EQ(box->SeriesOf(1)->Marks.Font.Size, 16);
  QApplication::processEvents();
  ScreenshotOver(*section, *box, QPoint(section->width() - box->width() - 90, section->height() - box->height() - 50),
                 "elements-toolbox-on-section.png");

  // The styles live in the line's record: they come back with the line.
  SaveLineDrawing(0, Project);
  LoadLineDrawing(1, Project);
  LoadLineDrawing(0, Project);
  ASSERT_EQ(box->Elements.size(), 2u);
  ASSERT_NE(box->SeriesOf(0), nullptr);
  EXPECT_EQ(box->SeriesOf(0)->Pen.Width, 3);
  EXPECT_EQ(box->SeriesOf(0)->Brush, hatch);
  EXPECT_EQ(box->SeriesOf(1)->Marks.Font.Size, 16);
  EXPECT_TRUE(box->SeriesOf(1)->Marks.Font.Bold);
  box->close();
}

}  // namespace
