// Keys that work: within a window and its menu bar every Alt letter is
// unique (two controls with one letter make the key do nothing at all),
// Return in a dialog presses its default button, Esc leaves the program's
// tool windows.
#include <QApplication>
#include <QDockWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplashScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

#include "app/setup_window.h"
#include "app_fixture.h"
#include "maps/ui/coordinates_dialog.h"
#include "uikit/mnemonics.h"

namespace {

// Whether the keys of Widget's controls work in Window: it lies in the
// window or in a dock window of it.
bool InKeySpace(const QWidget* widget, const QWidget* window) {
  const QWidget* own = widget->window();
  return own == window ||
         (qobject_cast<const QDockWidget*>(own) && own->parentWidget() && own->parentWidget()->window() == window);
}

// Every Alt letter live in Window (its shown controls and its menu bar, a
// floating dock window's main window's bar too), with what carries it.
std::map<QChar, std::vector<std::string>> KeyLetters(QWidget* window) {
  std::map<QChar, std::vector<std::string>> letters;
  const auto add = [&letters](const QString& text, const char* kind) {
    if (const QChar m = MnemonicOf(text); !m.isNull())
      letters[m].push_back(std::string(kind) + " \"" + WithoutMnemonic(text).toStdString() + "\"");
  };
  std::vector<QWidget*> bars{window};
  if (qobject_cast<QDockWidget*>(window) && window->parentWidget()) bars.push_back(window->parentWidget()->window());
  for (QWidget* owner : bars)
    for (QMenuBar* bar : owner->findChildren<QMenuBar*>())
      if (bar->window() == owner && bar->isVisibleTo(owner))
        for (QAction* a : bar->actions())
          if (a->isVisible() && !a->isSeparator()) add(a->text(), "menu");
  const auto live = [window](QWidget* w) { return InKeySpace(w, window) && w->isVisibleTo(w->window()); };
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (live(b)) add(b->text(), "button");
  for (QLabel* l : window->findChildren<QLabel*>())
    if (l->buddy() && live(l)) add(l->text(), "label");
  for (QGroupBox* g : window->findChildren<QGroupBox*>())
    if (live(g)) add(g->title(), "group");
  for (QTabBar* t : window->findChildren<QTabBar*>())
    if (live(t))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i), "tab");
  return letters;
}

// The letters used more than once, as a readable list (empty: all unique).
std::string Clashes(QWidget* window) {
  std::string out;
  for (const auto& [letter, items] : KeyLetters(window)) {
    if (items.size() < 2) continue;
    out += "Alt+" + QString(letter).toStdString() + ":";
    for (const std::string& i : items) out += " " + i;
    out += "; ";
  }
  return out;
}

QString WindowName(const QWidget* w) {
  return w->windowTitle().isEmpty() ? QString(w->metaObject()->className()) : w->windowTitle();
}

class WindowKeysTest : public ExampleLineTest {
 protected:
  void SetUp() override {
    ExampleLineTest::SetUp();
    InstallMnemonics(*qApp);
  }
  // The main window over the example with "Program setup" open.
  TMainForm& OpenWithSetup() {
    TMainForm& w = OpenExampleWith(prompt_);
    w.Action("Setup2")->trigger();
    QApplication::processEvents();
    setup_ = w.findChild<QDockWidget*>("abcToolWindow1");
    page_ = setup_ ? qobject_cast<TSetupWindow*>(setup_->widget()) : nullptr;
    return w;
  }
  class NoQuestions : public Prompt {
  } prompt_;
  QDockWidget* setup_ = nullptr;
  TSetupWindow* page_ = nullptr;
};

// Every window of the program, shown as the user meets it: its Alt letters
// and its menu bar's are unique.
TEST_F(WindowKeysTest, EveryWindowAndItsMenuBarUseEachAltLetterOnce) {
  TMainForm& w = OpenWithSetup();
  QDockWidget* setup = setup_;
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(setup->isVisible());
  EXPECT_EQ(Clashes(&w), "") << "main window";
  EXPECT_EQ(Clashes(setup), "") << "Program setup";
  int windows = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &w || (top->parentWidget() == &w && qobject_cast<QDockWidget*>(top))) continue;
    if (qobject_cast<QMenu*>(top) || qobject_cast<QSplashScreen*>(top) || qobject_cast<QFileDialog*>(top)) continue;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    const bool wasShown = top->isVisible();
    if (!wasShown) top->show();
    QApplication::processEvents();
    ++windows;
    EXPECT_EQ(Clashes(top), "") << WindowName(top).toStdString();
    if (!wasShown) top->hide();
  }
  EXPECT_GE(windows, 10);
}

