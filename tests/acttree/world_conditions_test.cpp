// World, clothing, mission, mode and audio conditions against a stand-in
// world, wardrobe, mission manager, presentation and audio.
#include <gtest/gtest.h>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/core/tree_body.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/support/scoped_service.h"

using cond_test::F;
using cond_test::KindCase;
using cond_test::Scene;
using cond_test::Words;

namespace {
// Evaluates condition records, made by kind name from raw bytes or words, against fake services
// that all read one global world. A case names the kind, gives its record, changes a few world
// fields and states the expected answer. The world and the game clock have to be reset between
// cases, since each setup only adds to what is there. Two further tests check what a record
// remembers between evaluations and what conditions answer when no service is installed. The slot
// below is one entry of that world's clothing, with signed style and warmth.
struct WornSlot {
  HashID piece = 0;
  int8_t style = 0;
  int8_t warmth = 0;
  uint8_t flags = 0;
};
// The defaults describe a world where nothing is happening, so a case without a setup doubles as
// the negative test. Mission indices use -1 for none because 0 would be a valid index.
struct StandInWorld {
  bool daytime = false;
  int32_t chapter = 0;
  int32_t weather = 0;
  int32_t area = 0;  // 0 is the exterior
  HashID outfit = 0;
  WornSlot worn[6];
  int32_t slotState[2] = {0, 0};
  int32_t slotMission[2] = {-1, -1};
  int32_t total = 0;
  uint16_t successes = 0;
  uint32_t statusFlags = 0;
  int32_t running = -1;
  // The default 2 is the answer under which a secondary mission may play, and the case that sets 1
  // expects a refusal.
  int32_t exitAnswer = 2;
  bool canLaunch = false, inClass = false;
  bool ambient = false, mission = false, truants = false;
  bool tagWaiting = false, tagDrawing = false;
  float tagProgress = 0.0f;
  bool nis = false, cutscene = false;
  bool frontEnd = false;
  uint32_t frontEndChanged = 0;
  int32_t cutsceneStream = 0;
  bool music = false;
  int32_t speechChannel = 0;
  bool speechIdle[2] = {false, false};
  // Counts searches by key, which lets a test prove that a record looks its mission up once and
  // then keeps the result.
  int findCalls = 0;
} g_w;

// Arbitrary distinct keys. Only the run key resolves to a mission, with index 4; other keys give
// -1.
constexpr HashID kRunKey = 0x5150, kOutfitKey = 0xabc, kCapKey = 0xca9;

// The clock, seasons, weather, areas, attitude modes and the player's clothes of the stand-in
// world.
struct FakeClock : GameplayService {
  bool IsDaytime() override { return g_w.daytime; }
  bool CurrentChapterKnown(int32_t* c) override {
    *c = g_w.chapter;
    return true;
  }
  bool CurrentWeatherType(int32_t* t) override {
    *t = g_w.weather;
    return true;
  }
};
struct FakeAreas : WorldService {
  bool CurrentAreaKnown(int32_t* a) override {
    *a = g_w.area;
    return true;
  }
  bool IsExteriorArea(int32_t a) override { return a == 0; }
};
struct FakeModes : AIService {
  bool RumbleAmbient() override { return g_w.ambient; }
  bool RumbleMission() override { return g_w.mission; }
  bool IgnoreTruants() override { return g_w.truants; }
};
struct FakeWardrobe : PedService {
  // The outfit defaults to 0, so without the zero test key 0 would count as worn on an undressed
  // player.
  bool IsWearingOutfit(HashID k) override { return k != 0 && k == g_w.outfit; }
  // The slot indexes the array directly and must lie in 0 to 5. The Clothing case with slot 6
  // relies on the condition turning that slot away before it asks.
  bool WornPiece(int32_t slot, HashID* piece, int8_t* style, int8_t* warmth,
                 uint8_t* flags) override {
    const WornSlot& s = g_w.worn[slot];
    *piece = s.piece;
    *style = s.style;
    *warmth = s.warmth;
    *flags = s.flags;
    return true;
  }
  // Sums the signed warmth of all six slots, so a piece can lower the total. The clothes used
  // below give 2 + 5 - 1 = 6.
  bool WornWarmth(int32_t* total) override {
    *total = 0;
    for (const WornSlot& s : g_w.worn) *total += s.warmth;
    return true;
  }
};

struct FakeStory : StoryService {
  // The state is written whether or not the slot holds a mission; the return value tells the
  // caller if it means anything.
  bool SlotMissionState(int32_t slot, int32_t* state) override {
    *state = g_w.slotState[slot];
    return g_w.slotMission[slot] >= 0;
  }
  bool AnyMissionActive() override { return g_w.slotMission[0] >= 0 || g_w.slotMission[1] >= 0; }
  int32_t FindMission(HashID k) override {
    ++g_w.findCalls;
    return k == kRunKey ? 4 : -1;
  }
  // An empty slot holds -1 and a failed lookup also gives -1. Without the lower bound, an unknown
  // mission would appear to run in every empty slot.
  bool SlotRunsMission(int32_t slot, int32_t i) override {
    return i >= 0 && g_w.slotMission[slot] == i;
  }
  bool TotalSuccessCount(int32_t* count) override {
    *count = g_w.total;
    return true;
  }
  // Knows the one index that FindMission can return and leaves the outputs untouched for others,
  // so callers must check the result before reading them.
  bool MissionStatus(int32_t i, uint16_t* s, uint32_t* f) override {
    if (i != 4) return false;
    *s = g_w.successes;
    *f = g_w.statusFlags;
    return true;
  }
  bool AskExitMission(bool, int32_t* answer) override {
    *answer = g_w.exitAnswer;
    return true;
  }
  bool CanLaunchMission() override { return g_w.canLaunch; }
  bool ClassMissionActive() override { return g_w.inClass; }
  bool IsMissionRunning(int32_t i) override { return i == g_w.running; }
  bool CutsceneRunning() override { return g_w.cutscene; }
};

struct FakeTags : MinigameService {
  bool TagWaiting() override { return g_w.tagWaiting; }
  // Progress is written even when nobody is drawing, and the return value alone says whether
  // drawing is under way.
  bool TagDrawing(float* progress) override {
    *progress = g_w.tagProgress;
    return g_w.tagDrawing;
  }
};

struct FakeScript : ScriptService {
  bool NisActive() override { return g_w.nis; }
};

struct FakeFrontEnd : HudService {
  // True means the question was answered. Whether the front end is open comes back through the
  // pointer, together with the game time in milliseconds at which that last changed.
  bool FrontEndActive(bool* active, uint32_t* changed) override {
    *changed = g_w.frontEndChanged;
    *active = g_w.frontEnd;
    return true;
  }
};

struct FakeAudio : AudioService {
  int32_t CutsceneStreamState() override { return g_w.cutsceneStream; }
  bool MusicPreloadReady() override { return g_w.music; }
  bool IsBankLoaded(const char* name) override { return std::string(name) == "Loaded.bnk"; }
  int32_t CurrentSpeechChannel() override { return g_w.speechChannel; }
  // Checks the range itself, so a caller may ask about a channel number outside 0 and 1 and gets
  // false.
  bool SpeechChannelIdle(int32_t i) override { return i >= 0 && i < 2 && g_w.speechIdle[i]; }
};

// Each fake is declared before the guard that takes its address, so it is built first and
// destroyed last. Keep that order when adding a service.
class WorldConditionTest : public ::testing::Test {
 protected:
  FakeClock clock_;
  FakeAreas areas_;
  FakeModes modes_;
  FakeWardrobe wardrobe_;
  ScopedService<GameplayService> clockGuard_{&clock_};
  ScopedService<WorldService> areasGuard_{&areas_};
  ScopedService<AIService> modesGuard_{&modes_};
  ScopedService<PedService> wardrobeGuard_{&wardrobe_};
  FakeStory story_;
  FakeTags tags_;
  FakeScript script_;
  FakeFrontEnd frontEnd_;
  FakeAudio audio_;
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<MinigameService> tagsGuard_{&tags_};
  ScopedService<ScriptService> scriptGuard_{&script_};
  ScopedService<HudService> frontEndGuard_{&frontEnd_};
  ScopedService<AudioService> audioGuard_{&audio_};
  // The game clock is the frame timer's: put back as it was found.
  void SetUp() override {
    savedNowMs_ = CFrameTimer::m_gameTimeMs;
    Reset();
  }
  void TearDown() override { CFrameTimer::m_gameTimeMs = savedNowMs_; }
  // Static so that it can be handed to RunKindCases as a plain function. The night case has no
  // setup and follows the daytime one, so it only holds if the flag is cleared between them. The
  // clock is zeroed too because some front end cases move it.
  static void Reset() {
    g_w = StandInWorld{};
    CFrameTimer::m_gameTimeMs = 0;
  }
  uint32_t savedNowMs_ = 0;
  void Run(const std::vector<KindCase>& cases) { cond_test::RunKindCases(cases, Reset); }
};

// Adapts a setup that changes the world to the form a case expects, which receives a scene. It
// takes a function pointer, so the lambdas passed in must not capture anything.
auto With(void (*f)(StandInWorld&)) {
  return [f](Scene&) { f(g_w); };
}
}  // namespace

