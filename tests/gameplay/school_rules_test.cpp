// The school rules' offences, charges, lateness, trespassing and state walk,
// over fake peds, stimuli, rules and school days.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "gameplay/game_clock.h"
#include "gameplay/punishment_system.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/camera_service.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {

// Distinct addresses that stand for peds and stimuli; the tracker never reads through them.
alignas(8) char g_peds[8][8];
alignas(8) char g_stimuli[4][8];
// The index is a ped's identity across all the fakes and has to stay within 0 to 7.
// CreateResponder hands back 7, RoadAI's traffic driver is 6 and patrol cars are driven by 5, so
// tests give their own peds the low numbers.
CPed* PedAt(int i) { return reinterpret_cast<CPed*>(g_peds[i]); }
CStimulus* StimulusAt(int i) { return reinterpret_cast<CStimulus*>(g_stimuli[i]); }

struct Message {
  std::string key;
  int32_t points;
  bool force;
};

// Tests fill facts, slots and nearby for the system to read, then look at states, timers and the
// changed points to see what it wrote. A ped without an entry in facts makes SchoolRuleFacts fail,
// while the writers create the entry through operator[].
struct FakePeds : PedService {
  std::map<CPed*, SchoolRulePedFacts> facts;
  std::map<CPed*, SchoolRulePedStates> states;
  std::map<CPed*, uint32_t> timers;
  std::vector<CPed*> slots;
  std::vector<CPed*> nearby;
  HashID outfit = 0;
  bool SchoolRuleFacts(CPed* ped, SchoolRulePedFacts* out) override {
    auto it = facts.find(ped);
    if (it == facts.end()) return false;
    *out = it->second;
    return true;
  }
  void SetSchoolRuleStates(CPed* ped, const SchoolRulePedStates& s) override {
    states[ped] = s;
    // The flags are copied back into facts so that the next Update reads them as the ped's present
    // state. Without this a trespasser would look newly trespassing on each Update.
    SchoolRulePedFacts& f = facts[ped];
    f.trespassing = s.trespassing;
    f.skipping = s.skipping;
    f.curfew = s.curfew;
    f.late = s.late;
  }
  void AddPunishmentPoints(CPed* ped, int32_t points) override { facts[ped].points += points; }
  void SetPunishmentTimer(CPed* ped, uint32_t ms) override { timers[ped] = ms; }
  int32_t PedSlotCount() override { return static_cast<int32_t>(slots.size()); }
  CPed* PedInSlot(int32_t slot) override {
    return slot >= 0 && slot < PedSlotCount() ? slots[static_cast<size_t>(slot)] : nullptr;
  }
  // An outfit of 0 means none is worn, and the first test keeps it from matching a key of 0.
  bool PlayerWearingOutfit(uint32_t key) override { return outfit && key == outfit; }
  bool PlayerPosition(CVector& out) override {
    out = CVector(0.0f, 0.0f, 0.0f);
    return true;
  }
  bool NearbyPeds(CPed*, CPed** out, int32_t max, int32_t* count) override {
    *count = 0;
    // Peds beyond max are left out, so the caller's array is never overrun. The asking ped is
    // ignored: whoever calls gets the same list.
    for (CPed* p : nearby)
      if (*count < max) out[(*count)++] = p;
    return true;
  }
};

// Rules are held in a vector because their order matters: a stimulus takes the first rule that
// matches, so the order in which a test lists them decides the outcome.
struct FakeTrees : ActionTreeService {
  std::vector<std::pair<std::string, PunishmentRuleRecord>> rules;
  std::map<int32_t, std::pair<float, float>> factors;
  int32_t PunishmentRuleCount() override { return static_cast<int32_t>(rules.size()); }
  bool PunishmentRule(int32_t i, PunishmentRuleRecord& out) override {
    if (i < 0 || i >= PunishmentRuleCount()) return false;
    out = rules[static_cast<size_t>(i)].second;
    return true;
  }
  bool NamedPunishmentRule(const char* name, PunishmentRuleRecord& out) override {
    for (auto& [n, r] : rules)
      if (n == name) {
        out = r;
        return true;
      }
    return false;
  }
  // The first factor scales the points for a hit with the object, the second those for carrying
  // it. A model without an entry still succeeds, with 1.0 and 0.0: hits cost their plain points
  // and carrying costs nothing.
  bool ObjectPunishmentFactors(int32_t model, float* p, float* c) override {
    auto it = factors.find(model);
    *p = it == factors.end() ? 1.0f : it->second.first;
    *c = it == factors.end() ? 0.0f : it->second.second;
    return true;
  }
};

struct FakeAI : AIService {
  std::map<CStimulus*, SchoolStimulusFacts> stimuli;
  std::vector<CStimulus*> punished;
  std::vector<CEntity*> removed;
  bool restricted = false;
  bool SchoolStimulus(CStimulus* s, SchoolStimulusFacts* out) override {
    auto it = stimuli.find(s);
    if (it == stimuli.end()) return false;
    *out = it->second;
    return true;
  }
  // The call is recorded and the flag is also set on the stored stimulus, so a later
  // SchoolStimulus reports it as punished. The once-only charge of the witness path depends on
  // that flag.
  void MarkStimulusPunished(CStimulus* s) override {
    punished.push_back(s);
    stimuli[s].punished = true;
  }
  void RemoveStimuliOf(CEntity* e) override { removed.push_back(e); }
  bool InRestrictedZone(CPed*, const CVector&) override { return restricted; }
  // The number of peds reported for any faction. It is subtracted from the responders wanted, so a
  // test sets it to show that only the missing ones are created.
  int32_t living = 0;
  std::vector<int32_t> responders;
  int32_t FactionPedCount(int32_t) override { return living; }
  bool ResponderSpawnPoint(const CVector&, CVector& out) override {
    out = CVector(1.0f, 2.0f, 3.0f);
    return true;
  }
  CPed* CreateResponder(int32_t faction, const CVector&) override {
    // Only the faction is kept, since the tests ask who was sent and how many, not where they
    // stood.
    responders.push_back(faction);
    return PedAt(7);
  }
  bool CanSee(CPed*, CEntity*) override { return true; }
};

