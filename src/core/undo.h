#pragma once

#include <array>
#include <vector>

#include "core/station_data.h"

struct po;

// The saved state of one station: its curves and its whole model. Every array
// is an independent copy.
struct undounit : LayerModel {
  int StationIndex = -1;  // index in ProfileData.Stations
  CurveSet Calc;
  CurveSet Data;
  CurveSet Weights;
  double Misfit = 0.0;
  bool ResponseValid = false;
};

// One undo step: every station the step changed, as it was before and after.
// An edit of one station holds one station; a command over the line (model
// smoothing, a line inversion, a paste to the end) holds all it changed, so
// that one undo puts the whole line back.
struct undostep {
  std::vector<undounit> Before;
  std::vector<undounit> After;
};

// A layer model kept in one block: every array of the model in turn, each as
// its length and its bytes, an array of zero bytes only (most limits, ranges
// and fixed flags) as its length alone. Unpacking gives the arrays back bit
// for bit. The undo store keeps one of these for every station of the working
// set, where the model's two dozen separate arrays would cost several times
// the memory and an allocation each.
class PackedModel {
 public:
  void Pack(const LayerModel& m);
  void Unpack(LayerModel& m) const;
  // Whether the model's arrays are, bit for bit, the ones packed.
  bool Holds(const LayerModel& m) const;

 private:
  std::vector<unsigned char> bytes_;
};

// The state of one station as the undo store keeps it for the working set:
// its curves, and its model packed.
struct undoshown {
  int StationIndex = -1;
  CurveSet Calc;
  CurveSet Data;
  CurveSet Weights;
  double Misfit = 0.0;
  bool ResponseValid = false;
  PackedModel Model;
};

constexpr int UndoSlotCount = 30;

// A ring of the last 30 steps of the working set. States are numbered: the
// step in a slot with Serial s leads from state s-1 to state s, and Position
// is the number of the state on screen. A push after an undo drops the steps
// that could have been redone, so the history stays one straight line.
struct undo {
  std::array<int, UndoSlotCount> Serial;  // state a slot's step leads to; -1 empty
  std::array<undostep, UndoSlotCount> Slots;
  bool Changed = false;
  int Position = -1;  // number of the state on screen; -1 nothing recorded yet
  // Every station of the working set as state Position has it: a push
  // compares the stations with this to find what the edit changed.
  std::vector<undoshown> Shown;
  // While above zero a command that must be one step is running: pushes wait
  // for its end, and undo and redo do nothing.
  int Held = 0;
  // Shown was let go for a while (UndoSetShownAside) and is to be made again.
  bool ShownAside = false;
  undo() { Serial.fill(-1); }
};

// Every operation works on P.Undo and the working set of P.
void UndoInit(undo& Undo);
// Records what changed since the last push as one step (nothing changed:
// nothing recorded, and the steps that could be redone stay). The first push
// after UndoInit records the starting state.
void UndoPush(po& P);
// Direction -1 undo, +1 redo. The views of the restored stations follow.
void UndoStep(po& P, int Direction);
bool UndoAvailable(const po& P, int Direction);
// While a file is read for opening nothing edits the working set, and the
// store's copy of it (Shown, a tenth of the project's memory) can go: edits
// not yet recorded are recorded first, so that the copy can be made again
// from the working set exactly as it was. An open that ends without
// replacing the project brings it back; one that replaces it starts a new
// store anyway.
void UndoSetShownAside(po& P);
void UndoBringShownBack(po& P);
// Puts every station of the working set back as the last recorded state has
// it (the one the user last saw as a step), for a command that failed part
// way. False when the store holds no such state for the working set.
bool UndoDiscardUnrecorded(po& P);

// Holds the pushes of a command that changes several stations (or pushes
// several times on its way) so that the whole command becomes one step.
// Changes made before it starts are recorded first as a step of their own.
// Left by an exception it records nothing: the half-done command is no step,
// and whoever caught the exception puts the stations back.
class UndoGroup {
 public:
  explicit UndoGroup(po& P);
  ~UndoGroup();
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  po& p_;
  int exceptions_;
};
