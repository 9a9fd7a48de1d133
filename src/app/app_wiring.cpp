#include "app/app_wiring.h"

#include "app/file_handlers.h"

void InstallFileHandlers() {
  AppFileHandlers& handlers = FileHandlers();
  (void)handlers;
}
