#pragma once

#include <optional>
#include <string>

// How pure code reaches the user: messages, Yes/No questions and text input.
// The default does nothing visible (messages are dropped, questions take their
// default answer, inputs are cancelled); the application installs a Qt
// implementation at start-up and tests install scripted ones.
class Prompt {
 public:
  virtual ~Prompt() = default;
  // A modal information or error message.
  virtual void ShowMessage(const std::string& text);
  // A Yes/No question; returns true for Yes.
  virtual bool AskYesNo(const std::string& question, bool defaultAnswer);
  // A Yes/No/Cancel question: true for Yes, false for No, nullopt for Cancel
  // (the default answer).
  virtual std::optional<bool> AskYesNoCancel(const std::string& question);
  // A Yes / Yes to all / No question of a run that asks it again and again
  // (a line run at each poor station): "Yes to all" answers Yes and tells
  // the run not to ask again. The default asks AskYesNo with Yes as default.
  enum class RunAnswer { Yes, YesToAll, No };
  virtual RunAnswer AskYesToAllNo(const std::string& question);
  // A text input box; nullopt when cancelled.
  virtual std::optional<std::string> InputText(const std::string& caption, const std::string& label,
                                               const std::string& initial);
};

// A window of the user interface as pure code sees it: a handle that is
// passed on and never looked into.
struct AskingWindow;

// The window that asks the questions of the moment; null when no window said
// so (the prompt then picks the window the user works in). A box belongs to
// the window that asks: it opens in front of it, also when that window stays
// on top of the others or is modal.
const AskingWindow* CurrentAsker();

// For the life of this object the questions come from Window (the previous
// asker comes back after it).
class AskFrom {
 public:
  explicit AskFrom(const AskingWindow* window);
  ~AskFrom();
  AskFrom(const AskFrom&) = delete;
  AskFrom& operator=(const AskFrom&) = delete;

 private:
  const AskingWindow* previous_;
};

// The prompt in use; never null.
Prompt& CurrentPrompt();
// Installs a prompt (nullptr restores the default). The caller keeps ownership.
void InstallPrompt(Prompt* prompt);
