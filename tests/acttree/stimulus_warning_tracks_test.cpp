// The stimulus, warning, punishment and attitude tracks over a small world
// of stand-in peds; the AI and the HUD write down what they are asked.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/stimulus_warning_tracks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_tree.h"
#include "services/hud_service.h"
#include "tests/acttree/act_test_support.h"
#include "tests/acttree/ai_world_support.h"

namespace {
using ai_world::A;
using ai_world::Actor;

// These are indexes into a ped's `facts.PedFlags`. The warning test reads and resets the flags
// through them directly, without going through a service.
constexpr int32_t kWarned = 26, kSecondWarning = 49, kPunishableAcquired = 115;
std::vector<std::string> g_calls;

// Turns an entity into a stable label by comparing addresses with the actors of the current world.
// The number is the order of the `Add` calls: the first actor added is "p0". A non-null entity
// needs `g_world` to be set, since the loop reads through it.
std::string Name(const CEntity* e) {
  if (!e) return "none";
  for (size_t i = 0; i < ai_world::g_world->actors.size(); ++i)
    if (&ai_world::g_world->actors[i]->ped == e) return "p" + std::to_string(i);
  return "other";
}

struct Peds : ai_world::WorldPeds {
  // One partner is shared by all peds, so a test must set or clear `grapple` before each case. A
  // ped for which `A` gives nothing has no partner.
  CPed* GrapplePartner(CPed* p) override { return A(p) ? grapple : nullptr; }
  // Only writes the call down. The actor's `punishment` stays as the test set it, so points given
  // in one case do not add to the amount held in the next.
  void AddPunishmentPoints(CPed* p, int32_t points) override {
    g_calls.push_back("points " + Name(p) + " " + std::to_string(points));
  }
  CPed* grapple = nullptr;
};

struct AI : ai_world::WorldAI {
  // Logs the x of the position, cut to a whole number. Actors stand at different x values, so the
  // text shows whose place was used: a stimulus made at the ped at 1.0 ends in "at 1", one at the
  // player at 5.0 in "at 5".
  void AddStimulusAt(int32_t type, CEntity* source, CEntity* target, const CVector& at) override {
    g_calls.push_back("stimulus " + std::to_string(type) + " " + Name(source) + ">" + Name(target) +
                      " at " + std::to_string(static_cast<int>(at.x)));
  }
  void RemoveStimuliOfPed(CPed* p) override { g_calls.push_back("remove " + Name(p)); }
  void MarkCurrentStimulusHandled(CPed* p) override { g_calls.push_back("handled " + Name(p)); }
  void LowerTypeAttitude(int32_t from, int32_t to) override {
    g_calls.push_back("lower " + std::to_string(from) + ">" + std::to_string(to));
  }
  // `level` is the new level and not the change: a ped at 2 that loses one step logs "13=1".
  void SetOwnAttitude(CPed* p, int32_t type, int32_t level) override {
    g_calls.push_back("own " + Name(p) + " " + std::to_string(type) + "=" + std::to_string(level));
  }
  // The first pair whose left side is the ped wins, and null means it is talking to nobody. Pairs
  // work one way, so a partner needs its own entry to count as busy too.
  CEntity* SocialPartner(const CPed* p) override {
    for (auto& pair : partners)
      if (pair.first == p) return pair.second;
    return nullptr;
  }
  std::vector<std::pair<const CPed*, CEntity*>> partners;
};

struct Hud : HudService {
  void ShowPunishmentMessage(int32_t key, int32_t points, bool forced) override {
    g_calls.push_back("hud " + std::to_string(key) + " " + std::to_string(points) +
                      (forced ? " forced" : ""));
  }
};

class StimulusTracksTest : public ::testing::Test {
 protected:
  // The world must be in place before a test runs a track, because `Name` finds its labels through
  // it.
  void SetUp() override {
    g_calls.clear();
    ai_world::g_world = &world;
  }
  // The world is a member of the fixture and dies with it, so the global pointer is dropped first.
  void TearDown() override { ai_world::g_world = nullptr; }
  // Starts the track for the ped (null: no ped in the context) and runs one update.
  void Run(Track& track, Actor* who, PedActionState* state = nullptr) {
    // The context lives only as long as this call, so `Start` and `Update` both run inside it, in
    // that order. Running the same track again starts it afresh with a new context.
    ActionContext context;
    context.Ped = who ? &who->ped : nullptr;
    context.ActionState = state;
    track.Start(&context);
    track.Update(0.033f);
  }
  Peds peds_;
  AI ai_;
  Hud hud_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<HudService> hudGuard_{&hud_};
  ai_world::World world;
};

TEST_F(StimulusTracksTest, CreateStimulusAimsAtGrappleTargetOrBestAndSkipsBusyTalkers) {
  // The order of these calls fixes the labels in the table: player p0, ped p1, other p2, third p3.
  Actor& player = world.Add(5.0f, 0.0f, 13);
  world.player = &player;
  Actor& ped = world.Add(1.0f, 0.0f, 4);
  Actor& other = world.Add(2.0f, 0.0f, 4);
  Actor& third = world.Add(3.0f, 0.0f, 4);
  struct Case {
    const char* name;
    Actor* who;
    bool aim;
    CPed* grapple;
    CEntity* target;
    CEntity* best;
    bool busy;
    const char* want;
  };
  const Case cases[] = {
      {"grapple partner first", &ped, true, &other.ped, &third.ped, nullptr, false,
       "stimulus 9 p1>p2 at 1"},
      {"then the target", &ped, true, nullptr, &third.ped, nullptr, false, "stimulus 9 p1>p3 at 1"},
      {"a ped has no best target", &ped, true, nullptr, nullptr, &other.ped, false,
       "stimulus 9 p1>none at 1"},
      {"the player takes its best", &player, true, nullptr, nullptr, &other.ped, false,
       "stimulus 9 p0>p2 at 5"},
      {"no aim, no target", &ped, false, &other.ped, &third.ped, nullptr, false,
       "stimulus 9 p1>none at 1"},
      {"no ped: the player is the source", nullptr, false, nullptr, nullptr, nullptr, false,
       "stimulus 9 p0>none at 5"},
      {"busy with someone else", &ped, true, nullptr, &third.ped, nullptr, true, ""},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    peds_.grapple = c.grapple;
    // The cases share one world, so the targets left by the previous case are wiped from all four
    // actors, not only from the one that acted.
    for (Actor* a : {&player, &ped, &other, &third}) a->target = a->best = nullptr;
    if (c.who) {
      c.who->target = c.target;
      c.who->best = c.best;
    }
    ai_.partners.clear();
    // Both the ped and its target `third` are paired with `other`, so neither is talking to the
    // one the stimulus would join it with. The expected result is no call at all.
    if (c.busy) {
      ai_.partners.emplace_back(&ped.ped, &other.ped);
      ai_.partners.emplace_back(&third.ped, &other.ped);
    }
    CreateStimulusTrack track;
    track.Image().Set<int32_t>(offsetof(CreateStimulusTrackImage, type), 9);
    track.Image().Set<uint8_t>(offsetof(CreateStimulusTrackImage, aimAtSomeone), c.aim ? 1 : 0);
    Run(track, c.who);
    // An empty log reads as "", which is how the busy case says that nothing was created. Only the
    // first entry is compared.
    EXPECT_EQ(g_calls.empty() ? "" : g_calls[0], c.want) << c.name;
  }
}

TEST_F(StimulusTracksTest, ClearStimuliAndTheCurrentOne) {
  Actor& ped = world.Add(0.0f, 0.0f, 4);
  ClearStimulusTrack all;
  ClearCurrentStimulusTrack current;
  EXPECT_FALSE(all.KeepAlive());
  Run(all, &ped);
  Run(current, &ped);
  // The first entry comes from the track that clears everything, the second from the one that only
  // marks the current stimulus as handled.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"remove p0", "handled p0"}));
}

TEST_F(StimulusTracksTest, WarningsSpareAuthorityBystandersAndAlwaysReachTheTarget) {
  Actor& prefect = world.Add(0.0f, 0.0f, 4);
  Actor& target = world.Add(10.0f, 0.0f, 6);
  // `near` stands 0.5 from the target and `far` 3.0. The cop, the teacher and the second prefect
  // are all closer than `near`, at most about 0.28 away, so distance cannot be what spares them:
  // their types 7, 8 and 0 do.
  Actor& near = world.Add(10.5f, 0.0f, 6);
  Actor& cop = world.Add(10.2f, 0.0f, 7);
  Actor& teacher = world.Add(10.2f, 0.2f, 8);
  Actor& prefect2 = world.Add(10.1f, 0.0f, 0);
  Actor& far = world.Add(13.0f, 0.0f, 6);
  prefect.target = &target.ped;
  WarnTargetTrack warn;
  warn.Image().Set<uint8_t>(offsetof(WarnTargetTrackImage, warnBystanders), 1);
  Run(warn, &prefect);
  EXPECT_EQ(target.ped.facts.PedFlags[kWarned], 1);
  EXPECT_EQ(near.ped.facts.PedFlags[kWarned], 1);
  for (Actor* spared : {&cop, &teacher, &prefect2, &far})
    EXPECT_EQ(spared->ped.facts.PedFlags[kWarned], 0);

  // The flags stay up once set, so they are lowered by hand. Otherwise the second run would pass
  // on what the first one left.
  target.ped.facts.PedFlags[kWarned] = 0;
  near.ped.facts.PedFlags[kWarned] = 0;
  WarnTargetTrack alone;
  alone.Image().Set<uint8_t>(offsetof(WarnTargetTrackImage, warnBystanders), 1);
  // With a radius of zero the bystander at 0.5 is left out although bystanders are switched on,
  // while the target is still warned.
  alone.Image().Set<float>(offsetof(WarnTargetTrackImage, radius), 0.0f);
  Run(alone, &prefect);
  EXPECT_EQ(target.ped.facts.PedFlags[kWarned], 1);
  EXPECT_EQ(near.ped.facts.PedFlags[kWarned], 0);

  WarnTarget2Track second;
  // Raised beforehand so that the clearing by the threatened track can be seen. A flag that began
  // at 0 would prove nothing.
  target.ped.facts.PedFlags[kPunishableAcquired] = 1;
  PunishableTargetThreatenedTrack threatened;
  Run(second, &prefect);
  Run(threatened, &prefect);
  EXPECT_EQ(target.ped.facts.PedFlags[kSecondWarning], 1);
  EXPECT_EQ(target.ped.facts.PedFlags[kPunishableAcquired], 0);
}

TEST_F(StimulusTracksTest, PlainPunishmentPointsGoToTheTargetOrThePlayer) {
  Actor& player = world.Add(0.0f, 0.0f, 13);
  world.player = &player;
  Actor& prefect = world.Add(1.0f, 0.0f, 0);
  Actor& kid = world.Add(2.0f, 0.0f, 6);
  prefect.target = &kid.ped;
  GivePunishmentPointsToTargetTrack toTarget;
  toTarget.Image().Set<int32_t>(offsetof(PunishmentPointsTrackImage, points), 40);
  // A name without a set falls back to the plain points.
  toTarget.Image().Set<uint32_t>(offsetof(PunishmentPointsTrackImage, punishment), 0x1234u);
  Run(toTarget, &prefect);
  GivePunishmentPointsToPlayerTrack toPlayer;
  toPlayer.Image().Set<int32_t>(offsetof(PunishmentPointsTrackImage, points), 15);
  // The kid runs this track, yet the points go to p0: the player is found through the world, not
  // through the acting ped.
  Run(toPlayer, &kid);
  // Without a target the third run gives nothing, which is why the log holds two entries for three
  // runs.
  prefect.target = nullptr;
  Run(toTarget, &prefect);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"points p2 40", "points p0 15"}));
}

