#pragma once

#include "core/prompt.h"

class QWidget;

// The prompt of the running program: message boxes and input boxes in front
// of the window that asks (the main window when none is named).
class QtPrompt : public Prompt {
 public:
  explicit QtPrompt(QWidget* parent) : parent_(parent) {}
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& question, bool defaultAnswer) override;
  std::optional<bool> AskYesNoCancel(const std::string& question) override;
  RunAnswer AskYesToAllNo(const std::string& question) override;
  std::optional<std::string> InputText(const std::string& caption, const std::string& label,
                                       const std::string& initial) override;

 private:
  QWidget* parent_;
};
