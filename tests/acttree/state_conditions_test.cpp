// Node time, action-state, parametric and player conditions against a
// stand-in player and model table.
#include <gtest/gtest.h>

#include <map>

#include "acttree/conditions/condition_hooks.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/support/scoped_service.h"

using cond_test::F;
using cond_test::KindCase;
using cond_test::Scene;
using cond_test::Words;

namespace {
// The answers the fake services give. The type fields and objectiveDone start at -1 so that no
// type or objective used in the tables matches by default. Run puts a fresh copy in place, and
// each case then changes just what it needs.
struct StandInPlayer {
  int32_t physicalState = 0;
  bool stealth = false;
  int32_t points = 0;
  int32_t punishmentType = -1;
  std::map<int32_t, int32_t> ammo;  // by weapon model index
  int32_t giftType = -1;
  std::map<int32_t, int32_t> items;   // count by model index
  std::map<int32_t, int32_t> limits;  // object-attribute count by model index
  int32_t statInt = 0;
  float statFloat = 0.0f;
  int32_t objectiveDone = -1;
  int32_t saved[8] = {};
  int32_t camera = 0;
} g_p;

// Conditions name models by hash key, while the counts and limits above go by model index.
// FindModelInRange links the two: 0x111 gives 50, 0x222 gives 60 and any other key gives -1.
constexpr HashID kCandyKey = 0x111, kBagKey = 0x222;
constexpr int32_t kCandy = 50, kBag = 60;

// What the player, its weapons, the player's record, the scripts and the model records answer in
// the stand-in world.
struct FakePlayer : PedService {
  int32_t PlayerPhysicalState() override { return g_p.physicalState; }
  bool PlayerInStealthProp() override { return g_p.stealth; }
  // Returning true means that an answer exists, even when the value is 0. A condition can
  // therefore tell zero points from having no one to ask.
  bool PlayerPunishmentPoints(int32_t* v) override {
    *v = g_p.points;
    return true;
  }
  bool PlayerHasItemOfType(int32_t t) override { return t == g_p.giftType; }
  // An item never set counts as 0. Asking count() first keeps the lookup from adding an entry to
  // the map.
  bool PlayerItemCount(int32_t i, int32_t* count) override {
    *count = g_p.items.count(i) ? g_p.items[i] : 0;
    return true;
  }
};
struct FakeWeapons : WeaponService {
  // Both ends belong to the range, so 310 is still a weapon model and 311 is not.
  bool WeaponModelRange(int32_t* first, int32_t* last) override {
    *first = 300;
    *last = 310;
    return true;
  }
  // Two models inside the range that NumWeapons must pass over however much ammunition they have.
  bool IsUncountedWeapon(int32_t i) override { return i == 305 || i == 306; }
  int32_t AmmoCount(CPed*, int32_t i) override { return g_p.ammo.count(i) ? g_p.ammo[i] : 0; }
};
struct FakeRecord : GameplayService {
  bool CurrentPunishmentType(int32_t* v) override {
    *v = g_p.punishmentType;
    return true;
  }
  // The comma makes this an assignment followed by a return of true. Only statistic 7 has a
  // settable value; others read as 0, so a condition that asked for the wrong index would miss its
  // expected result.
  bool StatInt(int32_t i, int32_t* v) override { return *v = i == 7 ? g_p.statInt : 0, true; }
  bool StatFloat(int32_t i, float* v) override {
    // Same form as StatInt, with 270 as the one statistic that can be set.
    return *v = i == 270 ? g_p.statFloat : 0.0f, true;
  }
  bool MiniObjectiveComplete(int32_t i) override { return i == g_p.objectiveDone; }
};
struct FakeSaveData : ScriptService {
  bool ScriptSaveDatum(int32_t slot, int32_t* v) override {
    // A slot outside the array is reported as a failure rather than as a value of 0. That matters
    // for the slot 9 case, which compares for equality with 0 and would otherwise pass.
    if (slot < 0 || slot >= 8) return false;
    *v = g_p.saved[slot];
    return true;
  }
};
struct FakeModels : WorldService {
  // The range arguments are ignored; the key alone decides.
  int32_t FindModelInRange(HashID key, int32_t, int32_t) override {
    return key == kCandyKey ? kCandy : key == kBagKey ? kBag : -1;
  }
  bool ObjectCountLimit(int32_t model, int32_t* count) override {
    // No entry means the model has no object attributes, which differs from a limit of 0:
    // HasPlayerMaxItems passes in that case.
    if (!g_p.limits.count(model)) return false;
    *count = g_p.limits[model];
    return true;
  }
};

struct FakeCamera : CameraService {
  bool CameraMode(int32_t* mode) override {
    *mode = g_p.camera;
    return true;
  }
};

// Each guard is declared after its fake, so it is destroyed first and does not outlive the object
// it points to.
class StateConditionTest : public ::testing::Test {
 protected:
  FakePlayer player_;
  FakeWeapons weapons_;
  FakeRecord record_;
  FakeSaveData saveData_;
  FakeModels models_;
  ScopedService<PedService> playerGuard_{&player_};
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  ScopedService<GameplayService> recordGuard_{&record_};
  ScopedService<ScriptService> saveDataGuard_{&saveData_};
  ScopedService<WorldService> modelsGuard_{&models_};
  FakeCamera camera_;
  ScopedService<CameraService> cameraGuard_{&camera_};
  // Hands the table over with a reset for the state that lives outside a Scene. The tables depend
  // on it: the "not hidden" case has no setup of its own and comes right after one that turned
  // stealth on.
  void Run(const std::vector<KindCase>& cases) {
    cond_test::RunKindCases(cases, [] {
      g_p = StandInPlayer{};
      SetParametricStatic(false);
    });
  }
};
}  // namespace

