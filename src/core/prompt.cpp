/*
 * Gives the base prompt its silent answers and keeps two pointers shared by the whole process, the
 * prompt in use and the window that asks.
 */
#include "core/prompt.h"

void Prompt::ShowMessage(const std::string&) {}

bool Prompt::AskYesNo(const std::string&, bool defaultAnswer) { return defaultAnswer; }

std::optional<bool> Prompt::AskYesNoCancel(const std::string&) { return std::nullopt; }

Prompt::RunAnswer Prompt::AskYesToAllNo(const std::string& question) {
  return AskYesNo(question, true) ? RunAnswer::Yes : RunAnswer::No;
}

std::optional<std::string> Prompt::InputText(const std::string&, const std::string&, const std::string&) {
  return std::nullopt;
}

namespace {
Prompt g_defaultPrompt;
Prompt* g_prompt = &g_defaultPrompt;
const AskingWindow* g_asker = nullptr;
}  // namespace

Prompt& CurrentPrompt() { return *g_prompt; }

void InstallPrompt(Prompt* prompt) { g_prompt = prompt ? prompt : &g_defaultPrompt; }

const AskingWindow* CurrentAsker() { return g_asker; }

// The asker found here comes back at destruction, so nested objects must end in the reverse order
// of their creation.
AskFrom::AskFrom(const AskingWindow* window) : previous_(g_asker) { g_asker = window; }

AskFrom::~AskFrom() { g_asker = previous_; }
