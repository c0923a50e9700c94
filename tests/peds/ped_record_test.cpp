/*
 * Checks the state a ped carries itself: its flags and construction defaults, pool slot and script
 * handle, statistics, grapple link, teleporting and the change of who created it. Peds come from
 * the fixture's Make, which lists them so that TearDown can delete them before the pools close; a
 * test that deletes one itself must also take it off the list. The created-by tests put one
 * logging fake behind both the AI and the script service, so the order of calls across the two can
 * be compared. The statistics and gift tables are static and are cleared after use.
 */
#include "peds/ped.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "story/missions/gift_requirements.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"

namespace {

class PedRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { CPools::Initialise(); }
  void TearDown() override {
    for (CPed* p : made) delete p;
    SetInterimPlayerExists(false);
    PedStatsTable::Shutdown();
    CPools::ShutDown();
  }
  CPed* Make(int32_t model = -1, uint8_t createdBy = kPedCreatedAmbient) {
    CPed* p = new CPed(model, createdBy);
    // The caller still gets the null of a full pool and has to check for it; only the list is kept
    // free of it.
    if (p) made.push_back(p);
    return p;
  }
  std::vector<CPed*> made;
};

TEST_F(PedRecordTest, NewPedReadsItsDefaultFlagsAndNoOthers) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  // The loop below walks each flag number, so a flag newly switched on by default fails here until
  // it is added to this set.
  const std::set<int32_t> on = {8, 10, 21, 31, 40, 41, 43, 63, 79, 81, 98, 106, 111, 117, 133};
  for (int32_t n = 0; n < kPedFlagCount; ++n)
    EXPECT_EQ(p->GetPedFlag(n), on.count(n) ? 1 : 0) << "flag " << n;
  // Numbers just outside the table, -1 and kPedFlagCount, read as 0 instead of reaching past its
  // ends.
  EXPECT_EQ(p->GetPedFlag(-1), 0);
  EXPECT_EQ(p->GetPedFlag(kPedFlagCount), 0);
}

TEST_F(PedRecordTest, NewPedTakesItsConstructionDefaults) {
  CPed* p = Make(-1, kPedCreatedMission);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetType(), kEntityTypePed);
  EXPECT_TRUE(p->IsA(CPed::TypeId()));
  // The type test accepts a base class too, so a ped answers to CPhysical as well as to CPed.
  EXPECT_TRUE(p->IsA(CPhysical::TypeId()));
  EXPECT_EQ(p->createdBy, kPedCreatedMission);
  EXPECT_FLOAT_EQ(p->mass, 70.0f);
  EXPECT_FLOAT_EQ(p->turnMass, 100.0f);
  EXPECT_FLOAT_EQ(p->facts.SprintEnergy, 200.0f);
  EXPECT_FLOAT_EQ(p->facts.CurrentHealth, 100.0f);
  // The damage mark starts level with the health, and ApplyStats moves the two together: both
  // stand at 100 here and at 80 in the statistics test.
  EXPECT_FLOAT_EQ(p->facts.DamageMark, 100.0f);
  EXPECT_EQ(p->facts.SpecialLevel, 4);
  EXPECT_FLOAT_EQ(p->sprintChargeRate, 1.0f);
  EXPECT_FLOAT_EQ(p->gravity, 0.016f);
  EXPECT_FLOAT_EQ(p->fallStartPosition.x, 9999.0f);
  EXPECT_EQ(p->groundFlags, 3);
  EXPECT_EQ(p->desiredProp, -1);
  EXPECT_EQ(p->recentPositionIndex, -1);
  for (const PedAnimGroupSlot& s : p->animGroupSlots) EXPECT_EQ(s.id, -1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(p->damageDealtScale[i], 1.0f);
    EXPECT_FLOAT_EQ(p->damageTakenScale[i], 1.0f);
  }
}

