// The mission manager and its slots over a mission tree built with the tree
// compiler: collection, availability and its controllers, tutorials, classes,
// and a slot's run from start to idle with the outcome applied.
#include "story/missions/mission_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "gameplay/game_clock.h"
#include "peds/ped.h"
#include "script/mission_commands.h"
#include "script/script_command_handlers.h"
#include "story/schedule/school_period_schedule.h"
#include "platform/crand.h"
#include "gameplay/collectibles.h"
#include "story/missions/game_completion.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "story/story_provider.h"
#include "story/missions/mission_mgr_state.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/log_lines.h"
#include "world/entities/safe_ref.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/render_service.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"

namespace {
// The leaves under each mission. Each carries a track of a kind only this
// test registers, whose start counts the leaf's plays.
constexpr const char* kLeaves[] = {"Active", "Missed", "Run", "Succeed", "Fail"};
constexpr int kLeafCount = sizeof kLeaves / sizeof kLeaves[0];
// Indexed as kLeaves is. The counts are global because the tracks that raise them are made by the
// tree system, out of the fixture's reach.
int g_leafPlays[kLeafCount];

// The registry takes a plain factory function without arguments, so the leaf's number is built
// into the type. Each leaf needs its own instance of this template and of the factory below.
template <int Leaf>
class LeafPlayTrack : public Track {
 public:
  bool Start(ActionContext* context) override {
    ++g_leafPlays[Leaf];
    return Track::Start(context);
  }
};
template <int Leaf>
TrackOrCondition* NewLeafPlayTrack() {
  return new LeafPlayTrack<Leaf>;
}
// Leaf 1 gives the hash of "TestPlaysMissed". The registry entries and the tree's templates both
// take their key from here; if the two differed, the tree's tracks would not find these factories.
HashID LeafKind(int leaf) {
  return ComputeNameHash((std::string("TestPlays") + kLeaves[leaf]).c_str());
}
// The factories stand in the order of kLeaves, and a new leaf needs one more here. The registry is
// given the entry's address, so the entries are made on the heap and outlive this call.
void RegisterLeafPlayKinds() {
  TrackOrCondition* (*const factories[kLeafCount])() = {NewLeafPlayTrack<0>, NewLeafPlayTrack<1>,
                                                        NewLeafPlayTrack<2>, NewLeafPlayTrack<3>,
                                                        NewLeafPlayTrack<4>};
  for (int i = 0; i < kLeafCount; ++i) {
    auto* e = new TrackRegistryEntry;
    e->Key = LeafKind(i);
    e->HeapFactory = factories[i];
    e->ObjectSize = sizeof(TrackBaseImage);
    gTrackRegistry.Register(e);
  }
}

struct Spec {
  std::string name;
  ActMissionData data;
  bool never = false;  // its node's conditions never pass
};

// The tests pass kind 1 for a class, 4 for a tutorial and 5 for a mission that runs beside another
// in the secondary slot. The script path ends in the mission's name, so the short name taken from
// the path is the same name.
Spec Mission(std::string name, int32_t kind = 0, bool never = false) {
  Spec s;
  s.name = std::move(name);
  s.data.kind = kind;
  s.data.name = s.name;
  s.data.script = "Scripts/" + s.name + ".lua";
  s.never = never;
  return s;
}

// What the slot asked of the shell and the camera.
struct Seen {
  // Set by a test to hold a slot in a state that waits for the fade. The other members are filled
  // in by the fakes.
  bool fadeRunning = false;
  int fadesOut = 0, fadesIn = 0;
  std::vector<std::string> functions;
  std::vector<std::string> messages;
  int respawns = 0;
};
// Global so that the fakes can write to it. SetUp empties it; tests that go through several runs
// clear the parts they compare in between.
Seen g_seen;

// The camera's fades as the test sets and counts them.
struct FakeMissionCamera : CameraService {
  // 2 stands for a fade still going on, at which a slot stays in its state, and 0 for none.
  int32_t FadeState() override { return g_seen.fadeRunning ? 2 : 0; }
  void Fade(float, bool toBlack) override { ++(toBlack ? g_seen.fadesOut : g_seen.fadesIn); }
};
// The completion messages shown.
struct FakeMissionHud : HudService {
  // Kept as "key:text" with a null text as nothing, so a pass without a text reads "M_PASS:".
  void ShowCompletionMessage(const char* key, const char* text) override {
    g_seen.messages.push_back(std::string(key) + ":" + (text ? text : ""));
  }
};
// The respawns after a mission, counted.
struct FakeMissionShell : ShellService {
  void RespawnAfterMission(bool, bool) override { ++g_seen.respawns; }
};
// A mission's script loads whenever it has a path; its functions are noted.
struct FakeMissionScripts : ScriptService {
  bool LoadMissionScript(CMissionSlot*, const char* path) override { return path != nullptr; }
  void StartMissionFunction(CMissionSlot*, const char* f) override {
    g_seen.functions.push_back(f);
  }
};

// Runs the real mission manager over a tree built in memory, with the services around it replaced.
// A test loads its missions with LoadMissions, sets statuses or slots through the references
// below, steps the manager or a slot, and reads what was asked of the services in g_seen and which
// leaves played in g_leafPlays.
class MissionMgrTest : public ActTreeTest {
 protected:
  void SetUp() override {
    ActTreeTest::SetUp();
    RegisterLeafPlayKinds();
    ResetMissionMgrState();
    ResetGameClockState();
    ClearPlays();
    g_seen = Seen{};
    savedGameMs_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 0;
    // The pad is global and tests press buttons on it, so the whole pad is kept and put back in
    // TearDown.
    savedPad_ = g_pads[ResolvePad(0)];
    // A button left down would answer a retry question before the test presses it.
    ReleaseButton(CMissionSlot::kButtonYes);
    ReleaseButton(CMissionSlot::kButtonNo);
  }
  void TearDown() override {
    // The manager's controllers work on the nodes of the tree, so the manager is reset while the
    // tree system is still there.
    ResetMissionMgrState();
    g_pads[ResolvePad(0)] = savedPad_;
    CFrameTimer::m_gameTimeMs = savedGameMs_;
    ActTreeTest::TearDown();
  }
  // A button pressed on the pad that plays this frame, or let go.
  static void PressButton(int32_t button) {
    CPad& pad = g_pads[ResolvePad(0)];
    pad.isXInput = false;
    // Up in the previous frame and down in the current one makes this a new press and not a held
    // button.
    pad.previous.actions[button] = 0.0f;
    pad.current.actions[button] = 1.0f;
  }
  static void ReleaseButton(int32_t button) {
    CPad& pad = g_pads[ResolvePad(0)];
    pad.isXInput = false;
    pad.previous.actions[button] = 0.0f;
    pad.current.actions[button] = 0.0f;
  }
  // The game clock and the pad that plays, put back after each test.
  uint32_t savedGameMs_ = 0;
  CPad savedPad_;
  // Put back as they were after each test.
  FakeMissionCamera camera_;
  // Each fake is declared before its guard. Members are destroyed in reverse order, so the guard
  // goes while the fake it points at still exists.
  ScopedService<CameraService> cameraGuard_{&camera_};
  FakeMissionScripts script_;
  ScopedService<ScriptService> scriptGuard_{&script_};
  FakeMissionHud hud_;
  ScopedService<HudService> hudGuard_{&hud_};
  // No fake is given here. The tests that need texture dictionaries put a RenderService of their
  // own over this one for their scope.
  ScopedService<RenderService> render_;
  FakeMissionShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};

  // Missions under "MissionBank", each with "Active", "Missed", "Run",
  // "Succeed" and "Fail" leaves; `groups` put missions under named banks.
  void LoadMissions(const std::vector<Spec>& specs,
                    const std::vector<std::pair<std::string, std::vector<Spec>>>& groups = {}) {
    // Writes the tree, loads it and lets the manager collect it. The missions' indices follow this
    // order: first `specs`, then the members of each group in turn. Tests rely on that when they
    // write Status(0) or StartMission(1). An ASSERT that fails here leaves this helper, not the
    // test.
    ActTreeWriter w;
    // One condition that fails serves as many missions as ask for it; it is added to the file once
    // and referred to by index.
    const int never = w.AddCondition("False");
    auto node = [&](const Spec& s) {
      const int t = w.AddTemplate("MissionData", MissionDataPatches(s.data));
      ActNodeSpec n = ActNodeSpec::Playable(s.name).Plays(t);
      if (s.never) n.When(never);
      // Every mission gets all five leaves with the same track kinds, so g_leafPlays counts plays
      // over all missions together and not for one of them.
      for (int i = 0; i < kLeafCount; ++i)
        n.Add(ActNodeSpec::Leaf(kLeaves[i]).Plays(w.AddRawTemplate(LeafKind(i), true, {})));
      return n;
    };
    ActNodeSpec root = ActNodeSpec::Bank("MissionBank");
    for (const Spec& s : specs) root.Add(node(s));
    for (const auto& [group, members] : groups) {
      ActNodeSpec g = ActNodeSpec::Bank(group);
      for (const Spec& s : members) g.Add(node(s));
      root.Add(std::move(g));
    }
    w.SetRoot(std::move(root));
    ASSERT_NE(Load(w.Build()), nullptr);
    CMissionMgr::Load("MissionBank", nullptr);
    ASSERT_TRUE(CMissionMgr::IsLoaded());
  }

