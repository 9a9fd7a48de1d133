#include "import/gx7_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/gx7_gate_times.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "import/curve_selection.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/text_lines.h"

namespace {

GeonicsSurveyAsker gDefaultAsker;
GeonicsSurveyAsker* gAsker = nullptr;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The time base of a record: its letter word must be one letter.
const Gx7TimeBase* FindTimeBase(const std::string& letter) {
  return letter.size() == 1 ? FindGx7TimeBase(letter[0]) : nullptr;
}

// A coordinate word: trailing characters that are no digits blanked (Tail
// of them), leading zeros blanked, the first number of the rest; 0 for none.
double Coordinate(std::string w, int tail) {
  for (int k = 0; k < tail && !w.empty(); ++k) {
    const size_t at = w.size() - 1 - static_cast<size_t>(k);
    if (at < w.size() && !IsDigit(w[at])) w[at] = ' ';
  }
  for (char& c : w) {
    if (c != '0') break;
    c = ' ';
  }
  const arofdoubleM n = StrToFloatArray(w, 0);
  return n.empty() ? 0.0 : n[0];
}

double Word(const arofstrM& w, size_t k) { return k < w.size() ? StrToFloatOrMissing(w[k], true, 0, 0) : MissingValue; }

// A reading word, its first ".." read as " .".
double Reading(const arofstrM& w, size_t k) {
  if (k >= w.size()) return MissingValue;
  std::string s = w[k];
  const size_t dots = s.find("..");
  if (dots != std::string::npos) s[dots] = ' ';
  return StrToFloatOrMissing(s, true, 0, 0);
}

double EditNumber(const std::string& text) {
  const double v = StrToFloatOrMissing(text, true, 0, 0);
  return v == MissingValue ? 0.0 : v;
}

std::string ComponentLetter(int c) { return c == 0 ? "X" : c == 1 ? "Y" : "Z"; }

}  // namespace

Tgeonfrm& GeonicsSurvey() {
  static Tgeonfrm settings;
  return settings;
}
void ResetGeonicsSurvey() { GeonicsSurvey() = Tgeonfrm{}; }
void GeonicsSurveyAsker::Ask(Tgeonfrm&) {}
GeonicsSurveyAsker& CurrentGeonicsSurveyAsker() { return gAsker ? *gAsker : gDefaultAsker; }
void InstallGeonicsSurveyAsker(GeonicsSurveyAsker* Asker) { gAsker = Asker; }

void BuildGx7TimeTables(ararofdoubleM& Table20, ararofdoubleM& Table30) {
  Gx7GateTimesUs(Table20, Table30);
  for (ararofdoubleM* table : {&Table20, &Table30})
    for (arofdoubleM& row : *table)
      for (double& t : row) t /= 1e6;
}

