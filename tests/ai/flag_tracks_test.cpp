#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "acttree/controller/flag_tracks.h"
#include "tests/ai/errand_track_support.h"

namespace {

using FlagTracksTest = ErrandTracksTest;

struct FlagCase {
  const char* name;
  int32_t flag;
  uint8_t value;
  int32_t before;
  int32_t after;  // the flag's word afterwards; -2: no word of that number
};

class PedFlags : public FlagTracksTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PedFlags, SetTheWordOnce) {
  const FlagCase& c = GetParam();
  const bool inside = c.after != -2;
  if (inside) ped_->facts.PedFlags[c.flag] = c.before;
  PedConditionFacts saved = ped_->facts;
  PedFlagsTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  t.Image().Set<uint8_t>(offsetof(PedFlagsTrackImage, value), c.value);
  t.Image().Set<int32_t>(offsetof(PedFlagsTrackImage, flag), c.flag);
  t.Start(&context_);
  if (inside) {
    EXPECT_EQ(ped_->facts.PedFlags[c.flag], c.after);
    saved.PedFlags[c.flag] = c.after;
  }
  for (int32_t i = 0; i < PedConditionFacts::kFlagCount; ++i)
    EXPECT_EQ(ped_->facts.PedFlags[i], saved.PedFlags[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PedFlags,
    ::testing::Values(FlagCase{"Sets", 5, 1, 0, 1}, FlagCase{"Clears", 5, 0, 1, 0},
                      // The script refuses 12; the track does not.
                      FlagCase{"Invulnerable", 12, 1, 0, 1}, FlagCase{"LastWord", 143, 1, 0, 1},
                      FlagCase{"PastTheTable", 144, 1, 0, -2}, FlagCase{"Negative", -1, 1, 0, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlagTracksTest, TargetClearDropsThePlainTarget) {
  mover_.target = MakePed(CVector(2, 0, 1), 0)->AsEntity();
  TargetClearTrack t;
  t.Start(&context_);
  EXPECT_EQ(mover_.target, nullptr);
  EXPECT_EQ(mover_.targetKind, 0);
}

}  // namespace
