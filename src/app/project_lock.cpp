#include "app/project_lock.h"

#include <QCryptographicHash>
#include <QDir>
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

bool ProjectLock::Claim(const std::string& target, std::string* holder) {
  if (!target.empty() && target == held_ && lock_ && lock_->isLocked()) return true;
  Release();
  if (target.empty()) return true;
  std::unique_ptr<QLockFile> lock;
  QLockFile::LockError e = TryAt(QString::fromStdString(LockFileBeside(target)), lock);
  // A folder that takes no file (read-only): the autosave copy goes to the
  // per-user folder anyway, and copies of this user meet in the runtime folder.
  if (e == QLockFile::PermissionError || e == QLockFile::UnknownError) e = TryAt(RuntimeLockFile(target), lock);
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
