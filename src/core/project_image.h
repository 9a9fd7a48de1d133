#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"
#include "core/borehole_records.h"
#include "core/station_data.h"

// Everything a project file holds, as plain values: the project's data with
// all stations and lines, the boreholes, the polygon editor's current model,
// the kept view texts and every project-wide setting the file stores. The
// writer captures it from the open project and encodes it; the reader decodes
// a file into a fresh one and installs it only when the whole file was read,
// so a damaged file never leaves the open project half replaced.

constexpr double ProjectFileVersion = 1993.0;
constexpr double OldProjectFileVersion = 1979.0;
constexpr double NewestProjectFileVersion = 5979.0;
// The information table of the "Information" window: 2 columns by 4 rows.
constexpr int InformationColumns = 2;
constexpr int InformationRows = 4;
using InformationTable = std::array<std::array<std::string, InformationRows>, InformationColumns>;

// Project-wide values that the project file keeps and no other module owns.
extern bool HoldSettings;  // "Hold settings"
// BoreholeFileName: borehole_records.h
extern std::string SectionBackgroundName;
extern InformationTable InformationCells;  // cells of the "Information" window, [column][row]
extern int UtmZone;                        // UTM zone of the coordinates (negative: south)
extern bool UtmKilometres;                 // "km/m units" of the "UTM zone" window

// How a polygon's attributes become one text line and back. The polygon
// editor owns the text form and installs it at start-up; until then the
// attributes are stored as an empty text and read back empty.
using AttributesToTextFunc = std::string (*)(const aaa& Attributes);
using TextToAttributesFunc = void (*)(aaa& Attributes, const std::string& Text);
void InstallPolygonAttributeText(AttributesToTextFunc ToText, TextToAttributesFunc FromText);
std::string PolygonAttributesToText(const aaa& Attributes);
void PolygonTextToAttributes(aaa& Attributes, const std::string& Text);

struct ProjectImage {
  // Set by the reader: the version read (1993 for this writer).
  double Version = ProjectFileVersion;

  ProfileData Profile;  // Stations is not stored; AllStations is
  arcar Boreholes;

  // view block
  bool HoldSettings = true;
  arofcomplexM LineViewStates;
  std::array<std::string, 2> PseudoSectionViews;
  std::array<std::string, 5> ModelSectionViews;
  std::array<std::string, 2> ProfileChartViews;
  std::string SectionStyleView, PseudoSectionStyleView, ProfileChartStyleView, ModelChartView, ModelTableView;

  // settings block A
  double DistanceUnitFactor = 1000.0;
  bool JointInversionVES = true, JointInversionMT = true, DataMadePositive = false;
  bool MinLogDecadeChecked = false;  // "Min log decade"
  double MinLogDecade = -0.0001;
  int ReferenceModelKind = 2;
  bool InvertVisibleDataChecked = false;  // "Invert visible data only"
  bool TimeDomain = true;
  bool SetPositiveAtLoadChecked = false;  // "Set positive data at load"

  // settings block B
  bool NegatePhase = false;
  double ReferenceElevation = 0.0;
  int Inversion15DLayers = 2, Inversion15DWindowSize = 1;
  bool Inversion15DEnabled = false, Inversion15DThicknesses = true;
  double Inversion15DWeightPower = 1.0;
  bool Inversion15DShiftReduce = false;
  int FocusingOverride = -1;
  bool Optimization = true;
  int ProgramStyle = 0, InversionMode = 0, AutosaveMinutes = 10;
  bool AutosaveEnabled = false;
  double SmoothingFactor = 0.01, MinRelativeError = 0.1;
  int MaxIterations = 20;
  double ErrorAlarmLevel = 50.0;
  int ProfileInversionStyle = 0;
  double DepthSmoothing = 2.0;
  bool L2eps = true, RobustWeights = false;
  double ErrorReductionLevel = 0.1;
  int InversionStyle = 0;
  double FocusingThreshold = 0.01;
  int ForwardModelDefaultFieldCurveIndex = 0, ForwardModelDefaultDivideType = 1,
      ForwardModelDefaultParamType = 0, ForwardModelDefaultDimensionType = 0,
      ForwardModelDefaultDimensionIndex = 0, ForwardModelDefaultLayerNumb = 4;
  double ForwardModelDefaultThicknessKoeff = 1.5, ForwardModelDefaultParamKoeff = 1.4;
  double ThicknessMinLimit = 0.01, ThicknessMaxLimit = 10000.0;
  double MinThicknessDefault = 0.5, MaxThicknessDefault = 1000.0;
  bool InvertThicknesses = true;
  arofcomplexM SectionLines, ReservedPoints;
  double LinearAxisDivideStep = 1.0;
  std::string DefaultFontName = "Arial";
  int LegendFontSize = 10, DefaultFontSize = 7;
  double ThicknessInitialValue = 1.0;

