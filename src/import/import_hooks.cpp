#include "import/import_hooks.h"

#include "core/project_file_reader.h"
#include "core/r2_conversion.h"
#include "core/settings.h"
#include "core/transform_weights.h"
#include "forward/app_res.h"
#include "forward/forward_engine.h"
#include "forward/station_response.h"
#include "inversion/start_model.h"

void ImportHooks::ClearForwardModelCache() { ::ClearForwardModelCache(); }
void ImportHooks::ClearHankelBasisCache() { ::ClearHankelBasisCache(); }
void ImportHooks::RecalcAppRes(StationData& Station, const po& P) { ::RecalcAppRes(true, Station, P); }
void ImportHooks::ComputePseudoDepths(StationData& Station, const po& P) {
  ::ComputePseudoDepths(Station, P);
}
void ImportHooks::AutoStartModel(StationData& Station) {
  ::AutoStartModel(Station, ForwardModelDefaultDivideType, ForwardModelDefaultParamType,
                   ForwardModelDefaultDimensionIndex, ForwardModelDefaultLayerNumb,
                   ForwardModelDefaultThicknessKoeff, ForwardModelDefaultParamKoeff);
}
void ImportHooks::FitLayerGrid(double& FirstThickness, double& Factor, double Depth) {
  ::FitLayerGrid(FirstThickness, Factor, Depth);
}
void ImportHooks::StationForwardResponse(StationData& Station, const po& P) {
  ::StationForwardResponse(Station, true, true, false, P);
}
bool ImportHooks::LoadProjectFile(const std::string& FileName, po& P, std::string* Message) {
  return ::LoadProjectFile(FileName, P, Message);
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
