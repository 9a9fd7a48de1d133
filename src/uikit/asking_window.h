#pragma once
// The window behind a question: pure code passes windows on as opaque
// AskingWindow handles; here they are widgets again.

#include <QWidget>

#include "core/prompt.h"

// The handle of the window that Widget lies in.
inline const AskingWindow* AskerOf(const QWidget* widget) {
  return reinterpret_cast<const AskingWindow*>(widget ? widget->window() : nullptr);
}

// The widget behind a handle made by AskerOf.
inline QWidget* AskingWidget(const AskingWindow* asker) {
  return const_cast<QWidget*>(reinterpret_cast<const QWidget*>(asker));
}

// For the life of this object the questions come from the window of Widget.
class AskingFrom : public AskFrom {
 public:
  explicit AskingFrom(const QWidget* widget) : AskFrom(AskerOf(widget)) {}
};
