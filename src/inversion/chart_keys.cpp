/*
 * Turns one key code into at most one action: station keys are checked against the station list
 * here, layer edits go to ModelEditCommand unchecked, and the remaining keys only change a global
 * flag.
 */
#include "inversion/chart_keys.h"

#include "core/globals.h"
#include "core/services.h"
#include "inversion/inversion_drivers.h"
#include "inversion/layer_edit.h"

void HandleChartKey(int Key, po& P) {
  const int c = P.CurrentStation;
  const int count = static_cast<int>(P.Profile.Stations.size());
  switch (Key) {
    case 27:
      StopRequested = true;
      break;
    case 32:
      if (c >= 0 && c < count) InvertOneStation(P.Profile.Stations[c], P.Profile.Stations[c], P);
      break;
    case 37:
      if (c > 0 && c < count) CurrentViews().ShowStation(P, c - 1, false);
      break;
    case 39:
      // Does nothing at the last station: with 5 stations, c = 4 fails 4 + 1 < 5. The test on c
      // also keeps a negative index from stepping to station 0.
      if (c >= 0 && c + 1 < count) CurrentViews().ShowStation(P, c + 1, false);
      break;
    case 67:
      ModelEditCommand(EditCopy, false, P);
      break;
    case 68:
      ModelEditCommand(EditDelete, false, P);
      break;
    case 77:
      ModelEditCommand(EditMerge, false, P);
      break;
    case 80:
      ModelEditCommand(EditPasteForward, false, P);
      break;
    case 83:
      ModelEditCommand(EditSplit, false, P);
      break;
    case 75:
    case 107:
      SuspendRecalc = !SuspendRecalc;
      break;
    default:
      break;
  }
}
