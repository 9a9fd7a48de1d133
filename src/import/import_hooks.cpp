#include "import/import_hooks.h"

#include "core/project_file_reader.h"
#include "core/r2_conversion.h"
#include "core/transform_weights.h"

void ImportHooks::ClearForwardModelCache() {}
void ImportHooks::ClearHankelBasisCache() { ::ClearHankelBasisCache(); }
void ImportHooks::RecalcAppRes(StationData&) {}
void ImportHooks::ComputePseudoDepths(StationData&) {}
void ImportHooks::AutoStartModel(StationData&) {}
void ImportHooks::FitLayerGrid(double&, double&, double) {}
void ImportHooks::StationForwardResponse(StationData&) {}
bool ImportHooks::LoadProjectFile(const std::string& FileName, po& P) {
  return ::LoadProjectFile(FileName, P);
}
bool ImportHooks::ConvertR2ToTdf(const std::string& R2File, const std::string& TdfFile) {
  return WriteR2AsTdf(R2File, TdfFile);
}
void ImportHooks::ResetProjectUi() {}
void ImportHooks::ClearViewSettings() {}
void ImportHooks::DataInstalled() {}

namespace {
ImportHooks defaultHooks;
ImportHooks* currentHooks = &defaultHooks;
}  // namespace

ImportHooks& CurrentImportHooks() { return *currentHooks; }
void InstallImportHooks(ImportHooks* Hooks) { currentHooks = Hooks ? Hooks : &defaultHooks; }