// Program setup's OK and the Options menu had one letter: Alt and it did
// nothing. Now each key reaches its own: OK closes the setup window, the
// menu's letter opens the menu.
TEST_F(WindowKeysTest, ProgramSetupOkAndTheOptionsMenuEachHaveAWorkingKey) {
  TMainForm& w = OpenWithSetup();
  QDockWidget* setup = setup_;
  TSetupWindow* page = page_;
  ASSERT_NE(page, nullptr);
  QPushButton* ok = page->Buttons->button(QDialogButtonBox::Ok);
  QMenu* options = w.Menu("Options1");
  ASSERT_NE(options, nullptr);
  const QChar okKey = MnemonicOf(ok->text());
  const QChar optionsKey = MnemonicOf(options->menuAction()->text());
  ASSERT_FALSE(okKey.isNull());
  ASSERT_FALSE(optionsKey.isNull());
  EXPECT_NE(okKey, optionsKey);
  QApplication::setActiveWindow(&w);
  QTest::keyClick(&w, optionsKey.toLatin1(), Qt::AltModifier);
  QTRY_VERIFY_WITH_TIMEOUT(options->isVisible(), 2000);
  options->hide();
  QApplication::setActiveWindow(setup);
  setup->activateWindow();
  QTest::keyClick(ok->window(), okKey.toLatin1(), Qt::AltModifier);
  QTRY_VERIFY_WITH_TIMEOUT(!setup->isVisible(), 2000);
}

// A file whose path holds "&" shows in the recent files as it is named.
TEST_F(WindowKeysTest, RecentFileWithAnAmpersandShowsItsWholeName) {
  std::ifstream in(ExamplePath(), std::ios::binary);
  const std::string name = "R&D line & more.tdf";
  dir_.Write(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  TMainForm& w = OpenShown(name, prompt_);
  QMenu* recent = w.Menu("Recent1");
  ASSERT_NE(recent, nullptr);
  recent->popup(QPoint(10, 10));
  QApplication::processEvents();
  QStringList shown;
  for (QAction* a : recent->actions()) shown << WithoutMnemonic(a->text());
  recent->hide();
  EXPECT_TRUE(shown.contains(QString::fromStdString(dir_.File(name)))) << shown.join(" | ").toStdString();
}

// Return in the stations' table (shown after a multi-station open) takes
// the table: OK, never "Open" with its file dialog.
TEST_F(WindowKeysTest, ReturnInStationsLocationsPressesOk) {
  Tcrdfrm table;
  ar3 points(2);
  points[0].Name = "s1";
  points[1].Name = "s2";
  points[1].X = 10;
  table.SetPoints(points);
  table.FillGrid(2);
  bool fileAsked = false;
  std::function<void()> watch = [&] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      fileAsked = true;
      d->reject();
    }
    if (table.isVisible()) QTimer::singleShot(10, &table, watch);
  };
  // The timers go with the table: none outlives the test.
  QTimer::singleShot(0, &table, [&] {
    watch();
    QApplication::setActiveWindow(&table);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &table, Qt::Key_Return);
    QTimer::singleShot(200, &table, [&] {
      if (table.isVisible()) table.reject();
    });
  });
  const int result = table.exec();
  EXPECT_FALSE(fileAsked);
  EXPECT_EQ(result, QDialog::Accepted);
}

// Esc closes Program setup as Cancel does: the settings stay as they were.
TEST_F(WindowKeysTest, EscClosesProgramSetupWithoutTakingItsValues) {
  TMainForm& w = OpenWithSetup();
  QDockWidget* setup = setup_;
  TSetupWindow* page = page_;
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(setup->isVisible());
  const int autosave = page->SpinEdit2->value();
  page->SpinEdit2->setValue(autosave + 7);
  QApplication::setActiveWindow(setup);
  page->SpinEdit2->setFocus();
  QTest::keyClick(page->SpinEdit2, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(setup->isVisible());
  w.Action("Setup2")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(page->SpinEdit2->value(), autosave);
}

}  // namespace
