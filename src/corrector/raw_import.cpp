#include "corrector/raw_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "corrector/raw_readers.h"

namespace corrector {

bool ImportRawFiles(RawImportState& s, const arofstrM& files, int formatCode, std::string* message) {
  RawImportState next = s;
  next.UtmZone = 0;
  bool ok = false;
  if (formatCode == FormatUsf)
    ok = ReadUsfFiles(files, next.alre, next.ImportArrayType, message, &next.UtmZone);
  else if (formatCode == FormatGx7)
    ok = ReadGx7Files(files, next.alre, next.ImportArrayType, message);
  else if (formatCode == FormatBem)
    ok = ReadBemFiles(files, next.alre, next.ImportArrayType, message);
  else if (message)
    *message = "Unknown raw data format";
  if (!ok) return false;
  if (next.alre.empty()) {
    const char* names[] = {"", "GX7", "BEM", "USF"};
    if (message)
      *message = std::string("No ") + names[formatCode] + " records found in\n" + (files.empty() ? "" : files.front()) +
                 "\nIs it a " + names[formatCode] + " file? Choose its type in the open dialog.";
    return false;
  }
  PrepareRawRecords(next);
  StripCommentTails(next.alre);
  GroupByPosition(next.alre);
  s = std::move(next);
  return true;
}

int RawFormatForFile(const std::string& path, int filterFormat) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return filterFormat;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "usf") return FormatUsf;
  if (ext == "gx7") return FormatGx7;
  if (ext == "bem") return FormatBem;
  if (ext == "ttb") return FormatWorkFile;
  return filterFormat;
}

void PrepareRawRecords(RawImportState& s) {
  arofdoubleM values;
  double tmin = 1e300, tmax = -1e300;
  for (datarec& r : s.alre) {
    r.Active = true;
    for (const Complex& p : r.Samples) {
      if (p.Im == 0 || p.Im == MissingValue || !std::isfinite(p.Im)) continue;
      values.push_back(std::fabs(p.Im));
      tmin = std::min(tmin, p.Re);
      tmax = std::max(tmax, p.Re);
    }
  }
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  const double last = static_cast<double>(values.size() - 1);
  s.DecayValueLow = values[static_cast<size_t>(std::nearbyint(0.05 * last))];
  s.DecayValueHigh = values[static_cast<size_t>(std::nearbyint(0.95 * last))];
  s.DecayTimeMin = tmin;
  s.DecayTimeMax = tmax;
  s.DecayDecades = DecadeSpan(s.DecayValueHigh, s.DecayValueLow, 3);
}

void StripCommentTails(arofdatarec& records) {
  if (records.empty()) return;
  do {
    const std::string& first = records[0].Comment;
    if (first.size() >= 14) {
      bool same = true;
      for (size_t i = 1; i < records.size() && same; ++i) {
        const std::string& c = records[i].Comment;
        if (c.size() > 1 && c.back() != first.back()) same = false;
      }
      if (!same) return;
    }
    for (datarec& r : records)
      if (r.Comment.size() > 13) r.Comment.pop_back();
  } while (records[0].Comment.size() > 14);
}

void GroupByPosition(arofdatarec& records) {
  std::vector<Complex> positions;
  for (datarec& r : records) {
    int found = -1;
    for (int k = static_cast<int>(positions.size()) - 1; k >= 0; --k) {
      const double dx = positions[k].Re - r.X, dy = positions[k].Im - r.Y;
      if (dx * dx + dy * dy < 0.01) {
        found = k;
        break;
      }
    }
    if (found < 0) {
      found = static_cast<int>(positions.size());
      positions.push_back({r.X, r.Y});
    }
    r.Station = found;
  }
}

void GroupByName(arofdatarec& records) {
  arofstrM names;
  for (datarec& r : records) {
    int found = -1;
    for (int k = static_cast<int>(names.size()) - 1; k >= 0; --k)
      if (names[k] == r.Name) {
        found = k;
        break;
      }
    if (found < 0) {
      found = static_cast<int>(names.size());
      names.push_back(r.Name);
    }
    r.Station = found;
  }
}

void RenumberSelected(arofdatarec& records, const arofintM& selected) {
  const size_t n = records.size();
  std::vector<char> isSelected(n, 0), done(n, 0);
  for (int i : selected)
    if (i >= 0 && static_cast<size_t>(i) < n) isSelected[i] = 1;
  arofintM old(n);
  for (size_t i = 0; i < n; ++i) old[i] = records[i].Station;
  int k = 0;
  for (size_t i = 0; i < n; ++i) {
    if (done[i]) continue;
    if (isSelected[i]) {
      for (size_t j = 0; j < n; ++j)
        if (isSelected[j]) {
          records[j].Station = k;
          done[j] = 1;
        }
    } else {
      for (size_t j = i; j < n; ++j)
        if (!done[j] && !isSelected[j] && old[j] == old[i]) {
          records[j].Station = k;
          done[j] = 1;
        }
    }
    ++k;
  }
}

void SortRawRecords(arofdatarec& records, int mode) {
  auto less = [mode](const datarec& a, const datarec& b) {
    switch (mode) {
      case SortByY: return a.Y < b.Y || (a.Y == b.Y && a.X < b.X);
      case SortByInd: return a.Station < b.Station || (a.Station == b.Station && a.X < b.X);
      case SortByRec: return a.Name < b.Name;
      default: return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    }
  };
  // Adjacent swaps until none is left: a stable sort.
  std::stable_sort(records.begin(), records.end(), less);
}

void ApplySetupEdit(arofdatarec& records, int current, bool all, int field, double value) {
  if (current < 0 || current >= static_cast<int>(records.size())) return;
  const int station = records[current].Station;
  for (datarec& r : records) {
    if (!all && r.Station != station) continue;
    if (r.Geometry.size() < 20) r.Geometry.resize(20);
    switch (field) {
      case SetupX: r.X = value; break;
      case SetupY: r.Y = value; break;
      case SetupZ: r.Z = value; break;
      case SetupSideX: SetLoopSideX(r.Geometry, value); break;
      case SetupSideY: SetLoopSideY(r.Geometry, value); break;
      case SetupRxX: r.Geometry[10].Re = value; break;
      case SetupRxY: r.Geometry[10].Im = value; break;
      default: break;
    }
  }
}

void CopyReceiverOffsetFromStation(arofdatarec& records, bool x) {
  for (datarec& r : records) {
    if (r.Geometry.size() < 20) r.Geometry.resize(20);
    if (x)
      r.Geometry[10].Re = r.X;
    else
      r.Geometry[10].Im = r.Y;
  }
}

void ChangeRecordSign(datarec& record) {
  for (Complex& p : record.Samples)
    if (p.Im != MissingValue) p.Im = -p.Im;
}

double GridLoopArea(const datarec& r) {
  if (r.Geometry.size() < 2) return 0;
  return (r.Geometry[1].Re * 2) * (r.Geometry[1].Im * 2);
}

}  // namespace corrector
