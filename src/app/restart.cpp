/*
 * Hands over from an old process to a new one through a command-line argument.
 * StartRestartedProgram puts its own process id into the argument; in the new process
 * TakeWaitForPid takes it out again, and WaitForProcessEnd polls /proc for that id.
 */
#include "app/restart.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/file_types.h"

namespace {

const std::string kFlag = "--after=";

// Linux keeps /proc/<pid> while the process or its zombie exists; the
// state letter after the command name's closing parenthesis tells which.
bool Running(long long Pid) {
  std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
  if (!stat) return false;
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses itself, so the last one counts: in "12 (a) b)
  // S 1" the state S stands two places after it.
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace

std::string WaitForArgument(long long Pid) { return kFlag + std::to_string(Pid); }

long long TakeWaitForPid(std::vector<std::string>& Arguments) {
  for (auto it = Arguments.begin(); it != Arguments.end(); ++it) {
    if (it->rfind(kFlag, 0) != 0) continue;
    long long pid = 0;
    try {
      pid = std::stoll(it->substr(kFlag.size()));
    } catch (...) {
      // An unreadable number ends as 0, like a negative one, and WaitForProcessEnd returns at once
      // for it. The argument is erased all the same.
      pid = 0;
    }
    Arguments.erase(it);
    return pid > 0 ? pid : 0;
  }
  return 0;
}

bool WaitForProcessEnd(long long Pid, int TimeoutMs) {
  if (Pid <= 0) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  // The process is checked before the clock, so even a timeout of 0 gives one real check.
  while (Running(Pid)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool StartRestartedProgram() {
  const QString program = QString::fromStdString(ProgramPath());
  if (program.isEmpty()) return false;
  return QProcess::startDetached(
      program, {QString::fromStdString(WaitForArgument(QCoreApplication::applicationPid()))});
}
