#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/export_progress.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "fence/fence_files.h"
#include "fence/fence_scene.h"
#include "core/utm.h"
#include "fence_fixture.h"
#include "support/stop_at_poll.h"

namespace fs = std::filesystem;

namespace {

class FenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qorv_fence_files_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir_;
};

// Three node positions, three node depths: two cell columns of two cells.
const char* kSection =
    "QorvRes2D model rho ETA\r\n"
    "comment line\r\n"
    "geocoord 1 2 1000 2000 1100 2000\r\n"
    "TOPO\r\n"
    "0 100\r\n"
    "20 80 5\r\n"
    "40 60\r\n"
    "model\r\n"
    "1 2 3 1\r\n"
    "0 20 40\r\n"
    "0 5 15\r\n"
    "spare\r\n"
    "10 1000\r\n"
    "100 100\r\n"
    "skipped 1\r\n"
    "skipped 2\r\n"
    "skipped 3\r\n"
    "1 2\r\n"
    "3 4\r\n";

}  // namespace

TEST_F(FenceFiles, SectionFileWithReliefGeocoordAndSecondParameter) {
  fdata row;
  std::string message;
  ASSERT_TRUE(Read2DSectionFile(Write("a.q2d", kSection), row, message)) << message;
  EXPECT_EQ(row.Kind, 0);
  EXPECT_EQ(row.Trace, (arofcomplexM{{1000, 2000}, {1100, 2000}}));
  // The line of three numbers is no relief point.
  EXPECT_EQ(row.Topography, (arofcomplexM{{0, -100}, {40, -60}}));
  EXPECT_DOUBLE_EQ(row.BottomFlattening, 1.0);
  EXPECT_EQ(row.NodeX, (arofdoubleM{0, 20, 40}));
  EXPECT_EQ(row.NodeDepth, (arofdoubleM{0, 5, 15}));
  ASSERT_EQ(row.Values.size(), 2u);
  EXPECT_EQ(row.Values[0], (ararofdoubleM{{10, 1000}, {100, 100}}));
  EXPECT_EQ(row.Values[1], (ararofdoubleM{{1, 2}, {3, 4}}));
  EXPECT_EQ(row.NodeTopZ, (arofdoubleM{-100, -80, -60}));
  EXPECT_DOUBLE_EQ(row.TopZ, -60.0);
}

TEST_F(FenceFiles, DamagedSectionFilesAreRefusedWithAMessage) {
  const std::string good(kSection);
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"no_model.q2d", "header\r\nfree\r\n"},
      {"short_grid.q2d", "header\r\nmodel\r\n1 2 3\r\n"},
      {"cut_values.q2d", good.substr(0, good.find("100 100"))},
      {"short_column.q2d", std::string(kSection).replace(good.find("100 100"), 7, "100")},
      {"descending.q2d", std::string(kSection).replace(good.find("0 20 40"), 7, "0 40 20")},
      {"no_grid.cht", "header\r\nmodel\r\n10 1000\r\n"},
  };
  for (const Case& c : cases) {
    fdata row;
    row.FileName = "untouched";
    std::string message;
    EXPECT_FALSE(Read2DSectionFile(Write(c.name, c.text), row, message)) << c.name;
    EXPECT_FALSE(message.empty()) << c.name;
    EXPECT_EQ(row.FileName, "untouched") << c.name;
  }
  fdata row;
  std::string message;
  EXPECT_FALSE(Read2DSectionFile((dir_ / "missing.q2d").string(), row, message));
  EXPECT_EQ(message, "File not found missing.q2d");
}

TEST_F(FenceFiles, ProjectFindsMovedSectionsBesideItAndHidesDuplicates) {
  Write("a.q2d", kSection);
  const std::string prj = Write("p.prj",
                                "line1\r\nline2\r\n0\r\n30 45.6 20\r\n2\r\n"
                                "C:\\elsewhere\\a.q2d\r\n0 0 100 0 7\r\n" +
                                    (dir_ / "a.q2d").string() + "\r\n0.05 0 100 0.05\r\n"
                                    "/gone/b.q2d\r\n5 5 6 6\r\n");
  FenceScene scene;
  FenceProjectView view;
  arofstrM messages;
  std::string error;
  ASSERT_TRUE(Open3DProject(prj, scene, view, messages, error)) << error;
  EXPECT_EQ(view.Zoom, 30);
  EXPECT_EQ(view.Rotation, 46);
  EXPECT_EQ(view.Elevation, 20);
  ASSERT_EQ(scene.Rows.size(), 3u);
  EXPECT_EQ(scene.Rows[1].Trace, (arofcomplexM{{0, 0}, {100, 0}}));
  EXPECT_TRUE(scene.Rows[1].Visible);
  EXPECT_FALSE(scene.Rows[2].Visible);  // the same trace within 0.1
  EXPECT_EQ(messages, (arofstrM{"File not found b.q2d"}));
  EXPECT_FALSE(scene.Rows[1].Cells.empty());

  // A count larger than the file can hold: refused, table untouched.
  FenceScene other;
  EXPECT_FALSE(Open3DProject(Write("bad.prj", "1\r\n2\r\n0\r\n1 2 3\r\n1000000\r\nx\r\n"), other, view, messages,
                             error));
  EXPECT_EQ(other.Rows.size(), 1u);
}