TEST_F(StimulusTracksTest, AttitudesFallOnlyTowardsAPlayerAttackerAndNeverBelowZero) {
  Actor& player = world.Add(0.0f, 0.0f, 13);
  world.player = &player;
  Actor& ped = world.Add(1.0f, 0.0f, 4);
  Actor& bully = world.Add(2.0f, 0.0f, 3);
  PedActionState state;
  struct Case {
    const char* name;
    CEntity* attacker;
    int32_t attitude;
    std::vector<std::string> want;
  };
  // A hit by the player has two effects: type 4 thinks less of type 13, and the ped's own attitude
  // drops one step, 2 to 1. At 0 the second call is left out, so the level cannot go negative.
  const Case cases[] = {
      {"the player hit it", &player.ped, 2, {"lower 4>13", "own p1 13=1"}},
      {"already abhors", &player.ped, 0, {"lower 4>13"}},
      {"another ped hit it", &bully.ped, 2, {}},
      {"nobody hit it", nullptr, 2, {}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    state.Attacker = c.attacker;
    ped.attitude = c.attitude;
    DeteriorateAttitudeToAttackerTrack track;
    EXPECT_TRUE(track.KeepAlive());
    Run(track, &ped, &state);
    EXPECT_EQ(g_calls, c.want) << c.name;
  }
  g_calls.clear();
  ped.attitude = 3;
  // The bully is not the player, yet both calls are expected here, with the own level going from 3
  // to 2. The player-only rule belongs to the attacker track alone.
  ped.target = &bully.ped;
  DeteriorateAttitudeToTargetTrack toTarget;
  Run(toTarget, &ped);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"lower 4>3", "own p1 3=2"}));
}