  // Follows the pointer without a check. The manager gives null for an index outside the table, so
  // the missions must be loaded and the index must be valid.
  static CMissionStatus& Status(int i) { return *CMissionMgr::GetMissionStatus(i); }
  static CMissionSlot& Primary() { return *CMissionMgr::GetPrimarySlot(); }
  static CMissionSlot& Secondary() { return *CMissionMgr::GetSecondarySlot(); }
  static void ClearPlays() { std::fill(std::begin(g_leafPlays), std::end(g_leafPlays), 0); }
  // An unknown leaf name gives -1, which no play count equals, so a misspelt name fails the test
  // and does not pass as 0.
  static int Plays(const std::string& leaf) {
    for (int i = 0; i < kLeafCount; ++i)
      if (leaf == kLeaves[i]) return g_leafPlays[i];
    return -1;
  }
  // Steps the slot until its state stops changing (at most `limit` steps).
  static void Settle(CMissionSlot& s, int limit = 20) {
    // Ends at the first update that leaves the state as it was. That is a state waiting for
    // something, such as a running mission, an open retry question or a fade, or the idle state.
    // The limit keeps a slot that goes round its states from looping for good.
    for (int i = 0; i < limit; ++i) {
      const int before = s.state;
      s.Update();
      if (s.state == before) return;
    }
  }
};

// The banks' members are collected after the three missions at the root, so DebugOne is 3 and
// Race1 is 4. The story count is 1 because 1_03, though it counts for completion, is hidden.
TEST_F(MissionMgrTest, CollectsMissionsDepthFirstAndCountsStory) {
  Spec hidden = Mission("1_03");
  hidden.data.hidden = 1;
  hidden.data.countsForCompletion = 1;
  Spec counted = Mission("1_02");
  counted.data.countsForCompletion = 1;
  LoadMissions({Mission("1_01"), counted, hidden},
               {{"Debug", {Mission("DebugOne", 4)}}, {"ArcadeRace", {Mission("Race1", 2)}}});
  ASSERT_EQ(CMissionMgr::GetNumMissions(), 5);
  const char* order[] = {"1_01", "1_02", "1_03", "DebugOne", "Race1"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(CMissionMgr::FindMission(ComputeNameHash(order[i])), i) << order[i];
    EXPECT_STREQ(CMissionMgr::GetMissionData(i)->Name(), order[i]);
  }
  // The leaves under a mission are nodes of the tree as well but must not be collected as
  // missions.
  EXPECT_EQ(CMissionMgr::FindMission(ComputeNameHash("Active")), -1);
  EXPECT_EQ(CMissionMgr::GetStoryCount(), 1);
  EXPECT_TRUE(CMissionMgr::IsDebugMission(3));
  EXPECT_FALSE(CMissionMgr::IsDebugMission(0));
  EXPECT_TRUE(CMissionMgr::IsArcadeMission(4));
  // Out of range reads record 0.
  EXPECT_EQ(CMissionMgr::GetMissionData(99), CMissionMgr::GetMissionData(0));
  // Data and status differ outside the table: data falls back to record 0, while the status is
  // null and has to be checked.
  EXPECT_EQ(CMissionMgr::GetMissionStatus(99), nullptr);
}

TEST_F(MissionMgrTest, ThePlayerIsHeldSafelyAndDroppedWhenItsPedGoes) {
  struct EntityPeds : PedService {
    CEntity* PedEntity(CPed* p) override { return p; }
  } entities;
  ScopedService<PedService> peds{&entities};
  InitSafeReferences();
  LoadMissions({Mission("M_A")});
  // The first update makes the mission available and gives it a controller, whose context holds
  // the ped.
  CMissionMgr::Update();
  const int entry = CMissionMgr::FindController(0);
  ASSERT_GE(entry, 0);
  // The same context is read through the whole test, so a new player must reach controllers that
  // are already at work.
  ActionContext* context = CMissionMgr::GetController(entry)->Controller(0)->Context;
  ASSERT_NE(context, nullptr);
  {
    // The inner scope ends the ped's life while the manager still holds it. SetPlayer is not
    // called with null, so the manager has to notice by itself.
    CPed ped;
    CMissionMgr::SetPlayer(&ped);
    EXPECT_EQ(CMissionMgr::GetPlayer(), &ped);
    // Already set before the next update: SetPlayer writes the ped into the contexts at once.
    EXPECT_EQ(context->Ped, &ped);
    CMissionMgr::Update();
    EXPECT_EQ(context->Ped, &ped);
  }
  // The ped went: the next update leaves no context pointing at it.
  CMissionMgr::Update();
  EXPECT_EQ(context->Ped, nullptr);
  EXPECT_EQ(CMissionMgr::GetPlayer(), nullptr);
}

TEST_F(MissionMgrTest, WithoutATreeThereAreNoMissionsAndOneLogLine) {
  plat::ClearLog();
  CMissionMgr::Load("MissionBank", "Act/Missions.act");
  EXPECT_EQ(CMissionMgr::GetNumMissions(), 0);
  // With no records there is no record 0 to fall back on, so even index 0 gives null.
  EXPECT_EQ(CMissionMgr::GetMissionData(0), nullptr);
  EXPECT_TRUE(LogMentions("CMissionMgr::Load: no mission tree 'MissionBank'"));
  // An update over an empty table has to pass without starting anything.
  CMissionMgr::Update();
  EXPECT_EQ(Primary().mission, -1);
}

// The short name lies between the last slash or backslash and ".lua". Another ending, or a path
// too short to have one, gives null, so callers have to check the result. The record's name is
// used just for an empty path.
TEST_F(MissionMgrTest, ShortNamesComeFromTheScriptPath) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {{"Scripts/Missions/1_02.lua", "1_02"},
               {"Scripts\\2_G2.lua", "2_G2"},
               {"", "fallback"},  // no script: the record's name
               {"Scripts/1_02.luc", nullptr},
               {"lua", nullptr}};
  std::vector<Spec> specs;
  for (const Case& c : cases) {
    // The nodes are named M0, M1 and so on, since all five records share the name "fallback".
    Spec s = Mission("M" + std::to_string(specs.size()));
    s.data.script = c.script;
    s.data.name = "fallback";
    specs.push_back(s);
  }
  LoadMissions(specs);
  for (size_t i = 0; i < std::size(cases); ++i) {
    char buffer[32];
    const char* got = CMissionMgr::GetMissionShortName(static_cast<int>(i), buffer, 32);
    if (cases[i].expected)
      EXPECT_STREQ(got, cases[i].expected) << cases[i].script;
    else
      EXPECT_EQ(got, nullptr) << cases[i].script;
  }
}

// Never fails by its condition and Passed because it has a pass and is not repeatable. Rep has a
// pass too but may be repeated, and Forced is available in spite of a condition that fails. An
// available mission holds a controller and one that is not available holds none.
TEST_F(MissionMgrTest, AvailabilityFollowsConditionsPassesAndForcing) {
  Spec repeatable = Mission("Rep");
  repeatable.data.repeatable = 1;
  LoadMissions({Mission("Open"), Mission("Never", 0, true), Mission("Passed"), repeatable,
                Mission("Forced", 0, true)});
  Status(2).passes = 1;
  Status(3).passes = 1;
  Status(4).flags |= kMissionForcedAvailable;
  CMissionMgr::UpdateAvailability(true);
  const bool expected[] = {true, false, false, true, true};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ((Status(i).flags & kMissionAvailable) != 0, expected[i]) << i;
    EXPECT_EQ(CMissionMgr::FindController(i) >= 0, expected[i]) << i;
  }
  // No longer forced: released, and "Missed" plays since it was never started.
  ClearPlays();
  Status(4).flags &= static_cast<uint8_t>(~kMissionForcedAvailable);
  CMissionMgr::UpdateAvailability(true);
  EXPECT_EQ(CMissionMgr::FindController(4), -1);
  EXPECT_EQ(Plays("Missed"), 1);
}

// The conditions of all 200 missions fail, so mission 150 becomes available by its forced flag
// alone, and just when the cursor comes to it. Three a frame from 0 makes that batch 150 / 3 + 1 =
// 51.
TEST_F(MissionMgrTest, OrdinaryUpdatesExamineThreeMissionsAFrame) {
  std::vector<Spec> specs;
  for (int i = 0; i < 200; ++i) specs.push_back(Mission("M" + std::to_string(i), 2, true));
  LoadMissions(specs);
  Status(150).flags |= kMissionForcedAvailable;
  int frames = 0;
  while (!(Status(150).flags & kMissionAvailable) && frames < 500) {
    CMissionMgr::UpdateAvailability(false);
    ++frames;
  }
  EXPECT_EQ(frames, 51);  // missions 150..152 are the 51st batch
  // A full round is 67 updates: the cursor is back where it was.
  Status(150).flags &= static_cast<uint8_t>(~kMissionForcedAvailable);
  // 200 missions make 66 batches of three and a last one of two, which does not run on into
  // mission 0. After the 51st batch 16 updates finish the round and 51 more come back to mission
  // 150, so after 66 it still has its old state and the 67th changes it.
  for (int i = 0; i < 66; ++i) CMissionMgr::UpdateAvailability(false);
  EXPECT_NE(Status(150).flags & kMissionAvailable, 0);
  CMissionMgr::UpdateAvailability(false);
  EXPECT_EQ(Status(150).flags & kMissionAvailable, 0);
}

// There are 100 controllers. A mission that finds none free is not marked available, although its
// conditions pass, and gets its turn once one is given back.
TEST_F(MissionMgrTest, TheHundredAndFirstAvailableMissionWaitsForAController) {
  std::vector<Spec> specs;
  for (int i = 0; i < 101; ++i) specs.push_back(Mission("M" + std::to_string(i), 2));
  LoadMissions(specs);
  CMissionMgr::UpdateAvailability(true);
  EXPECT_NE(Status(99).flags & kMissionAvailable, 0);
  EXPECT_EQ(Status(100).flags & kMissionAvailable, 0);
  CMissionMgr::GetController(CMissionMgr::FindController(0))->ReleaseQuiet();
  // Without this pass mission 0 would qualify again and, being examined first, take back the
  // controller just released before mission 100 is reached.
  Status(0).passes = 1;
  CMissionMgr::UpdateAvailability(true);
  EXPECT_NE(Status(100).flags & kMissionAvailable, 0);
}

