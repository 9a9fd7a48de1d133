#pragma once

#include <string>

#include "core/project_image.h"
#include "core/project_state.h"

// Reading a project file (".tdp") of any version from 1979 to 5979. The file
// is decoded into a fresh image first; the open project and the project-wide
// values change only when the whole file was read.

// What loading needs of the windows, the borehole editor and the forward
// model. The defaults
// keep to the data: they clear the view texts and reset the stations' modelling flags; the forward model's
// caches and the filter tables are left to the installed services.
class ProjectFileServices {
 public:
  virtual ~ProjectFileServices() = default;
  // Per-line view states and the kept view texts start empty.
  virtual void ResetProjectUi(po& P);
  virtual void ClearViewSettings(po& P);
  // After a change of FilterLength: the precomputed modelling tables go and
  // every station needs a new geometry and response.
  virtual void ResetModellingCache(po& P);
  virtual void ClearForwardModelCache();
  // The apparent-resistivity filter tables from AresFilter.Resistivities and
  // Responses, and a station's observed apparent-resistivity curves.
  virtual void PrepareAppResFilterTables();
  virtual void RecalcAppRes(po& P, int AllStationsIndex);
  // The "Save data to file" button and the "Save data" menu item.
  virtual void EnableSaveCommands();
};
ProjectFileServices& CurrentProjectFileServices();
void InstallProjectFileServices(ProjectFileServices* services);

// True when the file was read into P; false with a message when it cannot be
// read, its version is outside 1979 .. 5979 or it is damaged (nothing of the
// open project changes then).
bool LoadProjectFile(const std::string& FileName, po& P = Project, std::string* Message = nullptr);
// The layout of version 1979 alone; false unless the first value is 1979.
bool LoadOldProjectFile(const std::string& FileName, po& P = Project, std::string* Message = nullptr);
// Installs a decoded image as the open project (what both loaders do after
// decoding).
void InstallProjectImage(ProjectImage&& Image, po& P = Project);

// Sets each borehole's surface elevation (Elevation) from the stations'
// (Position, Z) at its position: the line's stations sorted by position, or
// the working set for a borehole of a project without lines (LineIndex -1).
void BoreholeSurfaceElevations(po& P = Project);
// Sorts points by x ascending (selection sort; the first of equal ones first).
void SortPointsByX(arofcomplexM& Points);