TEST_F(PedRecordTest, PoolHoldsTwentyFourPedsAndHandlesNameTheirSlots) {
  for (int i = 0; i < kPedPoolSize; ++i) ASSERT_NE(Make(), nullptr) << i;
  // A ped made beyond the pool's size comes back as null, so code that creates peds has to test
  // the pointer.
  EXPECT_EQ(new CPed(-1, kPedCreatedAmbient), nullptr);
  CPed* third = made[2];
  // A fresh pool hands out its slots in order, so the third ped has slot 2, and its script handle
  // is 2 * 256 + 128 = 640.
  EXPECT_EQ(third->GetHandle(), 2);
  // Neither in the world nor the player: the free bit as its low byte, so
  // slot 0's ped never gets the player's 0.
  EXPECT_EQ(CPed::GetScriptHandle(third), 2 * 256 + 0x80);
  EXPECT_EQ(CPed::GetScriptHandle(made[0]), 0x80);
  EXPECT_FALSE(CPed::IsHandleInWorld(2 * 256 + 0x80));
  EXPECT_FALSE(CPed::IsPedInWorld(third));
  delete made.back();
  // The deleted ped must leave the list as well, or TearDown would delete it a second time. The
  // next Make then succeeds because its slot is free again.
  made.pop_back();
  EXPECT_NE(Make(), nullptr);
}

TEST_F(PedRecordTest, ScriptFlagCommandsRefuseFlagTwelveAndHighNumbers) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  struct Case {
    int32_t flag;
    int32_t value;
    bool taken;
    int32_t read;
  };
  // A flag holds a byte, not a single bit: 7 reads back as 7, while 0x1FF loses its high bit and
  // reads back as 0xFF. Flag 136 is the highest taken here and 137 is already refused, and a
  // refused number reads 0.
  const Case cases[] = {{0, 1, true, 1},   {5, 0x1FF, true, 0xFF}, {12, 1, false, 0},
                        {136, 7, true, 7}, {137, 1, false, 0},     {143, 1, false, 0},
                        {-1, 1, false, 0}, {1000, 1, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CPed::ScriptSetFlag(p, c.flag, c.value), c.taken) << "flag " << c.flag;
    EXPECT_EQ(CPed::ScriptGetFlag(p, c.flag), c.read) << "flag " << c.flag;
  }
  // The flag table itself reaches every number, flag 12 included.
  p->SetPedFlag(kPedFlagInvulnerable, 1);
  EXPECT_EQ(p->GetPedFlag(kPedFlagInvulnerable), 1);
  p->SetPedFlag(kPedFlagIsFleeing, 1);
  EXPECT_EQ(p->GetPedFlag(kPedFlagIsFleeing), 1);
  // The refusal covers reading as well: the flag was just set to 1 directly, yet the script
  // command still answers 0.
  EXPECT_EQ(CPed::ScriptGetFlag(p, kPedFlagIsFleeing), 0);
}

