/*
 * Checks which command is picked to open a text file or a web page, where the manual is looked up,
 * and what the Help menu does with both. The lookups depend on environment variables, desktop
 * files and programs on PATH, so each test first builds a FakeDesktop, which points those
 * variables at a temporary folder. The test then puts small scripts and .desktop files there and
 * compares the command returned with the expected one. The last test goes through the main window
 * and really starts a fake browser, which leaves its arguments in a file.
 */
#include "app/desktop_editor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <string>

#include "app_fixture.h"

namespace {

// Environment variables set for one test and put back afterwards.
class ScopedEnvironment {
 public:
  void Set(const char* name, const std::string& value) {
    // Only the first Set of a name saves the old value. FakeDesktop sets VISUAL to "" and a test
    // may then set it to "ed -x"; the destructor must still bring back what was there before both.
    // An unset variable is kept as nullopt, because qgetenv returns an empty array for unset and
    // empty alike.
    if (!saved_.count(name)) saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_)
      if (value)
        qputenv(name.c_str(), *value);
      else
        qunsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<QByteArray>> saved_;
};

// A desktop of our own: empty XDG folders and a PATH with only `bin`.
struct FakeDesktop {
  FakeDesktop() {
    for (const char* d : {"config", "data/applications", "sys", "bin"}) std::filesystem::create_directories(dir.File(d));
    env.Set("XDG_CONFIG_HOME", dir.File("config"));
    env.Set("XDG_CONFIG_DIRS", dir.File("sys"));
    env.Set("XDG_DATA_HOME", dir.File("data"));
    env.Set("XDG_DATA_DIRS", dir.File("sys"));
    env.Set("PATH", dir.File("bin"));
    // Emptied so that an editor chosen on the machine running the tests cannot decide the result.
    env.Set("VISUAL", "");
    env.Set("EDITOR", "");
  }
  QString Program(const std::string& name) {
    dir.Write("bin/" + name, "#!/bin/sh\n");
    // A freshly written file has no execute permission, and a program lookup passes over files
    // that cannot be executed.
    std::filesystem::permissions(dir.File("bin/" + name), std::filesystem::perms::owner_all);
    return QString::fromStdString(dir.File("bin/" + name));
  }
  TempFolder dir;
  // Declared after dir, so it is destroyed first: the variables are put back before the folder
  // they point to goes.
  ScopedEnvironment env;
};

// The command found, its program by name only; expected empty: none found.
void ExpectCommand(const std::optional<QStringList>& command, const QStringList& expected, const char* name) {
  if (expected.isEmpty()) {
    EXPECT_FALSE(command) << name;
    return;
  }
  // A failed ASSERT leaves this helper only, so the caller's loop goes on with its next case.
  ASSERT_TRUE(command) << name;
  QStringList got = *command;
  // The program comes back with the path of its temporary folder, which differs from run to run,
  // so the tables hold bare names.
  got.front() = QFileInfo(got.front()).fileName();
  EXPECT_EQ(got, expected) << name;
}

}  // namespace

TEST(DesktopTextEditor, TheDesktopsApplicationForPlainTextComesFirst) {
  FakeDesktop d;
  const QString editor = d.Program("texted");
  d.Program("gedit");
  // Two entries lead nowhere on purpose: other.desktop has no file, and vim.desktop asks for a
  // terminal. The search has to go on to texted.desktop, the second default.
  d.dir.Write("config/mimeapps.list",
              "[Added Associations]\ntext/plain=other.desktop;\n"
              "[Default Applications]\ntext/plain=vim.desktop;texted.desktop;\n");
  d.dir.Write("data/applications/vim.desktop", "[Desktop Entry]\nExec=vim %F\nTerminal=true\n");
  // The quoted %F becomes the file's path, one argument in spite of its space; %i adds nothing;
  // and the Exec of the action group below must not replace the main one.
  d.dir.Write("data/applications/texted.desktop",
              "[Desktop Entry]\nName=Text\nExec=texted --new-window \"%F\" %i\n[Desktop Action x]\nExec=no\n");
  const auto command = TextEditorCommand("/data/line 1.tdf");
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, (QStringList{editor, "--new-window", "/data/line 1.tdf"}));
}

