#pragma once

#include <array>

#include "core/station_data.h"

struct po;

// One saved state of a station: its curves and its whole model. Every array
// is an independent copy.
struct undounit : LayerModel {
  int StationIndex = -1;  // index in ProfileData.Stations
  CurveSet Calc;
  CurveSet Data;
  CurveSet Weights;
};

constexpr int UndoSlotCount = 30;

// A ring of 30 saved states of the current station. Each pushed state gets
// the next sequence number; when the ring is full the oldest is overwritten.
struct undo {
  std::array<int, UndoSlotCount> Serial;  // sequence number per slot; -1 empty
  std::array<undounit, UndoSlotCount> Slots;
  bool Changed = false;
  int Position = -1;  // sequence number of the state on screen; -1 none
  undo() { Serial.fill(-1); }
};

// Every operation works on P.Undo and the current station of P.
void UndoInit(undo& Undo);
void UndoPush(po& P);
// Direction -1 undo, +1 redo.
void UndoStep(po& P, int Direction);
void UndoSaveSlot(po& P, int Slot);
void UndoRestoreSlot(po& P, int Slot);
