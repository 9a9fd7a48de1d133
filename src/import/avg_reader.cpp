#include "import/avg_reader.h"

#include <algorithm>
#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/station_ops.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/text_lines.h"

namespace {


std::string Rewritten(const std::string& line) { return BlankOut(LowerText(line), ",="); }

// The first word holding Key; -1 when none does.
int WordWith(const arofstrM& words, const char* key) {
  for (size_t i = 0; i < words.size(); ++i)
    if (Has(words[i], key)) return static_cast<int>(i);
  return -1;
}

double WordValue(const arofstrM& words, int i) {
  return i >= 0 && static_cast<size_t>(i) < words.size() ? StrToFloatOrMissing(words[static_cast<size_t>(i)], false, 0, 0)
                                                         : MissingValue;
}

// The weight of a reading from its error in percent; no error, no doubt.
double PercentWeight(double error, double value) {
  return error == MissingValue || value == MissingValue ? 1.0 : ErrorToWeight(false, error, value);
}

timerecord AvgSweep(double frequency, double ramp) {
  timerecord sw;
  InitTimeRecord(sw);
  if (frequency != 0.0 && std::isfinite(1.0 / frequency)) {
    sw.PulseType = PulseFinite;
    sw.Pulse = sw.Pause = 1.0 / frequency / 4.0;
    sw.RampFront = ramp;
  }
  return sw;
}

// ---- keyword layout ----

struct KeywordColumns {
  int time = -1, value = -1, error = -1, amps = -1;
};

bool ReadKeywordLayout(ReadSession& S, const arofstrM& lines) {
  ProfileData& prof = S.Profile;
  AvgHeader h;
  KeywordColumns cols;
  bool columnsSeen = false;
  StationData* current = nullptr;
  for (const std::string& raw : lines) {
    std::string line = raw;
    const bool header = ParseAvgHeaderLine(line, h);
    const arofstrM words = StrToStrArrayNoEmpty(line, 0);
    if (Has(line, "win.center")) {
      StationData st = NewStation();
      multireceiver& su = st.Setup;
      const double L = h.LengthFactor;
      su.TxGeometry = CentredRectangle(h.TxCenterX * L, h.TxCenterY * L, h.TxLengthX * L, h.TxLengthY * L);
      su.TxType = su.TxTypeSaved = TxLoop;
      ABCDMNOPrecords& rx = su.Receivers[0];
      rx.DfDt = true;
      const Complex c{h.RxCenterX * L, h.RxCenterY * L};
      if (h.ArrayKind == 1) {
        rx.RxType = RxLoopHz;
        rx.RxGeometry = su.TxGeometry;
      } else if (h.Component == 2) {
        rx.RxType = RxHz;
        rx.RxGeometry = {c, c};
      } else {
        rx.RxType = RxHxy;
        rx.RxGeometry = {c, h.Component == 0 ? Complex{1, 0} : Complex{0, 1}};
      }
      rx.Sweeps = {AvgSweep(h.Frequency, h.Ramp)};
      // Without a station number the stations are numbered in reading order.
      const double number = h.Station != MissingValue ? h.Station : static_cast<double>(prof.Stations.size() - S.OldStations + 1);
      st.Position = number;
      st.X = h.RxCenterX;
      st.Y = h.RxCenterY;
      st.Title = FloatToStrFixed(number, 0, true);
      prof.Stations.push_back(std::move(st));
      current = &prof.Stations.back();
      cols = KeywordColumns{};
      cols.time = WordWith(words, "win.center");
      if (cols.time < 0) cols.time = WordWith(words, "win.time");
      cols.value = WordWith(words, "dbdt.mag");
      if (cols.value < 0) cols.value = WordWith(words, "magnitude");
      cols.error = WordWith(words, "dbdt.%err");
      if (cols.error < 0) cols.error = WordWith(words, "%mag");
      cols.amps = WordWith(words, "amps");
      columnsSeen = true;
      continue;
    }
    if (header || !columnsSeen || cols.time < 0 || !current) continue;
    if (StrToFloatArray(line, 0).size() < 6) continue;
    const double time = WordValue(words, cols.time);
    if (time == MissingValue) continue;
    const double t = time * h.TimeFactor;
    const int ch = FindOrAddChannel(prof.Times, prof.Currents, t, 1, 0.0001);
    if (ch < 0) continue;
    tttkrecord g;
    g.Time = t;
    g.Sweep = 0;
    g.Pulse = 1;
    current->Setup.Receivers[0].Gates.push_back(g);
    const double value = WordValue(words, cols.value);
    const size_t c = static_cast<size_t>(ch);
    if (cols.error >= 0) PutWeight(S, *current, 1, 0, c, PercentWeight(WordValue(words, cols.error), value));
    if (cols.amps >= 0) {
      const double amps = WordValue(words, cols.amps);
      if (amps != MissingValue) h.Current = amps;
    }
    double v = value;
    if (v != MissingValue) {
      if (h.DivideByCurrent) v /= h.Current;
      if (h.DivideByArea) v /= h.RxArea;
      if (!std::isfinite(v)) v = MissingValue;  // a current or area of 0
    }
    PutValue(S, *current, 1, 0, c, v);
  }
  return prof.Stations.size() > S.OldStations;
}

// ---- dollar layout ----

struct AvgRow {
  double Station, Component, Coincident, Frequency, SideX, SideY, Ramp, Time, Magnitude, Error, RxArea;
};

double ComponentOf(const std::string& word) {
  if (Has(word, "hz")) return 0;
  if (Has(word, "hx")) return 1;
  if (Has(word, "hy")) return 2;
  const double v = StrToFloatOrMissing(word, false, 0, 0);
  return v == MissingValue ? 0 : std::nearbyint(v);
}

bool ReadDollarLayout(ReadSession& S, const arofstrM& lines) {
  AvgDollarValues hv;
  hv.fill(MissingValue);
  struct {
    int time = -1, magnitude = -1, error = -1, freq = -1, comp = -1, station = -1, tx = -1;
  } col;
  int columnLines = 0;
  std::vector<AvgRow> rows;
  for (const std::string& raw : lines) {
    std::string line = raw;
    if (ParseAvgDollarLine(line, hv)) continue;
    const arofstrM words = StrToStrArrayNoEmpty(line, 0);
    if (Has(line, "win.center") || Has(line, "magnitude")) {
      ++columnLines;
      col.time = WordWith(words, "time");
      col.magnitude = WordWith(words, "magnitude");
      col.error = WordWith(words, "%mag");
      col.freq = WordWith(words, "freq");
      col.comp = WordWith(words, "cmp");
      col.station = WordWith(words, "station");
      col.tx = WordWith(words, "tx");
      continue;
    }
    if (columnLines == 0 || StrToFloatArray(line, 0).size() < 5) continue;
    const double time = WordValue(words, col.time), mag = WordValue(words, col.magnitude);
    if (time == MissingValue || mag == MissingValue) continue;
    AvgRow r{};
    r.Station = col.station >= 0 ? WordValue(words, col.station)
                : col.tx >= 0   ? WordValue(words, col.tx)
                                : static_cast<double>(columnLines);
    r.Component = col.comp >= 0 && static_cast<size_t>(col.comp) < words.size() ? ComponentOf(words[static_cast<size_t>(col.comp)]) : 0;
    r.Coincident = hv[0] == MissingValue ? 0 : hv[0];
    r.Frequency = col.freq >= 0 ? WordValue(words, col.freq) : 0;
    if (r.Frequency == MissingValue) r.Frequency = 0;
    const bool bothSides = hv[1] != MissingValue && hv[2] != MissingValue;
    if (bothSides || hv[3] == MissingValue) {
      r.SideX = hv[1] == MissingValue ? 1 : hv[1];
      r.SideY = hv[2] == MissingValue ? 1 : hv[2];
    } else {
      r.SideX = r.SideY = std::sqrt(std::fabs(hv[3]));
    }
    r.Ramp = hv[5] == MissingValue ? 0 : hv[5] / 1e6;
    r.Time = time * 0.001 + r.Ramp;
    r.Magnitude = mag;
    r.Error = col.error >= 0 ? WordValue(words, col.error) : MissingValue;
    r.RxArea = hv[4] == MissingValue ? 1 : hv[4];
    rows.push_back(r);
  }
  if (rows.empty()) return false;
  std::stable_sort(rows.begin(), rows.end(), [](const AvgRow& a, const AvgRow& b) {
    if (a.Station != b.Station) return a.Station < b.Station;
    if (a.Component != b.Component) return a.Component < b.Component;
    if (a.Frequency != b.Frequency) return a.Frequency < b.Frequency;
    return a.Time < b.Time;
  });
  ProfileData& prof = S.Profile;
  StationData* st = nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    const AvgRow& r = rows[i];
    const bool newStation = i == 0 || r.Station != rows[i - 1].Station;
    const bool newReceiver = newStation || r.Component != rows[i - 1].Component;
    const bool newSweep = newReceiver || r.Frequency != rows[i - 1].Frequency;
    if (newStation) {
      StationData s = NewStation(0);
      s.Position = s.X = r.Station;
      s.Title = FloatToStrFixed(r.Station, 0, true);
      s.Setup.TxType = s.Setup.TxTypeSaved = TxLoop;
      s.Setup.TxGeometry = CentredRectangle(0, 0, r.SideX, r.SideY);
      prof.Stations.push_back(std::move(s));
      st = &prof.Stations.back();
    }
    ABCDMNOParray& receivers = st->Setup.Receivers;
    if (newReceiver) {
      ABCDMNOPrecords rx;
      rx.DfDt = true;
      if (r.Coincident == 1) {
        rx.RxType = RxLoopHz;
        rx.RxGeometry = st->Setup.TxGeometry;
      } else if (r.Component == 1) {
        rx.RxType = RxHxy;
        rx.RxGeometry = {{0, 0}, {1, 0}};
      } else if (r.Component == 2) {
        rx.RxType = RxHxy;
        rx.RxGeometry = {{0, 0}, {0, 1}};
      } else {
        rx.RxType = RxHz;
        rx.RxGeometry = {{0, 0}, {0, 0}};
      }
      receivers.push_back(rx);
    }
    ABCDMNOPrecords& rx = receivers.back();
    if (newSweep) rx.Sweeps.push_back(AvgSweep(r.Frequency, r.Ramp));
    const size_t n = rx.Sweeps.size();
    const int ch = FindOrAddChannel(prof.Times, prof.Currents, r.Time, static_cast<double>(n), 0.0001);
    if (ch < 0) continue;
    tttkrecord g;
    g.Time = r.Time;
    g.Sweep = static_cast<int>(n) - 1;
    g.Pulse = static_cast<double>(n);
    rx.Gates.push_back(g);
    const size_t row = receivers.size() - 1;
    double v = r.Coincident == 1 ? r.Magnitude : r.Magnitude / r.RxArea;
    if (!std::isfinite(v)) v = MissingValue;
    PutValue(S, *st, 1, row, static_cast<size_t>(ch), v);
    PutWeight(S, *st, 1, row, static_cast<size_t>(ch), PercentWeight(r.Error, r.Magnitude));
  }
  // A row cut off by the file's end: the station it names (when its station
  // column is whole) lacks that reading.
  if (S.LastFileCut && StartsWithNumber(S.CutLine)) {
    std::string line = S.CutLine;
    AvgDollarValues scratch = hv;
    ParseAvgDollarLine(line, scratch);
    const arofstrM words = StrToStrArrayNoEmpty(line, 0);
    const int sc = col.station >= 0 ? col.station : col.tx;
    double station = MissingValue;
    if (sc < 0) station = static_cast<double>(columnLines);
    else if (static_cast<size_t>(sc) + 1 < words.size()) station = WordValue(words, sc);
    for (size_t k = prof.Stations.size(); k-- > S.OldStations;)
      if (station != MissingValue && prof.Stations[k].Position == station) DropCutStation(S, k, S.FileName);
  }
  return true;
}

}  // namespace

