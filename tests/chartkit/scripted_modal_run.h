#pragma once
// Sets a window's ModalRun hook (the stand-in for running it modally) for
// one scope and clears it afterwards, so that no script leaks into the next test.
#include <functional>
#include <utility>

template <class Dialog, class Result = bool>
struct ScriptedModalRun {
  explicit ScriptedModalRun(std::function<Result(Dialog&)> run) { Dialog::ModalRun = std::move(run); }
  ~ScriptedModalRun() { Dialog::ModalRun = nullptr; }
  ScriptedModalRun(const ScriptedModalRun&) = delete;
  ScriptedModalRun& operator=(const ScriptedModalRun&) = delete;
};
