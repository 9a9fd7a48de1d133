#include "inversion/inversion_drivers.h"

#include <cstdlib>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/undo.h"
#include "inversion/layer_edit.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

void InvertOneStation(StationData& Station, const StationData& StartModel, po& P, std::mt19937_64* Rng) {
  InvertReIm = MenuChecks.InvertReIm && MenuChecks.InvertReImVisible && !TimeDomain;
  StopRequested = false;
  if (&StartModel != &Station) {
    PasteModel(Station, StartModel);
    CurrentViews().RecalcStation(P, P.CurrentStation, true, true, true, true);
  }
  const auto keep = DefaultInvert;
  const std::array<bool, 2> components =
      TimeDomain ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true};
  Invert1D(Station, components, P, Rng);
  DefaultInvert = keep;
  UndoPush(P);
  InversionBusy = false;
  InvertReIm = false;
}

void InvertStationRange(int From, int To, bool Forward, po& P, std::mt19937_64* Rng) {
  StopRequested = false;
  // The run is one undo step over every station it inverted, however many
  // steps the single inversions and the station changes record on the way.
  UndoGroup step(P);
  const int keptPolicy = ProfileInversionStyle;
  if (From == To) ProfileInversionStyle = 0;
  auto& stations = P.Profile.Stations;
  int prev = -1;
  int i = From;
  const int passes = std::abs(To - From) + 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (StopRequested || CurrentProgress().StopPolled()) break;
    const int c = P.CurrentStation;
    if (c < 0 || c >= static_cast<int>(stations.size())) break;
    const int policy = i == From ? 0 : ProfileInversionStyle;
    if (policy == 1) {
      const StationData start = stations[From];
      InvertOneStation(stations[c], start, P, Rng);
    } else if (policy == 2) {
      const StationData start = stations[prev == -1 ? From : prev];
      InvertOneStation(stations[c], start, P, Rng);
    } else {
      InvertOneStation(stations[c], stations[c], P, Rng);
    }
    if (StopRequested || CurrentProgress().StopPolled()) break;
    if (i != To && stations[c].Misfit > ErrorAlarmLevel &&
        !CurrentPrompt().AskYesNo("Very big RMS error. Continue?", true))
      break;
    prev = i;
    i += Forward ? 1 : -1;
    if (From != To && To != P.CurrentStation) CurrentViews().ShowStation(P, i, false);
  }
  ProfileInversionStyle = keptPolicy;
  ChartInputs.RunButtonImage = 0;
}
