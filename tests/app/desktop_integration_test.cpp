// The program as the desktop meets it: its command line without a display,
// the About box, the keyboard letters of its menus and buttons, and the
// launcher and file types it registers for a copy run from a build folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "app/app_wiring.h"
#include "app/version.h"
#include "app_fixture.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "core/file_types.h"
#include "uikit/mnemonics.h"

namespace {

// ---- command line ----

struct ProgramRun {
  int code = -1;
  QString out, err;
};

// Starts the program with no display of any kind: no X, no Wayland and no
// platform chosen, as from a text console or a build script.
ProgramRun RunProgram(const QStringList& arguments) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) env.remove(name);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QORV_PROGRAM, arguments);
  ProgramRun r;
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

TEST(CommandLine, HelpVersionAndMistakesNeedNoDisplay) {
  const QString version = QString("qorvtem1d %1\n").arg(QORV_VERSION);
  struct Case {
    QStringList args;
    int code;
    QStringList inOut;  // texts the standard output holds
    QString inErr;      // a text the error output holds
  };
  const Case cases[] = {
      {{"--help"}, 0, {"Usage:", "[file]", "--version", "--help", "field-data (.tdf) or project (.tdp)"}, ""},
      {{"-h"}, 0, {"Usage:", "[file]"}, ""},
      {{"--version"}, 0, {version}, ""},
      {{"-v"}, 0, {version}, ""},
      // Qt's own window options are accepted beside ours.
      {{"-style", "fusion", "--version"}, 0, {version}, ""},
      {{"--frobnicate"}, 2, {}, "Unknown option 'frobnicate'"},
      {{"-x", "file.tdf"}, 2, {}, "Unknown option 'x'"},
      {{"--version=3"}, 2, {}, "--help"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = RunProgram(c.args);
    const QString name = c.args.join(' ');
    EXPECT_EQ(r.code, c.code) << name.toStdString() << "\n" << r.err.toStdString();
    for (const QString& text : c.inOut) EXPECT_TRUE(r.out.contains(text)) << name.toStdString() << ": " << r.out.toStdString();
    if (c.code == 0) {
      EXPECT_TRUE(r.err.isEmpty()) << name.toStdString() << ": " << r.err.toStdString();
    } else {
      EXPECT_TRUE(r.out.isEmpty()) << name.toStdString();
      EXPECT_TRUE(r.err.contains(c.inErr)) << name.toStdString() << ": " << r.err.toStdString();
    }
  }
  // "--help-all" is taken as "--help": the same text, which promises no Qt
  // options the program does not list.
  const ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(RunProgram({"--help-all"}).out, help.out);
  EXPECT_FALSE(help.out.contains("Qt specific")) << help.out.toStdString();
  // The version printed is the one the About box shows.
  EXPECT_EQ(RunProgram({"--version"}).out.trimmed().split(' ').value(1), QString(QORV_VERSION));
}

// ---- About box ----

TEST(AboutBox, ShowsTitleVersionAndLicenceAndClosesWithOk) {
  QPointer<QMessageBox> box = ShowAboutBox(nullptr);
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().contains("QORVTEM1d - IP"));
  EXPECT_TRUE(box->text().contains(QString("Version ") + QORV_VERSION));
  EXPECT_TRUE(box->text().contains("GNU General Public License"));
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  ASSERT_NE(ok, nullptr);
  QTest::mouseClick(ok, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 2000);
}

// ---- mnemonics ----

TEST(Mnemonics, LetterChoice) {
  struct Case {
    const char* text;
    const char* used;
    const char* expected;
    const char* usedAfter;
  };
  const Case cases[] = {
      {"Open", "", "&Open", "o"},
      {"Open file", "o", "Open &file", "of"},        // the next word's initial first
      {"Open", "o", "O&pen", "op"},                   // then any letter
      {"Split layer", "sl", "S&plit layer", "slp"},
      {"R&un", "", "R&un", "u"},                      // one given by hand stays
      {"Save && exit", "s", "Save && &exit", "se"},   // "&&" is a plain ampersand
      {"ρ, Ohm·m", "", "ρ, &Ohm·m", "o"},             // Greek letters are not typed with Alt
      {"2 line1.tdf", "", "&2 line1.tdf", "2"},
      {"Copy\tCtrl+C", "copy", "Copy\tCtrl+C", "copy"},  // nothing free before the shortcut
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    QString used = QString::fromUtf8(c.used);
    EXPECT_EQ(WithMnemonic(QString::fromUtf8(c.text), used).toStdString(), c.expected) << c.text;
    EXPECT_EQ(used.toStdString(), c.usedAfter) << c.text;
    EXPECT_EQ(WithoutMnemonic(QString::fromUtf8(c.expected)), WithoutMnemonic(QString::fromUtf8(c.text))) << c.text;
  }
}

