// The view-cone search: near and straight ahead score best, what lies
// behind is skipped unless allowed (then only within close range), the
// height check, untargetable entities, and an empty search.
#include "weapons/view_cone_search.h"

#include <gtest/gtest.h>

#include "tests/support/world_fixture.h"
#include "weapons/targeting_system.h"

namespace {

constexpr int32_t kModel = 20;

// The seeker stands at the origin facing +y, so y is the distance ahead or behind and x the
// distance to the side. The search keeps its state in static members: Start opens a search, Test
// offers one entity, and Best gives the winner so far.
class ViewConeTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AddSphereModel(kModel, 0.5f);
    seeker_ = MakeObject(kModel, CVector());  // faces +y
  }
  // A candidate at (x, y, z) from the seeker.
  CEntity* At(float x, float y, float z = 0.0f) { return MakeObject(kModel, CVector(x, y, z)); }
  CObject* seeker_ = nullptr;
};

// The side entity is 2 units away at a right angle, the other 10 units away and dead ahead. The
// side one leads while it is alone, then loses to the later one, so the angle outweighs five times
// the distance.
TEST_F(ViewConeTest, FarStraightAheadBeatsNearAtTheSide) {
  CEntity* side = At(2.0f, 0.0f);
  CEntity* ahead = At(0.0f, 10.0f);
  ViewConeSearch::Start(seeker_, 20.0f, true, false);
  ViewConeSearch::Test(side);
  EXPECT_EQ(ViewConeSearch::Best(), side);
  ViewConeSearch::Test(ahead);
  EXPECT_EQ(ViewConeSearch::Best(), ahead);
}

struct BehindCase {
  const char* name;
  float behind;  // units straight behind
  bool allowBehind;
  bool found;
};

class ViewConeBehindTest : public ViewConeTest, public ::testing::WithParamInterface<BehindCase> {};

TEST_P(ViewConeBehindTest, BehindOnlyWhenAllowedAndClose) {
  const BehindCase& c = GetParam();
  // Negative y, because the seeker faces +y.
  CEntity* e = At(0.0f, -c.behind);
  ViewConeSearch::Start(seeker_, 20.0f, false, c.allowBehind);
  ViewConeSearch::Test(e);
  // Compares with the entity itself, so one check serves both outcomes.
  EXPECT_EQ(ViewConeSearch::Best() == e, c.found);
}

// The limit for close lies between 2 and 4 units. It is separate from the search distance of 20,
// which takes in all four cases.
INSTANTIATE_TEST_SUITE_P(Cases, ViewConeBehindTest,
                         ::testing::Values(BehindCase{"FiveBehind", 5.0f, false, false},
                                           BehindCase{"TwoBehindNotAllowed", 2.0f, false, false},
                                           BehindCase{"TwoBehindAllowed", 2.0f, true, true},
                                           BehindCase{"FourBehindAllowed", 4.0f, true, false}),
                         [](const ::testing::TestParamInfo<BehindCase>& i) {
                           return std::string(i.param.name);
                         });

// The same entity is searched for three times with one condition changed each time. At 2.5 units
// up it is skipped with the height check on, found with it off, then skipped again once flagged.
TEST_F(ViewConeTest, TheHeightCheckAndTheUntargetableFlagSkip) {
  CEntity* above = At(0.0f, 3.0f, 2.5f);
  ViewConeSearch::Start(seeker_, 20.0f, true, false);
  ViewConeSearch::Test(above);
  EXPECT_EQ(ViewConeSearch::Best(), nullptr);
  ViewConeSearch::Start(seeker_, 20.0f, false, false);
  ViewConeSearch::Test(above);
  EXPECT_EQ(ViewConeSearch::Best(), above);
  above->SetFlag(kEfIgnoredByTargetSystem, true);
  // Starting again is what drops the best from the search before; otherwise the entity found there
  // could still be the answer.
  ViewConeSearch::Start(seeker_, 20.0f, false, false);
  ViewConeSearch::Test(above);
  EXPECT_EQ(ViewConeSearch::Best(), nullptr);
}

TEST_F(ViewConeTest, BeyondTheDistanceOrAnEmptySearchFindsNothing) {
  CEntity* far = At(0.0f, 30.0f);
  ViewConeSearch::Start(seeker_, 20.0f, false, false);
  ViewConeSearch::Test(far);
  EXPECT_EQ(ViewConeSearch::Best(), nullptr);
  // The world holds no vehicle, so the ready-made search has nothing to test and gives null.
  EXPECT_EQ(FindNearestVehicle(seeker_, 20.0f, -1, false, false), nullptr);
}

}  // namespace
