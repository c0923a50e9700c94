// Who the ped is, its point of interest, group, objectives, dive and docks,
// against stand-in peds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/crand.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
struct IdentityCase {
  std::string what;
  const char* kind;
  std::vector<uint8_t> params;
  std::function<void(ai_world::Actor&)> arrange;
  bool expected;
};

class PedIdentityConditionTest : public ai_world::AIWorldTest {};

// Some rules are visible only across rows. Authority covers factions 0, 7 and 8. A completed
// scenario needs flag 57 together with either flag 110 or a scenario ped. The dive parameter is
// inverted against the side: 0 asks for side 1, and 1 for side 0. POI type 0 is a real type, so it
// must not be taken for having none.
TEST_F(PedIdentityConditionTest, KindTable) {
  using ai_world::Actor;
  // Words packs 32-bit parameters, while the dive rows pass a single byte, the size that condition
  // reads. A ped without a group counts as a group of size 0, which is then compared like any
  // other size instead of failing outright.
  const std::vector<IdentityCase> cases = {
      {"faction matches", "PedType", Words({4}), [](Actor& a) { a.ped.facts.Faction = 4; }, true},
      {"faction differs", "PedType", Words({4}), [](Actor& a) { a.ped.facts.Faction = 5; }, false},
      {"PedType 13 is the player", "PedType", Words({13}),
       [](Actor& a) { a.ped.facts.Faction = 13; }, true},
      {"player", "IsPlayer", {}, [](Actor& a) { a.ped.facts.Faction = 13; }, true},
      {"not the player", "IsPlayer", {}, [](Actor& a) { a.ped.facts.Faction = 14; }, false},
      {"prefect", "IsAuthority", {}, [](Actor& a) { a.ped.facts.Faction = 0; }, true},
      {"cop", "IsAuthority", {}, [](Actor& a) { a.ped.facts.Faction = 7; }, true},
      {"teacher", "IsAuthority", {}, [](Actor& a) { a.ped.facts.Faction = 8; }, true},
      {"jock", "IsAuthority", {}, [](Actor& a) { a.ped.facts.Faction = 2; }, false},
      {"female", "IsFemale", {}, [](Actor& a) { a.female = true; }, true},
      {"male", "IsFemale", {}, nullptr, false},
      {"mission ped", "IsMissionSpecific", {}, [](Actor& a) { a.createdBy = 2; }, true},
      {"ambient ped", "IsMissionSpecific", {}, nullptr, false},
      {"patrol ped", "IsPatrolPed", {}, [](Actor& a) { a.createdBy = 4; }, true},
      {"scenario ped", "IsScenarioPed", {}, [](Actor& a) { a.scenario = true; }, true},
      {"flags 110 and 57",
       "HasCompletedScenarioObj",
       {},
       [](Actor& a) { a.ped.facts.PedFlags[110] = a.ped.facts.PedFlags[57] = 1; },
       true},
      {"scenario ped and flag 57",
       "HasCompletedScenarioObj",
       {},
       [](Actor& a) { a.scenario = true, a.ped.facts.PedFlags[57] = 1; },
       true},
      {"flag 57 alone",
       "HasCompletedScenarioObj",
       {},
       [](Actor& a) { a.ped.facts.PedFlags[57] = 1; },
       false},
      {"hanging out", "IsHangingOut", {}, [](Actor& a) { a.poiType = 2; }, true},
      {"spectating", "IsSpectator", {}, [](Actor& a) { a.poiType = 1; }, true},
      {"hanging out is no spectator", "IsSpectator", {}, [](Actor& a) { a.poiType = 2; }, false},
      {"scripted ambient 3", "IsScriptedAmbient", {}, [](Actor& a) { a.poiType = 3; }, true},
      {"scripted ambient 15", "IsScriptedAmbient", {}, [](Actor& a) { a.poiType = 15; }, true},
      {"a sitting spot is not scripted",
       "IsScriptedAmbient",
       {},
       [](Actor& a) { a.poiType = 0; },
       false},
      {"POI", "HavePOI", {}, [](Actor& a) { a.poiType = 0; }, true},
      {"group only", "HavePOI", {}, [](Actor& a) { a.group = true; }, true},
      {"neither", "HavePOI", {}, nullptr, false},
      {"POI of type", "HavePOIOfType", Words({7}), [](Actor& a) { a.poiType = 7; }, true},
      {"default type never matches", "HavePOIOfType", Words({16}), [](Actor& a) { a.poiType = 15; },
       false},
      {"no dive pending", "NeedsToDive", {0}, nullptr, false},
      {"side 1 with parameter 0", "NeedsToDive", {0}, [](Actor& a) { a.diveSide = 1; }, true},
      {"side 0 with parameter 0", "NeedsToDive", {0}, [](Actor& a) { a.diveSide = 0; }, false},
      {"side 0 with parameter 1", "NeedsToDive", {1}, [](Actor& a) { a.diveSide = 0; }, true},
      {"no objective queue", "ObjectiveOfType", Words({34}), nullptr, false},
      {"no group: size 0", "SizeOfGroup", Words({1, 5}), nullptr, false},
      {"no group: size 0 equals 0", "SizeOfGroup", Words({0, 0}), nullptr, true},
  };
  for (const IdentityCase& c : cases) {
    // Both lists are emptied before the ped is added, so it is alone in the world and no setting
    // from an earlier row remains.
    world.actors.clear();
    world.slots.clear();
    ai_world::Actor& me = world.Add(0, 0);
    if (c.arrange) c.arrange(me);
    EXPECT_EQ(Eval(me, c.kind, c.params), c.expected) << c.kind << ": " << c.what;
  }
}

