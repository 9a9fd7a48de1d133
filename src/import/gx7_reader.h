#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "import/import_reader.h"

struct po;

// One decay record: one receiver component at one time base, before it
// becomes a sweep of a station.
struct gx7 {
  arofcomplexM Decay;  // per gate: (time in s, reading or MissingValue)
  arofdoubleM Levels;  // binary files: the raw sample against the amplifier range
  double Range = 0;    // binary files: the amplifier range over the current
  bool Selected = true;
  std::string Mode;  // the time base
  double Ramp = 0, Pulse = 0;
  int Component = 2;  // 0 X, 1 Y, 2 Z
  double X = 0, Y = 0, Elevation = 0;
  double TxSideX = 0, TxSideY = 0, RxSideX = 0, RxSideY = 0;
  std::string SoundingName, CurveName;
};
using datagx7 = std::vector<gx7>;
struct stgx7 {
  datagx7 Records;
};
using ardatagx7 = std::vector<stgx7>;

// The "Geonics survey" options; they carry over from one import to the next.
struct Tgeonfrm {
  bool CheckBox1 = true;   // "X component coil"
  bool CheckBox2 = true;   // "Y component coil"
  bool CheckBox3 = true;   // "Z component coil"
  bool CheckBox4 = false;  // the loop from "Loop coordinates"
  std::string Edit1 = "0", Edit2 = "0", Edit3 = "100", Edit4 = "100";  // "East", "Nord", "EW side", "SN side"
  bool CheckBox5 = false;  // "Coil positions"
  bool CheckBox6 = true;   // "Use module"
  int ComboBox1 = 0;       // "50 Hz", "60 Hz"
  bool CheckBox7 = false;  // "One file one sounding"
};
Tgeonfrm& GeonicsSurvey();
void ResetGeonicsSurvey();

// Shows the options modally (the answer is not used). The default keeps the
// values; the application installs its window and tests a scripted one.
class GeonicsSurveyAsker {
 public:
  virtual ~GeonicsSurveyAsker() = default;
  virtual void Ask(Tgeonfrm& Settings);
};
GeonicsSurveyAsker& CurrentGeonicsSurveyAsker();
void InstallGeonicsSurveyAsker(GeonicsSurveyAsker* Asker);

// The gate times of the instrument's time bases: seven rows of 20 times and
// five rows of 30, in seconds.
void BuildGx7TimeTables(ararofdoubleM& Table20, ararofdoubleM& Table30);

// Merges the repeated records of each sounding (same time base and
// component) through the curve selector: every group becomes its first
// record holding the selector's result. Once answered "Average all" (Shown
// false), no further group is shown and each keeps its automatic result.
// Binary decays (Binary) group by time base alone, name the loop size in the
// title and show every group, also one of a single record.
void MergeRepeatedRecords(ardatagx7& Soundings, bool& Shown, bool Binary = false);

// Parses one gx7 file into soundings and merges its repeated records.
void ReadGx7File(const std::string& FileName, ardatagx7& Soundings, bool Hz50, bool OneFileOneSounding,
                 bool& Shown);

struct ReadSession;
struct StationData;
// Receiver Receiver of St gets one sweep per record and one gate per
// reading (its width from Windows, the 74 widths of the standard gates, or
// 0 without), each reading divided by Divisor in the channel of its time and
// the record's 1-based place as key.
void PutRecords(ReadSession& S, StationData& St, size_t Receiver, const std::vector<const gx7*>& Records,
                double Divisor, const double* Windows);

// Reads every gx7 file of the request (files whose extension holds "tem"
// belong to the Geonics text reader); replaces or adds stations as the
// request says.
bool ImportGx7(const ImportRequest& Request, po& P, std::string& Message);
