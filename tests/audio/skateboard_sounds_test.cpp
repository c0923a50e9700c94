/*
 * Checks how the skateboard sounds choose their cues from the ground material, and how the single
 * skater record and its roll and skid handles behave over simulated frames. A fake ped service
 * supplies the skating facts and the material, while a small generated bank gives the audio
 * manager cues to find by name. The fixture resets the manager, puts the bank and its listing in
 * place, initialises the bank manager before the audio manager, and places one skater. The tests
 * then change the facts, step frames and read the shared SkateboardSounds object.
 */
#include "audio/skateboard_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "platform/clock_control.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "world/entities/entity.h"

namespace {

TEST(SkateCuesTest, TheBoardsSurfacePicksTheRollAndTurn) {
  struct Case {
    int32_t material;
    bool left;
    const char* roll;
    const char* turn;
  };
  // Roll and turn are not grouped alike: 8 has a roll of its own but the plain road turn, and 35
  // rolls as SKATE_WOODSTAIR but turns as wood. The values -4 and 9999 must still give the road
  // cues.
  const Case cases[] = {
      {7, false, "SKATE_SIDEWALK", "TURNR_SIDEWLK"}, {8, true, "SKATE_CEMSTAIR", "TURNL_ROAD"},
      {10, false, "SKATE_FLOOR", "TURNR_FLOOR"},     {40, true, "SKATE_FLOOR", "TURNL_FLOOR"},
      {60, false, "SKATE_FLOOR", "TURNR_FLOOR"},     {21, true, "SKATE_METAL", "TURNL_METAL"},
      {56, false, "SKATE_METAL", "TURNR_METAL"},     {34, false, "SKATE_WOOD", "TURNR_WOOD"},
      {35, true, "SKATE_WOODSTAIR", "TURNL_WOOD"},   {59, false, "SKATE_DOCK", "TURNR_DOCK"},
      {1, false, "SKATE_ROAD", "TURNR_ROAD"},        {-4, true, "SKATE_ROAD", "TURNL_ROAD"},
      {9999, false, "SKATE_ROAD", "TURNR_ROAD"},
  };
  for (const Case& c : cases) {
    const SkateCues cues = SkateCuesFor(c.material, c.left);
    EXPECT_STREQ(cues.roll, c.roll) << c.material;
    EXPECT_STREQ(cues.turn, c.turn) << c.material << " " << c.left;
  }
}

class Thing : public CEntity {
 public:
  explicit Thing(uint8_t type) { SetType(type); }
  void SetupLighting() override {}
};

// Gives the same answers for every entity, so any difference between the two skaters comes from
// the sounds' own record and not from their facts.
struct Skaters : PedService {
  SkateSoundFacts facts;
  // Stays 0 in the tests below, which expect road cues; the test bank has roll and turn cues for
  // no other surface.
  int32_t material = 0;
  bool SkateFacts(CEntity*, SkateSoundFacts& out) override {
    out = facts;
    return true;
  }
  bool FootstepSurface(CEntity*, int32_t* special, int32_t* m) override {
    *special = 0;
    *m = material;
    return true;
  }
};

// The bank files from the table; the loaded flags reach the bank manager's
// records, as the audio provider's answer wires them.
struct RegistryFlagsAudio : TableBankAudio {
  bool SoundBankInfo(int32_t index, SoundBankInfoRef& out) override {
    if (!TestInfo(index, &out)) return false;
    // Without a record, the flags stay as the table's answer set them.
    if (BankRecord* r = BankManager().Bank(index)) out.flags = &r->flags;
    return true;
  }
};

class SkateboardSoundsTest : public SoundBankTest {
 protected:
  RegistryFlagsAudio flagsAudio_;
  // Declared after the service it is given: members are destroyed in reverse order, so the guard
  // goes while that service still exists. The ped guard below follows the same order.
  ScopedService<AudioService> flagsAudioGuard_{&flagsAudio_};
  Skaters peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  ScopedService<StoryService> story_;
  Thing skater_{kEntityTypePed};
  Thing second_{kEntityTypePed};

