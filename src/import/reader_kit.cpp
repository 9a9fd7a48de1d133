#include "import/reader_kit.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/text_lines.h"
#include "import/reader_conventions.h"

namespace {

thread_local std::vector<std::string>* currentNotes = nullptr;
thread_local CutRule gRule;

// The written form of a word: the characters between its runs of digits,
// and the runs' lengths ("1.675e-007": "#.#e-#" with 1, 3, 3). A column that
// an instrument writes in a fixed form ("%.3e", "%.2f", "hh:mm:ss") shows it
// in every row, and a value cut inside shows a shorter form.
struct WordForm {
  std::string skeleton;       // each run of digits as '#'
  std::vector<size_t> runs;   // the lengths of the runs
};

WordForm FormOf(std::string_view w) {
  WordForm f;
  // A sign is no part of the form: a column holds both.
  size_t k = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
  while (k < w.size()) {
    if (!std::isdigit(static_cast<unsigned char>(w[k]))) {
      f.skeleton += w[k++];
      continue;
    }
    const size_t from = k;
    while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k;
    f.skeleton += '#';
    f.runs.push_back(k - from);
  }
  return f;
}

std::vector<std::string_view> SplitWords(std::string_view Line, std::string_view Separators) {
  std::vector<std::string_view> words;
  size_t k = 0;
  while (k < Line.size()) {
    k = Line.find_first_not_of(Separators, k);
    if (k == std::string_view::npos) break;
    size_t end = Line.find_first_of(Separators, k);
    if (end == std::string_view::npos) end = Line.size();
    words.push_back(Line.substr(k, end - k));
    k = end;
  }
  return words;
}

bool Blank(std::string_view Line) { return Line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

CutRuleScope::CutRuleScope(CutRule Rule) : saved_(gRule) { gRule = Rule; }
CutRuleScope::~CutRuleScope() { gRule = saved_; }

namespace {

// Whether a line is a row of a table under the rule: it starts with a
// number, or (rows led by a name) holds a number word after its first.
bool IsRow(std::string_view Line, const CutRule& Rule) {
  if (StartsWithNumber(Line)) return true;
  if (!Rule.WordLedRows) return false;
  const std::vector<std::string_view> words = SplitWords(Line, Rule.Separators);
  for (size_t k = 1; k < words.size(); ++k)
    if (StartsWithNumber(words[k])) return true;
  return false;
}

// Whether a row above is of the last row's kind: any row of a table led by
// numbers; led by a name, one whose name is written alike ("st2.dat" and
// "st1.dat", not "OPR1" and "A").
bool SameKind(std::string_view Row, std::string_view Last, const CutRule& Rule) {
  if (!IsRow(Row, Rule)) return false;
  if (StartsWithNumber(Last)) return StartsWithNumber(Row);
  const std::vector<std::string_view> a = SplitWords(Row, Rule.Separators), b = SplitWords(Last, Rule.Separators);
  return !a.empty() && !b.empty() && FormOf(a[0]).skeleton == FormOf(b[0]).skeleton;
}

// The nearest row above line Last (1-based count of lines before it) of its
// kind; 0 when there is none.
size_t RowAbove(const std::vector<std::string_view>& Lines, size_t Last, const CutRule& Rule) {
  size_t ref = Last - 1;
  while (ref > 0 && !SameKind(Lines[ref - 1], Lines[Last - 1], Rule)) --ref;
  return ref;
}

// The nearest line above line Last that is no row: the header naming the
// columns of the table (1-based; 0 when there is none).
size_t HeaderAbove(const std::vector<std::string_view>& Lines, size_t Last, const CutRule& Rule) {
  size_t ref = Last - 1;
  while (ref > 0 && (IsRow(Lines[ref - 1], Rule) || Blank(Lines[ref - 1]))) --ref;
  return ref;
}

// How far up the rows of the last row's kind are looked for.
constexpr size_t kRowsLookedAt = 64;

// Whether a word shows a zero that only a writer of a fixed form puts
// there: a fraction ending in 0 ("2.50", "3.0") or an exponent padded to
// three digits ("e-002"). A free-form writer leaves both out ("2.5", "3",
// "1e-05" at most), so that a whole number in a column of decimals is a
// value of its own there, and a cut one only in a file written fixed.
bool ShowsFixedForm(std::string_view w) {
  const size_t point = w.find_first_of(".,");
  const size_t e = w.find_first_of("eE", point == std::string_view::npos ? 0 : point);
  if (point != std::string_view::npos) {
    const std::string_view fraction = w.substr(point + 1, e == std::string_view::npos ? w.npos : e - point - 1);
    if (fraction.size() > 0 && fraction.back() == '0' &&
        fraction.find_first_not_of("0123456789") == std::string_view::npos)
      return true;
  }
  if (e != std::string_view::npos) {
    size_t k = e + 1;
    if (k < w.size() && (w[k] == '-' || w[k] == '+')) ++k;
    const std::string_view exponent = w.substr(k);
    if (exponent.size() >= 3 && exponent[0] == '0' &&
        exponent.find_first_not_of("0123456789") == std::string_view::npos)
      return true;
  }
  return false;
}

// Whether a whole number's column is written to one width: some value
// padded with leading zeros ("007"), or the column right-aligned (padded
// with blanks, or values of several lengths), every value above ending
// where the others end while the last one ends before. Rows that merely
// hold values of one length end alike without being aligned.
bool FixedWidthColumn(const std::vector<std::string_view>& Above, const std::vector<size_t>& Ends, bool Padded,
                      size_t LastEnd) {
  for (std::string_view w : Above) {
    const size_t k = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (w.size() > k + 1 && w[k] == '0') return true;
  }
  if (Ends.size() < 2) return false;
  bool lengthsDiffer = false;
  for (size_t i = 0; i < Ends.size(); ++i) {
    if (Ends[i] != Ends[0]) return false;
    lengthsDiffer = lengthsDiffer || Above[i].size() != Above[0].size();
  }
  return (Padded || lengthsDiffer) && LastEnd < Ends[0];
}

// Whether the last word of row Last (1-based) could not be a whole value of
// its column, judged by the nearest rows above of as many words that share
// one form (up to three). A value written with fewer digits after its first
// run than every one of them is cut ("1.675e-00" of "1.675e-007";
// "10:00:0" of "10:00:00"; "45.1" of "45.17"). A value that stops before the
// column's form does ("15" of "15.49", "1.675" of "1.675e-007") is cut only
// in rows written in a fixed form (ShowsFixedForm): free-form writers drop
// a zero fraction ("2" after "1.75"). A whole number shorter than the ones
// above is cut in a column of fixed width, or where it lies about ten times
// below the column's values ("4" under "40"; not "99" after "120"). Columns
// written free-form ("0.8" of "0.87" among "-3.7" and "-12.85") cannot
// tell a cut value from a whole one.
bool LastValueShort(const std::vector<std::string_view>& Lines, size_t Last, const CutRule& Rule) {
  const std::string_view lastLine = Lines[Last - 1];
  const std::vector<std::string_view> words = SplitWords(lastLine, Rule.Separators);
  if (words.empty()) return false;
  const WordForm f = FormOf(words.back());
  if (f.runs.empty()) return false;  // a word, not a value
  const size_t column = words.size() - 1;
  // Where a word ends in its line (the words are views into the lines).
  const auto endIn = [](std::string_view line, std::string_view w) {
    return static_cast<size_t>(w.data() - line.data()) + w.size();
  };
  WordForm least;
  size_t seen = 0;
  bool fixedForm = false;
  for (std::string_view w : words) fixedForm = fixedForm || ShowsFixedForm(w);
  std::vector<std::string_view> columnAbove;
  std::vector<size_t> endsAbove;
  bool padded = false;
  for (size_t r = Last - 1; r > 0 && Last - r <= kRowsLookedAt && seen < 3; --r) {
    const std::string_view above = Lines[r - 1];
    if (!SameKind(above, lastLine, Rule)) continue;
    const std::vector<std::string_view> w = SplitWords(above, Rule.Separators);
    if (w.size() != words.size()) continue;
    const WordForm g = FormOf(w[column]);
    if (seen == 0) {
      least = g;
    } else if (g.skeleton != least.skeleton) {
      break;
    } else {
      for (size_t k = 0; k < g.runs.size(); ++k) least.runs[k] = std::min(least.runs[k], g.runs[k]);
    }
    for (std::string_view v : w) fixedForm = fixedForm || ShowsFixedForm(v);
    columnAbove.push_back(w[column]);
    endsAbove.push_back(endIn(above, w[column]));
    const size_t start = endsAbove.back() - w[column].size();
    padded = padded || (start >= 2 && above[start - 1] == ' ' && above[start - 2] == ' ');
    ++seen;
  }
  if (seen == 0 || least.runs.empty()) return false;
  if (f.skeleton != least.skeleton)
    return fixedForm && f.skeleton.size() < least.skeleton.size() &&
           least.skeleton.compare(0, f.skeleton.size(), f.skeleton) == 0;
  for (size_t k = 1; k < f.runs.size(); ++k)
    if (f.runs[k] < least.runs[k]) return true;
  if (least.skeleton != "#" || seen < 2 || f.runs[0] >= least.runs[0]) return false;
  if (FixedWidthColumn(columnAbove, endsAbove, padded, endIn(lastLine, words.back()))) return true;
  // A whole number written free-form may be shorter than those above; a cut
  // one has lost a digit, so it lies below the column's values by about ten
  // times: "4" under "40" and "40", "7" under "25", "40" and "400", but not
  // "99" after "110" and "120", which no value of the column cut gives.
  const auto value = [](std::string_view w) { return std::fabs(std::strtod(std::string(w).c_str(), nullptr)); };
  double lowest = std::numeric_limits<double>::max(), highest = 0;
  for (std::string_view w : columnAbove) {
    lowest = std::min(lowest, value(w));
    highest = std::max(highest, value(w));
  }
  const double v = value(words.back());
  return v < lowest && 10 * v <= highest;
}

size_t LastFilledLine(const std::vector<std::string_view>& Lines) {
  size_t last = Lines.size();
  while (last > 0 && Blank(Lines[last - 1])) --last;
  return last;
}

}  // namespace

bool LastLineCut(const std::vector<std::string_view>& Lines, const CutRule& Rule) {
  const size_t last = LastFilledLine(Lines);
  if (last == 0) return false;
  const std::string_view line = Lines[last - 1];
  // A line that is no row of a table (a header's) is measured by nothing:
  // one that stops in a number may have lost the rest of it.
  if (!IsRow(line, Rule)) return TextEndsInsideLine(line);
  const std::vector<std::string_view> words = SplitWords(line, Rule.Separators);
  // The words a row needs: the reader's count, or the names of the header
  // above naming its columns, else those of the nearest row above of its
  // kind; the table's first row has none to measure it by.
  size_t need = Rule.RowWords;
  if (need == 0 && Rule.HeaderNamesColumns) {
    const size_t header = HeaderAbove(Lines, last, Rule);
    if (header == 0) return TextEndsInsideLine(line);
    need = SplitWords(Lines[header - 1], Rule.Separators).size();
  } else if (need == 0) {
    const size_t ref = RowAbove(Lines, last, Rule);
    if (ref == 0) return TextEndsInsideLine(line);
    need = SplitWords(Lines[ref - 1], Rule.Separators).size();
  }
  if (words.size() < need) return true;  // values of the row are missing
  // A last word that stops where no number ends ("3.5e-", "4.") is cut too.
  const char end = words.back().back();
  if (end == '.' || end == ',' || end == 'e' || end == 'E' || end == '-' || end == '+') return TextEndsInsideLine(line);
  return LastValueShort(Lines, last, Rule);
}

bool LastValueCut(const std::vector<std::string_view>& Lines, const CutRule& Rule) {
  const size_t last = LastFilledLine(Lines);
  return last > 0 && IsRow(Lines[last - 1], Rule) && LastValueShort(Lines, last, Rule);
}

void NoteLeftOut(std::string Text) {
  if (currentNotes) currentNotes->push_back(std::move(Text));
}

LeftOutNotes::LeftOutNotes() : owner_(currentNotes == nullptr) {
  if (owner_) currentNotes = &notes_;
}

LeftOutNotes::~LeftOutNotes() {
  if (owner_) currentNotes = nullptr;
}

void LeftOutNotes::Report(const ImportRequest& Request, bool Ok, std::string& Message) {
  if (!owner_ || notes_.empty()) return;
  std::string list;
  for (const std::string& n : notes_) list += "\n" + n;
  notes_.clear();
  if (Ok)
    Request.Prompter().ShowMessage("Data cut off by the end of their file were left out; the rest was read:" + list);
  else
    Message += list;
}

ReadSession BeginRead(po& P, bool Replace) {
  ProfileData& prof = P.Profile;
  ReadSession s{prof};
  if (prof.AllStations.empty() && prof.Stations.empty()) Replace = true;
  if (Replace) {
    prof.AllStations.clear();
    prof.Stations = arStationData{};
    prof.Stations.ShareWith(prof.AllStations);
    prof.Times.clear();
    prof.Currents.clear();
    prof.Lines.clear();
    ReplaceProject = true;
  } else {
    // A working copy of every station: the survey lines are set again after
    // the read, and the old stations are padded to the new channel grid.
    prof.Stations = arStationData(prof.AllStations.vec());
    s.Adding = true;
    s.OldStations = prof.Stations.size();
    s.OldChannels = prof.Times.size();
    ReplaceProject = false;
  }
  // Keys run parallel to the times from here on.
  prof.Currents.resize(prof.Times.size(), 1.0);
  return s;
}

size_t GridCellBudget(size_t InputBytes) {
  // A cell costs some 80 bytes once installed (data, weights, calculated and
  // original copies of both components). Real files need far fewer cells
  // than bytes; the floor covers a few thousand stations of ordinary gates.
  constexpr size_t kFloor = 1000000;
  constexpr size_t kPerByte = 8;
  if (InputBytes > (std::numeric_limits<size_t>::max() - kFloor) / kPerByte)
    return std::numeric_limits<size_t>::max();
  return kFloor + kPerByte * InputBytes;
}

void CheckGrid(size_t Stations, size_t Channels, size_t InputBytes) {
  if (Stations == 0 || Channels == 0) return;
  if (Channels > GridCellBudget(InputBytes) / Stations)
    throw RefusedFile("the file holds more channels than its stations can take");
}

StationData NewStation(size_t Receivers) {
  StationData st;
  st.Setup.Receivers.assign(Receivers, ABCDMNOPrecords{});
  for (int c = 0; c < 2; ++c) {
    st.Data[c].assign(Receivers, {});
    st.Calc[c].assign(Receivers, {});
    st.Weights[c].assign(Receivers, {});
    st.ComponentUsed[c] = true;
  }
  st.ParamActive[0] = true;
  return st;
}

namespace {

void Grow(ReadSession& S, StationData& St, size_t Row, size_t Ch) {
  const size_t need = Ch + 1;
  CheckGrid(std::max<size_t>(S.Profile.Stations.size(), 1), need, S.InputBytes);
  for (int c = 0; c < 2; ++c) {
    if (St.Data[c].size() <= Row) St.Data[c].resize(Row + 1);
    if (St.Calc[c].size() <= Row) St.Calc[c].resize(Row + 1);
    if (St.Weights[c].size() <= Row) St.Weights[c].resize(Row + 1);
    if (St.Data[c][Row].size() < need) St.Data[c][Row].resize(need, MissingValue);
    if (St.Calc[c][Row].size() < need) St.Calc[c][Row].resize(need, MissingValue);
    if (St.Weights[c][Row].size() < need) St.Weights[c][Row].resize(need, 1.0);
  }
}

}  // namespace

void PutValue(ReadSession& S, StationData& St, int Comp, size_t Row, size_t Ch, double Value) {
  Grow(S, St, Row, Ch);
  St.Data[Comp][Row][Ch] = Value;
}

void PutWeight(ReadSession& S, StationData& St, int Comp, size_t Row, size_t Ch, double Weight) {
  Grow(S, St, Row, Ch);
  St.Weights[Comp][Row][Ch] = Weight;
}

void CompleteChannels(ReadSession& S) {
  ProfileData& prof = S.Profile;
  const size_t n = prof.Times.size();
  CheckGrid(prof.Stations.size(), n, S.InputBytes);
  prof.Currents.resize(n, 1.0);
  const size_t completeFrom = S.OldStations, completeTo = S.OldStations + S.MadeComplete;
  for (size_t k = 0; k < prof.Stations.size(); ++k) {
    if (k >= completeFrom && k < completeTo) continue;
    StationData& st = prof.Stations[k];
    const bool old = S.Adding && k < S.OldStations;
    for (int c = 0; c < 2; ++c) {
      // Every data row gets its weight and calculated rows.
      if (st.Weights[c].size() < st.Data[c].size()) st.Weights[c].resize(st.Data[c].size());
      if (st.Calc[c].size() < st.Data[c].size()) st.Calc[c].resize(st.Data[c].size());
      for (size_t r = 0; r < st.Data[c].size(); ++r) {
        arofdoubleM& d = st.Data[c][r];
        arofdoubleM& w = st.Weights[c][r];
        arofdoubleM& k2 = st.Calc[c][r];
        // An old station's empty row (a receiver without data) stays empty.
        if (old && d.empty()) continue;
        const size_t keep = old ? std::min(S.OldChannels, n) : n;
        d.resize(keep, MissingValue);
        w.resize(keep, 1.0);
        k2.resize(keep, MissingValue);
        d.resize(n, MissingValue);
        w.resize(n, 1.0);
        k2.resize(n, MissingValue);
      }
    }
    st.PseudoDepth.resize(n, 0.0);
    st.ResponseValid = false;
    st.Setup.Prepared = false;
  }
}

bool FinishRead(ReadSession& S, const std::string& FileName, const std::string& What, std::string& Message) {
  if (S.Profile.Stations.size() <= S.OldStations) {
    Message = DataFileErrorText(FileName, "no " + What + " found");
    return false;
  }
  CompleteChannels(S);
  return true;
}

arofstrM ReadLinesOrRefuse(const std::string& FileName, size_t& Bytes, std::string* CutLine, bool* Cut) {
  TextLineViews file;
  ReadLineViewsOrRefuse(FileName, Bytes, file, CutLine, Cut);
  return arofstrM(file.Lines.begin(), file.Lines.end());
}

arofstrM ReadLinesOrRefuse(ReadSession& S, const std::string& FileName) {
  return ReadLinesOrRefuse(FileName, S.InputBytes, &S.CutLine, &S.LastFileCut);
}

void ReadLineViewsOrRefuse(const std::string& FileName, size_t& Bytes, TextLineViews& Out, std::string* CutLine,
                           bool* Cut) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(FileName, ec);
  if (ec || !ReadTextFile(FileName, Out.Text))
    throw RefusedFile(DataFileErrorText(FileName, "the file cannot be read"));
  SplitTextLines(Out.Text, Out.Lines);
  Bytes += static_cast<size_t>(size);
  const char end = Out.Text.empty() ? '\n' : Out.Text.back();
  const bool open = end != '\n' && end != '\r';
  const bool cut = open && !gRule.ReaderJudges && LastLineCut(Out.Lines, gRule);
  if (cut && !Out.Lines.empty()) {
    const std::string_view last = Out.Lines.back();
    std::string shown(last.substr(0, 60));
    for (char& c : shown)
      if (c == '\t') c = ' ';
    NoteLeftOut(FileNameOnly(FileName) + ": the file ends inside line " + std::to_string(Out.Lines.size()) + " (\"" +
                shown + "\"); the line was left out");
    if (CutLine) *CutLine = std::string(last);
    Out.Lines.pop_back();
  } else if (CutLine) {
    CutLine->clear();
  }
  if (Cut) *Cut = cut;
}

void ReadLineViewsOrRefuse(ReadSession& S, const std::string& FileName, TextLineViews& Out) {
  ReadLineViewsOrRefuse(FileName, S.InputBytes, Out, &S.CutLine, &S.LastFileCut);
}

size_t LineNumbersInto(std::string_view Line, arofdoubleM& Out, size_t Words) {
  Out.clear();
  size_t numbers = 0;
  const auto separator = [](char c) { return c == ' ' || c == '\t'; };
  const size_t n = Line.size();
  size_t k = 0;
  while (Out.size() < Words) {
    while (k < n && separator(Line[k])) ++k;
    if (k >= n) break;
    const size_t from = k;
    while (k < n && !separator(Line[k])) ++k;
    const std::string_view word = Line.substr(from, k - from);
    // Nearly every word is a plain decimal, which holds no comma.
    double v = 0.0;
    bool ok = ParsePlainDecimal(word, v);
    bool proper = ok;
    if (!ok) {
      const size_t comma = word.find(',');
      if (comma == std::string_view::npos) {
        ok = ParseNumber(word, v);
      } else {
        std::string pointed(word);
        pointed[comma] = '.';
        ok = ParseNumber(pointed, v);
      }
      proper = ok && word != "." && word != ",";
    }
    Out.push_back(ok ? v : MissingValue);
    numbers += proper;
  }
  return numbers;
}

bool StartsWithNumber(std::string_view Line) {
  const size_t p = Line.find_first_not_of(" \t");
  if (p == std::string_view::npos) return false;
  const char c = Line[p];
  if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return (c == '-' || c == '+' || c == '.') && p + 1 < Line.size() &&
         (std::isdigit(static_cast<unsigned char>(Line[p + 1])) || Line[p + 1] == '.');
}

namespace {

void DropStation(ReadSession& S, size_t Index) {
  ProfileData& prof = S.Profile;
  if (Index >= prof.Stations.size()) return;
  prof.Stations.erase(prof.Stations.begin() + static_cast<std::ptrdiff_t>(Index));
  // Channels this read added that no station has a value at any more.
  for (size_t j = prof.Times.size(); j-- > S.OldChannels;) {
    bool used = false;
    for (const StationData& st : prof.Stations)
      for (int c = 0; c < 2 && !used; ++c)
        for (const arofdoubleM& row : st.Data[c])
          if (j < row.size() && row[j] != MissingValue) {
            used = true;
            break;
          }
    if (used) continue;
    prof.Times.erase(prof.Times.begin() + static_cast<std::ptrdiff_t>(j));
    if (j < prof.Currents.size()) prof.Currents.erase(prof.Currents.begin() + static_cast<std::ptrdiff_t>(j));
    for (StationData& st : prof.Stations)
      for (int c = 0; c < 2; ++c) {
        for (auto* rows : {&st.Data[c], &st.Calc[c], &st.Weights[c]})
          for (arofdoubleM& row : *rows)
            if (j < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(j));
      }
  }
}

std::string SoundingName(const ReadSession& S, size_t Index, const std::string& FileName) {
  const std::string& title = Index < S.Profile.Stations.size() ? S.Profile.Stations[Index].Title : std::string();
  return FileNameOnly(FileName) + ": sounding \"" + title + "\"";
}

}  // namespace

void DropCutStation(ReadSession& S, size_t Index, const std::string& FileName) {
  NoteLeftOut(SoundingName(S, Index, FileName) + " is cut short by the end of the file and was left out");
  DropStation(S, Index);
}

void DropIfCutRow(ReadSession& S, size_t Index, const std::string& FileName) {
  if (S.LastFileCut && StartsWithNumber(S.CutLine)) DropCutStation(S, Index, FileName);
}

void DropShortStation(ReadSession& S, size_t Index, const std::string& FileName, size_t Found, size_t Expected) {
  NoteLeftOut(SoundingName(S, Index, FileName) + " has " + std::to_string(Found) + " of its " +
              std::to_string(Expected) + " readings and was left out");
  DropStation(S, Index);
}

int RoundedInt(double Value, int Otherwise) {
  if (std::isnan(Value)) return Otherwise;
  const double r = std::nearbyint(Value);
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

void SetProjectInfo(arofstrM& Info, size_t Index, std::string Text) {
  if (Info.size() <= Index) Info.resize(Index + 1);
  Info[Index] = std::move(Text);
}

std::string BlankOut(std::string_view Text, std::string_view Chars) {
  std::string out(Text);
  for (char& c : out)
    if (Chars.find(c) != std::string_view::npos) c = ' ';
  return out;
}

arofcomplexM CentredRectangle(double Cx, double Cy, double SideX, double SideY) {
  const Complex p0{Cx - SideX / 2, Cy - SideY / 2};
  return {p0, {Cx + SideX / 2, Cy - SideY / 2}, {Cx + SideX / 2, Cy + SideY / 2}, {Cx - SideX / 2, Cy + SideY / 2}, p0};
}

std::string UniqueTempFile(const std::string& Folder, std::string_view Stem, std::string_view Extension) {
  static std::atomic<unsigned> serial{0};
  std::random_device rd;
  std::error_code ec;
  std::filesystem::create_directories(Folder, ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = std::string(Stem) + "_" + std::to_string(rd()) + "_" +
                             std::to_string(serial.fetch_add(1)) + std::string(Extension);
    const std::string path = (std::filesystem::path(Folder) / name).string();
    // "x" opens only a file that does not exist yet, so no other writer shares it.
    if (std::FILE* f = std::fopen(path.c_str(), "wbx")) {
      std::fclose(f);
      return path;
    }
  }
  throw RefusedFile("no work file can be made in " + Folder);
}