struct FakeHud : HudService {
  std::vector<Message> shown;
  void ShowPunishmentMessage(const char* key, int32_t points, bool force) override {
    // A null key is replaced first, because building a std::string from a null pointer is
    // undefined behaviour.
    shown.push_back({key ? key : "", points, force});
  }
};

struct FakeStory : StoryService {
  SchoolDayFacts day;
  bool SchoolDay(SchoolDayFacts* out) override {
    *out = day;
    return true;
  }
};

struct FakeWorld : WorldService {
  int32_t area = 0;
  int32_t CurrentArea() override { return area; }
};

// With witnessed left at 0 the rule answers stimuli whether or not somebody saw them; with 1 it
// needs a witnessed one. A victim filter of 0 lets any victim through.
PunishmentRuleRecord Rule(int32_t type, int32_t points, int32_t cap, int32_t filter,
                          const char* key, uint8_t witnessed = 0) {
  PunishmentRuleRecord r;
  r.stimulusType = type;
  r.points = points;
  r.cap = cap;
  r.victimFilter = filter;
  r.textKey = key;
  r.witnessed = witnessed;
  return r;
}

// Faction 13 makes the ped the player, so no separate flag has to be passed. rulesApply is set for
// whatever faction is given, even prefects (0) and cops (7), and a test that needs an exempt ped
// clears it afterwards.
SchoolRulePedFacts Student(int32_t faction, int32_t points, bool female = false) {
  SchoolRulePedFacts f;
  f.faction = faction;
  f.points = points;
  f.female = female;
  f.rulesApply = true;
  f.isPlayer = faction == 13;
  return f;
}

// Runs the school rules against fakes for the six services they use here. Tests fill the fakes,
// call CPunishmentSystem, then read the fakes back. Each guard is an optional so that SetUp can
// install it after the state reset and TearDown can release it at a chosen moment, before the
// models are shut down.
class SchoolRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    pedGuard.emplace(&peds);
    treeGuard.emplace(&trees);
    aiGuard.emplace(&ai);
    hudGuard.emplace(&hud);
    storyGuard.emplace(&story);
    worldGuard.emplace(&world);
    CModelInfo::Initialise();
    // One test replaces the weapon range, which is a static and would carry over to later tests,
    // so TearDown puts this copy back.
    saved_ = CModelInfo::ms_weaponRange;
    // Noon keeps the hour-based rules away from tests that set no time of their own. Area 2, for
    // one, is open to a student by day but closed at night.
    CGameClock::SetTime(12, 0);
  }
  void TearDown() override {
    CModelInfo::ms_weaponRange = saved_;
    // Drops the most wanted ped and the other punishment state while the fakes are still
    // installed. The guards then go in the reverse of the order in which SetUp took them.
    CPunishmentSystem::Reset();
    worldGuard.reset();
    storyGuard.reset();
    hudGuard.reset();
    aiGuard.reset();
    treeGuard.reset();
    pedGuard.reset();
    CModelInfo::ShutDown();
    ResetAllGameState();
  }

  // A stimulus from ped `from` at ped `to` (-1: none).
  void Offence(int s, int32_t type, int from, int to) {
    // Starts from a fresh record, so a second call for the same slot also clears punished,
    // witnessed and targetModel. Tests that need those fields have to set them after this call.
    SchoolStimulusFacts st;
    st.type = type;
    st.sourcePed = from >= 0 ? PedAt(from) : nullptr;
    st.targetPed = to >= 0 ? PedAt(to) : nullptr;
    ai.stimuli[StimulusAt(s)] = st;
  }

  // The fakes are declared before the guards. Members are destroyed in reverse order, so a guard
  // still held at the end goes before the fake it points to.
  FakePeds peds;
  FakeTrees trees;
  FakeAI ai;
  FakeHud hud;
  FakeStory story;
  FakeWorld world;
  std::optional<ScopedService<PedService>> pedGuard;
  std::optional<ScopedService<ActionTreeService>> treeGuard;
  std::optional<ScopedService<AIService>> aiGuard;
  std::optional<ScopedService<HudService>> hudGuard;
  std::optional<ScopedService<StoryService>> storyGuard;
  std::optional<ScopedService<WorldService>> worldGuard;
  ModelIndexRange saved_;
};

TEST_F(SchoolRulesTest, AStimulusChargesItsOffenderByTheFirstMatchingRule) {
  // Both rules answer type 23, and the dearer one comes first but is for girls only. The charge
  // must therefore be 10 + 25 = 35; taking the first rule by type alone would give 50.
  trees.rules = {{"Fight", Rule(23, 40, 150, 2, "CRIME_PEDATTACKGIRL")},
                 {"FightAny", Rule(23, 25, 150, 0, "CRIME_FIGHT")}};
  peds.facts[PedAt(0)] = Student(13, 10);
  peds.facts[PedAt(1)] = Student(2, 0);  // a boy: the girls' rule passes him by
  Offence(0, 23, 0, 1);
  CPunishmentSystem::OnStimulus(StimulusAt(0));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 35);
  ASSERT_EQ(hud.shown.size(), 1u);
  EXPECT_EQ(hud.shown[0].key, "CRIME_FIGHT");
  EXPECT_TRUE(hud.shown[0].force);
  EXPECT_EQ(ai.punished.size(), 1u);
  EXPECT_EQ(CPunishmentSystem::CrimeRuleCount(), 2);

  // At the cap the player still sees the message, with nothing charged.
  peds.facts[PedAt(0)].points = 150;
  // The stimulus was marked as punished by the first call, yet OnStimulus still handles it and
  // shows a message. At 150 of 150 there is nothing left to add, and a charge of 0 does not mark
  // it a second time.
  CPunishmentSystem::OnStimulus(StimulusAt(0));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 150);
  ASSERT_EQ(hud.shown.size(), 2u);
  EXPECT_EQ(hud.shown[1].points, 0);
  EXPECT_EQ(ai.punished.size(), 1u);
}

