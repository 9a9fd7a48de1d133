#include "charts/view_refresh.h"

#include <algorithm>
#include <cmath>

#include "charts/chart_inputs.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/ves_mt_plots.h"
#include "charts/view_state.h"
#include "charts/view_texts.h"
#include "charts/window_layout.h"
#include "core/ares_filter.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/station_misfit.h"
#include "core/undo.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

namespace {

int ProfileStationCount(const po& P) { return static_cast<int>(P.Profile.Stations.size()); }

int ChartCount(const po& P) { return std::clamp(P.ModelChartCount, 0, 3); }

// The model section of the layout, when its parameter slot is in use.
TModelSection* SectionInUse(po& P) { return LayoutSectionParams[0] >= 0 ? P.ModelSection : nullptr; }

template <class F>
void ForVisibleCharts(po& P, F f) {
  for (int i = 0; i < ChartCount(P); ++i)
    if (P.ModelCharts[i]) f(*P.ModelCharts[i], i);
}

int PlotCount(const po& P) { return std::clamp(P.CurvePlotCount, 0, 3); }

template <class F>
void ForVisiblePlots(po& P, F f) {
  for (int i = 0; i < PlotCount(P); ++i)
    if (P.CurvePlots[i]) f(*P.CurvePlots[i], i);
}

// The profile plots of the layout, with the data kind of each.
template <class F>
void ForProfileCharts(po& P, F f) {
  for (int k = 0; k < 2; ++k)
    if (P.ProfileCharts[k] && NthKindInUse(ProfileChartKinds, k) >= 0) f(*P.ProfileCharts[k]);
}

void SetPlotTitleColor(TMultiCurvePlot& c, bool active) {
  c.Title.Font.Color = active ? ChartRgb(255, 0, 0) : ChartRgb(0, 0, 255);
}

std::string MisfitText(double m) { return MisfitPercentText(m); }

// The chart of the current station has a red title, the others a blue one.
// A step that only moves the current station between the shown charts
// redraws nothing else, so a chart whose colour changes asks for its repaint.
void SetTitleColor(TModelChart& c, bool active) {
  const ChartColor colour = active ? ChartRgb(255, 0, 0) : ChartRgb(0, 0, 255);
  if (c.Title.Font.Color == colour) return;
  c.Title.Font.Color = colour;
  c.Repaint();
}

// The frequency-domain apparent resistivities of the chart's station on the
// left value axis: observed from AppResData, calculated from AppResCalc (only
// where the observed value of kind 0 is there). The series are always cleared
// first, so that a chart moved to a station without such values never keeps
// the curves of the station it showed before.
void FillAppResSeries(po& P, TModelChart& c, bool calculated) {
  auto& series = calculated ? c.AppResCalculatedSeries : c.AppResObservedSeries;
  for (ChartSeries* s : series)
    if (s) s->Clear();
  const int k = ModelChartDataKinds[0];
  if (!TimeDomain && k >= 0 && c.Station >= 0 && c.Station < ProfileStationCount(P)) {
    const StationData& st = P.Profile.Stations[c.Station];
    const ararofdoubleM& values = calculated ? st.AppResCalc : st.AppResData;
    if (st.AppResFilter > 999 && !values.empty()) {
      const auto& times = P.Profile.Times;
      const int R = std::min({static_cast<int>(series.size()), static_cast<int>(st.Data[k].size()),
                              static_cast<int>(values.size())});
      for (int r = 0; r < R; ++r) {
        if (!series[r]) continue;
        const int C = std::min(values[r].size(), times.size());
        for (int t = 0; t < C; ++t) {
          const double v = values[r][t];
          if (v == 0.0 || v == MissingValue) continue;
          if (calculated) {
            const auto& obs = st.Data[0];
            if (r >= static_cast<int>(obs.size()) || t >= static_cast<int>(obs[r].size()) ||
                obs[r][t] == MissingValue)
              continue;
          }
          series[r]->AddXY(times[t], v);
        }
      }
    }
  }
  for (size_t r = 0; r < series.size(); ++r) {
    ChartSeries* s = series[r];
    if (!s) continue;
    s->ShowInLegend = s->Count() > 0 && !(calculated && c.JoinedLegend);
    // With the joined legend the calculated curve follows its observed one.
    if (calculated && c.JoinedLegend && r < c.AppResObservedSeries.size() && c.AppResObservedSeries[r])
      s->SetActive(c.AppResObservedSeries[r]->Active());
  }
}


// Empties a section: no points, no triangles, no picture and no marks, so
// that nothing of an earlier line stays on the screen.
void EmptySection(TPseudoSection& s) {
  s.PointCount = 1;
  s.TriangleCount = 0;
  s.StationMarks.clear();
  s.StationMarkSeries->Clear();
  s.GridPointSeries->Clear();
  s.ImageSeries->Clear();
  s.ClearPicture();
  s.Repaint();
}

// Distance between a receiver's first point and the transmitter's first
// point; missing when either is not there or they coincide: a receiver
// without a separation has no place on the (logarithmic) receiver axis and
// its loop-type apparent resistivity would come out as 0.
double ReceiverSeparation(const StationData& st, int r) {
  const ABCDMNOParray& rx = st.Setup.Receivers;
  if (r < 0 || r >= static_cast<int>(rx.size()) || rx[r].RxGeometry.empty() || st.Setup.TxGeometry.empty())
    return MissingValue;
  const Complex a = rx[r].RxGeometry[0], b = st.Setup.TxGeometry[0];
  const double d = std::hypot(a.Re - b.Re, a.Im - b.Im);
  return d > 0.0 ? d : MissingValue;
}

struct SectionPoint {
  double x, y, value;
  bool stationFirst;  // the first value taken from its station
};

// The apparent resistivity of a loop-type frequency-domain set-up from the
// amplitude ratio v at period y0 and receiver distance d.
double LoopAppRes(double v, double y0, double d) {
  constexpr double mu0 = 4e-7 * 3.14159265358979323846;
  return 1.0 / (y0 * v * 4.0 / 2.0 / 3.14159265358979323846 / mu0 / (d * d));
}
}  // namespace