TEST_F(MissionMgrTest, OnlyTheTrackedTutorialRunsAndFourTimeOut) {
  LoadMissions({Mission("T1", 4), Mission("T2", 4)});
  CMissionMgr::UpdateAvailability(true);
  // The test sets no flag: the manager itself forces tutorials to be available.
  EXPECT_NE(Status(0).flags & kMissionForcedAvailable, 0);
  CMissionMgr::Update();
  // The first is tracked; its done flag completes it.
  CMissionMgr::s_tutorialDone = 1;
  CMissionMgr::Update();
  EXPECT_EQ(Status(0).passes, 1);
  EXPECT_EQ(Status(1).passes, 0);
  EXPECT_EQ(CMissionMgr::FindController(0), -1);
  EXPECT_NE(CMissionMgr::FindController(1), -1);

  // The second half needs another tree. The manager lets go of the old one first, then the tree
  // system is shut down and started again, and just after that are the new missions loaded.
  ResetMissionMgrState();
  ShutdownActionTrees();
  StartTreeSystemWithoutArchive();
  LoadMissions({Mission("A", 4), Mission("B", 4), Mission("C", 4), Mission("D", 4)});
  CFrameTimer::m_gameTimeMs = 1000;
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::Update();  // tracks A, arms the timeout (four tutorials)
  // The limit is 120000 ms after the tracking began at 1000. At exactly that time nothing happens;
  // one millisecond later the tutorial ends and is counted as passed.
  CFrameTimer::m_gameTimeMs = 1000 + 120000;
  CMissionMgr::Update();
  EXPECT_EQ(Status(0).passes, 0);
  CFrameTimer::m_gameTimeMs = 1000 + 120001;
  CMissionMgr::Update();
  EXPECT_EQ(Status(0).passes, 1);
}

// The conditions of both classes fail, so the forced flag alone made them available, and taking it
// away makes both lapse in the same update. "Missed" plays once in all: the first class to be
// missed marks the other, which is released without playing its own.
TEST_F(MissionMgrTest, AMissedClassMarksTheOtherOffers) {
  LoadMissions({Mission("C_1", 1, true), Mission("C_2", 1, true)});
  for (int i = 0; i < 2; ++i) Status(i).flags |= kMissionForcedAvailable;
  CMissionMgr::UpdateAvailability(true);
  for (int i = 0; i < 2; ++i) Status(i).flags &= static_cast<uint8_t>(~kMissionForcedAvailable);
  ClearPlays();
  CMissionMgr::UpdateAvailability(true);
  EXPECT_EQ(Plays("Missed"), 1);
  EXPECT_EQ(CMissionMgr::FindController(1), -1);
}

// Follows one mission through the primary slot. The attempt is counted and the fade out asked for
// at the start, the script's setup and main functions follow once the fade is over, and the pass
// is counted and the cleanup run on the way back to idle.
TEST_F(MissionMgrTest, ASlotRunsAMissionToItsEndAndAppliesTheOutcome) {
  Spec s = Mission("1_02");
  s.data.stopClock = 1;
  s.data.setTimeAtEnd = 1;
  s.data.endHour = 15;
  s.data.endMinute = 10;
  s.data.endMinutes = 20;
  LoadMissions({s});
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(0, false);
  EXPECT_EQ(Primary().state, kSlotStarting);
  EXPECT_EQ(Status(0).attempts, 1);
  EXPECT_EQ(g_seen.fadesOut, 1);
  // A fade in progress holds the slot: an update changes nothing until the camera reports that it
  // is over.
  g_seen.fadeRunning = true;
  Primary().Update();
  EXPECT_EQ(Primary().state, kSlotStarting);
  g_seen.fadeRunning = false;
  Settle(Primary());
  EXPECT_EQ(Primary().state, kSlotRunning);
  EXPECT_EQ(g_seen.functions, (std::vector<std::string>{"MissionSetup", "main"}));
  EXPECT_TRUE(CMissionMgr::IsAnyMissionActive());
  EXPECT_TRUE(CMissionMgr::IsMissionActive(0));

  Primary().Succeed(false, true);
  EXPECT_EQ(Primary().state, kSlotEnding);
  Settle(Primary());
  EXPECT_EQ(Primary().state, kSlotIdle);
  EXPECT_EQ(Primary().mission, -1);
  EXPECT_EQ(Status(0).passes, 1);
  // This is the index of the mission passed last and not a flag, so 0 means mission 0.
  EXPECT_EQ(Primary().lastPassed, 0);
  EXPECT_EQ(g_seen.functions.back(), "MissionCleanup");
  // The record's end time is 15:10 with 20 minutes added, which makes 15:30.
  EXPECT_EQ(CGameClock::GetHours(), 15);
  EXPECT_EQ(CGameClock::GetMinutes(), 30);
  EXPECT_EQ(Plays("Succeed"), 1);
}

// The mission banks the slot asks the audio for, noted in order.
struct MissionBanks : AudioService {
  std::vector<std::string> asked;
  void StartMissionBanks(int32_t m) override { asked.push_back("start:" + std::to_string(m)); }
  void EndMissionBanks(int32_t m) override { asked.push_back("end:" + std::to_string(m)); }
};

// Mission 1 is started so that the noted number shows the mission's index and not a constant 0.
// The start is asked for once by the time the mission runs, and the end does not come before the
// slot has finished.
TEST_F(MissionMgrTest, AMissionsBanksLoadAtItsSetupAndGoAtItsFinish) {
  LoadMissions({Mission("1_02"), Mission("1_03")});
  MissionBanks banks;
  ScopedService<AudioService> guard{&banks};
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(1, false);
  Settle(Primary());
  ASSERT_EQ(Primary().state, kSlotRunning);
  EXPECT_EQ(banks.asked, (std::vector<std::string>{"start:1"}));
  Primary().Succeed(false, true);
  Settle(Primary());
  EXPECT_EQ(Primary().state, kSlotIdle);
  EXPECT_EQ(banks.asked, (std::vector<std::string>{"start:1", "end:1"}));
}

// Stand-in textures: only their addresses are compared.
struct FakeTextures {
  char bytes[3] = {};
  NiTexture* At(int i) { return reinterpret_cast<NiTexture*>(&bytes[i]); }
};
FakeTextures g_textures;
// Counts releases of dictionary 7 alone; giving back another number leaves it at 0 and fails the
// test.
int g_dictionaryReleases = 0;

// Dictionary 7 is the mission's and holds icon_a and icon_c.
struct IconDictionaries : RenderService {
  int32_t LoadMissionDictionary(const char* file) override {
    // The file name is made from the mission's name, so a path built in another way gets -1, no
    // dictionary.
    return std::string(file) == "TXD/Missions/1_02.NFT" ? 7 : -1;
  }
  void ReleaseMissionDictionary(int32_t slot) override { g_dictionaryReleases += slot == 7; }
  NiTexture* FindDictionaryTexture(int32_t slot, const char* name) override {
    if (slot != 7) return nullptr;
    const std::string n = name;
    return n == "icon_a" ? g_textures.At(0) : n == "icon_c" ? g_textures.At(1) : nullptr;
  }
};
// Items 0..14, every one naming icon_a, icon_b or icon_c in turn; item 5 none.
struct FifteenItemIcons : ActionTreeService {
  // Answers by position and gives false past the last item, which ends the scan. For n = 3 the
  // item is 3, the key 103 and the name icon_a. Item 5 would be icon_c by its turn but has no
  // name, to test a null icon.
  bool ItemIcon(int32_t n, int32_t* item, uint32_t* key, const char** icon) override {
    if (n >= 15) return false;
    static const char* const kIcons[] = {"icon_a", "icon_b", "icon_c"};
    *item = n;
    *key = 100u + static_cast<uint32_t>(n);
    *icon = n == 5 ? nullptr : kIcons[n % 3];
    return true;
  }
};

// Of 15 items, five name icon_b, which the dictionary lacks, and item 5 names nothing, so nine are
// kept. They are packed without gaps: place 1 holds item 2. Textures can be looked up by the
// item's key or by the icon's name, and both searches must find nothing once the dictionary is
// released.
TEST_F(MissionMgrTest, AMissionDictionaryHoldsTheItemIconsItHasUntilTheMissionEnds) {
  IconDictionaries dictionaries;
  ScopedService<RenderService> render{&dictionaries};
  FifteenItemIcons icons;
  ScopedService<ActionTreeService> items{&icons};
  g_dictionaryReleases = 0;
  Spec s = Mission("1_02");
  // In the record this is a switch that asks for a dictionary. The 7 seen in the slot below is the
  // number the render service gave back.
  s.data.textureDictionary = 1;
  LoadMissions({s});
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(0, false);
  Settle(Primary());
  ASSERT_EQ(Primary().state, kSlotRunning);
  EXPECT_EQ(Primary().textureDictionary, 7);
  // Items 0, 2, 3, 6, 8, 9, 11, 12, 14 have their icon; the first ten at most.
  ASSERT_EQ(Primary().itemTextureCount, 9);
  EXPECT_EQ(Primary().itemTextures[1].item, 2);
  EXPECT_EQ(Primary().itemTextures[1].texture, g_textures.At(1));
  EXPECT_EQ(CMissionMgr::FindSlotTexture(103), g_textures.At(0));
  EXPECT_EQ(CMissionMgr::FindSlotTexture(101), nullptr) << "item 1's icon is not there";
  EXPECT_EQ(CMissionMgr::FindMissionTexture("icon_c"), g_textures.At(1));
  EXPECT_EQ(CMissionMgr::FindMissionTexture("icon_b"), nullptr);

  Primary().Succeed(false, true);
  Settle(Primary());
  EXPECT_EQ(Primary().state, kSlotIdle);
  EXPECT_EQ(g_dictionaryReleases, 1);
  EXPECT_EQ(Primary().itemTextureCount, 0);
  EXPECT_EQ(CMissionMgr::FindSlotTexture(103), nullptr);
  EXPECT_EQ(CMissionMgr::FindMissionTexture("icon_c"), nullptr);
}

