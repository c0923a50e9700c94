// Whom a standing ped greets, by distance, sight, view and attitude.
#include <gtest/gtest.h>

#include <set>

#include "ai/social/social_greet.h"
#include "services/ai_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {
using namespace social;

// Entities are told apart by address, and a later ped may get the address of an earlier one, so
// the sets are emptied before each test and each case.
std::set<const CEntity*> g_unseen, g_outOfView;

// Sees everything that is not listed in the two sets. Attitudes lie in one table shared by all
// peds, and the mask keeps the index within its 16 entries.
struct Eyes : AIService {
  bool CanSee(CPed*, CEntity* o) override { return !g_unseen.count(o); }
  bool InVisionCone(CPed*, CEntity* o) override { return !g_outOfView.count(o); }
  int32_t OwnAttitude(const CPed*, int32_t type) override { return attitudes[type & 15]; }
  void SetOwnAttitude(CPed*, int32_t type, int32_t a) override { attitudes[type & 15] = a; }
  int32_t attitudes[16] = {};
};

class SocialGreetTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    g_unseen.clear();
    g_outOfView.clear();
    greeter = MakePed(CVector(0, 0, 0), 0.0f, 6);
  }
  // A ped `d` ahead of the greeter, of a faction the greeter feels `attitude` towards.
  CPed* Near(float d, int32_t faction, int32_t attitude) {
    CPed* p = MakePed(CVector(0, d, 0), 0.0f, faction);
    greeter->SetAttitudeToType(faction, attitude);
    // The list keeps the order of the calls and is not sorted by distance, which lets a test put a
    // near ped behind a far one.
    greeter->nearbyPeds[greeter->nearbyCount++].Set(p->AsEntity());
    return p;
  }
  Eyes eyes_;
  ScopedService<AIService> ai_{&eyes_};
  CPed* greeter = nullptr;
};

TEST_F(SocialGreetTest, TheNearestSeenPedBetweenTwoAndFourUnitsIsGreeted) {
  struct Case {
    const char* name;
    float d;
    int32_t attitude;
    bool seen, inView;
    int32_t want;
  };
  // Both bounds are exclusive: 3.0 is greeted, while exactly 2.0 and exactly 4.0 are not.
  const Case cases[] = {
      {"liked: hey", 3.0f, 1, true, true, kGreetHeyRequest},
      {"disliked: rude", 3.0f, 3, true, true, kGreetRudeRequest},
      {"indifferent: never", 3.0f, 2, true, true, -1},
      {"at 2.0: too close", 2.0f, 1, true, true, -1},
      {"at 4.0: too far", 4.0f, 1, true, true, -1},
      {"unseen", 3.0f, 1, false, true, -1},
      {"out of view", 3.0f, 1, true, false, -1},
  };
  for (const Case& c : cases) {
    // Peds of earlier cases stay in the world, but with the count at zero the walk no longer
    // reaches them.
    greeter->nearbyCount = 0;
    g_unseen.clear();
    g_outOfView.clear();
    CPed* o = Near(c.d, 3, c.attitude);
    if (!c.seen) g_unseen.insert(o->AsEntity());
    if (!c.inView) g_outOfView.insert(o->AsEntity());
    EXPECT_EQ(GreetRequestSlot(greeter), c.want) << c.name;
  }
}

TEST_F(SocialGreetTest, AToClosePedIsSkippedAndAFarOneStopsTheWalk) {
  Near(1.5f, 3, 1);
  CPed* far = Near(4.0f, 4, 3);
  Near(3.0f, 5, 3);  // behind the far one in the list: never reached
  EXPECT_EQ(GreetRequestSlot(greeter), -1);
  // An empty entry is passed over without ending the walk, so the disliked ped at 3.0 is now
  // reached and gets the rude request.
  greeter->nearbyPeds[1].Set(nullptr);
  (void)far;
  EXPECT_EQ(GreetRequestSlot(greeter), kGreetRudeRequest);
  EXPECT_EQ(GreetRequestSlot(nullptr), -1);
}
}  // namespace