std::string ModelTableCaptionText(double Misfit) { return "Model table Err=" + MisfitText(Misfit) + "%"; }

void ShowMisfitTexts(po& P, int N) {
  if (N < 0 || N >= ProfileStationCount(P)) return;
  const double m = P.Profile.Stations[N].Misfit;
  CurrentMainWindow().SetStatusText(3, MisfitStatusText(m));
  CurrentMainWindow().SetModelTableCaption(ModelTableCaptionText(m) + CaptionPadding);
  SetModelTableWindowCaption(ModelTableCaptionText(m));
}

// The status bar's line on the current station, with its layer count.
void ShowStationStatus(po& P, int N) {
  if (N < 0 || N >= ProfileStationCount(P)) return;
  const StationData& st = P.Profile.Stations[N];
  std::string pos = std::fabs(st.Position) < 1e-6 ? "0" : FloatToStrFixed(st.Position, 0, true);
  CurrentMainWindow().SetStatusText(5, "Station: " + st.Title + ", position " + pos + ", " +
                                           std::to_string(st.Params[0].size()) + " layers");
}

void ShowStation(po& P, int N, bool Force) {
  const int n = ProfileStationCount(P);
  if (InversionBusy || n == 0 || N < 0 || N >= n || (!Force && N == P.CurrentStation)) return;
  StationData& st = P.Profile.Stations[N];
  const int lastLayer = static_cast<int>(st.Params[0].size()) - 1;
  P.CurrentLayer = std::clamp(P.CurrentLayer, 0, std::max(0, lastLayer));
  if (P.ActiveModelChart < 0) P.ActiveModelChart = 0;
  if (P.ActiveCurvePlot < 0) P.ActiveCurvePlot = 0;
  const int count = ChartCount(P);
  if (count > 0) P.ActiveModelChart = std::min(P.ActiveModelChart, count - 1);
  if (P.CurvePlotCount > 0) P.ActiveCurvePlot = std::min(P.ActiveCurvePlot, P.CurvePlotCount - 1);
  bool redraw = Force;
  if (count > 0 && P.ModelCharts[0]) {
    TModelChart* first = P.ModelCharts[0];
    TModelChart* last = P.ModelCharts[count - 1];
    if (last->Station < N) {
      for (int i = count - 1; i >= 0; --i) P.ModelCharts[i]->SetStation(N - (count - 1 - i));
      P.ActiveModelChart = count - 1;
      redraw = true;
    } else if (N < first->Station) {
      for (int i = 0; i < count; ++i) P.ModelCharts[i]->SetStation(N + i);
      P.ActiveModelChart = 0;
      redraw = true;
    } else {
      for (int i = 0; i < count; ++i)
        if (P.ModelCharts[i]->Station == N) P.ActiveModelChart = i;
    }
    ForVisibleCharts(P, [&](TModelChart& c, int i) { SetTitleColor(c, i == P.ActiveModelChart); });
  }
  bool redrawPlots = Force;
  const int plots = PlotCount(P);
  if (plots > 0 && P.CurvePlots[0]) {
    TMultiCurvePlot* first = P.CurvePlots[0];
    TMultiCurvePlot* last = P.CurvePlots[plots - 1];
    if (last->Station < N) {
      for (int i = plots - 1; i >= 0; --i) P.CurvePlots[i]->Station = N - (plots - 1 - i);
      P.ActiveCurvePlot = plots - 1;
      redrawPlots = true;
    } else if (N < first->Station) {
      for (int i = 0; i < plots; ++i) P.CurvePlots[i]->Station = N + i;
      P.ActiveCurvePlot = 0;
      redrawPlots = true;
    } else {
      for (int i = 0; i < plots; ++i)
        if (P.CurvePlots[i]->Station == N) P.ActiveCurvePlot = i;
    }
    ForVisiblePlots(P, [&](TMultiCurvePlot& c, int i) { SetPlotTitleColor(c, i == P.ActiveCurvePlot); });
  }
  ForProfileCharts(P, [&](TProfileChart& c) {
    c.HighlightStation(N);
    if (Force) c.Rebuild();
  });
  if (TModelSection* m = SectionInUse(P)) {
    m->SetMarkedStation(N);
    m->HighlightStation(N);
  }
  for (TPseudoSection* section : P.PseudoSections)
    if (section) section->DrawStationMarks(N);
  ShowVesPlot(P, N);
  if (count > 0 && P.ModelCharts[0]) {
    if (redraw) {
      ForVisibleCharts(P, [&](TModelChart& c, int) {
        // A station index beyond the last (fewer stations than charts) shows nothing.
        if (c.Station < 0 || c.Station >= n) return;
        c.SetStation(c.Station);
        for (int p : ModelChartParams)
          if (p >= 0) c.DrawModel(p, true);
        for (int l = 0; l < 2; ++l) {
          const int k = ModelChartDataKinds[l];
          if (k < 0) continue;
          c.FillObservedCurves(k);
          if (l == 0) FillAppResSeries(P, c, false);
          StationData& s = P.Profile.Stations[c.Station];
          if (!s.ResponseValid) Engine().StationForwardResponse(P, c.Station);
          c.FillCalculatedCurves(k, true);
          if (l == 0) FillAppResSeries(P, c, true);
        }
      });
      TModelChart& f = *P.ModelCharts[0];
      if (ModelChartDataKinds[0] >= 0 || ModelChartParams[0] >= 0) f.ScaleAxis(1);
      if (ModelChartDataKinds[1] >= 0 || ModelChartParams[1] >= 0) f.ScaleAxis(2);
      f.ScaleAxis(0);
      f.ScaleAxis(3);
    }
  }
  if (redrawPlots && plots > 0 && P.CurvePlots[0]) {
    ForVisiblePlots(P, [&](TMultiCurvePlot& c, int) {
      if (c.Station < 0 || c.Station >= n) return;
      c.SetStation(c.Station, false);
      for (int k : CurvePlotKinds) {
        if (k < 0) continue;
        c.UndoZoom();
        c.FillObservedCurves(k);
        if (!P.Profile.Stations[c.Station].ResponseValid) Engine().StationForwardResponse(P, c.Station);
        c.FillCalculatedCurves(k, true);
      }
    });
    TMultiCurvePlot& f = *P.CurvePlots[0];
    f.ScaleAxis(0);
    if (CurvePlotKinds[0] >= 0) f.ScaleAxis(1);
    if (CurvePlotKinds[1] >= 0) f.ScaleAxis(2);
  }
  if (P.ModelTable) {
    P.ModelTable->SelectStation(N);
    P.ModelTable->RebuildTableLayout();
  }
  P.CurrentStation = N;
  ForVisibleCharts(P, [&](TModelChart& c, int i) {
    if (i == P.ActiveModelChart)
      c.ShowLayerCursor(P.TableRow, P.CurrentLayer);
    else if (c.CursorSeries)
      c.CursorSeries->SetActive(false);
  });
  UndoPush(P);
  // A line inversion moves on through here: the next station's inversion
  // reads the charts as they now show that station.
  CaptureWindowInputs(P);
  ShowMisfitTexts(P, N);
  ShowStationStatus(P, N);
}

