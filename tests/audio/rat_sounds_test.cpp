/*
 * Checks the sounds of rats at three levels: the volume table by distance, the callback that steps
 * a playing item's volume, and the slots RatSounds gives to rats found in the ped pool.
 * RatSoundsTest fills the pool through Add, with x as the distance from the origin, and Frame runs
 * the audio manager's Update, after which the slots are read. MI_Rat_Ped decides which model is a
 * rat; it is global, so the fixture sets it and puts it back.
 */
#include "audio/rat_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "platform/clock_control.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "world/entities/entity.h"
#include "world/models/model_indices.h"

namespace {

// Assigned to MI_Rat_Ped in SetUp; a ped with the next number up is then an ordinary ped.
constexpr int32_t kRatModel = 40;

class Critter : public CEntity {
 public:
  // RatCallback stops an item whose entity is not a ped, so the type has to be set for a critter
  // to scurry.
  Critter() { SetType(kEntityTypePed); }
  void SetupLighting() override {}
};

struct RatPeds : PedService {
  // Raw pointers owned elsewhere: a critter must leave the pool before it is destroyed, or the
  // next scan reads freed memory.
  std::vector<CEntity*> pool;
  CEntity* PlayerPedEntity() override { return nullptr; }
  int32_t PedPoolSize() override { return static_cast<int32_t>(pool.size()); }
  CEntity* PedPoolAt(int32_t slot) override { return pool[static_cast<size_t>(slot)]; }
};

TEST(RatVolumeTest, TheTableByWholeDistanceAtFourFifths) {
  // The fraction is dropped before the lookup: 0.9 reads the entry for 0, which is 1024 * 0.8 =
  // 819.2, cut to 819, and 8.5 reads the entry for 8. NaN and 1e30 have to be caught before the
  // conversion, since turning them into an int is undefined in C++.
  const std::pair<float, int32_t> cases[] = {
      {0.0f, 819}, {0.9f, 819}, {1.0f, 720}, {8.5f, 100},        {9.0f, 0},
      {10.99f, 0}, {11.0f, 0},  {-1.0f, 0},  {std::nanf(""), 0}, {1e30f, 0}};
  for (const auto& [distance, volume] : cases) EXPECT_EQ(RatVolumeAt(distance), volume) << distance;
}

struct RunningWorld : WorldService {
  CVector speed;
  bool MoveSpeed(CEntity*, CVector* out) override {
    *out = speed;
    return true;
  }
};

// The scurry climbs toward its level by 32 a frame while the rat runs and
// falls the same way while it stands; a non-ped stops it.
TEST(RatCallbackTest, TheScurryStepsWithTheRatsRunning) {
  RunningWorld world;
  ScopedService<WorldService> guard{&world};
  Critter rat;
  SFXItem item;
  item.SetVolume(0);
  world.speed = CVector(0.1f, 0.0f, 0.0f);
  RatCallback(1.0f, 0.0f, &rat, &item);
  EXPECT_EQ(item.GetVolume(), 32);
  // With the first call this makes 41 steps, enough for 41 * 32 = 1312, so the climb has ended at
  // its level. That level may not pass 720, the table's volume at distance 1.
  for (int i = 0; i < 40; ++i) RatCallback(1.0f, 0.0f, &rat, &item);
  const int32_t full = item.GetVolume();
  EXPECT_GT(full, 32);
  EXPECT_LE(full, 720);
  world.speed = CVector(0.0f, 0.0f, 0.3f);
  RatCallback(1.0f, 0.0f, &rat, &item);
  EXPECT_EQ(item.GetVolume(), full - 32) << "only the horizontal speed counts";
  EXPECT_FALSE(item.IsStopRequested());
  Critter box;
  box.SetType(kEntityTypeObject);
  RatCallback(1.0f, 0.0f, &box, &item);
  EXPECT_TRUE(item.IsStopRequested());
}

class RatSoundsTest : public SoundBankTest {
 protected:
  RatPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  ScopedService<StoryService> story_;
  // Read before SetUp overwrites the global, so TearDown can restore it.
  int32_t savedRat_ = MI_Rat_Ped;
  std::vector<std::unique_ptr<Critter>> critters_;

