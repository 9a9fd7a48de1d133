/*
 * Builds a station from each file: transmitter and receiver loops, then readings divided by the
 * current. LineCursor hands out lines in file order, so the parsing calls cannot be reordered. The
 * stations share one time list that grows as files bring new times; FinishRead then pads them all
 * to its length.
 */
#include <cmath>
#include <numbers>

#include "core/acquisition.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "import/loop_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

namespace {

// One file, one station; false for a file whose loop line lacks its numbers.
bool ReadPodborFile(ReadSession& S, const std::string& name) {
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  LineCursor in(lines, name);
  in.Skip(3);
  std::string title;
  for (const std::string& w : StrToStrArrayNoEmpty(in.Next(), 0)) title += (title.empty() ? "" : " ") + w;
  const arofdoubleM loop = StrToFloatArray(in.Next(), 0);
  // Nothing has been stored yet, so such a file adds no station and the remaining files are still
  // read.
  if (loop.size() < 4) return false;
  const arofdoubleM l6 = in.Numbers(1);
  const arofdoubleM l7 = in.Numbers(3);
  const double current = l6[0];
  if (current == 0.0) in.Refuse("the current is 0");
  const double count = in.Numbers(1)[0];
  const size_t n = in.Count(count, in.Left());

  StationData st = NewStation();
  // The limit counts bytes, and a longer or empty title gives way to the file name.
  st.Title = !title.empty() && title.size() <= 10 ? title : FileNameOnly(name);
  st.TopDepth = st.Z = l7[0];
  st.Position = st.X = l7[1];
  st.Y = l7[2];
  arofcomplexM tx = l6.size() >= 3 ? CentredRectangle(0, 0, l6[1], l6[2]) : CentredRectangle(0, 0, loop[0], loop[0]);
  const double phi = loop[3] * std::numbers::pi / 180.0;
  const double cx = loop[2] * std::cos(phi), cy = loop[2] * std::sin(phi);
  arofcomplexM rxg = CentredRectangle(cx, cy, loop[1], loop[1]);
  // The receiver loop sits at the origin; the transmitter moves with it.
  Complex c{};
  // The polygon's fifth point repeats the first, so only four are averaged.
  for (size_t k = 0; k < 4; ++k) {
    c.Re += rxg[k].Re / 4.0;
    c.Im += rxg[k].Im / 4.0;
  }
  // A receiver centred at (0, 100) moves to (0, 0), and the transmitter centre to (0, -100).
  for (arofcomplexM* p : {&tx, &rxg})
    for (Complex& q : *p) q = {q.Re - c.Re, q.Im - c.Im};
  multireceiver& su = st.Setup;
  su.TxGeometry = tx;
  su.TxType = su.TxTypeSaved = TxLoop;
  ABCDMNOPrecords& rx = su.Receivers[0];
  rx.RxGeometry = rxg;
  rx.RxType = RxLoopHz;
  rx.DfDt = true;
  timerecord sw;
  CopyTimeRecord(ImportWaveform, sw);
  rx.Sweeps = {sw};

  ProfileData& prof = S.Profile;
  // Stored before its readings because PutValue checks the grid against the profile's station
  // count.
  prof.Stations.push_back(std::move(st));
  StationData& added = prof.Stations.back();
  for (size_t k = 0; k < n; ++k) {
    const arofdoubleM a = in.Numbers(2);
    // The tiny tolerance joins practically only equal times; a time repeated within the file
    // overwrites its earlier reading.
    const int ch = FindOrAppendValue(prof.Times, 0, a[0] / 1000.0, 1e-30);
    prof.Currents.resize(prof.Times.size(), 1.0);
    // With a current of 2, a reading of 4 is stored as 2000.
    if (ch >= 0) PutValue(S, added, 1, 0, static_cast<size_t>(ch), a[1] / current * 1000.0);
  }
  return true;
}

}  // namespace

static bool ReadPodbor(const ImportRequest& Request, po& P, std::string& Message) {
  InitTimeRecord(ImportWaveform);
  P.Profile.HasCurrents = false;
  ReadSession S = BeginRead(P, Request.Replace);
  for (const std::string& name : Request.Files) ReadPodborFile(S, name);
  if (!FinishRead(S, Request.FileName, "Podbor sounding", Message)) return false;
  if (!S.Adding) P.Profile.Lines.clear();
  return true;
}

bool ImportPodbor(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadPodbor(Request, P, Message); });
}
