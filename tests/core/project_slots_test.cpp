// A project file keeps each station's stored models slot by slot. Reading
// leaves a slot that the file has empty without the station's slot block,
// so the test's point is the other side of that: a slot holding anything
// at all (a whole model, only a name, only a model value, a place of -0)
// comes back in its own slot, and the reopened project saves to the same
// bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/project_fixture.h"
#include "core/project_image.h"

namespace {

// The slots as a reader sees them; const access never makes the block.
const ModelSlots& SlotsOf(const StationData& s) { return s.Models; }

bool SlotHoldsNothing(const modrec& m) {
  for (int k = 0; k < ParamKindCount; ++k)
    if (!m.Params[k].empty() || !m.ParamLimits[k].empty() || !m.ParamFixed[k].empty() || !m.ParamRange[k].empty())
      return false;
  return m.Depth.empty() && m.Thickness.empty() && m.Name.empty() && m.X == 0.0 && !std::signbit(m.X) &&
         m.Y == 0.0 && m.Spare1 == 0.0 && m.Spare2 == 0.0;
}

TEST(ProjectSlotsTest, EverySlotThatHoldsAnythingComesBackInItsPlace) {
  ProjectImage im = MakeTestImage();
  auto& stations = im.Profile.AllStations;
  ASSERT_GE(stations.size(), 3u);
  // Station 0 has a whole model in slot 0 only: the later slots get a name
  // alone, a place of -0 alone and a model value without layers' depths.
  stations[0].Models[3].Name = "only a name";
  stations[0].Models[4].X = -0.0;
  stations[0].Models[5].Params[2] = {7.0};
  // A station whose slot block exists with every slot empty (as after a
  // command looked into the slots), and one that never had a block.
  const ModelSlots none;
  StationData blank = MakeTestStation(0);
  blank.Models = none;  // copied from empty slots: the block stays, emptied
  blank.Title = "blank";
  StationData bare = MakeTestStation(1);
  bare.Models = ModelSlots{};  // moved: no block
  bare.Title = "bare";
  stations.push_back(blank);
  stations.push_back(bare);

  const std::string bytes = EncodeProjectImage(im, true, "/p/slots.tdp");
  ProjectImage back;
  std::string message;
  ASSERT_TRUE(DecodeProjectImage(bytes, back, &message)) << message;
  const auto& read = back.Profile.AllStations;
  ASSERT_EQ(read.size(), stations.size());

  const ModelSlots& first = SlotsOf(read[0]);
  EXPECT_EQ(first[0].Name, SlotsOf(stations[0])[0].Name);
  EXPECT_EQ(first[0].Depth, SlotsOf(stations[0])[0].Depth);
  EXPECT_EQ(first[0].Params[0], SlotsOf(stations[0])[0].Params[0]);
  EXPECT_TRUE(SlotHoldsNothing(first[1]));
  EXPECT_TRUE(SlotHoldsNothing(first[2]));
  EXPECT_EQ(first[3].Name, "only a name");
  EXPECT_TRUE(first[3].Depth.empty());
  EXPECT_TRUE(std::signbit(first[4].X));
  EXPECT_EQ(first[5].Params[2], (arofdoubleM{7.0}));
  // The other stations' filled slots stay where they were.
  for (size_t i = 1; i < 3; ++i)
    for (size_t k = 0; k < ModelSlots::size(); ++k) {
      SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(k));
      EXPECT_EQ(SlotsOf(read[i])[k].Name, SlotsOf(stations[i])[k].Name);
      EXPECT_EQ(SlotsOf(read[i])[k].Depth, SlotsOf(stations[i])[k].Depth);
      EXPECT_EQ(SlotsOf(read[i])[k].X, SlotsOf(stations[i])[k].X);
    }
  for (size_t i = 3; i < read.size(); ++i)
    for (const modrec& m : SlotsOf(read[i])) EXPECT_TRUE(SlotHoldsNothing(m)) << read[i].Title;
  // Saved again, the reopened project gives the same file.
  EXPECT_TRUE(EncodeProjectImage(back, true, "/p/slots.tdp") == bytes);
}

}  // namespace
