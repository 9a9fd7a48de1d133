#include "app/guarded_application.h"

#include <cstdio>
#include <exception>
#include <new>

#include <unistd.h>

#include "core/prompt.h"
#include "uikit/bounded_reply.h"

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  // The commands' running states end on the way out (their guards unwind):
  // what reaches here has left the program able to save and to close.
  std::string text;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    text = OutOfMemoryText("The command");
  } catch (const std::exception& e) {
    text = CommandFailedText("The command", e.what());
  }
  // The memory the command took is free again once it has unwound, so the
  // message itself can be shown; if even that fails, stderr is left.
  try {
    CurrentPrompt().ShowMessage(text);
  } catch (...) {
    std::fputs("qorvtem1d: a command failed and was stopped\n", stderr);
  }
  return false;
}

int GuardedApplication::Run() {
  code_ = exec();
  return code_;
}

GuardedApplication::~GuardedApplication() {
  if (!ExitWillSkipPendingLookups()) return;
  std::fflush(nullptr);
  ::_exit(code_);
}
