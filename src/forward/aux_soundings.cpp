/*
 * Reads VES and MT soundings from text and writes them into the stations as observed points.
 * Keyword files are first parsed into a SoundingList, which can be corrected or thinned out before
 * each sounding is turned into records and given to its nearest station. MDF and M2D blocks skip
 * the list and are placed while the text is read, with the distance held per station settling
 * which block wins. Where the project has survey lines, the records go to the working station and
 * to its master record.
 */
#include "forward/aux_soundings.h"

#include <cmath>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_lines.h"
#include "forward/mt_model.h"
#include "forward/ves_model.h"

namespace {


// The first number of a line (keywords and bad words are dropped).
double FirstNumber(const std::string& line) {
  const arofdoubleM v = StrToFloatArray(line, 0);
  return v.empty() ? MissingValue : v.front();
}

// Missing values are passed over; a list with no other value returns MissingValue.
double SmallestValue(const arofdoubleM& values) {
  double m = MissingValue;
  for (double v : values)
    if (v != MissingValue && (m == MissingValue || v < m)) m = v;
  return m;
}

// Splits the file into soundings at "pos" lines and hands every line of a
// sounding (its "pos" line included) to Take; Finish decides at the end of
// each sounding whether it is kept.
template <class TakeLine, class Finish>
SoundingList ParseSoundings(const std::string& Text, double PositionScale, TakeLine Take, Finish Keep) {
  // Any line opens a sounding, so a file without a "pos" line still yields one, with its position
  // missing. Title lines before the first "pos" also form a sounding, which Keep has to turn down.
  // Keep may complete the sounding as well, since it runs before the copy is stored.
  SoundingList kept;
  typest current;
  bool open = false;
  auto close = [&] {
    if (open && Keep(current)) kept.push_back(current);
  };
  for (const std::string& raw : SplitTextLines(Text)) {
    const std::string line = LowerText(raw);
    if (Has(line, "pos")) {
      close();
      current = typest{};
      const double pos = FirstNumber(line);
      // A missing position must not be scaled, or it would no longer compare equal to
      // MissingValue.
      current.Position = pos == MissingValue ? MissingValue : pos * PositionScale;
    }
    open = true;
    Take(line, current);
  }
  close();
  return kept;
}

bool ReadText(const std::string& FileName, std::string& Text, std::string& Message) {
  if (ReadWholeFile(FileName, Text)) return true;
  Message = "Cannot open file " + FileName;
  return false;
}

// The station that gets data for the working station Target: the same
// record in the master set when the project has survey lines.
StationData* MasterOf(po& P, int Target) {
  // A null result means there is no separate master record to update. Target must not be negative,
  // since only its upper bound is checked here.
  ProfileData& prof = P.Profile;
  if (prof.Lines.empty() || prof.Stations.SharesWith(prof.AllStations)) return nullptr;
  if (prof.CurrentLine < 0 || prof.CurrentLine >= static_cast<int>(prof.Lines.size())) return nullptr;
  const auto& idx = prof.Lines[prof.CurrentLine].StationIndices;
  if (Target >= static_cast<int>(idx.size())) return nullptr;
  const int i = idx[Target];
  return i >= 0 && i < static_cast<int>(prof.AllStations.size()) ? &prof.AllStations[i] : nullptr;
}

void SetMt(po& P, int Target, mtdata points) {
  // Sorting comes first so that both copies hold the same order, and the move comes last because
  // it empties points.
  SortMtRecords(points);
  P.Profile.Stations[Target].Mt = points;
  if (StationData* m = MasterOf(P, Target)) m->Mt = std::move(points);
}

}  // namespace

arofdoubleM ParseKeywordValues(const std::string& Line) {
  const arofstrM words = StrToStrArray(Line, 0);
  arofdoubleM values;
  // Unreadable words keep their place so that the columns of different rows still line up: an
  // unreadable second value leaves the third one at index 2.
  for (size_t i = 1; i < words.size(); ++i) values.push_back(StrToFloatOrMissing(words[i], false, 0, 0));
  return values;
}

SoundingList ParseVesText(const std::string& Text) {
  auto take = [](const std::string& line, typest& s) {
    if (Has(line, "mn")) s.Third = ParseKeywordValues(line);
    // "ab/2" has to be tested before "ab", which it contains; otherwise half-spacings would be
    // halved again. An "AB" row of 20 and 40 is stored as 10 and 20.
    if (Has(line, "ab/2")) {
      s.Abscissa = ParseKeywordValues(line);
    } else if (Has(line, "ab")) {
      s.Abscissa = ParseKeywordValues(line);
      for (double& v : s.Abscissa)
        if (v != MissingValue) v /= 2;
    }
    if (Has(line, "app.res") || Has(line, "ro_a")) s.RhoA = ParseKeywordValues(line);
  };
  auto keep = [](typest& s) {
    if (s.Abscissa.size() < 2 || s.RhoA.size() < 2) return false;
    // An MN row whose length differs from the resistivities cannot be matched to them and is
    // dropped. The replacement is a third of the smallest AB/2: spacings of 3, 10 and 30 give MN =
    // 1 throughout.
    if (s.Third.size() != s.RhoA.size()) s.Third.clear();
    if (s.Third.empty()) s.Third.assign(s.RhoA.size(), SmallestValue(s.Abscissa) / 3);
    return true;
  };
  return ParseSoundings(Text, 1.0, take, keep);
}

