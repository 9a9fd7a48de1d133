#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

#include "core/progress_observer.h"

// Progress of a computation that runs on the window thread: the text goes to
// a status panel and window messages run now and then, so the window repaints
// and Esc or the Stop button can reach the stop flag. While messages run from
// inside a computation, user input reaches only buttons and menus (whose
// commands are disabled then, except Stop) and the Esc key: a mouse edit of a
// chart or the model table must not change the model under the computation.
class QtProgressObserver : public QObject, public ProgressObserver {
 public:
  // SetText(panel, text) writes a status panel.
  explicit QtProgressObserver(std::function<void(int, const std::string&)> SetText);
  void Progress(int Panel, const std::string& Text) override;
  bool StopPolled() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs pending messages at most every few tens of milliseconds.
  void Pump();
  std::function<void(int, const std::string&)> setText_;
  QElapsedTimer sincePump_;
  bool pumping_ = false;
};
