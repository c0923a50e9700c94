/*
 * Drives the pickup table through creation, collection, expiry, respawn and area scans, with the
 * services it asks about models, peds, ammunition, sound, scripts and visibility replaced by
 * fakes. A test sets up the world by changing fields of the fakes or the game clock, calls
 * Collect, Update or a scan, and reads the effect back from the fakes or from the record behind a
 * handle. A handle carries a generation in its high 16 bits and a slot index in its low ones, so
 * IndexFromHandle tells a live pickup from a stale handle. The table, the statistics, the clock
 * and the world are shared by the whole program, so the fixture resets them around each test.
 */
#include "gameplay/pickups.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/core/frame_timer.h"
#include "gameplay/stats.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"

namespace {

// The first three models get facts in SetUp. kPlainModel has no entry, so FakeTrees answers false
// for it and its pickups run without model facts.
constexpr int32_t kHealthModel = 7;
constexpr int32_t kAmmoModel = 8;
constexpr int32_t kRespawnModel = 9;
constexpr int32_t kPlainModel = 10;

// Answers from a map that tests can fill. An unknown model gives false and leaves the caller's
// facts as they were.
struct FakeTrees : ActionTreeService {
  std::map<int32_t, PickupModelFacts> models;
  bool PickupModel(int32_t model, PickupModelFacts* out) override {
    auto it = models.find(model);
    if (it == models.end()) return false;
    *out = it->second;
    return true;
  }
};

// The player's record the pickups read; never dereferenced.
alignas(16) unsigned char g_playerBytes[16];
// Only the address counts: FakePeds hands it out and compares against it. No CPed was constructed
// in those bytes, so whatever a pickup needs to know about the player has to come through the
// services.
CPed* const kPlayer = reinterpret_cast<CPed*>(g_playerBytes);

struct FakePeds : PedService {
  // Update measures from here, so moving this point is how a test brings pickups into or out of
  // range.
  CVector player{0.0f, 0.0f, 0.0f};
  PickupCollectorFacts facts;
  // Sums the amounts handed out. Healing does not change facts.health, so a test that needs a
  // different health has to set it itself.
  float healed = 0.0f;
  bool PlayerCoors(CVector* at) override {
    *at = player;
    return true;
  }
  CPed* PlayerPed() override { return kPlayer; }
  bool PickupCollector(CPed* ped, PickupCollectorFacts* out) override {
    if (ped != kPlayer) return false;
    *out = facts;
    return true;
  }
  void HealPed(CPed*, float amount) override { healed += amount; }
};

// One count stands for every weapon and ped. AddAmmo does not clamp, so a limit such as 20 has to
// be kept by the pickup code.
struct FakeWeapons : WeaponService {
  int32_t ammo = 0;
  int32_t AmmoCount(const CPed*, int32_t) override { return ammo; }
  void AddAmmo(CPed*, int32_t, int32_t amount, bool) override { ammo += amount; }
};

struct FakeAudio : AudioService {
  std::vector<int32_t> sounds;
  void PlayFrontEndSound(int32_t kind) override { sounds.push_back(kind); }
};

struct FakeCamera : CameraService {
  // One answer for every sphere, whatever its place and radius.
  bool visible = true;
  bool IsSphereVisible(const CVector&, float) override { return visible; }
};

struct FakeScripts : ScriptService {
  std::vector<std::pair<int32_t, int32_t>> told;
  void PickupCollected(int32_t script, int32_t handle) override {
    told.emplace_back(script, handle);
  }
};

class PickupsTest : public ::testing::Test {
 protected:
  // The guards are members, so the fakes are already installed when this runs.
  void SetUp() override {
    CPools::Initialise();
    InitSafeReferences();
    CWorld::Initialise();
    ResetStatsState();
    // Deadlines are absolute clock values: a pickup dropped now with a lifetime of 30000 ms is due
    // at 31000.
    CFrameTimer::m_gameTimeMs = 1000;
    PickupModelFacts health;
    health.itemType = kPickupHealthUp;
    health.restingHeight = 0.0f;
    trees.models[kHealthModel] = health;
    PickupModelFacts ammo;
    ammo.itemType = kPickupAmmo;
    ammo.maxCount = 20;
    ammo.restingHeight = 0.0f;
    ammo.hasSettings = true;
    ammo.settings.amount = 5;
    trees.models[kAmmoModel] = ammo;
    // Copies the ammunition facts, so it still gives 5 and stops at 20, and adds the return. The
    // delay is in seconds while the clock counts milliseconds: 5.0 here is 5000 there.
    PickupModelFacts respawn = ammo;
    respawn.settings.respawns = true;
    respawn.settings.respawnDelay = 5.0f;
    trees.models[kRespawnModel] = respawn;
    peds.facts.isPlayer = true;
    peds.facts.health = 50.0f;
    peds.facts.maxHealth = 100.0f;
    CPickups::Init();
  }
  void TearDown() override {
    // The table is emptied while the world and the pools still exist, because its records can
    // point at objects that Update made.
    CPickups::Init();
    ResetPickupsState();
    CWorld::ShutDown();
    CPools::ShutDown();
    CFrameTimer::m_gameTimeMs = 0;
  }
  // The handle must be live. A stale one gives index -1, and the record is dereferenced without a
  // check.
  static CPickup& At(int32_t handle) {
    return *CPickups::Record(CPickups::IndexFromHandle(handle));
  }
  // Copies the last scan's result in its own order, so comparing it checks the order as well as
  // the members.
  std::vector<int32_t> Nearby() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < CPickups::NearbyCount(); ++i) v.push_back(CPickups::Nearby(i));
    return v;
  }

  FakeTrees trees;
  FakePeds peds;
  FakeWeapons weapons;
  FakeAudio audio;
  FakeScripts scripts;
  FakeCamera camera;
  // Declared after the fakes, so the guards are destroyed first and no service is left pointing at
  // a dead fake.
  ScopedService<ActionTreeService> treesGuard{&trees};
  ScopedService<PedService> pedsGuard{&peds};
  ScopedService<WeaponService> weaponsGuard{&weapons};
  ScopedService<AudioService> audioGuard{&audio};
  ScopedService<ScriptService> scriptsGuard{&scripts};
  ScopedService<CameraService> cameraGuard{&camera};
};

