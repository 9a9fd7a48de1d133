#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Progress and Stop while a file is read for opening. The reading loop calls
// Step once per record; the status bar shows the percentage (written only
// when it changes) and the stop flag is polled, which also lets the window
// repaint. Nothing of the open project may change before the reading ends,
// so a stop at any step leaves the project as it was.
class OpenProgress {
 public:
  // Shown: the text before the percentage ("Opening line1.tdf: ").
  explicit OpenProgress(std::string Shown);
  ~OpenProgress();
  OpenProgress(const OpenProgress&) = delete;
  OpenProgress& operator=(const OpenProgress&) = delete;

  // Done of All records read; false once the user asked to stop.
  bool Step(size_t Done, size_t All);
  bool Stopped() const { return stopped_; }

 private:
  std::string shown_;
  long long percent_ = -1;
  bool stopped_ = false;
};

// Called with true as a reading with progress begins and with false as it
// ends: the window turns its commands off meanwhile (Stop stays on), since
// it runs its messages while the file is read. Nothing but the reading
// happens in between, so the commands come back exactly as they were.
// nullptr: no hook.
void SetOpenReadingHook(std::function<void(bool Reading)> Hook);

// "Opening <name>: " for the file's path.
std::string OpeningText(const std::string& FileName);
// The message of a stopped open.
std::string OpeningStoppedText(const std::string& FileName);
bool IsOpeningStoppedText(const std::string& Message);

// True when the last reading with progress on this thread was stopped (a
// reader that reports only success or failure is told from it).
bool LastOpenStopped();

// Thrown out of a reading loop when the user stopped it.
struct OpeningStopped {};