void SetupViewsForLine(po& P) {
  for (TPseudoSection* section : P.PseudoSections)
    if (section) EmptySection(*section);
  // No layer edit yet on the new line: no layer cursor until one happens.
  P.CurrentLayer = -1;
  P.TableRow = -1;
  if (!P.ModelTable) {
    BuildWindowLayout(P, ProgramStyle);
    return;  // the layout ends with this procedure itself
  }
  P.ModelTable->SetProfileData();
  if (HoldSettings) DataTableViewFromText(P.ModelTable, ModelTableView);
  for (TModelChart* c : P.ModelCharts)
    if (c) c->SetProfileData();
  for (TMultiCurvePlot* c : P.CurvePlots)
    if (c) c->SetProfileData();
  if (P.ModelChartCount != 0) SetStationChartCount(P, P.ModelChartCount);
  if (P.CurvePlotCount != 0) SetCurvePlotCount(P, P.CurvePlotCount);
  P.CurrentStation = 0;
  P.ActiveCurvePlot = 0;
  P.ActiveModelChart = 0;
  for (int i = 0; i < 3; ++i) {
    if (P.ModelCharts[i]) {
      P.ModelCharts[i]->Station = i;
      if (HoldSettings) StationChartFrameFromText(P.ModelCharts[i], ModelChartView);
    }
    if (P.CurvePlots[i]) P.CurvePlots[i]->Station = i;
  }
  for (int k = 0; k < 2; ++k) {
    const int kind = NthKindInUse(PseudoSectionKinds, k);
    if (!P.PseudoSections[k] || kind < 0) continue;
    P.PseudoSections[k]->DataIndex = kind;
    P.PseudoSections[k]->LoadSettings();
    if (HoldSettings) {
      PseudoSectionFrameFromText(P.PseudoSections[k], PseudoSectionStyleView);
      PseudoSectionScaleFromText(P.PseudoSections[k], PseudoSectionViews[kind]);
    }
  }
  if (ProfileStationCount(P) >= 2) {
    for (int kind : PseudoSectionKinds)
      if (kind >= 0) FillPseudoSection(P, kind, 0, 0);
    if (!LayoutStepDone()) return;
    for (int k = 0; k < 2; ++k) {
      const int kind = NthKindInUse(ProfileChartKinds, k);
      if (!P.ProfileCharts[k] || kind < 0) continue;
      P.ProfileCharts[k]->Kind = kind;
      P.ProfileCharts[k]->LoadSettings();
      if (HoldSettings) {
        ProfileChartFrameFromText(P.ProfileCharts[k], ProfileChartStyleView);
        ProfileChartCurvesFromText(P.ProfileCharts[k], ProfileChartViews[kind]);
      }
      P.ProfileCharts[k]->SetProfileData();
      P.ProfileCharts[k]->Rebuild();
    }
    if (!LayoutStepDone()) return;
  }
  if (TModelSection* m = SectionInUse(P)) {
    const int j = LayoutSectionParams[0];
    if (!LineSwitching) {
      m->LogScale = !ParamLinearScale[j];
      m->ParamIndex = j;
      const bool linked = m->LinkedPseudoSection() != -1;
      // The models' own colour scale: the data's apparent resistivities
      // cover a far narrower range than the models fitted to them, and on
      // the pseudo-section's levels most cells would saturate. Taking that
      // scale stays the user's choice (the setup's "ColorBar").
      m->JoinedLevelScale = false;
      m->SharedMargins = linked;
    }
    m->ParamIndex = j;
    m->LoadSettings();
    if (HoldSettings) {
      ModelSectionFrameFromText(m, SectionStyleView);
      if (m->ParamIndex >= 0 && m->ParamIndex < 5) ModelSectionScaleFromText(m, ModelSectionViews[m->ParamIndex]);
      const int line = P.Profile.CurrentLine;
      m->MaxDepth = line >= 0 && line < static_cast<int>(LineViewStates.size()) ? LineViewStates[line].Re
                                                                                  : MissingValue;
    }
    m->SetProfileData(P.Profile);
    m->LoadBackground(P.Profile.CurrentLine);
    m->SetMarkedStation(0);
    if (!LayoutStepDone()) return;
  }
  P.CurrentStation = -1;
  ShowStation(P, 0, true);
}

