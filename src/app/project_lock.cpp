#include "app/project_lock.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

std::string Describe(QLockFile& lock) {
  qint64 pid = 0;
  QString host, app;
  if (!lock.getLockInfo(&pid, &host, &app)) return "another copy of the program";
  return "another copy of the program (process " + std::to_string(pid) +
         (host.isEmpty() ? std::string() : " on " + host.toStdString()) + ")";
}

// The lock file in the per-user runtime folder for a target whose own folder
// takes no lock file.
QString RuntimeLockFile(const std::string& target) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  const QByteArray key = QCryptographicHash::hash(QFileInfo(QString::fromStdString(target)).absoluteFilePath().toUtf8(),
                                                  QCryptographicHash::Sha1)
                             .toHex()
                             .left(20);
  return folder + "/qorvtem1d-" + QString::fromLatin1(key) + ".lock";
}

// Whatever lies at file is something else than a regular file: a link, a
// pipe or a device. QLockFile opens an existing lock file to read its
// holder, and such an open waits for a writer (a pipe) or reads without end
// (a link to /dev/zero): the name is refused before it gets there.
bool SomethingElseThanAFile(const QString& file) {
  struct stat st {};
  if (::lstat(QFile::encodeName(file).constData(), &st) != 0) return false;
  return !S_ISREG(st.st_mode);
}

// Tries one place; the lock object stays with the caller either way.
QLockFile::LockError TryAt(const QString& file, std::unique_ptr<QLockFile>& lock) {
  lock = std::make_unique<QLockFile>(file);
  // Only a lock whose process is gone is stale, never one that is merely old:
  // a project may stay open for days.
  lock->setStaleLockTime(0);
  return lock->tryLock(0) ? QLockFile::NoError : lock->error();
}

}  // namespace

ProjectLock::ProjectLock() = default;
ProjectLock::~ProjectLock() = default;

std::string ProjectLock::LockFileBeside(const std::string& target) {
  const QFileInfo info(QString::fromStdString(target));
  return (info.absolutePath() + "/." + info.fileName() + ".lock").toStdString();
}

bool ProjectLock::Claim(const std::string& target, std::string* holder, std::string* refused) {
  if (!target.empty() && target == held_ && lock_ && lock_->isLocked()) return true;
  Release();
  if (target.empty()) return true;
  const auto refuse = [&](const QString& file) {
    if (refused)
      *refused = file.toStdString() + " is a link or no regular file; the autosave copy " + target +
                 " is not written while it is there.";
    return false;
  };
  std::unique_ptr<QLockFile> lock;
  const QString beside = QString::fromStdString(LockFileBeside(target));
  if (SomethingElseThanAFile(beside)) return refuse(beside);
  QLockFile::LockError e = TryAt(beside, lock);
  // A folder that takes no file (read-only): the autosave copy goes to the
  // per-user folder anyway, and copies of this user meet in the runtime folder.
  if (e == QLockFile::PermissionError || e == QLockFile::UnknownError) {
    const QString runtime = RuntimeLockFile(target);
    if (SomethingElseThanAFile(runtime)) return refuse(runtime);
    e = TryAt(runtime, lock);
  }
  if (e == QLockFile::LockFailedError) {
    if (holder) *holder = Describe(*lock);
    return false;
  }
  if (e != QLockFile::NoError) return true;  // no place for a lock at all: nothing to guard with
  lock_ = std::move(lock);
  held_ = target;
  return true;
}

void ProjectLock::Release() {
  if (lock_) lock_->unlock();
  lock_.reset();
  held_.clear();
}

std::string ProjectOpenElsewhereText(const std::string& target, const std::string& holder) {
  return "This project is open in " + holder + ", which saves its autosave copy " + target +
         ". This copy does not save an autosave copy of it; save your changes under another name.";
}
