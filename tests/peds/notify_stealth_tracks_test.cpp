/*
 * Checks tracks that do their work in Start: two that tell a script what a ped saw or heard, and
 * one that puts the player in or out of a stealth prop. The callbacks sit in slots on the ped, and
 * a fake script service decides which are live and logs the calls. The stealth state is read back
 * through the ped service.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "acttree/controller/flag_tracks.h"
#include "acttree/nodes/action_context.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"

namespace {

// The same point to within rounding.
bool SamePoint(const CVector& a, const CVector& b) { return (a - b).MagnitudeSqr() < 1e-10f; }

// A script that holds the functions whose slots point at `live` and records the calls.
struct NotifyScripts : ScriptService {
  // A slot is live when it holds the address of this object's own member, so an empty slot and one
  // pointing at dead are both refused.
  bool ObjectiveCallbackLive(const ObjectiveCallbackSlot& slot) override {
    return slot.callback == &live;
  }
  void CallObjectiveCallback(const ObjectiveCallbackSlot& slot, CPed* ped) override {
    calls.push_back({slot.callback, ped});
  }
  void ReleaseObjectiveCallback(ObjectiveCallbackSlot& slot) override { slot.callback = nullptr; }
  struct Call {
    void* callback;
    CPed* ped;
  };
  // Only the addresses of these two matter; their values are not read.
  int live = 0;
  int dead = 0;
  std::vector<Call> calls;
};

class NotifyStealthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ped_ = new CPed(-1, kPedCreatedAmbient);
  }
  void TearDown() override {
    // The ped goes before the pools are shut down, in the reverse of the order in SetUp.
    delete ped_;
    CPools::ShutDown();
  }
  NotifyScripts scripts_;
  ScopedService<ScriptService> scriptGuard_{&scripts_};
  ScopedProvider<PedService, PedProvider> peds_;
  CPed* ped_ = nullptr;
};

TEST_F(NotifyStealthTest, EachNotifyCallsItsOwnLiveCallbackOnceAndEnds) {
  ActionContext c;
  c.Ped = ped_;
  NotifyOnSightPlayerTrack sight;
  NotifyOnHearTrack hear;
  EXPECT_EQ(sight.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_FALSE(hear.Start(&c)) << "no hearing callback: nothing";
  EXPECT_TRUE(scripts_.calls.empty());
  ped_->sightCallback.callback = &scripts_.live;
  // Not null, yet not held by the script, so a plain null check in the track would fail here.
  ped_->hearCallback.callback = &scripts_.dead;
  EXPECT_FALSE(hear.Start(&c)) << "a callback the script no longer holds";
  EXPECT_TRUE(scripts_.calls.empty());
  EXPECT_FALSE(sight.Start(&c));
  ASSERT_EQ(scripts_.calls.size(), 1u);
  EXPECT_EQ(scripts_.calls[0].callback, &scripts_.live);
  EXPECT_EQ(scripts_.calls[0].ped, ped_);
  // The slots trade places: if hear read the sight slot it would now find nothing, and the count
  // would stay at 1.
  ped_->hearCallback.callback = &scripts_.live;
  ped_->sightCallback.callback = nullptr;
  EXPECT_FALSE(hear.Start(&c));
  EXPECT_EQ(scripts_.calls.size(), 2u);
  // A context without a ped must end quietly, with no call made.
  ActionContext none;
  EXPECT_FALSE(sight.Start(&none));
  EXPECT_EQ(scripts_.calls.size(), 2u);
}

TEST_F(NotifyStealthTest, OnlyThePlayerGoesIntoAStealthPropAndKeepsItsWayOut) {
  CPlayerPed* player = new CPlayerPed;
  // The track compares its ped with the player the service knows, so the new player is registered
  // first.
  PedServices().spawnedPlayer = player;
  player->SetPositionXYZ(3, -4, 1);
  SetInStealthPropTrack t;
  t.Image().Set<uint8_t>(offsetof(SetInStealthPropTrackImage, inStealthProp), 1);
  ActionContext c;
  c.Ped = ped_;
  EXPECT_TRUE(t.Start(&c));
  EXPECT_FALSE(svc::Peds().PlayerInStealthProp()) << "another ped changes nothing";
  c.Ped = player;
  EXPECT_TRUE(t.Start(&c));
  EXPECT_TRUE(svc::Peds().PlayerInStealthProp());
  // The way out is the place where the player stood on going in.
  EXPECT_TRUE(SamePoint(player->stealthExitPoint, CVector(3, -4, 1)));
  EXPECT_FLOAT_EQ(player->stealthExitHeading, player->GetHeading());
  t.Image().Set<uint8_t>(offsetof(SetInStealthPropTrackImage, inStealthProp), 0);
  EXPECT_TRUE(t.Start(&c));
  EXPECT_FALSE(svc::Peds().PlayerInStealthProp());
  // Deleted here because TearDown shuts the pools down and frees only ped_.
  delete player;
}

}  // namespace