bool ParseAvgHeaderLine(std::string& Line, AvgHeader& H) {
  Line = Rewritten(Line);
  const arofdoubleM n = StrToFloatArray(Line, 0);
  const arofstrM w = StrToStrArrayNoEmpty(Line, 0);
  bool any = false;
  const auto key = [&](const char* k) {
    const bool hit = Has(Line, k);
    any = any || hit;
    return hit;
  };
  if (key("tx.length") && n.size() >= 2) {
    H.TxLengthX = n[0];
    H.TxLengthY = n[1];
  }
  if (key("rx.area") && !n.empty()) H.RxArea = n[0];
  if (key("rx.center") && n.size() >= 2) {
    H.RxCenterX = n[0];
    H.RxCenterY = n[1];
  }
  if (key("tx.freq") && !n.empty()) H.Frequency = n[0];
  if (key("tx.center") && n.size() >= 2) {
    H.TxCenterX = n[0];
    H.TxCenterY = n[1];
  }
  if (key("tx.ramp") && !n.empty()) {
    H.Ramp = n[0];
    if (Has(Line, "usec"))
      H.Ramp /= 1e6;
    else if (Has(Line, "msec"))
      H.Ramp /= 1000;
  }
  if (key("survey.array")) H.ArrayKind = Has(Line, "col") ? 1 : 0;
  if (key("rx.comp")) {
    if (Has(Line, "hz")) H.Component = 2;
    if (Has(Line, "hx")) H.Component = 0;
    if (Has(Line, "hy")) H.Component = 1;
  }
  if (key("unit.length")) H.LengthFactor = 1;
  if (key("unit.time")) H.TimeFactor = Has(Line, "us") ? 1e-6 : Has(Line, "ms") ? 0.001 : 1;
  if (key("tx.amp") && !n.empty()) H.Current = n[0];
  if ((key("rx.stn") || key("rx.gdpstn")) && !n.empty()) H.Station = n[0];
  key("tx.turns");
  if (key("unit.dbdt")) {
    H.DivideByCurrent = H.DivideByArea = false;
    const std::string unit = w.empty() ? std::string() : w.back();
    for (const char* volts : {"v", "mv", "uv", "nv"}) {
      const std::string v(volts);
      if (unit == v + "/m2") H.DivideByCurrent = true;
      if (unit == v + "/am2") H.DivideByCurrent = H.DivideByArea = true;
      if (unit == v + "/a") H.DivideByArea = true;
    }
  }
  return any;
}

