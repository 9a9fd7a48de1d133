#include <algorithm>
#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/station_ops.h"
#include "core/text_lines.h"
#include "import/loop_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

namespace {

struct Record {
  double time, value, relError;
};

// Reads the block after a "#tqq" line into St and its records.
void ReadBlock(LineCursor& in, StationData& St, std::vector<Record>& records) {
  in.Skip(3);
  const arofstrM title = StrToStrArrayNoEmpty(in.Next(), 0);
  St.Title = title.empty() ? std::string() : title[0];
  // Each record takes a line, and eight lines close the block after them.
  const double count = in.Numbers(1)[0];
  const size_t n = in.Count(count, in.Left() > 13 ? in.Left() - 13 : 0);
  const double first = std::nearbyint(in.Numbers(1)[0]);
  const double last = std::nearbyint(in.Numbers(1)[0]);
  const arofdoubleM xyz = in.Numbers(3);
  St.X = St.Position = xyz[0];
  St.Y = xyz[1];
  St.TopDepth = xyz[2];
  in.Skip(2);
  for (size_t k = 1; k <= n; ++k) {
    const arofdoubleM a = in.Numbers(4);
    const bool valid = static_cast<double>(k) >= first && static_cast<double>(k) <= last;
    records.push_back({a[1] / 1000.0, valid ? a[2] : MissingValue, a[3]});
  }
  in.Skip(3);
  const double gain = std::pow(10.0, in.Numbers(1)[0] - 1.0);
  const arofdoubleM ab = in.Numbers(2);
  const arofdoubleM pq = in.Numbers(2);
  const double current = in.Numbers(1)[0];
  const double offset = in.Numbers(1)[0];
  if (!(current != 0.0) || !std::isfinite(gain)) in.Refuse("a block has no usable current or gain");
  for (Record& r : records) {
    if (r.value == MissingValue) continue;
    r.value = r.value * gain / current;
    if (!std::isfinite(r.value)) in.Refuse("a reading is out of range");
  }
  const double A = ab[0], B = ab[1], Pr = pq[0], Q = pq[1];
  multireceiver& su = St.Setup;
  su.TxGeometry = {{0, 0}, {A, 0}, {A, B}, {0, B}, {0, 0}};
  su.TxType = su.TxTypeSaved = TxLoop;
  ABCDMNOPrecords& rx = su.Receivers[0];
  const double h = (Q + B) / 2.0;
  const double s = offset - (Pr - Q) / 2.0;
  rx.RxGeometry = {{s, 0}, {s + Pr, 0}, {s + Pr, h}, {s, h}, {s, 0}};
  rx.RxType = RxLoopHz;
  rx.DfDt = true;
  timerecord sw;
  CopyTimeRecord(ImportWaveform, sw);
  rx.Sweeps = {sw};
}

}  // namespace

static bool ReadEra(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  prof.FileName = Request.FileName;
  prof.ExtraValues.clear();
  prof.HasCurrents = false;
  InitTimeRecord(ImportWaveform);
  const arofstrM lines = ReadLinesOrRefuse(S, Request.FileName);
  LineCursor in(lines, Request.FileName);
  std::vector<std::vector<Record>> records;
  while (!in.AtEnd()) {
    if (LowerText(in.Next()).find("#tqq") == std::string::npos || in.AtEnd()) continue;
    StationData st = NewStation();
    records.emplace_back();
    ReadBlock(in, st, records.back());
    prof.Stations.push_back(std::move(st));
  }
  if (prof.Stations.empty()) {
    Message = "no \"#tqq\" station block";
    return false;
  }
  // The channel grid is the union of every station's times.
  prof.Times.clear();
  for (const auto& list : records)
    for (const Record& r : list) AddValueIfNew(prof.Times, r.time, 1e-12);
  SortDoublesAscending(prof.Times);
  prof.Currents.clear();
  CheckGrid(prof.Stations.size(), prof.Times.size(), S.InputBytes);
  for (size_t k = 0; k < prof.Stations.size(); ++k) {
    StationData& st = prof.Stations[k];
    for (const Record& r : records[k]) {
      const int i = FindValueIndex(prof.Times, r.time, 1e-12);
      if (i < 0) continue;
      PutValue(S, st, 1, 0, static_cast<size_t>(i), r.value);
      if (r.value != MissingValue) PutWeight(S, st, 1, 0, static_cast<size_t>(i), ErrorToWeight(false, 100.0 * r.relError, r.value));
    }
  }
  CompleteChannels(S);
  prof.Currents.clear();
  prof.Lines.clear();
  return true;
}

bool ImportEra(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadEra(Request, P, Message); });
}
