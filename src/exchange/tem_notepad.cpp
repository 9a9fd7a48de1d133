#include "exchange/tem_notepad.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/text_lines.h"
#include "import/reader_kit.h"

const char* const NotepadDataUnits[8] = {"nV/A", "uV/A", "mV/A", "V/A", "nV", "uV", "mV", "V"};
const char* const NotepadTimeUnits[4] = {"nS", "uS", "mS", "S"};
const char* const NotepadTxNames[5] = {"VMD", "HED", "Line", "Loop", "HMD"};
const char* const NotepadRxNames[5] = {"Exy", "Line Exy", "Loop Hz", "Hz", "Hxy"};

namespace {

double Num(const std::string& t) { return StrToFloatOrMissing(t, true, 0, 0); }
bool Valid(double v) { return v != MissingValue; }

ABCDMNOPrecords& Receiver(multireceiver& s) {
  if (s.Receivers.empty()) s.Receivers.resize(1);
  return s.Receivers[0];
}
const ABCDMNOPrecords* Receiver(const multireceiver& s) { return s.Receivers.empty() ? nullptr : &s.Receivers[0]; }

std::string& CellOf(datasheet& p, int col, int row) {
  if (p.Columns.size() < 3) ClearTable(p);
  return p.Columns[col][row];
}

// Reals as the notepad's files write them: the 23-character form.
std::string R(double v) { return FloatToStr23(v); }

arofdoubleM Flatten(const arofcomplexM& nodes) {
  arofdoubleM v;
  for (const Complex& c : nodes) {
    v.push_back(c.Re);
    v.push_back(c.Im);
  }
  return v;
}

Complex Mean(const arofcomplexM& n) {
  Complex c{0, 0};
  if (n.empty()) return c;
  for (const Complex& p : n) {
    c.Re += p.Re;
    c.Im += p.Im;
  }
  c.Re /= static_cast<double>(n.size());
  c.Im /= static_cast<double>(n.size());
  return c;
}

Complex First(const arofcomplexM& n) { return n.empty() ? Complex{0, 0} : n[0]; }
Complex Mid2(const arofcomplexM& n) {
  if (n.size() < 2) return First(n);
  return {(n[0].Re + n[1].Re) / 2, (n[0].Im + n[1].Im) / 2};
}

}  // namespace

void ClearTable(datasheet& Point) { Point.Columns.assign(3, arofstrM(NotepadRows)); }

void SetDefaultSetup(multireceiver& Setup) {
  Setup = multireceiver{};
  Setup.TxType = TxLoop;
  Setup.TxGeometry = {{-25, -25}, {25, -25}, {25, 25}, {-25, 25}};
  Setup.TxElevation = Setup.RxElevation = 0;
  ABCDMNOPrecords& rx = Receiver(Setup);
  rx.RxType = RxHz;
  rx.RxGeometry = {{0, 0}};
  rx.Sweeps.assign(1, timerecord{});
  InitTimeRecord(rx.Sweeps[0]);
}

void SetDefaultPoint(datasheet& Point) {
  Point.X = Point.Y = Point.Z = 0;
  Point.Name = "name1";
  Point.TxArea = Point.RxArea = Point.Current = 1;
  SetDefaultSetup(Point.Setup);
  ClearTable(Point);
}

datasheet FirstNotepadPoint() {
  datasheet p;
  SetDefaultPoint(p);
  p.DataUnits = 1;
  p.TimeUnits = 1;
  return p;
}

void SquareLoopNodes(double Side, arofcomplexM& Nodes) {
  Nodes.clear();
  if (!Valid(Side) || !(Side >= 0.01 && Side <= 100000)) return;
  const double h = Side / 2;
  Nodes = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
}

void CircleLoopNodes(int HalfCount, const Complex& Centre, arofcomplexM& Nodes, double Radius) {
  // The closed circle of the station tools, without its closing node.
  MakeCircleLoop(HalfCount, Centre, Nodes, Radius);
  if (!Nodes.empty()) Nodes.erase(Nodes.begin());
}

