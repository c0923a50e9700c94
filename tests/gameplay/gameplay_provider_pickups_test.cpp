// What the gameplay provider answers of the pickups, the collectibles and the time models: the
// prop conditions' pickup facts, a broken object's pickup list, a collectible's object going
// away, and the hours a time model is shown in.
#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "gameplay/collectibles.h"
#include "gameplay/game_clock.h"
#include "gameplay/gameplay_provider.h"
#include "gameplay/pickups.h"
#include "gameplay/stats.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/pickup_facts.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/simple_model_info.h"

namespace {

constexpr int32_t kCoinModel = 400;
constexpr int32_t kBottleModel = 401;
constexpr int32_t kLampModel = 402;

// Nothing is in view: the pickups' objects stay as they are made.
struct HiddenCamera : CameraService {
  bool IsSphereVisible(const CVector&, float) override { return false; }
};
struct QuietHud : HudService {};

// The fixture's members are built before SetUp and destroyed after TearDown, so the fake camera
// and HUD are in place for the whole life of the pools and the world. Tests call the provider
// directly; only the one that needs a destructor to reach it registers it as a service.
class ProviderPickupsTest : public ::testing::Test {
 protected:
  // The pools come first, because the world and the pickups work with objects that live in them.
  // Two models are registered by name so that hashes of "Coin" and "Bottle" can be resolved, and
  // the pickup table is cleared last, once everything it leans on is up.
  void SetUp() override {
    CPools::Initialise();
    InitSafeReferences();
    CWorld::Initialise();
    CModelInfo::Initialise();
    CModelInfo::AddSimpleModel(kCoinModel, "Coin");
    CModelInfo::AddSimpleModel(kBottleModel, "Bottle");
    ResetStatsState();
    ResetCollectiblesState();
    ResetGameClockState();
    CFrameTimer::m_gameTimeMs = 1000;
    CPickups::Init();
  }
  // Pickups go first, while the models, the world and the pools still stand, because a record can
  // hold an object of its own. The pools go last for the same reason. The game time returns to 0
  // so that the 1000 set in SetUp doesn't carry into another test.
  void TearDown() override {
    CPickups::Init();
    ResetPickupsState();
    ResetCollectiblesState();
    ResetGameClockState();
    CModelInfo::ShutDown();
    CWorld::ShutDown();
    CPools::ShutDown();
    CFrameTimer::m_gameTimeMs = 0;
  }
  // The result is a handle and not a slot number. It has to go through IndexFromHandle before
  // Record can be asked, and it gives -1 there once the pickup is gone.
  static int32_t Make(float x, float y, float z, int32_t model) {
    return CPickups::CreatePickup(x, y, z, model, nullptr, false, 0, 0, false);
  }
  // Walks every slot, so the handles come in slot order and leftovers from an earlier step would
  // be counted too. Tests that count drops therefore clear the table first.
  static std::vector<int32_t> InUse() {
    std::vector<int32_t> handles;
    for (int32_t i = 0; i < kMaxPickups; ++i)
      if (const CPickup* r = CPickups::Record(i); r->InUse()) handles.push_back(r->handle);
    return handles;
  }

