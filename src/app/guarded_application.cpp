#include "app/guarded_application.h"

#include <cstdio>
#include <new>

#include <unistd.h>

#include "core/prompt.h"
#include "uikit/bounded_reply.h"

std::string OutOfMemoryText(const std::string& what) {
  return what + " needs more memory than is free; it was stopped. Save your work, close other programs and "
                "try again.";
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // The memory the command took is free again once it has unwound, so the
    // message itself can be shown; if even that fails, stderr is left.
    try {
      CurrentPrompt().ShowMessage(OutOfMemoryText("The command"));
    } catch (const std::bad_alloc&) {
      std::fputs("qorvtem1d: out of memory; the command was stopped\n", stderr);
    }
    return false;
  }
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