// Every dictionary loads as 3 and holds every texture.
struct AnyDictionary : RenderService {
  int32_t LoadMissionDictionary(const char*) override { return 3; }
  NiTexture* FindDictionaryTexture(int32_t, const char*) override { return g_textures.At(2); }
};
// An answer that never ends.
struct EndlessItemIcons : ActionTreeService {
  bool ItemIcon(int32_t n, int32_t* item, uint32_t* key, const char** icon) override {
    *item = n;
    *key = static_cast<uint32_t>(n);
    *icon = "any";
    return true;
  }
};

// Every item finds its icon, so the ten places are filled with items 0 to 9. The answers do not
// end by themselves, so the slot has to stop the scan or this test would not return.
TEST_F(MissionMgrTest, ItemIconsStopAtTenAndAtTheScanBound) {
  AnyDictionary dictionaries;
  ScopedService<RenderService> render{&dictionaries};
  EndlessItemIcons icons;
  ScopedService<ActionTreeService> items{&icons};
  Spec s = Mission("1_02");
  s.data.textureDictionary = 1;
  LoadMissions({s});
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(0, false);
  Settle(Primary());
  EXPECT_EQ(Primary().itemTextureCount, CMissionSlot::kItemTextureCapacity);
  EXPECT_EQ(Primary().itemTextures[9].item, 9);
}

// Being busted comes before being dead, even at 3:00. A death from 1:59 up to but not including
// 5:00 is shown as passing out, otherwise as dead. The caller's own text is used when neither
// reason holds.
TEST_F(MissionMgrTest, FailureTextsFollowTheReasonAndTheHour) {
  struct Case {
    bool busted, dead;
    int hour, minute;
    const char* shown;
  } cases[] = {
      {true, true, 3, 0, "M_FAIL:M_FAIL_BUSTED"},    {false, true, 2, 30, "M_FAIL:M_FAIL_PASSOUT"},
      {false, true, 1, 59, "M_FAIL:M_FAIL_PASSOUT"}, {false, true, 1, 58, "M_FAIL:M_FAIL_DEAD"},
      {false, true, 5, 0, "M_FAIL:M_FAIL_DEAD"},     {false, false, 3, 0, "M_FAIL:OWN"}};
  LoadMissions({Mission("1_02")});
  for (const Case& c : cases) {
    CGameClock::s_hours = static_cast<uint8_t>(c.hour);
    CGameClock::s_minutes = static_cast<uint8_t>(c.minute);
    Primary().Clear();
    // Searching for mission -1 finds a controller that is not in use. The slot is put into the
    // running state by hand here, so that no start sequence or clock setting disturbs the hour
    // under test.
    const int entry = CMissionMgr::FindController(-1);
    Primary().controller = CMissionMgr::GetController(entry);
    Primary().mission = 0;
    Primary().state = kSlotRunning;
    g_seen.messages.clear();
    EXPECT_TRUE(Primary().Fail(false, c.busted, c.dead, true, true, "OWN", false));
    ASSERT_EQ(g_seen.messages.size(), 1u);
    EXPECT_EQ(g_seen.messages[0], c.shown) << c.hour << ":" << c.minute;
  }
}

// The first failure decides how the mission ends, and later calls can still add to its reasons:
// busted comes from the first and dead from the second. The second returns false and its debug
// argument is not taken over. Succeed on the ended slot does set the debug mark but cannot turn
// the failure into a pass.
TEST_F(MissionMgrTest, ASecondFailureOnlyAddsReasonsAndSucceedOutsideRunningOnlyMarks) {
  LoadMissions({Mission("1_02")});
  Primary().controller = CMissionMgr::GetController(0);
  Primary().mission = 0;
  Primary().state = kSlotRunning;
  EXPECT_TRUE(Primary().Fail(false, true, false, true, false, nullptr, false));
  EXPECT_FALSE(Primary().Fail(true, false, true, true, false, nullptr, true));
  EXPECT_EQ(Primary().state, kSlotEnded);
  EXPECT_TRUE(Primary().busted && Primary().dead && Primary().passedOut);
  EXPECT_FALSE(Primary().endedByDebug);
  Primary().Succeed(true, true);
  EXPECT_EQ(Primary().state, kSlotEnded);
  EXPECT_FALSE(Primary().passed);
  EXPECT_TRUE(Primary().endedByDebug);
}

TEST_F(MissionMgrTest, ConcurrentMissionsWaitWhileThePrimaryStartsOrEnds) {
  LoadMissions({Mission("1_02"), Mission("Side", 5)});
  CMissionMgr::UpdateAvailability(true);
  for (int state : {kSlotStarting, kSlotEnding}) {
    Primary().mission = 0;
    Primary().state = state;
    // Concurrent missions are allowed, so the slot's state is the one thing left that can refuse
    // the start.
    Primary().concurrentAllowed = true;
    CMissionMgr::StartMission(1, false);
    EXPECT_EQ(Secondary().mission, -1) << state;
  }
  // The same start succeeds once the primary slot is running, and the mission goes into the
  // secondary slot.
  Primary().state = kSlotRunning;
  CMissionMgr::StartMission(1, false);
  EXPECT_EQ(Secondary().mission, 1);
  EXPECT_TRUE(CMissionMgr::IsKind5MissionActive());
}

// Without force the story mission stays in its slot, suspended, with the exit question open and
// the class noted as pending. With force the question is skipped and the mission ended at once, as
// if leaving had been confirmed.
TEST_F(MissionMgrTest, AClassDuringAStoryMissionAsksOrWithForceTakesOver) {
  LoadMissions({Mission("1_02"), Mission("C_1", 1)});
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(0, false);
  Settle(Primary());
  ASSERT_EQ(Primary().state, kSlotRunning);
  CMissionMgr::StartMission(1, false);
  EXPECT_TRUE(Primary().exitQuestionOpen);
  EXPECT_TRUE(Primary().suspended);
  EXPECT_EQ(Primary().pendingMission, 1);
  EXPECT_EQ(Primary().mission, 0);

  // Takes the question away by hand, so that the second start meets a mission that is simply
  // running.
  Primary().exitQuestionOpen = false;
  Primary().suspended = false;
  CMissionMgr::StartMission(1, true);
  EXPECT_EQ(Primary().state, kSlotEnded);
  EXPECT_TRUE(Primary().leaveConfirmed);
  // Goes through both missions in one call: the story mission ends and cleans up, the class
  // starts, and the steps stop when the class is running. The story mission gets no pass for it.
  Settle(Primary());
  // The class started once the story mission had cleaned up.
  EXPECT_EQ(Primary().mission, 1);
  EXPECT_EQ(Primary().state, kSlotRunning);
  EXPECT_EQ(Status(1).attempts, 1);
  EXPECT_EQ(Status(0).passes, 0);
  EXPECT_FALSE(Primary().leaveConfirmed);
}

TEST_F(MissionMgrTest, ARetryRunsSetupAgainAndGoesStraightToMain) {
  Spec s = Mission("1_02");
  s.data.restartable = 1;
  LoadMissions({s});
  CMissionMgr::UpdateAvailability(true);
  CMissionMgr::StartMission(0, false);
  Settle(Primary());
  ASSERT_TRUE(Primary().Fail(false, false, false, true, false, nullptr, false));
  // A restartable mission that failed does not go to idle; the slot stops at the question and
  // waits for a button.
  Settle(Primary());
  EXPECT_EQ(Primary().state, kSlotRetryQuestion);
  g_seen.functions.clear();
  PressButton(CMissionSlot::kButtonYes);
  // Set before the answer is read, so that the restart can be seen waiting for the fade out.
  g_seen.fadeRunning = true;
  Primary().Update();
  EXPECT_EQ(Primary().state, kSlotRestarting);
  EXPECT_TRUE(Primary().fromRestart);
  Primary().Update();
  EXPECT_EQ(Primary().state, kSlotRestarting);
  g_seen.fadeRunning = false;
  Primary().Update();
  EXPECT_EQ(Primary().state, kSlotRunning);
  // The list was emptied before the answer, so these two calls belong to the retry. Setup is run
  // again, and main follows it in the same update, without a pass through the starting state.
  EXPECT_EQ(g_seen.functions, (std::vector<std::string>{"MissionSetup", "main"}));
  EXPECT_EQ(g_seen.respawns, 1);
}

// The clock moves to the next of 9:00, 11:30, 13:00, 15:30, 18:00, 21:00, 23:00 and 1:00. A time
// that is exactly one of these goes on to the following one: 9:00 becomes 11:30. After 23:00 the
// step crosses midnight, so 23:10 becomes 1:00.
TEST_F(MissionMgrTest, TheNextPeriodFollowsTheHourAndMinute) {
  struct Case {
    int h, m, toH, toM;
  } cases[] = {{1, 0, 9, 0},   {8, 59, 9, 0},   {9, 0, 11, 30},   {11, 29, 11, 30}, {11, 30, 13, 0},
               {12, 5, 13, 0}, {14, 0, 15, 30}, {15, 29, 15, 30}, {15, 30, 18, 0},  {17, 0, 18, 0},
               {18, 0, 21, 0}, {20, 59, 21, 0}, {22, 0, 23, 0},   {23, 10, 1, 0},   {0, 30, 1, 0}};
  for (const Case& c : cases) {
    CGameClock::s_hours = static_cast<uint8_t>(c.h);
    CGameClock::s_minutes = static_cast<uint8_t>(c.m);
    Primary().AdvanceClockToNextPeriod();
    EXPECT_EQ(CGameClock::GetHours(), c.toH) << c.h << ":" << c.m;
    EXPECT_EQ(CGameClock::GetMinutes(), c.toM) << c.h << ":" << c.m;
  }
}

