#include "uikit/mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <vector>

namespace {
// Where the text's mnemonic "&" stands; -1 when it has none.
qsizetype MnemonicIndex(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return i;
  }
  return -1;
}
}  // namespace

QChar MnemonicOf(const QString& text) {
  const qsizetype i = MnemonicIndex(text);
  return i < 0 ? QChar() : text[i + 1].toLower();
}

QString WithoutMnemonic(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

QString WithMnemonic(const QString& text, QString& used) {
  if (const QChar m = MnemonicOf(text); !m.isNull()) {
    if (!used.contains(m)) used += m;
    return text;
  }
  const qsizetype end = text.contains('\t') ? text.indexOf('\t') : text.size();
  // First the initials of words, then any letter or digit; only ASCII, which
  // every keyboard layout can type with Alt.
  for (const bool initialsOnly : {true, false}) {
    for (qsizetype i = 0; i < end; ++i) {
      const QChar c = text[i];
      if (c.unicode() >= 128 || !c.isLetterOrNumber()) continue;
      const bool initial = i == 0 || !text[i - 1].isLetterOrNumber();
      if (initialsOnly && !initial) continue;
      if (used.contains(c.toLower())) continue;
      used += c.toLower();
      return text.left(i) + '&' + text.mid(i);
    }
  }
  return text;
}

namespace {

// Our own changes of texts raise change events that bring us back here.
bool& Busy() {
  static bool busy = false;
  return busy;
}

template <class Item, class GetText, class SetText>
void AssignUnique(const std::vector<Item>& items, QString used, GetText text, SetText setText) {
  // Letters already given by hand are taken first, wherever their item is.
  for (const Item& item : items)
    if (const QChar m = MnemonicOf(text(item)); !m.isNull()) used += m;
  Busy() = true;
  for (const Item& item : items) {
    const QString old = text(item);
    if (old.isEmpty() || !MnemonicOf(old).isNull()) continue;
    const QString now = WithMnemonic(old, used);
    if (now != old) setText(item, now);
  }
  Busy() = false;
}

class MnemonicFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (Busy() || !watched->isWidgetType()) return false;
    if (type != QEvent::Show && type != QEvent::ActionAdded && type != QEvent::ActionChanged) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (qobject_cast<QMenuBar*>(widget)) {
      AssignMenuMnemonics(widget);
      // A new menu of a shown window's bar: the window's controls give way.
      if (type == QEvent::ActionAdded && widget->window()->isVisible()) AssignButtonMnemonics(widget->window());
    } else if (type == QEvent::Show) {
      if (qobject_cast<QMenu*>(widget))
        AssignMenuMnemonics(widget);
      else if (widget->isWindow())
        AssignButtonMnemonics(widget);
    }
    return false;
  }
};

}  // namespace

void AssignMenuMnemonics(QWidget* menu) {
  if (!menu) return;
  std::vector<QAction*> actions;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) actions.push_back(a);
  AssignUnique(
      actions, QString(), [](QAction* a) { return a->text(); }, [](QAction* a, const QString& t) { a->setText(t); });
}

namespace {

// The text without its mnemonic "&" ("&&" stays as it is).
QString StripMnemonic(const QString& text) {
  const qsizetype i = MnemonicIndex(text);
  return i < 0 ? text : text.left(i) + text.mid(i + 1);
}

// The letters of the menu bars whose Alt keys work in Window: its own and,
// for a floating dock window, its main window's (the dock takes the main
// window's keys along).
QString MenuBarLetters(QWidget* window) {
  std::vector<QWidget*> owners{window};
  if (qobject_cast<QDockWidget*>(window) && window->parentWidget()) owners.push_back(window->parentWidget()->window());
  QString used;
  for (QWidget* owner : owners)
    for (QMenuBar* bar : owner->findChildren<QMenuBar*>())
      if (bar->window() == owner)
        for (QAction* a : bar->actions())
          if (const QChar m = MnemonicOf(a->text()); !m.isNull() && !a->isSeparator()) used += m;
  return used;
}

// Whether the Alt keys of Widget's controls work in Window: the widget lies
// in it, or in a dock window of it (docked or floating, a dock takes its main
// window's keys along).
bool SameKeys(const QWidget* widget, const QWidget* window) {
  const QWidget* own = widget->window();
  if (own == window) return true;
  return qobject_cast<const QDockWidget*>(own) && own->parentWidget() && own->parentWidget()->window() == window;
}

// A control whose key letter counts in its window: text and how to set it.
struct Keyed {
  QWidget* widget;
  bool automatic;  // gets a letter when it has none
  QString text;
};

QString KeyedText(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

void SetKeyedText(QWidget* w, const QString& text) {
  if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
}

}  // namespace

void AssignButtonMnemonics(QWidget* window) {
  if (!window) return;
  // The window's menu bar keeps its letters: a control with the same one
  // would make Alt and that letter do nothing at all.
  QString used = MenuBarLetters(window);
  std::vector<Keyed> controls;
  // Only the controls whose keys reach this window: not those of the
  // separate windows it owns (each has keys of its own).
  const auto mine = [window](QWidget* w) { return SameKeys(w, window); };
  // Labels that name a field and group boxes keep the letters they were
  // given; so do check boxes and radio buttons.
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy() && mine(label)) controls.push_back({label, false, label->text()});
  for (QGroupBox* box : window->findChildren<QGroupBox*>())
    if (mine(box)) controls.push_back({box, false, box->title()});
  // Push buttons and the tool buttons that show a caption of their own (one
  // that shows an action's follows the action) get one when they have none.
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!mine(button)) continue;
    auto* tool = qobject_cast<QToolButton*>(button);
    const bool automatic = qobject_cast<QPushButton*>(button) ||
                           (tool && !tool->defaultAction() &&
                            (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull()));
    if (automatic || !MnemonicOf(button->text()).isNull()) controls.push_back({button, automatic, button->text()});
  }
  // Letters given by hand are taken first, in order; a letter taken already
  // (by the menu bar or an earlier control) is given up, and the control
  // takes another like those without one.
  Busy() = true;
  std::vector<Keyed*> waiting;
  for (Keyed& c : controls) {
    const QChar m = MnemonicOf(c.text);
    if (m.isNull()) {
      if (c.automatic && !c.text.isEmpty()) waiting.push_back(&c);
    } else if (!used.contains(m)) {
      used += m;
    } else {
      c.text = StripMnemonic(c.text);
      SetKeyedText(c.widget, c.text);
      waiting.push_back(&c);
    }
  }
  for (Keyed* c : waiting) {
    const QString now = WithMnemonic(c->text, used);
    if (now != KeyedText(c->widget)) SetKeyedText(c->widget, now);
  }
  Busy() = false;
}

namespace {
QPointer<MnemonicFilter>& InstalledFilter() {
  static QPointer<MnemonicFilter> filter;
  return filter;
}
}  // namespace

void InstallMnemonics(QApplication& app) {
  QPointer<MnemonicFilter>& filter = InstalledFilter();
  if (filter) return;
  filter = new MnemonicFilter(&app);
  app.installEventFilter(filter);
}

void RemoveMnemonics() {
  // A deleted filter leaves the application's list by itself.
  delete InstalledFilter().data();
}