void MergeRepeatedRecords(ardatagx7& Soundings, bool& Shown, bool Binary) {
  for (stgx7& sounding : Soundings) {
    datagx7& records = sounding.Records;
    for (size_t i = 0; i < records.size(); ++i) {
      if (!records[i].Selected) continue;
      std::vector<size_t> group = {i};
      for (size_t j = i + 1; j < records.size(); ++j)
        if (records[j].Selected && records[j].Mode == records[i].Mode &&
            (Binary || records[j].Component == records[i].Component)) {
          group.push_back(j);
          records[j].Selected = false;
        }
      gx7& L = records[i];
      CurveSelection sel;
      sel.Skip = false;
      sel.Title = "Station XY:" + FloatToStrFixed(L.X, 0, true) + " " + FloatToStrFixed(L.Y, 0, true);
      sel.Title += Binary ? ", pulse: " + L.Mode + ", size: " + FloatToStrFixed(L.TxSideX * L.TxSideX, 0, true)
                          : ", mode: " + L.Mode + ", " + ComponentLetter(L.Component);
      for (size_t c = 0; c < group.size(); ++c) {
        const gx7& m = records[group[c]];
        SelectorCurve curve;
        curve.Title = m.CurveName.empty() ? "sample" + std::to_string(c + 1) : m.CurveName;
        for (size_t g = 0; g < L.Decay.size(); ++g) {
          curve.X.push_back(L.Decay[g].Re);
          curve.Y.push_back(g < m.Decay.size() ? m.Decay[g].Im : MissingValue);
          curve.Used.push_back(1.0);
        }
        sel.Curves.push_back(std::move(curve));
      }
      RebuildResultCurve(sel);
      if (Shown && (group.size() >= 2 || Binary)) {
        sel.Edit1 = FloatToStrFixed(L.X, 0, true);
        sel.Edit2 = FloatToStrFixed(L.Y, 0, true);
        sel.Edit3 = FloatToStrFixed(L.Elevation, 0, true);
        sel.Edit4 = L.SoundingName;
        Shown = CurrentCurveSelectorAsker().Ask(sel);
        // What the user typed applies to the whole sounding; a field that is
        // no number leaves its value as it was.
        const double x = StrToFloatOrMissing(sel.Edit1, true, 0, 0), y = StrToFloatOrMissing(sel.Edit2, true, 0, 0),
                     z = StrToFloatOrMissing(sel.Edit3, true, 0, 0);
        for (gx7& r : records) {
          if (x != MissingValue) r.X = x;
          if (y != MissingValue) r.Y = y;
          if (z != MissingValue) r.Elevation = z;
          r.SoundingName = sel.Edit4;
        }
      }
      // The result as the selector last showed it (smoothed by the user or
      // rebuilt from the chosen curves), point by point.
      for (size_t g = 0; g < L.Decay.size(); ++g) {
        double v = MissingValue;
        if (!sel.ResultY.empty() && !sel.Skip)
          for (size_t p = 0; p < sel.ResultX.size(); ++p)
            if (sel.ResultX[p] == L.Decay[g].Re) v = sel.ResultY[p];
        L.Decay[g].Im = v;
      }
    }
  }
}

