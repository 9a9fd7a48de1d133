#include "core/undo.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/station_misfit.h"

namespace {

bool ValidSlot(int Slot) { return Slot >= 0 && Slot < UndoSlotCount; }

StationData* CurrentStationOf(po& P) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return nullptr;
  return &P.Profile.Stations[P.CurrentStation];
}

}  // namespace

void UndoInit(undo& Undo) {
  Undo.Serial.fill(-1);
  Undo.Changed = false;
  Undo.Position = -1;
}

void UndoPush(po& P) {
  undo& u = P.Undo;
  u.Changed = true;
  const int newest = *std::max_element(u.Serial.begin(), u.Serial.end());
  int slot = 0, lowest = 99999999;
  for (int i = 0; i < UndoSlotCount; ++i) {
    if (u.Serial[i] < lowest) {
      lowest = u.Serial[i];
      slot = i;
    }
  }
  u.Serial[slot] = newest + 1;
  u.Position = newest + 1;
  UndoSaveSlot(P, slot);
}

void UndoStep(po& P, int Direction) {
  undo& u = P.Undo;
  const int target = u.Position + Direction;
  if (target == -1) return;
  const auto it = std::find(u.Serial.begin(), u.Serial.end(), target);
  if (it == u.Serial.end()) return;
  UndoRestoreSlot(P, static_cast<int>(it - u.Serial.begin()));
  u.Position = target;
}

void UndoSaveSlot(po& P, int Slot) {
  StationData* s = CurrentStationOf(P);
  if (!ValidSlot(Slot) || s == nullptr) return;
  undounit& slot = P.Undo.Slots[Slot];
  slot.StationIndex = P.CurrentStation;
  slot.Calc = s->Calc;
  slot.Data = s->Data;
  slot.Weights = s->Weights;
  static_cast<LayerModel&>(slot) = *s;
}

void UndoRestoreSlot(po& P, int Slot) {
  if (!ValidSlot(Slot)) return;
  const undounit& slot = P.Undo.Slots[Slot];
  StationData* s = CurrentStationOf(P);
  if (s == nullptr || slot.StationIndex != P.CurrentStation) return;

  // Observed data are restored in place over the station's current shape;
  // places the slot does not have (channels cut since the push) are kept.
  bool dataChanged = false;
  for (int c = 0; c < 2; ++c) {
    for (size_t r = 0; r < s->Data[c].size() && r < slot.Data[c].size(); ++r) {
      for (size_t j = 0; j < s->Data[c][r].size() && j < slot.Data[c][r].size(); ++j) {
        if (s->Data[c][r][j] != slot.Data[c][r][j]) dataChanged = true;
        s->Data[c][r][j] = slot.Data[c][r][j];
      }
    }
  }
  s->Weights = slot.Weights;
  s->Calc = slot.Calc;
  static_cast<LayerModel&>(*s) = slot;

  ViewServices& views = CurrentViews();
  int station = P.CurrentStation;
  views.RedrawAllDataWindows(P, -1, !dataChanged);
  views.RecalcStation(P, station, true, true, true, false);
  views.RedrawCalculatedCurves(P, station);
  StationData* current = CurrentStationOf(P);
  if (current == nullptr) return;
  StationMisfit(*current);
  const std::string text = FloatToStrFixed(current->Misfit, 0, false);
  CurrentMainWindow().SetStatusText(3, MisfitStatusText(current->Misfit));
  CurrentMainWindow().SetModelTableCaption("Model table Err=" + text + "%" + CaptionPadding);
}