// The first Season word restricts the test to exterior areas and the second is the season wanted.
// Chapters 2 and 6 match seasons 2 and 0, while chapter 9 is refused even for season 0, so a
// chapter out of range does not fall back to a default season.
TEST_F(WorldConditionTest, ClockSeasonWeatherAndArea) {
  Run({
      {"daytime", "IsDayTime", {}, With([](StandInWorld& w) { w.daytime = true; }), true},
      {"night", "IsDayTime", {}, nullptr, false},
      {"winter outdoors in chapter 2", "Season", Words({1, 2}),
       With([](StandInWorld& w) { w.chapter = 2; }), true},
      {"outdoors only fails in an interior", "Season", Words({1, 2}), With([](StandInWorld& w) {
         // Area 5 is not the exterior, so the right chapter alone is not enough here. The next
         // case keeps the same world and clears the first word, which makes it pass.
         w.chapter = 2;
         w.area = 5;
       }),
       false},
      {"any area in chapter 2", "Season", Words({0, 2}), With([](StandInWorld& w) {
         w.chapter = 2;
         w.area = 5;
       }),
       true},
      {"chapter 6 has season 0", "Season", Words({0, 0}),
       With([](StandInWorld& w) { w.chapter = 6; }), true},
      {"chapter 3 is not winter", "Season", Words({0, 2}),
       With([](StandInWorld& w) { w.chapter = 3; }), false},
      {"chapter out of range", "Season", Words({0, 0}),
       With([](StandInWorld& w) { w.chapter = 9; }), false},
      {"rain", "CheckWeather", Words({3}), With([](StandInWorld& w) { w.weather = 3; }), true},
      {"not rain", "CheckWeather", Words({3}), nullptr, false},
      {"area 14", "VisibleArea", Words({14}), With([](StandInWorld& w) { w.area = 14; }), true},
      {"another area", "VisibleArea", Words({14}), nullptr, false},
  });
}