TEST_F(PedRecordTest, StatisticsApplyAndSetStatRefreshesWorkingValues) {
  // Counted from 0 after the name, a column's place is its statistic's number: column 4 holds the
  // maximum health 80, the one SetStat(4, ...) changes below, and column 20 holds the 50 that
  // GetStat(20) returns.
  const std::string text =
      "TEST_STATS 0 0 90 25 80 3 0 0 5 0 0 0 0 0 0 0 150 Striker 0 0 50 0 120 2 70\n";
  PedStatsTable::LoadText(text.data(), static_cast<uint32_t>(text.size()));
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  p->ApplyStats(PedStatsTable::FindByName("TEST_STATS"), false);
  EXPECT_FLOAT_EQ(p->facts.MaxHealth, 80.0f);
  EXPECT_FLOAT_EQ(p->facts.CurrentHealth, 80.0f);
  EXPECT_FLOAT_EQ(p->facts.DamageMark, 80.0f);
  EXPECT_FLOAT_EQ(p->visionRange, 25.0f);
  // The table gives the cone in degrees and the ped keeps it in radians, so 90 becomes half of pi.
  EXPECT_NEAR(p->coneAngle, 1.5707963f, 1e-5f);
  EXPECT_FLOAT_EQ(p->healthRegenRate, 3.0f);
  EXPECT_FLOAT_EQ(p->facts.SprintEnergy, 150.0f);
  EXPECT_EQ(p->fightingStyle, 1);
  EXPECT_EQ(p->GetStat(20), 50);
  EXPECT_FLOAT_EQ(p->facts.SpecialMeter, 120.0f);
  EXPECT_EQ(p->facts.SpecialLevel, 2);
  // A lower maximum lowers a higher health; a higher one leaves it.
  p->SetStat(4, 50);
  EXPECT_FLOAT_EQ(p->facts.CurrentHealth, 50.0f);
  p->facts.CurrentHealth = 30.0f;
  p->SetStat(4, 40);
  EXPECT_FLOAT_EQ(p->facts.CurrentHealth, 30.0f);
  EXPECT_FLOAT_EQ(p->facts.MaxHealth, 40.0f);
  EXPECT_EQ(p->GetStat(64), 0);
  EXPECT_FLOAT_EQ(p->ResolveMoveSpeed(2.5f), 2.5f);
  // A speed of 2.5 passes through as it is, while a negative one is replaced, here by 1.1.
  EXPECT_FLOAT_EQ(p->ResolveMoveSpeed(-1.0f), 1.1f);
}

TEST_F(PedRecordTest, DestroyingAGrapplingPedFreesItsPartner) {
  CPed* a = Make();
  CPed* b = Make();
  ASSERT_TRUE(a && b);
  a->grapplePartner = b;
  b->grapplePartner = a;
  delete a;
  made.erase(made.begin());
  // The destructor has to clear the partner's link, or b would keep pointing at a ped that is
  // gone.
  EXPECT_EQ(b->grapplePartner, nullptr);
}

TEST_F(PedRecordTest, TeleportMovesThePedAndForcesAColliderRescan) {
  CPed* p = Make();
  ASSERT_NE(p, nullptr);
  p->SetPedFlag(kPedFlagStanding, 1);
  p->colliderScanPosition = CVector{1.0f, 2.0f, 3.0f};
  p->Teleport(10.0f, 20.0f, 5.0f);
  EXPECT_FLOAT_EQ(p->GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(p->GetPosition().y, 20.0f);
  EXPECT_EQ(p->GetPedFlag(kPedFlagStanding), 0);
  // The scan position does not follow the ped to x 10 but goes to 1000, so it cannot be taken for
  // the ped's new place.
  EXPECT_FLOAT_EQ(p->colliderScanPosition.x, 1000.0f);
  EXPECT_FLOAT_EQ(p->fallStartPosition.z, 5.0f);
  EXPECT_FLOAT_EQ(p->collisionPush.y, 20.0f);
}

}  // namespace

namespace {
// What a created-by change asked of the AI and the scripts.
struct CreatedByCalls : AIService, ScriptService {
  // Both services log into this one list, which is what lets a test check that the scripts forget
  // a ped before the AI counts it.
  std::vector<std::string> calls;
  int32_t objective = -1;
  float speed = 0.0f;
  bool MakePedAmbient(CPed*, bool release) override {
    calls.push_back(release ? "count+release" : "count");
    return true;
  }
  void MakeMissionPed(CPed*) override { calls.push_back("uncount"); }
  void SetDefaultObjective(CPed*, int32_t kind, float s) override {
    calls.push_back("objective");
    objective = kind;
    speed = s;
  }
  void ResetAIState(CPed*) override { calls.push_back("reset"); }
  void ForgetScriptPed(CPed*) override { calls.push_back("forget"); }
};
}  // namespace