// The named punishment set gives its points, cut to its cap, and the player sees them.
class PunishmentSetTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    g_calls.clear();
    ai_world::g_world = &world;
    ActTreeWriter w;
    // The cases below show what the three words do: 50 is the cap on held points, 30 the points
    // given and 77 the key of the HUD message.
    const int set = w.AddTemplate(
        "PunishmentButes", {ActPatch::U32(28, 50), ActPatch::U32(36, 30), ActPatch::U32(40, 77)});
    // The set hangs on the leaf "Fighting" under Globals and Punishment. The tracks name it by the
    // hash of that leaf name.
    w.SetRoot(
        ActNodeSpec::Bank("GlobalsBank")
            .Add(ActNodeSpec::Playable("Globals").Add(
                ActNodeSpec::Bank("Punishment").Add(ActNodeSpec::Leaf("Fighting").Plays(set)))));
    ASSERT_NE(Load(w.Build()), nullptr);
    // The lookup is built from the loaded tree, so it has to follow `Load`. It is taken down in
    // `TearDown` before the base fixture cleans up.
    BuildGlobalButes();
  }
  void TearDown() override {
    ResetButesTree();
    ai_world::g_world = nullptr;
    ActTreeTest::TearDown();
  }
  Peds peds_;
  AI ai_;
  Hud hud_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<HudService> hudGuard_{&hud_};
  ai_world::World world;
};

