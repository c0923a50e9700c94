// Garages: the save section against bytes written out by hand, its refusals, the table's limits,
// the box tests and a garage whose door is missing or that is switched off.
#include "vehicles/garage_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "story/save/save_block.h"
#include "story/save/save_block_file.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "vehicles/vehicle_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/ai_service.h"
#include "tests/vehicles/test_vehicle.h"

namespace {

class GarageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CGarageManager::Reset();
    CFrameTimer::m_timeStep = 1.0f;
  }
  void TearDown() override { CGarageManager::Reset(); }
};

// Version 1, size 40, count 2, models 7 and -1, 2 models to restore, four zero words.
const uint8_t kSection[40] = {1, 0, 0,    0,    40,   0,    0, 0, 2, 0, 0, 0, 7, 0,
                              0, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0};

TEST_F(GarageTest, TheSaveSectionIsWrittenAsTheHandWrittenBytes) {
  // Only entry 0 is filled, so entry 1 must be written as -1, the four 0xff bytes.
  CGarageManager::SetStoredVehicle(0, 7);
  uint8_t out[40] = {};
  CGarageManager::WriteSaveData(out);
  EXPECT_EQ(std::memcmp(out, kSection, sizeof kSection), 0);
}

TEST_F(GarageTest, AReadSectionRestoresTheModelsAndABadOneRestoresNothing) {
  EXPECT_TRUE(CGarageManager::ReadSaveData(kSection));
  EXPECT_EQ(CGarageManager::GetStoredModel(0), 7);
  EXPECT_EQ(CGarageManager::GetStoredModel(1), -1);
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  // Each case spoils one byte of a good section: the version, the size, the entry count or a byte
  // in the last zero word.
  const Case cases[] = {{"version", 0, 2}, {"size", 4, 41}, {"count", 8, 3}, {"reserved", 36, 1}};
  for (const Case& c : cases) {
    // Model 5 differs from the 7 in the section, so a refused read that had already stored
    // something would show.
    CGarageManager::SetStoredVehicle(0, 5);
    uint8_t bad[40];
    std::memcpy(bad, kSection, sizeof bad);
    bad[c.at] = c.value;
    EXPECT_FALSE(CGarageManager::ReadSaveData(bad)) << c.name;
    EXPECT_EQ(CGarageManager::GetStoredModel(0), 5) << c.name;
  }
  // More models than entries to restore: only two are read.
  uint8_t many[40];
  std::memcpy(many, kSection, sizeof many);
  // Byte 20 is the low byte of the number of models to restore. Unlike the entry count at byte 8,
  // a number that is too large is accepted and cut to the two entries there are.
  many[20] = 9;
  EXPECT_TRUE(CGarageManager::ReadSaveData(many));
  EXPECT_EQ(CGarageManager::GetStoredModel(0), 7);
}

TEST_F(GarageTest, ANinthGarageIsRefusedAndSpotsPastTheSecondAreDropped) {
  const CVector spots[3] = {CVector(1, 1, 0), CVector(2, 2, 0), CVector(3, 3, 0)};
  const float headings[3] = {0.1f, 0.2f, 0.3f};
  // `Add` returns the index of the new garage, so the indices run up from 0 until the table is
  // full, and then it returns -1.
  for (int32_t i = 0; i < kGarageCapacity; ++i)
    EXPECT_EQ(CGarageManager::Add(CVector(0, 0, 0), CVector(4, 6, 3), spots, headings, 3), i);
  EXPECT_EQ(CGarageManager::Add(CVector(0, 0, 0), CVector(4, 6, 3), spots, headings, 3), -1);
  // Three spots were offered; the garage is still added, with the first two and their headings.
  EXPECT_EQ(CGarageManager::s_garages[0].spotCount, 2);
  EXPECT_FLOAT_EQ(CGarageManager::s_garages[0].spotHeadings[1], 0.2f);
  CGarageManager::ClearAll();
  EXPECT_EQ(CGarageManager::s_count, 0);
}

TEST_F(GarageTest, TheBoxTestsIncludeTheirBoundsAndGrowByTheMargin) {
  CGarageBox g;
  g.boxMin = CVector(0, 0, 0);
  g.boxMax = CVector(4, 6, 3);
  EXPECT_TRUE(g.IsPointInside(CVector(4, 6, 3)));
  EXPECT_FALSE(g.IsPointInside(CVector(4.01f, 3, 1)));
  // Grown by 1, the box reaches x = 4 + 1 = 5, and the point on that bound still counts.
  EXPECT_TRUE(g.IsPointInsideGrown(CVector(5, 3, 1), 1.0f));
  // A negative margin shrinks the box: x then runs from 1.5 to 2.5, which leaves 3 outside.
  EXPECT_FALSE(g.IsPointInsideGrown(CVector(3, 3, 1), -1.5f));
}

TEST_F(GarageTest, StoredEntriesAreInStorageOnlyWithAModelAndNoVehicleOut) {
  EXPECT_TRUE(CGarageManager::AllStoredVehiclesOut());  // both empty
  CGarageManager::SetStoredVehicle(1, 12);
  EXPECT_FALSE(CGarageManager::AllStoredVehiclesOut());
  // The stored model has no vehicle out in the world, so there is none that could be out of view.
  EXPECT_FALSE(CGarageManager::AnyStoredVehicleOutOfView());
  CGarageManager::Reset();
  EXPECT_EQ(CGarageManager::GetStoredModel(1), -1);
  // Index 5 lies past the two entries and gives the same -1 as an empty entry.
  EXPECT_EQ(CGarageManager::GetStoredModel(5), -1);
}