// A row gives a title, the kind, the stored words, an optional setup and the expected answer.
// Where a kind compares, one word picks the operator; the rows show 0 for ==, 2 for <, 3 for >, 4
// for <= and 5 for >=. Words({F(0.5f), 5}) therefore reads as "at least 0.5". The last rows take
// away the controller or the action state, and the condition must then be false instead of reading
// through null.
TEST_F(StateConditionTest, NodeTimeActionStateAndParametric) {
  // Builds a setup that sets the node's elapsed time. The time is captured by value because the
  // setup runs after this call has returned. The first row uses 0.499995, which is 0.000005 short
  // of 0.5 and still has to pass as reached.
  auto at = [](float t) { return [t](Scene& s) { s.controller.Elapsed = t; }; };
  Run({
      {"play time 0.5 >= reached within the tolerance", "ActionNodePlayTime", Words({F(0.5f), 5}),
       at(0.499995f), true},
      {"play time 0.5 >= not yet", "ActionNodePlayTime", Words({F(0.5f), 5}), at(0.4f), false},
      {"play time < 0.5", "ActionNodePlayTime", Words({F(0.5f), 2}), at(0.4f), true},
      {"mark at -1 passes at once", "ActionNodePlayTimePast", {}, at(0.0f), true},
      {"mark ahead of the node",
       "ActionNodePlayTimePast",
       {},
       [](Scene& s) { s.state.playTimeMark = 2.0f; },
       false},
      {"parametric == 0.25", "ParametricTime", Words({F(0.25f), 0}),
       [](Scene& s) { s.parametric = 0.25f; }, true},
      {"parametric without a value", "ParametricTime", Words({F(0.0f), 0}),
       [](Scene& s) { s.context.Parametric = nullptr; }, false},
      {"animation parametric >= 0.5 at 0.75", "AnimationParametric", Words({F(0.5f), 5}),
       [](Scene& s) { s.parametric = 0.75f; }, true},
      {"animation parametric >= 0.5 at 0.25", "AnimationParametric", Words({F(0.5f), 5}),
       [](Scene& s) { s.parametric = 0.25f; }, false},
      {"parametric static flag clear", "IsParametricStatic", {}, nullptr, false},
      {"parametric static flag set",
       "IsParametricStatic",
       {},
       [](Scene&) { SetParametricStatic(true); },
       true},
      {"damage pending 3 <= 5", "DamagePending", Words({F(5.0f), 4}),
       [](Scene& s) { s.state.damagePending = 3.0f; }, true},
      {"damage pending 6 <= 5", "DamagePending", Words({F(5.0f), 4}),
       [](Scene& s) { s.state.damagePending = 6.0f; }, false},
      {"flag key matches the hit key", "ConditionFlag", Words({0x77}),
       [](Scene& s) { s.state.hitKey = 0x77; }, true},
      {"flag key 0 never passes", "ConditionFlag", Words({0}), nullptr, false},
      {"flag key differs", "ConditionFlag", Words({0x78}), [](Scene& s) { s.state.hitKey = 0x77; },
       false},
      {"hit timer not running is below 0", "HitTime", Words({F(0.0f), 4}), nullptr, true},
      {"hit timer 0.3 <= 0.2", "HitTime", Words({F(0.2f), 4}),
       [](Scene& s) { s.state.HitTime = 0.3f; }, false},
      {"second hit timer chosen by the byte", "HitTime", Words({F(0.2f), 4, 1}),
       [](Scene& s) {
         // The timers lie on either side of the 0.2 limit: 0.3 would fail and 0.1 passes, so the
         // answer shows that the third word picked the second timer.
         s.state.HitTime = 0.3f;
         s.state.SecondHitTime = 0.1f;
       },
       true},
      {"stun time 1.0 >= 0.5", "HitStunTime", Words({F(0.5f), 5}),
       [](Scene& s) { s.state.stunTime = 1.0f; }, true},
      {"stun time -1 >= 0.5", "HitStunTime", Words({F(0.5f), 5}), nullptr, false},
      {"stun over once the node passed it",
       "HitStunFinished",
       {},
       [](Scene& s) {
         // The stun length is measured against the node's elapsed time: 0.6 is past 0.5, so the
         // stun is over. The next row stops at 0.4 and is still inside it.
         s.state.stunTime = 0.5f;
         s.controller.Elapsed = 0.6f;
       },
       true},
      {"stun still running",
       "HitStunFinished",
       {},
       [](Scene& s) {
         s.state.stunTime = 0.5f;
         s.controller.Elapsed = 0.4f;
       },
       false},
      {"no controller, no node time", "ActionNodePlayTime", Words({F(0.0f), 5}),
       [](Scene& s) { s.context.Controller = nullptr; }, false},
      {"no action state", "DamagePending", Words({F(5.0f), 4}),
       [](Scene& s) { s.context.ActionState = nullptr; }, false},
  });
}