TEST_F(SchoolRulesTest, OffencesThatCostNothing) {
  trees.rules = {{"Hit", Rule(4, 30, 300, 0, "CRIME_PEDATTACKSTUDENT")},
                 {"Snow", Rule(61, 30, 300, 0, "CRIME_PRANK")}};
  CModelInfo::AddSimpleModel(710, "snowball");
  CModelInfo::AddSimpleModel(711, "Dog_Pitbull");
  // Each row takes an offence that would otherwise cost 30 points and adds one circumstance that
  // excuses it. For victimVehicle, -1 means on foot, since 0 is already a kind of vehicle; for
  // targetModel, -1 means no particular model.
  struct Case {
    const char* what;
    int32_t type;
    int32_t offenderFaction;
    bool targetIsPed;
    int32_t targetModel;
    int32_t victimVehicle;
    bool snowballsFree;
    bool held;
  };
  const Case cases[] = {
      {"an authority offends", 4, 0, true, -1, -1, false, false},
      {"the victim sits in a car", 4, 13, true, -1, 0, false, false},
      {"the target is a snowball", 4, 13, false, 710, -1, false, false},
      {"the target is a dog", 4, 13, true, 711, -1, false, false},
      {"flag 109 spares snowballs", 61, 13, true, -1, -1, true, false},
      {"the offender is held", 4, 13, true, -1, -1, false, true},
  };
  for (const Case& c : cases) {
    // The facts are built anew for each row, so points charged by mistake in one row cannot make
    // the next one fail too.
    peds.facts.clear();
    ai.removed.clear();
    peds.facts[PedAt(0)] = Student(c.offenderFaction, 0);
    peds.facts[PedAt(0)].snowballsFree = c.snowballsFree;
    peds.facts[PedAt(0)].held = c.held;
    SchoolRulePedFacts victim = Student(2, 0);
    victim.vehicleKind = c.victimVehicle;
    victim.modelIndex = c.targetModel;
    // The key comes from the models registered above, because a victim is recognised by its
    // model's name. With -1 there is no model to look up.
    victim.modelKey = c.targetModel >= 0 ? CModelInfo::GetModelInfo(c.targetModel)->nameKey : 0;
    peds.facts[PedAt(1)] = victim;
    // When the target is no ped, targetPed stays null and only targetModel, set on the next line,
    // tells what was hit.
    Offence(0, c.type, 0, c.targetIsPed ? 1 : -1);
    ai.stimuli[StimulusAt(0)].targetModel = c.targetModel;
    CPunishmentSystem::OnStimulus(StimulusAt(0));
    EXPECT_EQ(peds.facts[PedAt(0)].points, 0) << c.what;
  }
}

TEST_F(SchoolRulesTest, ASnowballTargetRemovesTheOffendersStimuli) {
  trees.rules = {{"Throw", Rule(14, 30, 300, 0, "CRIME_PRANK")}};
  // The target is known by its registered name. This one gives a different result from the free
  // targets above: besides costing nothing, the offence has the offender's stimuli removed.
  CModelInfo::AddSimpleModel(712, "DPE_GnomeC");
  CObject offender;
  peds.facts[PedAt(0)] = Student(13, 0);
  // Stimuli are removed by entity, not by ped, so the facts must carry one. The check below
  // compares this same address.
  peds.facts[PedAt(0)].entity = &offender;
  Offence(0, 14, 0, -1);
  ai.stimuli[StimulusAt(0)].targetModel = 712;
  CPunishmentSystem::OnStimulus(StimulusAt(0));
  ASSERT_EQ(ai.removed.size(), 1u);
  EXPECT_EQ(ai.removed[0], &offender);
  EXPECT_EQ(peds.facts[PedAt(0)].points, 0);
}

TEST_F(SchoolRulesTest, WeaponsScaleAndCapTheirPoints) {
  // Models 301 and 302 have to lie inside the weapon range to be treated as weapons at all.
  // TearDown restores the old range.
  CModelInfo::ms_weaponRange = {300, 350};
  trees.rules = {{"Hit", Rule(4, 20, 500, 0, "CRIME_PEDATTACKSTUDENT")},
                 {"Carry", Rule(0, 20, 500, 0, "CRIME_WEAPONCARRIED")}};
  // Hitting with 301 costs 20 x 2.5 = 50 points and carrying it 20 x 0.5 = 10. Model 302 has a
  // factor of 1.0, so a hit keeps the plain 20 and the rule's own message.
  trees.factors[301] = {2.5f, 0.5f};
  trees.factors[302] = {1.0f, 0.0f};
  // A weapon with a factor above 1 is weapon violence: scaled, with its own message.
  peds.facts[PedAt(0)] = Student(13, 0);
  SchoolRulePedFacts victim = Student(2, 0);
  victim.lastHitWeapon = 301;
  peds.facts[PedAt(1)] = victim;
  Offence(0, 4, 0, 1);
  CPunishmentSystem::OnStimulus(StimulusAt(0));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 50);
  ASSERT_EQ(hud.shown.size(), 1u);
  EXPECT_EQ(hud.shown[0].key, "CRIME_WEAPONVIOLENCE");

  // A plain weapon on a girl stops at alert level 2.
  peds.facts[PedAt(0)].points = 190;
  // 190 + 20 would make 210, well under the rule's cap of 500. The result of 200 shows that the
  // lower limit for a female victim comes on top of the rule's cap.
  victim.lastHitWeapon = 302;
  victim.female = true;
  peds.facts[PedAt(1)] = victim;
  CPunishmentSystem::OnStimulus(StimulusAt(0));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 200);

  // Carrying: the held weapon's carry factor; unarmed, nothing.
  peds.facts[PedAt(0)].points = 0;
  peds.facts[PedAt(0)].heldWeapon = 301;
  Offence(1, 0, 0, -1);
  CPunishmentSystem::OnStimulus(StimulusAt(1));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 10);
  peds.facts[PedAt(0)].heldWeapon = -1;
  CPunishmentSystem::OnStimulus(StimulusAt(1));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 10);
}

