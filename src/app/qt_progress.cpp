#include "app/qt_progress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "core/globals.h"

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
  pumping_ = true;
  qApp->installEventFilter(this);
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  qApp->removeEventFilter(this);
  pumping_ = false;
  sincePump_.start();
}

bool QtProgressObserver::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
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
      // menu at all. So the window passes it and the widget decides.
      if (!watched->isWidgetType()) return false;
      return !(qobject_cast<QAbstractButton*>(watched) || qobject_cast<QMenu*>(watched) ||
               qobject_cast<QMenuBar*>(watched));
    default:
      return false;
  }
}
