#include "import/example_survey.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/project_state.h"
#include "core/r2_conversion.h"
#include "forward/station_response.h"
#include "import/import_dispatcher.h"

namespace {

// Three layers: a resistive cover, a conductor thickening along the line and
// a moderately resistive basement; the lines after the first are a little
// more conductive.
void SetModel(StationData& st, double along, int line) {
  const double conductor = line == 0 ? 8.0 : 5.0;
  st.Params[0] = {120.0, conductor, 300.0};
  st.Params[1] = {0.0, 0.0, 0.0};
  st.Params[2] = {0.001, 0.001, 0.001};
  st.Params[3] = {0.5, 0.5, 0.5};
  st.Params[4] = {1.0, 1.0, 1.0};
  st.Thickness = {30.0, 20.0 + 0.1 * along};
  st.Depth = {st.TopDepth, st.TopDepth + st.Thickness[0], st.TopDepth + st.Thickness[0] + st.Thickness[1]};
}

void Shift(StationData& st, double dx, double dy) {
  st.X += dx;
  st.Y += dy;
  if (dx == 0.0 && dy == 0.0) return;
  st.Setup.Prepared = false;
  const auto move = [&](Complex& p) {
    p.Re += dx;
    p.Im += dy;
  };
  for (Complex& p : st.Setup.TxGeometry) move(p);
  for (ABCDMNOPrecords& rx : st.Setup.Receivers) {
    for (Complex& p : rx.RxGeometry) move(p);
    for (Complex& p : rx.TxGeometry) move(p);
  }
}

}  // namespace

bool MakeExampleSurvey(const std::string& setupFile, const ExampleSurveySize& size, po& project,
                       std::string* message) {
  ImportRequest request;
  request.FormatCode = 0;
  request.FileName = setupFile;
  request.Files = {setupFile};
  request.TempFolder = UserTempFolder();
  if (!ImportDataFile(request, project)) {
    if (message) *message = setupFile + ": cannot be read";
    return false;
  }
  arStationData first;
  for (const StationData& st : project.Profile.AllStations.vec())
    if (st.Y == project.Profile.AllStations[0].Y) first.push_back(st);
  if (first.empty()) {
    if (message) *message = setupFile + ": no station";
    return false;
  }
  const int lines = std::max(1, size.Lines);
  const int setups = static_cast<int>(first.size());
  const int perLine = size.Stations > 0 ? std::max(1, size.Stations / lines) : setups;
  // A repeat of the set-ups starts one station spacing after the last one.
  const double spacing = setups > 1 ? (first.back().X - first.front().X) / (setups - 1) : 50.0;
  const double repeatLength = spacing * setups;

  arStationData all;
  all.reserve(static_cast<size_t>(perLine) * lines);
  std::mt19937_64 random(20261216);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (int line = 0; line < lines; ++line) {
    // The curves of one set-up on one line, computed once for all its repeats.
    std::map<int, StationData> computed;
    for (int k = 0; k < perLine; ++k) {
      const int i = k % setups, repeat = k / setups;
      auto it = computed.find(i);
      if (it == computed.end()) {
        StationData st = first[static_cast<size_t>(i)];
        const double along = st.X - first.front().X;
        if (line > 0) {
          std::string title = "L";
          title += std::to_string(line + 1);
          title += '-';
          title += st.Title;
          st.Title = std::move(title);
          Shift(st, 0.0, 200.0 * line);
        }
        SetModel(st, along, line);
        StationForwardResponse(st, false, false, false, project);
        bool any = false;
        for (const arofdoubleM& row : st.Calc[1])
          for (double v : row) any = any || v != MissingValue;
        if (!any) {
          if (message) *message = st.Title + ": the forward model computed no value";
          return false;
        }
        it = computed.emplace(i, std::move(st)).first;
      }
      StationData st = it->second;
      if (repeat > 0) {
        st.Title += '.';
        st.Title += std::to_string(repeat);
        Shift(st, repeatLength * repeat, 0.0);
      }
      for (int c = 0; c < 2; ++c)
        for (size_t r = 0; r < st.Calc[c].size() && r < st.Data[c].size(); ++r)
          for (size_t j = 0; j < st.Calc[c][r].size() && j < st.Data[c][r].size(); ++j) {
            const double v = st.Calc[c][r][j];
            st.Data[c][r][j] = v == MissingValue ? MissingValue : v * (1.0 + noise(random));
          }
      st.DataOrig = st.Data;
      all.push_back(std::move(st));
    }
  }
  project.Profile.AllStations = std::move(all);
  project.Profile.Stations.ShareWith(project.Profile.AllStations);
  project.Profile.Lines.clear();
  return true;
}

bool WriteExampleSurvey(const std::string& setupFile, const ExampleSurveySize& size, const std::string& outFile,
                        std::string* message) {
  po project;
  if (!MakeExampleSurvey(setupFile, size, project, message)) return false;
  std::string error;
  if (!WriteTdfFile(outFile, project, true, &error)) {
    if (message) *message = outFile + ": " + error;
    return false;
  }
  return true;
}
