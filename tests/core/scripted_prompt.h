#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/prompt.h"

// Answers questions and input boxes from queues and records what was asked;
// installs itself for the lifetime of the object.
struct QueuedPrompt : Prompt {
  std::deque<bool> answers;
  std::deque<std::string> inputs;
  std::vector<std::string> asked;
  QueuedPrompt() { InstallPrompt(this); }
  ~QueuedPrompt() override { InstallPrompt(nullptr); }
  bool AskYesNo(const std::string& q, bool d) override {
    asked.push_back(q);
    if (answers.empty()) return d;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> InputText(const std::string&, const std::string& label,
                                       const std::string&) override {
    asked.push_back(label);
    if (inputs.empty()) return std::nullopt;
    std::string t = inputs.front();
    inputs.pop_front();
    return t;
  }
};