TEST_F(MissionMgrTest, CanStartFollowsTheSlotsAndKinds) {
  LoadMissions({Mission("1_02"), Mission("C_1", 1), Mission("1_03")});
  EXPECT_TRUE(CMissionMgr::CanStartMission(0, true));
  Primary().mission = 0;
  Primary().state = kSlotRunning;
  EXPECT_FALSE(CMissionMgr::CanStartMission(2, false));
  // For the mission that is already running, the second argument decides: with false the answer is
  // yes, with true it is no. Another story mission is refused, while a class may still start.
  EXPECT_TRUE(CMissionMgr::CanStartMission(0, false));
  EXPECT_FALSE(CMissionMgr::CanStartMission(0, true));
  EXPECT_TRUE(CMissionMgr::CanStartMission(1, true));
  // A running class keeps story missions out, just as a story mission does.
  Primary().mission = 1;
  EXPECT_FALSE(CMissionMgr::CanStartMission(2, false));
}

TEST_F(MissionMgrTest, AResetKeepsOnlyTheLastingStatusBits) {
  LoadMissions({Mission("1_02")});
  // With all eight bits set beforehand the result shows exactly which ones last: 0x90 is bits 4
  // and 7.
  Status(0) = {3, 2, 0xFF};
  CMissionMgr::Reset();
  EXPECT_EQ(Status(0).attempts, 0);
  EXPECT_EQ(Status(0).passes, 0);
  EXPECT_EQ(Status(0).flags, 0x90);
  EXPECT_EQ(CMissionMgr::GetPassedCount(), 0);
}
// The mission section keeps bits 1 to 6 and the counts; availability is
// decided afresh, a debug mission's counts stay behind.
TEST_F(MissionMgrTest, TheMissionSectionRoundTripsWhatItShould) {
  LoadMissions({Mission("1_01"), Mission("1_02")}, {{"Debug", {Mission("DebugOne", 4)}}});
  Status(0).attempts = 3;
  Status(0).passes = 2;
  Status(0).flags = kMissionAvailable | kMissionForcedAvailable | kMissionFromDebug |
                    kMissionMarkedCompleted | kMissionNotMissable | 0x80;
  Status(2).attempts = 5;
  Status(2).passes = 1;
  std::vector<uint8_t> section(3204);
  CMissionMgr::WriteSaveData(section.data());
  // Cleared between writing and reading, so that what is found afterwards can have come from the
  // section alone.
  Status(0) = CMissionStatus{};
  Status(2) = CMissionStatus{};
  // Bit 7 was set on mission 0 when the section was written and is set on mission 1 now. After
  // loading it is missing on the first and still there on the second, so it is neither saved nor
  // overwritten.
  Status(1).flags = 0x80;
  CMissionMgr::ReadSaveData(section.data());
  EXPECT_EQ(Status(0).attempts, 3);
  EXPECT_EQ(Status(0).passes, 2);
  EXPECT_EQ(Status(0).flags, kMissionForcedAvailable | kMissionFromDebug | kMissionMarkedCompleted |
                                 kMissionNotMissable);
  EXPECT_EQ(Status(1).flags, 0x80) << "bit 7 keeps its value";
  EXPECT_EQ(Status(2).attempts, 0) << "a debug mission is saved as zeros";
  EXPECT_EQ(Status(2).passes, 0);
  EXPECT_EQ(CMissionMgr::GetPassedCount(), 1) << "recounted after loading";
  section[12] ^= 1;  // another mission table
  // One changed bit in the header makes the manager ignore the whole section. The passes are
  // cleared first, since a restore would bring back the 2.
  Status(0).passes = 0;
  CMissionMgr::ReadSaveData(section.data());
  EXPECT_EQ(Status(0).passes, 0) << "nothing restored";
}

TEST_F(MissionMgrTest, PersistentEntityConditionsFollowTheMissions) {
  LoadMissions({Mission("M_Run"), Mission("M_Passed")});
  ResetPersistentEntitiesState();
  Status(1).passes = 1;
  Primary().mission = 0;
  Primary().state = kSlotRunning;
  const HashID run = ComputeNameHash("M_Run"), passed = ComputeNameHash("M_Passed");
  // M_Run is running without a pass, M_Passed has a pass and is not running. By these rows kind 1
  // wants neither of the two, 2 and 6 want the mission running, 3 accepts either, and 4 and 7 want
  // it passed. Kind 5 asks for a loaded key, and there is none yet; 0 and 8 are not met.
  const struct {
    int32_t kind;
    HashID key;
    bool met;
  } cases[] = {{1, run, false},    {1, passed, false}, {2, run, true},    {2, passed, false},
               {3, run, true},     {3, passed, true},  {4, run, false},   {4, passed, true},
               {6, run, true},     {6, passed, false}, {7, run, false},   {7, passed, true},
               {5, passed, false}, {8, run, false},    {0, passed, false}};
  for (const auto& c : cases)
    EXPECT_EQ(PersistentEntities::IsConditionMet(c.kind, c.key), c.met) << c.kind;
  // The slot still holds mission 0; its state alone says that nothing runs any more.
  Primary().state = kSlotDone;
  EXPECT_TRUE(PersistentEntities::IsConditionMet(1, run)) << "a finished slot runs nothing";
  // Adding the same key twice keeps one entry, so a single removal is enough to take it out.
  PersistentEntities::AddLoadedKey(passed);
  PersistentEntities::AddLoadedKey(passed);
  EXPECT_EQ(PersistentEntities::LoadedKeyCount(), 1);
  EXPECT_TRUE(PersistentEntities::IsConditionMet(5, passed));
  // One key is in already, so a, b and c fill the four places and d is dropped.
  for (const char* k : {"a", "b", "c", "d"}) PersistentEntities::AddLoadedKey(ComputeNameHash(k));
  EXPECT_EQ(PersistentEntities::LoadedKeyCount(), 4) << "four at most";
  PersistentEntities::RemoveLoadedKey(passed);
  EXPECT_TRUE(PersistentEntities::IsConditionMet(5, ComputeNameHash("c")))
      << "the last key moved into the freed place";
  // An override goes by the mission's name and replaces its status as the basis for the answer.
  // With kind 0 even the condition that its pass had met fails; with kind 2 just the entries that
  // ask for kind 2 are met.
  PersistentEntities::SetOverride("M_Passed", 0);
  EXPECT_FALSE(PersistentEntities::IsConditionMet(4, passed)) << "kind 0 hides all";
  PersistentEntities::SetOverride("M_Passed", 2);
  EXPECT_TRUE(PersistentEntities::IsConditionMet(2, passed));
  EXPECT_FALSE(PersistentEntities::IsConditionMet(1, passed));
  // A null name ends the override to kind 2. M_Passed is not running, so kind 2 is no longer met.
  PersistentEntities::SetOverride(nullptr, 0);
  EXPECT_FALSE(PersistentEntities::IsConditionMet(2, passed));
  ResetPersistentEntitiesState();
}

// The balance of holds and releases. It must come back to 0, and a release without a hold would
// show as -1.
int g_held = 0;
struct HeldPeds : PedService {
  void HoldPedsForLoading(bool hold) override { g_held += hold ? 1 : -1; }
};
// The call holds the peds at once, three updates keep them held and the fourth lets them go.
// Updates before the call and after the release must change nothing, or holds and releases would
// no longer match.
TEST_F(MissionMgrTest, PedsFallAgainFourUpdatesAfterTheEnsureCall) {
  ResetPersistentEntitiesState();
  HeldPeds peds;
  ScopedService<PedService> pedGuard{&peds};
  ScopedService<RenderService> noScan;
  g_held = 0;
  PersistentEntities::Update();
  EXPECT_EQ(g_held, 0) << "idle";
  PersistentEntities::EnsureSpecialEntitiesInMemory();
  EXPECT_EQ(g_held, 1);
  for (int i = 0; i < 3; ++i) PersistentEntities::Update();
  EXPECT_EQ(g_held, 1);
  PersistentEntities::Update();
  EXPECT_EQ(g_held, 0);
  PersistentEntities::Update();
  EXPECT_EQ(g_held, 0);
  ResetPersistentEntitiesState();
}

// Game completion over a mission table with the groups the categories read.
int32_t g_grades[kCompletionGrades] = {};
int32_t g_errands[kCompletionErrands] = {};
bool g_minis[kCompletionMiniObjectives] = {};
const char* g_topScores[6] = {};
bool g_clothingKnown = true;
// Reads the arrays without a range check, so the completion code must stay within the counts that
// size them.
struct CompletionRecord : GameplayService {
  int32_t ClassGrade(int32_t i) override { return g_grades[i]; }
  int32_t ErrandCompletions(int32_t i) override { return g_errands[i]; }
  bool MiniObjectiveComplete(int32_t i) override { return g_minis[i]; }
};
struct CompletionArcade : MinigameService {
  const char* ArcadeTopScoreName(int32_t game) override { return g_topScores[game]; }
};
// Gives the same text for any key. Top scores entered as "KEB" match the start of it and so count
// as the player's.
struct CompletionText : HudService {
  const char* LookupPlainText(const char*) override { return "KEB Player"; }
};
// False means that the counts are not known. With these counts the clothing category comes to its
// full value, which the test with everything done relies on.
struct CompletionWardrobe : PedService {
  bool ClothingCounts(int32_t& owned, int32_t& first, int32_t& second, int32_t& total) override {
    if (!g_clothingKnown) return false;
    owned = 12, first = 1, second = 1, total = 11;
    return true;
  }
};
// The guards here are set up after those of the base fixture and go first, so these fakes lie over
// the mission fakes while a test runs. The HUD fake of this class takes the place of the one that
// records messages, so g_seen.messages stays empty.
class GameCompletionTest : public MissionMgrTest {
 protected:
  CompletionRecord record_;
  CompletionArcade arcade_;
  CompletionText text_;
  CompletionWardrobe wardrobe_;
  ScopedService<GameplayService> recordGuard_{&record_};
  ScopedService<MinigameService> arcadeGuard_{&arcade_};
  ScopedService<HudService> textGuard_{&text_};
  ScopedService<PedService> wardrobeGuard_{&wardrobe_};
  void SetUp() override {
    MissionMgrTest::SetUp();
    // The fakes read globals, which would otherwise carry one test's progress into the next.
    for (int32_t& g : g_grades) g = 0;
    for (int32_t& e : g_errands) e = 0;
    for (bool& m : g_minis) m = false;
    for (const char*& s : g_topScores) s = nullptr;
    g_clothingKnown = true;
    ResetCollectiblesState();
    // Shut down and set up again so that the conditions are new for each test, whatever an earlier
    // one left.
    CGameCompletionMgr::Shutdown();
    CGameCompletionMgr::Initialise();
  }
  void TearDown() override {
    CGameCompletionMgr::Shutdown();
    ResetCollectiblesState();
    MissionMgrTest::TearDown();
  }
  static Spec Counted(std::string name) {
    Spec s = Mission(std::move(name));
    s.data.countsForCompletion = 1;
    return s;
  }
  static int32_t Value(int32_t n) { return CGameCompletionMgr::GetCondition(n)->GetValue(); }
};

