/*
 * Moves a working copy of a station's set-up between dialog texts, the current station and the
 * rest of the project. The Shown functions read points out of the copy; the Store functions check
 * the texts and write them into it. The Apply functions copy the result to the current station or
 * spread it, and mark the stations for a new response. P.Profile.Stations holds the current line's
 * working stations and AllStations the master set, so ApplySetupToAll stores the line first, edits
 * the masters and then refreshes the line.
 */
#include "forward/station_setup.h"

#include <algorithm>
#include <cmath>

#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "forward/app_res.h"
#include "forward/app_res_filter.h"

// Copies field by field and leaves the model, the data, the curves and the Prepared flag of Dest
// alone, so the caller has to invalidate what was computed from the old set-up. A new set-up field
// must be added here, or edits to it are lost on apply.
void CopySetup(const StationData& Source, StationData& Dest) {
  Dest.X = Source.X;
  Dest.Y = Source.Y;
  Dest.Title = Source.Title;
  Dest.Z = Source.Z;
  Dest.TopDepth = Source.TopDepth;
  const multireceiver& s = Source.Setup;
  multireceiver& d = Dest.Setup;
  d.Mode = s.Mode;
  d.TxGeometry = s.TxGeometry;
  d.TxType = s.TxType;
  d.TxTypeSaved = s.TxTypeSaved;
  d.TxElevation = s.TxElevation;
  d.RxElevation = s.RxElevation;
  d.Receivers.resize(s.Receivers.size());
  for (size_t r = 0; r < s.Receivers.size(); ++r) {
    const ABCDMNOPrecords& a = s.Receivers[r];
    ABCDMNOPrecords& b = d.Receivers[r];
    b.Tag1 = a.Tag1;
    b.Tag2 = a.Tag2;
    b.RxGeometry = a.RxGeometry;
    b.TxGeometry = a.TxGeometry;
    b.TxType = a.TxType;
    b.RxType = a.RxType;
    b.Factor = a.Factor;
    b.DfDt = a.DfDt;
    b.Gates = a.Gates;
    b.Sweeps.resize(a.Sweeps.size());
    for (size_t k = 0; k < a.Sweeps.size(); ++k) CopyTimeRecord(a.Sweeps[k], b.Sweeps[k]);
  }
}

namespace {

// Bounds each component, not the length: (1, 1) passes and (2, 0) does not.
bool UnitDirection(const Complex& p) { return std::fabs(p.Re) <= 1 && std::fabs(p.Im) <= 1; }

// An elevation field: its absolute value, or the old one when it is no number.
double ElevationFrom(const std::string& text, double old) {
  const double v = StrToFloatOrMissing(text, false, 0, 0);
  return v == MissingValue ? old : std::fabs(v);
}

bool SameCentreType(int RxType) { return RxType == RxExy || RxType == RxHz || RxType == RxHxy; }

// A number read from a time field (us) within its upper bound, in s; the old
// value when the text is no number or above the bound.
double TimeFrom(const std::string& text, double upperUs, double old) {
  const double v = StrToFloatOrMissing(text, true, 0, upperUs);
  return v == MissingValue ? old : v / 1e6;
}

StationData* CurrentWorkingStation(po& P) {
  auto& st = P.Profile.Stations;
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(st.size())) return nullptr;
  return &st[P.CurrentStation];
}

// The current station's index in the master set; -1 when it has none.
int CurrentMasterIndex(const po& P) {
  // Without lines the index is the same in both sets. With lines it goes through the line's index
  // list: for indices 4, 7, 9 the current station 1 is master 7. A failed range check at any step
  // gives -1.
  const ProfileData& prof = P.Profile;
  if (P.CurrentStation < 0) return -1;
  if (prof.Lines.empty())
    return P.CurrentStation < static_cast<int>(prof.AllStations.size()) ? P.CurrentStation : -1;
  if (prof.CurrentLine < 0 || prof.CurrentLine >= static_cast<int>(prof.Lines.size())) return -1;
  const auto& idx = prof.Lines[prof.CurrentLine].StationIndices;
  if (P.CurrentStation >= static_cast<int>(idx.size())) return -1;
  const int i = idx[P.CurrentStation];
  return i >= 0 && i < static_cast<int>(prof.AllStations.size()) ? i : -1;
}

// The station needs a new response for its new set-up.
void InvalidateSetup(StationData& s, const po& P) {
  ComputeSourceReceiverSizes(s.Setup);
  s.ResponseValid = false;
  s.Setup.Prepared = false;
  RecalcAppRes(true, s, P);
}

}  // namespace