  void SetUp() override {
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_timeStep = 1.0f;
    MI_Rat_Ped = kRatModel;
    const Bytes waves = WriteWaveBank("W", {{SineTone(300, 0.5, 22050, 0.5), 22050}});
    const Bytes sounds = WriteEngineSoundBank("W", {{"Scurry", 0, 255}});
    std::vector<SeaSound> cues;
    // The cues share one looping wave, so the slot counts do not depend on which of them a rat
    // gets.
    for (const char* name : {"Rat1", "Rat2", "Rat3", "Rat4", "RatDie"})
      cues.push_back({name, "Scurry", 1.0f, {grain::Wave(1)}});
    ASSERT_NE(Sys().LoadBank(AddBank("R", WriteSeaFile(cues, sounds, waves)), false), nullptr);
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
  }
  void TearDown() override {
    // Slots hold pointers to critters, so they are released before critters_ is cleared.
    RatSounds::Get().StopAll();
    ResetAudioManagerState();
    critters_.clear();
    MI_Rat_Ped = savedRat_;
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  // critters_ owns the new ped and the pool lists it, in the same order. The returned pointer
  // stays valid when critters_ grows, because the vector moves the unique_ptrs and not the
  // critters.
  Critter* Add(float x, int32_t model) {
    critters_.push_back(std::make_unique<Critter>());
    Critter* c = critters_.back().get();
    c->SetPositionXYZ(x, 0.0f, 0.0f);
    c->modelIndex = static_cast<int16_t>(model);
    peds_.pool.push_back(c);
    return c;
  }
  void Frame() {
    CFrameTimer::m_gameTimeMs += 20;
    plat::clock::AdvanceMs(20);
    cSNDAudioManager::Update();
  }
  // A slot's rat is compared only when its index is not negative, so a pointer left in an unused
  // slot does not count.
  bool Holds(const CEntity* e) {
    for (int i = 0; i < kRatSlots; ++i)
      if (RatSounds::Get().Slot(i).index >= 0 && RatSounds::Get().Slot(i).rat == e) return true;
    return false;
  }
};

// Rats within 9 units scurry, others and other peds do not; a rat that runs
// off loses its slot, and a deleted rat's slot is freed.
TEST_F(RatSoundsTest, RatsNearTheListenerScurryAndLoseTheirSlotWhenGone) {
  Critter* near = Add(3.0f, kRatModel);
  Critter* edge = Add(8.5f, kRatModel);
  Add(20.0f, kRatModel);
  // Nearer than either rat, so only its model can keep it out of the slots.
  Critter* student = Add(2.0f, kRatModel + 1);
  Frame();
  EXPECT_EQ(RatSounds::Get().Scurrying(), 2);
  EXPECT_TRUE(Holds(near));
  EXPECT_TRUE(Holds(edge));
  EXPECT_FALSE(Holds(student));
  near->SetPositionXYZ(30.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_FALSE(Holds(near));
  EXPECT_EQ(RatSounds::Get().Scurrying(), 1);
  // Index 1 is the rat at 8.5 in both lists. The pool entry goes first, so no frame meets a
  // pointer to a deleted rat.
  peds_.pool.erase(peds_.pool.begin() + 1);
  critters_.erase(critters_.begin() + 1);  // the rat at 8.5 is deleted
  Frame();
  EXPECT_EQ(RatSounds::Get().Scurrying(), 0);
}

TEST_F(RatSoundsTest, MoreRatsThanSlotsTakeTenAndADeathFreesOne) {
  std::vector<Critter*> rats;
  // The thirteen rats stand at 0, 0.5 and so on up to 6.0, all within 9 units, so the number of
  // slots is what limits the count.
  for (int i = 0; i < kRatSlots + 3; ++i) rats.push_back(Add(0.5f * i, kRatModel));
  Frame();
  EXPECT_EQ(RatSounds::Get().Scurrying(), kRatSlots);
  CEntity* dying = nullptr;
  for (Critter* r : rats)
    if (Holds(r)) dying = r;
  ASSERT_NE(dying, nullptr);
  // No frame runs before the checks, so the call itself has to free the slot; an Update could hand
  // it to a rat still waiting.
  RatSounds::Get().OnRatDeath(dying);
  EXPECT_FALSE(Holds(dying));
  EXPECT_EQ(RatSounds::Get().Scurrying(), kRatSlots - 1);
  RatSounds::Get().OnRatDeath(nullptr);
}

TEST_F(RatSoundsTest, WithoutARatModelNothingScurries) {
  // The ped's model is -1 as well, so a plain comparison of the two numbers would take it for a
  // rat.
  MI_Rat_Ped = -1;
  Add(1.0f, -1);
  Frame();
  EXPECT_EQ(RatSounds::Get().Scurrying(), 0);
}

}  // namespace