namespace {

// The observed curves of the station charts that show the current station.
void RefillCurrentObservedCurves(po& P) {
  ForVisibleCharts(P, [&](TModelChart& c, int) {
    if (c.Station != P.CurrentStation) return;
    for (int k : ModelChartDataKinds)
      if (k >= 0) c.FillObservedCurves(k);
  });
}

}  // namespace

void RefreshCurves(po& P) {
  if (ProfileStationCount(P) >= 2) {
    for (int kind : PseudoSectionKinds)
      if (kind >= 0) FillPseudoSection(P, kind, -1, 0);
    ForProfileCharts(P, [](TProfileChart& c) { c.Rebuild(); });
  }
  ShowStation(P, P.CurrentStation, true);
  RefillCurrentObservedCurves(P);
}

// The models changed, the data did not: the pseudo-sections stay as they are.
void RefreshSections(po& P) {
  if (ProfileStationCount(P) >= 2) ForProfileCharts(P, [](TProfileChart& c) { c.Rebuild(); });
  ShowStation(P, P.CurrentStation, true);
  RefillCurrentObservedCurves(P);
  RescaleModelSection(P);
}

void ModelsReplaced(po& P) {
  const int n = ProfileStationCount(P);
  for (int i = 0; i < n; ++i) {
    // Not only the shown stations: an export or the line's profile charts
    // read every station's misfit and curves.
    P.Profile.Stations[i].ResponseValid = false;
    Engine().StationForwardResponse(P, i);
    // The copies that tell a later edit from this state follow the new models.
    ModelChangedSinceResponse(P, i);
    RedrawCalculatedCurves(P, i);
  }
  if (P.ModelTable) P.ModelTable->RebuildTableLayout();
  // The forced show redraws the station charts' models and spans their axes
  // over them; the section takes its colour scale from the new models.
  RefreshSections(P);
}

