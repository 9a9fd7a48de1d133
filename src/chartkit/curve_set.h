#pragma once
// Curve sets: a family of N line series on one chart that share one series
// style text and take their colours from a rule (a gradient through four key
// colours, optionally in a few equal steps; one constant colour; or a shared
// table of random colours). The line, pointer-fill and pointer-border colours
// can each be overridden by one fixed colour. The "Graphics setup" dialog
// (TsetMG) edits one set with a live preview.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart_styles.h"
#include "core/arrays.h"

class Chart;
class ChartSeries;
class ChartSettingsStore;

using arseries = std::vector<ChartSeries*>;

// Shared by all curve sets; refilled by every multigraph::SetDefaults.
inline constexpr int kRandomColorCount = 10001;
extern std::array<int, kRandomColorCount> RandomColors;
void RefillRandomColors();

class multigraph {
 public:
  multigraph();
  // Forgets the series (they belong to their chart) and the texts.
  ~multigraph();
  multigraph(const multigraph&) = delete;
  multigraph& operator=(const multigraph&) = delete;

  int Count = 0;
  std::array<ChartColor, 4> KeyColors = {0x0000FF, 0x00FF00, 0x008000, 0xFF0000};
  ChartColor ConstColor = kColorBlack;
  bool UseLineColor = false;
  bool UsePointerColor = true;
  bool UseBorderColor = false;
  bool Interpolated = false;
  int StepCount = 4;
  ChartColor LineColor = kColorBlack;
  ChartColor BorderColor = kColorBlack;
  ChartColor PointerColor = kColorWhite;
  int ColorMode = 0;  // 0 "Interpolate", 1 "Constant", 2 "Random"
  Chart* chart = nullptr;
  std::string SeriesStyle;
  std::string DefaultSeriesStyle;
  std::string DefaultParams;
  arseries Series;
  arofintM Colors;
  // Called after each rebuild that the "Graphics setup" dialog makes: a
  // rebuild empties the curves, so the owner puts its points back here.
  std::function<void()> OnSetupChanged;

  void SetDefaults();
  void ComputeColors();
  void ClearAllSeries();
  void Rebuild();

  // 14 integers separated by blanks (see ParamsFromText for the order).
  std::string ParamsToText() const;
  // Fewer than 12 numbers change nothing; a missing 13th leaves the set
  // interpolated, a missing 14th gives 4 steps. StepCount is clamped to
  // 2..20. The colours are not recomputed here.
  void ParamsFromText(const std::string& text);

  // Section Prefix + "_multigraph", keys "mgparams" and "seroptions".
  void SaveSettings(ChartSettingsStore& store, const std::string& Prefix) const;
  void LoadSettings(ChartSettingsStore& store, const std::string& Prefix);

  // The curve set a series belongs to, or null.
  static multigraph* Of(const ChartSeries* series);
};

// The settings gesture on a curve-set series: the "Graphics setup" dialog
// for its set, modal.
void ShowMultigraphSetup(ChartSeries& Series);