TEST_F(PickupsTest, AFullTableRefusesAndAFreedSlotComesBackWithANewGeneration) {
  std::vector<int32_t> handles;
  for (int32_t i = 0; i < kMaxPickups; ++i)
    handles.push_back(
        CPickups::CreatePickup(float(i), 0, 0, kPlainModel, nullptr, false, 0, 0, false));
  EXPECT_EQ(handles[0], (2 << 16) | 0);  // generation 1 after Init, 2 after the first creation
  EXPECT_EQ(handles[299], (2 << 16) | 299);
  EXPECT_EQ(CPickups::CreatePickup(0, 0, 0, kPlainModel, nullptr, false, 0, 0, false), -1);

  // With the table full, slot 17 becomes the only free one, so the next creation must land there.
  // Its generation goes from 2 to 3, which is why the old handle no longer matches although the
  // slot is in use again.
  CPickups::RemovePickup(handles[17], true);
  EXPECT_EQ(CPickups::IndexFromHandle(handles[17]), -1);
  // A handle whose pickup is gone counts as picked up, not as an error.
  EXPECT_TRUE(CPickups::PickupIsPickedUp(handles[17]));
  const int32_t again = CPickups::CreatePickup(0, 0, 0, kPlainModel, nullptr, false, 0, 0, false);
  EXPECT_EQ(again, (3 << 16) | 17);
  EXPECT_EQ(CPickups::IndexFromHandle(handles[17]), -1);
  EXPECT_EQ(CPickups::IndexFromHandle(again), 17);
  EXPECT_EQ(CPickups::IndexFromHandle(-1), -1);
}

