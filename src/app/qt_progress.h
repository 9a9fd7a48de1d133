#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "core/progress_observer.h"

// Progress of a computation that runs on the window thread: the text goes to
// a status panel and window messages run now and then, so the window repaints
// and Esc or the Stop button can reach the stop flag. While messages run from
// inside a computation, user input reaches only the menus (whose commands are
// disabled then, except Stop), the controls that stop it (stop_control.h)
// and the Esc key: a mouse edit of a chart or the model table, or a click on
// a settings box of an open window, must not change what the computation
// reads.
class QtProgressObserver : public QObject, public ProgressObserver {
 public:
  // SetText(panel, text) writes a status panel; GetText(panel) reads what it
  // shows now (without it Finished clears every panel progress wrote).
  explicit QtProgressObserver(std::function<void(int, const std::string&)> SetText,
                              std::function<std::string(int)> GetText = {});
  void Progress(int Panel, const std::string& Text) override;
  bool StopPolled() override;
  // Empties the panels that still show a progress text; a panel written
  // since by someone else keeps that text.
  void Finished() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs pending messages at most every few tens of milliseconds.
  void Pump();
  std::function<void(int, const std::string&)> setText_;
  std::function<std::string(int)> getText_;
  std::map<int, std::string> reported_;
  QElapsedTimer sincePump_;
  bool pumping_ = false;
  // A message box that a message handled while the messages run put up must
  // still be answered; the modal window up before (the one that started the
  // computation, if any) is held back like the rest.
  bool InNewModalWindow(QObject* watched) const;
  QPointer<QWidget> modalAtPump_;
};
