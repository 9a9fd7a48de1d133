/*
 * Checks that prompt calls go to the object last installed, and that the built-in one returns the
 * caller's default for yes/no questions and no value for input boxes.
 */
#include "core/prompt.h"

#include <gtest/gtest.h>

namespace {
struct AnsweringPrompt : Prompt {
  bool answer = false;
  std::string lastMessage;
  void ShowMessage(const std::string& text) override { lastMessage = text; }
  bool AskYesNo(const std::string&, bool) override { return answer; }
};
}  // namespace

TEST(Prompt, DefaultTakesTheDefaultAnswerAndInstalledOneIsUsed) {
  EXPECT_TRUE(CurrentPrompt().AskYesNo("q", true));
  EXPECT_FALSE(CurrentPrompt().InputText("c", "l", "x").has_value());
  AnsweringPrompt scripted;
  InstallPrompt(&scripted);
  CurrentPrompt().ShowMessage("Error in data file");
  EXPECT_EQ(scripted.lastMessage, "Error in data file");
  // Default true but scripted answer false, so the result shows which prompt replied.
  EXPECT_FALSE(CurrentPrompt().AskYesNo("q", true));
  // Must run before scripted leaves scope, or the installed pointer would dangle.
  InstallPrompt(nullptr);
  EXPECT_TRUE(CurrentPrompt().AskYesNo("q", true));
}
