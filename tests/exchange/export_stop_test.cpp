// Stop during the exports of a line or a survey: each export gives up with
// the stopped message wherever the stop comes (while it makes the file's
// contents or while it writes them) and leaves the file before as it was,
// with no temporary file beside it; without a stop it writes the file.
#include <filesystem>
#include <functional>
#include <string>

#include "core/export_progress.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "exchange/nemfis_export.h"
#include "exchange/section_dxf.h"
#include "exchange/segy_export.h"
#include "exchange/t2d_export.h"
#include "exchange_fixture.h"

namespace {

// Asks to stop at the poll after the given number.
class StopAfterPolls : public ProgressObserver {
 public:
  explicit StopAfterPolls(int polls) : left_(polls) {}
  bool StopPolled() override { return --left_ < 0; }

 private:
  int left_;
};

TEST(ExportStop, EveryExportStopsWithoutAFile) {
  constexpr int n = 40;
  ProfileData profile;
  for (int i = 0; i < n; ++i)
    profile.Stations.push_back(LayeredStation(10.0 * i, {0, 10, 30}, {100, 20, 500}));
  const arStationData& stations = profile.Stations.vec();
  using Export = std::function<bool(const std::string& base, std::string& message, ExportProgress*)>;
  const struct {
    const char* file;
    int stepsBeforeWriting;  // polls while the contents are made
    Export run;
  } cases[] = {
      {"out.dat", n,
       [&](const std::string& base, std::string& message, ExportProgress* p) {
         NemfisExportOptions o;
         o.Channels = {0, 1};
         o.Depths = {5, 20};
         std::string written;
         return WriteNemfisDatabase(base, profile, o, written, message, p);
       }},
      {"out.sgy", n,
       [&](const std::string& base, std::string& message, ExportProgress* p) {
         return WriteSegy(base + ".sgy", stations, SegyOptions{}, message, p);
       }},
      {"out.t2d", n,
       [&](const std::string& base, std::string& message, ExportProgress* p) {
         std::string written;
         return WriteT2d(base, profile, true, T2dForm{}, written, message, p);
       }},
      {"out.dxf", 3 * n,  // cells, boundaries and labels; no borehole
       [&](const std::string& base, std::string& message, ExportProgress* p) {
         SectionDxfInput in;
         in.Stations = &stations;
         std::string written;
         return ExportSectionDxf(base, in, written, message, p);
       }},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    for (int polls : {n / 2, c.stepsBeforeWriting, 1 << 30}) {
      SCOPED_TRACE(std::string(c.file) + " after " + std::to_string(polls) + " polls");
      dir.Write(c.file, "before");
      StopAfterPolls observer(polls);
      InstallProgress(&observer);
      std::string message;
      bool ok = false;
      {
        ExportProgress progress(dir.File(c.file));
        ok = c.run(dir.File("out"), message, &progress);
      }
      InstallProgress(nullptr);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                              std::filesystem::directory_iterator()),
                1);
      EXPECT_FALSE(StopRequested.load());
      if (polls == 1 << 30) {
        EXPECT_TRUE(ok) << message;
        EXPECT_GT(dir.Read(c.file).size(), 100u);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, ExportStoppedText(dir.File(c.file)));
        EXPECT_EQ(dir.Read(c.file), "before");
      }
      std::filesystem::remove(dir.File(c.file));
    }
  }
}

}  // namespace
