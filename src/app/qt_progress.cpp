#include "app/qt_progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "core/globals.h"
#include "uikit/stop_control.h"

namespace {
// Often enough for a smooth repaint and a prompt stop, rare enough that the
// computation does not notice.
constexpr qint64 kPumpIntervalMs = 40;
}  // namespace

QtProgressObserver::QtProgressObserver(std::function<void(int, const std::string&)> SetText,
                                       std::function<std::string(int)> GetText)
    : setText_(std::move(SetText)), getText_(std::move(GetText)) {}

void QtProgressObserver::Progress(int Panel, const std::string& Text) {
  if (setText_) setText_(Panel, Text);
  if (Text.empty())
    reported_.erase(Panel);
  else
    reported_[Panel] = Text;
  Pump();
}

void QtProgressObserver::Finished() {
  for (const auto& [panel, text] : reported_)
    if (setText_ && (!getText_ || getText_(panel) == text)) setText_(panel, "");
  reported_.clear();
}

bool QtProgressObserver::StopPolled() {
  Pump();
  return StopRequested.load();
}

void QtProgressObserver::Pump() {
  if (pumping_ || !QApplication::instance()) return;
  if (sincePump_.isValid() && sincePump_.elapsed() < kPumpIntervalMs) return;
  // A message handler that fails (out of memory) leaves through here: the
  // filter must not stay on the program after the computation has ended.
  struct Pumping {
    QtProgressObserver& o;
    explicit Pumping(QtProgressObserver& Observer) : o(Observer) {
      o.pumping_ = true;
      o.modalAtPump_ = QApplication::activeModalWidget();
      qApp->installEventFilter(&o);
    }
    ~Pumping() {
      qApp->removeEventFilter(&o);
      o.pumping_ = false;
      o.sincePump_.start();
    }
  } pumping(*this);
  QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool QtProgressObserver::InNewModalWindow(QObject* watched) const {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == modalAtPump_ || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return widget == modal || modal->isAncestorOf(widget);
}

bool QtProgressObserver::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      if (InNewModalWindow(watched)) return false;
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc over an open menu closes the menu and nothing else.
        if (QApplication::activePopupWidget()) return false;
        if (event->type() == QEvent::KeyPress) StopRequested = true;
        return true;
      }
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      // A click reaches the top-level window first, which hands it on to the
      // widget under the mouse; held back there, it would reach no button or
      // menu at all. So the window passes it and the widget decides: only
      // the menus (whose commands are off then, but Stop) and the controls
      // that stop the computation take it. A box, button or tool button of
      // any other window would change what the computation reads.
      if (!watched->isWidgetType()) return false;
      if (IsStopControl(watched) || qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched)) return false;
      return !InNewModalWindow(watched);
    case QEvent::ContextMenu:
      return !qobject_cast<QMenu*>(watched);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A file dropped on a window would open it under the computation.
      return watched->isWidgetType();
    default:
      return false;
  }
}
