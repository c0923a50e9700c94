// What a bump between peds asks of the story: whether the pair holds a mission ped, whose voice
// is female, and the bumped wish handed to its speech handler.
#include <gtest/gtest.h>

#include "audio/speech/speech_events.h"
#include "audio/speech/speech_manager.h"
#include "peds/ped.h"
#include "services/ped_service.h"
#include "story/story_provider.h"
#include "tests/support/scoped_service.h"

namespace {

// Checks what StoryProvider answers when two peds bump: whether the pair counts as a mission pair,
// whether a voice is female, and who speaks to whom. RecordBump is set as the speech handler and
// writes its arguments to g_heard, while FemaleModels takes the place of the ped service. The
// speech manager and g_heard outlive a test, so SetUp resets both.
struct Heard {
  CEntity* speaker = nullptr;
  CEntity* other = nullptr;
  int calls = 0;
} g_heard;

bool RecordBump(CEntity* ped, CEntity* other, SpeechRequest*) {
  // The old count is read while the new record is built, so calls add up but the two peds are
  // those of the last bump.
  g_heard = {ped, other, g_heard.calls + 1};
  return false;
}

struct FemaleModels : PedService {
  bool IsFemale(const CPed* ped) override { return ped && ped->modelIndex == 7; }
};

class BumpSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cSNDSpeechManager::Get().Reset();
    g_heard = {};
    player_.facts.Faction = kPedTypePlayer1;
  }
  void TearDown() override { cSNDSpeechManager::Get().Reset(); }
  StoryProvider story_;
  FemaleModels models_;
  // Declared after models_ so that it is destroyed first, while the service it points to still
  // exists.
  ScopedService<PedService> peds_{&models_};
  CPed player_;
  CPed civ_;
};

TEST_F(BumpSpeechTest, AMissionPairHoldsANonPlayerMissionPed) {
  // The third case has the player marked as mission made, which does not count. Both orders of the
  // pair are asked because a bump can come from either side.
  const struct {
    uint8_t civCreatedBy;
    uint8_t playerCreatedBy;
    bool mission;
  } cases[] = {{kPedCreatedAmbient, kPedCreatedAmbient, false},
               {kPedCreatedMission, kPedCreatedAmbient, true},
               {kPedCreatedAmbient, kPedCreatedMission, false}};
  for (const auto& c : cases) {
    civ_.createdBy = c.civCreatedBy;
    player_.createdBy = c.playerCreatedBy;
    EXPECT_EQ(story_.IsMissionBumpPair(&player_, &civ_), c.mission) << int(c.civCreatedBy);
    EXPECT_EQ(story_.IsMissionBumpPair(&civ_, &player_), c.mission) << int(c.civCreatedBy);
  }
  EXPECT_FALSE(story_.IsMissionBumpPair(nullptr, nullptr));
}

TEST_F(BumpSpeechTest, TheVoiceIsFemaleByTheModel) {
  civ_.modelIndex = 7;
  EXPECT_TRUE(story_.HasFemaleVoice(&civ_));
  civ_.modelIndex = 8;
  EXPECT_FALSE(story_.HasFemaleVoice(&civ_));
  EXPECT_FALSE(story_.HasFemaleVoice(nullptr));
}

TEST_F(BumpSpeechTest, TheOneWhoIsNotThePlayerSaysTheBumpedLineToTheOther) {
  cSNDSpeechManager::Get().SetHandler(speech_event::kBumped, RecordBump);
  story_.BumpSpeech(&player_, &civ_);
  EXPECT_EQ(g_heard.calls, 1);
  EXPECT_EQ(g_heard.speaker, &civ_);
  EXPECT_EQ(g_heard.other, &player_);
  story_.BumpSpeech(&civ_, &player_);
  EXPECT_EQ(g_heard.calls, 2);
  EXPECT_EQ(g_heard.speaker, &civ_);
  EXPECT_EQ(g_heard.other, &player_);
  // Without a second ped no handler is called, so the count stays at 2.
  story_.BumpSpeech(&civ_, nullptr);
  EXPECT_EQ(g_heard.calls, 2);
}

}  // namespace