bool ParseAvgDollarLine(std::string& Line, AvgDollarValues& Values) {
  Line = Rewritten(Line);
  if (!Has(Line, "$")) return false;
  const arofdoubleM n = StrToFloatArray(Line, 0);
  const double first = n.empty() ? MissingValue : n[0];
  if (Has(Line, "array")) Values[0] = Has(Line, "coinc") ? 1 : 0;
  static const char* const keys[] = {"txdx", "txdy", "txarea", "rxarea", "txramp"};
  for (size_t k = 0; k < 5; ++k)
    if (Has(Line, keys[k]) && first != MissingValue) Values[k + 1] = first;
  return true;
}

static bool ReadAvg(const ImportRequest& Request, po& P, std::string& Message) {
  size_t bytes = 0;
  std::string cutLine;
  bool cut = false;
  const arofstrM lines = ReadLinesOrRefuse(Request.FileName, bytes, &cutLine, &cut);
  ReadSession S = BeginRead(P, Request.Replace);
  S.InputBytes = bytes;
  S.LastFileCut = cut;
  S.CutLine = cutLine;
  S.FileName = Request.FileName;
  ProfileData& prof = P.Profile;
  if (!S.Adding) prof.ReceiverAbscissas.clear();
  prof.Lines.clear();
  prof.HasCurrents = true;
  InitTimeRecord(ImportWaveform);
  // The keyword layout has a "win.center" column line with data after it.
  bool keyword = false;
  for (size_t i = 0; i + 1 < lines.size() && !keyword; ++i) keyword = Has(LowerText(lines[i]), "win.center");
  const bool read = keyword ? ReadKeywordLayout(S, lines) : ReadDollarLayout(S, lines);
  if (!read) S.Profile.Stations.resize(S.OldStations);
  // The last keyword block's rows run to the file's end.
  if (read && keyword && prof.Stations.size() > S.OldStations)
    DropIfCutRow(S, prof.Stations.size() - 1, Request.FileName);
  return FinishRead(S, Request.FileName, "averaged sounding", Message);
}

bool ImportAvg(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadAvg(Request, P, Message); });
}
