#include "app/file_handlers.h"

#include "core/project_file_writer.h"
#include "import/import_dispatcher.h"

AppFileHandlers& FileHandlers() {
  static AppFileHandlers handlers{
      [](int code, const std::string& file, const arofstrM& files) { return ImportDataFile(code, file, files); },
      [](const std::string& file, bool keepObserved, std::string* message) {
        return SaveProject(file, Project, keepObserved, message);
      }};
  return handlers;
}
