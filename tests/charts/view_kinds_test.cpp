/*
 * Checks that view slots naming a parameter or data kind the project lacks become -1, by
 * overwriting the global slot arrays, calling DropUnavailableViewKinds once and comparing the
 * results.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "charts/view_state.h"

// Slots that name a kind the installed data do not have must be emptied, or
// the layout would build charts of data that are not there.
TEST(ViewKinds, UnavailableKindsLeaveTheirSlots) {
  // These slots are globals that outlive the test, so they are copied first; the std::tie at the
  // end must list them in this same order.
  const auto saved = std::make_tuple(LayoutSectionParams, ModelChartParams, ModelChartDataKinds, CurvePlotKinds,
                                     PseudoSectionKinds, PseudoSectionEnabled, ProfileChartKinds,
                                     ProfileChartEnabled);
  ProfileData data;
  data.ParamFlags = {true, false, false, false, false};
  data.DataKindPresent = {false, true};
  LayoutSectionParams = {0, 1, -1, 4, -1};
  ModelChartParams = {0, 2};
  ModelChartDataKinds = {0, 1};
  CurvePlotKinds = {1, 0};
  PseudoSectionKinds = {0, 1};
  ProfileChartKinds = {-1, 0};
  PseudoSectionEnabled = {true, true};
  ProfileChartEnabled = {true, true};

  DropUnavailableViewKinds(data);

  EXPECT_EQ(LayoutSectionParams, (std::array<int, 5>{0, -1, -1, -1, -1}));
  EXPECT_EQ(ModelChartParams, (std::array<int, 2>{0, -1}));
  EXPECT_EQ(ModelChartDataKinds, (std::array<int, 2>{-1, 1}));
  EXPECT_EQ(CurvePlotKinds, (std::array<int, 2>{1, -1}));
  EXPECT_EQ(PseudoSectionKinds, (std::array<int, 2>{-1, 1}));
  EXPECT_EQ(ProfileChartKinds, (std::array<int, 2>{-1, -1}));
  // The flags go by the data kind of their own index, not by the slot: profile slot 1 is emptied,
  // yet flag 1 stays true because kind 1 is present.
  EXPECT_EQ(PseudoSectionEnabled, (std::array<bool, 2>{false, true}));
  EXPECT_EQ(ProfileChartEnabled, (std::array<bool, 2>{false, true}));

  std::tie(LayoutSectionParams, ModelChartParams, ModelChartDataKinds, CurvePlotKinds, PseudoSectionKinds,
           PseudoSectionEnabled, ProfileChartKinds, ProfileChartEnabled) = saved;
}
