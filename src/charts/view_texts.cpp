/*
 * Turns the look of the sections, charts and model table into single-line texts and reads them
 * back. A writer joins its fields with a quote character, and the matching reader takes them by
 * position, so both must change together. Readers parse into locals through Fields and touch the
 * view only after the checks pass, so a refused text leaves it as it was. Null views give an empty
 * text, which the readers refuse. The capture functions at the end run the writers on the current
 * views and store the results in the global settings, and SaveLineViewState keeps a small per-line
 * record beside them.
 */
#include "charts/view_texts.h"

#include <optional>
#include <vector>

#include "chartkit/chart_text.h"
#include "chartkit/curve_set.h"
#include "chartkit/style_text.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/profile_chart.h"
#include "charts/table_colors.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/station_data.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

namespace {

// Join does not escape this character, so a field's own text (palette, axis, font, series) must
// not contain it; otherwise the later fields would shift.
constexpr char kSep = '"';

// With trailing set, {a, b} becomes a"b", which Fields splits into three fields, the last one
// empty. Readers ask for a minimum count, so the extra field does no harm.
std::string Join(const std::vector<std::string>& fields, bool trailing = false) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += kSep;
    out += fields[i];
  }
  if (trailing) out += kSep;
  return out;
}

std::string Flag(bool v) { return v ? "1" : "0"; }
std::string Int(long long v) { return std::to_string(v); }
// The asterisk is the mark that Fields::Limit turns back into MissingValue, so an unset limit
// survives the round trip.
std::string Limit(double v) { return IsMissing(v) ? "*" : FloatToStrFixed(v, 3, true); }
std::string Real(double v) { return StyleRealText(v); }
std::string Font(const ChartFont& f) { return FontToStr(ToFontRecord(f)); }
// A missing series still takes up an empty field, which keeps the positions of the fields after
// it.
std::string Series(const ChartSeries* s) { return s ? SeriesStyleToText(*s) : std::string(); }

// The fields of a text, read strictly: every accessor marks the whole text
// bad when its field is missing or not of its form.
class Fields {
 public:
  // Splits at each separator, so n separators give n + 1 fields and an empty text gives one empty
  // field. More fields than needed are accepted, fewer mark the text bad.
  Fields(const std::string& text, size_t need) {
    size_t start = 0;
    for (;;) {
      const size_t at = text.find(kSep, start);
      f_.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
      if (at == std::string::npos) break;
      start = at + 1;
    }
    ok_ = f_.size() >= need;
  }
  bool ok() const { return ok_; }
  size_t Count() const { return f_.size(); }
  const std::string& Text(size_t i) {
    // Static because a reference is returned; it must outlive the call when the index is past the
    // end.
    static const std::string empty;
    if (i >= f_.size()) {
      ok_ = false;
      return empty;
    }
    return f_[i];
  }
  int Integer(size_t i) {
    const auto v = StyleIntField(Text(i));
    // The parsed number is range-checked before narrowing, so a value too large for int marks the
    // text bad instead of wrapping.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) {
      ok_ = false;
      return 0;
    }
    return static_cast<int>(*v);
  }
  // A flag takes the value's low byte.
  bool Flag(size_t i) { return (Integer(i) & 0xFF) != 0; }
  // A limit: "*" is the missing value; any other text must be a number.
  double Limit(size_t i) {
    const std::string& t = Text(i);
    if (t == "*") return MissingValue;
    double v = 0;
    if (t.empty() || !ParseNumber(t, v)) {
      ok_ = false;
      return MissingValue;
    }
    return v;
  }
  // Accepts "*" like a limit does. A caller that needs a real number has to test the result with
  // IsMissing, as ModelSectionFrameFromText does.
  double Real(size_t i) { return Limit(i); }
  // The base font is handed to the parser as its default and is returned unchanged for an empty
  // field. Only an absent field marks the text bad here.
  ChartFont Font(size_t i, const ChartFont& base) {
    ChartFont f = base;
    const std::string& t = Text(i);
    if (!t.empty()) FromFontRecord(StrToFont(t, ToFontRecord(base)), f);
    return f;
  }
  // An axis field must read completely.
  const std::string& Axis(size_t i) {
    const std::string& t = Text(i);
    if (!AxisSettingsTextValid(t)) ok_ = false;
    return t;
  }
  // A series field may be empty (no such series when written); otherwise it
  // must be a complete text for a series of that kind.
  const std::string& SeriesText(size_t i, const ChartSeries* s) {
    const std::string& t = Text(i);
    // Without a series to check against, a non-empty text passes, since ApplySeries will ignore it
    // anyway.
    if (!t.empty() && s && !SeriesStyleTextApplies(*s, t)) ok_ = false;
    return t;
  }
  // A curve-set parameter text of at least 12 integers.
  const std::string& Params(size_t i) {
    const std::string& t = Text(i);
    if (StrToIntArray(t, 0).size() < 12) ok_ = false;
    return t;
  }

 private:
  std::vector<std::string> f_;
  bool ok_ = true;
};

