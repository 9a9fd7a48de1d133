#include "app/app_wiring.h"

#include "core/project_image.h"
#include "editors/polygon_model_core.h"

void InstallFileHandlers() {
  // The open, save and autosave commands reach the import dispatcher and the
  // project file through FileHandlers(); the project file keeps each
  // polygon's attributes in the editor's own text form.
  InstallPolygonAttributeText(&PolygonModelCore::AttributesToText, &PolygonModelCore::TextToAttributes);
}