void ReadGx7File(const std::string& FileName, ardatagx7& Soundings, bool Hz50, bool OneFileOneSounding,
                 bool& Shown) {
  Soundings.clear();
  ararofdoubleM table20, table30;
  BuildGx7TimeTables(table20, table30);
  size_t bytes = 0;
  bool cut = false;
  const arofstrM lines = ReadLinesOrRefuse(FileName, bytes, nullptr, &cut);
  bool layout30 = true;
  double sideX = 1, sideY = 1, divisor = 1;
  const arofdoubleM* table = nullptr;
  double rate = 0;
  const Tgeonfrm& o = GeonicsSurvey();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    std::string low = LowerText(line);
    if (Has(low, "hdr") && Has(low, "rxa") && i + 1 < lines.size()) {
      line = lines[++i];
      low = LowerText(line);
      const arofstrM w = StrToStrArray(line, 0);
      layout30 = Word(w, 1) == 30;
      if (Word(w, 6) != MissingValue) sideX = Word(w, 6);
      if (Word(w, 7) != MissingValue) sideY = Word(w, 7);
      // A divisor of 0 would make every reading infinite.
      if (Word(w, 10) != MissingValue && Word(w, 10) != 0) divisor = Word(w, 10);
    }
    if (!Has(low, "opr")) continue;
    arofstrM w = StrToStrArray(line, 0);
    if (!w.empty() && w[0].size() > 5 && line.size() > 4) {
      line[4] = ' ';
      w = StrToStrArray(line, 0);
    }
    if (w.size() < 7) continue;
    gx7 r;
    r.X = Coordinate(w[1], 1);
    r.Y = Coordinate(w[2], 2);
    const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(w[2].back())));
    r.Component = last == 'x' ? 0 : last == 'y' ? 1 : 2;
    const std::string letter = w[5];
    if (const Gx7TimeBase* b = FindTimeBase(letter)) {
      table = layout30 && b->Row30 >= 0 ? &table30[static_cast<size_t>(b->Row30)] : &table20[static_cast<size_t>(b->Row20)];
      rate = Hz50 ? b->Rate50 : b->Rate60;
    }
    // A record before any known time base, or without a gain digit, is no
    // record the reader can scale.
    if (!table || !IsDigit(w[6][0])) continue;
    const int G = w[6][0] - '0';
    r.CurveName = w.back();
    r.Selected = true;
    r.Mode = letter;
    r.TxSideX = sideX;
    r.TxSideY = sideY;
    r.Pulse = 1 / rate / 4;
    const bool upper = std::isupper(static_cast<unsigned char>(letter[0])) != 0;
    const bool times30 = table->size() == 30;
    // Line A, then B and C in the 30-gate layout.
    if (i + 1 >= lines.size()) break;
    const arofstrM a = StrToStrArray(lines[++i], 0);
    arofstrM c;
    if (layout30) {
      if (i + 2 < lines.size()) c = StrToStrArray(lines[i + 2], 0);
      i = std::min(i + 2, lines.size() - 1);
    }
    double D = MissingValue;
    size_t count = 0;
    if (!layout30) {
      r.Ramp = Word(a, 21) / 1000;
      D = Word(a, 23);
      count = 20;
    } else {
      const bool long24 = a.size() >= 24;
      r.Ramp = Word(a, long24 ? 21 : 11) / 1000;
      D = Word(a, long24 ? 23 : 13);
      count = upper || !times30 ? 20 : 10;
    }
    if (r.Ramp == MissingValue / 1000 || D == MissingValue || D == 0) continue;
    const double gain = 52.1 * std::pow(2.0, G);
    const auto value = [&](double reading) {
      return reading == MissingValue ? MissingValue : reading / D / divisor / gain * 1000;
    };
    r.Decay.resize(table->size());
    for (size_t g = 0; g < table->size(); ++g) r.Decay[g] = {(*table)[g] + r.Ramp, MissingValue};
    for (size_t g = 0; g < count && g < r.Decay.size(); ++g) r.Decay[g].Im = value(Reading(a, g + 1));
    if (layout30 && times30) {
      const size_t from = upper ? 20 : 10;
      for (size_t g = from; g < 30; ++g) r.Decay[g].Im = value(Reading(c, g - from + 1));
    }
    // The sounding: a new place starts one, unless the file is one sounding.
    const bool fresh = Soundings.empty() || Soundings.back().Records.empty() ||
                       (!OneFileOneSounding && (r.X != Soundings.back().Records[0].X ||
                                                r.Y != Soundings.back().Records[0].Y));
    if (fresh) Soundings.emplace_back();
    r.SoundingName = "TEM" + std::to_string(Soundings.size());
    const bool wanted = (r.Component == 0 && o.CheckBox1) || (r.Component == 1 && o.CheckBox2) ||
                        (r.Component == 2 && o.CheckBox3);
    if (wanted) Soundings.back().Records.push_back(std::move(r));
  }
  // The file's end cut off a line of the last sounding's records (or one
  // more of them): what is left of it is not what was measured.
  if (cut && !Soundings.empty()) {
    const std::string title = Soundings.back().Records.empty() ? std::string("TEM") + std::to_string(Soundings.size())
                                                               : Soundings.back().Records[0].SoundingName;
    NoteLeftOut(FileNameOnly(FileName) + ": sounding \"" + title +
                "\" is cut short by the end of the file and was left out");
    Soundings.pop_back();
  }
  MergeRepeatedRecords(Soundings, Shown);
}

void PutRecords(ReadSession& S, StationData& St, size_t Receiver, const std::vector<const gx7*>& Records,
                double Divisor, const double* Windows) {
  ProfileData& prof = S.Profile;
  ABCDMNOPrecords& rx = St.Setup.Receivers[Receiver];
  for (const gx7* r : Records) {
    timerecord w;
    InitTimeRecord(w);
    w.PulseType = PulseFinite;
    w.Pulse = w.Pause = r->Pulse;
    w.RampFront = r->Ramp;
    rx.Sweeps.push_back(w);
  }
  for (size_t p = 0; p < Records.size(); ++p)
    for (size_t k = 0; k < Records[p]->Decay.size(); ++k) {
      const Complex& g = Records[p]->Decay[k];
      const int ch = FindOrAddChannel(prof.Times, prof.Currents, g.Re, static_cast<double>(p + 1), 0.001);
      if (ch < 0) continue;
      tttkrecord gate;
      gate.Time = g.Re;
      gate.Sweep = static_cast<int>(p);
      gate.Pulse = Records[p]->Pulse;
      gate.Window = Windows ? Windows[std::min<size_t>(k, 73)] : 0.0;
      rx.Gates.push_back(gate);
      const double v = g.Im == MissingValue || Divisor == 0 ? MissingValue : g.Im / Divisor;
      PutValue(S, St, 1, Receiver, static_cast<size_t>(ch), v);
    }
}