// An empty context must give false without touching a ped. The assertion that the condition was
// created comes first, because a kind name nobody knows would otherwise look like a correct
// refusal.
TEST_F(PedIdentityConditionTest, WithoutAPedEveryKindIsFalse) {
  for (const char* kind : {"PedType", "IsPlayer", "IsAuthority", "IsFemale", "HavePOI",
                           "NearbyDockLocation", "SizeOfGroup", "AcquirePOI", "NeedsToDive"}) {
    cond_test::Stored c(kind, {});
    ActionContext none;
    ASSERT_TRUE(c.condition) << kind;
    EXPECT_FALSE(c.Evaluate(&none)) << kind;
  }
}

// Docks are passed around as opaque pointers, so the address of this number serves as one and its
// value doesn't matter.
int g_dock = 0;
TEST_F(PedIdentityConditionTest, GroupsObjectivesAndPOIsAskTheAI) {
  ai_world::Actor& me = world.Add(0, 0);
  // Fixed answers that depend on the argument where there is one: kind 12 is held and 34 is not,
  // and a radius has to exceed 10. A pass and a refusal together show that the parameter reaches
  // the AI.
  struct GroupAI : ai_world::WorldAI {
    int32_t GroupMemberCount(CPed*) override { return 3; }
    bool HasObjectiveOfKind(CPed*, int32_t kind) override { return kind == 12; }
    bool AcquirePOI(CPed*, float radius) override { return radius > 10.0f; }
  } groups;
  // Takes over from the fixture's own AI for the rest of this test. It is declared after `groups`,
  // so it goes first when the test ends.
  ScopedService<AIService> guard{&groups};
  EXPECT_TRUE(Eval(me, "SizeOfGroup", Words({1, 5})));
  EXPECT_FALSE(Eval(me, "SizeOfGroup", Words({4, 5})));
  EXPECT_TRUE(Eval(me, "ObjectiveOfType", Words({12})));
  EXPECT_FALSE(Eval(me, "ObjectiveOfType", Words({34})));
  EXPECT_TRUE(Eval(me, "AcquirePOI", Words({F(12.0f)})));
  EXPECT_FALSE(Eval(me, "AcquirePOI", Words({F(5.0f)})));
}

TEST_F(PedIdentityConditionTest, DocksByChanceAndDistance) {
  ai_world::Actor& me = world.Add(0, 0);
  // Static because the member functions of a local struct can't use the ordinary local variables
  // of the function around it.
  static int32_t percent = 0;
  static bool assigned = false;
  assigned = false;  // test programs may repeat their tests
  struct DockAI : ai_world::WorldAI {
    bool HasDock(CPed*) override { return assigned; }
    // The comma expression stores the chance through the pointer and then yields the dock, so a
    // dock is always found and chance alone decides.
    void* FindDock(CPed*, int32_t* p) override { return *p = percent, &g_dock; }
    void AssignDock(CPed*, void* d) override { assigned = d == &g_dock; }
    void* NearestFleeDock(CPed*, float* d) override { return *d = 5.0f, &g_dock; }
  } docks;
  ScopedService<AIService> guard{&docks};
  plat::CSRand(7);
  percent = -1;  // never accepts
  // Repeated because a single refusal could be a lucky draw; a condition that ignored the chance
  // would pass at the first try.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(Eval(me, "NearbyDockLocation", {}));
  percent = 99;  // always accepts
  EXPECT_TRUE(Eval(me, "NearbyDockLocation", {}));
  EXPECT_TRUE(assigned);
  percent = -1;  // a ped with a dock keeps passing
  // With the chance back at -1 a new dock would be refused, so passing proves that the assigned
  // dock is checked before any draw.
  EXPECT_TRUE(Eval(me, "NearbyDockLocation", {}));
  assigned = false;
  // The dock lies 5 away and must be strictly nearer than the parameter: 5.0 refuses and 5.5
  // accepts. `assigned` was reset first, so the final check shows that this condition hands out
  // the dock as well.
  EXPECT_FALSE(Eval(me, "NearbyFleeDockLocation", Words({F(0.0f)})));
  EXPECT_FALSE(Eval(me, "NearbyFleeDockLocation", Words({F(5.0f)})));
  EXPECT_TRUE(Eval(me, "NearbyFleeDockLocation", Words({F(5.5f)})));
  EXPECT_TRUE(assigned);
}

// Conditions built directly instead of from tree data must carry the same defaults. Offset 4 is
// the first parameter and 8 the second. The POI default of 16 is the value the table above shows
// as never matching.
TEST_F(PedIdentityConditionTest, HeapDefaults) {
  ConditionPedType type;
  EXPECT_EQ(type.Image().Get<int32_t>(4), 12);
  ConditionHavePOIOfType poi;
  EXPECT_EQ(poi.Image().Get<int32_t>(4), 16);
  ConditionAcquirePOI acquire;
  EXPECT_FLOAT_EQ(acquire.Image().Get<float>(4), 12.0f);
  ConditionSizeOfGroup size;
  EXPECT_EQ(size.Image().Get<int32_t>(4), 1);
  EXPECT_EQ(size.Image().Get<int32_t>(8), 5);
  ConditionObjectiveOfType objective;
  EXPECT_EQ(objective.Image().Get<int32_t>(4), 34);
}
}  // namespace