std::vector<adata> CollectSamples(const datasheet& Point) {
  std::vector<adata> out;
  if (Point.Columns.size() < 3) return out;
  for (int r = 0; r < NotepadRows && r < static_cast<int>(Point.Columns[0].size()); ++r) {
    const double t = Num(Point.Columns[0][r]), s = Num(Point.Columns[1][r]), v = Num(Point.Columns[2][r]);
    if (!Valid(t) || !Valid(s) || !Valid(v)) continue;
    out.push_back({t, RoundClampedToInt32(s, 1), v, r});
  }
  std::stable_sort(out.begin(), out.end(), [](const adata& a, const adata& b) {
    return a.Sweep != b.Sweep ? a.Sweep < b.Sweep : a.Time < b.Time;
  });
  return out;
}

bool AcceptTableEntry(int Column, const std::string& Text, int Sweeps) {
  const double v = Num(Text);
  if (!Valid(v)) return false;
  switch (Column) {
    case 1:
      return v >= 1e-8 && v <= 1e6;
    case 2:
      return v >= 1 && v <= Sweeps && v == std::floor(v);
    case 3:
      return v >= -1e6 && v <= 1e6;
    default:
      return false;
  }
}

void NotepadAddPoint(datasheets& Points, int& Current) {
  if (Points.empty()) {
    Points.push_back(FirstNotepadPoint());
    Current = 0;
    return;
  }
  Current = std::clamp(Current, 0, static_cast<int>(Points.size()) - 1);
  datasheet fresh = Points[Current];
  const int at = Current + 1;
  Points.push_back(fresh);
  // The point that stood after the current one moves to the end.
  if (at < static_cast<int>(Points.size()) - 1) std::swap(Points[at], Points.back());
  Current = at;
  datasheet& p = Points[at];
  p = std::move(fresh);
  p.X = p.Y = p.Z = 0;
  p.Name = "name" + std::to_string(at + 1);
  if (p.Columns.size() < 3) ClearTable(p);
  for (std::string& v : p.Columns[2]) v.clear();
}

bool NotepadDeletePoint(datasheets& Points, int& Current) {
  if (Points.size() < 2 || Current < 0 || Current >= static_cast<int>(Points.size())) return false;
  Points.erase(Points.begin() + Current);
  Current = std::min(Current, static_cast<int>(Points.size()) - 1);
  return true;
}

void NotepadAddSweep(datasheet& Point) {
  ABCDMNOPrecords& rx = Receiver(Point.Setup);
  if (rx.Sweeps.empty()) {
    rx.Sweeps.resize(1);
    InitTimeRecord(rx.Sweeps[0]);
  }
  const timerecord last = rx.Sweeps.back();
  rx.Sweeps.push_back(last);
}

bool NotepadDeleteSweep(datasheet& Point, int Index) {
  ABCDMNOPrecords& rx = Receiver(Point.Setup);
  const int n = static_cast<int>(rx.Sweeps.size());
  if (n <= 1 || Index < 0 || Index >= n) return false;
  rx.Sweeps.erase(rx.Sweeps.begin() + Index);
  const int left = n - 1;
  if (Point.Columns.size() < 3) ClearTable(Point);
  for (std::string& s : Point.Columns[1]) {
    const double v = Num(s);
    if (Valid(v) && v > left) s = std::to_string(left);
  }
  return true;
}

void NotepadDeleteRow(datasheet& Point, int Row) {
  if (Row < 0 || Row >= NotepadRows) return;
  for (int c = 0; c < 3; ++c) {
    for (int r = Row; r + 1 < NotepadRows; ++r) CellOf(Point, c, r) = CellOf(Point, c, r + 1);
    CellOf(Point, c, NotepadRows - 1).clear();
  }
}

void NotepadInsertRow(datasheet& Point, int Row) {
  if (Row < 0 || Row >= NotepadRows) return;
  for (int c = 0; c < 3; ++c) {
    for (int r = NotepadRows - 1; r > Row; --r) CellOf(Point, c, r) = CellOf(Point, c, r - 1);
    CellOf(Point, c, Row).clear();
  }
}