// The text is read first and the automatic flags are set afterwards, because the text may carry
// its own. With automatic true the axis scales itself to the data again; with false the stored
// state stands.
void ApplyAxis(ChartAxis& axis, const std::string& text, bool automatic) {
  AxisSettingsFromText(axis, text, true);
  if (automatic) axis.Automatic = axis.AutomaticMinimum = axis.AutomaticMaximum = true;
}

void ApplySeries(ChartSeries* s, const std::string& text) {
  // An empty text means that the series did not exist when the text was written, so the present
  // style is kept.
  if (s && !text.empty()) SeriesStyleFromText(s, text);
}

// Margins in the text's order left, top, right, bottom.
template <class C>
std::vector<std::string> MarginFields(const C* c) {
  // MarginPixels numbers the sides left 0, right 1, top 2, bottom 3, hence the index order 0, 2,
  // 1, 3.
  return {Int(c->MarginPixels(0)), Int(c->MarginPixels(2)), Int(c->MarginPixels(1)), Int(c->MarginPixels(3))};
}

}  // namespace

// ---- pseudo-section ----

std::string PseudoSectionScaleToText(const TPseudoSection* c) {
  if (!c) return {};
  // Writes 18 fields, numbered 0 to 17 in the reader. A new field belongs at the end, as one
  // inserted earlier would make stored texts read wrongly.
  return Join({Limit(c->UserMax), Limit(c->UserMin), Flag(c->UseUserLimits), Flag(c->JoinedLevelScale),
               c->FillPalette.ToText(), c->IsolinePalette.ToText(), Int(c->NumLevels), Flag(c->DrawGrid),
               Flag(c->ColorBarVisible), Flag(c->LinesVisible), Flag(c->IsolineLabelsVisible),
               IntArrayToStr(c->IsoColors, ""), IntArrayToStr(c->FillColors, ""),
               BoolArrayToStr(c->LevelVisible, ""), FloatArrayToStr(c->Levels, "", 3, true),
               Flag(c->LevelsFixed), Flag(c->SmoothMode), Flag(c->LogScale)});
}

