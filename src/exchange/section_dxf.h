#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/borehole_records.h"
#include "core/export_progress.h"
#include "core/station_data.h"

class ModelSectionModel;

// The current line's layered models as a DXF drawing: one coloured column
// per station (layer "0"), layer boundaries, station markers and titles
// ("mesh"), the parameter values ("labels"), the section outline ("box"),
// the boreholes ("boreholes"), and the colour bar with the two axes
// ("colorbar"), at the scales of the "Output scales" dialog.

struct SectionAxisLabel {
  double Value = 0.0;  // position along the line, or elevation
  std::string Text;
};

struct SectionDxfInput {
  const arStationData* Stations = nullptr;
  const ModelSectionModel* Section = nullptr;  // shown parameter, colours and levels
  const arcar* Boreholes = nullptr;
  int CurrentLine = 0;
  double H = 1.0, V = 1.0, M = 1.0;  // horizontal, vertical and metre scales
  // The section's axes as the chart draws them: the horizontal range, the
  // elevations of the top and bottom of the vertical range, and the labels.
  double HorizontalMin = 0.0, HorizontalMax = 0.0;
  double TopElevation = 0.0, BottomElevation = 0.0;
  std::vector<SectionAxisLabel> HorizontalLabels, VerticalLabels;
};

// A value above 2 as a rounded integer, else with 0 decimals and the leading-zeros rule.
std::string ValueLabelText(double Value);
// Appends a point unless one lies within the tolerance in x and in y (a
// point with a missing x is not added).
void AddUniquePoint(arofcomplexM& Points, const Complex& Point, double Tolerance);
// Decimals of a colour-bar level: enough to tell it from the next level.
int LevelDecimals(double Level, double Next);

// With a progress, a stop returns an empty text (Progress->Stopped()).
std::string SectionDxfText(const SectionDxfInput& In, ExportProgress* Progress = nullptr);
// Writes the drawing under the name with the extension ".dxf"; Written is that name.
// A stopped export writes nothing and says so (ExportStoppedText).
bool ExportSectionDxf(const std::string& FileName, const SectionDxfInput& In, std::string& Written,
                      std::string& Message, ExportProgress* Progress = nullptr);
