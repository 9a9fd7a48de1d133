#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <future>
#include <string>
#include <vector>

#include "app/app_wiring.h"
#include "app/guarded_application.h"
#include "app/main_window.h"
#include "app/restart.h"
#include "charts/model_commands.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "forward/forward_engine.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/survey_lines_window.h"

namespace {
// "--screenshot=FILE" (for the documentation): once the command-line file is
// open, invert the line from its first station, save a picture of the window and quit.
std::string ScreenshotFile(std::vector<std::string>& arguments) {
  const std::string flag = "--screenshot=";
  for (auto it = arguments.begin(); it != arguments.end(); ++it)
    if (it->rfind(flag, 0) == 0) {
      std::string file = it->substr(flag.size());
      arguments.erase(it);
      return file;
    }
  return std::string();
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
  GuardedApplication app(argc, argv);
  QApplication::setApplicationName("qorvtem1d");
  // Numbers in files and on screen use a decimal point.
  QLocale::setDefault(QLocale::c());
  InstallFileHandlers();
  std::vector<std::string> arguments(argv, argv + argc);
  const std::string screenshot = ScreenshotFile(arguments);
  // Started by "Clear settings": the old copy must be gone before this one
  // reads the settings.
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
    window.ShowSplash(5);
  else
    ScreenshotAfterInversion(window, QString::fromStdString(screenshot));
  const int code = app.Run();
  // Only now, with the old copy's event loop over and nothing more to ask,
  // does the new copy start (and it waits for this process to end).
  if (window.RestartRequested()) StartRestartedProgram();
  return code;
}