TEST_F(PickupsTest, TheGenerationStartsAgainAtOneAfter65534) {
  // The creation raises 65533 to 65534, which is 0xFFFE, and the shifted handle is negative as an
  // int32_t. Failure is therefore -1 alone, not any negative value. The next use of the slot takes
  // generation 1, giving 65536.
  CPickups::Record(0)->generation = 65533;
  EXPECT_EQ(CPickups::CreatePickup(0, 0, 0, kPlainModel, nullptr, false, 0, 0, false),
            static_cast<int32_t>(0xFFFE0000u));
  CPickups::RemovePickup(static_cast<int32_t>(0xFFFE0000u), true);
  EXPECT_EQ(CPickups::CreatePickup(0, 0, 0, kPlainModel, nullptr, false, 0, 0, false), 1 << 16);
}

TEST_F(PickupsTest, TheAreaScanKeepsTableOrderOrSortsByDistance) {
  const int32_t far = CPickups::CreatePickup(0.6f, 0, 0, kPlainModel, nullptr, false, 0, 0, false);
  const int32_t near = CPickups::CreatePickup(0, 0.3f, 0, kPlainModel, nullptr, false, 0, 0, false);
  CPickups::CreatePickup(0, 0, 2.5f, kPlainModel, nullptr, false, 0, 0, false);  // too high
  CPickups::CreatePickup(2.0f, 0, 0, kPlainModel, nullptr, false, 0, 0, false);  // too far
  // The farther pickup was created first, so table order (0.6, 0.3) and distance order (0.3, 0.6)
  // differ and the two modes can be told apart.
  const int32_t a = CPickups::IndexFromHandle(far), b = CPickups::IndexFromHandle(near);
  CPickups::FindPickupsInArea(0, 0, 0.1f, 1.0f, 0);
  EXPECT_EQ(Nearby(), (std::vector<int32_t>{a, b}));
  CPickups::FindPickupsInArea(0, 0, 0.1f, 1.0f, 1);
  EXPECT_EQ(Nearby(), (std::vector<int32_t>{b, a}));
  // Together with the two above, 32 pickups now lie in range, enough to reach the cap on the
  // result.
  for (int32_t i = 0; i < 30; ++i)
    CPickups::CreatePickup(0, 0, 0, kPlainModel, nullptr, false, 0, 0, false);
  CPickups::FindPickupsInArea(0, 0, 0, 1.0f, 1);
  EXPECT_EQ(CPickups::NearbyCount(), kPickupNearbyMax);
}

TEST_F(PickupsTest, TheScanAndTheUpdateMeetTheLastSlotAndNothingAfterTheTableIsCleared) {
  std::vector<int32_t> handles;
  for (int32_t i = 0; i < kMaxPickups; ++i)
    handles.push_back(
        CPickups::CreatePickup(100.0f, 0, 0, kPlainModel, nullptr, false, 0, 0, false));
  // One live pickup remains behind 299 empty slots. A walk that stopped after as many slots as
  // there are pickups would miss it.
  for (int32_t i = 0; i < kMaxPickups - 1; ++i) CPickups::RemovePickup(handles[i], true);
  const int32_t last = CPickups::IndexFromHandle(handles[kMaxPickups - 1]);
  ASSERT_EQ(last, kMaxPickups - 1);
  CPickups::FindPickupsInArea(100.0f, 0, 0, 1.0f, 0);
  EXPECT_EQ(Nearby(), (std::vector<int32_t>{last}));
  // Moved beside the player, the last slot's object is made by the update.
  At(handles[kMaxPickups - 1]).position = CVector(3, 0, 0);
  CPickups::Update();
  EXPECT_NE(At(handles[kMaxPickups - 1]).object, nullptr);

  // Clearing must also reset how far the walks go, and a creation afterwards must extend it again.
  CPickups::Init();
  CPickups::FindPickupsInArea(100.0f, 0, 0, 1.0f, 0);
  EXPECT_EQ(CPickups::NearbyCount(), 0);
  const int32_t again =
      CPickups::CreatePickup(100.0f, 0, 0, kPlainModel, nullptr, false, 0, 0, false);
  CPickups::FindPickupsInArea(100.0f, 0, 0, 1.0f, 0);
  EXPECT_EQ(Nearby(), (std::vector<int32_t>{CPickups::IndexFromHandle(again)}));
}