TEST_F(SchoolRulesTest, VictimFiltersAndWitnessedRules) {
  SchoolRulePedFacts boy = Student(1, 0), girl = Student(5, 0, true), town = Student(9, 0),
                     prefect = Student(0, 0);
  // Filter 6 lets the boy through and turns this girl away. She differs from him in this field as
  // well as in sex and faction.
  girl.ownStatsRecord = true;
  EXPECT_TRUE(CPunishmentSystem::PassesVictimFilter(1, boy));
  EXPECT_FALSE(CPunishmentSystem::PassesVictimFilter(1, girl));
  EXPECT_TRUE(CPunishmentSystem::PassesVictimFilter(2, girl));
  EXPECT_TRUE(CPunishmentSystem::PassesVictimFilter(3, town));
  EXPECT_TRUE(CPunishmentSystem::PassesVictimFilter(4, prefect));
  EXPECT_FALSE(CPunishmentSystem::PassesVictimFilter(4, town));
  EXPECT_TRUE(CPunishmentSystem::PassesVictimFilter(6, boy));
  EXPECT_FALSE(CPunishmentSystem::PassesVictimFilter(6, girl));
  EXPECT_FALSE(CPunishmentSystem::PassesVictimFilter(7, boy));
  // Filter 5 can be met through the stats key alone: the ped's female flag stays false here, so
  // the flag cannot be what lets it through.
  town.statsKey = ComputeNameHash("STAT_CV_FEMALE_OLD");
  EXPECT_TRUE(CPunishmentSystem::PassesVictimFilter(5, town));

  // A witnessed rule answers only witnessed stimuli.
  trees.rules = {{"Seen", Rule(23, 15, 300, 0, "CRIME_FIGHT", 1)}};
  peds.facts[PedAt(0)] = Student(13, 0);
  peds.facts[PedAt(1)] = boy;
  Offence(0, 23, 0, 1);
  // This is a copy, so setting witnessed on it further down does not touch the stimulus held by
  // the fake. That one gets its own flag before OnWitness is called.
  SchoolStimulusFacts st = ai.stimuli[StimulusAt(0)];
  EXPECT_FALSE(CPunishmentSystem::FindCrimeRule(st, nullptr));
  st.witnessed = true;
  EXPECT_TRUE(CPunishmentSystem::FindCrimeRule(st, nullptr));
  // The witness path charges once: a punished stimulus is not charged again.
  ai.stimuli[StimulusAt(0)].witnessed = true;
  // The first call charges 15 and marks the stimulus; the second finds the mark and adds nothing.
  // Without it the total would be 30.
  CPunishmentSystem::OnWitness(StimulusAt(0));
  CPunishmentSystem::OnWitness(StimulusAt(0));
  EXPECT_EQ(peds.facts[PedAt(0)].points, 15);
}

TEST_F(SchoolRulesTest, ClassLatenessRunsAcrossThePeriod) {
  SchoolDayFacts d;
  d.primarySlotMission = 0;  // no class mission is on offer and no clock mission is set
  d.nextClassPeriod = 1;
  d.nextClassType = 1;
  d.inNextClassPeriod = true;
  d.startMinutes = 9 * 60;
  d.endMinutes = 11 * 60;  // lateness runs to 10:55
  struct Case {
    int32_t now;
    float lateness;
    int32_t minutes;
  };
  // Lateness is the share of the 115 minutes from 9:00 to 10:55 that has passed, so 9:23 gives 23
  // / 115 = 0.2 and 10:55 gives exactly 1. The minutes come back separately, counted from the
  // start of the period.
  const Case cases[] = {
      {9 * 60, 0.0f, 0}, {9 * 60 + 23, 23.0f / 115.0f, 23}, {10 * 60 + 55, 1.0f, 115}};
  for (const Case& c : cases) {
    int32_t minutes = 0;
    EXPECT_NEAR(CPunishmentSystem::ClassLateness(d, c.now, &minutes), c.lateness, 1e-5) << c.now;
    EXPECT_EQ(minutes, c.minutes) << c.now;
  }
  // The last five minutes are no longer late.
  int32_t minutes = 0;
  // Past the end of the lateness window the result turns negative instead of growing beyond 1, so
  // a caller must not take it for a plain fraction.
  EXPECT_LT(CPunishmentSystem::ClassLateness(d, 10 * 60 + 58, &minutes), 0.0f);
  // Over midnight, measured with a day added.
  d.startMinutes = 23 * 60;
  // The end, 60, is before the start, 1380, so it counts as 60 + 1440 = 1500. Less five minutes
  // that is 1495, which again leaves a window of 115 minutes, and 23:30 is 30 minutes into it.
  d.endMinutes = 60;
  EXPECT_NEAR(CPunishmentSystem::ClassLateness(d, 23 * 60 + 30, &minutes), 30.0f / 115.0f, 1e-5);
  // No lateness while a repeatable class is on offer, a class runs, or the period is not a class.
  SchoolDayFacts r = d;
  // Each of the three cases starts from a new copy of d and changes only what it tests. At 23:30
  // the unchanged day gives 30 / 115, so a result of 0 can only come from that change. The minutes
  // pointer may be null.
  r.classMissionAvailable = 4;
  r.classMissionRepeatable = true;
  EXPECT_EQ(CPunishmentSystem::ClassLateness(r, 23 * 60 + 30, nullptr), 0.0f);
  r = d;
  r.classMissionRunning = true;
  EXPECT_EQ(CPunishmentSystem::ClassLateness(r, 23 * 60 + 30, nullptr), 0.0f);
  r = d;
  r.nextClassType = 3;
  EXPECT_EQ(CPunishmentSystem::ClassLateness(r, 23 * 60 + 30, nullptr), 0.0f);
}