TEST_F(GameCompletionTest, NothingDoneIsZeroAndOneOfFiveInChapterThreeIs200) {
  LoadMissions({}, {{"Chapter3",
                     {Counted("C3_1"), Counted("C3_2"), Counted("C3_3"), Counted("C3_4"),
                      Counted("C3_5"), Mission("C3_Uncounted")}}});
  // The wardrobe fake reports owned clothes, which would give points with nothing done, so its
  // counts are made unknown.
  g_clothingKnown = false;
  for (int32_t n = 0; n < kCompletionCategories; ++n) EXPECT_EQ(Value(n), 0) << n;
  EXPECT_EQ(CGameCompletionMgr::GetPercentComplete(), 0.0f);
  Status(0).passes = 1;
  Status(5).passes = 1;  // counts for nothing
  // Each of the five chapters is worth 1000 points, which makes the category's 5000. One of the
  // five missions that count in Chapter3 is a fifth of that, or 200; the pass of C3_Uncounted adds
  // nothing.
  EXPECT_EQ(Value(0), 200);
  EXPECT_EQ(CGameCompletionMgr::GetCondition(0)->GetMax(), 5000);
}

TEST_F(GameCompletionTest, GradesAreClampedAndArcadeGamesZeroAndFiveCountOnce) {
  LoadMissions({Mission("Any")});
  g_grades[0] = 7;
  g_grades[1] = -2;
  g_grades[2] = 3;
  // 7 is limited to 5 and -2 to 0, so the sum is 5 + 0 + 3 = 8, at 20 points each.
  EXPECT_EQ(Value(5), 160);
  g_topScores[0] = "KEB";
  g_topScores[5] = "KEBxx";
  g_topScores[1] = "ABC";
  // Games 0 and 5 are worth 100 together, however many of the two the player leads. ABC is another
  // name and earns nothing. Games 1 and 2 then add 100 each, which makes 300.
  EXPECT_EQ(Value(8), 100);
  g_topScores[1] = "KEB";
  g_topScores[2] = "KEB";
  EXPECT_EQ(Value(8), 300);
}

// One mission in each group is enough to complete it, since points go by the share that is passed.
// Each category is compared with its own maximum first, so a wrong total can be traced to its
// category.
TEST_F(GameCompletionTest, EverythingDoneIs10080PointsShownAs100) {
  std::vector<std::pair<std::string, std::vector<Spec>>> groups;
  for (int c = 1; c <= 5; ++c)
    groups.push_back({"Chapter" + std::to_string(c), {Counted("C" + std::to_string(c))}});
  for (const char* g : {"3_R08_SignUp", "GoKartMissions", "Job_LawnMowing", "MGHackySack"})
    groups.push_back({g, {Mission(std::string(g) + "_1")}});
  LoadMissions({}, groups);
  for (int32_t i = 0; i < CMissionMgr::GetNumMissions(); ++i) Status(i).passes = 1;
  for (int32_t& g : g_grades) g = 5;
  for (int32_t& e : g_errands) e = 1;
  for (bool& m : g_minis) m = true;
  CCollectiblesMgr::AddCollectible(kCollectibleGnome, "Gnome01");
  CCollectiblesMgr::SetCollected(0, true);
  for (int game : {0, 1, 2}) g_topScores[game] = "KEB";
  int32_t total = 0;
  for (int32_t n = 0; n < kCompletionCategories; ++n) {
    EXPECT_EQ(Value(n), CGameCompletionMgr::GetCondition(n)->GetMax()) << n;
    total += Value(n);
  }
  EXPECT_EQ(total, 10000);
  EXPECT_EQ(CGameCompletionMgr::GetPercentComplete(), 100.0f) << "10,080 limited to 100";
  g_topScores[2] = nullptr;
  // 9,900 points make 99. The 80 bonus points are given just with everything complete; were they
  // still added, the result would be 99.8.
  EXPECT_FLOAT_EQ(CGameCompletionMgr::GetPercentComplete(), 99.0f) << "no bonus, 100 points less";
}

// The ally condition asks whether the running mission forbids allies: a mission whose record
// allows none does, from its start.
class MissionAlliesTest : public MissionMgrTest {
 protected:
  // The answer is taken straight after StartMission, while the slot is still starting, so the ban
  // must hold before the script runs. The check before the start makes sure that it comes from the
  // mission and does not hold in general.
  bool ForbidsAlliesOnceStarted(uint8_t alliesAllowed) {
    StoryProvider story;
    Spec s = Mission("1_02");
    s.data.alliesAllowed = alliesAllowed;
    LoadMissions({s});
    EXPECT_FALSE(story.MissionForbidsAllies()) << "none runs";
    CMissionMgr::UpdateAvailability(true);
    CMissionMgr::StartMission(0, false);
    return story.MissionForbidsAllies();
  }
};
TEST_F(MissionAlliesTest, AMissionWithoutAlliesForbidsThemWhileItRuns) {
  EXPECT_TRUE(ForbidsAlliesOnceStarted(0));
}
TEST_F(MissionAlliesTest, AMissionThatAllowsAlliesForbidsNone) {
  EXPECT_FALSE(ForbidsAlliesOnceStarted(1));
}

// The gift table: a ped here is a small record the ped hooks read.
struct GiftPed {
  int32_t model;
  bool female;
  int32_t attitude;
};
// The pointers handed over as peds are GiftPed records, and these hooks turn them back. Code under
// test must reach a ped through the hooks alone; reading a CPed member directly would read past or
// across the small record.
struct GiftPeds : PedService {
  static const GiftPed* Of(const CPed* p) {
    return static_cast<const GiftPed*>(static_cast<const void*>(p));
  }
  int32_t PedModelIndex(const CPed* p) override { return Of(p)->model; }
  bool IsFemale(const CPed* p) override { return Of(p)->female; }
  // Just type 13 answers with the record's attitude. Asking for another type gives 0, so a wrong
  // type in the table's code shows up in the attitude cases.
  int32_t AttitudeTowards(const CPed* p, int32_t type) override {
    return type == 13 ? Of(p)->attitude : 0;
  }
};
class GiftRequirementTest : public MissionMgrTest {
 protected:
  GiftPeds giftPeds_;
  ScopedService<PedService> giftPedService_{&giftPeds_};
  void SetUp() override {
    MissionMgrTest::SetUp();
    CGiftRequirementTable::Reset();
    // A fixed seed makes the chance draws the same in every run.
    plat::CSRand(7);
  }
  void TearDown() override {
    CGiftRequirementTable::Reset();
    MissionMgrTest::TearDown();
  }
  // The default chance of 99 always passes the draw, so tests of other rules do not depend on it.
  // A mission that is not named is stored as 0, which stands for no condition.
  static GiftRequirement Entry(int32_t model, int16_t type, uint8_t chance = 99,
                               const char* required = nullptr, const char* before = nullptr,
                               const char* also = nullptr, bool repeatable = true) {
    GiftRequirement e;
    e.model = model;
    e.giftType = type;
    e.chance = chance;
    e.repeatable = repeatable ? 1 : 0;
    e.requiredMission = required ? ComputeNameHash(required) : 0;
    e.beforeMission = before ? ComputeNameHash(before) : 0;
    e.alsoRequiredMission = also ? ComputeNameHash(also) : 0;
    return e;
  }
};

TEST_F(GiftRequirementTest, TheChanceDrawDecides) {
  CGiftRequirementTable::Add(Entry(5, 1, 0));
  CGiftRequirementTable::Add(Entry(6, 1, 98));
  CGiftRequirementTable::Add(Entry(7, 1, 99));
  const GiftPed never{5, false, 0}, nearly{6, false, 0}, always{7, false, 0};
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(CGiftRequirementTable::FindEntryForPed(&never), -1);
    EXPECT_EQ(CGiftRequirementTable::FindEntryForPed(&always), 2);
    // Looks ahead at the draw the table is about to make: keep the state, draw once, then put the
    // state back so that the table gets the same number. Chance 98 fails on the largest draw,
    // 32767, alone.
    const uint32_t state = plat::CRandState();
    const int draw = plat::CRand();
    plat::CSRand(state);
    EXPECT_EQ(CGiftRequirementTable::FindEntryForPed(&nearly), draw == 32767 ? -1 : 1);
  }
}

