// The bike's tuning values taken from the default record of the global
// attribute sets.
#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "tests/acttree/act_test_support.h"
#include "vehicles/bike.h"

namespace {

class BikeButesTest : public ActTreeTest {
 protected:
  // gBikeButes is global and outlives each test, so it is put back to its defaults on the way in
  // and again on the way out.
  void SetUp() override {
    ActTreeTest::SetUp();
    gBikeButes = BikeButes();
  }
  void TearDown() override {
    ResetButesTree();
    gBikeButes = BikeButes();
    ActTreeTest::TearDown();
  }
  // Writes a tree whose Globals node plays a BikeButes template carrying the given patches, loads
  // it, then builds the global sets from it. An empty patch list gives a record with its own
  // defaults. The values reach gBikeButes only when SyncBikeButes runs.
  void BuildGlobals(std::vector<ActPatch> patches) {
    ActTreeWriter w;
    const int bike = w.AddTemplate("BikeButes", std::move(patches));
    w.SetRoot(ActNodeSpec::Bank("GlobalsBank").Add(ActNodeSpec::Playable("Globals").Plays(bike)));
    ASSERT_NE(Load(w.Build()), nullptr);
    BuildGlobalButes();
  }
};

TEST_F(BikeButesTest, TheRecordsOwnDefaultsAreTheBikesDefaults) {
  // Moved off their defaults first, so that the comparison below can pass only if the sync really
  // writes them.
  gBikeButes.MaxLean = 9.0f;
  gBikeButes.SmashSpeedHigh = 9.0f;
  BuildGlobals({});
  SyncBikeButes();
  const BikeButes d;
  const float BikeButes::*fields[] = {&BikeButes::SprintDecay,     &BikeButes::CoastPowerFraction,
                                      &BikeButes::SmashSpeedLow,   &BikeButes::SmashStrengthLow,
                                      &BikeButes::SmashSpeedHigh,  &BikeButes::SmashStrengthHigh,
                                      &BikeButes::AISprintRate,    &BikeButes::SteerRateOut,
                                      &BikeButes::SteerRateReturn, &BikeButes::LeanPerSteer,
                                      &BikeButes::MaxLean,         &BikeButes::RiderlessDrag,
                                      &BikeButes::TopSpeedFactor,  &BikeButes::SteerDeadZone,
                                      &BikeButes::PitchDeadZone,   &BikeButes::ShoveSpeed,
                                      &BikeButes::YawControl,      &BikeButes::YawDamping,
                                      &BikeButes::PitchControl,    &BikeButes::PitchDamping,
                                      &BikeButes::SlideMinSpeed};
  for (const auto f : fields) EXPECT_FLOAT_EQ(gBikeButes.*f, d.*f);
}

TEST_F(BikeButesTest, DataValuesReachTheBikeOncePerBuild) {
  // The first number of each patch picks the field: 68 is ShoveSpeed, 84 MaxLean, 132
  // SmashStrengthHigh and 136 SmashSpeedHigh. SteerDeadZone is left unpatched to show that its
  // default survives beside them.
  BuildGlobals({ActPatch::F32(68, 0.5f), ActPatch::F32(84, 0.4f), ActPatch::F32(132, 300.0f),
                ActPatch::F32(136, 60.0f)});
  SyncBikeButes();
  EXPECT_FLOAT_EQ(gBikeButes.ShoveSpeed, 0.5f);
  EXPECT_FLOAT_EQ(gBikeButes.MaxLean, 0.4f);
  EXPECT_FLOAT_EQ(gBikeButes.SmashStrengthHigh, 300.0f);
  EXPECT_FLOAT_EQ(gBikeButes.SmashSpeedHigh, 60.0f);
  EXPECT_FLOAT_EQ(gBikeButes.SteerDeadZone, 0.5f);
  // A value set after the copy stands until the sets are built again.
  gBikeButes.MaxLean = 0.1f;
  SyncBikeButes();
  EXPECT_FLOAT_EQ(gBikeButes.MaxLean, 0.1f);
  // A new tree system, as a new game start gives.
  ResetButesTree();
  ShutdownActionTrees();
  StartTreeSystemWithoutArchive();
  BuildGlobals({ActPatch::F32(84, 0.25f)});
  SyncBikeButes();
  EXPECT_FLOAT_EQ(gBikeButes.MaxLean, 0.25f);
  // The new record doesn't patch this field, so it returns to 0.2; the 0.5 from the first build
  // must not linger.
  EXPECT_FLOAT_EQ(gBikeButes.ShoveSpeed, 0.2f);
}

TEST_F(BikeButesTest, WithoutARecordTheValuesStay) {
  // No sets are built here, so the sync has no source. 0.7 differs from the default of 0.2, so a
  // reset to defaults would show as well.
  ResetButesTree();
  gBikeButes.ShoveSpeed = 0.7f;
  SyncBikeButes();
  EXPECT_FLOAT_EQ(gBikeButes.ShoveSpeed, 0.7f);
}

}  // namespace