bool PseudoSectionScaleFromText(TPseudoSection* c, const std::string& text) {
  if (!c || text.empty()) return false;
  // Asks for 17 fields, not 18, so that texts without the final scale field are still accepted.
  Fields f(text, 17);
  const double upper = f.Limit(0), lower = f.Limit(1);
  const bool user = f.Flag(2), joined = f.Flag(3);
  const std::string pal = f.Text(4), ipal = f.Text(5);
  const int levels = f.Integer(6);
  const bool grid = f.Flag(7), bar = f.Flag(8), lines = f.Flag(9), labels = f.Flag(10);
  const std::string iso = f.Text(11), fill = f.Text(12), vis = f.Text(13), vals = f.Text(14);
  const bool fixed = f.Flag(15), smooth = f.Flag(16);
  // The scale follows in field 17. A text without it (written before) takes
  // the data kind's scale: with user limits set nothing else would decide,
  // and the section came back linear where it was shown logarithmic.
  const bool kindLog = c->DataIndex >= 0 && c->DataIndex < 2 && DataKindScale[c->DataIndex] == 0;
  // With 17 fields and DataIndex 0, the section becomes logarithmic when DataKindScale[0] is 0. A
  // section whose index is neither 0 nor 1 becomes linear.
  const bool log = f.Count() > 17 ? f.Flag(17) : kindLog;
  // The last point of refusal: ok() gathers the failures of the reads above, so a new field must
  // be read before this line. Level counts from 1 to 1000 pass.
  if (!f.ok() || levels < 1 || levels > 1000) return false;
  c->UserMax = upper;
  c->UserMin = lower;
  c->UseUserLimits = user;
  c->JoinedLevelScale = joined;
  c->FillPalette.FromText(pal);
  c->IsolinePalette.FromText(ipal);
  c->NumLevels = levels;
  c->DrawGrid = grid;
  c->ColorBarVisible = bar;
  c->LinesVisible = lines;
  c->IsolineLabelsVisible = labels;
  c->IsoColors = StrToIntArray(iso, 0);
  c->FillColors = StrToIntArray(fill, 0);
  c->LevelVisible = StrToBoolArray(vis, 0);
  c->Levels = StrToFloatArray(vals, 0);
  c->LevelsFixed = fixed;
  c->SmoothMode = smooth;
  c->LogScale = log;
  return true;
}

std::string PseudoSectionFrameToText(TPseudoSection* c) {
  if (!c) return {};
  // Margins fill fields 0 to 3, so the entries inserted below start at field 4.
  std::vector<std::string> f = MarginFields(c);
  f.insert(f.end(), {Flag(c->AxisBehind), Flag(c->DrawGrid), AxisSettingsToText(c->LeftAxis()),
                     AxisSettingsToText(c->BottomAxis()), Series(c->StationMarkSeries),
                     Series(c->GridPointSeries), Font(c->AxisFont)});
  return Join(f);
}

bool PseudoSectionFrameFromText(TPseudoSection* c, const std::string& text) {
  if (!c || text.empty()) return false;
  Fields f(text, 11);
  const int l = f.Integer(0), t = f.Integer(1), r = f.Integer(2), b = f.Integer(3);
  const bool behind = f.Flag(4), grid = f.Flag(5);
  const std::string left = f.Axis(6), bottom = f.Axis(7);
  const std::string marks = f.SeriesText(8, c->StationMarkSeries), points = f.SeriesText(9, c->GridPointSeries);
  const ChartFont font = f.Font(10, c->AxisFont);
  if (!f.ok()) return false;
  // SetMarginPixels takes left, right, top, bottom, while the text holds left, top, right, bottom;
  // passing the fields in text order would swap top and right.
  c->SetMarginPixels(l, r, t, b);
  c->AxisBehind = behind;
  // The grid flag is also part of the scale text, so when both texts are applied the later one
  // decides.
  c->DrawGrid = grid;
  // Both axes return to automatic scaling whatever the text says, so the extents of the data shown
  // at saving time do not stay in force.
  ApplyAxis(c->LeftAxis(), left, true);
  ApplyAxis(c->BottomAxis(), bottom, true);
  ApplySeries(c->StationMarkSeries, marks);
  ApplySeries(c->GridPointSeries, points);
  c->AxisFont = font;
  return true;
}

// ---- model section ----

std::string ModelSectionScaleToText(const TModelSection* c) {
  if (!c) return {};
  // Writes eight fields and a closing separator, so the reader sees nine and uses the first eight.
  return Join({Limit(c->UserMax), Limit(c->UserMin), Flag(c->UseUserLimits), Flag(c->JoinedLevelScale),
               Flag(c->SharedMargins), Flag(c->LogScale), c->Palette.ToText(), Int(c->NumLevels)},
              true);
}