  GameplayProvider provider;
  HiddenCamera camera;
  QuietHud hud;
  // The guards are declared after the services they point to. Members are destroyed in reverse
  // order, so each guard goes before its service does.
  ScopedService<CameraService> cameraGuard{&camera};
  ScopedService<HudService> hudGuard{&hud};
};

TEST_F(ProviderPickupsTest, PickupFactsComeNearestFirstWithTheirModelKeysAndStopAtTheLimit) {
  // The farther pickup is made first, at 0.8 against 0.2, so the nearest-first order asserted
  // below can't come from the order of creation.
  const int32_t far = Make(0.8f, 0, 0, kBottleModel);
  const int32_t near = Make(0, 0.2f, 0, kCoinModel);
  Make(0, 0, 3.0f, kCoinModel);  // beyond 2 units of height
  Make(5.0f, 0, 0, kCoinModel);  // out of range
  // The falling bit is forced on for one pickup and off for the other. Both must still be found,
  // which shows that the provider reports the flag and leaves the filtering to the condition.
  CPickups::Record(CPickups::IndexFromHandle(far))->flags |= kPickupFalling;
  CPickups::Record(CPickups::IndexFromHandle(near))->flags &= ~kPickupFalling;

  ConditionPickupFacts facts[4];
  ASSERT_EQ(provider.FindPickups(CVector(0, 0, 0), 1.0f, facts, 4), 2);
  EXPECT_EQ(facts[0].id, near);
  EXPECT_EQ(facts[0].model, kCoinModel);
  EXPECT_EQ(facts[0].modelKey, ComputeNameHash("Coin"));
  EXPECT_EQ(facts[0].flags & kPickupFalling, 0u);
  EXPECT_EQ(facts[1].id, far);
  EXPECT_EQ(facts[1].modelKey, ComputeNameHash("Bottle"));
  EXPECT_NE(facts[1].flags & kPickupFalling, 0u) << "the falling flag the condition skips";
  EXPECT_EQ(facts[1].entity, CPickups::Record(CPickups::IndexFromHandle(far))->object);

  // With room for one fact the search can't just stop at the first match: the pickup at 0.8 was
  // made earlier, yet the one at 0.2 has to take the slot.
  ConditionPickupFacts one[1];
  EXPECT_EQ(provider.FindPickups(CVector(0, 0, 0), 1.0f, one, 1), 1);
  EXPECT_EQ(one[0].id, near);
  // A null output array and a limit of 0 both answer 0, even though two pickups are in range.
  EXPECT_EQ(provider.FindPickups(CVector(0, 0, 0), 1.0f, nullptr, 4), 0);
  EXPECT_EQ(provider.FindPickups(CVector(0, 0, 0), 1.0f, facts, 0), 0);
}

TEST_F(ProviderPickupsTest, APickupListDropsItsDrawnModelAsAFallingPickupOrNothing) {
  struct Case {
    const char* model;
    float weight;
    bool drops;
  };
  const Case cases[] = {
      {"Coin", 1.0f, true},          // a whole weight always draws
      {"Coin", 0.0f, false},         // no weight: the draw passes the total
      {nullptr, 1.0f, false},        // a drawn entry without a model drops nothing
      {"NoSuchModel", 1.0f, false},  // an unknown model is logged and refused
  };
  const CVector at(3.0f, 4.0f, 5.0f);
  for (const Case& c : cases) {
    // Clears what the case before dropped, so InUse counts this case's pickup alone.
    CPickups::Init();
    PickupListButes list;
    list.entries[0] = {c.model, c.weight};
    provider.DropPickups(&list, at);
    const std::vector<int32_t> made = InUse();
    // This has to be an assert, since made[0] is read further down and an empty list would be read
    // out of bounds.
    ASSERT_EQ(made.size(), c.drops ? 1u : 0u) << (c.model ? c.model : "(none)") << " " << c.weight;
    if (!c.drops) continue;
    const CPickup* r = CPickups::Record(CPickups::IndexFromHandle(made[0]));
    EXPECT_EQ(r->model, kCoinModel);
    EXPECT_NE(r->flags & kPickupFalling, 0);
    EXPECT_FLOAT_EQ(r->position.x, 3.0f);
    EXPECT_FLOAT_EQ(r->position.y, 4.0f);
  }
  // The table isn't cleared before this call. The check holds because the last case above drops
  // nothing; a dropping case added at the end of the table would leave its pickup here and fail
  // it.
  provider.DropPickups(nullptr, at);
  EXPECT_TRUE(InUse().empty());
}

TEST_F(ProviderPickupsTest, TheSecondEntryDrawsWhenTheRunningTotalFirstReachesTheDraw) {
  PickupListButes list;
  // The running total is 0.25 after the first entry and 1.0 after the second. A draw of 0.2 stops
  // at the coin, while a draw of 0.6 passes it and stops at the bottle.
  list.entries[0] = {"Coin", 0.25f};
  list.entries[1] = {"Bottle", 0.75f};
  int32_t coins = 0, bottles = 0;
  // An even draw gives about 50 coins and 150 bottles in 200 rounds. The limits below are set far
  // from those numbers, so chance alone hardly ever fails the test.
  for (int32_t i = 0; i < 200; ++i) {
    CPickups::Init();
    provider.DropPickups(&list, CVector(0, 0, 0));
    const std::vector<int32_t> made = InUse();
    // The two weights add up to 1, so each round has to drop exactly one pickup.
    ASSERT_EQ(made.size(), 1u);
    const int32_t model = CPickups::Record(CPickups::IndexFromHandle(made[0]))->model;
    (model == kCoinModel ? coins : bottles)++;
  }
  EXPECT_GT(coins, 10);
  EXPECT_GT(bottles, coins) << "three quarters of the draws pass the first entry";
}

TEST_F(ProviderPickupsTest, AnUntakenCollectiblesObjectGoingTakesItsPickupAlong) {
  const char text[] = "Gnome\nGnome01\nGnome02\nEnd\n";
  // The length passed leaves out the terminating zero. The two names between the heading and "End"
  // become collectibles 0 and 1, the numbers written into the records below.
  CCollectiblesMgr::ReadList(text, sizeof text - 1);
  const int32_t first = Make(0, 0, 0, kCoinModel);
  const int32_t second = Make(1, 0, 0, kCoinModel);
  const int32_t plain = Make(2, 0, 0, kCoinModel);
  CPickups::Record(CPickups::IndexFromHandle(first))->collectible = 0;
  CPickups::Record(CPickups::IndexFromHandle(second))->collectible = 1;
  // Only Gnome02 is marked as taken, so the same call has to remove the first pickup and leave the
  // second alone.
  CCollectiblesMgr::SetCollected(1, true);

  // The hash is unsigned while the parameter is signed, hence the cast; the bits stay the same.
  provider.RemoveCollectible(static_cast<int32_t>(ComputeNameHash("Gnome01")));
  provider.RemoveCollectible(static_cast<int32_t>(ComputeNameHash("Gnome02")));
  provider.RemoveCollectible(static_cast<int32_t>(ComputeNameHash("NotACollectible")));
  EXPECT_EQ(CPickups::IndexFromHandle(first), -1);
  EXPECT_NE(CPickups::IndexFromHandle(second), -1) << "a taken collectible keeps its record";
  EXPECT_NE(CPickups::IndexFromHandle(plain), -1);
}

// The placed object's destructor asks: streamed out, it takes its world collectible's pickup and
// that pickup's own object along.
TEST_F(ProviderPickupsTest, DeletingAPlacedCollectibleObjectRemovesItsPickup) {
  // Registering the provider lets the destructor of CObject reach RemoveCollectible through the
  // service, which is the path under test here.
  ScopedService<GameplayService> gameplayGuard{&provider};
  const char text[] = "Gnome\nGnome01\nEnd\n";
  CCollectiblesMgr::ReadList(text, sizeof text - 1);
  auto* placed = new CObject(kCoinModel, false);
  ASSERT_NE(placed, nullptr);
  placed->collectibleId = ComputeNameHash("Gnome01");
  const int32_t handle = CPickups::CreateFromObject(0, placed);
  CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle));
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->object, nullptr);
  // The pickup must have made an object of its own. If it shared the placed one, the delete below
  // would free the object the record still holds.
  ASSERT_NE(r->object, placed);
  // Counted while both objects exist, so the placed object and the pickup's own account for the
  // two that must be missing afterwards.
  const int32_t objects = CPools::GetObjectPool()->GetNoOfUsedSpaces();
  delete placed;
  EXPECT_EQ(CPickups::IndexFromHandle(handle), -1);
  EXPECT_EQ(CPools::GetObjectPool()->GetNoOfUsedSpaces(), objects - 2)
      << "the pickup's own object goes too";

  // Emptying the pools may delete the pickup's object before the placed one.
  auto* again = new CObject(kCoinModel, false);
  ASSERT_NE(again, nullptr);
  again->collectibleId = ComputeNameHash("Gnome01");
  const int32_t second = CPickups::CreateFromObject(0, again);
  CPickup* r2 = CPickups::Record(CPickups::IndexFromHandle(second));
  ASSERT_NE(r2, nullptr);
  // The object leaves the world before it is deleted, so the world's lists don't keep a pointer to
  // freed memory. The record itself is still in use at this point, and deleting the placed object
  // has to clear it although its object is already gone.
  CWorld::Remove(r2->object);
  delete r2->object;
  delete again;
  EXPECT_EQ(CPickups::IndexFromHandle(second), -1);
  // The baseline is still the first count: two objects went, two more were made, and both of those
  // must be gone again.
  EXPECT_EQ(CPools::GetObjectPool()->GetNoOfUsedSpaces(), objects - 2);
}

