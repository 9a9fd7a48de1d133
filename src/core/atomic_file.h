#pragma once

#include <string>
#include <string_view>

// Who may read a written file: the mode of the file it replaces (a new file
// follows the umask), or its owner only (files that hold keys).
enum class FileAccess { KeepMode, OwnerOnly };

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so that a reader never sees a half-written file and a failed
// write leaves the old file in place. Creates the folder when it is missing.
// A symbolic link is written through: the file it names is replaced, the link
// stays (unless a NoLinkFollowing lives on the thread). The name is looked
// up once: the temporary is made with O_EXCL in the folder then opened and
// renamed over the name, which never follows a link, so a link put in place
// meanwhile is replaced, never written through. The folder is synced after
// the rename, so a power cut cannot bring the old file back. A name too long
// for the folder's file system with the temporary's suffix gets a shortened
// temporary name. The replaced file's group is kept where the user may give it (else
// the group loses its access rather than pass it to another group).
// Temporaries of the same target left by a write that was stopped
// (older than a minute) and the kept copies (FileBeforeSave) of processes
// that are gone are removed first.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* message = nullptr,
                         FileAccess access = FileAccess::KeepMode);

// The same for a file written in pieces: Open makes the temporary, Write
// appends (false from the first failure on), Commit gives it the target's
// group and mode and renames it over the target. Abandon, or a writer that
// ends without Commit, removes the temporary and leaves the target as it was.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  bool Open(const std::string& path, std::string* message = nullptr, FileAccess access = FileAccess::KeepMode);
  bool Write(std::string_view bytes);
  bool Commit(std::string* message = nullptr);
  void Abandon();

 private:
  std::string path_, name_, temporary_;  // temporary_: a name in the folder dir_ stands for
  int dir_ = -1;
  int fd_ = -1;
  int error_ = 0;  // the first failure's errno
  unsigned mode_ = 0;
  bool keepGroup_ = false;
  unsigned group_ = 0;
};

// For writers that make their temporary file themselves (a library that
// writes by name): the file a write to path replaces, its symbolic links
// followed, and the mode to give the temporary before it is renamed (the
// replaced file's, or what the umask leaves for a new one).
std::string WriteTargetOf(const std::string& path);
bool GiveTargetMode(const std::string& temporary, const std::string& target);

// False when the file exists and its mode withholds writing from this user
// (owner, group or others, whichever class the user falls in; the superuser
// too, so that a file marked read-only is treated so by everyone).
bool UserMayWrite(const std::string& path);

// While one lives, the writers above on this thread refuse a target that is
// a symbolic link rather than write through it (the autosave copy: a name the
// program chose, where a link can only be a trap).
class NoLinkFollowing {
 public:
  NoLinkFollowing();
  ~NoLinkFollowing();
  NoLinkFollowing(const NoLinkFollowing&) = delete;
  NoLinkFollowing& operator=(const NoLinkFollowing&) = delete;
};

// A write past the process's file-size limit (ulimit -f) fails with EFBIG
// and the writer's own message instead of ending the program: called once
// at start-up.
void IgnoreFileSizeSignal();

// One file of a save that writes several: the file as it was before the
// save (kept under a second name in its folder) or the fact that there was
// none, so that a save failing later can leave the folder as it found it.
class FileBeforeSave {
 public:
  explicit FileBeforeSave(const std::string& path);
  ~FileBeforeSave();
  FileBeforeSave(const FileBeforeSave&) = delete;
  FileBeforeSave& operator=(const FileBeforeSave&) = delete;
  // Puts the old file back, or removes the file when there was none.
  void Restore() noexcept;
  // False when an old file is there and could not be kept (then nothing may
  // replace it); Problem says why.
  bool Ready() const { return !existed_ || !regular_ || !kept_.empty(); }
  const std::string& Problem() const { return problem_; }

 private:
  std::string path_, kept_, problem_;
  bool existed_ = false, regular_ = false;
};

// The call that gives a file a second name (link(2)). File systems without
// hard links (exFAT, FAT) refuse it; tests put a refusing one in its place.
extern int (*MakeHardLink)(const char* existing, const char* name);

// Reads a whole file. Returns false (contents untouched) when it cannot be
// read or is no regular file (a device such as /dev/zero never ends, a pipe
// may never answer).
bool ReadWholeFile(const std::string& path, std::string& contents, std::string* message = nullptr);