// Only slots 0, 1 and 4 are filled, each with its own style and warmth, so a case that reads the
// wrong slot gives the wrong answer.
TEST_F(WorldConditionTest, Clothing) {
  auto dressed = [](StandInWorld& w) {
    w.outfit = kOutfitKey;
    // The last value sets the bit that the kiss condition looks for in the first slot.
    w.worn[0] = {kCapKey, 3, 2, 0x08};
    // A negative style checks sign handling: the record stores -2 as a 32-bit word, while the worn
    // piece holds it in 8 bits, and the two must still compare equal.
    w.worn[1] = {0x100, -2, 5, 0};
    // Style 7 exists only here. A search over any slot finds it although the record names slot 1,
    // and the search limited to slot 1 does not.
    w.worn[4] = {0x400, 7, -1, 0};
  };
  // A non-zero outfit key in the third Clothing word settles the answer, so the piece 0x12345,
  // which is not worn, does no harm. In the warmth cases the first word picks the comparison: with
  // a total of 6 against 6, word 5 passes as at least and word 3 fails as greater than.
  Run({
      {"in the outfit", "PedIsInOutfit", Words({kOutfitKey}), With(dressed), true},
      {"another outfit", "PedIsInOutfit", Words({0x999}), With(dressed), false},
      {"outfit key decides over the piece", "Clothing", Words({0, 0x12345, kOutfitKey}),
       With(dressed), true},
      {"cap worn in slot 0", "Clothing", Words({0, kCapKey, 0}), With(dressed), true},
      {"cap not worn in slot 1", "Clothing", Words({1, kCapKey, 0}), With(dressed), false},
      {"slot out of range", "Clothing", Words({6, 0, 0}), With(dressed), false},
      {"any slot has style 7", "ClothingStyle", Words({7, 1, 1}), With(dressed), true},
      {"no slot has style 9", "ClothingStyle", Words({9, 1, 1}), With(dressed), false},
      {"signed style -2 in slot 1", "ClothingStyle", Words({static_cast<uint32_t>(-2), 1, 0}),
       With(dressed), true},
      {"only the given slot", "ClothingStyle", Words({7, 1, 0}), With(dressed), false},
      {"warmth 6 >= 6", "ClothingWarmthFactor", Words({5, 6}), With(dressed), true},
      {"warmth 6 > 6", "ClothingWarmthFactor", Words({3, 6}), With(dressed), false},
      {"kiss bit of the first slot", "ClothingSpecialKiss", {}, With(dressed), true},
      {"no kiss bit", "ClothingSpecialKiss", {}, nullptr, false},
  });
}