TEST_F(SchoolRulesTest, TrespassingByAreaAndHour) {
  const SchoolRulePedFacts boy = Student(1, 0), girl = Student(5, 0, true);
  SchoolRulePedFacts free = boy;
  free.rulesApply = false;
  SchoolRulePedFacts cop = Student(7, 0);
  // The rules do apply to this ped, so it is faction 7 itself that keeps him from trespassing,
  // even at night in area 35.
  cop.rulesApply = true;
  struct Case {
    const SchoolRulePedFacts* ped;
    int32_t area;
    bool daytime;
    bool want;
  };
  // Area 14 is closed to girls and area 35 to boys at any hour, and area 2 turns from open to
  // closed at night. Areas 38 and 23 are out of bounds even by day, while area 0 stays open at
  // night.
  const Case cases[] = {
      {&girl, 14, true, true},  {&boy, 14, true, false}, {&boy, 35, true, true},
      {&girl, 35, true, false}, {&boy, 2, true, false},  {&boy, 2, false, true},
      {&boy, 38, true, true},   {&girl, 23, true, true}, {&free, 35, false, false},
      {&cop, 35, false, false}, {&boy, 0, false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(CPunishmentSystem::IsTrespassing(nullptr, *c.ped, c.area, c.daytime), c.want)
        << c.ped->faction << " in " << c.area;
  // A restricted zone overrides the area table: area 0 by day would otherwise be open to the boy.
  ai.restricted = true;
  EXPECT_TRUE(CPunishmentSystem::IsTrespassing(nullptr, boy, 0, true));
}

TEST_F(SchoolRulesTest, TheStateWalkChargesTrespassersAndSparesNinjas) {
  trees.rules = {{"Trespassing", Rule(87, 10, 150, 0, "CRIME_TRESPASSING")}};
  world.area = 35;  // the girls' dorm
  // Both peds are male and stand in area 35, so one Update charges each of them 10 points. Only
  // the player gets a message, which is why a single entry is expected for two offenders.
  peds.slots = {PedAt(0), PedAt(1)};
  peds.facts[PedAt(0)] = Student(13, 0);
  peds.facts[PedAt(1)] = Student(2, 0);
  CPunishmentSystem::Update();
  EXPECT_TRUE(peds.states[PedAt(0)].trespassing);
  EXPECT_EQ(peds.facts[PedAt(0)].points, 10);
  EXPECT_EQ(peds.facts[PedAt(1)].points, 10);
  EXPECT_TRUE(peds.timers.count(PedAt(1)));
  // Newly trespassing forces the pulse: the player sees the message at once, not forced.
  ASSERT_EQ(hud.shown.size(), 1u);
  EXPECT_EQ(hud.shown[0].key, "CRIME_TRESPASSING");
  EXPECT_FALSE(hud.shown[0].force);

  peds.outfit = ComputeNameHash("Ninja_RED");
  // The outfit helps only the player: his flag is cleared and he stays at 10, while the other ped
  // is charged again and reaches 20.
  CPunishmentSystem::Update();
  EXPECT_FALSE(peds.states[PedAt(0)].trespassing);
  EXPECT_EQ(peds.facts[PedAt(0)].points, 10);
  EXPECT_EQ(peds.facts[PedAt(1)].points, 20);

  // Disabled, nothing moves.
  CPunishmentSystem::SetDisabled(true);
  // The other ped still stands where he was charged twice, so an Update that ignored the switch
  // would take him to 30.
  CPunishmentSystem::Update();
  EXPECT_EQ(peds.facts[PedAt(1)].points, 20);
}

TEST_F(SchoolRulesTest, LateThenSkippingAcrossTheClass) {
  // Both rules have type 87 and filter 0, so the type cannot tell them apart; NamedPunishmentRule
  // finds them by name. Being late costs 0 points, so the first Update sets the state without a
  // charge.
  trees.rules = {{"LateForClass", Rule(87, 0, 100, 0, "CRIME_LATEFORCLASS")},
                 {"SkippingClass", Rule(87, 5, 100, 0, "CRIME_SKIPPINGCLASS")}};
  story.day.primarySlotMission = 0;
  story.day.nextClassPeriod = 1;
  story.day.nextClassType = 1;
  story.day.inNextClassPeriod = true;
  story.day.startMinutes = 9 * 60;
  story.day.endMinutes = 11 * 60;
  peds.slots = {PedAt(0)};
  peds.facts[PedAt(0)] = Student(13, 0);
  // Ten minutes in is 10 / 115, about 0.09, and counts as late. At 9:45 it is 45 / 115, about
  // 0.39, and the ped has moved from late to skipping; the two states are never set together here.
  CGameClock::SetTime(9, 10);
  CPunishmentSystem::Update();
  EXPECT_TRUE(peds.states[PedAt(0)].late);
  EXPECT_FALSE(peds.states[PedAt(0)].skipping);
  EXPECT_EQ(peds.facts[PedAt(0)].points, 0);
  CGameClock::SetTime(9, 45);
  CPunishmentSystem::Update();
  EXPECT_FALSE(peds.states[PedAt(0)].late);
  EXPECT_TRUE(peds.states[PedAt(0)].skipping);
  EXPECT_EQ(peds.facts[PedAt(0)].points, 5);
  // A follower of the player does not skip.
  SchoolRulePedFacts follower = Student(3, 0);
  // The clock still stands at 9:45, when the player himself counts as skipping, so only this flag
  // can account for the different result.
  follower.followsPlayer = true;
  peds.facts[PedAt(1)] = follower;
  peds.slots.push_back(PedAt(1));
  CPunishmentSystem::Update();
  EXPECT_FALSE(peds.states[PedAt(1)].skipping);
}

TEST_F(SchoolRulesTest, ASingleAuthorityIsHandledOnceAndTheWalkStopsAtIt) {
  CPunishmentSystem::SetHighRisk(true);
  peds.slots = {PedAt(0), PedAt(1), PedAt(2)};
  peds.facts[PedAt(0)] = Student(13, 0);
  peds.facts[PedAt(1)] = Student(0, 0);  // a prefect
  peds.facts[PedAt(2)] = Student(2, 0);
  // The prefect finds the player through this list, and the fake CanSee agrees. With high risk on,
  // that alone takes the player from 0 to 200, alert level 2, with no rule in the table.
  peds.nearby = {PedAt(0)};
  CPunishmentSystem::Update();
  EXPECT_EQ(CPunishmentSystem::UpdateCursor(), 1);
  EXPECT_EQ(peds.facts[PedAt(0)].points, 200);
  // With a single authority in the slots the cursor has nowhere else to go, so further updates
  // must leave both it and the points as they are.
  for (int i = 0; i < 3; ++i) CPunishmentSystem::Update();
  EXPECT_EQ(peds.facts[PedAt(0)].points, 200);
  EXPECT_EQ(CPunishmentSystem::UpdateCursor(), 1);
  // Every other ped is still walked: the player's states are written each update.
  peds.states.clear();
  CPunishmentSystem::Update();
  EXPECT_TRUE(peds.states.count(PedAt(0)));
  EXPECT_TRUE(peds.states.count(PedAt(2)));
}

TEST_F(SchoolRulesTest, ThePlayerStaysMostWanted) {
  CObject player, other;
  peds.slots = {PedAt(0), PedAt(1)};
  peds.facts[PedAt(0)] = Student(13, 250);
  peds.facts[PedAt(0)].entity = &player;
  // This ped has more points than the player, 400 against 250, so points alone would make him most
  // wanted. The direct call further down must not displace the player either.
  peds.facts[PedAt(1)] = Student(2, 400);
  peds.facts[PedAt(1)].entity = &other;
  CPunishmentSystem::Update();
  EXPECT_EQ(CPunishmentSystem::MostWanted(), PedAt(0));
  CPunishmentSystem::ConsiderMostWanted(PedAt(1));
  EXPECT_EQ(CPunishmentSystem::MostWanted(), PedAt(0));
  // The player would otherwise keep his place from the first half, and the level 2 edge could not
  // be tested with nobody chosen.
  CPunishmentSystem::Reset();
  EXPECT_EQ(CPunishmentSystem::MostWanted(), nullptr);
  // Points exactly at level 2 do not make a ped most wanted.
  peds.facts[PedAt(0)].points = 200;
  peds.facts[PedAt(1)].points = 201;
  CPunishmentSystem::Update();
  EXPECT_EQ(CPunishmentSystem::MostWanted(), PedAt(1));
}

TEST_F(SchoolRulesTest, PrefectsAnswerOffendersInTheHallwaysWhileTheirTimerRuns) {
  // Faction 0 punishes in area 2 by default, which is why prefects answer here. At 300 points two
  // are wanted, and with one living only one more is created.
  world.area = 2;
  peds.slots = {PedAt(0)};
  peds.facts[PedAt(0)] = Student(13, 300);
  // A point in game time rather than a duration: the pursuit lasts while the clock is still below
  // it.
  peds.facts[PedAt(0)].punishmentTimer = 1000000;
  ai.living = 1;
  CPunishmentSystem::Update();
  EXPECT_EQ(ai.responders, std::vector<int32_t>{0});  // two wanted, one already there
  // Exactly at level 2 nobody comes; in the boys' dorm nobody ever does.
  ai.responders.clear();
  peds.facts[PedAt(0)].points = 200;
  CPunishmentSystem::Update();
  // Points go back to 300 for this area, so the lack of responders is due to the place and not to
  // the alert level.
  world.area = 14;
  peds.facts[PedAt(0)].points = 300;
  CPunishmentSystem::Update();
  EXPECT_TRUE(ai.responders.empty());
  // A passed timer ends the pursuit; so does an answering faction of nobody.
  world.area = 2;
  peds.facts[PedAt(0)].punishmentTimer = 10;
  CFrameTimer::m_gameTimeMs = 5000;
  CPunishmentSystem::Update();
  // The clock goes back and the timer is set ahead again, so time can no longer be what keeps
  // responders away. In area 1, which has no punishing faction by default, nobody is left to come.
  CFrameTimer::m_gameTimeMs = 0;
  CPunishmentSystem::SetAreaPedType(2, 0);
  world.area = 1;
  peds.facts[PedAt(0)].punishmentTimer = 1000000;
  CPunishmentSystem::Update();
  EXPECT_TRUE(ai.responders.empty());
}

// Police cars and bikes in the main map: what is out is counted and sent, what is missing is
// placed on a road 65 units off, out of an offender's 55-unit reach.
constexpr int32_t kPoliceCar = 40, kBikeCop = 41, kCop = 42, kCop2 = 43;

// Tests put vehicles that are already out into pool, with their drivers and autopilot orders; sent
// and made record what the system did about them. A vehicle without an entry has no driver and the
// order -1.
struct FakeVehicles : VehicleService {
  std::vector<CEntity*> pool;
  std::map<CEntity*, CPed*> drivers;
  std::map<CEntity*, int32_t> orders;
  std::vector<CEntity*> sent;
  std::vector<int32_t> made;
  CObject madeVehicle;
  int32_t VehicleSlotCount() override { return static_cast<int32_t>(pool.size()); }
  CEntity* VehicleInSlot(int32_t i) override { return pool[static_cast<size_t>(i)]; }
  CEntity* Driver(const CEntity* v) override {
    auto it = drivers.find(const_cast<CEntity*>(v));
    // The ped's address is passed off as an entity's, and PursuitPeds::PedOf turns it back. That
    // works only because neither side reads through the pointer.
    return it == drivers.end() ? nullptr : reinterpret_cast<CEntity*>(it->second);
  }
  int32_t VehicleClass(const CEntity* v) override { return v->modelIndex == kBikeCop ? 1 : 0; }
  int32_t AutopilotOrder(const CEntity* v) override {
    auto it = orders.find(const_cast<CEntity*>(v));
    return it == orders.end() ? -1 : it->second;
  }
  void DispatchPursuit(CEntity* v, CEntity*) override { sent.push_back(v); }
  CEntity* CreatePursuitVehicle(int32_t model, CPed* driver, int32_t, int32_t, const CVector& at,
                                float) override {
    made.push_back(model);
    // The position is stored so that a test can check where the vehicle was put. One object serves
    // for every vehicle made, and it does not join pool, so a later Update will not count it as
    // already out.
    madeVehicle.SetPosition(at);
    drivers[&madeVehicle] = driver;
    return &madeVehicle;
  }
};

// Adds a road to the AI fake. A spawn point is found on each call, at roadPoint, so whether a
// vehicle appears depends on the checks made afterwards: lanes, distance to the offender and other
// vehicles.
struct RoadAI : FakeAI {
  CVector roadPoint{0.0f, 65.0f, 0.0f};
  uint8_t density = 3;
  std::vector<int32_t> driverModels;
  std::vector<std::pair<CPed*, int32_t>> attacks;
  bool FindTrafficSpawnPoint(const CVector&, const CVector&, float radius, float, int32_t& a,
                             int32_t& b, CVector& point, float& fraction) override {
    EXPECT_EQ(radius, 65.0f);
    a = 1;
    b = 2;
    point = roadPoint;
    fraction = 0.5f;
    return true;
  }
  bool RoadNodeRecord(int32_t, RoadNodeFacts& out) override {
    out.density = density;
    return true;
  }
  CPed* CreateTrafficDriver(int32_t faction, int32_t model) override {
    EXPECT_EQ(faction, 7);
    driverModels.push_back(model);
    // The fixture gives this ped the facts of faction 7, so the new driver is known as a cop as
    // soon as he is asked for.
    return PedAt(6);
  }
  bool CurrentObjective(CPed*, int32_t* kind, CEntity**) override {
    *kind = 10;
    return true;
  }
  bool QueueAttackPedObjective(CPed* ped, CEntity*, int32_t flags, bool) override {
    attacks.emplace_back(ped, flags);
    return true;
  }
};

// Ground lies at 1.0 everywhere, while the default road point has a z of 0. A vehicle placed at
// 1.0 must therefore have been set on the ground.
struct GroundWorld : FakeWorld {
  int32_t FindTrigger(const char*) override { return 0; }
  bool TriggerContains(int32_t, const CVector&, float) override { return false; }
  bool GroundHeightBelow(const CVector&, uint32_t, float* height) override {
    *height = 1.0f;
    return true;
  }
};

struct PursuitPeds : FakePeds {
  CPed* PedOf(CEntity* e) override { return reinterpret_cast<CPed*>(e); }
};

// Sets up what a police pursuit needs: vehicle and ped models, their streaming entries, a road and
// a player at 300 points in area 0. The streaming id range has to be added before load states are
// set, because the models' entries lie inside it.
class PursuitVehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    pedGuard.emplace(&peds);
    aiGuard.emplace(&ai);
    worldGuard.emplace(&world);
    vehicleGuard.emplace(&vehicles);
    CModelInfo::Initialise();
    CStreaming::ResetState();
    CStreaming::AddIdRange(0, 200);
    CModelInfo::AddVehicleModel(kPoliceCar, "policecar", true);
    CModelInfo::AddVehicleModel(kBikeCop, "bikecop", false)->vehicleClass = 1;
    // Copied before the two models are included, so that TearDown can take the shared range back
    // to what it was.
    savedVehicles_ = CModelInfo::ms_vehicleRange;
    CModelInfo::ms_vehicleRange.Include(kPoliceCar);
    CModelInfo::ms_vehicleRange.Include(kBikeCop);
    CModelInfo::AddPedModel(kCop, "TO_Cop", true);
    CModelInfo::AddPedModel(kCop2, "TO_Cop2", true);
    // Only the car's model is marked as loaded. The bike's is left out on purpose: a vehicle
    // cannot be made until its model is in, and one test relies on that.
    CStreaming::GetInfo(kPoliceCar)->loadState = STREAMSTATE_LOADED;
    // The player, wanted at alert level 3, well away from the road point.
    peds.slots = {PedAt(0)};
    peds.facts[PedAt(0)] = Student(13, 300);
    peds.facts[PedAt(0)].entity = &player;
    // The road point at y 65 is then 75 units from the player, beyond the 55 within which nothing
    // may be placed.
    player.SetPosition(CVector(0.0f, -10.0f, 0.0f));
    // The cop driving the car out on its rounds.
    peds.facts[PedAt(5)] = Student(7, 0);
    peds.facts[PedAt(6)] = Student(7, 0);
  }
  void TearDown() override {
    CPunishmentSystem::Reset();
    CModelInfo::ms_vehicleRange = savedVehicles_;
    vehicleGuard.reset();
    worldGuard.reset();
    aiGuard.reset();
    pedGuard.reset();
    CStreaming::ResetState();
    CModelInfo::ShutDown();
    ResetAllGameState();
  }
  void PatrolCar(CObject& car, int32_t model, int32_t order) {
    car.modelIndex = static_cast<int16_t>(model);
    car.SetPosition(CVector(300.0f, 0.0f, 0.0f));
    // The pool keeps the address, so the car has to outlive the updates that follow. Every patrol
    // car gets the same driver, and stands 300 units out, far from both the player and the road
    // point.
    vehicles.pool.push_back(&car);
    vehicles.drivers[&car] = PedAt(5);
    vehicles.orders[&car] = order;
  }

  PursuitPeds peds;
  RoadAI ai;
  GroundWorld world;
  FakeVehicles vehicles;
  CObject player;
  ModelIndexRange savedVehicles_;
  std::optional<ScopedService<PedService>> pedGuard;
  std::optional<ScopedService<AIService>> aiGuard;
  std::optional<ScopedService<WorldService>> worldGuard;
  std::optional<ScopedService<VehicleService>> vehicleGuard;
};