double NotepadTimeFactor(int TimeUnits) {
  static const double k[4] = {1e-9, 1e-6, 1e-3, 1.0};
  return k[std::clamp(TimeUnits, 0, 3)];
}

double NotepadDataFactor(const datasheet& Point) {
  static const double f[8] = {0.001, 1, 1000, 1e6, 0.001, 1, 1000, 1e6};
  const int u = std::clamp(Point.DataUnits, 0, 7);
  double k = f[u];
  if (u >= 4) k /= Point.Current;
  const int tx = Point.Setup.TxType;
  if (tx == TxVMD || tx == TxHED || tx == TxHMD) k /= Point.TxArea;
  const ABCDMNOPrecords* rx = Receiver(Point.Setup);
  const int rt = rx ? rx->RxType : RxHz;
  if (rt == RxExy || rt == RxHz || rt == RxHxy) k /= Point.RxArea;
  return k;
}

// ---------------------------------------------------------------- database

std::string NotepadDatabaseText(const datasheets& Points) {
  std::string out = std::to_string(Points.size()) + "\n";
  for (const datasheet& p : Points) {
    const ABCDMNOPrecords* rx = Receiver(p.Setup);
    out += " " + R(p.X) + " " + R(p.Y) + " " + R(p.Z) + "\n";
    out += " " + R(p.RxArea) + " " + R(p.Current) + " " + R(p.TxArea) + " " + std::to_string(p.DataUnits) + " " +
           NotepadTimeUnits[std::clamp(p.TimeUnits, 0, 3)] + "\n";
    out += std::to_string(p.Setup.TxType) + " " + R(p.Setup.RxElevation) + " " + R(p.Setup.TxElevation) + " " +
           std::to_string(p.DataUnits) + " " + std::to_string(rx ? rx->RxType : RxHz) + "\n";
    out += FloatArrayToStr(Flatten(p.Setup.TxGeometry), "", 1, true) + "\n";
    out += FloatArrayToStr(Flatten(rx ? rx->RxGeometry : arofcomplexM{}), "", 1, true) + "\n";
    const artimerecord sweeps = rx ? rx->Sweeps : artimerecord{};
    out += std::to_string(sweeps.size()) + "\n";
    for (const timerecord& s : sweeps)
      out += std::to_string(s.PulseType) + " " + R(s.Pulse) + " " + R(s.Pause) + " " + std::to_string(s.Pulses) + " " +
             (s.Unipolar ? "1" : "0") + " " + R(s.RampBack) + " " + R(s.RampFront) + "\n";
    out += p.Name + "\n";
    for (int c = 0; c < 3; ++c) {
      std::string line;
      for (int r = 0; r < NotepadRows; ++r) {
        const std::string cell = c < static_cast<int>(p.Columns.size()) && r < static_cast<int>(p.Columns[c].size())
                                     ? p.Columns[c][r]
                                     : std::string();
        line += FloatToStrFixed(Num(cell), 2, true) + " ";
      }
      out += line + "\n";
    }
  }
  return out;
}

