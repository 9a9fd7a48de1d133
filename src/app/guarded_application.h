#pragma once
// The program's application object: a command that runs out of memory is
// stopped with a message instead of ending the program (and losing the work
// that was not saved).

#include <QApplication>
#include <string>

#include "core/command_failure.h"

class GuardedApplication : public QApplication {
  Q_OBJECT
 public:
  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  // After a web request was stopped during a host-name lookup, the process
  // ends here (its windows gone, stdio flushed) with Run's code, instead of
  // waiting for the resolver as Qt's application object would.
  ~GuardedApplication() override;
  // exec(), its code kept for the end.
  int Run();
  // Every event reaches its window through here, every menu command among
  // them: an allocation that fails in one is caught before it leaves it.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  int code_ = 0;
};
