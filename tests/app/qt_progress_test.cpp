// The window-thread computation hears Esc as its stop key, except while a
// menu is open: then Esc closes the menu and the computation goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include "app/qt_progress.h"
#include "core/globals.h"

namespace {

TEST(QtProgressObserver, EscStopsTheComputationUnlessItClosesAMenu) {
  const struct {
    const char* Name;
    bool MenuOpen;
    bool Stops;
  } cases[] = {{"Esc in the window stops", false, true}, {"Esc over an open menu closes it only", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StopRequested = false;
    QWidget window;
    window.resize(200, 100);
    window.show();
    QMenu menu(&window);
    menu.addAction("Current");
    menu.addAction("To end");
    if (c.MenuOpen) {
      menu.popup(window.mapToGlobal(QPoint(10, 10)));
      QApplication::processEvents();
      ASSERT_TRUE(menu.isVisible());
    }
    QWidget* target = c.MenuOpen ? static_cast<QWidget*>(&menu) : &window;
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    QtProgressObserver observer(nullptr);
    EXPECT_EQ(observer.StopPolled(), c.Stops);
    EXPECT_EQ(StopRequested.load(), c.Stops);
    EXPECT_FALSE(menu.isVisible());
  }
  StopRequested = false;
}

}  // namespace