namespace {

int CodeIn(LineCursor& cur, double v, int high, const char* what) {
  const int k = RoundClampedToInt32(v, -1);
  if (v == MissingValue || k < 0 || k > high) cur.Refuse(std::string("unknown ") + what);
  return k;
}

arofcomplexM Pairs(const arofdoubleM& v) {
  arofcomplexM n;
  for (size_t i = 0; i + 1 < v.size(); i += 2) n.push_back({v[i], v[i + 1]});
  return n;
}

bool ReadDatabase(const arofstrM& lines, const std::string& FileName, const datasheets& Old, datasheets& Points) {
  LineCursor cur(lines, FileName);
  // Each point takes at least eleven lines.
  const size_t n = cur.Count(cur.Numbers(1)[0], cur.Left() / 11);
  datasheets pts(Old.begin(), Old.begin() + static_cast<long>(std::min(n, Old.size())));
  pts.resize(n);
  for (datasheet& p : pts) {
    const arofdoubleM a = cur.Numbers(3);
    p.X = a[0];
    p.Y = a[1];
    p.Z = a[2];
    const std::string& lineB = cur.Next();
    const arofdoubleM b = StrToFloatArray(lineB, 0);
    if (b.size() < 3) cur.Refuse("the areas and the current are missing");
    p.RxArea = b[0];
    p.Current = b[1];
    p.TxArea = b[2];
    // The time unit named at the end of the line (the database keeps it).
    const arofstrM words = StrToStrArrayNoEmpty(lineB, 0);
    if (!words.empty())
      for (int u = 0; u < 4; ++u)
        if (words.back() == NotepadTimeUnits[u]) p.TimeUnits = u;
    const arofdoubleM c = cur.Numbers(5);
    p.Setup.TxType = CodeIn(cur, c[0], 4, "transmitter type");
    p.Setup.RxElevation = c[1];
    p.Setup.TxElevation = c[2];
    p.DataUnits = CodeIn(cur, c[3], 7, "data unit");
    const int rxType = CodeIn(cur, c[4], 4, "receiver type");
    p.Setup.Receivers.resize(1);
    ABCDMNOPrecords& rx = p.Setup.Receivers[0];
    rx.RxType = rxType;
    p.Setup.TxGeometry = Pairs(StrToFloatArray(cur.Next(), 0));
    rx.RxGeometry = Pairs(StrToFloatArray(cur.Next(), 0));
    // The sweep lines, the caption and the three table lines follow.
    const size_t sweeps = cur.Count(cur.Numbers(1)[0], cur.Left() >= 4 ? cur.Left() - 4 : 0);
    if (sweeps == 0) cur.Refuse("a point needs at least one sweep");
    rx.Sweeps.assign(sweeps, timerecord{});
    for (timerecord& s : rx.Sweeps) {
      const arofdoubleM g = cur.Numbers(7);
      s.PulseType = CodeIn(cur, g[0], 2, "pulse type");
      s.Pulse = g[1];
      s.Pause = g[2];
      s.Pulses = RoundClampedToInt32(g[3], 1);
      s.Unipolar = RoundClampedToInt32(g[4], 0) != 0;
      s.RampBack = g[5];
      s.RampFront = g[6];
    }
    p.Name = cur.Next();
    ClearTable(p);
    for (int col = 0; col < 3; ++col) {
      const arofstrM w = StrToStrArrayNoEmpty(cur.Next(), 0);
      for (size_t k = 0; k < w.size() && k < static_cast<size_t>(NotepadRows); ++k)
        p.Columns[col][k] = w[k] == "*" ? std::string() : w[k];
    }
  }
  Points = std::move(pts);
  return true;
}

}  // namespace

bool ParseNotepadDatabase(const std::string& Text, const std::string& FileName, const datasheets& Old,
                          datasheets& Points, std::string& Message) {
  const arofstrM lines = SplitTextLines(Text);
  return RefusalsAsFalse(Message, [&] { return ReadDatabase(lines, FileName, Old, Points); });
}

// ---------------------------------------------------------------- hand-over file