bool ModelSectionScaleFromText(TModelSection* c, const std::string& text) {
  if (!c || text.empty()) return false;
  Fields f(text, 8);
  const double upper = f.Limit(0), lower = f.Limit(1);
  const bool user = f.Flag(2), joined = f.Flag(3), shared = f.Flag(4), log = f.Flag(5);
  const std::string pal = f.Text(6);
  const int levels = f.Integer(7);
  if (!f.ok() || levels < 1 || levels > 1000) return false;
  c->UserMax = upper;
  c->UserMin = lower;
  c->UseUserLimits = user;
  c->JoinedLevelScale = joined;
  c->SharedMargins = shared;
  c->LogScale = log;
  c->Palette.FromText(pal);
  c->NumLevels = levels;
  // Set after the palette text is read, so that the step count follows the level count and not the
  // palette's own text. Ten levels give eleven steps, since n boundaries separate n + 1 colours.
  c->Palette.StepCount = levels + 1;
  return true;
}

std::string ModelSectionFrameToText(TModelSection* c) {
  if (!c) return {};
  std::vector<std::string> f = MarginFields(c);
  // Fields 4 to 12 follow the four margins, which makes the 13 that the reader demands.
  f.insert(f.end(), {Flag(c->AxisBehind), Flag(c->DrawLabels), Flag(c->DrawBorder), Real(c->ColumnWidthPercent),
                     AxisSettingsToText(c->LeftAxis()), AxisSettingsToText(c->BottomAxis()),
                     Series(c->StationMarks), Font(c->MarksFont), Font(c->AxisFont)});
  return Join(f);
}

bool ModelSectionFrameFromText(TModelSection* c, const std::string& text) {
  if (!c || text.empty()) return false;
  Fields f(text, 13);
  const int l = f.Integer(0), t = f.Integer(1), r = f.Integer(2), b = f.Integer(3);
  const bool behind = f.Flag(4), labels = f.Flag(5), border = f.Flag(6);
  const double width = f.Real(7);
  const std::string left = f.Axis(8), bottom = f.Axis(9);
  const std::string marks = f.SeriesText(10, c->StationMarks);
  const ChartFont marksFont = f.Font(11, c->MarksFont), axisFont = f.Font(12, c->AxisFont);
  // The width is read with the rules of a limit, so an asterisk would get through ok(); a missing
  // column width is refused here.
  if (!f.ok() || IsMissing(width)) return false;
  c->SetMarginPixels(l, r, t, b);
  c->AxisBehind = behind;
  c->DrawLabels = labels;
  c->DrawBorder = border;
  c->ColumnWidthPercent = width;
  ApplyAxis(c->LeftAxis(), left, true);
  ApplyAxis(c->BottomAxis(), bottom, true);
  ApplySeries(c->StationMarks, marks);
  c->MarksFont = marksFont;
  c->AxisFont = axisFont;
  return true;
}

// ---- profile plot ----

std::string ProfileChartCurvesToText(const TProfileChart* c) {
  if (!c) return {};
  // The axis accessor needs a non-const chart; the axis is only read to make its text.
  auto* chart = const_cast<TProfileChart*>(c);
  return Join({c->ObservedFamily.ParamsToText(), c->CalculatedFamily.ParamsToText(),
               AxisSettingsToText(chart->LeftAxis())});
}

bool ProfileChartCurvesFromText(TProfileChart* c, const std::string& text) {
  if (!c || text.empty()) return false;
  Fields f(text, 3);
  // Params demands at least 12 integers in both family texts, so a truncated one is refused before
  // either family changes.
  const std::string observed = f.Params(0), calculated = f.Params(1), left = f.Axis(2);
  if (!f.ok()) return false;
  c->ObservedFamily.ParamsFromText(observed);
  c->CalculatedFamily.ParamsFromText(calculated);
  // The value axis keeps the automatic flags and limits of the text, unlike the bottom axis in
  // ProfileChartFrameFromText, which is always made automatic.
  ApplyAxis(c->LeftAxis(), left, false);
  return true;
}