TEST_F(PunishmentSetTest, PointsAreCutToTheCapAndShownToThePlayer) {
  Actor& player = world.Add(0.0f, 0.0f, 13);
  world.player = &player;
  Actor& prefect = world.Add(1.0f, 0.0f, 0);
  Actor& kid = world.Add(2.0f, 0.0f, 6);
  struct Case {
    const char* name;
    Actor* target;
    int32_t held;
    std::vector<std::string> want;
  };
  // The points given are the smaller of 30 and what is left up to 50: holding 30 leaves 20, and
  // holding 50 or 60 leaves nothing, so no call is made. For the player holding 40 the HUD shows
  // the cut amount, 10, before the points are added.
  const Case cases[] = {
      {"room for all", &kid, 10, {"points p2 30"}},
      {"cut to the cap", &kid, 30, {"points p2 20"}},
      {"at the cap", &kid, 50, {}},
      {"past the cap", &kid, 60, {}},
      {"the player sees it", &player, 40, {"hud 77 10 forced", "points p0 10"}},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    c.target->punishment = c.held;
    prefect.target = &c.target->ped;
    GivePunishmentPointsToTargetTrack track;
    // The plain points differ from every expected amount, so a failed lookup of the set would show
    // up as 5.
    track.Image().Set<int32_t>(offsetof(PunishmentPointsTrackImage, points), 5);
    track.Image().Set<uint32_t>(offsetof(PunishmentPointsTrackImage, punishment),
                                ComputeNameHash("Fighting"));
    ActionContext context;
    context.Ped = &prefect.ped;
    track.Start(&context);
    track.Update(0.033f);
    EXPECT_EQ(g_calls, c.want) << c.name;
  }
  g_calls.clear();
  GivePunishmentPointsToPlayerTrack toPlayer;
  toPlayer.Image().Set<uint32_t>(offsetof(PunishmentPointsTrackImage, punishment),
                                 ComputeNameHash("Fighting"));
  ActionContext context;
  context.Ped = &kid.ped;
  toPlayer.Start(&context);
  toPlayer.Update(0.033f);
  // The player still holds 40 from the last case, yet the full 30 is expected where the target
  // track gave 10. The player track does not cut to the cap.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hud 77 30 forced", "points p0 30"}));
}
}  // namespace