TEST_F(PedRecordTest, ChangingWhoMadeThePedTellsThePopulationTheScriptsAndTheAIState) {
  CreatedByCalls fake;
  ScopedService<AIService> ai{&fake};
  ScopedService<ScriptService> scripts{&fake};
  using Calls = std::vector<std::string>;
  struct Case {
    const char* name;
    uint8_t from, to;
    int32_t objective;
    bool release;
    Calls calls;
    // The objective the AI is expected to receive, or -1 where the change must set none; the
    // objective field above is only what the caller passes in.
    int32_t defaultObjective;
  } cases[] = {
      {"mission to ambient, released", kPedCreatedMission, kPedCreatedAmbient, 10, true,
       Calls{"forget", "count+release", "objective", "reset"}, 10},
      {"mission to ambient, idle", kPedCreatedMission, kPedCreatedAmbient, 9, false,
       Calls{"forget", "count", "objective", "reset"}, 9},
      {"script-held to ambient", kPedCreatedScript, kPedCreatedAmbient, 10, true,
       Calls{"count+release", "objective", "reset"}, 10},
      {"ambient to mission", kPedCreatedAmbient, kPedCreatedMission, 10, false,
       Calls{"uncount", "reset"}, -1},
      {"script-held to mission", kPedCreatedScript, kPedCreatedMission, 10, false, Calls{"reset"},
       -1},
      {"the same kind again", kPedCreatedMission, kPedCreatedMission, 10, true, Calls{}, -1},
  };
  for (const Case& c : cases) {
    CPed* p = Make(-1, c.from);
    ASSERT_NE(p, nullptr) << c.name;
    // Cleared after the ped is made, so that only calls from the change itself are compared.
    fake.calls.clear();
    fake.objective = -1;
    p->ChangeCreatedBy(c.to, c.objective, c.release, false);
    EXPECT_EQ(p->createdBy, c.to) << c.name;
    EXPECT_EQ(fake.calls, c.calls) << c.name;
    EXPECT_EQ(fake.objective, c.defaultObjective) << c.name;
    if (c.defaultObjective >= 0) EXPECT_FLOAT_EQ(fake.speed, 0.3f) << c.name;
  }
  // SetCreatedBy falls back on wander.
  CPed* p = Make(-1, kPedCreatedMission);
  ASSERT_NE(p, nullptr);
  p->SetCreatedBy(kPedCreatedAmbient, false, false);
  // The last row left this at -1, so the 10 can only come from the SetCreatedBy call, which is
  // given no objective.
  EXPECT_EQ(fake.objective, 10);
}

TEST_F(PedRecordTest, ThePlayersModelBecomesOnlyAMissionPedAndAGiftEntryIsCountedOnce) {
  CreatedByCalls fake;
  ScopedService<AIService> ai{&fake};
  ScopedService<ScriptService> scripts{&fake};
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  CPed* twin = Make(player->modelIndex, kPedCreatedScript);
  ASSERT_NE(twin, nullptr);
  twin->SetCreatedBy(kPedCreatedAmbient);
  EXPECT_EQ(twin->createdBy, kPedCreatedScript) << "the player's model keeps its kind";
  twin->SetCreatedBy(kPedCreatedMission);
  EXPECT_EQ(twin->createdBy, kPedCreatedMission);
  SetInterimPlayerExists(false);  // the next ped shares the player's model

  CPed* p = Make(-1, kPedCreatedMission);
  ASSERT_NE(p, nullptr);
  // Fills the gift table for one scope and resets it in the destructor, so the entry goes away
  // even when a failed ASSERT leaves the test early.
  struct Table {
    explicit Table(int32_t model) {
      GiftRequirement e;
      e.chance = 99;  // every draw
      e.repeatable = 1;
      e.model = model;
      CGiftRequirementTable::Add(e);
    }
    ~Table() { CGiftRequirementTable::Reset(); }
  } table(svc::Peds().PedModelIndex(p));
  // Starts at -1 so that the 0 expected below, the index of the only entry, shows that the change
  // matched it.
  p->socialGroup = -1;
  const uint8_t before = CGiftRequirementTable::UseCount(0);
  p->SetCreatedBy(kPedCreatedAmbient, false, true);
  EXPECT_EQ(p->socialGroup, 0);
  EXPECT_EQ(CGiftRequirementTable::UseCount(0), before + 1);
}