TEST(DesktopTextEditor, KnownEditorsThenVisualThenEditor) {
  struct Case {
    const char* name;
    std::vector<std::string> programs;
    std::string visual, editor;
    QStringList expected;  // program name and arguments; empty: none found
  };
  const std::vector<Case> cases = {
      {"a known editor", {"mousepad"}, "ed -x", "", {"mousepad", "f.tdf"}},
      {"VISUAL with its argument", {"ed"}, "ed -x", "vi", {"ed", "-x", "f.tdf"}},
      {"EDITOR when VISUAL is not found", {"vi"}, "missing", "vi", {"vi", "f.tdf"}},
      {"nothing", {}, "", "", {}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so no program or variable of one case is left for the next.
    FakeDesktop d;
    for (const std::string& p : c.programs) d.Program(p);
    d.env.Set("VISUAL", c.visual);
    d.env.Set("EDITOR", c.editor);
    ExpectCommand(TextEditorCommand("f.tdf"), c.expected, c.name);
  }
}

TEST(UserManual, FoundBesideTheProgramOrWhereItIsInstalled) {
  FakeDesktop d;
  for (const char* folder : {"build/src/app", "usr/bin", "usr/share/qorvtem1d"})
    std::filesystem::create_directories(d.dir.File(folder));
  d.dir.Write("build/src/app/manual.html", "<html></html>");
  d.dir.Write("usr/share/qorvtem1d/manual.html", "<html></html>");
  EXPECT_EQ(ManualPath(QString::fromStdString(d.dir.File("build/src/app"))),
            QFileInfo(QString::fromStdString(d.dir.File("build/src/app/manual.html"))).canonicalFilePath());
  // usr/bin holds no manual itself; the one expected is in the share folder beside it,
  // ../share/qorvtem1d.
  EXPECT_EQ(ManualPath(QString::fromStdString(d.dir.File("usr/bin"))),
            QFileInfo(QString::fromStdString(d.dir.File("usr/share/qorvtem1d/manual.html"))).canonicalFilePath());
  EXPECT_TRUE(ManualPath(QString::fromStdString(d.dir.File("sys"))).isEmpty());
  // The shipped manual is written for this program.
  const std::string shipped = std::string(QORV_TEST_DATA_DIR) + "/../../docs/manual.html";
  std::ifstream in(shipped);
  ASSERT_TRUE(in) << shipped;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The raw HTML is searched, so the shortcut is spelled with the tags that stand between its
  // keys.
  for (const char* topic : {"qorvtem1d", "Undo and redo", "Ctrl</kbd>+<kbd>Z", "Split layer", "Run inversion"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

TEST(Browser, TheDesktopsApplicationForHtmlThenKnownBrowsersThenBrowserVariable) {
  struct Case {
    const char* name;
    std::vector<std::string> programs;
    std::string mimeapps;  // the user's mimeapps.list
    std::string browserVariable;
    QStringList expected;  // program name and arguments; empty: none found
  };
  const std::vector<Case> cases = {
      {"the desktop's HTML application", {"webview", "firefox"},
       "[Default Applications]\ntext/html=lynx.desktop;webview.desktop;\n", "", {"webview", "--new", "m.html"}},
      {"the desktop's http handler", {"webview"}, "[Default Applications]\nx-scheme-handler/http=webview.desktop\n",
       "", {"webview", "--new", "m.html"}},
      {"Debian's alternative before the others", {"chromium", "x-www-browser"}, "", "", {"x-www-browser", "m.html"}},
      {"a known browser", {"falkon"}, "", "", {"falkon", "m.html"}},
      {"BROWSER, the first that exists", {"mybrowser"}, "", "gone:mybrowser -x %s", {"mybrowser", "-x", "m.html"}},
      {"a terminal browser only", {"lynx"}, "[Default Applications]\ntext/html=lynx.desktop\n", "", {}},
      {"no browser at all", {}, "", "", {}},
  };
  for (const Case& c : cases) {
    FakeDesktop d;
    for (const std::string& p : c.programs) d.Program(p);
    // Installed in every case, even "no browser at all": a browser that needs a terminal must
    // never be the answer.
    d.Program("lynx");
    d.dir.Write("data/applications/webview.desktop", "[Desktop Entry]\nExec=webview --new %u\n");
    d.dir.Write("data/applications/lynx.desktop", "[Desktop Entry]\nExec=lynx %u\nTerminal=true\n");
    if (!c.mimeapps.empty()) d.dir.Write("config/mimeapps.list", c.mimeapps);
    // Set even when the case leaves it empty, since FakeDesktop does not touch BROWSER and the
    // machine's own value would show through.
    d.env.Set("BROWSER", c.browserVariable);
    ExpectCommand(BrowserCommand("m.html"), c.expected, c.name);
  }
}

namespace {

class ManualMenuTest : public AppTest {
 protected:
  class Messages : public Prompt {
   public:
    std::vector<std::string> shown;
    // Collects the texts, so the test can count and read them afterwards.
    void ShowMessage(const std::string& t) override { shown.push_back(t); }
  } prompt_;
};

}  // namespace

// Help > Manual starts the browser on the manual, and says so where there is
// no browser to start (the desktop's opener would start and fail unseen).
TEST_F(ManualMenuTest, HelpManualOpensTheManualOrSaysThereIsNoBrowser) {
  for (const bool hasBrowser : {true, false}) {
    FakeDesktop d;
    std::filesystem::create_directories(d.dir.File("data/qorvtem1d"));
    d.dir.Write("data/qorvtem1d/manual.html", "<html></html>");
    // The desktop's opener is there either way; without a browser it fails
    // after it has started.
    d.dir.Write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(d.dir.File("bin/xdg-open"), std::filesystem::perms::owner_all);
    if (hasBrowser) {
      // Stands in for the browser by writing its arguments to "shown". PATH has just the bin
      // folder, so the script relies on echo, which the shell has built in.
      d.dir.Write("bin/firefox", "#!/bin/sh\necho \"$@\" > \"" + d.dir.File("shown") + "\"\n");
      std::filesystem::permissions(d.dir.File("bin/firefox"), std::filesystem::perms::owner_all);
    }
    prompt_.shown.clear();
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    w.Action("Context1")->trigger();
    // Taken out before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    InstallPrompt(nullptr);
    if (hasBrowser) {
      EXPECT_TRUE(prompt_.shown.empty());
      // The browser is a separate process that the menu action does not wait for, so its file is
      // polled for up to 10 seconds.
      ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(d.dir.File("shown")); }, 10000));
      // The shell creates the file before echo fills it, so it can exist and still be empty for a
      // moment.
      QTest::qWait(100);
      EXPECT_NE(d.dir.Read("shown").find("qorvtem1d/manual.html"), std::string::npos) << d.dir.Read("shown");
    } else {
      // The size is asserted first because the next line reads element 0.
      ASSERT_EQ(prompt_.shown.size(), 1u);
      EXPECT_NE(prompt_.shown[0].find("no web browser?"), std::string::npos) << prompt_.shown[0];
    }
  }
}

