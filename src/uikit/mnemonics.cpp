#include "uikit/mnemonics.h"

#include <QAbstractButton>
#include <QAction>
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

QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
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

void AssignButtonMnemonics(QWidget* window) {
  if (!window) return;
  QString used;
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy())
      if (const QChar m = MnemonicOf(label->text()); !m.isNull()) used += m;
  for (QGroupBox* box : window->findChildren<QGroupBox*>())
    if (const QChar m = MnemonicOf(box->title()); !m.isNull()) used += m;
  // Push buttons and the tool buttons that show a caption of their own (one
  // that shows an action's follows the action); check boxes and radio buttons
  // keep the letters they were given.
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    auto* tool = qobject_cast<QToolButton*>(button);
    if (qobject_cast<QPushButton*>(button) ||
        (tool && !tool->defaultAction() &&
         (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull())))
      buttons.push_back(button);
    else if (const QChar m = MnemonicOf(button->text()); !m.isNull())
      used += m;
  }
  AssignUnique(
      buttons, used, [](QAbstractButton* b) { return b->text(); },
      [](QAbstractButton* b, const QString& t) { b->setText(t); });
}

void InstallMnemonics(QApplication& app) {
  static QPointer<MnemonicFilter> filter;
  if (filter) return;
  filter = new MnemonicFilter(&app);
  app.installEventFilter(filter);
}
