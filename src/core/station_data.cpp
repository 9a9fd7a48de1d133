/*
 * Defines the shared tables that name, label and bound model parameters and data components,
 * together with the project-wide view texts and lists. The parameter tables are parallel arrays
 * indexed by kind 0..4 and the data tables by component 0..1, so their entries must stay in step.
 * ResetDataConfig and ClearViewSettings empty different amounts of the changeable state, and
 * ReserveStations manages the memory of station arrays.
 */
#include "core/station_data.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

const std::array<const char*, 5> ParamShortNames = {"r", "h", "t", "c", "m"};
const std::array<const char*, 5> ParamNames = {"Resistivity", "Polarizability", "Time constant", "C exponent",
                                               "Magnetic permeability"};
// In the symbol font the letters r, h, t and m of ParamShortNames appear as the Greek rho, eta,
// tau and mu; c stays Latin.
const std::array<const char*, 5> ParamFonts = {"symbol", "symbol", "symbol", "arial", "symbol"};
const std::array<const char*, 5> ParamLabels = {
    "<font name=symbol>r<font name=arial size=-3>", "<font name=symbol>h<font name=arial size=-3>",
    "<font name=symbol>t<font name=arial size=-3>", "<font name=arial>c<font name=arial size=-3>",
    "<font name=symbol>m<font name=arial size=-3>"};
const std::array<double, 5> ParamMinLimits = {0.01, 0.0, 1e-7, 0.0, 1.0};
const std::array<double, 5> ParamMaxLimits = {1e7, 100.0, 1000.0, 1.0, 10000.0};
// The kinds marked false have minimum limits above zero, 0.01 and 1e-7, as a logarithmic scale
// needs.
const std::array<bool, 5> ParamLinearScale = {false, true, false, true, true};
// ResetDataConfig repeats these start values, so change both together.
std::array<int, 5> ParamDataKinds = {0, -1, -1, -1, -1};
const std::array<int, 5> SectionParams = {0, -1, -1, -1, -1};
const std::array<const char*, 2> LayerGeometryShortNames = {"h", "z"};
const std::array<const char*, 2> LayerGeometryNames = {"thickness", "depth"};
const std::array<const char*, 2> LayerGeometryFonts = {"arial", "arial"};

std::array<std::string, 2> DataKindNames;
std::array<std::string, 2> DataKindShortNames;
std::array<std::string, 2> DataKindLabels;
std::array<std::string, 2> DataKindLabelsScaled;
std::array<std::string, 2> DataKindColumnNames;
std::array<std::string, 2> DataKindFonts;
std::array<bool, 2> DataKindMeasured{};
std::array<bool, 2> DataKindEditable{};
std::array<int, 2> ModelChartAxisScale{};
std::array<std::uint8_t, 2> DataKindScale = {0, 2};
const std::array<int, 2> DataKindCurveMode = {2, 2};
// Component 0 starts on a log scale and is bounded above zero; component 1 starts on a signed log
// scale, so its range takes in negative values.
const std::array<double, 2> DataKindMinValue = {1e-8, -1e16};
const std::array<double, 2> DataKindMaxValue = {1e8, 1e20};
const std::array<std::uint32_t, 15> CurveColors = {0xFF0000, 0x0000FF, 0x000000, 0x008000, 0xFF00FF,
                                                   0x808080, 0x00FFFF, 0xC0C0C0, 0x000080, 0x00FF00,
                                                   0x800000, 0xFFFF00, 0x808000, 0x800080, 0x008080};
const std::array<const char*, 4> ChannelAxisNames = {"Time", "chn", "t", "chn"};
const char* const TimeAxisLabel = "<font name=arial>t<font name=arial size=-1>,s";
const char* const TimeColumnCaption = "t,s";
const char* const PeriodColumnCaption = "T,s";
const char* const FieldDataExt = "tdf";
const char* const ProjectExt = "tdp";
// Built at program start, unlike the plain pointers above, so static initialisers in other source
// files cannot rely on it.
const std::string CaptionPadding(190, ' ');

arofcomplexM SectionLines;
arofcomplexM ReservedPoints;
std::array<std::string, 2> PseudoSectionViews;
std::array<std::string, 2> ProfileChartViews;
std::array<std::string, 5> ModelSectionViews;
std::string ModelChartView;
std::string SectionStyleView;
std::string PseudoSectionStyleView;
std::string ProfileChartStyleView;
std::string ModelTableView;
arofcomplexM LineViewStates;
double ReferenceElevation = 0.0;

void ResetDataConfig() {
  ParamDataKinds = {0, -1, -1, -1, -1};
  // The list compiles only while all six tables have the same type.
  for (auto* a : {&DataKindNames, &DataKindShortNames, &DataKindLabels, &DataKindLabelsScaled,
                  &DataKindColumnNames, &DataKindFonts})
    *a = {};
  DataKindMeasured = {};
  DataKindEditable = {};
  ModelChartAxisScale = {};
  Boreholes.clear();
  SectionLines.clear();
  ReservedPoints.clear();
  PseudoSectionViews = {};
  ProfileChartViews = {};
  ModelSectionViews = {};
  ModelChartView.clear();
  SectionStyleView.clear();
  PseudoSectionStyleView.clear();
  ProfileChartStyleView.clear();
  ModelTableView.clear();
  LineViewStates.clear();
  ReferenceElevation = 0.0;
}

// Narrower than ResetDataConfig: captions, Boreholes, SectionLines, ReservedPoints and
// ReferenceElevation keep their values.
void ClearViewSettings() {
  for (auto& text : PseudoSectionViews) text.clear();
  for (auto& text : ProfileChartViews) text.clear();
  ModelSectionViews[0].clear();
  SectionStyleView.clear();
  PseudoSectionStyleView.clear();
  ProfileChartStyleView.clear();
  ModelChartView.clear();
  ModelTableView.clear();
  // The section depths kept per line belong to the lines they were kept for:
  // another project's lines would show its depth span.
  LineViewStates.clear();
}

// Growing moves the stations to a new block, so pointers, references and iterators into the array
// become invalid. The huge-page hint is given only after such a growth.
void ReserveStations(arStationData& stations, size_t n) {
  if (n <= stations.capacity()) return;
  // With capacity 100, a request for 101 reserves 200, and a request for 500 reserves 500.
  stations.reserve(std::max(n, 2 * stations.capacity()));
#if defined(MADV_HUGEPAGE)
  // Only the whole 2 MB pages inside the array; a hint the system may ignore.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto first = reinterpret_cast<uintptr_t>(stations.data());
  // Measured by capacity, not size, because the pages still to be filled are the ones that gain.
  const uintptr_t last = first + stations.capacity() * sizeof(StationData);
  // Rounds the start up and the end down to 2 MB: a block from 3 MB to 9 MB gives 4 MB to 8 MB.
  const uintptr_t from = (first + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = last & ~(kHuge - 1);
  // A small block can round to an end at or before its start, and the unsigned difference would
  // then be zero or wrap round to a huge length.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