// This condition is used for its side effect: evaluating it clears the hit key, the reset byte and
// the hit flags, and the answer is true whatever they held.
TEST_F(StateConditionTest, HitFlagClearEmptiesTheHitRecordAndPasses) {
  // This test builds its condition directly instead of going through Run, so it makes sure itself
  // that the kinds are registered.
  cond_test::EnsureRegistered();
  Scene s;
  s.state.hitKey = 9;
  s.state.resetByte1 = 1;
  s.state.HitFlags = 0x1e;
  s.state.HitTime = 0.25f;
  cond_test::Stored c("HitFlagClear", {});
  EXPECT_TRUE(c.Evaluate(&s.context));
  EXPECT_EQ(s.state.hitKey, 0u);
  EXPECT_EQ(s.state.resetByte1, 0);
  EXPECT_EQ(s.state.HitFlags, 0);
  // The timer is the one field set above that survives. Exact comparison is fine because 0.25 has
  // an exact float form and is not recalculated.
  EXPECT_EQ(s.state.HitTime, 0.25f);
  // Even without a context it passes; there is simply nothing to clear.
  EXPECT_TRUE(c.Evaluate(nullptr));
}

// Word order differs between kinds. StatInt takes value, statistic, operator, so {5, 7, 5} means
// statistic 7 >= 5. PlayerHasItemCount takes key, operator, value. ScriptSaveData takes slot,
// operator, value and puts its own value on the left, so {3, 2, 5} with 6 in slot 3 asks 5 < 6.
// Physical state 1 is fatigued and 2 is tired, and neither counts as the other.
TEST_F(StateConditionTest, PlayerStateWeaponsItemsStatsAndSavedData) {
  auto with = [](auto f) { return [f](Scene&) { f(g_p); }; };
  Run({
      {"first-person camera",
       "FirstPerson",
       {},
       with([](StandInPlayer& p) { p.camera = 2; }),
       true},
      {"follow camera", "FirstPerson", {}, with([](StandInPlayer& p) { p.camera = 1; }), false},
      {"fatigued",
       "IsPlayerFatigued",
       {},
       with([](StandInPlayer& p) { p.physicalState = 1; }),
       true},
      {"tired is not fatigued",
       "IsPlayerFatigued",
       {},
       with([](StandInPlayer& p) { p.physicalState = 2; }),
       false},
      {"tired", "IsPlayerTired", {}, with([](StandInPlayer& p) { p.physicalState = 2; }), true},
      {"in a stealth prop",
       "PlayerIsInStealthProp",
       {},
       with([](StandInPlayer& p) { p.stealth = true; }),
       true},
      {"not hidden", "PlayerIsInStealthProp", {}, nullptr, false},
      {"points 3 >= 1", "PlayerHasPunishmentPoints", Words({1, 5}),
       with([](StandInPlayer& p) { p.points = 3; }), true},
      {"points 0 >= 1", "PlayerHasPunishmentPoints", Words({1, 5}), nullptr, false},
      {"punishment of type 2", "PlayerHasPunishmentOfType", Words({2}),
       with([](StandInPlayer& p) { p.punishmentType = 2; }), true},
      {"punishment of another type", "PlayerHasPunishmentOfType", Words({3}),
       with([](StandInPlayer& p) { p.punishmentType = 2; }), false},
      {"two weapons with ammunition >= 2", "NumWeapons", Words({2, 5}), with([](StandInPlayer& p) {
         // The two weapons that count sit at the first and last index of the range, 300 and 310,
         // which gives 2 >= 2. The amount of ammunition does not matter as long as it is above
         // zero.
         p.ammo[300] = 1;
         p.ammo[310] = 4;
         p.ammo[305] = 9;  // not counted
         p.ammo[311] = 9;  // outside the weapon models
       }),
       true},
      {"uncounted weapons never count", "NumWeapons", Words({1, 5}),
       with([](StandInPlayer& p) { p.ammo[306] = 9; }), false},
      {"empty weapons are not carried", "NumWeapons", Words({0, 0}),
       with([](StandInPlayer& p) { p.ammo[301] = 0; }), true},
      {"owns a gift of type 4", "HasGiftItemOfType", Words({4}),
       with([](StandInPlayer& p) { p.giftType = 4; }), true},
      {"no gift of type 5", "HasGiftItemOfType", Words({5}),
       with([](StandInPlayer& p) { p.giftType = 4; }), false},
      {"limit model without attributes passes", "HasPlayerMaxItems", Words({kCandyKey, kBagKey}),
       nullptr, true},
      {"below the limit", "HasPlayerMaxItems", Words({kCandyKey, kBagKey}),
       with([](StandInPlayer& p) {
         // The second key names the model that holds the limit and the first the item being
         // counted, so 9 of model 50 is set against the limit of 10 on model 60.
         p.limits[kBag] = 10;
         p.items[kCandy] = 9;
       }),
       false},
      {"at the limit", "HasPlayerMaxItems", Words({kCandyKey, kBagKey}), with([](StandInPlayer& p) {
         p.limits[kBag] = 10;
         // Reaching the limit is enough: 10 against 10 passes.
         p.items[kCandy] = 10;
       }),
       true},
      {"item count 3 >= 2", "PlayerHasItemCount", Words({kCandyKey, 5, 2}),
       with([](StandInPlayer& p) { p.items[kCandy] = 3; }), true},
      {"item count 1 >= 2", "PlayerHasItemCount", Words({kCandyKey, 5, 2}),
       with([](StandInPlayer& p) { p.items[kCandy] = 1; }), false},
      {"int statistic 7 >= 5", "StatInt", Words({5, 7, 5}),
       with([](StandInPlayer& p) { p.statInt = 7; }), true},
      {"int statistic 4 >= 5", "StatInt", Words({5, 7, 5}),
       with([](StandInPlayer& p) { p.statInt = 4; }), false},
      {"computed float statistic 2.5 > 2", "StatFloat", Words({F(2.0f), 270, 3}),
       with([](StandInPlayer& p) { p.statFloat = 2.5f; }), true},
      {"computed float statistic 1.5 > 2", "StatFloat", Words({F(2.0f), 270, 3}),
       with([](StandInPlayer& p) { p.statFloat = 1.5f; }), false},
      {"mini-objective 3 complete", "IsMiniObjectiveComplete", Words({3}),
       with([](StandInPlayer& p) { p.objectiveDone = 3; }), true},
      {"mini-objective 4 not complete", "IsMiniObjectiveComplete", Words({4}),
       with([](StandInPlayer& p) { p.objectiveDone = 3; }), false},
      {"5 < saved 6 (the stored value on the left)", "ScriptSaveData", Words({3, 2, 5}),
       with([](StandInPlayer& p) { p.saved[3] = 6; }), true},
      {"5 < saved 4", "ScriptSaveData", Words({3, 2, 5}),
       with([](StandInPlayer& p) { p.saved[3] = 4; }), false},
      {"saved slot out of range", "ScriptSaveData", Words({9, 0, 0}), nullptr, false},
  });
}

