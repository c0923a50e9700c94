// The peds' part in speech and conversations, as the peds answer it.
#include <gtest/gtest.h>

#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"

namespace {

struct Talk : StoryService {
  bool running = false;
  const CEntity* participant = nullptr;
  bool ConversationRunning() override { return running; }
  bool IsConversationParticipant(const CEntity* ped) override { return ped == participant; }
};

class PedProviderSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  talk_.participant = &building;
  EXPECT_FALSE(peds.InActiveConversation(&building)) << "not a ped";
}

}  // namespace