namespace {
const ABCDMNOPrecords* ReceiverAt(const StationData& w, int r) {
  const auto& rs = w.Setup.Receivers;
  return r >= 0 && r < static_cast<int>(rs.size()) ? &rs[r] : nullptr;
}
arofcomplexM FirstPoints(const arofcomplexM& p, size_t n) { return {p.begin(), p.begin() + std::min(n, p.size())}; }
}  // namespace

// A receiver has its own transmitter exactly when its TxGeometry is not empty; its TxType alone
// does not count.
int ShownTransmitterType(const StationData& Work, int Receiver) {
  const ABCDMNOPrecords* r = ReceiverAt(Work, Receiver);
  return r && !r->TxGeometry.empty() ? r->TxType : Work.Setup.TxType;
}

arofcomplexM ShownTransmitterPoints(const StationData& Work, int Receiver) {
  const ABCDMNOPrecords* r = ReceiverAt(Work, Receiver);
  const arofcomplexM& p = r && !r->TxGeometry.empty() ? r->TxGeometry : Work.Setup.TxGeometry;
  switch (ShownTransmitterType(Work, Receiver)) {
    case TxVMD:
      return FirstPoints(p, 1);
    case TxLoop:
      // A loop is stored with its first point repeated at the end, so five stored points show as
      // four. The empty test keeps size() - 1 from wrapping round.
      return FirstPoints(p, p.empty() ? 0 : p.size() - 1);
    default:
      return FirstPoints(p, 2);
  }
}

arofcomplexM ShownReceiverPoints(const StationData& Work, int Receiver) {
  const ABCDMNOPrecords* r = ReceiverAt(Work, Receiver);
  if (!r) return {};
  const arofcomplexM& p = r->RxGeometry;
  switch (r->RxType) {
    case RxLoopHz:
      // Four stored points are shown in full, as a loop without its closing repeat; any other
      // count loses its last point, so five also show as four.
      return FirstPoints(p, p.size() == 4 ? 4 : (p.empty() ? 0 : p.size() - 1));
    case RxHz:
      return FirstPoints(p, 1);
    default:
      return FirstPoints(p, 2);
  }
}

bool StoreTransmitter(StationData& Work, int Receiver, int TxType, const PointTableText& Table,
                      const std::string& ElevationText) {
  arofcomplexM p = NumberRows(Table);
  bool ok = false;
  switch (TxType) {
    case TxVMD:
      ok = p.size() >= 1;
      break;
    case TxHED:
    case TxHMD:
      ok = p.size() >= 2 && UnitDirection(p[1]);
      break;
    case TxLine:
      ok = p.size() >= 2;
      break;
    case TxLoop:
      ok = p.size() >= 4;
      break;
    default:
      break;
  }
  // Nothing in Work has changed before this line, which is what lets a false result mean that
  // nothing was stored.
  if (!ok) return false;
  // Closes the loop, and gives the single point of a TxVMD a twin; ShownTransmitterPoints takes
  // the repeat off again.
  if (TxType == TxLoop || TxType == TxVMD) p.push_back(p.front());
  multireceiver& s = Work.Setup;
  s.TxElevation = ElevationFrom(ElevationText, s.TxElevation);
  if (Receiver >= 0 && Receiver < static_cast<int>(s.Receivers.size()) &&
      !s.Receivers[Receiver].TxGeometry.empty()) {
    s.Receivers[Receiver].TxGeometry = p;
    s.Receivers[Receiver].TxType = TxType;
  } else {
    s.TxType = TxType;
    if (TxType >= 0) s.TxTypeSaved = TxType;
    s.TxGeometry = p;
  }
  return true;
}

bool StoreReceiver(StationData& Work, int Receiver, const PointTableText& Table, const ReceiverFields& F) {
  multireceiver& s = Work.Setup;
  if (Receiver < 0 || Receiver >= static_cast<int>(s.Receivers.size())) return false;
  arofcomplexM p = NumberRows(Table);
  bool ok = false;
  switch (F.RxType) {
    case RxExy:
    case RxHxy:
      ok = p.size() >= 2 && UnitDirection(p[1]);
      break;
    case RxLineExy:
      ok = p.size() >= 2;
      break;
    case RxLoopHz:
      ok = p.size() >= 4;
      break;
    case RxHz:
      ok = p.size() >= 1;
      break;
    default:
      break;
  }
  if (!ok) return false;
  if (F.RxType == RxLoopHz || F.RxType == RxHz) p.push_back(p.front());
  ABCDMNOPrecords& r = s.Receivers[Receiver];
  r.RxType = F.RxType;
  // One elevation serves all receivers of the station, so this edit reaches the others too.
  s.RxElevation = ElevationFrom(F.ElevationText, s.RxElevation);
  r.RxGeometry = p;
  r.DfDt = F.DfDt;
  const double factor = StrToFloatOrMissing(F.FactorText, false, 0, 0);
  if (factor != MissingValue) r.Factor = factor;
  return true;
}