SoundingList ParseMtText(const std::string& Text) {
  auto take = [](const std::string& line, typest& s) {
    if (Has(line, "pha") || Has(line, "phi")) s.Third = ParseKeywordValues(line);
    if (Has(line, "per")) s.Abscissa = ParseKeywordValues(line);
    if (Has(line, "frq") && !Has(line, "freq")) {
      s.Abscissa = ParseKeywordValues(line);
      // Frequencies become periods, so 0.1 turns into 10. Zero becomes missing instead of an
      // infinite period.
      for (double& v : s.Abscissa) v = (v == MissingValue || v == 0) ? MissingValue : 1 / v;
    }
    if (Has(line, "app.res") || Has(line, "ro_a")) s.RhoA = ParseKeywordValues(line);
  };
  // Fewer resistivities than periods are accepted, even none; the points left over get a missing
  // resistivity later.
  auto keep = [](typest& s) { return !s.Abscissa.empty() && s.RhoA.size() <= s.Abscissa.size(); };
  return ParseSoundings(Text, 1000.0, take, keep);
}

// An unreadable file leaves List untouched, while a file without a usable sounding leaves it
// empty.
bool ReadVesSoundings(const std::string& FileName, SoundingList& List, std::string& Message) {
  std::string text;
  if (!ReadText(FileName, text, Message)) return false;
  List = ParseVesText(text);
  if (!List.empty()) return true;
  Message = "No VES sounding in file " + FileName;
  return false;
}

bool ReadMtSoundings(const std::string& FileName, SoundingList& List, std::string& Message) {
  std::string text;
  if (!ReadText(FileName, text, Message)) return false;
  List = ParseMtText(text);
  if (!List.empty()) return true;
  Message = "No MT sounding in file " + FileName;
  return false;
}

vesdata VesPointsOf(const typest& s) {
  vesdata points;
  const double defaultMn = SmallestValue(s.Abscissa) / 3;
  for (size_t j = 0; j < s.Abscissa.size(); ++j) {
    const double half = s.Abscissa[j];
    // A spread without a length has no electrodes to place.
    if (half == MissingValue || !(half > 0)) continue;
    double mn = j < s.Third.size() ? s.Third[j] : defaultMn;
    if (mn == MissingValue) mn = defaultMn;
    VesRecord r;
    // The electrodes lie symmetrically about zero, so positions are relative to the sounding's
    // centre: AB/2 = 30 and MN = 6 give A = -30, B = 30, M = -3, N = 3.
    r.PosA = -half;
    r.PosB = half;
    r.PosM = -mn / 2;
    r.PosN = mn / 2;
    r.HalfAB = half;
    r.RhoObserved = j < s.RhoA.size() ? s.RhoA[j] : MissingValue;
    r.RhoCalc = MissingValue;
    r.Weight = 1;
    points.push_back(r);
  }
  return points;
}

mtdata MtPointsOf(const typest& s) {
  mtdata points;
  for (size_t j = 0; j < s.Abscissa.size(); ++j) {
    const double period = s.Abscissa[j];
    // The negated test also rejects NaN, for which every comparison is false.
    if (period == MissingValue || !(period > 0) || !std::isfinite(period)) continue;
    MtRecord r;
    r.Period = period;
    r.RhoObserved = j < s.RhoA.size() ? s.RhoA[j] : MissingValue;
    r.PhaseObserved = j < s.Third.size() ? s.Third[j] : MissingValue;
    r.RhoCalc = MissingValue;
    r.PhaseCalc = MissingValue;
    r.Weight = 1;
    points.push_back(r);
  }
  return points;
}

std::string SoundingPositionText(double Position) { return FloatToStrFixed(Position, 2, true); }

void ApplyConfirmation(SoundingList& List, const std::vector<std::string>& PositionTexts,
                       const std::vector<bool>& Use) {
  // The texts and check marks are indexed by the original order, so the kept soundings are
  // collected apart instead of being erased in place. Entries beyond the end of either list leave
  // the sounding as it is.
  SoundingList kept;
  for (size_t i = 0; i < List.size(); ++i) {
    typest s = List[i];
    if (i < PositionTexts.size()) {
      const double v = StrToFloatOrMissing(PositionTexts[i], false, 0, 0);
      if (v != MissingValue) s.Position = v;
    }
    if (i < Use.size() && !Use[i]) continue;
    kept.push_back(s);
  }
  List = kept;
}

