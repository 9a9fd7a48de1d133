#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/app_wiring.h"
#include "app/guarded_application.h"
#include "app/main_window.h"
#include "app/restart.h"
#include "app/version.h"
#include "charts/model_commands.h"
#include "core/atomic_file.h"
#include "core/file_types.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "forward/forward_engine.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/survey_lines_window.h"
#include "uikit/mnemonics.h"

namespace {
// The command line, read before any window exists: --help, --version and a
// mistake need no display. Qt's own window options (-platform, -style, ...)
// are known here too, hidden, so that QApplication still gets them.
struct CommandLine {
  int exitCode = -1;  // >= 0: print nothing more and end with this code
  QStringList files;
  QString screenshot;
  QString after;
};

CommandLine ReadCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Interpretation of time-domain electromagnetic soundings with layered 1D earth models.");
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument("file", "A field-data (.tdf) or project (.tdp) file to open.", "[file]");
  // "--screenshot=FILE" (for the documentation): once the command-line file is
  // open, invert the line from its first station, save a picture of the window and quit.
  // "--after=PID": the restart after "Clear settings" (see restart.h).
  const QStringList hiddenWithValue = {"screenshot", "after", "platform", "platformpluginpath", "platformtheme",
                                       "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
                                       "geometry", "style", "stylesheet", "session", "qmljsdebugger", "title",
                                       "name", "visual", "ncols", "cmap", "im", "inputstyle"};
  for (const QString& name : hiddenWithValue) {
    QCommandLineOption option(name, QString(), "value");
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  CommandLine line;
  const bool ok = parser.parse(arguments);
  // Qt adds "--help-all" beside "--help"; here both print the same.
  const bool wantsHelp = ok && (parser.isSet(help) || parser.isSet("help-all"));
  if (!ok || wantsHelp || parser.isSet(version)) {
    // Only the texts need an application object (the program's name and
    // version); a plain one, so that no display is opened.
    QCoreApplication core(argc, argv);
    const QString name = QFileInfo(arguments.value(0, "qorvtem1d")).fileName();
    if (!ok) {
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(name),
                   qPrintable(parser.errorText()), qPrintable(name));
      line.exitCode = 2;
    } else if (wantsHelp) {
      // Qt's own line for "--help-all" promises Qt's options, which this
      // program does not list: the option is taken as "--help" and not shown.
      QStringList lines = parser.helpText().split('\n');
      lines.removeIf([](const QString& l) { return l.trimmed().startsWith("--help-all"); });
      std::fputs(qPrintable(lines.join('\n')), stdout);
      line.exitCode = 0;
    } else {
      std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                  qPrintable(QCoreApplication::applicationVersion()));
      line.exitCode = 0;
    }
    std::fflush(stdout);
    return line;
  }
  line.files = parser.positionalArguments();
  line.screenshot = parser.value("screenshot");
  line.after = parser.value("after");
  return line;
}

void ScreenshotAfterInversion(TMainForm& window, const QString& file) {
  // Unattended: the survey lines and station positions are taken as found.
  TFormsurv::ModalRun = [](TFormsurv& w) { return w.Finish(w.BoundLines()); };
  Tcrdfrm::ModalRun = [](Tcrdfrm&) {};
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, file] {
    if (Project.ModelCharts[0] == nullptr) return;
    poll->stop();
    window.Commands()->RunToEnd->trigger();
    window.Action("abcToolbarButton4")->trigger();
    QTimer::singleShot(500, &window, [&window, file] {
      const bool saved = window.grab().save(file);
      QApplication::exit(saved ? 0 : 1);
    });
  });
  poll->start(200);
}
}  // namespace

int main(int argc, char** argv) {
  // A save past the file-size limit (ulimit -f) fails with its message and
  // the folder as it was; the signal's default would end the program with
  // the user's unsaved work.
  IgnoreFileSizeSignal();
  QCoreApplication::setApplicationName("qorvtem1d");
  QCoreApplication::setApplicationVersion(QORV_VERSION);
  const CommandLine line = ReadCommandLine(argc, argv);
  if (line.exitCode >= 0) return line.exitCode;
  GuardedApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(DesktopId);
  QApplication::setWindowIcon(QIcon::fromTheme(DesktopId, QIcon(":/qorvtem1d.svg")));
  // Numbers in files and on screen use a decimal point.
  QLocale::setDefault(QLocale::c());
  InstallFileHandlers();
  InstallMnemonics(app);
  std::vector<std::string> arguments = {argv[0]};
  for (const QString& file : line.files) arguments.push_back(file.toStdString());
  const std::string screenshot = line.screenshot.toStdString();
  // Started by "Clear settings": the old copy must be gone before this one
  // reads the settings.
  if (!line.after.isEmpty()) arguments.push_back(WaitForArgument(line.after.toLongLong()));
  WaitForProcessEnd(TakeWaitForPid(arguments), 30000);
  TMainForm window(arguments);
  // The transform tables of the first response are made while the window
  // comes up (the settings, read by the window, give the filter length).
  auto tables = std::async(std::launch::async, PrepareTransformTables, FilterLength);
  // Without a window manager (a bare X server) maximizing does nothing: the
  // window takes the screen's working area itself.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  if (screenshot.empty())
    window.ShowSplash(5, true);
  else
    ScreenshotAfterInversion(window, QString::fromStdString(screenshot));
  const int code = app.Run();
  // Only now, with the old copy's event loop over and nothing more to ask,
  // does the new copy start (and it waits for this process to end).
  if (window.RestartRequested()) StartRestartedProgram();
  return code;
}