static bool ReadGx7(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, Request.Replace);
  ProfileData& prof = S.Profile;
  InitTimeRecord(ImportWaveform);
  Tgeonfrm& o = GeonicsSurvey();
  CurrentGeonicsSurveyAsker().Ask(o);
  prof.HasCurrents = true;
  bool shown = true;
  const size_t firstNew = prof.Stations.size();
  for (const std::string& name : Request.Files) {
    if (Has(LowerExtension(name), "tem")) continue;
    ardatagx7 soundings;
    ReadGx7File(name, soundings, o.ComboBox1 == 0, o.CheckBox7, shown);
    for (const stgx7& s : soundings) {
      if (s.Records.empty()) continue;
      const gx7& first = s.Records[0];
      StationData st = NewStation(0);
      st.Position = static_cast<double>(prof.Stations.size() + 1);
      st.TopDepth = 0;
      st.X = first.X;
      st.Y = first.Y;
      st.Title = first.SoundingName;
      multireceiver& su = st.Setup;
      su.TxType = su.TxTypeSaved = TxLoop;
      if (o.CheckBox4) {
        const double x0 = EditNumber(o.Edit1), y0 = EditNumber(o.Edit2);
        const double x1 = x0 + EditNumber(o.Edit3), y1 = y0 + EditNumber(o.Edit4);
        su.TxGeometry = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
      } else {
        su.TxGeometry = CentredRectangle(0, 0, first.TxSideX, first.TxSideY);
      }
      const Complex centre = o.CheckBox5 ? Complex{first.X, first.Y} : Complex{0, 0};
      StationData& added = st;
      for (int comp : {2, 1, 0}) {
        std::vector<const gx7*> records;
        for (const gx7& r : s.Records)
          if (r.Selected && r.Component == comp) records.push_back(&r);
        if (records.empty()) continue;
        ABCDMNOPrecords rx;
        rx.DfDt = true;
        if (comp == 2) {
          rx.RxType = RxHz;
          rx.RxGeometry = {centre, centre};
        } else {
          rx.RxType = RxHxy;
          rx.RxGeometry = {centre, comp == 0 ? Complex{1, 0} : Complex{0, 1}};
        }
        added.Setup.Receivers.push_back(rx);
        PutRecords(S, added, added.Setup.Receivers.size() - 1, records, 1.0, nullptr);
      }
      // A sounding whose records were all merged away makes no station.
      if (!added.Setup.Receivers.empty()) prof.Stations.push_back(std::move(st));
    }
  }
  if (!FinishRead(S, Request.FileName, "Geonics gx7 record", Message)) return false;
  if (o.CheckBox6) {
    // The components of each new station combined into their modulus.
    for (size_t i = firstNew; i < prof.Stations.size(); ++i) {
      StationData& st = prof.Stations[i];
      st.Setup.Mode = 1;
      ararofdoubleM& d = st.Data[1];
      for (size_t j = 0; !d.empty() && j < d[0].size(); ++j) {
        double sum = 0;
        for (const arofdoubleM& row : d) {
          if (row[j] == MissingValue) {
            sum = MissingValue;
            break;
          }
          sum += row[j] * row[j];
        }
        d[0][j] = sum == MissingValue ? MissingValue : std::sqrt(sum);
      }
      for (int c = 0; c < 2; ++c) {
        st.Data[c].resize(std::min<size_t>(1, st.Data[c].size()));
        st.Calc[c].resize(std::min<size_t>(1, st.Calc[c].size()));
        st.Weights[c].resize(std::min<size_t>(1, st.Weights[c].size()));
      }
    }
  }
  SetProjectInfo(prof.ProjectInfo, 6, "Geonics");
  return true;
}

bool ImportGx7(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadGx7(Request, P, Message); });
}