// With no owner answering, every player condition is false.
TEST_F(StateConditionTest, EmptyHooksAnswerNo) {
  // Guards made without a service take the place of the fixture's fakes until this test ends, so
  // the conditions find no one to ask.
  ScopedService<PedService> player;
  ScopedService<WeaponService> weapons;
  ScopedService<GameplayService> record;
  ScopedService<ScriptService> saveData;
  ScopedService<WorldService> models;
  ScopedService<CameraService> camera;
  cond_test::EnsureRegistered();
  // HasPlayerMaxItems is not in this list because a missing limit makes it pass, as the table
  // above shows.
  const char* kinds[] = {"FirstPerson",
                         "IsPlayerFatigued",
                         "IsPlayerTired",
                         "PlayerIsInStealthProp",
                         "PlayerHasPunishmentPoints",
                         "PlayerHasPunishmentOfType",
                         "NumWeapons",
                         "HasGiftItemOfType",
                         "PlayerHasItemCount",
                         "StatInt",
                         "StatFloat",
                         "IsMiniObjectiveComplete",
                         "ScriptSaveData"};
  Scene s;
  for (const char* k : kinds) {
    // Zeros are the strict choice here. Operator 0 is equality, so a missing answer treated as 0
    // would satisfy 0 == 0 and pass; NumWeapons does pass with these words when the fakes answer.
    // A false result shows that the lookup itself failed.
    cond_test::Stored c(k, Words({0, 0, 0}));
    // Checks that the kind was found and built, and stops the test before Evaluate would need a
    // condition that is not there.
    ASSERT_TRUE(c.condition) << k;
    EXPECT_FALSE(c.Evaluate(&s.context)) << k;
  }
}

