#pragma once
// One copy of the program at a time per project: the copy that opens a
// project first holds a lock on its autosave copy, and a second copy that
// opens the same project is told and writes no autosave copy of it (two
// copies writing the same file would each destroy the other's work).
//
// The lock is a QLockFile beside the autosave copy (".<copy name>.lock"), so
// that copies of other users on a shared folder see it too; where that folder
// cannot be written, it lies in the per-user runtime folder under a name made
// from the copy's path. A lock whose process has ended (a crash) is stale and
// taken over.

#include <memory>
#include <string>

class QLockFile;

class ProjectLock {
 public:
  ProjectLock();
  ~ProjectLock();
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;

  // Holds the lock for the autosave copy target (the one held before is let
  // go first, unless it is the same). True when this process holds it now;
  // false when another live process does, and then holder describes it, or
  // when the lock's name is taken by something else than a regular file (a
  // link, a pipe, a device), and then refused says so, naming it.
  bool Claim(const std::string& target, std::string* holder = nullptr, std::string* refused = nullptr);
  void Release();
  // The autosave copy whose lock is held; empty when none.
  const std::string& Held() const { return held_; }

  // Where the lock of an autosave copy lies beside it.
  static std::string LockFileBeside(const std::string& target);

 private:
  std::unique_ptr<QLockFile> lock_;
  std::string held_;
};

// The text a second copy shows for a project whose autosave copy target is
// held by holder.
std::string ProjectOpenElsewhereText(const std::string& target, const std::string& holder);
