#pragma once
// The example survey of n stations on ten lines made in memory by the
// program's example maker, with one survey line per row of stations, as the
// survey-lines editor makes them (its automatic grouping is not what the
// plan-map and fence benchmarks time).

#include <map>
#include <string>

#include "core/project_state.h"
#include "import/example_survey.h"

inline bool MakeSurveyOnTenLines(int n, po& project) {
  ExampleSurveySize size;
  size.Stations = n;
  size.Lines = 10;
  std::string message;
  if (!MakeExampleSurvey(QORV_EXAMPLE_FILE, size, project, &message)) return false;
  ProfileData& profile = project.Profile;
  std::map<double, size_t> lineOf;
  auto& all = profile.AllStations.vec();
  for (size_t i = 0; i < all.size(); ++i) {
    StationData& st = all[i];
    st.Position = st.X;
    const auto [it, added] = lineOf.emplace(st.Y, profile.Lines.size());
    if (added) profile.Lines.emplace_back();
    linedata& line = profile.Lines[it->second];
    line.StationIndices.push_back(static_cast<int>(i));
    line.Positions.push_back(st.X);
  }
  for (linedata& line : profile.Lines) {
    const StationData& a = all[static_cast<size_t>(line.StationIndices.front())];
    const StationData& b = all[static_cast<size_t>(line.StationIndices.back())];
    line.Trace = {{a.X, a.Y}, {b.X, b.Y}};
  }
  return true;
}