std::string ProfileChartFrameToText(TProfileChart* c) {
  if (!c) return {};
  return Join({Flag(c->DrawObserved), Flag(c->DrawCalculated), Flag(c->AxisBehind), Int(c->LabelStyle),
               AxisSettingsToText(c->BottomAxis()), Series(c->StationSeries)});
}

bool ProfileChartFrameFromText(TProfileChart* c, const std::string& text) {
  if (!c || text.empty()) return false;
  Fields f(text, 6);
  const bool observed = f.Flag(0), calculated = f.Flag(1), behind = f.Flag(2);
  const int labels = f.Integer(3);
  const std::string bottom = f.Axis(4), stations = f.SeriesText(5, c->StationSeries);
  // Label styles outside 0 to 3 refuse the whole text; the flags read before them are still only
  // locals.
  if (!f.ok() || labels < 0 || labels > 3) return false;
  c->DrawObserved = observed;
  c->DrawCalculated = calculated;
  c->AxisBehind = behind;
  c->LabelStyle = labels;
  ApplyAxis(c->BottomAxis(), bottom, true);
  ApplySeries(c->StationSeries, stations);
  return true;
}

// ---- station chart ----

std::string StationChartFrameToText(TModelChart* c) {
  if (!c) return {};
  // The axes go out in the order bottom, left, right, top, and the reader picks them up as fields
  // 2 to 5.
  return Join({Flag(c->JoinedLegend), Flag(c->AxisBehind), AxisSettingsToText(c->BottomAxis()),
               AxisSettingsToText(c->LeftAxis()), AxisSettingsToText(c->RightAxis()),
               AxisSettingsToText(c->TopAxis()), Series(c->ModelSeries[0]), Series(c->ModelSeries[1]),
               Series(c->CursorSeries)});
}

bool StationChartFrameFromText(TModelChart* c, const std::string& text) {
  if (!c || text.empty()) return false;
  Fields f(text, 9);
  const bool joined = f.Flag(0), behind = f.Flag(1);
  const std::string bottom = f.Axis(2), left = f.Axis(3), right = f.Axis(4), top = f.Axis(5);
  const std::string m0 = f.SeriesText(6, c->ModelSeries[0]), m1 = f.SeriesText(7, c->ModelSeries[1]);
  const std::string cursor = f.SeriesText(8, c->CursorSeries);
  if (!f.ok()) return false;
  c->JoinedLegend = joined;
  c->AxisBehind = behind;
  // None of the four axes is forced to automatic. They must be applied before KeepValueAxisScales,
  // because reading an axis text could otherwise replace the scale that call sets.
  ApplyAxis(c->BottomAxis(), bottom, false);
  ApplyAxis(c->LeftAxis(), left, false);
  ApplyAxis(c->RightAxis(), right, false);
  ApplyAxis(c->TopAxis(), top, false);
  // The text keeps the look of the axes; their scale follows what they show
  // now (a time-domain view must not put the phases on a logarithmic axis).
  c->KeepValueAxisScales();
  ApplySeries(c->ModelSeries[0], m0);
  ApplySeries(c->ModelSeries[1], m1);
  ApplySeries(c->CursorSeries, cursor);
  return true;
}

// ---- model table ----

std::string DataTableViewToText(const TDataTable* t) {
  if (!t) return {};
  // The colour text comes last and is passed on as it is; the reader checks only that the field
  // exists.
  return Join({Flag(t->ShowLimits), Int(t->Precision), t->Colors.ToText()});
}

