#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/acquisition.h"
#include "core/arrays.h"
#include "core/borehole_records.h"
#include "core/line_comments.h"
#include "core/polygon_records.h"
#include "core/ves_mt_records.h"

// The records every part of the program reads and writes: one sounding
// station, a stored alternative model, one survey line and the project's
// data, with the constants that name and bound model parameters and data
// kinds. Model-parameter kinds are 0..4: resistivity, polarizability, time
// constant, exponent C, magnetic permeability. Data components are 0
// (apparent resistivity / modulus) and 1 (signal / phase).

constexpr int ParamKindCount = 5;

using ParamValues = std::array<arofdoubleM, ParamKindCount>;
using ParamPairs = std::array<arofcomplexM, ParamKindCount>;
using ParamFlags5 = std::array<arofboolM, ParamKindCount>;
// [component][receiver][channel]
using CurveSet = std::array<ararofdoubleM, 2>;

// The layered model of a station: per-layer values of the five parameter
// kinds, the layer geometry, and per value its limits, fixed flag and
// remembered range. A station, a stored model and an undo slot all hold one;
// assigning the base copies the whole model.
struct LayerModel {
  ParamValues Params;      // one value per layer (the last is the half-space)
  arofdoubleM Thickness;   // n-1 values
  arofdoubleM Depth;       // n values, Depth[0] = TopDepth
  ParamPairs ParamLimits;  // (min, max); (0, 0) = no per-layer limits
  arofcomplexM ThicknessLimits;
  arofcomplexM DepthLimits;
  ParamFlags5 ParamFixed;
  arofboolM ThicknessFixed;
  arofboolM DepthFixed;
  ParamPairs ParamRange;  // last limits entered with min < max; (0, 0) = none
  arofcomplexM ThicknessRange;
  arofcomplexM DepthRange;
};

// A stored alternative model of a station. An empty Depth marks an empty slot.
struct modrec : LayerModel {
  double X = 0.0;
  double Y = 0.0;
  double Spare1 = 0.0;  // kept only for the project file
  double Spare2 = 0.0;
  std::string Name;
};

inline bool ModelSlotEmpty(const modrec& m) { return m.Depth.empty(); }

// The six stored-model slots of a station, used like an array of six modrec.
// Nearly every station of a survey has all six empty, and a station record
// exists two or three times over (master set, working set, copies), so the
// slots live in one block made on the first writable access: an empty set
// costs a pointer instead of some 4 KB per copy. Reading through a const
// holder never makes the block (it sees empty slots).
class ModelSlots {
 public:
  static constexpr size_t kCount = 6;
  using Block = std::array<modrec, kCount>;

  static constexpr size_t size() { return kCount; }
  modrec& operator[](size_t i) { return Slots()[i]; }
  const modrec& operator[](size_t i) const { return View()[i]; }
  modrec* begin() { return Slots().data(); }
  modrec* end() { return Slots().data() + kCount; }
  const modrec* begin() const { return View().data(); }
  const modrec* end() const { return View().data() + kCount; }

 private:
  Block& Slots() { return *p_; }
  const Block& View() const { return *std::as_const(p_); }

  LazyBlock<Block> p_;
};

// One sounding station.
struct StationData : LayerModel {
  int AppResFilter = 0;        // >= 1000: digital filter AppResFilter-1000; else late-time formula
  int BornKernelIndex = -1;    // entry in the Born kernel list; -1 none
  bool ResponseValid = false;  // Calc matches the current model and set-up
  int SpareInt = 0;            // only stored and restored by the project file
  arofdoubleM HeaderValues;    // numbers of the station's header line in imported text data
  std::string Title;
  double Position = 0.0;  // along the current line
  arofdoubleM TopLayer;   // optional known top layer: [0] thickness, [1] resistivity
  double TopDepth = 0.0;  // == Depth[0]
  multireceiver Setup;
  double X = 0.0;
  double Y = 0.0;
  // (the model fields Params .. DepthRange come from LayerModel)
  ModelSlots Models;
  int GlobalIndex = 0;  // index in ProfileData.AllStations of a working copy
  double Misfit = MissingValue;
  arofintM ReceiverNumbers;  // per receiver: index into ReceiverAbscissas; -1 none
  arofdoubleM PseudoDepth;   // per channel
  ararofdoubleM AppResData;  // frequency domain, per receiver and channel
  ararofdoubleM AppResCalc;
  CurveSet DataOrig;
  CurveSet Data;      // observed curves; MissingValue = no value or masked
  CurveSet Calc;      // calculated curves, shape of Data
  CurveSet CalcReIm;  // [0] real, [1] imaginary part (frequency domain); not stored
  CurveSet WeightsOrig;
  CurveSet Weights;  // per-point weights; the absolute value counts
  std::array<bool, 2> ComponentUsed{};
  std::array<bool, ParamKindCount> ParamActive{};
  vesdata Ves;
  mtdata Mt;
  double Z = 0.0;  // elevation
};