  void SetUp() override {
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    std::vector<SeaSound> cues;
    // The four cues share one wave, because the tests compare cue ids and not the sound itself.
    for (const char* name : {"SKATE_ROAD", "TURNL_ROAD", "TURNR_ROAD", "SkateSkidStop"})
      cues.push_back({name, "Tone", 1.0f, {grain::Wave(1)}});
    AddBank("SKATEBRD",
            WriteSeaFile(cues, WriteEngineSoundBank("W_SKATE", {{"Tone1", 0, 255}}),
                         WriteWaveBank("W_SKATE", {{SineTone(300, 0.5, 22050, 0.5), 22050}})));
    Put("Audio/CONFIG/bankinfo.txt", WriteBankInfo({{"vehicles\\skatebrd.bnk", "MANUAL", ""}}));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
    BankManager().ChangeArea();
    peds_.facts.boardActive = true;
    peds_.facts.speed2D = 0.18f;
    skater_.SetPositionXYZ(2.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  // One frame: the ped's control step, then the audio update.
  void Frame(CEntity* ped) {
    // Both clocks move by the same 20 ms, so game time and platform time stay in step.
    CFrameTimer::m_gameTimeMs += 20;
    plat::clock::AdvanceMs(20);
    Sys().Update();
    // A null ped skips the control step, so the audio update runs without news of the skater and
    // the record ages.
    if (ped) SkateboardSounds::Get().OnSkateFrame(ped);
    cSNDAudioManager::Update();
  }
  static bool Holds(const SFXItemHandle& h, const char* cue) {
    // A handle can still lead to an item that has been released, and such an item does not count
    // as held.
    const SFXItem* item = h.Get();
    return item && !item->IsReleased() && item->GetSoundId() == cSNDAudioManager::GetSoundId(cue);
  }
};

// The skater rolls once the bank is in, picking up speed a tenth a frame; a
// second skater is not heard until the third update from the first's last
// frame.
TEST_F(SkateboardSoundsTest, OneSkaterRollsAndTheRecordIsFreedThreeUpdatesAfter) {
  SkateboardSounds& s = SkateboardSounds::Get();
  // The roll can only start when the bank has loaded, so up to 20 frames are allowed before the
  // assertion decides.
  for (int i = 0; i < 20 && !s.roll.Get(); ++i) Frame(&skater_);
  ASSERT_TRUE(Holds(s.roll, "SKATE_ROAD"));
  // Ten steps of a tenth already reach 1.0, so twelve frames also show that the speed stops there.
  for (int i = 0; i < 12; ++i) Frame(&skater_);
  EXPECT_FLOAT_EQ(s.speed, 1.0f);
  EXPECT_EQ(s.skid.Get(), nullptr) << "straight on, no brake: no skid";
  // Called without an audio update, so this attempt does not age the first skater's record.
  SkateboardSounds::Get().OnSkateFrame(&second_);
  EXPECT_EQ(s.skater, &skater_) << "one skater at a time";
  // The skater's last frame counted once already.
  Frame(nullptr);
  EXPECT_EQ(s.skater, &skater_);
  // Updates since the last control step: one in the skater's own last frame, two after the empty
  // frame above, three here.
  Frame(nullptr);
  EXPECT_EQ(s.skater, nullptr) << "freed at the third update";
  EXPECT_EQ(s.roll.Get(), nullptr);
  Frame(&second_);
  EXPECT_EQ(s.skater, &second_);
}

// Braking skids unless the ped's kind needs the button or the second board
// value is set; a left turn without the brake plays the turn cue.
TEST_F(SkateboardSoundsTest, BrakingSkidsAndTurningPlaysTheTurnCue) {
  SkateboardSounds& s = SkateboardSounds::Get();
  for (int i = 0; i < 20 && !s.roll.Get(); ++i) Frame(&skater_);
  ASSERT_NE(s.roll.Get(), nullptr);
  struct Case {
    bool braking;
    int32_t pedType;
    bool second;
    float turnRate;
    const char* cue;  // null: none
  };
  const Case cases[] = {
      {true, 4, false, 0.0f, "SkateSkidStop"},  {true, 13, false, 0.0f, nullptr},
      {true, 4, true, 0.0f, nullptr},           {false, 4, false, 0.045f, "TURNL_ROAD"},
      {false, 4, false, -0.045f, "TURNR_ROAD"}, {false, 4, false, 0.0f, nullptr},
  };
  for (const Case& c : cases) {
    peds_.facts.braking = c.braking;
    peds_.facts.pedType = c.pedType;
    peds_.facts.secondBoardValue = c.second;
    peds_.facts.turnRate = c.turnRate;
    // Sounds carry over from case to case, so 25 frames, or 500 ms of game time, pass before each
    // check. That lets the former cue be released where none is expected.
    for (int i = 0; i < 25; ++i) Frame(&skater_);
    // Where no cue is expected, an empty handle and a released item both count as silence.
    if (c.cue)
      EXPECT_TRUE(Holds(s.skid, c.cue)) << c.cue;
    else
      EXPECT_FALSE(s.skid.Get() && !s.skid.Get()->IsReleased())
          << c.braking << " " << c.pedType << " " << c.second << " " << c.turnRate;
  }
}

}  // namespace