TEST_F(GarageTest, AGarageWithoutItsDoorStaysClosedAndASwitchedOffOneClosesWithoutStoring) {
  const CVector spot(2, 2, 0);
  const float heading = 0.0f;
  ASSERT_EQ(CGarageManager::Add(CVector(0, 0, 0), CVector(4, 6, 3), &spot, &heading, 1), 0);
  CGarageManager::SetStoredVehicle(0, 12);
  CGarageManager::Update();
  // The garage was added without a door object, and an update leaves it closed even though entry 0
  // holds a model.
  EXPECT_EQ(CGarageManager::s_garages[0].state, kGarageClosed);

  CGarageBox& g = CGarageManager::s_garages[0];
  // The state is set by hand, so that closing can be tested without a door or a vehicle.
  g.state = kGarageClosing;
  g.doorTimer = 0.25f;
  CGarageManager::SetAllDeactivated(true);
  CGarageManager::Update();
  EXPECT_EQ(g.state, kGarageClosing);
  // An update takes 0.1 off the timer at a time step of 1: 0.25, 0.15, 0.05, and the third update
  // would pass zero, so the timer is held at 0 and the state becomes closed.
  EXPECT_NEAR(g.doorTimer, 0.15f, 1e-6f);
  CGarageManager::Update();
  CGarageManager::Update();
  EXPECT_EQ(g.state, kGarageClosed);
  EXPECT_EQ(g.doorTimer, 0.0f);
  // Closing while switched off must leave the stored model as it was.
  EXPECT_EQ(CGarageManager::GetStoredModel(0), 12);
}

}  // namespace

namespace {

class GarageSaveFileTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the save folder is placed under its `root_`.
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::SetSaveFolder(root_ + "/saves");
  }
  void TearDown() override {
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  ScopedProvider<VehicleService, VehicleProvider> vehicles_;
};

TEST_F(GarageSaveFileTest, TheStoredModelsComeBackFromASlotFile) {
  CGarageManager::SetStoredVehicle(0, 605);
  std::vector<uint8_t> block(kSaveBlockSize);
  ComposeSaveBlock(block.data());
  // The garage section begins at byte 1284 of the composed block. Moving it would break this test
  // and the reading of files already saved.
  const uint8_t* section = block.data() + 1284;
  // Model 605 is 0x025d, stored low byte first as 0x5d, 2. Only the first 24 bytes are compared,
  // up to the number of models to restore.
  const uint8_t expected[24] = {1,    0, 0, 0, 40,   0,    0,    0,    2, 0, 0, 0,
                                0x5d, 2, 0, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(section, expected, sizeof expected), 0);
  ASSERT_TRUE(WriteSaveBlockFile("ZelkoFile1", block.data()));
  // Without this reset the model would still be in memory, and the check after loading would prove
  // nothing about the file.
  CGarageManager::Reset();
  EXPECT_EQ(CGarageManager::GetStoredModel(0), -1);
  std::vector<uint8_t> loaded(kSaveBlockSize);
  ASSERT_TRUE(ReadSaveBlockFile("ZelkoFile1", loaded.data()));
  ASSERT_TRUE(DistributeSaveBlock(loaded.data()));
  EXPECT_EQ(CGarageManager::GetStoredModel(0), 605);
  EXPECT_EQ(CGarageManager::GetStoredModel(1), -1);
}

}  // namespace

namespace {

// The player's ally, as the AI answers it.
struct AllyAI : AIService {
  // Ignores which ped is asked about and returns whatever the test last put in `ally`; null means
  // there is no ally.
  CPed* AllyFollower(CPed*) override { return ally; }
  CPed* ally = nullptr;
};

class GarageAllyTest : public VehicleTest {
 protected:
  void TearDown() override {
    // Cleared before the base teardown, so the services no longer point at this test's player
    // while the base cleans up.
    PedServices().spawnedPlayer = nullptr;
    VehicleTest::TearDown();
  }
  AllyAI ai_;
  // Declared after `ai_` because it takes its address: members are built in this order and
  // destroyed in reverse, so the guard ends first.
  ScopedService<AIService> aiGuard_{&ai_};
};

TEST_F(GarageAllyTest, TheDoorWaitsForThePlayersAllyInsideTheBox) {
  auto* player = new CPlayerPed();
  ASSERT_NE(player, nullptr);
  peds_.push_back(player);
  PedServices().spawnedPlayer = player;
  // At x = 20 the player is well outside the box in all the cases, so only the ally can change the
  // answer.
  player->SetPositionXYZ(20.0f, 3.0f, 1.0f);
  CGarageBox g;
  g.boxMin = CVector(0, 0, 0);
  g.boxMax = CVector(4, 6, 3);
  struct Case {
    const char* what;
    bool ally;
    CVector at;
    bool outside;
  } cases[] = {{"no ally", false, CVector(2, 3, 1), true},
               {"an ally inside", true, CVector(2, 3, 1), false},
               {"an ally outside", true, CVector(8, 3, 1), true}};
  for (const Case& k : cases) {
    // A ped is placed in every case, even without an ally. In the first it stands inside the box
    // yet does not hold the door, since the AI does not name it as the ally.
    CPed* ally = Ped();
    ally->SetPositionXYZ(k.at.x, k.at.y, k.at.z);
    ai_.ally = k.ally ? ally : nullptr;
    EXPECT_EQ(g.IsPlayerOutside(), k.outside) << k.what;
  }
}

}  // namespace
