#include "app/project_changes.h"

#include <functional>
#include <string>

#include "core/acquisition.h"
#include "core/project_file_writer.h"
#include "core/project_image.h"

namespace {

// The current line's working copies go back into the master set, as
// StoreCurrentLine does before a save (here on the image, not the project).
void TakeWorkingStations(const ProfileData& from, ProfileData& into) {
  if (from.Stations.SharesWith(from.AllStations)) return;
  if (from.Lines.empty()) {
    if (from.Stations.size() != from.AllStations.size()) return;
    for (size_t i = 0; i < from.Stations.size(); ++i) into.AllStations[i] = from.Stations[i];
    return;
  }
  if (from.CurrentLine < 0 || from.CurrentLine >= static_cast<int>(from.Lines.size())) return;
  const auto& indices = from.Lines[from.CurrentLine].StationIndices;
  if (indices.size() != from.Stations.size()) return;
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= 0 && static_cast<size_t>(indices[i]) < into.AllStations.size())
      into.AllStations[indices[i]] = from.Stations[i];
}

void DropDerivedValues(StationData& s) {
  for (auto& c : s.Calc) c.clear();
  for (auto& c : s.CalcReIm) c.clear();
  s.AppResData.clear();
  s.AppResCalc.clear();
  s.PseudoDepth.clear();
  s.Misfit = 0;
  // Set anew for the stations of a line each time it becomes current: the
  // place along the line, the link to the master set and the top depth
  // below the line's highest station (with the depths built on it).
  s.Position = 0;
  s.GlobalIndex = 0;
  s.TopDepth = 0;
  s.Depth.clear();
  for (auto& r : s.Ves) r.RhoCalc = 0;
  for (auto& r : s.Mt) r.RhoCalc = r.PhaseCalc = 0;
  // A step or a finite pulse has its waveform points built from its times.
  for (auto& receiver : s.Setup.Receivers)
    for (auto& sweep : receiver.Sweeps)
      if (sweep.PulseType != PulseUserDefined) sweep.UserShape.clear();
}

}  // namespace

std::size_t ProjectContentFingerprint(const po& P) {
  ProjectImage im = CaptureProjectImage(P, true);
  TakeWorkingStations(P.Profile, im.Profile);
  for (StationData& s : im.Profile.AllStations) DropDerivedValues(s);
  im.Profile.CurrentLine = 0;
  im.LineViewStates.clear();
  im.PseudoSectionViews = {};
  im.ModelSectionViews = {};
  im.ProfileChartViews = {};
  im.SectionStyleView.clear();
  im.PseudoSectionStyleView.clear();
  im.ProfileChartStyleView.clear();
  im.ModelChartView.clear();
  im.ModelTableView.clear();
  im.ProgramStyle = 0;
  im.HoldSettings = true;
  // The file name is stored relative to the project's folder; any fixed
  // project name serves for a comparison.
  return std::hash<std::string>{}(EncodeProjectImage(im, true, "fingerprint.tdp"));
}
