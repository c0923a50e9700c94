/*
 * Runs FightCrowd::Update against fake ped, AI and story services, then checks the survey left in
 * Previous() and the shouts asked of the speech manager. A test fills peds_.watchers; NearbyPeds
 * turns an index into a handle, and CrowdFacts and the stimulus queries turn the handle back into
 * that index, so one Watcher record answers for both services. The fixture swaps the fight-watch
 * speech handler for a counter and fixes the time step and random seed, so shout counts repeat
 * from run to run.
 */
#include "audio/fight_crowd.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/speech/speech_manager.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"

namespace {

class Onlooker : public CEntity {
 public:
  void SetupLighting() override {}
};

// Peds are handles the crowd hands back to the services, never reads.
char g_handles[8];
// Handle i is the address of byte i of g_handles, so subtracting g_handles gives the index back.
// Watchers use 0 to 5, 6 is a fighter other than the player, and 7 is the player. No CPed lies
// there, so a handle must not be dereferenced.
CPed* Handle(int i) { return reinterpret_cast<CPed*>(&g_handles[i]); }

struct Watcher {
  bool cheering = false;
  bool voice = false;
  int32_t stimulus = -1;  // -1: none
  bool fromPlayer = false;
  CVector at;
};

// Holds at most six watchers: CrowdFacts hands out entities[i], and a seventh would also share
// handle 6 with the other fighter.
struct CrowdPeds : PedService {
  bool havePlayer = true;
  std::vector<Watcher> watchers;
  Onlooker entities[6];
  CPed* PlayerPed() override { return havePlayer ? Handle(7) : nullptr; }
  bool NearbyPeds(CPed*, CPed** out, int32_t max, int32_t* count) override {
    int32_t n = 0;
    // Stops at max so that out is not overrun; count reports the handles written, which can be
    // fewer than the watchers.
    for (size_t i = 0; i < watchers.size() && n < max; ++i) out[n++] = Handle(static_cast<int>(i));
    *count = n;
    return true;
  }
  bool CrowdFacts(CPed* ped, PedCrowdFacts* out) override {
    const int i = static_cast<int>(reinterpret_cast<char*>(ped) - g_handles);
    if (i < 0 || i >= static_cast<int>(watchers.size())) return false;
    out->entity = &entities[i];
    out->cheering = watchers[i].cheering;
    out->crowdVoice = watchers[i].voice;
    return true;
  }
};

struct CrowdAi : AIService {
  CrowdPeds* peds = nullptr;
  // Null covers both a handle outside the watchers and a watcher with stimulus -1, so the two
  // queries below answer false for either.
  const Watcher* Of(CPed* ped) {
    const int i = static_cast<int>(reinterpret_cast<char*>(ped) - g_handles);
    if (i < 0 || i >= static_cast<int>(peds->watchers.size())) return nullptr;
    const Watcher& w = peds->watchers[i];
    return w.stimulus < 0 ? nullptr : &w;
  }
  bool CurrentStimulusPeds(CPed* ped, int32_t* type, CPed** source, CPed** target) override {
    const Watcher* w = Of(ped);
    if (!w) return false;
    *type = w->stimulus;
    *source = w->fromPlayer ? Handle(7) : Handle(6);
    *target = nullptr;
    return true;
  }
  bool CurrentStimulusPlace(CPed* ped, CEntity**, CVector* at) override {
    const Watcher* w = Of(ped);
    if (!w) return false;
    *at = w->at;
    return true;
  }
};

struct CutsceneStory : StoryService {
  bool running = false;
  bool CutsceneRunning() override { return running; }
};

int g_shouts = 0;
CEntity* g_shouter = nullptr;
bool CountShout(CEntity* ped, CEntity*, SpeechRequest*) {
  ++g_shouts;
  g_shouter = ped;
  return false;
}

class FightCrowdTest : public ::testing::Test {
 protected:
  CrowdPeds peds_;
  CrowdAi ai_;
  CutsceneStory story_;
  // The guards are declared after the fakes, so they are destroyed first and no service is left
  // pointing at a dead fake.
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<StoryService> storyGuard_{&story_};
  FightCrowd crowd_;
  // Read while the fixture is constructed, before SetUp installs CountShout, so it holds the
  // handler TearDown must put back.
  SpeechHandler saved_ = cSNDSpeechManager::Get().Handler(kSpeechFightWatch);
  float savedStep_ = CFrameTimer::m_timeStep;

