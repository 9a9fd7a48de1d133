#include "app/app_wiring.h"

#include "app/file_handlers.h"
#include "core/project_file_writer.h"
#include "core/project_image.h"
#include "editors/polygon_model_core.h"

void InstallFileHandlers() {
  AppFileHandlers& handlers = FileHandlers();
  handlers.SaveProject = [](const std::string& file, bool keepObserved, std::string* message) {
    return SaveProject(file, Project, keepObserved, message);
  };
  // The project file keeps each polygon's attributes in the editor's own text form.
  InstallPolygonAttributeText(&PolygonModelCore::AttributesToText, &PolygonModelCore::TextToAttributes);
}