// Expiry needs both a lapsed lifetime and a pickup out of view. Being seen when due only delays
// it: the next Update that finds it hidden removes it, with no new lifetime.
TEST_F(PickupsTest, ADroppedPickupExpiresAfterItsLifetimeWhileOutOfView) {
  const int32_t h = CPickups::CreatePickupAt(3, 0, 0, kPlainModel, false, nullptr, nullptr, 0);
  CFrameTimer::m_gameTimeMs += 29999;
  CPickups::Update();
  ASSERT_NE(CPickups::IndexFromHandle(h), -1);
  EXPECT_NE(At(h).object, nullptr);  // the player is within 40 units
  CFrameTimer::m_gameTimeMs += 1;
  CPickups::Update();  // due, but in view
  ASSERT_NE(CPickups::IndexFromHandle(h), -1);
  camera.visible = false;
  CPickups::Update();
  EXPECT_EQ(CPickups::IndexFromHandle(h), -1);
}

TEST_F(PickupsTest, AnObjectIsDroppedBeyondFortyUnitsAndMadeAgainOnTheWayBack) {
  const int32_t h = CPickups::CreatePickupAt(3, 0, 0, kPlainModel, false, nullptr, nullptr, 0);
  CPickups::Update();
  ASSERT_NE(At(h).object, nullptr);
  // The distance is now 47, past the limit of 40. Only the object goes; the record stays, so the
  // handle still works and the object can be made again.
  peds.player = CVector(50.0f, 0.0f, 0.0f);
  CPickups::Update();
  EXPECT_EQ(At(h).object, nullptr);
  peds.player = CVector(0.0f, 0.0f, 0.0f);
  CPickups::Update();
  EXPECT_NE(At(h).object, nullptr);
}

TEST_F(PickupsTest, HealthIsTakenOnlyBelowTheMaximum) {
  const int32_t h = CPickups::CreatePickup(0, 0, 0, kHealthModel, nullptr, false, 0, 0, false);
  peds.facts.health = 100.0f;
  EXPECT_FALSE(CPickups::Collect(At(h), kPlayer, true));
  EXPECT_TRUE(audio.sounds.empty());
  // The refused attempt left the pickup in place, so the same handle can be tried again. Success
  // frees the record, after which At must not be used on it.
  peds.facts.health = 40.0f;
  EXPECT_TRUE(CPickups::Collect(At(h), kPlayer, true));
  EXPECT_EQ(peds.healed, 1.0f);
  EXPECT_EQ(audio.sounds, std::vector<int32_t>{11});
  EXPECT_EQ(CStats::GetStatInt(40), 1);
  EXPECT_EQ(CPickups::IndexFromHandle(h), -1);
}

TEST_F(PickupsTest, FullAmmunitionIsRefusedAndNoticedOnce) {
  const int32_t h = CPickups::CreatePickup(0, 0, 0, kAmmoModel, nullptr, false, 0, 0, false);
  // Exactly the model's maxCount, which already counts as full. Two refusals leave one notice, and
  // taking the pickup clears it.
  weapons.ammo = 20;
  EXPECT_FALSE(CPickups::Collect(At(h), kPlayer, true));
  EXPECT_FALSE(CPickups::Collect(At(h), kPlayer, true));
  EXPECT_EQ(CPickups::NoticeCount(), 1);
  weapons.ammo = 3;
  EXPECT_TRUE(CPickups::Collect(At(h), kPlayer, false));
  EXPECT_EQ(weapons.ammo, 8);  // the model's own settings give 5
  EXPECT_EQ(CPickups::NoticeCount(), 0);
  EXPECT_TRUE(audio.sounds.empty());  // taken without sound
}