  void SetUp() override {
    ai_.peds = &peds_;
    g_shouts = 0;
    g_shouter = nullptr;
    cSNDSpeechManager::Get().SetHandler(kSpeechFightWatch, CountShout);
    CFrameTimer::m_timeStep = 1.0f;
    plat::CSRand(7);
  }
  void TearDown() override {
    cSNDSpeechManager::Get().SetHandler(kSpeechFightWatch, saved_);
    CFrameTimer::m_timeStep = savedStep_;
  }
};

TEST_F(FightCrowdTest, CheeringOnlookersAreCountedAndTheFirstFightFound) {
  // Watchers 0, 1 and 3 cheer, which gives 3. Watcher 0 is the first with stimulus 5, so its place
  // (1, 2, 3) is expected, not the (9, 9, 9) of watcher 1, whose stimulus comes from the player.
  peds_.watchers = {{true, false, 5, false, CVector(1, 2, 3)},
                    {true, false, 7, true, CVector(9, 9, 9)},
                    {false, false, 5, true, CVector(4, 4, 4)},
                    {true, false, -1, false, CVector()}};
  crowd_.Update();
  const FightSurvey& s = crowd_.Previous();
  EXPECT_EQ(s.cheering, 3) << "the one not cheering is not counted";
  EXPECT_EQ(s.cheeringSeen, 3);
  EXPECT_TRUE(s.fightFound);
  EXPECT_FLOAT_EQ(s.fightAt.x, 1.0f) << "the first fight stimulus gives the place";
  EXPECT_FLOAT_EQ(s.fightAt.z, 3.0f);
  EXPECT_TRUE(s.playersFightOrNone) << "a cheering ped watches the player's fight";
}

struct SurveyCase {
  const char* name;
  bool havePlayer;
  std::vector<Watcher> watchers;
  int32_t cheering;
  bool fightFound;
  bool playersFightOrNone;
};
void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }
class FightSurveyTest : public FightCrowdTest, public ::testing::WithParamInterface<SurveyCase> {};

TEST_P(FightSurveyTest, TheSurveyRecord) {
  const SurveyCase& c = GetParam();
  peds_.havePlayer = c.havePlayer;
  peds_.watchers = c.watchers;
  crowd_.Update();
  EXPECT_EQ(crowd_.Previous().cheering, c.cheering);
  EXPECT_EQ(crowd_.Previous().fightFound, c.fightFound);
  EXPECT_EQ(crowd_.Previous().playersFightOrNone, c.playersFightOrNone);
}

// The last two cases differ only in the stimulus: 5 sets fightFound and clears playersFightOrNone,
// 3 does neither. NoPlayer has a cheering watcher but expects 0, the same record as with nobody
// near.
INSTANTIATE_TEST_SUITE_P(
    Cases, FightSurveyTest,
    ::testing::Values(
        SurveyCase{"NoPlayer", false, {{true, false, 5, false, CVector()}}, 0, false, true},
        SurveyCase{"NobodyNear", true, {}, 0, false, true},
        SurveyCase{"AnotherFight", true, {{true, false, 5, false, CVector()}}, 1, true, false},
        SurveyCase{
            "CheeringAtNoFight", true, {{true, false, 3, false, CVector()}}, 1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// At a time step of 1 (50 frames a second) each voiced onlooker shouts about
// once in ten seconds; one without a voice never does.
TEST_F(FightCrowdTest, VoicedOnlookersShoutAboutOnceInTenSeconds) {
  peds_.watchers = {{true, true, 5, false, CVector()}, {true, false, 5, false, CVector()}};
  // 5000 updates at 50 a second are 100 seconds, so about ten shouts are expected; 4 and 25 leave
  // room for the random draw.
  for (int i = 0; i < 50 * 100; ++i) crowd_.Update();
  EXPECT_GE(g_shouts, 4);
  EXPECT_LE(g_shouts, 25);
  EXPECT_EQ(g_shouter, &peds_.entities[0]);
  EXPECT_EQ(crowd_.Shouts(), g_shouts);
}

TEST_F(FightCrowdTest, ATimeStepOfNothingShoutsNothingAndDrawsNoNumber) {
  peds_.watchers = {{true, true, 5, false, CVector()}};
  CFrameTimer::m_timeStep = 0.0f;
  // The generator is shared, so a draw that leads to no shout would still shift the numbers other
  // code gets. The survey itself must go on: one cheering ped is still counted.
  const uint32_t before = plat::CRandState();
  for (int i = 0; i < 1000; ++i) crowd_.Update();
  EXPECT_EQ(g_shouts, 0);
  EXPECT_EQ(plat::CRandState(), before);
  EXPECT_EQ(crowd_.Previous().cheering, 1);
}

TEST_F(FightCrowdTest, ACutsceneLeavesTheLastRecord) {
  peds_.watchers = {{true, false, 5, false, CVector()}};
  crowd_.Update();
  story_.running = true;
  // With the list emptied, a survey taken during the cutscene would read 0, so the 1 that remains
  // shows the record was left alone.
  peds_.watchers.clear();
  crowd_.Update();
  EXPECT_EQ(crowd_.Previous().cheering, 1);
  story_.running = false;
  crowd_.Update();
  EXPECT_EQ(crowd_.Previous().cheering, 0);
}

}  // namespace