void RescaleModelSection(po& P) {
  if (TModelSection* m = SectionInUse(P)) m->RescaleToModels();
}

void RedrawCalculatedCurves(po& P, int N) {
  ForVisibleCharts(P, [&](TModelChart& c, int) {
    if (c.Station != N) return;
    for (int l = 0; l < 2; ++l) {
      const int k = ModelChartDataKinds[l];
      if (k < 0) continue;
      c.FillCalculatedCurves(k, false);
      if (l == 0) FillAppResSeries(P, c, true);
    }
  });
  ForVisiblePlots(P, [&](TMultiCurvePlot& c, int) {
    if (c.Station != N) return;
    for (int k : CurvePlotKinds)
      if (k >= 0) c.FillCalculatedCurves(k, false);
  });
  ForProfileCharts(P, [&](TProfileChart& c) { c.UpdateCalculatedAtStation(N); });
  ShowVesPlot(P, N);
}

void RedrawAllDataWindows(po& P, int Kind, bool ObservedOnly) {
  ForVisiblePlots(P, [&](TMultiCurvePlot& c, int) {
    for (int j = 0; j < 2; ++j) {
      const int k = CurvePlotKinds[j];
      if (k < 0 || (Kind != -1 && k != Kind)) continue;
      c.FillObservedCurves(k);
      if (!ObservedOnly) c.FillCalculatedCurves(k, true);
    }
  });
  ForProfileCharts(P, [&](TProfileChart& c) {
    if (Kind == -1 || c.Kind == Kind) c.RedrawGraphs();
  });
  ForVisibleCharts(P, [&](TModelChart& c, int) {
    for (int j = 0; j < 2; ++j) {
      const int k = ModelChartDataKinds[j];
      if (k < 0 || (Kind != -1 && k != Kind)) continue;
      c.FillObservedCurves(k);
      if (!ObservedOnly) c.FillCalculatedCurves(k, true);
    }
  });
  if (ObservedOnly) return;
  // A weight change alone leaves the sections as they are; changed values refill them.
  for (int k = 0; k < 2; ++k) {
    const int kind = NthKindInUse(PseudoSectionKinds, k);
    if (P.PseudoSections[k] && kind >= 0 && (Kind == -1 || Kind == kind)) FillPseudoSection(P, kind, -1, 0);
  }
}

