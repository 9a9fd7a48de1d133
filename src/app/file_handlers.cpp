#include "app/file_handlers.h"

AppFileHandlers& FileHandlers() {
  static AppFileHandlers handlers;
  return handlers;
}
