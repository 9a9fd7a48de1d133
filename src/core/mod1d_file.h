#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/project_state.h"

class ExportProgress;

// The MOD1D model exchange file (".mod1d"): one block per station with its
// title, coordinates, position along the line and layer values with ranges.

// One model read from a MOD1D file: values per layer, the layer tops (0 and
// the summed thicknesses), position and coordinates scaled to metres when the
// file is in kilometres.
struct Mod1DModel {
  arofdoubleM Rho, Eta, Tau, C;
  arofdoubleM Tops;
  double Position = 0.0;
  bool HasCoordinates = false;
  double X = 0.0, Y = 0.0;
};

// The models of a file; false when it cannot be read, has no
// "sounding_number" line or holds a model of more than MaxModelLayers layers
// (nothing is read then). Blocks without a position, with fewer than two
// resistivities or without exactly one thickness fewer are skipped.
bool ReadMod1DModels(const std::string& FileName, std::vector<Mod1DModel>& Models,
                     std::string* Message = nullptr);

// Writes the working stations of the current line to FileName with the
// extension ".mod1d". When that file exists the user is asked "Add data in
// existing file"; Yes appends the blocks and raises the station count. The
// file is always replaced through a temporary file. Nothing without lines.
// A long line takes a while: with a progress (null: none) it steps by
// station and, stopped, writes nothing and says ExportStoppedText.
bool ExportMod1D(const std::string& FileName, po& P = Project, std::string* Message = nullptr,
                 ExportProgress* Progress = nullptr);

// Builds the models of a file into the stations of the current line (a file
// that cannot be read is reported, when the reader says why): asked
// "Use models as is, else will be built in current", Yes applies whole
// models (matched by coordinates within 0.1, or by the nearest position when
// some model has no coordinates); No gives each station new resistivities on
// its own layers, interpolated between the models around it. Nothing without
// lines or models.
void ImportMod1D(const std::string& FileName, po& P = Project);

// Replaces the station's layers by the model's (the model hangs from the
// station's top depth); the other kinds are taken when their count matches.
void ApplyMod1DModel(StationData& Station, const Mod1DModel& Model);
