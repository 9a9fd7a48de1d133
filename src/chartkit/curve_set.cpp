#include "chartkit/curve_set.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "chartkit/chart_text.h"
#include "chartkit/graphics_setup_dialog.h"
#include "core/array_helpers.h"
#include "core/number_text.h"

std::array<int, kRandomColorCount> RandomColors{};

namespace {

// Seeded so that a run repeats; each refill draws the next numbers.
std::mt19937_64& ColorRandom() {
  static std::mt19937_64 rng(20240611);
  return rng;
}

std::map<const ChartSeries*, multigraph*>& Owners() {
  static std::map<const ChartSeries*, multigraph*> owners;
  return owners;
}

struct RandomInit {
  RandomInit() { RefillRandomColors(); }
} randomInit;

}  // namespace

void RefillRandomColors() {
  std::uniform_int_distribution<int> d(0, 0x7FFFFFFE);
  for (int& c : RandomColors) c = d(ColorRandom());
}

multigraph::multigraph() = default;

multigraph::~multigraph() {
  for (ChartSeries* s : Series) Owners().erase(s);
  Series.clear();
  SeriesStyle.clear();
  DefaultSeriesStyle.clear();
  DefaultParams.clear();
}

multigraph* multigraph::Of(const ChartSeries* series) {
  const auto it = Owners().find(series);
  return it == Owners().end() ? nullptr : it->second;
}

void multigraph::SetDefaults() {
  RefillRandomColors();
  KeyColors = {0x0000FF, 0x00FF00, 0x008000, 0xFF0000};
  ConstColor = kColorBlack;
  UseLineColor = false;
  UsePointerColor = true;
  UseBorderColor = false;
  LineColor = kColorBlack;
  BorderColor = kColorBlack;
  PointerColor = kColorWhite;
  ColorMode = 0;
  Interpolated = false;
  StepCount = 4;
  // The template every curve starts from: black line, small white circles
  // with a black border, transparent label marks without a frame.
  ChartSeries t(nullptr, SeriesKind::Line);
  t.SeriesColor = kColorBlack;
  t.Pointer.Visible = true;
  t.Pointer.Style = psCircle;
  t.Pointer.HorizSize = t.Pointer.VertSize = 2;
  t.Pointer.Color = kColorWhite;
  t.Pointer.Brush.Color = kColorWhite;
  t.Pointer.Pen.Color = kColorBlack;
  t.Marks.Visible = true;
  t.Marks.Transparent = true;
  t.Marks.Style = kMarksLabel;
  t.Marks.Font.Color = kColorBlack;
  t.Marks.Font.Size = 7;
  t.Marks.Frame.Visible = false;
  t.Marks.ArrowLength = 0;
  t.NoMenu = true;
  DefaultSeriesStyle = SeriesStyleToText(t);
  SeriesStyle = DefaultSeriesStyle;
  DefaultParams = ParamsToText();
}

void multigraph::ComputeColors() {
  const int n = std::max(0, Count);
  Colors.assign(n, 0);
  if (n == 0) return;
  switch (ColorMode) {
    case 1:
      std::fill(Colors.begin(), Colors.end(), ConstColor);
      break;
    case 2:
      // Beyond the table the colours repeat it.
      for (int i = 0; i < n; ++i) Colors[i] = RandomColors[i % kRandomColorCount];
      break;
    default: {
      if (n == 1) {
        Colors[0] = KeyColors[0];
        break;
      }
      const arofintM keys(KeyColors.begin(), KeyColors.end());
      arofintM g = MakeGradientColors(n - 1, keys, 3);
      g.resize(n, KeyColors[3]);
      if (!Interpolated) {
        const int s = std::clamp(StepCount, 2, 20);
        const arofintM copy = g;
        for (int i = 0; i < n; ++i) {
          const int c = std::min(s - 1, static_cast<int>(std::floor(static_cast<double>(i) / (n - 1) * s)));
          const int at = static_cast<int>(std::nearbyint(static_cast<double>(n - 1) * c / (s - 1)));
          g[i] = copy[std::clamp(at, 0, n - 1)];
        }
      }
      Colors = g;
      break;
    }
  }
}

