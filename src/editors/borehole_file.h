#pragma once

#include <string>

#include "core/borehole_records.h"

// The borehole file (".crt", "Carotage file"): 8-byte little-endian reals
// throughout, a fixed header, then each borehole field by field.

// Chart objects of a borehole (picture tool, series, map object) belong to the
// windows; they install this to release them. Failures are theirs to swallow.
extern void (*ReleaseBoreholeChartObjects)(carotagedata& borehole, bool mapObjectToo);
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
// Rebuilds PlotPoints, MedianValue, ValueMin and ValueMax of every borehole.
void PrepareLoggingCurves(arcar& boreholes);
// Releases the chart objects of every borehole, then empties the list.
void ClearBoreholes(arcar& boreholes);
