#pragma once

#include <string>

#include "corrector/corrector_data.h"

// The corrector's result as a field-data file (".tdf"): per processed
// station its geometry, one receiver per exported component and the fitted
// signal at the chosen gates with its weight.

namespace corrector {

// The export time window from the texts of the " min" and " max" edits:
// min / 1.01 (or -1e30), max * 1.01 (or 1e30).
void SetTimeWindowFromEdits(CorrectorState& s);

// Log-spaced output times over the time window (ExportCount of them); false
// when the count or the window gives none.
bool ComputeOutputTimes(CorrectorState& s);

// The gates of slot a = 2c of one station; true with at least two.
bool ChooseExportGates(const CorrectorState& s, int station, int a, arofdoubleM& times, arofdoubleM& values,
                       arofdoubleM& weights);

// The file's text; empty when no station has anything to export.
std::string FieldDataText(CorrectorState& s, int* exported = nullptr);
// Writes the file atomically; false (nothing written) when no station can be
// exported or the interpolation has no output times.
bool ExportFieldData(const std::string& path, CorrectorState& s, std::string* message = nullptr);

}  // namespace corrector