TEST_F(PursuitVehicleTest, AMissingPoliceCarIsPlacedOnTheRoadAndSent) {
  // Level 3 wants one vehicle and the pool is empty, so one is made. The player is on foot, which
  // brings a car with a kCop2 driver rather than a bike.
  CPunishmentSystem::Update();
  EXPECT_EQ(CPunishmentSystem::MostWanted(), PedAt(0));
  ASSERT_EQ(vehicles.made, std::vector<int32_t>{kPoliceCar});
  EXPECT_EQ(ai.driverModels, std::vector<int32_t>{kCop2});
  EXPECT_EQ(vehicles.madeVehicle.GetPosition().z, 1.0f);  // the ground, less a box of none
  EXPECT_EQ(vehicles.sent, std::vector<CEntity*>{&vehicles.madeVehicle});
  EXPECT_TRUE(ai.attacks.empty());  // a car chases by its autopilot
}

TEST_F(PursuitVehicleTest, NoPursuitVehicleIsPlacedWhereItMayNotStand) {
  struct Case {
    const char* what;
    CVector road;
    uint8_t density;
    CVector playerAt;
  };
  // Each row breaks one condition of a placement that otherwise succeeds. In the second the
  // offender is 65 - 11 = 54 units away, just inside the limit of 55; in the third the road point
  // is about 5 units from the parked vehicle.
  const Case cases[] = {
      {"a road without lanes", CVector(0.0f, 65.0f, 0.0f), 0, CVector(0.0f, -10.0f, 0.0f)},
      {"within 55 units of the offender", CVector(0.0f, 65.0f, 0.0f), 3,
       CVector(0.0f, 11.0f, 0.0f)},
      {"beside another vehicle", CVector(300.0f, 5.0f, -1.0f), 3, CVector(0.0f, -10.0f, 0.0f)},
  };
  CObject parked;
  // Not a police model, so it cannot count as the wanted vehicle and stop the search that way; it
  // only takes up room. It is too far from the road point in the first two rows to matter there.
  parked.modelIndex = 7;
  parked.SetPosition(CVector(300.0f, 0.0f, 0.0f));
  vehicles.pool.push_back(&parked);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ai.roadPoint = c.road;
    ai.density = c.density;
    player.SetPosition(c.playerAt);
    vehicles.made.clear();
    CPunishmentSystem::Update();
    EXPECT_TRUE(vehicles.made.empty());
  }
}

