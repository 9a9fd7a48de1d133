#include <QApplication>
#include <QLocale>
#include <string>
#include <vector>

#include "app/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("qorvtem1d");
  // Numbers in files and on screen use a decimal point.
  QLocale::setDefault(QLocale::c());
  std::vector<std::string> arguments(argv, argv + argc);
  TMainForm window(arguments);
  window.showMaximized();
  window.ShowSplash(5);
  return app.exec();
}