void FillPseudoSection(po& P, int Kind, int Receiver, int Mode) {
  if (Kind < 0 || Kind > 1) return;
  const auto& stations = P.Profile.Stations;
  const arofdoubleM& times = P.Profile.Times;
  const bool loopConversion = Kind == 0 && !TimeDomain && !stations.empty() &&
                              (stations[0].Setup.Mode == 98 || stations[0].Setup.Mode == 99);
  if (DataKindCurveMode[Kind] != 2) {
    Receiver = 0;
    Mode = DataKindCurveMode[Kind];
  }
  TPseudoSection* section = nullptr;
  for (TPseudoSection* s : P.PseudoSections)
    if (s && s->DataIndex == Kind) section = s;
  if (!section) return;
  TPseudoSection& s = *section;
  s.TrimMode = 2;
  if (Receiver == -1) Receiver = s.Channel;
  const int oldCount = s.PointCount;
  s.PointCount = 1;
  s.StationMarks.clear();
  s.Channel = Receiver;
  s.ShownChannel = Receiver;
  s.CurveMode = Mode;
  s.ResetImage();
  if (s.UserMax == MissingValue) s.LogScale = DataKindScale[Kind] == 0;

  const bool appResEligible = !TimeDomain && !AresFilter.Responses.empty() && Kind == 0 && DisplayAppResInFD;
  bool fromAppRes = appResEligible;
  const bool timeLayout = times.size() >= 2 || P.Profile.ReceiverAbscissas.size() == 1;
  std::vector<SectionPoint> points;
  int receiverTotal = 0;
  double lastPosition = -std::numeric_limits<double>::infinity();
  // More stations than pixel columns: one station per column of the plot
  // adds points (the others would be painted over by their neighbours), so
  // that the picture costs what its pixels do, not what the line holds.
  double minStep = 0.0;
  {
    const int columns = s.PlotRect().isEmpty() ? s.width() : s.PlotRect().width();
    if (columns > 0 && static_cast<int>(stations.size()) > columns) {
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (const StationData& st : stations)
        if (std::isfinite(st.Position)) {
          lo = std::min(lo, st.Position);
          hi = std::max(hi, st.Position);
        }
      if (hi > lo) minStep = (hi - lo) / columns;
    }
  }
  for (const StationData& st : stations) {
    s.StationMarks.push_back({st.Position, times.empty() ? 1.0 : times[0]});
    // Along the line only: a station at or before the last one used adds no points.
    if (!(st.Position > lastPosition)) continue;
    if (minStep > 0.0 && st.Position < lastPosition + minStep) continue;
    lastPosition = st.Position;
    if (fromAppRes && st.AppResData.empty()) fromAppRes = false;
    const ararofdoubleM& rows = fromAppRes ? st.AppResData : st.Data[Kind];
    const bool convert = loopConversion && !fromAppRes;
    bool first = true;
    auto take = [&](double y, double v, double y0, double d) {
      if (v == MissingValue) return;
      if (convert) v = LoopAppRes(v, y0, d);
      // A value that gives no number has no place in the section.
      if (!std::isfinite(v) || !std::isfinite(y)) return;
      points.push_back({st.Position, y, v, first});
      first = false;
    };
    if (timeLayout) {
      if (Receiver < 0 || Receiver >= static_cast<int>(rows.size())) continue;
      const arofdoubleM& values = rows[Receiver];
      const double d = convert ? ReceiverSeparation(st, Receiver) : 0.0;
      if (convert && d == MissingValue) continue;
      double lastTime = 0.0;
      bool anyTime = false;
      for (size_t t = 0; t < values.size() && t < times.size(); ++t) {
        if (values[t] == MissingValue) continue;
        // Repeated channels of several sweeps: one value per time.
        if (anyTime && times[t] < 1.01 * lastTime) continue;
        const size_t before = points.size();
        take(times[t], values[t], times[t], d);
        if (points.size() > before) {
          lastTime = times[t];
          anyTime = true;
        }
      }
    } else {
      receiverTotal += static_cast<int>(st.Data[0].size());
      for (size_t r = 0; r < rows.size(); ++r) {
        const double d = ReceiverSeparation(st, static_cast<int>(r));
        if (d == MissingValue) continue;
        for (size_t t = 0; t < rows[r].size() && t < times.size(); ++t) take(d, rows[r][t], times[t], d);
      }
    }
  }
  s.LeftAxis().TitleCaption = timeLayout ? ChannelAxisCaption() : QString("chn");

  // At most about 2000 points: every c-th value, and each station's first.
  const int n = timeLayout ? static_cast<int>(points.size()) : receiverTotal;
  const int c = n <= 2000 ? 1 : static_cast<int>(std::ceil(n / 2000.0));
  bool moved = false;
  int running = 0;
  for (const SectionPoint& p : points) {
    ++running;
    if (p.stationFirst || running % c == 0) moved = s.AddPoint(p.x, p.y, p.value, false) || moved;
  }
  if (s.PointCount - 1 < 5) {
    EmptySection(s);
    s.ImageVisible = true;
    return;
  }
  const bool rebuild = s.PointCount != oldCount || moved || s.TriangleCount == 0;
  s.Triangulate(rebuild);
  s.ComputeLevels();
  // The contours are drawn by the layout that follows, over the points
  // mapped onto the axes (drawn here first, they would be drawn over the
  // unmapped points and replaced at once).
  s.RenderWithStationMarks();
  s.ImageVisible = true;
  s.ResetImage();
  s.SetValueUnit(appResEligible || loopConversion ? AppResCaption() : DataKindCaption(Kind));
}

