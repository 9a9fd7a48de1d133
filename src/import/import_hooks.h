#pragma once

#include <string>

#include "core/station_data.h"

struct po;

// What the import asks of the rest of the program beyond the data records:
// the forward model's caches and apparent resistivities, the start models and
// the first responses, the project reader, and a few window-side steps (the
// kept views, the main window's hook after installation).
// The default does the program's own work where the piece exists and nothing
// where it belongs to a window; the application installs its own for the
// window steps and tests install recording ones.
class ImportHooks {
 public:
  virtual ~ImportHooks() = default;

  // ---- forward model and start models ----
  virtual void ClearForwardModelCache();
  virtual void ClearHankelBasisCache();
  // Observed apparent-resistivity curves from the observed signals, on the
  // channel grid of P (the project being built).
  virtual void RecalcAppRes(StationData& Station, const po& P);
  virtual void ComputePseudoDepths(StationData& Station, const po& P);
  // The start model from the current start-model settings.
  virtual void AutoStartModel(StationData& Station);
  // Fits the first thickness and growth factor of the start grid to a depth.
  virtual void FitLayerGrid(double& FirstThickness, double& Factor, double Depth);
  // The calculated curves, misfit and up-to-date flag of one station of P.
  virtual void StationForwardResponse(StationData& Station, const po& P);

  // ---- files ----
  // Reads a binary project into P; false when it is no project file or the
  // reader refused it, and then Message says why.
  virtual bool LoadProjectFile(const std::string& FileName, po& P, std::string* Message);
  // Converts an ".r2" sounding file into a field-data file; false when it cannot.
  virtual bool ConvertR2ToTdf(const std::string& R2File, const std::string& TdfFile);

  // ---- windows and editors ----
  virtual void ResetProjectUi();
  virtual void ClearViewSettings();
  // After the relative elevations are known (the main window enables saving).
  virtual void DataInstalled();
};

// The hooks in use; never null.
ImportHooks& CurrentImportHooks();
// Installs hooks (nullptr restores the default). The caller keeps ownership.
void InstallImportHooks(ImportHooks* Hooks);
