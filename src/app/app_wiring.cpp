#include "app/app_wiring.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "core/file_types.h"
#include "core/project_image.h"
#include "editors/polygon_model_core.h"

bool RefreshUserDesktopDatabases(const std::string& DataFolder, bool Wait) {
  const QString data = QString::fromStdString(DataFolder);
  // The tools of shared-mime-info and desktop-file-utils; a desktop without
  // them rebuilds its caches itself, so a missing one is no fault.
  const std::pair<const char*, QString> steps[] = {{"update-mime-database", data + "/mime"},
                                                   {"update-desktop-database", data + "/applications"}};
  bool ok = true;
  for (const auto& [tool, folder] : steps) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) continue;
    if (!Wait) {
      ok = QProcess::startDetached(program, {folder}) && ok;
      continue;
    }
    QProcess process;
    process.start(program, {folder});
    ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0 && ok;
  }
  return ok;
}

void InstallFileHandlers() {
  // The open, save and autosave commands reach the import dispatcher and the
  // project file through FileHandlers(); the project file keeps each
  // polygon's attributes in the editor's own text form.
  InstallPolygonAttributeText(&PolygonModelCore::AttributesToText, &PolygonModelCore::TextToAttributes);
  // The start writes the user's launcher and file types when they are new or
  // stale; the desktop learns of them only when its caches are rebuilt. The
  // tools run on their own so that the window never waits for them.
  SetUserDesktopRefresher([](const std::string& data) { RefreshUserDesktopDatabases(data, false); });
}