// Every item of the menu (and of its submenus, each as it opens) with a
// caption has a letter no other item of its menu has, and reads as before.
// Returns the number of items with a caption.
int ExpectUniqueLetters(QMenu* menu, const std::string& name, const std::map<QAction*, QString>& before) {
  menu->popup(QPoint(10, 10));
  QCoreApplication::processEvents();
  std::set<QChar> letters;
  int items = 0;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || a->text().isEmpty()) continue;
    ++items;
    const QChar m = MnemonicOf(a->text());
    EXPECT_FALSE(m.isNull()) << name << ": " << a->text().toStdString();
    EXPECT_TRUE(letters.insert(m).second) << name << ": letter " << QString(m).toStdString() << " twice, at "
                                          << a->text().toStdString();
    if (auto it = before.find(a); it != before.end()) {
      EXPECT_EQ(WithoutMnemonic(a->text()), WithoutMnemonic(it->second)) << name;
    }
    if (a->menu()) ExpectUniqueLetters(a->menu(), name + " > " + WithoutMnemonic(a->text()).toStdString(), before);
  }
  menu->hide();
  return items;
}

std::map<QAction*, QString> Captions(QMenu* menu) {
  std::map<QAction*, QString> texts;
  for (QAction* a : menu->actions()) {
    texts[a] = a->text();
    if (a->menu())
      for (const auto& [sub, text] : Captions(a->menu())) texts[sub] = text;
  }
  return texts;
}

// The station chart's layer, point and chart menus and the model table's
// popup (in each of its row, column and cell forms) as they open.
struct PopupRig : ViewFixture {
  PopupRig() : chart(P), form(P), table(*form.DataTable1) {
    InstallViews(&views);
    BindOneStationChart(P, chart, &table, QSize(600, 300));
    table.SetProfileData();
    ShowStation(P, 0, true);
    InstallMnemonics(*qApp);
  }
  ~PopupRig() {
    RemoveMnemonics();
    P.ModelCharts[0] = nullptr;
    P.ModelTable = nullptr;
    InstallViews(nullptr);
  }
  QtViewServices views;
  TModelChart chart;
  TTableForm form;
  TDataTable& table;
};

TEST(Mnemonics, EveryPopupMenuWithAutomaticHotKeysHasUniqueLetters) {
  PopupRig rig;
  struct Case {
    const char* name;
    std::function<QMenu*()> open;  // prepares the menu as its click does
  };
  const Case cases[] = {
      {"layer menu", [&] { return rig.chart.LayerMenu; }},
      {"point menu", [&] { return rig.chart.PointMenu; }},
      {"chart menu", [&] { return rig.chart.ChartMenu; }},
      {"table cell", [&] { return rig.table.PreparePopup(1, 2) ? rig.table.Popup : nullptr; }},
      {"table row", [&] { return rig.table.PreparePopup(0, 2) ? rig.table.Popup : nullptr; }},
      {"table column", [&] { return rig.table.PreparePopup(2, 0) ? rig.table.Popup : nullptr; }},
      {"table depth column", [&] { return rig.table.PreparePopup(3, 0) ? rig.table.Popup : nullptr; }},
  };
  for (const Case& c : cases) {
    QMenu* menu = c.open();
    ASSERT_NE(menu, nullptr) << c.name;
    EXPECT_GT(ExpectUniqueLetters(menu, c.name, Captions(menu)), 0) << c.name;
    // Shown a second time (texts refilled or not), the letters stay unique.
    ExpectUniqueLetters(c.open(), c.name, Captions(menu));
  }
}

class MenuBarMnemonics : public AppTest {};

TEST_F(MenuBarMnemonics, EveryMenuOfTheMenuBarAndItsItemsHaveUniqueLetters) {
  TMainForm& w = StartWindow();
  InstallMnemonics(*qApp);
  w.show();
  QCoreApplication::processEvents();
  std::set<QChar> titles;
  int menus = 0;
  for (QAction* a : w.menuBar()->actions()) {
    if (!a->menu() || !a->isVisible()) continue;
    ++menus;
    const QChar m = MnemonicOf(a->text());
    EXPECT_FALSE(m.isNull()) << a->text().toStdString();
    EXPECT_TRUE(titles.insert(m).second) << a->text().toStdString();
    EXPECT_GT(ExpectUniqueLetters(a->menu(), WithoutMnemonic(a->text()).toStdString(), Captions(a->menu())), 0);
  }
  EXPECT_GE(menus, 5);
  // Alt and the letter opens that menu.
  QAction* first = w.menuBar()->actions().first();
  QApplication::setActiveWindow(&w);
  QTest::keyClick(&w, MnemonicOf(first->text()).toLatin1(), Qt::AltModifier);
  QTRY_VERIFY_WITH_TIMEOUT(first->menu()->isVisible(), 2000);
  first->menu()->hide();
}