TEST_F(ProviderPickupsTest, ATimeModelIsShownInsideItsHoursOnly) {
  CTimeModelInfo* lamp = CModelInfo::AddTimeModel(kLampModel, "Lamp");
  ASSERT_NE(lamp, nullptr);
  // The hour of switching on counts as shown and the hour of switching off doesn't: with 8 to 18,
  // 17:59 is shown and 18:00 is not. When the on hour is the larger, the span runs over midnight,
  // so 20 to 6 covers 23:00 and 5:30 but neither 6:00 nor 12:00.
  struct Case {
    int32_t on, off, hour, minute;
    bool shown;
  };
  const Case cases[] = {
      {8, 18, 8, 0, true},  {8, 18, 17, 59, true}, {8, 18, 18, 0, false}, {8, 18, 7, 59, false},
      {20, 6, 23, 0, true}, {20, 6, 5, 30, true},  {20, 6, 6, 0, false},  {20, 6, 12, 0, false},
  };
  for (const Case& c : cases) {
    lamp->timeOn = c.on;
    lamp->timeOff = c.off;
    CGameClock::s_hours = static_cast<uint8_t>(c.hour);
    CGameClock::s_minutes = static_cast<uint8_t>(c.minute);
    EXPECT_EQ(provider.TimeModelShown(kLampModel), c.shown)
        << c.on << "-" << c.off << " at " << c.hour << ":" << c.minute;
  }
  // The season's default hours: on at 7, off at 20 in season 0.
  lamp->timeOn = lamp->timeOff = -1;
  // The minutes are still 0 from the last case, so the clock reads 19:00 and later 21:00, one hour
  // to each side of the default off hour.
  CGameClock::s_hours = 19;
  EXPECT_TRUE(provider.TimeModelShown(kLampModel));
  CGameClock::s_hours = 21;
  EXPECT_FALSE(provider.TimeModelShown(kLampModel));
  // Other models and unknown indices have no hours.
  EXPECT_TRUE(provider.TimeModelShown(kCoinModel));
  EXPECT_TRUE(provider.TimeModelShown(-5));
  EXPECT_TRUE(provider.TimeModelShown(999999));
}

}  // namespace