  // parameter defaults
  std::array<double, 5> ParametersInitialValues{10, 0, 0.5, 0.5, 1};
  std::array<bool, 5> DefaultFixed{false, true, true, true, false};
  std::array<bool, 5> DefaultInvert{true, false, false, false, false};
  std::array<double, 5> ParametersDefaultMin{1, 0, 0, 0, 1};
  std::array<double, 5> ParametersDefaultMax{10000, 60, 10, 1, 100};

  // the polygon editor's current model
  std::array<double, 4> EditorView{};  // left, right, top, bottom
  arofcomplexM EditorRelief;
  AllSpolygon EditorPolygons;
  Tnodes EditorNodes;
  lines EditorPolylines;

  // per station items that are project-wide (the last station read wins)
  int UtmZone = 0;
  bool UtmKilometres = false;

  // trailer
  InformationTable InformationCells;
  std::string BoreholeFileName, SectionBackgroundName;
  ararofdoubleM FemNormFactors = ararofdoubleM(2);
  ararofcomplexM FemCorrections = ararofcomplexM(11);
  int FilterLength = 180;
  arofdoubleM AresResistivities;               // AresFilter.Resistivities
  std::vector<arararofdoubleM> AresResponses;  // AresFilter.Responses
  int FemNormalizationMode = 2, ResponsePartMode = 0;

  // What the reader found: the filter-set block (marker 223 or 221) was
  // present, so the curves are to be recomputed after installing.
  bool FilterBlockRead = false;
  // Number of working stations of the project open before the load (the
  // older filter block stored a list of that length).
  int PreviousWorkingStations = 0;
};

// Encodes the image in the layout of Version (1993 by default; the older
// layouts, 1979 .. 1992, serve the tests of the reader). The data file name is
// re-based onto the folder of ProjectFileName. With KeepObserved false the
// calculated curves are stored as the observed ones.
std::string EncodeProjectImage(const ProjectImage& Image, bool KeepObserved,
                               const std::string& ProjectFileName, double Version = ProjectFileVersion);

// The same bytes in pieces of about a megabyte, each handed to Piece as soon
// as it is made, with the number of stations encoded so far and of all;
// Profile takes the place of Settings.Profile, so that a save copies no
// station. False when Piece returned false: the encoding stops there.
using ProjectBytesPiece = std::function<bool(std::string_view Bytes, size_t StationsDone, size_t Stations)>;
bool StreamProjectImage(const ProjectImage& Settings, const ProfileData& Profile, bool KeepObserved,
                        const std::string& ProjectFileName, const ProjectBytesPiece& Piece,
                        double Version = ProjectFileVersion);

// Called after each station decoded with the bytes read so far, the stations
// decoded and all; returning false stops the decoding.
using ProjectDecodeStep = std::function<bool(size_t BytesDone, size_t StationsDone, size_t Stations)>;

// The message of a refusal because the file is of no project layout at all
// (its version outside 1979 .. 5979), as against one refused as damaged.
inline constexpr const char* NotAProjectFileText = "Not a project file";

// Decodes a project file into Image, which the caller fills beforehand with
// the open project's values (they stay where a version does not store an
// item). False with a message when the version is outside 1979 .. 5979 or
// the file is damaged; Image is then in an unspecified state. False with an
// empty message when Step stopped it.
bool DecodeProjectImage(std::string_view Bytes, ProjectImage& Image, std::string* Message = nullptr,
                        const ProjectDecodeStep* Step = nullptr);
// The layout of version 1979 alone (false unless the first value is 1979).
bool DecodeOldProjectImage(std::string_view Bytes, ProjectImage& Image, std::string* Message = nullptr,
                           const ProjectDecodeStep* Step = nullptr);
// Either layout (OldOnly: 1979 alone) from a reader that may pull the file in
// pieces; the same results and refusals as the two above.
class ProjectByteReader;
bool DecodeProjectStream(ProjectByteReader&& Reader, ProjectImage& Image, bool OldOnly, std::string* Message = nullptr,
                         const ProjectDecodeStep* Step = nullptr);
