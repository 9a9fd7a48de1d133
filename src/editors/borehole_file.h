#pragma once

#include <string>

#include "core/borehole_records.h"

// The borehole file (".crt", "Carotage file"): 8-byte little-endian reals
// throughout, a fixed header, then each borehole field by field.

// Reader of the older text borehole list, used when a file lacks the marker.
extern bool (*LoadBoreholeListFile)(const std::string& fileName, arcar& boreholes, std::string* error);

// Reads the file into the list (replacing it). Columns are converted to the
// section form unless editorShowing. A damaged file (truncated, impossible
// counts) answers false with *error set and leaves the list as it was.
bool LoadBoreholeFile(const std::string& fileName, arcar& boreholes, std::string* error = nullptr,
                      bool editorShowing = false);
// Writes the list; an empty caption is set (in the list too) to the position.
// The file is written to a temporary and renamed over the target.
bool SaveBoreholeFile(const std::string& fileName, arcar& boreholes, std::string* error = nullptr);

// Layered boreholes (kinds 1 to 3; others are left alone). Section form: the
// step outline 0, D0, D0, D1, ..., D(n-1) in LogPoints (values kept) and two
// entries per layer of colour, pattern and text. Editor form: one entry per
// layer, with Depth and Thickness.
void BoreholeToSectionForm(carotagedata& b);
void BoreholeToEditorForm(carotagedata& b);
// Thickness of each layer from the bottom depths.
void LayerThicknessesFromDepths(carotagedata& b);
