// Footsteps: a latched foot plays its sound once through the audio service
// and the latch clears; an unnamed foot plays "Walk".
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "acttree/controller/locomotion_event_track.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/core/kind_images.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"

namespace {
// Checks the footstep track by recording the sounds it asks for instead of playing them. A test
// latches a foot in the events record and calls Update. The track then calls the stub audio
// service, which appends to a shared list, and clears the latch. The fixture empties that list
// before each test, because it outlives the fixture.
struct Played {
  CEntity* entity;
  std::string name;
  int32_t variation;
};
std::vector<Played> g_played;

struct HeardSteps : AudioService {
  void PlayMovementSound(CEntity* entity, const char* name, int32_t variation) override {
    g_played.push_back({entity, name, variation});
  }
};
struct PedIsItsEntity : PedService {
  // The ped itself is returned, so the recorded entity can be compared with the fixture's ped.
  CEntity* PedEntity(CPed* ped) override { return ped; }
};

class LocomotionEventTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_played.clear();
    context_.Ped = &ped_;
    context_.LocomotionEvents = &events_;
  }
  HeardSteps audio_;
  PedIsItsEntity peds_;
  // The guards are declared after the stubs and so are destroyed first, which keeps a stub alive
  // for as long as it is installed.
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<PedService> pedsGuard_{&peds_};
  CPed ped_;
  PedLocomotionEvents events_;
  ActionContext context_;
};

using Img = LocomotionEventTrackImage;

TEST_F(LocomotionEventTrackTest, EachLatchedFootPlaysOnceAndClears) {
  std::vector<uint8_t> body(16, 0);
  // Four bytes take in the terminating zero. The text starts at offset 1, the number TextSlot gets
  // below.
  std::memcpy(body.data() + 1, "Run", 4);
  TreeBody tree(body.data(), static_cast<uint32_t>(body.size()));
  LocomotionEventTrack t;
  t.SetTemplate(TrackTemplate{&tree, 0});
  t.Image().Set<uint32_t>(offsetof(Img, rightSound), TreeBody::TextSlot(1));
  t.Image().Set<int32_t>(offsetof(Img, rightVariation), 3);
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_EQ(t.Image().Get<float>(offsetof(Img, lastFoot)), 0.0f);

  ASSERT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(g_played.empty()) << "no foot mark, no sound";

  events_.AdvanceTimers(0.2f);
  events_.LatchLeft(true);
  ASSERT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_played.size(), 1u);
  EXPECT_EQ(g_played[0].entity, &ped_);
  EXPECT_EQ(g_played[0].name, "Walk");
  EXPECT_EQ(g_played[0].variation, 1);
  EXPECT_EQ(events_.leftLatch, 0);
  EXPECT_EQ(t.Image().Get<float>(offsetof(Img, lastFoot)), -1.0f);
  t.Update(0.02f);
  EXPECT_EQ(g_played.size(), 1u) << "a foot mark plays once";

  events_.AdvanceTimers(0.2f);
  events_.LatchLeft(true);
  // With both feet latched, the left plays first and the right second. The last foot is 0 before
  // any step, -1 for left and 1 for right.
  events_.LatchRight(true);
  t.Update(0.02f);
  ASSERT_EQ(g_played.size(), 3u);
  EXPECT_EQ(g_played[1].name, "Walk");
  EXPECT_EQ(g_played[2].name, "Run");
  EXPECT_EQ(g_played[2].variation, 3);
  EXPECT_EQ(t.Image().Get<float>(offsetof(Img, lastFoot)), 1.0f) << "the right foot came last";
}

TEST_F(LocomotionEventTrackTest, WithoutAFootstepRecordNothingPlays) {
  LocomotionEventTrack t;
  context_.LocomotionEvents = nullptr;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_TRUE(t.Update(0.02f));
  // Update must also cope with a track that was never started and so was never given a context.
  LocomotionEventTrack unstarted;
  EXPECT_TRUE(unstarted.Update(0.02f));
  EXPECT_TRUE(g_played.empty());
}
}  // namespace