using arStationData = std::vector<StationData>;

// Room for at least n stations in one allocation (growing by at least
// doubling, so repeated calls stay linear). A station record is large, so a
// big array is offered to the system for huge pages: filling it then costs a
// few page faults instead of one per 4 KB.
void ReserveStations(arStationData& stations, size_t n);

// A station array that another holder may share. Without survey lines the
// working set and the master set are one and the same array (edits through
// either are seen by both); ShareWith makes that link. Copying gives an
// independent array; assigning a plain array rebinds this holder to it.
class StationArray {
 public:
  StationArray() : p_(std::make_shared<arStationData>()) {}
  StationArray(const StationArray& o) : p_(std::make_shared<arStationData>(o.vec())) {}
  // Moving allocates nothing (it may not throw): the array moved from holds
  // none and makes a new empty one when it is next changed.
  StationArray(StationArray&& o) noexcept : p_(std::move(o.p_)) {}
  StationArray& operator=(const StationArray& o) {
    if (this != &o) p_ = std::make_shared<arStationData>(o.vec());
    return *this;
  }
  StationArray& operator=(StationArray&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  StationArray& operator=(arStationData v) {
    p_ = std::make_shared<arStationData>(std::move(v));
    return *this;
  }

  void ShareWith(const StationArray& o) { p_ = o.Own(); }
  bool SharesWith(const StationArray& o) const { return p_ && p_ == o.p_; }

  arStationData& vec() { return *Own(); }
  const arStationData& vec() const { return p_ ? *p_ : None(); }

  size_t size() const { return vec().size(); }
  bool empty() const { return vec().empty(); }
  StationData& operator[](size_t i) { return vec()[i]; }
  const StationData& operator[](size_t i) const { return vec()[i]; }
  StationData& back() { return vec().back(); }
  const StationData& back() const { return vec().back(); }
  arStationData::iterator begin() { return vec().begin(); }
  arStationData::iterator end() { return vec().end(); }
  arStationData::const_iterator begin() const { return vec().begin(); }
  arStationData::const_iterator end() const { return vec().end(); }
  void push_back(const StationData& s) { vec().push_back(s); }
  void push_back(StationData&& s) { vec().push_back(std::move(s)); }
  void resize(size_t n) { vec().resize(n); }
  void clear() { vec().clear(); }
  arStationData::iterator erase(arStationData::const_iterator it) { return vec().erase(it); }

 private:
  // The array, made when a moved-from holder is used again.
  const std::shared_ptr<arStationData>& Own() const {
    if (!p_) p_ = std::make_shared<arStationData>();
    return p_;
  }
  static const arStationData& None() {
    static const arStationData none;
    return none;
  }
  mutable std::shared_ptr<arStationData> p_;
};

// One survey line.
struct linedata {
  arofintM StationIndices;  // into ProfileData.AllStations, in order along the line
  arofcomplexM Trace;       // plan polyline
  arofdoubleM Positions;    // parallel to StationIndices
  bool HasPicture = false;
  bool PictureTopography = false;
  std::string PictureFile;
  std::array<double, 4> PictureRect{};  // left, top, right, bottom
  AllSpolygon Polygons;
  Tnodes Nodes;
  std::array<double, 4> EditorView{};  // left, right, top, bottom
  arofcomplexM Relief;
  lines Polylines;
  std::string Name;  // empty: shown as "Line" + 1-based number
  allcoments Comments;
};
using alinedata = std::vector<linedata>;

// The fields of the project's data; ProfileData adds the one rule that a
// copy keeps the working set and the master set linked when they were.
struct ProfileDataFields {
  arofstrM ProjectInfo = arofstrM(100);
  arofdoubleM ExtraValues;
  std::string FileName;
  std::string ExtraText;
  arofdoubleM Times;  // common channel grid (periods in the frequency domain)
  arofdoubleM ReceiverAbscissas;
  arofdoubleM Currents;  // per channel: the key tying it to its sweep; empty = none
  bool HasCurrents = false;
  double ElevationTop = 0.0;
  double ElevationRange = 0.0;
  double MinAltitude = 0.0;
  double MaxAltitude = 0.0;
  std::array<bool, 2> DataKindPresent{};
  std::array<bool, ParamKindCount> ParamFlags{};
  int CurrentLine = 0;
  alinedata Lines;
  StationArray AllStations;  // the master set
  StationArray Stations;     // the working set (the same array as AllStations without lines)
};

struct ProfileData : ProfileDataFields {
  ProfileData() { Stations.ShareWith(AllStations); }
  ProfileData(const ProfileData& o) : ProfileDataFields(o) { Relink(o); }
  ProfileData(ProfileData&& o) noexcept = default;
  ProfileData& operator=(const ProfileData& o) {
    if (this != &o) {
      ProfileDataFields::operator=(o);
      Relink(o);
    }
    return *this;
  }
  ProfileData& operator=(ProfileData&& o) noexcept = default;