TEST(Mnemonics, DialogButtonsGetLettersClearOfTheOnesTaken) {
  InstallMnemonics(*qApp);
  // The windows of the tests that follow in this process keep their captions.
  struct Off {
    ~Off() { RemoveMnemonics(); }
  } off;
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* check = new QCheckBox("&Save settings", &dialog);  // takes "s"
  layout->addWidget(check);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* save = buttons->addButton("Save", QDialogButtonBox::ActionRole);
  QPushButton* saveAll = buttons->addButton("Save all", QDialogButtonBox::ActionRole);
  QPushButton* set = buttons->addButton("Set", QDialogButtonBox::ActionRole);
  layout->addWidget(buttons);
  // A tool button with a caption of its own is a button like the others; one
  // that shows an action keeps the action's caption.
  auto* map = new QToolButton(&dialog);
  map->setText("Map");
  layout->addWidget(map);
  auto* actionButton = new QToolButton(&dialog);
  QAction action("Go");
  actionButton->setDefaultAction(&action);
  layout->addWidget(actionButton);
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(action.text(), "Go");
  std::set<QChar> letters = {'s'};
  std::vector<QAbstractButton*> all = {map};
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) all.push_back(b);
  for (QAbstractButton* b : all) {
    const QChar m = MnemonicOf(b->text());
    EXPECT_FALSE(m.isNull()) << b->text().toStdString();
    EXPECT_TRUE(letters.insert(m).second) << b->text().toStdString();
  }
  EXPECT_EQ(WithoutMnemonic(save->text()), "Save");
  EXPECT_EQ(WithoutMnemonic(saveAll->text()), "Save all");
  EXPECT_EQ(WithoutMnemonic(set->text()), "Set");
  // Alt and the button's letter presses it.
  bool pressed = false;
  QObject::connect(saveAll, &QPushButton::clicked, [&] { pressed = true; });
  QApplication::setActiveWindow(&dialog);
  QTest::keyClick(&dialog, MnemonicOf(saveAll->text()).toLatin1(), Qt::AltModifier);
  QTRY_VERIFY_WITH_TIMEOUT(pressed, 2000);  // a shortcut clicks the button animated
}

// ---- the user's launcher and file types ----

// The written entry passes the desktop's own checks, and its caches, rebuilt
// by the program, send a .tdf to this copy.
TEST(UserRegistration, EntryValidatesAndTheCachesKnowTheFileTypes) {
  const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
  if (validate.isEmpty() || QStandardPaths::findExecutable("update-mime-database").isEmpty() ||
      QStandardPaths::findExecutable("update-desktop-database").isEmpty())
    GTEST_SKIP() << "desktop-file-utils or shared-mime-info is not installed";
  TempFolder dir;
  SetUserDataFolder(dir.File("data"));
  std::filesystem::create_directories(dir.File("my build"));
  dir.Write("my build/qorvtem1d.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  bool changed = false;
  // No installed copy in the system's data folders (beside one the build
  // copy would leave the file types to it), whatever the machine has.
  const std::optional<QByteArray> dataDirs =
      qEnvironmentVariableIsSet("XDG_DATA_DIRS") ? std::optional(qgetenv("XDG_DATA_DIRS")) : std::nullopt;
  qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(dir.File("system")));
  const bool registered =
      RegisterProgramForUser(dir.File("my build/qorvtem1d"), dir.File("my build/qorvtem1d.svg"), &changed);
  if (dataDirs)
    qputenv("XDG_DATA_DIRS", *dataDirs);
  else
    qunsetenv("XDG_DATA_DIRS");
  ASSERT_TRUE(registered);
  ASSERT_TRUE(RefreshUserDesktopDatabases(dir.File("data"), true));
  SetUserDataFolder("");

  QProcess p;
  p.start(validate, {QString::fromStdString(dir.File("data/applications/qorvtem1d-build.desktop"))});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  EXPECT_TRUE(std::filesystem::exists(dir.File("data/mime/mime.cache")));
  const std::string globs = dir.Read("data/mime/globs2");
  EXPECT_NE(globs.find("application/x-qorvtem1d-tdf:*.tdf"), std::string::npos) << globs;
  const std::string apps = dir.Read("data/applications/mimeinfo.cache");
  EXPECT_NE(apps.find("application/x-qorvtem1d-tdf=qorvtem1d-build.desktop;"), std::string::npos) << apps;
  EXPECT_NE(apps.find("application/x-qorvtem1d-tdp=qorvtem1d-build.desktop;"), std::string::npos) << apps;
}

}  // namespace