void multigraph::ClearAllSeries() {
  for (ChartSeries* s : Series)
    if (s) s->Clear();
}

void multigraph::Rebuild() {
  const bool locked = ChartRepaintLocked;
  ChartRepaintLocked = true;
  const int n = std::max(0, Count);
  while (static_cast<int>(Series.size()) > n) {
    ChartSeries* s = Series.back();
    Series.pop_back();
    Owners().erase(s);
    if (s && s->Owner()) s->Owner()->RemoveSeries(s);
  }
  for (ChartSeries* s : Series) s->Clear();
  ComputeColors();
  for (int i = 0; i < n; ++i) {
    if (i >= static_cast<int>(Series.size())) {
      if (!chart) break;
      ChartSeries* s = chart->AddSeries(SeriesKind::Line);
      s->ErrorGates = true;
      s->AddValueList("StdError");
      s->AddValueList("StdError");
      s->NoMenu = true;
      s->CurveSet = 0;
      Owners()[s] = this;
      Series.push_back(s);
    }
    ChartSeries* s = Series[i];
    SeriesStyleFromText(s, SeriesStyle);
    s->Title = QString::number(i + 1);
    s->SeriesColor = UseLineColor ? LineColor : Colors[i];
    s->Pointer.Pen.Color = UseBorderColor ? BorderColor : Colors[i];
    s->Pointer.Color = UsePointerColor ? PointerColor : Colors[i];
    s->Pointer.Brush.Color = s->Pointer.Color;
  }
  if (chart) chart->OnCurveSetClick = [](ChartSeries& series) { ShowMultigraphSetup(series); };
  ChartRepaintLocked = locked;
  if (chart) chart->Repaint();
}

std::string multigraph::ParamsToText() const {
  const arofintM v = {KeyColors[0], KeyColors[1],    KeyColors[2], KeyColors[3], ConstColor,
                      UseLineColor, UsePointerColor, UseBorderColor, LineColor,  BorderColor,
                      PointerColor, ColorMode,       Interpolated, StepCount};
  return IntArrayToStr(v, "");
}

void multigraph::ParamsFromText(const std::string& text) {
  const arofintM v = StrToIntArray(text, 0);
  if (v.size() < 12) return;
  for (int k = 0; k < 4; ++k) KeyColors[k] = v[k];
  ConstColor = v[4];
  UseLineColor = v[5] != 0;
  UsePointerColor = v[6] != 0;
  UseBorderColor = v[7] != 0;
  LineColor = v[8];
  BorderColor = v[9];
  PointerColor = v[10];
  ColorMode = std::clamp(v[11], 0, 2);
  Interpolated = v.size() > 12 ? v[12] != 0 : true;
  StepCount = v.size() > 13 ? std::clamp(v[13], 2, 20) : 4;
}

void multigraph::SaveSettings(ChartSettingsStore& store, const std::string& Prefix) const {
  const std::string sec = Prefix + "_multigraph";
  store.WriteString(sec, "mgparams", ParamsToText());
  store.WriteString(sec, "seroptions", SeriesStyle);
}

void multigraph::LoadSettings(ChartSettingsStore& store, const std::string& Prefix) {
  const std::string sec = Prefix + "_multigraph";
  ParamsFromText(store.ReadString(sec, "mgparams", ""));
  SeriesStyle = store.ReadString(sec, "seroptions", SeriesStyle);
}

void ShowMultigraphSetup(ChartSeries& Series) {
  multigraph* set = multigraph::Of(&Series);
  if (!set) return;
  TsetMG dialog(set);
  dialog.LoadFromMultigraph();
  dialog.exec();
}