// The third MissionSuccessCount word is the mission key, where 0 means the total over missions.
// The fourth is the record's lookup cache, and -2 marks it as not looked up yet.
TEST_F(WorldConditionTest, Missions) {
  auto running4 = [](StandInWorld& w) {
    // Uses the second slot and leaves the first empty, so a condition that looked only at slot 0
    // would fail these cases.
    w.slotMission[1] = 4;
    w.slotState[1] = 3;
  };
  Run({
      {"secondary slot runs a mission", "IsMissionActive", {}, With(running4), true},
      {"state 11 is not active",
       "IsMissionActive",
       {},
       With([](StandInWorld& w) {
         // The slot does hold mission 4, so the refusal comes from state 11 alone.
         w.slotMission[0] = 4;
         w.slotState[0] = 11;
       }),
       false},
      {"no mission", "IsMissionActive", {}, nullptr, false},
      {"on any mission", "OnMission", Words({0}), With(running4), true},
      {"on the named mission", "OnMission", Words({kRunKey}), With(running4), true},
      {"not on an unknown mission", "OnMission", Words({0x1}), With(running4), false},
      {"total successes 3 <= 4", "MissionSuccessCount", Words({4, 4, 0, static_cast<uint32_t>(-2)}),
       With([](StandInWorld& w) { w.total = 3; }), true},
      {"named mission's successes 5 <= 4", "MissionSuccessCount",
       Words({4, 4, kRunKey, static_cast<uint32_t>(-2)}), With([](StandInWorld& w) {
         // The two counts disagree on purpose. A total of 1 would satisfy the limit of 4, so the
         // expected false shows that the named mission's 5 was used.
         w.total = 1;
         w.successes = 5;
       }),
       false},
      {"unknown mission counts 0", "MissionSuccessCount",
       Words({0, 0, 0x1, static_cast<uint32_t>(-2)}), With([](StandInWorld& w) { w.total = 9; }),
       true},
      {"no exitable mission", "CanSecondaryMissionPlay", Words({2, 0}), nullptr, true},
      {"an exitable mission", "CanSecondaryMissionPlay", Words({2, 1}),
       With([](StandInWorld& w) { w.exitAnswer = 1; }), false},
      {"can launch",
       "MissionCanLaunch",
       {},
       With([](StandInWorld& w) { w.canLaunch = true; }),
       true},
      {"cannot launch", "MissionCanLaunch", {}, nullptr, false},
      {"in class", "MissionInClass", {}, With([](StandInWorld& w) { w.inClass = true; }), true},
      {"available", "MissionAvailable", Words({kRunKey}),
       With([](StandInWorld& w) { w.statusFlags = 1; }), true},
      {"available but running", "MissionAvailable", Words({kRunKey}), With([](StandInWorld& w) {
         // Index 4 is what the run key resolves to. The availability flag is still set, so only
         // the running mission turns the answer to false.
         w.statusFlags = 1;
         w.running = 4;
       }),
       false},
      {"not unlocked", "MissionAvailable", Words({kRunKey}), nullptr, false},
      {"key 0 is never available", "MissionAvailable", Words({0}),
       With([](StandInWorld& w) { w.statusFlags = 1; }), false},
  });
}