void RecalcStation(po& P, int N, bool Redraw, bool DrawFlag, bool Recompute, bool Rescale) {
  if (N < 0 || N >= ProfileStationCount(P)) return;
  bool changed = true;
  if (Recompute) {
    changed = ModelChangedSinceResponse(P, N);
    if (changed) {
      // Shown or not: the misfit of a station off the screen is still read
      // (the profile charts, a report), and the copies above now say its
      // response is up to date.
      Engine().StationForwardResponse(P, N);
      if (N == P.CurrentStation) ShowMisfitTexts(P, N);
      RedrawCalculatedCurves(P, N);
    }
  } else {
    if (N == P.CurrentStation) ShowMisfitTexts(P, N);
    RedrawCalculatedCurves(P, N);
  }
  if (!changed && !Redraw) return;
  if (P.ModelTable && P.ModelTable->Station == N) P.ModelTable->RebuildTableLayout();
  // A split, merge or delete, and their undo and redo, change the layer
  // count the status bar gives; a running inversion has the bar for its
  // progress.
  if (N == P.CurrentStation && !InversionBusy && !InversionInProgress) ShowStationStatus(P, N);
  if (TModelSection* m = SectionInUse(P)) m->DrawStationColumn(N);
  ForVisibleCharts(P, [&](TModelChart& c, int i) {
    if (c.Station != N) return;
    for (int p : ModelChartParams)
      if (p >= 0) c.DrawModel(p, DrawFlag);
    if (Rescale) {
      c.ScaleAxis(0);
      if (ModelChartParams[0] >= 0) c.ScaleAxis(1);
      if (ModelChartParams[1] >= 0) c.ScaleAxis(2);
    }
    if (i == P.ActiveModelChart) c.ShowLayerCursor(P.TableRow, P.CurrentLayer);
  });
}

