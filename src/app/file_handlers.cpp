#include "app/file_handlers.h"

#include "import/import_dispatcher.h"

AppFileHandlers& FileHandlers() {
  static AppFileHandlers handlers{
      [](int code, const std::string& file, const arofstrM& files) { return ImportDataFile(code, file, files); },
      {}};
  return handlers;
}