TEST_F(PursuitVehicleTest, PoliceOutOnTheirRoundsAreSentAndCounted) {
  // One vehicle is wanted and two are already out, so nothing is made. That also shows that police
  // on patrol count towards the number.
  CObject car, busy;
  PatrolCar(car, kPoliceCar, 1);
  PatrolCar(busy, kPoliceCar, 27);  // already chasing: counted, not sent again
  CPunishmentSystem::Update();
  EXPECT_EQ(vehicles.sent, std::vector<CEntity*>{&car});
  EXPECT_TRUE(vehicles.made.empty());
  // A bike cop is sent through its rider's attack order, mode 2.
  vehicles.pool.clear();
  vehicles.sent.clear();
  CObject bike;
  PatrolCar(bike, kBikeCop, -1);
  CPunishmentSystem::Update();
  // Only the first entry is checked, which leaves open what else this Update may send.
  EXPECT_EQ(vehicles.sent.front(), &bike);
  ASSERT_FALSE(ai.attacks.empty());
  EXPECT_EQ(ai.attacks.front(), std::make_pair(PedAt(5), 2));
}

TEST_F(PursuitVehicleTest, OnlyTheTopAlertLevelInTheMainMapBringsVehicles) {
  // One point below level 3 is not enough. The next try has the points but takes place in area 2,
  // so each of the two conditions is seen to fail alone.
  peds.facts[PedAt(0)].points = 299;
  CPunishmentSystem::Update();
  world.area = 2;
  peds.facts[PedAt(0)].points = 300;
  CPunishmentSystem::Update();
  EXPECT_TRUE(vehicles.made.empty());
  // An offender in a vehicle brings a bike cop, whose model is not yet in: none this frame.
  world.area = 0;
  // Any kind other than -1 means the offender is riding. The loaded police car is not used as a
  // substitute while the bike's model is missing.
  peds.facts[PedAt(0)].vehicleKind = 1;
  CPunishmentSystem::Update();
  EXPECT_TRUE(vehicles.made.empty());
  // Nothing else changes between the two updates, so the bike appears because its model is now in.
  // Its rider uses kCop, where a car's driver uses kCop2.
  CStreaming::GetInfo(kBikeCop)->loadState = STREAMSTATE_LOADED;
  CPunishmentSystem::Update();
  EXPECT_EQ(vehicles.made, std::vector<int32_t>{kBikeCop});
  EXPECT_EQ(ai.driverModels, std::vector<int32_t>{kCop});
}

}  // namespace