void EditLayerValue(po& P, int S, int F, EditMode Mode, int L, const arofdoubleM& NewValues) {
  const int g = Mode == WChangeThickness ? 1 : Mode == WChangeDepth ? 2 : 0;
  if (S != P.CurrentStation) ShowStation(P, S, false);
  if (F < 0 || F > 4 || L < 0 || S < 0 || S >= ProfileStationCount(P)) return;
  P.TableRow = F;
  P.CurrentLayer = L;
  bool changed = false;
  const int last = EditLayersBelow ? static_cast<int>(NewValues.size()) - 1 : L;
  for (int i = L; i <= last && i < static_cast<int>(NewValues.size()); ++i)
    changed = Engine().SetLayerValue(P, S, F, g, i, NewValues[i]) || changed;
  if (changed) {
    // A chart drag clears ModelEdited before it reports (its release
    // recomputes); the table sets it, so a typed value recomputes at once.
    if ((ModelEdited && !SuspendRecalc) || (SuspendRecalc && ModelChangedSinceResponse(P, S))) {
      Engine().StationForwardResponse(P, S);
      if (S == P.CurrentStation) ShowMisfitTexts(P, S);
      RedrawCalculatedCurves(P, S);
    }
    if (P.ModelTable)
      for (int i = L; i <= last; ++i) P.ModelTable->RedrawEditedCells(F, g, i);
    const int a = std::clamp(P.ActiveModelChart, 0, 2);
    if (TModelChart* c = P.ModelCharts[a];
        c && (F == ModelChartParams[0] || F == ModelChartParams[1] || g > 0)) {
      for (int i = L; i <= last; ++i) c->UpdateModelLayer(F, g, i);
      // During a drag the axes stay put (the element follows the pointer); the
      // release rescales them.
      if (MouseReleased) {
        if (g > 0)
          c->ScaleAxis(0);
        else {
          if (ModelChartParams[0] >= 0) c->ScaleAxis(1);
          if (ModelChartParams[1] >= 0) c->ScaleAxis(2);
        }
      }
      c->ShowLayerCursor(P.TableRow, P.CurrentLayer);
    }
    if (TModelSection* m = SectionInUse(P)) {
      if (g > 0)
        m->RedrawEditedCells(S, g, L);
      else if (F == m->ParamIndex && EditLayersBelow)
        m->DrawStationColumn(S);
      else if (F == m->ParamIndex)
        m->RedrawEditedCells(S, 0, L);
    }
  } else if (P.ModelTable) {
    P.ModelTable->RedrawEditedCells(F, g, L);
  }
  if (MouseReleased) UndoPush(P);
}

void QtViewServices::ShowStation(po& P, int Station, bool Force) { ::ShowStation(P, Station, Force); }
void QtViewServices::RecalcStation(po& P, int Station, bool Redraw, bool StairsFlag, bool Recompute,
                                   bool RescaleAxes) {
  ::RecalcStation(P, Station, Redraw, StairsFlag, Recompute, RescaleAxes);
}
void QtViewServices::RefreshSections(po& P) { ::RefreshSections(P); }
void QtViewServices::ModelsReplaced(po& P) { ::ModelsReplaced(P); }
void QtViewServices::RefreshCurves(po& P) { ::RefreshCurves(P); }
void QtViewServices::RedrawCalculatedCurves(po& P, int Station) { ::RedrawCalculatedCurves(P, Station); }
void QtViewServices::RedrawAllDataWindows(po& P, int Kind, bool Flag) {
  ::RedrawAllDataWindows(P, Kind, Flag);
}
void QtViewServices::BuildWindowLayout(po& P, int Style) { ::BuildWindowLayout(P, Style); }
void QtViewServices::ClearWindowLayout(po& P) {
  // The windows close whatever their geometry's note meets: a geometry left
  // unwritten only costs the next start its places.
  WithoutThrowing("saving the window layout", [] { SaveWindowLayout(); });
  ::ClearWindowLayout(P);
}
void QtViewServices::SetupViewsForLine(po& P) { ::SetupViewsForLine(P); }
void QtViewServices::CaptureViewSettings(po& P) { ::CaptureViewSettings(P); }
void QtViewServices::SaveLineViewState(po& P, int Line) {
  // Without a shown model section the line keeps at least its station.
  if (!::SaveLineViewState(P, Line)) ViewServices::SaveLineViewState(P, Line);
}
void QtViewServices::SetChartStation(po& P, int Slot, int Station) {
  if (Slot >= 0 && Slot < 3 && P.ModelCharts[Slot]) P.ModelCharts[Slot]->SetStation(Station);
}
