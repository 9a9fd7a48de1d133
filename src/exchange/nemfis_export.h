#pragma once

#include <string>

#include "core/arrays.h"
#include "core/export_progress.h"
#include "core/station_data.h"

// The two tools around the outside frequency-domain inversion program
// Nemfis: the "Nemfis database" (chosen frequency-domain data of every
// station and its model sampled at chosen depths, one text line per
// station) and the converter that rewrites a Nemfis inversion file
// (".nempr") with the amplitudes and phases of a pair of in-phase and
// quadrature tables in ppm.

struct NemfisExportOptions {
  bool AppRes = true, Phase = true, Re = false, Im = false;
  arofintM Channels;   // chosen channels (rows of the frequency table), in order
  arofdoubleM Depths;  // depths below the station's surface, in order
  int Param = 0;       // model parameter sampled at the depths
};

// The model value at a depth below the station's surface: the first layer at
// 0 or above, the lower layer on a boundary, the half-space below the
// deepest boundary; MissingValue without values.
double ParamAtDepth(int Param, const StationData& St, double Depth);
// a (cos phi - i sin phi) for phi in degrees; (MissingValue, MissingValue)
// when either is missing.
Complex AmplitudePhaseToComplex(double PhaseDegrees, double Amplitude);

// The database text: a header line and one line per station of AllStations.
// With a progress, a stop leaves the text incomplete (Progress->Stopped()).
std::string NemfisDatabaseText(const ProfileData& Profile, const NemfisExportOptions& Options,
                               ExportProgress* Progress = nullptr);
// Writes it under the name with the extension ".dat"; Written is that name.
// A stopped export writes nothing and says so (ExportStoppedText).
bool WriteNemfisDatabase(const std::string& FileName, const ProfileData& Profile,
                         const NemfisExportOptions& Options, std::string& Written, std::string& Message,
                         ExportProgress* Progress = nullptr);

// ---- converter ----

struct NemfisConversion {
  int AbsType = 2;           // 0 "Full", 1 "In-Phase", 2 "Quadrature"
  bool CorrectQ = false;     // subtract the smallest quadrature value
  bool WithPhases = false;   // append the phase block after "**"
  int ResponsePart = 0;      // the project's ResponsePartMode: phases only when 0
};

// The rows of a ppm table: its first line skipped, every further line with
// at least four numbers one row.
ararofdoubleM ReadPpmTable(const std::string& Text);
// Amplitude (P) and phase (Q) matrices from in-phase (P) and quadrature (Q)
// tables, steps 2 to 5 of the conversion; false with a message when the
// tables do not match.
bool ConvertPpmTables(ararofdoubleM& P, ararofdoubleM& Q, const NemfisConversion& Options, std::string& Message);
// The new inversion file from the source file's text and the two tables;
// false with a message when the source is no inversion file or the tables
// do not fit its frequencies and stations.
bool NemfisConvertedText(const std::string& SourceText, const std::string& InPhaseText,
                         const std::string& QuadratureText, const NemfisConversion& Options, std::string& Result,
                         std::string& Message);
// Reads the three files and writes the result under the name with the
// extension ".nempr".
bool ConvertNemfisFiles(const std::string& SourceFile, const std::string& InPhaseFile,
                        const std::string& QuadratureFile, const NemfisConversion& Options,
                        const std::string& TargetFile, std::string& Written, std::string& Message);