// The mode cases set one flag at a time, and the ambient kind is also tried with only the mission
// flag set, to show that the two are not mixed up. For the NIS kind, the first byte asks about an
// NIS and the second about a cutscene, so a running NIS that was not asked for gives false.
TEST_F(WorldConditionTest, ModesTaggingCutscenesAndFrontEnd) {
  Run({
      {"ambient rumble",
       "IsRumbleModeAmbient",
       {},
       With([](StandInWorld& w) { w.ambient = true; }),
       true},
      {"no ambient rumble",
       "IsRumbleModeAmbient",
       {},
       With([](StandInWorld& w) { w.mission = true; }),
       false},
      {"mission rumble",
       "IsRumbleModeMission",
       {},
       With([](StandInWorld& w) { w.mission = true; }),
       true},
      {"ignoring truants",
       "IsIgnoreTruants",
       {},
       With([](StandInWorld& w) { w.truants = true; }),
       true},
      {"tag waiting", "IsTagWaiting", {}, With([](StandInWorld& w) { w.tagWaiting = true; }), true},
      {"drawing starts at exactly 0",
       "IsTagDrawing",
       {},
       With([](StandInWorld& w) { w.tagDrawing = true; }),
       true},
      {"drawing under way",
       "IsTagDrawing",
       {},
       With([](StandInWorld& w) {
         // The flag stays on and only the progress differs from the case before. Any progress past
         // 0 ends the match, so the condition catches the start of drawing, not its whole length.
         w.tagDrawing = true;
         w.tagProgress = 0.01f;
       }),
       false},
      {"NIS asked and running",
       "IsNISorCutsceneRunning",
       {1, 0},
       With([](StandInWorld& w) { w.nis = true; }),
       true},
      {"NIS running but not asked",
       "IsNISorCutsceneRunning",
       {0, 1},
       With([](StandInWorld& w) { w.nis = true; }),
       false},
      {"cutscene running",
       "IsNISorCutsceneRunning",
       {0, 1},
       With([](StandInWorld& w) { w.cutscene = true; }),
       true},
      {"front end opened half a second ago",
       "FrontEndActive",
       {1, 1, 0, 0, 0, 0, 0x80, 0x3f},
       With([](StandInWorld& w) {
         // The change at 1000 is 500 ms old at time 1500 and counts as recent. The next case has
         // the same record and a clock at 3000, which makes the change 2000 ms old and too late.
         w.frontEnd = true;
         w.frontEndChanged = 1000;
         CFrameTimer::m_gameTimeMs = 1500;
       }),
       true},
      {"front end opened two seconds ago",
       "FrontEndActive",
       {1, 1, 0, 0, 0, 0, 0x80, 0x3f},
       With([](StandInWorld& w) {
         w.frontEnd = true;
         w.frontEndChanged = 1000;
         CFrameTimer::m_gameTimeMs = 3000;
       }),
       false},
      {"front end closed, only active asked",
       "FrontEndActive",
       {1, 0, 0, 0, 0, 0, 0x80, 0x3f},
       With([](StandInWorld& w) {
         // The change is just as recent as in the passing case, but the first record byte asks for
         // an open front end and this one is closed.
         w.frontEndChanged = 1000;
         CFrameTimer::m_gameTimeMs = 1500;
       }),
       false},
      {"front end just closed",
       "FrontEndActive",
       {0, 1, 0, 0, 0, 0, 0x80, 0x3f},
       With([](StandInWorld& w) {
         // With the first byte 0 the record asks for a closed front end, and the 500 ms age then
         // counts from the closing.
         w.frontEndChanged = 1000;
         CFrameTimer::m_gameTimeMs = 1500;
       }),
       true},
      {"speech: current channel idle",
       "IsSpeechStreamFree",
       {},
       With([](StandInWorld& w) {
         w.speechChannel = 1;
         w.speechIdle[1] = true;
       }),
       true},
      {"speech: the other channel idle",
       "IsSpeechStreamFree",
       {},
       With([](StandInWorld& w) {
         // The current channel 1 is busy and channel 0 is idle, so one idle channel is enough,
         // whichever is current.
         w.speechChannel = 1;
         w.speechIdle[0] = true;
       }),
       true},
      {"speech: both busy", "IsSpeechStreamFree", {}, nullptr, false},
      {"cutscene stream ready",
       "CutsceneSoundLoaded",
       {},
       With([](StandInWorld& w) { w.cutsceneStream = 7; }),
       true},
      {"cutscene stream loading",
       "CutsceneSoundLoaded",
       {},
       With([](StandInWorld& w) { w.cutsceneStream = 3; }),
       false},
      {"music ready",
       "IsMusicStreamLoaded",
       {},
       With([](StandInWorld& w) { w.music = true; }),
       true},
  });
}

