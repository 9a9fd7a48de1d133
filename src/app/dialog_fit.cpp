#include "app/dialog_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

QRect gFitArea;

// Room for the window manager's frame, which is not known before the window
// is mapped for the first time.
QMargins FrameAllowance(const QWidget* w) {
  QMargins m(6, 30, 6, 6);
  if (const QWindow* h = w->windowHandle()) {
    const QMargins f = h->frameMargins();
    m = QMargins(std::max(m.left(), f.left()), std::max(m.top(), f.top()), std::max(m.right(), f.right()),
                 std::max(m.bottom(), f.bottom()));
  }
  return m;
}

bool HoldsButton(const QWidget* w) {
  return qobject_cast<const QDialogButtonBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         !w->findChildren<QAbstractButton*>().isEmpty();
}

bool HoldsButton(QLayoutItem* item) {
  if (QWidget* w = item->widget()) return HoldsButton(w);
  if (QLayout* l = item->layout()) {
    for (int i = 0; i < l->count(); ++i)
      if (HoldsButton(l->itemAt(i))) return true;
  }
  return false;
}

// The last row of a dialog's layout stays in view when it is a low row of
// buttons (OK, Cancel, Go): a dialog must be finishable without scrolling.
QLayoutItem* TakeButtonRow(QLayout* layout) {
  auto* box = qobject_cast<QBoxLayout*>(layout);
  if (!box || box->count() < 2 || box->direction() != QBoxLayout::TopToBottom) return nullptr;
  QLayoutItem* last = box->itemAt(box->count() - 1);
  if (!last || !HoldsButton(last) || last->sizeHint().height() > 90) return nullptr;
  return box->takeAt(box->count() - 1);
}

void PutIntoScrollArea(QWidget* window) {
  auto* inner = new QWidget;
  inner->setObjectName("FittedContents");
  QLayoutItem* kept = nullptr;
  if (QLayout* layout = window->layout()) {
    kept = TakeButtonRow(layout);
    // setLayout takes the layout off the window, with the widgets it manages.
    inner->setLayout(layout);
  } else {
    // Placed by hand: the children move as they are, on a page of the
    // window's size.
    inner->setMinimumSize(window->size());
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow()) continue;
      const bool shown = !child->isHidden();
      const QRect place = child->geometry();
      child->setParent(inner);
      child->setGeometry(place);
      child->setVisible(shown);
    }
  }
  auto* scroll = new QScrollArea(window);
  scroll->setObjectName("FittedScrollArea");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(inner);
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(scroll, 1);
  if (kept) {
    if (QLayout* row = kept->layout()) {
      auto* margins = new QVBoxLayout;
      margins->setContentsMargins(9, 4, 9, 9);
      margins->addLayout(row);
      outer->addLayout(margins);  // the row is its own layout item: nothing to delete
    } else if (QWidget* w = kept->widget()) {
      outer->addWidget(w);
      delete kept;
    } else {
      delete kept;
    }
  }
  window->setProperty("fittedIntoScrollArea", true);
}

class DialogFitter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    const QRect area = WindowFitArea(dialog);
    FitWindowIntoArea(dialog, area);
    // Some parts settle their least size only once shown (a status bar lays
    // out its panels then): look again when the showing is over.
    QPointer<QDialog> shown(dialog);
    QTimer::singleShot(0, dialog, [shown, area] {
      if (shown && shown->isVisible()) FitWindowIntoArea(shown, area);
    });
    return false;
  }
};

}  // namespace

bool FitWindowIntoArea(QWidget* window, const QRect& available) {
  if (!window || available.isEmpty()) return false;
  if (QLayout* layout = window->layout()) layout->activate();
  const QMargins frame = FrameAllowance(window);
  const QSize room = available.size().shrunkBy(frame);
  QSize size = window->size().expandedTo(window->minimumSize());
  auto fits = [&room](QSize s) { return s.width() <= room.width() && s.height() <= room.height(); };
  bool wrapped = false;
  // A laid-out dialog that can be made small enough only opened large.
  const bool shrinks = window->layout() && window->minimumSize() != window->maximumSize() &&
                       fits(window->minimumSizeHint().expandedTo(window->minimumSize()));
  if (!fits(size) && shrinks) {
    size = size.boundedTo(room);
    window->resize(size);
  } else if (!fits(size)) {
    // A main window lays out menus, tool bars and a central part of its
    // own: it is only made smaller.
    if (!window->property("fittedIntoScrollArea").toBool() && !qobject_cast<QMainWindow*>(window)) {
      PutIntoScrollArea(window);
      wrapped = true;
    }
    // A fixed size or a layout's minimum must not hold the window larger
    // than the screen; the scroll area now takes what does not fit.
    window->setMinimumSize(std::min(200, room.width()), std::min(150, room.height()));
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    size = size.boundedTo(room);
    window->resize(size);
  }
  // Inside the area, frame included (the position of a window is that of
  // its frame).
  const QSize framed = size.grownBy(frame);
  QPoint at = window->pos();
  at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - framed.width())));
  at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - framed.height())));
  if (at != window->pos()) window->move(at);
  return wrapped;
}

void InstallDialogFitting() {
  static DialogFitter* fitter = nullptr;
  if (fitter || !qApp) return;
  fitter = new DialogFitter;
  fitter->setParent(qApp);
  qApp->installEventFilter(fitter);
}

void SetDialogFitArea(const QRect& area) { gFitArea = area; }

QRect WindowFitArea(const QWidget* window) {
  if (!gFitArea.isEmpty()) return gFitArea;
  const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void FitBelowMenuBar(QWidget* window, const QMainWindow* frame) {
  if (!window) return;
  QRect area = WindowFitArea(window);
  if (area.isEmpty()) return;
  if (frame && frame->isVisible() && frame->menuBar()) {
    const QMenuBar* bar = frame->menuBar();
    const int below = bar->mapToGlobal(QPoint(0, bar->height())).y();
    // A menu bar so low that nothing fits under it leaves the whole area.
    if (below > area.top() && area.bottom() - below > 200) area.setTop(below);
  }
  if (!window->property("placedBelowMenuBar").toBool()) {
    window->setProperty("placedBelowMenuBar", true);
    const QSize framed = window->size().grownBy(FrameAllowance(window)).boundedTo(area.size());
    window->move(area.left() + (area.width() - framed.width()) / 2, area.top());
  }
  FitWindowIntoArea(window, area);
}