TEST_F(GiftRequirementTest, MissionsGateTheEntries) {
  LoadMissions({Mission("M_Done"), Mission("M_Open"), Mission("C_Art_5")});
  Status(0).passes = 1;
  // The required and the also required mission must be passed, and the one in `before` must not
  // be. An unknown name counts as not passed: as a requirement it shuts the entry for good, as
  // `before` it does not stand in the way.
  const struct {
    const char *required, *before, *also;
    bool applies;
  } cases[] = {{"M_Done", nullptr, nullptr, true},   {"M_Open", nullptr, nullptr, false},
               {nullptr, "M_Open", nullptr, true},   {nullptr, "M_Done", nullptr, false},
               {"M_Done", nullptr, "M_Open", false}, {"M_Done", "M_Open", "M_Done", true},
               {"Unknown", nullptr, nullptr, false}, {nullptr, "Unknown", nullptr, true}};
  const GiftPed ped{9, false, 0};
  for (const auto& c : cases) {
    // Emptied for each case, so that the entry under test is number 0.
    CGiftRequirementTable::Reset();
    CGiftRequirementTable::Add(Entry(9, 1, 99, c.required, c.before, c.also));
    EXPECT_EQ(CGiftRequirementTable::FindEntryForPed(&ped), c.applies ? 0 : -1)
        << (c.required ? c.required : "-") << " " << (c.before ? c.before : "-") << " "
        << (c.also ? c.also : "-");
  }
}

// The future-gift condition's answer: the gift type of the first entry that waits for a mission
// still open.
TEST_F(GiftRequirementTest, TheFutureGiftIsTheTypeOfTheEntryStillWaiting) {
  LoadMissions({Mission("M_Done"), Mission("M_Open")});
  Status(0).passes = 1;
  // This entry comes first but its time ended when M_Done was passed, so the search must go on to
  // the second one and answer 6.
  CGiftRequirementTable::Add(Entry(9, 4, 99, nullptr, "M_Done"));
  CGiftRequirementTable::Add(Entry(9, 6, 99, nullptr, "M_Open"));
  StoryProvider story;
  const GiftPed wants{9, false, 0}, other{8, false, 0};
  int16_t kind = -1;
  // The cast goes through void because GiftPed and CPed are unrelated types. The pointer is used
  // as a handle that the ped hooks above understand.
  auto* ped = static_cast<CPed*>(static_cast<void*>(const_cast<GiftPed*>(&wants)));
  ASSERT_TRUE(story.FutureGift(ped, &kind));
  EXPECT_EQ(kind, 6);
  ped = static_cast<CPed*>(static_cast<void*>(const_cast<GiftPed*>(&other)));
  EXPECT_FALSE(story.FutureGift(ped, &kind));
  EXPECT_FALSE(story.FutureGift(nullptr, &kind));
}

TEST_F(GiftRequirementTest, GiftTypesFollowSexAttitudeAndTheArtClass) {
  LoadMissions({Mission("C_Art_5")});
  CGiftRequirementTable::Add(Entry(1, 2));
  CGiftRequirementTable::Add(Entry(2, 23));
  // Gift type 2 goes to a male ped with an attitude of at least 3 and to a female one even at 0.
  // Type 23 is refused at attitude 3 for both and given to a male ped at 4. Entry 0 is the one for
  // model 1 and entry 1 the one for model 2.
  const struct {
    GiftPed ped;
    int32_t found;
  } cases[] = {{{1, false, 2}, -1}, {{1, false, 3}, 0}, {{1, false, 4}, 0}, {{1, true, 0}, 0},
               {{2, false, 3}, -1}, {{2, true, 3}, -1}, {{2, false, 4}, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(CGiftRequirementTable::FindEntryForPed(&c.ped), c.found)
        << c.ped.model << " " << c.ped.female << " " << c.ped.attitude;
  EXPECT_EQ(CGiftRequirementTable::Entry(0)->giftType, 2);
  // Completing C_Art_5 changes what the female ped wants. The search rewrites the type in the
  // table's own entry, so looking for an entry is not a pure read: the type is 2 before this call
  // and 0 after it.
  Status(0).flags |= kMissionMarkedCompleted;
  const GiftPed girl{1, true, 0};
  EXPECT_EQ(CGiftRequirementTable::FindEntryForPed(&girl), 0);
  EXPECT_EQ(CGiftRequirementTable::Entry(0)->giftType, 0) << "rewritten for good";
}

TEST_F(GiftRequirementTest, FutureEntriesWaitForAMissionAndUsedOnesAreDone) {
  LoadMissions({Mission("M_Done"), Mission("M_Open")});
  Status(0).passes = 1;
  // Entry 0 is not a future one, since its required mission is already passed. Entry 1 is over,
  // and entry 2 still waits for M_Open, so the search gives 2.
  CGiftRequirementTable::Add(Entry(3, 1, 99, "M_Done", "M_Open"));  // required passed
  CGiftRequirementTable::Add(Entry(3, 1, 99, nullptr, "M_Done"));   // its time is over
  CGiftRequirementTable::Add(Entry(3, 1, 99, nullptr, nullptr, "M_Open", false));
  const GiftPed ped{3, false, 0};
  EXPECT_EQ(CGiftRequirementTable::FindFutureEntryForPed(&ped), 2);
  // Marks the entry as used. It may not be repeated, so nothing is left to wait for.
  CGiftRequirementTable::UseCount(2) = 1;
  EXPECT_EQ(CGiftRequirementTable::FindFutureEntryForPed(&ped), -1) << "used and not repeatable";
  for (int i = CGiftRequirementTable::Count(); i < kGiftRequirements; ++i)
    EXPECT_TRUE(CGiftRequirementTable::Add(Entry(4, 1)));
  EXPECT_FALSE(CGiftRequirementTable::Add(Entry(4, 1))) << "the table holds 64";
}

// The mission commands as a script calls them, over the same manager.
class MissionCommandsTest : public MissionMgrTest {
 protected:
  using Arg = std::variant<double, const char*, bool>;
  void SetUp() override {
    MissionMgrTest::SetUp();
    // A bare state without the Lua libraries is enough, because the commands are called as C
    // functions and no script is run.
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    // The day commands change this static counter, which the base fixture does not put back.
    CSchoolPeriodSchedule::s_dayCounter = 0;
    CGiftRequirementTable::Reset();
    MissionMgrTest::TearDown();
  }
  // Runs a command; how many results it gave, the first left on the stack.
  int Run(int (*command)(lua_State*), std::initializer_list<Arg> args = {}) {
    // Leftovers of the last command would be read as arguments, so the stack is emptied first.
    lua_settop(L, 0);
    for (const Arg& a : args) {
      if (const double* d = std::get_if<double>(&a)) lua_pushnumber(L, *d);
      if (const char* const* t = std::get_if<const char*>(&a)) lua_pushstring(L, *t);
      if (const bool* b = std::get_if<bool>(&a)) lua_pushboolean(L, *b);
    }
    const int base = lua_gettop(L);
    const int n = command(L);
    // Cuts the stack to the arguments and the first result, so that index -1 is that result even
    // if a command gives several. With no result the arguments stay on top, so check the count
    // before reading.
    lua_settop(L, base + (n > 0 ? 1 : 0));
    return n;
  }
  // Expects exactly one result, so a command that returns nothing fails here and its argument is
  // not mistaken for the answer.
  double Number(int (*command)(lua_State*), std::initializer_list<Arg> args = {}) {
    EXPECT_EQ(Run(command, args), 1);
    return lua_tonumber(L, -1);
  }
  bool Bool(int (*command)(lua_State*), std::initializer_list<Arg> args = {}) {
    EXPECT_EQ(Run(command, args), 1);
    return lua_toboolean(L, -1) != 0;
  }
  // Puts a mission into a slot as if it were running, with no start sequence: no fade, script call
  // or attempt is recorded. The commands can then be tested on a slot in a known state, and the
  // counts in g_seen come from them alone.
  void StartRunning(CMissionSlot& slot, int mission) {
    slot.Clear();
    slot.controller = CMissionMgr::GetController(CMissionMgr::FindController(-1));
    slot.mission = mission;
    slot.state = kSlotRunning;
  }
  lua_State* L = nullptr;
  // The missions' HUD fake stays: it records the completion messages.
  ScopedService<ShellService> shell_;
};

TEST_F(MissionCommandsTest, MissionsAreFoundByNameAndUnknownNamesAreNoMission) {
  LoadMissions({Mission("1_02"), Mission("1_03")});
  EXPECT_EQ(Number(ScriptCmd_MissionGetIndex, {"1_03"}), 1);
  EXPECT_EQ(Number(ScriptCmd_MissionGetIndex, {"none"}), -1);
  EXPECT_EQ(Run(ScriptCmd_MissionGetIndex, {3.0}), 0) << "no result for a number";
  EXPECT_EQ(Number(ScriptCmd_GetMissionCount), 2);
  Run(ScriptCmd_MissionGetName, {7.0});
  EXPECT_STREQ(lua_tostring(L, -1), "1_02") << "out of range reads record 0";
  // Two passes of the same mission raise its own count to 2 but the total to 1, because the total
  // counts missions.
  for (int i = 0; i < 2; ++i) Run(ScriptCmd_MissionSuccessCountInc, {"1_03"});
  Run(ScriptCmd_MissionAttemptCountInc, {"1_03"});
  // An unknown name must be ignored and not fall back to record 0, as reading a name by index
  // does.
  Run(ScriptCmd_MissionSuccessCountInc, {"none"});
  EXPECT_EQ(Number(ScriptCmd_GetMissionSuccessCount, {"1_03"}), 2);
  EXPECT_EQ(Number(ScriptCmd_GetMissionAttemptCount, {"1_03"}), 1);
  EXPECT_EQ(Number(ScriptCmd_GetTotalMissionSuccessCount), 1);
  EXPECT_TRUE(Bool(ScriptCmd_IsMissionCompleated, {"1_03"}));
  EXPECT_FALSE(Bool(ScriptCmd_IsMissionCompleated, {"none"}));
  EXPECT_EQ(Number(ScriptCmd_GetMissionSuccessCount, {"none"}), 0);
  // Writes the count alone. The total stays at 1, although two missions now have passes.
  Run(ScriptCmd_SetMissionSuccessCount, {"1_02", 4.0});
  EXPECT_EQ(Status(0).passes, 4);
  EXPECT_EQ(Number(ScriptCmd_GetTotalMissionSuccessCount), 1) << "setting does not recount";
  Run(ScriptCmd_MissionForceCompleted, {"1_02"});
  EXPECT_TRUE(Status(0).flags & kMissionMarkedCompleted);
}

TEST_F(MissionCommandsTest, FailingTheMainMissionTakesTheConcurrentOneQuietly) {
  LoadMissions({Mission("1_02"), Mission("Side", 5)});
  StartRunning(Primary(), 0);
  StartRunning(Secondary(), 1);
  EXPECT_TRUE(Bool(ScriptCmd_MissionActiveSpecific, {"1_02"}));
  EXPECT_TRUE(Bool(ScriptCmd_MissionActiveSpecific2, {"Side"}));
  EXPECT_FALSE(Bool(ScriptCmd_MissionActiveSpecific, {"Side"}));
  // The arguments are no fade, show a message, and the message's text. Both slots end, but just
  // one message may appear, the main mission's.
  Run(ScriptCmd_MissionFail, {false, true, "M_WHY"});
  EXPECT_EQ(Primary().state, kSlotEnded);
  EXPECT_EQ(Secondary().state, kSlotEnded);
  EXPECT_TRUE(Primary().alreadyFaded) << "no fade: the end goes on without waiting";
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"M_FAIL:M_WHY"}));
  EXPECT_EQ(Run(ScriptCmd_MissionGetCurrentName), 1);
  // The concurrent mission ends without an outcome of its own: no fade in.
  EXPECT_TRUE(Secondary().quietEnd);
  // Cleared here so that a fade in caused by the secondary slot's own ending would be counted
  // alone.
  g_seen.fadesIn = 0;
  Settle(Secondary());
  EXPECT_FALSE(Secondary().Runs()) << "ended all the way";
  EXPECT_EQ(g_seen.fadesIn, 0);
  EXPECT_FALSE(Secondary().quietEnd) << "cleared with the slot";
}