void CopyCentreToOtherReceivers(StationData& Work, int Receiver, int Column, const std::string& Text) {
  auto& rs = Work.Setup.Receivers;
  if (Receiver < 0 || Receiver >= static_cast<int>(rs.size()) || !SameCentreType(rs[Receiver].RxType)) return;
  const double v = StrToFloatOrMissing(Text, false, 0, 0);
  // A centre that is no number is not spread: the other receivers keep theirs.
  if (v == MissingValue) return;
  for (int i = 0; i < static_cast<int>(rs.size()); ++i) {
    if (i == Receiver || !SameCentreType(rs[i].RxType) || rs[i].RxGeometry.empty()) continue;
    (Column == 1 ? rs[i].RxGeometry[0].Re : rs[i].RxGeometry[0].Im) = v;
  }
}

bool SameCentreAtStart(const StationData& Station) {
  int n = 0;
  for (const ABCDMNOPrecords& r : Station.Setup.Receivers) n += SameCentreType(r.RxType);
  return n > 1;
}

void StoreTimeMode(StationData& Work, int Receiver, int Sweep, const TimeModeFields& F) {
  auto& rs = Work.Setup.Receivers;
  if (Receiver < 0 || Receiver >= static_cast<int>(rs.size())) return;
  if (Sweep < 0 || Sweep >= static_cast<int>(rs[Receiver].Sweeps.size())) return;
  int type = F.PulseType;
  // Asked once, before the loop, so a single answer covers all receivers. On no, only the type
  // stays; the times and the pulse count are still taken over.
  if (rs[Receiver].Sweeps[Sweep].PulseType == PulseUserDefined && type != PulseUserDefined &&
      !CurrentPrompt().AskYesNo("Do You want to discard pulse shape?", true))
    type = PulseUserDefined;
  for (ABCDMNOPrecords& r : rs) {
    if (Sweep >= static_cast<int>(r.Sweeps.size())) continue;
    timerecord& t = r.Sweeps[Sweep];
    t.Pulse = TimeFrom(F.Pulse, 1e9, t.Pulse);
    t.Pause = TimeFrom(F.Pause, 1e9, t.Pause);
    t.RampFront = TimeFrom(F.RampFront, 1e6, t.RampFront);
    t.RampBack = TimeFrom(F.RampBack, 1e6, t.RampBack);
    t.Pulses = F.Pulses;
    t.Unipolar = F.Unipolar;
    t.PulseType = type;
  }
}

std::string SurveyNumberText(double Value) { return FloatToStrFixed(Value, 0, true); }

void StoreSurvey(StationData& Work, const SurveyFields& F) {
  auto take = [](const std::string& text, double& field) {
    // An unedited cell is recognised by its text, so the stored number is not replaced by its
    // displayed, possibly rounded, form.
    if (text == SurveyNumberText(field)) return false;
    const double v = StrToFloatOrMissing(text, false, 0, 0);
    if (v == MissingValue) return false;
    field = v;
    return true;
  };
  take(F.X, Work.X);
  take(F.Y, Work.Y);
  const double oldZ = Work.Z;
  // Keeps Z + TopDepth constant: raising Z from 100 to 120 turns a top depth of 30 into 10, both
  // measured from the same reference level of 130.
  if (take(F.Z, Work.Z)) Work.TopDepth += oldZ - Work.Z;
  Work.Title = F.Title;
}

void ApplySetupToStation(po& P, const StationData& Work) {
  StationData* s = CurrentWorkingStation(P);
  if (!s) return;
  CopySetup(Work, *s);
  DepthsFromThicknesses(*s);
  InvalidateSetup(*s, P);
}

