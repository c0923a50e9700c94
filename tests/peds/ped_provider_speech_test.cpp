// The peds' part in speech and conversations, as the peds answer it.
#include <gtest/gtest.h>

#include <string>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/audio_service.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"

namespace {

// Checks how PedProvider answers about conversations and silences a ped, with test doubles in
// place of the story and audio services. Talk answers from plain fields that a test sets before
// asking the provider, while Silencer logs the calls it receives as text. The fixture supplies two
// peds and the Talk double to both tests.
struct Talk : StoryService {
  bool running = false;
  const CEntity* participant = nullptr;
  bool ConversationRunning() override { return running; }
  bool IsConversationParticipant(const CEntity* ped) override { return ped == participant; }
};

class PedProviderSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pools come up before the first ped is made, and TearDown deletes both peds before
    // shutting them down.
    CPools::Initialise();
    talker_ = new CPed(-1, kPedCreatedAmbient);
    other_ = new CPed(-1, kPedCreatedAmbient);
  }
  void TearDown() override {
    delete talker_;
    delete other_;
    CPools::ShutDown();
  }
  Talk talk_;
  // Declared after talk_, so it is destroyed first and never outlives the double it points to.
  ScopedService<StoryService> story_{&talk_};
  CPed* talker_ = nullptr;
  CPed* other_ = nullptr;
};

TEST_F(PedProviderSpeechTest, APedIsInAnActiveConversationOnlyWhileItsConversationRuns) {
  PedProvider peds;
  talk_.participant = talker_->AsEntity();
  const struct {
    bool running;
    bool talker, other;
  } cases[] = {{true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    talk_.running = c.running;
    EXPECT_EQ(peds.InActiveConversation(talker_->AsEntity()), c.talker) << c.running;
    EXPECT_EQ(peds.InActiveConversation(other_->AsEntity()), c.other) << c.running;
  }
  talk_.running = true;
  EXPECT_FALSE(peds.InActiveConversation(nullptr));
  CBuilding building;
  // The building is now the named participant of a running conversation, so only its not being a
  // ped can make the answer false.
  talk_.participant = &building;
  EXPECT_FALSE(peds.InActiveConversation(&building)) << "not a ped";
}

// A hit silences the ped, unless its flag 13 keeps it talking, and stops the loops it owns.
struct Silencer : AudioService {
  // One string holds both kinds of call, so a comparison also checks their order: "stop 2
  // 25;loops;" means speech stops before the loops are cleaned up.
  std::string calls;
  bool owns = false;
  void StopPedSpeech(CPed*, int32_t mode, int32_t priority) override {
    calls += "stop " + std::to_string(mode) + " " + std::to_string(priority) + ";";
  }
  bool HasOwnedLoops(CEntity*) override { return owns; }
  void CleanupOwnedLoops(CEntity*) override { calls += "loops;"; }
};
TEST_F(PedProviderSpeechTest, AHitSilencesThePedAndItsLoops) {
  Silencer audio;
  ScopedService<AudioService> guard(&audio);
  PedProvider peds;
  const struct {
    bool keepsTalking, owns;
    const char* calls;
  } cases[] = {{false, false, "stop 2 25;"},
               {false, true, "stop 2 25;loops;"},
               {true, true, "loops;"},
               {true, false, ""}};
  for (const auto& c : cases) {
    audio.calls.clear();
    audio.owns = c.owns;
    // Written in both directions because the cases share one ped, and a flag left set would carry
    // into the next case.
    talker_->SetPedFlag(13, c.keepsTalking ? 1 : 0);
    peds.SilencePed(talker_);
    EXPECT_EQ(audio.calls, c.calls) << c.keepsTalking << c.owns;
  }
  audio.calls.clear();
  peds.SilencePed(nullptr);
  EXPECT_EQ(audio.calls, "");
}

}  // namespace