TEST_F(MissionCommandsTest, AConcurrentMissionStopsTheClockOnlyInTheTiredPeriod) {
  LoadMissions({Mission("Main"), Mission("Side", kMissionKindConcurrent)});
  // The rows are written straight into the schedule: lunch from 12:00 to 13:00 and the tired
  // period from 20:00 to 23:00. The schedule is static, so its count goes back to 0 at the end of
  // the test.
  CSchoolPeriodSchedule::s_periods[0] = {"PER_LUNCH", nullptr, nullptr, 12, 0, 13, 0, 0};
  CSchoolPeriodSchedule::s_periods[1] = {"PER_TIRED", nullptr, nullptr, 20, 0, 23, 0, 3};
  CSchoolPeriodSchedule::s_count = 2;
  StoryProvider story;
  struct Case {
    int mission, hour;
    bool stops;
  };
  // Side stops the clock at 21:30 but not at 12:30. Main does not stop it at 21:30 either, since
  // the period matters for concurrent missions and its own record does not ask for it.
  for (const Case c : {Case{1, 21, true}, Case{1, 12, false}, Case{0, 21, false}}) {
    // Both slots are emptied for each case, or the mission of the case before would still be
    // running in the other slot.
    Primary().Clear();
    Secondary().Clear();
    StartRunning(c.mission == 1 ? Secondary() : Primary(), c.mission);
    CGameClock::SetTime(c.hour, 30);
    EXPECT_EQ(story.MissionStopsClock(), c.stops) << "mission " << c.mission << " at " << c.hour;
  }
  CSchoolPeriodSchedule::s_count = 0;
}

TEST_F(MissionCommandsTest, SucceedingFadesOutAndShowsThePass) {
  LoadMissions({Mission("1_02")});
  // With no mission running the command must do nothing, neither show a message nor fail.
  Run(ScriptCmd_MissionSucceed);
  EXPECT_TRUE(g_seen.messages.empty()) << "no mission runs";
  StartRunning(Primary(), 0);
  Run(ScriptCmd_MissionGetCurrentName);
  EXPECT_STREQ(lua_tostring(L, -1), "1_02");
  // Called without arguments it does both: it fades out and shows the pass message, here with no
  // text.
  Run(ScriptCmd_MissionSucceed);
  EXPECT_EQ(Primary().state, kSlotEnding);
  EXPECT_TRUE(Primary().passed);
  EXPECT_EQ(g_seen.fadesOut, 1);
  EXPECT_EQ(g_seen.messages, (std::vector<std::string>{"M_PASS:"}));
}

TEST_F(MissionCommandsTest, SucceedReadsFadeFirstMessageThirdAndTheTextFifth) {
  LoadMissions({Mission("1_02")});
  struct Case {
    std::vector<Arg> args;
    int fades;
    std::vector<std::string> messages;
  };
  // A missing argument counts as true: one argument is enough to turn off the fade, and the
  // message still appears unless the third is false. The number in fourth place has no effect on
  // what is checked here. Without a fade the slot is marked as already faded, so its end does not
  // wait for one.
  const Case cases[] = {
      {{false}, 0, {"M_PASS:"}},
      {{true, false}, 1, {"M_PASS:"}},  // the second argument is ignored
      {{true, true, false}, 1, {}},
      {{false, true, true, 50.0}, 0, {"M_PASS:"}},
      {{true, false, true, 50.0, "R_CASH"}, 1, {"M_PASS:R_CASH"}},
  };
  for (const Case& c : cases) {
    g_seen = Seen{};
    StartRunning(Primary(), 0);
    lua_settop(L, 0);
    // Run takes an initializer list, which cannot be made from a vector, so the arguments are
    // pushed here in the same way.
    for (const Arg& a : c.args) {
      if (const double* d = std::get_if<double>(&a)) lua_pushnumber(L, *d);
      if (const char* const* t = std::get_if<const char*>(&a)) lua_pushstring(L, *t);
      if (const bool* b = std::get_if<bool>(&a)) lua_pushboolean(L, *b);
    }
    ScriptCmd_MissionSucceed(L);
    EXPECT_EQ(g_seen.fadesOut, c.fades) << c.args.size() << " arguments";
    EXPECT_EQ(Primary().alreadyFaded, c.fades == 0) << c.args.size() << " arguments";
    EXPECT_EQ(g_seen.messages, c.messages) << c.args.size() << " arguments";
  }
}

TEST_F(MissionCommandsTest, TheExitQuestionAndTheSlotFlags) {
  LoadMissions({Mission("1_02")});
  // The response is 1 when there is nothing to leave and -1 while the question has not been asked,
  // so a script can tell waiting from going ahead.
  EXPECT_EQ(Number(ScriptCmd_MissionGetUserStartResponse), 1) << "no mission to leave";
  StartRunning(Primary(), 0);
  EXPECT_EQ(Number(ScriptCmd_MissionGetUserStartResponse), -1) << "not asked yet";
  EXPECT_FALSE(Bool(ScriptCmd_MissionAskUserToStart)) << "asking opens the question";
  EXPECT_TRUE(Primary().exitQuestionOpen);
  Run(ScriptCmd_MissionAllowConcurrentMissions, {true});
  EXPECT_TRUE(Primary().concurrentAllowed);
  Run(ScriptCmd_MissionDontFadeIn);
  Run(ScriptCmd_MissionDontFadeInAfterCompetion);
  EXPECT_TRUE(Primary().noFadeInAtStart && Primary().noFadeInAtEnd);
  // With an empty slot the command is ignored; a flag set now would otherwise be waiting for the
  // next mission.
  Primary().Clear();
  Run(ScriptCmd_MissionAllowConcurrentMissions, {true});
  EXPECT_FALSE(Primary().concurrentAllowed) << "no mission: nothing changes";
}

TEST_F(MissionCommandsTest, DaysGiftsAndTheShellsSwitches) {
  LoadMissions({Mission("1_02")});
  Run(ScriptCmd_SetCurrentDay, {5.0});
  EXPECT_EQ(Number(ScriptCmd_GetCurrentDay, {false}), 0);
  Run(ScriptCmd_SetCurrentDay, {4.0});
  EXPECT_EQ(Number(ScriptCmd_GetCurrentDay, {true}), 4);
  // The number in fourth place stands where a mission's name could be and is stored as no mission,
  // not turned into text and hashed. The chance of 50 is read from the sixth place.
  Run(ScriptCmd_PedModelCreateGiftRequirement, {12.0, 3.0, "1_02", 7.0, true, 50.0});
  ASSERT_EQ(CGiftRequirementTable::Count(), 1);
  const GiftRequirement& e = *CGiftRequirementTable::Entry(0);
  EXPECT_EQ(e.model, 12);
  EXPECT_EQ(e.requiredMission, ComputeNameHash("1_02"));
  EXPECT_EQ(e.beforeMission, 0u) << "not a string: no mission";
  EXPECT_EQ(e.alsoRequiredMission, 0u);
  EXPECT_EQ(e.chance, 50);
  Run(ScriptCmd_ResetGiftRequirements);
  EXPECT_EQ(CGiftRequirementTable::Count(), 0);
  EXPECT_FALSE(Bool(ScriptCmd_GameRestarted)) << "no shell: false";
  // A class defined inside a function cannot use its automatic variables, so the flag is static.
  // It is assigned separately because a static would keep its old value if the test were run again
  // in the same process.
  static bool restarted;
  restarted = true;
  struct RestartingShell : ShellService {
    bool TakeGameRestarted() override {
      const bool was = restarted;
      restarted = false;
      return was;
    }
  } shell;
  ScopedService<ShellService> guard{&shell};
  EXPECT_TRUE(Bool(ScriptCmd_GameRestarted));
  EXPECT_FALSE(Bool(ScriptCmd_GameRestarted)) << "true once";
  // A path that leads to no node gives false, while stopping the controller answers true even
  // though no mission was started here.
  EXPECT_FALSE(Bool(ScriptCmd_MissionPlayActionNode, {"/Global/NoSuch"}));
  EXPECT_TRUE(Bool(ScriptCmd_MissionStopActionController));
}

}  // namespace