 private:
  void Relink(const ProfileData& o) {
    if (o.Stations.SharesWith(o.AllStations)) Stations.ShareWith(AllStations);
  }
};

enum EditMode : int { WNone, WChangeParam, WChangeThickness, WChangeDepth, WUser1, WUser2, WUser3 };

// How the model section, station chart and model table report a layer edit,
// and how the profile chart and sections report the choice of a station.
using TChangeLayerParameterEvent = std::function<void(int StationIndex, int FieldIndex, EditMode editedMode,
                                                      int LayerIndex, arofdoubleM& NewValues)>;
using TChangeStationEvent = std::function<void(int Station)>;

// ---- constants naming and bounding the parameters and data kinds ----
extern const std::array<const char*, 5> ParamShortNames;
extern const std::array<const char*, 5> ParamNames;
extern const std::array<const char*, 5> ParamFonts;
extern const std::array<const char*, 5> ParamLabels;
extern const std::array<double, 5> ParamMinLimits;
extern const std::array<double, 5> ParamMaxLimits;
constexpr double ThicknessMinLimit = 0.01;
constexpr double ThicknessMaxLimit = 10000.0;
extern const std::array<bool, 5> ParamLinearScale;
extern std::array<int, 5> ParamDataKinds;  // changed by SetQuantityCaptions
extern const std::array<int, 5> SectionParams;
extern const std::array<const char*, 2> LayerGeometryShortNames;
extern const std::array<const char*, 2> LayerGeometryNames;
extern const std::array<const char*, 2> LayerGeometryFonts;

// Data-kind captions; set by domain (SetQuantityCaptions).
extern std::array<std::string, 2> DataKindNames;
extern std::array<std::string, 2> DataKindShortNames;
extern std::array<std::string, 2> DataKindLabels;
extern std::array<std::string, 2> DataKindLabelsScaled;
extern std::array<std::string, 2> DataKindColumnNames;
extern std::array<std::string, 2> DataKindFonts;
extern std::array<bool, 2> DataKindMeasured;
extern std::array<bool, 2> DataKindEditable;
extern std::array<int, 2> ModelChartAxisScale;
extern std::array<std::uint8_t, 2> DataKindScale;  // 0 log, 1 linear, 2 signed log
extern const std::array<int, 2> DataKindCurveMode;
extern const std::array<double, 2> DataKindMinValue;
extern const std::array<double, 2> DataKindMaxValue;
// Colours as 0xRRGGBB: the standard colours red, blue, black, green, fuchsia,
// gray, aqua, silver, navy, lime, maroon, yellow, olive, purple, teal.
extern const std::array<std::uint32_t, 15> CurveColors;
extern const std::array<const char*, 4> ChannelAxisNames;
extern const char* const TimeAxisLabel;
extern const char* const TimeColumnCaption;
extern const char* const PeriodColumnCaption;
extern const char* const FieldDataExt;
extern const char* const ProjectExt;
// Factor between kilometres and metres; in force only when the length unit is
// the kilometre (setting UnitsKilometres).
constexpr double DistanceUnitFactor = 1000.0;
extern const std::string CaptionPadding;  // 190 blanks appended to window captions

// ---- project-wide variables stored in the project file ----
extern arofcomplexM SectionLines;
extern arofcomplexM ReservedPoints;
extern std::array<std::string, 2> PseudoSectionViews;
extern std::array<std::string, 2> ProfileChartViews;
extern std::array<std::string, 5> ModelSectionViews;
extern std::string ModelChartView;
extern std::string SectionStyleView;
extern std::string PseudoSectionStyleView;
extern std::string ProfileChartStyleView;
extern std::string ModelTableView;
extern arofcomplexM LineViewStates;  // per line: (section position value, current station)
extern double ReferenceElevation;    // top depths are measured from it

// Empties the kept view texts above, as "Default", a replacing import and the
// project reader need; the model section's texts of parameters 1..4 stay.
void ClearViewSettings();

// Restores the mutable DataConfig tables and variables above to their start values.
void ResetDataConfig();