int NearestStation(const po& P, double Position) {
  const auto& st = P.Profile.Stations;
  if (Position == MissingValue)
    return P.CurrentStation >= 0 && P.CurrentStation < static_cast<int>(st.size()) ? P.CurrentStation : -1;
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < static_cast<int>(st.size()); ++i) {
    const double d = std::fabs(st[i].Position - Position);
    // The strict comparison lets the first station win a tie: for stations at 0 and 50, position
    // 25 goes to the one at 0.
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

namespace {
// Each sounding in order to its nearest station.
template <class Place>
int AssignEach(po& P, const SoundingList& List, Place place) {
  // Two soundings nearest to the same station both count, although the later one replaces the
  // earlier one's points.
  int placed = 0;
  for (const typest& s : List) {
    const int target = NearestStation(P, s.Position);
    if (target < 0) continue;
    place(target, s);
    ++placed;
  }
  return placed;
}
}  // namespace

int AssignVesSoundings(po& P, const SoundingList& List) {
  return AssignEach(P, List, [&P](int target, const typest& s) {
    vesdata points = VesPointsOf(s);
    // The records are prepared before they are copied, so the working station and its master get
    // the same ones.
    PrepareVesRecords(points);
    P.Profile.Stations[target].Ves = points;
    if (StationData* m = MasterOf(P, target)) m->Ves = std::move(points);
  });
}

int AssignMtSoundings(po& P, const SoundingList& List) {
  return AssignEach(P, List, [&P](int target, const typest& s) { SetMt(P, target, MtPointsOf(s)); });
}

// Blocks are handled in file order. A block that is unclosed, has no resistivities or has no
// position is passed over without touching a station.
int PlaceMdfText(po& P, const std::string& Text, const std::string& FileName) {
  const arofstrM lines = SplitTextLines(Text);
  if (lines.empty()) return 0;
  const arofdoubleM periods = StrToFloatArray(lines[0], 0);
  const bool m2d = LowerText(FileName).find(".m2d") != std::string::npos;
  auto& stations = P.Profile.Stations;
  arofdoubleM held(stations.size(), 1e30);
  int placed = 0;
  size_t i = 1;
  while (i < lines.size()) {
    if (!Has(lines[i++], "{")) continue;
    if (!m2d) ++i;  // the MDF block has one more header line
    double position = i < lines.size() ? FirstNumber(lines[i]) : MissingValue;
    ++i;
    // The position may stand one line further down, so a second line is tried when the first holds
    // no number.
    if (position == MissingValue && i < lines.size()) position = FirstNumber(lines[i++]);
    arofdoubleM rho, phase;
    bool closed = false;
    for (; i < lines.size(); ++i) {
      const std::string line = LowerText(lines[i]);
      if (Has(line, "}")) {
        closed = true;
        ++i;
        break;
      }
      if (Has(line, "w")) continue;  // weights
      const bool isRho = Has(line, "ro_a"), isPhase = Has(line, "phi");
      if (!isRho && !isPhase) continue;
      const arofstrM words = StrToStrArray(line, 0);
      // Each row is fitted to the number of periods: missing columns stay MissingValue and surplus
      // ones are ignored.
      arofdoubleM values(periods.size(), MissingValue);
      for (size_t k = 0; k < periods.size() && k + 1 < words.size(); ++k)
        values[k] = StrToFloatOrMissing(words[k + 1], false, 0, 0);
      (isRho ? rho : phase) = values;
    }
    if (!closed || periods.size() < 2 || rho.empty() || position == MissingValue) continue;
    position *= 1000;
    // The nearest station that does not hold a nearer block already. Only the
    // station that receives the block holds its distance, so a candidate
    // passed over on the way keeps its chance for a later block.
    int target = -1;
    double best = 1e10;
    for (int s = 0; s < static_cast<int>(stations.size()); ++s) {
      const double d = std::fabs(stations[s].Position - position);
      // With stations at 0 and 100 m, a block at 10 m takes the first. One at 20 m finds a nearer
      // block there and goes to the second, 80 m away. One at 5 m then replaces the block at 10 m,
      // which is not placed again but stays in the count.
      if (d < best && d < held[s]) {
        best = d;
        target = s;
      }
    }
    if (target < 0) continue;
    held[target] = best;
    typest block;
    block.Abscissa = periods;
    block.RhoA = rho;
    block.Third = phase;
    SetMt(P, target, MtPointsOf(block));
    ++placed;
  }
  return placed;
}

bool LoadMdfData(po& P, const std::string& FileName, std::string& Message, int* Placed) {
  std::string text;
  if (!ReadText(FileName, text, Message)) return false;
  // A block changes a station only when it is placed, so a file with nothing
  // to place leaves the stations as they were.
  const int placed = PlaceMdfText(P, text, FileName);
  // Placed is also set when nothing was placed, but not when the file could not be read.
  if (Placed) *Placed = placed;
  if (placed > 0) return true;
  Message = "No MT sounding in file " + FileName;
  return false;
}