bool DataTableViewFromText(TDataTable* t, const std::string& text) {
  if (!t || text.empty()) return false;
  Fields f(text, 3);
  const bool limits = f.Flag(0);
  const int precision = f.Integer(1);
  const std::string colors = f.Text(2);
  // A precision from 0 to 20 is accepted; anything else leaves the table's limits, precision and
  // colours alone.
  if (!f.ok() || precision < 0 || precision > 20) return false;
  t->ShowLimits = limits;
  t->Precision = precision;
  t->Colors.FromText(colors);
  return true;
}

// ---- capture ----

namespace {

// Qt reports a widget as visible only when its parents are shown too. Views in a hidden window
// therefore do not qualify, though one merely covered by another window does.
bool Shown(const QWidget* w) { return w && w->isVisible(); }

// The range test also guards the callers, which use DataIndex as an array index without checking
// it again.
TPseudoSection* QualifyingPseudo(po& P, int k) {
  TPseudoSection* s = P.PseudoSections[k];
  return s && s->DataIndex >= 0 && s->DataIndex < 2 && Shown(s) ? s : nullptr;
}

TProfileChart* QualifyingProfile(po& P, int k) {
  TProfileChart* c = P.ProfileCharts[k];
  return c && c->Kind >= 0 && c->Kind < 2 && Shown(c) ? c : nullptr;
}

TModelSection* QualifyingSection(po& P) {
  TModelSection* m = P.ModelSection;
  // ParamIndex is held to 0 to 4 because CaptureViewSettings uses it to index ModelSectionViews.
  return m && m->ParamIndex >= 0 && m->ParamIndex < 5 && Shown(m) ? m : nullptr;
}

}  // namespace

// Frame texts are shared by both slots, so the first qualifying view supplies the text and the
// loop stops. When none qualifies, the text stored earlier stays.
void CaptureFrameSettings(po& P) {
  for (int k = 0; k < 2; ++k)
    if (TPseudoSection* s = QualifyingPseudo(P, k)) {
      PseudoSectionStyleView = PseudoSectionFrameToText(s);
      break;
    }
  for (int k = 0; k < 2; ++k)
    if (TProfileChart* c = QualifyingProfile(P, k)) {
      ProfileChartStyleView = ProfileChartFrameToText(c);
      break;
    }
  if (TModelSection* m = QualifyingSection(P)) SectionStyleView = ModelSectionFrameToText(m);
}

void CaptureViewSettings(po& P) {
  // Scale texts are kept per data kind, not per slot. If both slots show the same kind, the second
  // one overwrites the first.
  for (int k = 0; k < 2; ++k)
    if (TPseudoSection* s = QualifyingPseudo(P, k)) PseudoSectionViews[s->DataIndex] = PseudoSectionScaleToText(s);
  for (int k = 0; k < 2; ++k)
    if (TProfileChart* c = QualifyingProfile(P, k)) ProfileChartViews[c->Kind] = ProfileChartCurvesToText(c);
  if (TModelSection* m = QualifyingSection(P)) ModelSectionViews[m->ParamIndex] = ModelSectionScaleToText(m);
  CaptureFrameSettings(P);
  // The station chart and the table need only exist; unlike the sections they are captured even
  // while hidden.
  if (P.ModelCharts[0]) ModelChartView = StationChartFrameToText(P.ModelCharts[0]);
  if (P.ModelTable) ModelTableView = DataTableViewToText(P.ModelTable);
}

bool SaveLineViewState(po& P, int Line) {
  const int n = static_cast<int>(P.Profile.Lines.size());
  // LineViewStates must already have one entry per line; with any other size the state is not
  // stored, since an index could then belong to a different line.
  if (static_cast<int>(LineViewStates.size()) != n || Line < 0 || Line >= n) return false;
  TModelSection* m = QualifyingSection(P);
  if (!m) return false;
  // Complex serves as a plain pair here: maximum depth first, current station second. A depth of
  // 150 with station 7 is stored as (150, 7), so a reader has to convert the second number back to
  // an integer.
  LineViewStates[Line] = Complex{m->MaxDepth, static_cast<double>(P.CurrentStation)};
  return true;
}
