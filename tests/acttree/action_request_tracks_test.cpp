// The tracks that press a ped's virtual buttons and ask for a named node,
// made by name and run against a stand-in ped service.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "acttree/controller/action_request_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/ped_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {

struct Requests : PedService {
  PedActionRequests requests;
  uint32_t attackAt = 0, blockAt = 0;
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  void SetLastAttackTime(CPed*, uint32_t ms) override { attackAt = ms; }
  void SetLastBlockTime(CPed*, uint32_t ms) override { blockAt = ms; }
};

class ActionRequestTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.Ped = reinterpret_cast<CPed*>(&tag_);  // only passed through
    savedTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 4321;
  }
  void TearDown() override { CFrameTimer::m_gameTimeMs = savedTime_; }
  Requests peds_;
  ScopedService<PedService> guard_{&peds_};
  ActionContext context_;
  int tag_ = 0;
  uint32_t savedTime_ = 0;
};

TEST_F(ActionRequestTracks, TheRecordsCarryTheirDefaults) {
  auto press = MadeTrack<ActionRequestTrack>("ActionRequest");
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->Image().Size(), 44u);
  EXPECT_EQ(press->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_EQ(press->Image().Get<int32_t>(offsetof(ActionRequestTrackImage, slot)), 0);
  EXPECT_EQ(press->Image().Get<int32_t>(offsetof(ActionRequestTrackImage, kind)), 1);
  auto node = MadeTrack<ActionNodeRequestTrack>("ActionNodeRequest");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Image().Size(), 40u);
  EXPECT_EQ(node->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
}

TEST_F(ActionRequestTracks, ARequestPressesItsSlotAndAHeldOneIsReleasedAtTheEnd) {
  const struct {
    int32_t slot, kind;
    uint8_t keepRunning;
    bool pressed, releasedAtEnd, block;
  } cases[] = {
      {5, 1, 0, true, false, false},   {6, 2, 1, true, true, false}, {12, 1, 0, true, false, true},
      {47, 1, 0, false, false, false},  // past the last slot: refused, no fault
      {-3, 2, 0, false, false, false},
  };
  for (const auto& c : cases) {
    peds_.requests.ClearActionRequests();
    peds_.blockAt = 0;
    ActionRequestTrack t;
    t.Image().Set<int32_t>(offsetof(ActionRequestTrackImage, slot), c.slot);
    t.Image().Set<int32_t>(offsetof(ActionRequestTrackImage, kind), c.kind);
    t.Image().Set<uint8_t>(offsetof(ActionRequestTrackImage, keepRunning), c.keepRunning);
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_EQ(t.Update(0.02f), c.keepRunning != 0) << c.slot;
    EXPECT_EQ(peds_.requests.IsActionRequestPressed(c.slot), c.pressed) << c.slot;
    EXPECT_EQ(peds_.blockAt, c.block ? 4321u : 0u) << c.slot;
    EXPECT_TRUE(t.End());
    const ActionRequestSlot* slot = peds_.requests.GetActionRequest(c.slot);
    if (slot)
      EXPECT_EQ((slot->flags & ActionRequestSlot::kReleased) != 0, c.releasedAtEnd) << c.slot;
  }
}

TEST_F(ActionRequestTracks, WithoutAControllerThatPlaysTheNodeTheRequestRunsAsItsFlagsSay) {
  const struct {
    uint8_t retry, whilePlaying, keepRunning;
    bool runs;
  } cases[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}};
  for (const auto& c : cases) {
    peds_.requests.SetRequestedNodeName(0);
    ActionNodeRequestTrack t;
    t.Image().Set<uint32_t>(offsetof(ActionNodeRequestTrackImage, node), ComputeNameHash("Hop"));
    t.Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, retryUntilPlaying), c.retry);
    t.Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, runWhilePlaying), c.whilePlaying);
    t.Image().Set<uint8_t>(offsetof(ActionNodeRequestTrackImage, keepRunning), c.keepRunning);
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_EQ(t.Update(0.02f), c.runs);
    EXPECT_EQ(peds_.requests.RequestedNodeName, ComputeNameHash("Hop"));
    EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(ActionNodeRequestTrackImage, playing)), 0);
  }
  ActionNodeRequestTrack alone;
  ASSERT_TRUE(alone.Start(nullptr));
  EXPECT_FALSE(alone.Update(0.02f)) << "no ped: the track ends";
}

}  // namespace