// The record keeps its lookup and its counters between evaluations.
TEST_F(WorldConditionTest, RecordsRememberLookupsAndCount) {
  // The records below are built directly and not through RunKindCases, so the kinds have to be
  // registered here before they are made by name.
  cond_test::EnsureRegistered();
  Scene s;
  // The key 0x1 matches no mission and the cache word starts at -2. The first evaluation must
  // replace that with -1, or a failed lookup would be repeated on each of the three passes.
  cond_test::Stored count("MissionSuccessCount", Words({0, 0, 0x1, static_cast<uint32_t>(-2)}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(count.Evaluate(&s.context));
  EXPECT_EQ(g_w.findCalls, 1);  // -1 is cached too
  // Offset 16 in the record is the cache word that was given as -2 above.
  EXPECT_EQ(count.condition->Image().Get<int32_t>(16), -1);

  cond_test::Stored music("IsMusicStreamLoaded", {});
  // The music never becomes ready in this world. The record refuses 500 times, gives up waiting on
  // evaluation 501 and from then on keeps answering true.
  for (int i = 1; i <= 500; ++i) ASSERT_FALSE(music.Evaluate(&s.context)) << i;
  EXPECT_TRUE(music.Evaluate(&s.context));
  EXPECT_TRUE(music.Evaluate(&s.context));  // for good

  // A bank that never loads passes on its 101st evaluation, then 101 later.
  const char name[] = "Never.bnk";
  // The text starts at offset 1, because slot 0 stands for no name. Since sizeof counts the
  // terminating zero, the copied name stays terminated inside the body.
  std::vector<uint8_t> body(1 + sizeof name, 0);
  std::memcpy(body.data() + 1, name, sizeof name);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  cond_test::Stored bank("IsSoundBankLoaded", Words({TreeBody::TextSlot(1), 0}));
  // The record holds only a text slot, so it needs its tree body before the first evaluation to
  // find the bank's name.
  bank.condition->SetTreeBody(&tree);
  std::string passes;
  // Collects the number of each passing evaluation. Passes at 101 and at 202 show that the counter
  // starts again after a pass, unlike the music record, which stays true.
  for (int i = 1; i <= 202; ++i)
    if (bank.Evaluate(&s.context)) passes += std::to_string(i) + " ";
  EXPECT_EQ(passes, "101 202 ");

  // A loaded bank passes at once; a record without a name never waits on audio.
  const char loaded[] = "Loaded.bnk";
  std::vector<uint8_t> body2(1 + sizeof loaded, 0);
  std::memcpy(body2.data() + 1, loaded, sizeof loaded);
  TreeBody tree2(body2.data(), static_cast<uint32_t>(body2.size()));
  cond_test::Stored ready("IsSoundBankLoaded", Words({TreeBody::TextSlot(1), 0}));
  ready.condition->SetTreeBody(&tree2);
  EXPECT_TRUE(ready.Evaluate(&s.context));
  // Slot 0 names no bank, and no tree body is set either. The answer is false on the first
  // evaluation.
  cond_test::Stored unnamed("IsSoundBankLoaded", Words({0, 0}));
  EXPECT_FALSE(unnamed.Evaluate(&s.context));
}

// The empty guards replace the fixture's fakes for the length of this test, and each listed kind
// must then answer false. That includes kinds that pass in a quiet world, such as
// CanSecondaryMissionPlay, so a missing service is not treated as a world where nothing happens.
TEST_F(WorldConditionTest, EmptyHooksAnswerNo) {
  ScopedService<GameplayService> clock;
  ScopedService<WorldService> areas;
  ScopedService<AIService> modes;
  ScopedService<PedService> wardrobe;
  ScopedService<StoryService> story;
  ScopedService<MinigameService> tags;
  ScopedService<ScriptService> script;
  ScopedService<HudService> frontEnd;
  ScopedService<AudioService> audio;
  cond_test::EnsureRegistered();
  const char* kinds[] = {"IsDayTime",
                         "Season",
                         "CheckWeather",
                         "VisibleArea",
                         "PedIsInOutfit",
                         "Clothing",
                         "ClothingStyle",
                         "ClothingWarmthFactor",
                         "ClothingSpecialKiss",
                         "IsMissionActive",
                         "OnMission",
                         "MissionSuccessCount",
                         "CanSecondaryMissionPlay",
                         "MissionCanLaunch",
                         "MissionInClass",
                         "MissionAvailable",
                         "IsRumbleModeAmbient",
                         "IsRumbleModeMission",
                         "IsIgnoreTruants",
                         "IsTagWaiting",
                         "IsTagDrawing",
                         "IsNISorCutsceneRunning",
                         "FrontEndActive",
                         "CutsceneSoundLoaded",
                         "IsMusicStreamLoaded",
                         "IsSoundBankLoaded",
                         "IsSpeechStreamFree"};
  Scene s;
  for (const char* k : kinds) {
    // One set of four words serves all kinds, whatever part of it each one reads. Each record is
    // fresh and evaluated once, so the waiting kinds cannot reach the count at which they pass
    // without audio.
    cond_test::Stored c(k, Words({1, 1, 1, 1}));
    // Stops the test if a kind is not registered, since the evaluation on the next line needs the
    // condition to exist.
    ASSERT_TRUE(c.condition) << k;
    EXPECT_FALSE(c.Evaluate(&s.context)) << k;
  }
}
