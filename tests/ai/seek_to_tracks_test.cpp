/*
 * Drives the tracks that walk a ped to a pickup, to a found surface and to snow, with a recording
 * mover in the place of the ped service. A test starts a track on the shared context_, calls
 * Update by hand and reads which walk orders the mover wrote down; the result of Update says
 * whether the track goes on. Turning surface_.accept off makes the mover refuse orders, which is
 * how an arrival or an unreachable point is played. The clock and the pickup state are global, so
 * the fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "acttree/controller/seek_dock_tracks.h"
#include "acttree/controller/surface_search.h"
#include "app/core/frame_timer.h"
#include "gameplay/pickups.h"
#include "peds/ped.h"
#include "tests/ai/errand_track_support.h"

namespace {

// The same point to within rounding.
bool SamePoint(const CVector& a, const CVector& b) { return (a - b).MagnitudeSqr() < 1e-10f; }

// The recording mover with the ped's found surface and its request slots.
struct SurfaceMover : FakeMover {
  // Both overrides ignore the ped and hand out this object's own members, so a test can fill in
  // the search before an Update and read the request slots after it.
  ConditionSurfaceSearch* SurfaceSearch(CPed*) override { return &search; }
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  ConditionSurfaceSearch search;
  PedActionRequests requests;
};

// The ped's current order as a pickup order naming `handle`; -1 no such order.
struct PickupOrders : AIService {
  // Without an order *id is left unwritten, so the result has to be checked before the handle is
  // used.
  bool PickupObjective(CPed*, int32_t* id) override {
    if (handle < 0) return false;
    *id = handle;
    return true;
  }
  int32_t handle = -1;
};

class SeekToTracksTest : public ErrandTracksTest {
 protected:
  void SetUp() override {
    ErrandTracksTest::SetUp();
    ResetPickupsState();
    savedMs_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 1000;
  }
  // Undoes SetUp in reverse: the clock and the pickups go back before the base fixture is torn
  // down.
  void TearDown() override {
    CFrameTimer::m_gameTimeMs = savedMs_;
    ResetPickupsState();
    ErrandTracksTest::TearDown();
  }
  uint32_t savedMs_ = 0;
  SurfaceMover surface_;
  // Declared after surface_ and so destroyed before it: the guard never outlives the mover it
  // points at.
  ScopedService<PedService> surfaceGuard_{&surface_};
};

TEST_F(SeekToTracksTest, PickupSeekerWalksToALyingPickupOnly) {
  PickupOrders orders;
  ScopedService<AIService> ordersGuard{&orders};
  SeekToPickupTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_FALSE(t.Update(0.02f)) << "no pickup order";
  // The pickup state was reset in SetUp and nothing has been created yet, so no handle can be
  // valid here.
  orders.handle = 12345;
  EXPECT_FALSE(t.Update(0.02f)) << "a handle that names nothing";
  EXPECT_TRUE(surface_.orders.empty());

  const int32_t handle = CPickups::CreatePickup(4, 5, 1, -1, nullptr, false, 0, 0, false);
  ASSERT_GE(handle, 0);
  orders.handle = handle;
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(surface_.orders.size(), 1u);
  const CPickup* p = CPickups::Record(CPickups::IndexFromHandle(handle));
  EXPECT_TRUE(SamePoint(surface_.orders[0].point, p->position));
  EXPECT_EQ(surface_.orders[0].flags, 0x1Cu);
  EXPECT_FLOAT_EQ(surface_.orders[0].speed, 1.0f);
  EXPECT_FLOAT_EQ(surface_.orders[0].radius, 0.3f);

  // At the pickup the order fails: so does the track.
  surface_.accept = false;
  EXPECT_FALSE(t.Update(0.02f));
  surface_.accept = true;
  // Taken by someone else: nothing to walk to.
  CPickups::Record(CPickups::IndexFromHandle(handle))->present = 0;
  EXPECT_FALSE(t.Update(0.02f));
  // The refused order was recorded as well, which makes two; the taken pickup led to no third.
  EXPECT_EQ(surface_.orders.size(), 2u);
}

TEST_F(SeekToTracksTest, SurfaceSeekerForgetsASurfaceItCannotReach) {
  SeekToSurfaceTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_FALSE(t.Update(0.02f)) << "nothing found";
  surface_.search.found = true;
  surface_.search.point = CVector(3, 4, 7);
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(surface_.orders.size(), 1u);
  // No ground under the point: its stored height stands.
  EXPECT_TRUE(SamePoint(surface_.orders[0].point, CVector(3, 4, 7)));
  EXPECT_EQ(surface_.orders[0].flags, 0x1Cu);
  // An accepted order leaves the find in place, so the next Update can order the same walk again;
  // only the refusal below clears it.
  EXPECT_TRUE(surface_.search.found);
  surface_.accept = false;
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_FALSE(surface_.search.found);
}

TEST_F(SeekToTracksTest, SnowSeekerPressesItsRequestForASecondAtThePoint) {
  SeekToSnowTrack t;
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(SeekToSnowTrackImage, request)), 3);
  // The request is an index into the ped's slots. Moving it from the default 3 to 7 shows that the
  // press follows the track's own value.
  t.Image().Set<int32_t>(offsetof(SeekToSnowTrackImage, request), 7);
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_FALSE(t.Update(0.02f)) << "no snow found";
  surface_.search.found = true;
  surface_.search.point = CVector(2, 2, 1);
  EXPECT_TRUE(t.Update(0.02f)) << "on the way";
  EXPECT_EQ(surface_.requests.slots[7].flags, 0);

  surface_.accept = false;  // standing at the point
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(surface_.requests.slots[7].flags, ActionRequestSlot::kPressed);
  CFrameTimer::m_gameTimeMs += 999;
  // The slot is emptied so that the flag checked next can only come from the coming Update.
  surface_.requests.slots[7] = ActionRequestSlot{};
  EXPECT_TRUE(t.Update(0.02f)) << "the timer is not restarted by later presses";
  EXPECT_EQ(surface_.requests.slots[7].flags, ActionRequestSlot::kPressed);
  // The first press came at 1000, so the clock now reads 2000 and the full second is over; at 1999
  // the track still went on.
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_TRUE(surface_.search.found) << "the snow is kept";
}

}  // namespace