TEST_F(PickupsTest, ARespawningPickupComesBackAfterItsDelayButNotBesideThePlayer) {
  const int32_t h = CPickups::CreatePickup(5, 0, 0, kRespawnModel, nullptr, false, 0, 0, false);
  // Unlike a plain pickup, this one keeps its record and handle when taken. Collected at 1000, it
  // is due at 6000.
  ASSERT_TRUE(CPickups::Collect(At(h), kPlayer, true));
  EXPECT_TRUE(CPickups::PickupIsPickedUp(h));
  CFrameTimer::m_gameTimeMs += 5000;
  CPickups::Update();  // 5 units away: it waits
  EXPECT_TRUE(CPickups::PickupIsPickedUp(h));
  CPickups::PickupSetIgnoreRespawnDistance(true);
  CPickups::Update();
  EXPECT_FALSE(CPickups::PickupIsPickedUp(h));
  ASSERT_TRUE(CPickups::Collect(At(h), kPlayer, true));
  CPickups::PickupSetIgnoreRespawnDistance(false);
  // The player is now 15 units from the pickup, far enough for it to return without the override.
  // The second collection was at 6000, so the updates at 10999 and 11000 fall on either side of
  // the due time.
  peds.player = CVector(20.0f, 0.0f, 0.0f);
  CFrameTimer::m_gameTimeMs += 4999;
  CPickups::Update();
  EXPECT_TRUE(CPickups::PickupIsPickedUp(h));
  CFrameTimer::m_gameTimeMs += 1;
  CPickups::Update();
  EXPECT_FALSE(CPickups::PickupIsPickedUp(h));
}

TEST_F(PickupsTest, AreaPickupsAreRememberedCollectedOrWaiting) {
  const int32_t plain = CPickups::CreateAreaPickup(0, 1, 2, 0, kAmmoModel, nullptr);
  // Copied by value, because collecting frees the record and WasCollected looks the pickup up by
  // model and position.
  const CVector at = At(plain).position;
  EXPECT_FALSE(CPickups::WasCollected(kAmmoModel, at));
  ASSERT_TRUE(CPickups::Collect(At(plain), kPlayer, true));
  EXPECT_TRUE(CPickups::WasCollected(kAmmoModel, at));

  const int32_t waiting = CPickups::CreateAreaPickup(0, 4, 4, 0, kRespawnModel, nullptr);
  ASSERT_TRUE(CPickups::Collect(At(waiting), kPlayer, true));
  // Read before RemoveAll, which makes the handle stale. Creating the same model at the same
  // position finds the stored wait, so the new pickup starts absent with the old due time instead
  // of a fresh delay.
  const uint32_t due = At(waiting).timer;
  CPickups::RemoveAll();  // the area changes: the wait is kept
  EXPECT_EQ(CPickups::IndexFromHandle(waiting), -1);
  const int32_t back = CPickups::CreateAreaPickup(0, 4, 4, 0, kRespawnModel, nullptr);
  EXPECT_EQ(At(back).present, 0);
  EXPECT_EQ(At(back).timer, due);
}

TEST_F(PickupsTest, TheOwnerIsToldWhenItsPickupIsTaken) {
  const int32_t h = CPickups::CreatePickup(0, 0, 0, kAmmoModel, nullptr, false, 0, 0, false);
  // Set straight on the record. The script is then told the full handle, generation included, not
  // the slot index.
  At(h).owner = 4;
  ASSERT_TRUE(CPickups::Collect(At(h), kPlayer, true));
  EXPECT_EQ(scripts.told, (std::vector<std::pair<int32_t, int32_t>>{{4, h}}));
}

// Needs no fixture, since the result depends on the arguments alone. 0x40000000 times 10000 is a
// multiple of 2^32, so y adds nothing to the low 32 bits here and the result is 0x30000 +
// 0x3F800000 = 0x3F830000. The height of 9.0 has no part in the expected value.
TEST(PickupIdentity, MixesTheRawPositionBitsWithTheModel) {
  // x = 1.0 (0x3F800000), y = 2.0 (0x40000000), model 3.
  EXPECT_EQ(CPickups::Identity(3, CVector(1.0f, 2.0f, 9.0f)),
            static_cast<uint32_t>(0x40000000ull * 10000u + 3u * 65536u + 0x3F800000u));
}

}  // namespace