int ApplySetupToAll(po& P, const StationData& Work, const StationData& Loaded, const ApplyToAllInputs& In) {
  if (In.Page == SetupPage::Survey) return 0;
  StationData* cur = CurrentWorkingStation(P);
  if (!cur) return 0;
  CopySetup(Work, *cur);
  DepthsFromThicknesses(*cur);
  for (StationData& s : P.Profile.Stations) s.Setup.Prepared = false;
  // The line goes back to the master set before the masters are edited, so that its own changes
  // are not lost when RefreshLineCopies runs.
  StoreCurrentLine(P);

  const int master = CurrentMasterIndex(P);
  // A copy, not a reference: the loop writes to AllStations while it reads from this station.
  const StationData C = master >= 0 ? P.Profile.AllStations[master] : *cur;
  const multireceiver& c = C.Setup;
  const int r = In.Receiver;
  int count = 0;
  for (int i = 0; i < static_cast<int>(P.Profile.AllStations.size()); ++i) {
    StationData& st = P.Profile.AllStations[i];
    multireceiver& s = st.Setup;
    // The current station has taken the working copy already; it needs its
    // new response whatever the others do.
    const bool isCurrent = i == master;
    if (In.Page == SetupPage::Transmitter && !isCurrent) {
      // The transmitter spreads only to stations whose points equal exactly those the dialog
      // loaded; the others are neither invalidated nor counted.
      if (s.TxGeometry != Loaded.Setup.TxGeometry) continue;
      s.TxType = c.TxType;
      if (s.TxTypeSaved >= 0) s.TxTypeSaved = c.TxTypeSaved;
      s.TxGeometry = c.TxGeometry;
      if (In.TxElevationEdited) s.TxElevation = c.TxElevation;
    }
    if (In.Page == SetupPage::Receiver && In.RxElevationEdited) s.RxElevation = c.RxElevation;
    // Receivers are matched by index, which means something only when both stations have the same
    // number of them.
    if (!isCurrent && s.Receivers.size() == c.Receivers.size() && r >= 0 &&
        r < static_cast<int>(c.Receivers.size())) {
      ABCDMNOPrecords& a = s.Receivers[r];
      const ABCDMNOPrecords& b = c.Receivers[r];
      if (In.Page == SetupPage::Receiver) {
        a.Factor = b.Factor;
        a.DfDt = b.DfDt;
        // Factor and DfDt above go to receiver r whatever its points are, while geometry and types
        // are replaced only where the points were those of Loaded.
        if (r < static_cast<int>(Loaded.Setup.Receivers.size()) &&
            a.RxGeometry == Loaded.Setup.Receivers[r].RxGeometry) {
          a.TxType = b.TxType;
          a.TxGeometry = b.TxGeometry;
          a.RxGeometry = b.RxGeometry;
          a.RxType = b.RxType;
        }
      }
      if (In.Page == SetupPage::TimeMode && a.Sweeps.size() == b.Sweeps.size()) {
        for (size_t k = 0; k < a.Sweeps.size(); ++k) {
          timerecord& t = a.Sweeps[k];
          const timerecord& u = b.Sweeps[k];
          t.PulseType = u.PulseType;
          t.Pulse = u.Pulse;
          t.Pause = u.Pause;
          t.Pulses = u.Pulses;
          t.RampBack = u.RampBack;
          t.RampFront = u.RampFront;
          t.UserShape = u.UserShape;
        }
      }
    }
    // On the receiver and time mode pages every master station arrives here and is counted, even
    // one that took no edit.
    InvalidateSetup(st, P);
    ++count;
  }
  RefreshLineCopies(P.Profile);
  // Without a master entry (a working set not written back) the current
  // station still gets its new set-up.
  if (master < 0) {
    InvalidateSetup(*cur, P);
    ++count;
  }
  return count;
}

void RebuildLineElevations(po& P) {
  ProfileData& prof = P.Profile;
  if (prof.Stations.empty()) return;
  const int master = CurrentMasterIndex(P);
  if (master >= 0 && P.CurrentStation >= 0 && P.CurrentStation < static_cast<int>(prof.Stations.size()))
    prof.AllStations[master].Z = prof.Stations[P.CurrentStation].Z;
  // The start values are in reverse order, so that lo > hi still holds afterwards when no station
  // had a Z.
  double lo = 1e10, hi = -1e10;
  for (const StationData& s : prof.Stations) {
    if (s.Z == MissingValue) continue;
    lo = std::min(lo, s.Z);
    hi = std::max(hi, s.Z);
  }
  if (lo > hi) return;  // no station has an elevation
  prof.MinAltitude = lo;
  prof.MaxAltitude = hi;
  ReferenceElevation = hi;
  for (StationData& s : prof.Stations) {
    if (s.Z == MissingValue) continue;
    // Depth is measured down from the highest station: Z of 100, 120 and 90 give top depths of 20,
    // 0 and 30 and a range of 30.
    s.TopDepth = hi - s.Z;
    DepthsFromThicknesses(s);
  }
  prof.ElevationTop = 0;
  prof.ElevationRange = hi - lo;
}

// Compares two readings of x0, the X of the first receiver point. With station X = 1000, an
// absolute x0 of 1000 adds 0 to a and 1000 to b, giving false; a relative x0 of 10 adds 990 and
// 10, giving true. Y is not looked at, and a tie, as when no station has receiver points, gives
// true.
bool LocalCoordinatesInUse(const arStationData& Stations) {
  double a = 0, b = 0;
  for (const StationData& s : Stations) {
    if (s.Setup.Receivers.empty() || s.Setup.Receivers[0].RxGeometry.empty()) continue;
    const double x0 = s.Setup.Receivers[0].RxGeometry[0].Re;
    a += std::fabs(s.X - x0);
    b += std::fabs(s.X - std::fabs(s.X + x0));
  }
  return !(a < b);
}
