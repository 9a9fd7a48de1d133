#include "core/command_failure.h"

#include <cstdio>
#include <exception>
#include <new>

#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/undo.h"

std::string OutOfMemoryText(const std::string& what) {
  return what + " needs more memory than is free; it was stopped. Save your work, close other programs and "
                "try again.";
}

std::string CommandFailedText(const std::string& what, const std::string& reason) {
  return what + " failed (" + reason + "); it was stopped. Save your work and try again.";
}

namespace {

// What the command may have changed and not put back on its way out.
struct KeptState {
  RunSettings Settings = CurrentRunSettings();
  int ProfileInversionStyle = ::ProfileInversionStyle;
  bool InvertReIm = ::InvertReIm;
  void Restore() const {
    InstallRunSettings(Settings);
    ::ProfileInversionStyle = ProfileInversionStyle;
    ::InvertReIm = InvertReIm;
    InversionBusy = false;
    StopRequested = false;
  }
};

void Tell(const std::string& text) {
  // The memory the command took is free again once it has unwound, so the
  // message itself can be shown; if even that fails, stderr is left.
  try {
    CurrentPrompt().ShowMessage(text);
  } catch (...) {
    std::fputs("qorvtem1d: a command failed and was stopped\n", stderr);
  }
}

}  // namespace

bool RunGuardedCommand(const std::string& What, po& P, const std::function<void()>& Command) {
  // The state to go back to is the one recorded last: edits not yet
  // recorded (none, as a rule) become a step of their own first.
  UndoPush(P);
  const KeptState kept;
  std::string text;
  try {
    Command();
    return true;
  } catch (const std::bad_alloc&) {
    text = OutOfMemoryText(What);
  } catch (const std::exception& e) {
    text = CommandFailedText(What, e.what());
  }
  kept.Restore();
  try {
    UndoDiscardUnrecorded(P);
  } catch (...) {
    // Still no memory: the stations stay as the command left them, which the
    // message does not hide.
    text += " The stations could not all be put back as they were.";
  }
  Tell(text);
  return false;
}

void ReportStepLeftUndone(const char* what) noexcept {
  std::fprintf(stderr, "qorvtem1d: %s was left undone\n", what);
}
