// Makes the example survey of examples/: two parallel lines of loop soundings
// over a layered earth whose conductive layer thickens along the lines. The
// station set-ups come from a field-data file (the first line), the curves
// from our own forward model with 2 % of seeded Gaussian noise, so the file is
// the same every time it is made.
//
//   make_example_line <set-up file .tdf> <output .tdf>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/project_state.h"
#include "forward/station_response.h"
#include "import/import_dispatcher.h"

namespace {
// Three layers: a resistive cover, a conductor thickening along the line and
// a moderately resistive basement; the second line is a little more conductive.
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
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_example_line <set-up file .tdf> <output .tdf>\n");
    return 2;
  }
  std::string message;
  if (!ImportDataFile(0, argv[1])) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const arStationData first = Project.Profile.AllStations.vec();
  arStationData all;
  std::mt19937_64 random(20261216);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (int line = 0; line < 2; ++line) {
    for (size_t i = 0; i < first.size(); ++i) {
      StationData st = first[i];
      const double along = st.X - first.front().X;
      if (line == 1) {
        st.Y += 200.0;
        st.Title = "L2-" + st.Title;
        st.Setup.Prepared = false;
        for (Complex& p : st.Setup.TxGeometry) p.Im += 200.0;
      }
      SetModel(st, along, line);
      StationForwardResponse(st, false, false, false, Project);
      bool computed = false;
      for (const arofdoubleM& row : st.Calc[1])
        for (double v : row) computed = computed || v != MissingValue;
      if (!computed) {
        std::fprintf(stderr, "%s: the forward model computed no value\n", st.Title.c_str());
        return 1;
      }
      for (int c = 0; c < 2; ++c)
        for (size_t r = 0; r < st.Calc[c].size() && r < st.Data[c].size(); ++r)
          for (size_t j = 0; j < st.Calc[c][r].size() && j < st.Data[c][r].size(); ++j) {
            const double v = st.Calc[c][r][j];
            st.Data[c][r][j] = v == MissingValue ? MissingValue : v * (1.0 + noise(random));
          }
      st.DataOrig = st.Data;
      all.push_back(st);
    }
  }
  Project.Profile.AllStations = all;
  Project.Profile.Stations.ShareWith(Project.Profile.AllStations);
  Project.Profile.Lines.clear();
  if (!WriteTdfFile(argv[2], Project, true, &message)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], message.c_str());
    return 1;
  }
  return 0;
}