// Made in code, each kind starts from its own defaults.
TEST_F(StateConditionTest, HeapDefaults) {
  ConditionActionNodePlayTime playTime;
  // Stored words start at offset 4 of the image and take 4 bytes each. The compared value is
  // therefore at 4 and the operator at 8, here 5 for >=.
  EXPECT_EQ(playTime.Image().Get<int32_t>(8), 5);
  ConditionPlayerHasPunishmentPoints points;
  // Together with the operator 5 below, the default asks for at least one point.
  EXPECT_EQ(points.Image().Get<int32_t>(4), 1);
  EXPECT_EQ(points.Image().Get<int32_t>(8), 5);
  ConditionHitTime hit;
  // Defaults to <=, unlike the play time. A timer that is not running is below 0, so it passes a
  // limit of 0 under this operator.
  EXPECT_EQ(hit.Image().Get<int32_t>(8), 4);
  ConditionStatFloat stat;
  // The statistic's index sits between the value and the operator, which moves the operator to
  // offset 12.
  EXPECT_EQ(stat.Image().Get<int32_t>(12), 5);
  ConditionParametricTime parametric;
  // 0 is equality, so a default parametric condition looks for an exact value and not for a
  // threshold.
  EXPECT_EQ(parametric.Image().Get<int32_t>(8), 0);
}
