/*
 * Keeps the stop mark as a dynamic property on the object itself; a tool button without its own
 * mark still counts when its default action carries one.
 */
#include "uikit/stop_control.h"

#include <QAction>
#include <QToolButton>
#include <QVariant>

namespace {
constexpr const char* kStopControl = "qorvStopControl";
}  // namespace

void MarkStopControl(QObject* Control, bool Stops) {
  if (Control) Control->setProperty(kStopControl, Stops);
}

bool IsStopControl(const QObject* Object) {
  if (!Object) return false;
  if (Object->property(kStopControl).toBool()) return true;
  const auto* button = qobject_cast<const QToolButton*>(Object);
  return button && button->defaultAction() && button->defaultAction()->property(kStopControl).toBool();
}