// The XYZ tables of a fence of 5 lines of 1,200 stations: stopped while the
// lines are made or while they are written, each leaves the file before as
// it was, with no temporary beside it, and says it was stopped; without a
// stop each writes its table.
TEST_F(FenceFiles, StoppedXyzTablesOfALargeFenceWriteNothing) {
  FenceScene scene;
  scene.LogScale[0] = 0;
  for (int r = 0; r < 5; ++r) AddRow(scene, MakeLine(100.0 * r, 0, 10, 1200, 10, 100, 10));
  scene.SliceLevelText = "-5";
  ASSERT_TRUE(scene.BuildSlice());
  using Export = bool (*)(const FenceScene&, const std::string&, std::string&, ExportProgress*);
  const struct {
    const char* name;
    Export run;
  } cases[] = {{"slice XYZ", WriteSliceXyz}, {"XYZ database", WriteXyzDatabase}};
  const std::string file = (dir_ / "fence.dat").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    long polls = 0;
    for (long stopAt : {-1L, 1L, 2L, 0L}) {
      if (stopAt == 2) stopAt = polls / 2;
      if (stopAt == 0) stopAt = polls;
      SCOPED_TRACE("stop at poll " + std::to_string(stopAt) + " of " + std::to_string(polls));
      Write("fence.dat", "before");
      StopAtPoll observer(stopAt < 0 ? 1L << 40 : stopAt);
      InstallProgress(&observer);
      std::string message;
      bool ok = false;
      {
        ExportProgress progress(file);
        ok = c.run(scene, file, message, &progress);
      }
      InstallProgress(nullptr);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
          << "a temporary file was left";
      EXPECT_FALSE(StopRequested.load());
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (stopAt < 0) {
        ASSERT_TRUE(ok) << message;
        polls = observer.polls;
        EXPECT_GT(polls, 4) << "too few polls for a prompt stop";
        EXPECT_GT(text.size(), 500000u);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, ExportStoppedText(file));
        EXPECT_EQ(text, "before");
      }
    }
  }
}

TEST(FenceKml, WellFormedAndInvertibleThroughUtm) {
  const int zone = 37;
  const double xMin = 412345.5, yMin = 6123456.25, xMax = 418000.0, yMax = 6130000.75;
  const std::string kml = FenceKmlText("slice&1.png", xMin, yMin, xMax, yMax, zone);
  QXmlStreamReader xml(QString::fromStdString(kml));
  std::map<QString, QString> values;
  QString href;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      const QString name = xml.name().toString();
      if (name == "kml") {
        EXPECT_EQ(xml.namespaceUri().toString(), "http://www.opengis.net/kml/2.2");
      }
      if (name == "north" || name == "south" || name == "east" || name == "west" || name == "href")
        values[name] = xml.readElementText();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(values["href"], "slice&1.png");
  const LatLon low = UtmToLatLon(zone, yMin, xMin), high = UtmToLatLon(zone, yMax, xMax);
  EXPECT_NEAR(values["north"].toDouble(), high.Lat, 1e-7);
  EXPECT_NEAR(values["south"].toDouble(), low.Lat, 1e-7);
  EXPECT_NEAR(values["east"].toDouble(), high.Lon, 1e-7);
  EXPECT_NEAR(values["west"].toDouble(), low.Lon, 1e-7);
  // Back through the forward projection: the corners within a centimetre.
  const UtmPoint back = LatLonToUtmInZone(values["south"].toDouble(), values["west"].toDouble(), zone);
  EXPECT_NEAR(back.Easting, xMin, 0.02);
  EXPECT_NEAR(back.Northing, yMin, 0.02);
}