std::string NotepadFieldDataText(const datasheets& Points) {
  static const char* const txWritten[5] = {"VMD", "HED", "HEL", "Loop", "HMD"};
  static const char* const rxWritten[5] = {"Exy dipole", "MN", "Loop", "Hz dipole", "Hxy dipole"};
  static const char* const kNodes = "  !XY nodes of loop/line or center XY and dircos of dipoles";
  std::string out = "qorvtem3.0\n" + std::to_string(Points.size()) + " !number of sounging\n";
  for (const datasheet& p : Points) {
    const multireceiver& su = p.Setup;
    const ABCDMNOPrecords empty;
    const ABCDMNOPrecords& rx = su.Receivers.empty() ? empty : su.Receivers[0];
    const int tx = std::clamp(su.TxType, 0, 4), rt = std::clamp(rx.RxType, 0, 4);
    out += "title: " + p.Name + "\n";
    out += R(p.X) + " " + R(p.Y) + " " + R(p.Z) + " !XYZ coordinates\n";
    out += std::to_string(tx) + " !type of transmitter/" + txWritten[tx] + "\n";
    const Complex tc = tx == TxLine ? Mid2(su.TxGeometry) : tx == TxLoop ? Mean(su.TxGeometry) : First(su.TxGeometry);
    out += R(tc.Re) + " " + R(tc.Im) + " " + R(su.TxElevation) + " !center of transmitter, XYZ\n";
    arofcomplexM txNodes = su.TxGeometry;
    if (tx == TxVMD && txNodes.size() > 1) txNodes.resize(1);
    out += FloatArrayToStr(Flatten(txNodes), "", 0, true) + kNodes + "\n";
    out += "1 !numer of receivers\n";
    out += std::to_string(rt) + " !type of receiver/" + rxWritten[rt] + "\n";
    const Complex rc = rt == RxLineExy ? Mid2(rx.RxGeometry) : rt == RxLoopHz ? Mean(rx.RxGeometry) : First(rx.RxGeometry);
    out += R(rc.Re) + " " + R(rc.Im) + " " + R(su.RxElevation) + " !center of receiver, XYZ\n";
    arofcomplexM rxNodes = rx.RxGeometry;
    if (rt == RxHz && rxNodes.size() > 1) rxNodes.resize(1);
    out += FloatArrayToStr(Flatten(rxNodes), "", 0, true) + kNodes + "\n";
    const double k = NotepadTimeFactor(p.TimeUnits);
    const size_t S = std::max<size_t>(1, rx.Sweeps.size());
    out += std::to_string(S) + " !number of sweep\n";
    for (size_t j = 0; j < S; ++j) {
      timerecord s;
      if (j < rx.Sweeps.size()) s = rx.Sweeps[j];
      out += std::to_string(s.PulseType) + " !sweep" + std::to_string(j + 1) + " Pulse 0 - step, 1 - finite, 2 - user\n";
      if (s.PulseType <= 1) {
        out += R(s.Pulse * k) + " " + R(s.Pause * k) + " " + R(s.RampFront * k) + " " + R(s.RampBack * k) +
               " !tpulse, tpause, ramp front, rmp back (sec)\n";
      } else {
        arofdoubleM shape;
        for (const Complex& c : s.UserShape) {
          shape.push_back(c.Re * k);
          shape.push_back(c.Im);
        }
        out += FloatArrayToStr(shape, "", 5, true) + " !nodes of pulse shape t1 A1, t2 A2... tn An,  t(sec)\n";
      }
    }
    const double f = NotepadDataFactor(p);
    std::string rows;
    int count = 0;
    for (int r = 0; r < NotepadRows && p.Columns.size() >= 3 && r < static_cast<int>(p.Columns[0].size()); ++r) {
      const double t = Num(p.Columns[0][r]), v = Num(p.Columns[2][r]);
      if (!Valid(t) || !Valid(v)) continue;
      const double sv = Num(p.Columns[1][r]);
      // A sweep the point does not have would point the reader past its
      // sweeps: such rows go to the nearest sweep there is.
      const int sweep = Valid(sv) ? std::clamp(RoundClampedToInt32(sv, 1), 1, static_cast<int>(S)) : 1;
      rows += std::to_string(++count) + " " + R(t * k) + " " + std::to_string(sweep) + "  " + R(v * f) + "  1\n";
    }
    out += std::to_string(count) + " !number of points\n";
    out += "#  t(sec) sweep  U(uV) weight\n";
    out += rows;
  }
  return out;
}

bool SaveNotepadDatabase(const std::string& FileName, const datasheets& Points, std::string& Message) {
  return WriteFileAtomically(FileName, NotepadDatabaseText(Points), &Message);
}

bool LoadNotepadDatabase(const std::string& FileName, datasheets& Points, std::string& Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, &Message)) {
    Message = "Cannot read " + FileName + (Message.empty() ? "" : ": " + Message);
    return false;
  }
  datasheets read;
  if (!ParseNotepadDatabase(text, FileName, Points, read, Message)) return false;
  Points = std::move(read);
  return true;
}

bool WriteNotepadFieldData(const std::string& FileName, const datasheets& Points, std::string& Message) {
  return WriteFileAtomically(FileName, NotepadFieldDataText(Points), &Message);
}
