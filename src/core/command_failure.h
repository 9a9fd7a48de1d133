#pragma once

#include <functional>
#include <string>

struct po;

// "<what> needs more memory than is free; it was stopped." and advice.
std::string OutOfMemoryText(const std::string& what);
// "<what> failed (<reason>); it was stopped." and advice.
std::string CommandFailedText(const std::string& what, const std::string& reason);

// Runs a command that changes the stations of P's working set in place (an
// inversion, a search). When an exception leaves it, an allocation that
// failed above all, the command ends there instead of taking the program
// with it: the guards it holds (the running state) have let go on the way
// out, the stations go back to the state recorded for undo as the command
// began (edits not yet recorded are recorded first), the
// inversion settings and the line-run policy to those it began with, and
// the user reads why. Returns false when the command failed.
bool RunGuardedCommand(const std::string& What, po& P, const std::function<void()>& Command);

// Writes "qorvtem1d: <what> was left undone" to stderr; allocates nothing.
void ReportStepLeftUndone(const char* what) noexcept;

// Runs a step that may not let an exception out: a window's destructor that
// writes its settings (an exception leaving a destructor ends the program).
// A step that throws, an allocation failing above all, is left undone and
// said on stderr; the window closes all the same.
template <class Step>
void WithoutThrowing(const char* what, Step&& step) noexcept {
  try {
    step();
  } catch (...) {
    ReportStepLeftUndone(what);
  }
}
