/*
 * Follows reverb from configuration text to the preset in force. ReadConfiguration files the lines
 * under their area; Update then picks an entry by current area, clock time and trigger, unless a
 * dizzy or physical effect overrides it. A change can take more than one Update, so the number of
 * calls between checks matters. Area and clock are global: the fixture starts at noon and goes
 * back to area 0. The last test reads the preset back from the sound engine.
 */
#include "audio/reverb_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/xact/qmxact_internal.h"
#include "gameplay/game_clock.h"
#include "platform/sound_engine_control.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "world/region/area_transitions.h"

namespace {

// Only codes 0 and 14 have names, so configuration lines can be filed under these two areas and no
// others.
struct AreaShell : ShellService {
  const char* AreaName(int32_t code) override {
    switch (code) {
      case 0:
        return "MainMap";
      case 14:
        return "Boys_Dorm";
      default:
        return "";
    }
  }
};

class ReverbTest : public ::testing::Test {
 protected:
  AreaShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
  std::unique_ptr<ReverbManager> m_ = std::make_unique<ReverbManager>();
  void SetUp() override {
    ResetAudioManagerState();
    CGameClock::SetTime(12, 0);
  }
  void TearDown() override {
    SwitchCurrentArea(0);
    ResetAudioManagerState();
  }
  // Goes through the written text rather than setting entries directly, and returns the number of
  // lines taken.
  int32_t Read(const std::vector<ReverbLine>& lines) {
    const std::string text = WriteReverb(lines);
    return m_->ReadConfiguration(text.data(), static_cast<uint32_t>(text.size()));
  }
  // -100 means no current entry, kept apart from the -1 that an entry with an unknown preset
  // holds.
  int32_t Preset() const { return m_->CurrentEntry() ? m_->CurrentEntry()->preset : -100; }
};

TEST(ReverbPresetTest, NamesAreFoundInAnyCase) {
  EXPECT_EQ(FindReverbPreset("Default"), 0);
  EXPECT_EQ(FindReverbPreset("sewerpipe"), kReverbSewerPipe);
  EXPECT_EQ(FindReverbPreset("HANGAR"), kReverbHangar);
  EXPECT_EQ(FindReverbPreset("Plate"), 29);
  EXPECT_EQ(FindReverbPreset("None"), kReverbNone);
  EXPECT_EQ(FindReverbPreset("Cathedral"), -1);
  EXPECT_EQ(FindReverbPreset(nullptr), -1);
}

// The writer's bytes, written out by hand.
TEST_F(ReverbTest, TheReverbWriterWritesBothLineForms) {
  // An empty trigger drops its whole column, so a line has four fields or five. Hours are written
  // without a leading zero and minutes with two digits, as in 22:05 and 6:00.
  EXPECT_EQ(WriteReverb({{"Boys_Dorm", "", "Room", 8, 0, 12, 30},
                         {"MainMap", "T_Shed", "Hangar", 22, 5, 6, 0}}),
            "# area\t[trigger\t]preset\tstart\tend\n"
            "Boys_Dorm\tRoom\t8:00\t12:30\n"
            "MainMap\tT_Shed\tHangar\t22:05\t6:00\n");
}

TEST_F(ReverbTest, LinesAreTakenAndBadOnesLeftOut) {
  // Three of the eight lines count: Room, Hangar and the unknown Cathedral, which is kept without
  // a reverb. Left out are the unknown area, the hour 25, the trigger of 70 characters, the line
  // without an end time and the short one.
  const std::string text = WriteReverb({{"Boys_Dorm", "", "Room"},
                                        {"MainMap", "T_Shed", "Hangar", 22, 5, 6, 0},
                                        {"Boys_Dorm", "", "Cathedral"},
                                        {"NoSuchArea", "", "Room"},
                                        {"Boys_Dorm", "", "Room", 25, 0, 6, 0},
                                        {"Boys_Dorm", std::string(70, 't'), "Room"}}) +
                           "Boys_Dorm\tRoom\t8:00\n" + "short\t\n";
  EXPECT_EQ(m_->ReadConfiguration(text.data(), static_cast<uint32_t>(text.size())), 3);
  ASSERT_EQ(m_->AreaEntries(14).size(), 2u);
  EXPECT_EQ(m_->AreaEntries(14)[0].preset, 3);
  EXPECT_EQ(m_->AreaEntries(14)[0].trigger, 0u);
  EXPECT_EQ(m_->AreaEntries(14)[1].preset, -1) << "an unknown preset plays as none";
  ASSERT_EQ(m_->AreaEntries(0).size(), 1u);
  EXPECT_EQ(m_->AreaEntries(0)[0].trigger, ComputeNameHash("T_Shed"));
  EXPECT_EQ(m_->AreaEntries(0)[0].preset, kReverbHangar);
  EXPECT_EQ(m_->AreaEntries(0)[0].startMinute, 5);
}

TEST_F(ReverbTest, TwoWindowsChangeOverWithOneUpdateOfNoReverb) {
  // The second window runs past midnight, from 12:00 to 8:00, so the two cover the whole day. At
  // 12:01 one Update only drops Room and the next applies Cave, which makes two presets applied.
  Read({{"Boys_Dorm", "", "Room", 8, 0, 12, 0}, {"Boys_Dorm", "", "Cave", 12, 0, 8, 0}});
  SwitchCurrentArea(14);
  CGameClock::SetTime(11, 0);
  m_->Update();
  EXPECT_EQ(Preset(), 3);
  EXPECT_EQ(m_->LastArea(), 14);
  CGameClock::SetTime(12, 1);
  m_->Update();
  EXPECT_EQ(m_->CurrentEntry(), nullptr);
  m_->Update();
  EXPECT_EQ(Preset(), 9);
  EXPECT_EQ(m_->Applied(), 2u);
}

TEST_F(ReverbTest, ATriggerEntryNeedsTheListenerInItsTrigger) {
  // The trigger entry comes first and would win if its trigger were ignored.
  Read({{"Boys_Dorm", "T_Nowhere", "Hangar"}, {"Boys_Dorm", "", "Room"}});
  SwitchCurrentArea(14);
  m_->Update();
  EXPECT_EQ(Preset(), 3) << "no trigger of that name is loaded";
}

TEST_F(ReverbTest, TheDizzyAndStrongPresetsOverrideTheArea) {
  Read({{"Boys_Dorm", "", "Room"}});
  SwitchCurrentArea(14);
  m_->Update();
  ASSERT_EQ(Preset(), 3);
  m_->SetDizzy(true, 0.5f);
  m_->Update();
  EXPECT_EQ(m_->Override(), 1);
  EXPECT_EQ(m_->State(), kReverbStateOverride);
  m_->Update();
  EXPECT_EQ(m_->LastArea(), -1) << "the area waits while the override is in charge";
  m_->SetDizzy(true, 0.8f);
  m_->Update();
  EXPECT_EQ(m_->Override(), 2);
  // On its own 0.2 gives override 1, as seen once dizzy is switched off below; beside dizzy at 0.8
  // the result stays 2.
  m_->SetPhysicalEffect(true, 0.2f);
  m_->Update();
  EXPECT_EQ(m_->Override(), 2) << "the stronger of the two decides";
  m_->SetDizzy(false, 0.0f);
  m_->Update();
  EXPECT_EQ(m_->Override(), 1);
  m_->SetPhysicalEffect(false, 0.0f);
  m_->Update();
  // Ending the last override takes one Update to return to the area state; the area's preset is
  // back only after the next.
  EXPECT_EQ(m_->Override(), 0);
  EXPECT_EQ(m_->State(), kReverbStateArea);
  m_->Update();
  EXPECT_EQ(Preset(), 3);
}

// The preset reaches the sound engine, which keeps it (and plays it as a
// room where its output has one).
class ReverbEngineTest : public SoundBankTest {
 protected:
  AreaShell shell_;
  ScopedService<ShellService> shellGuard_{&shell_};
};
TEST_F(ReverbEngineTest, TheAppliedPresetReachesTheSoundEngine) {
  QMXact_SetReverbAvailable(true);
  auto m = std::make_unique<ReverbManager>();
  const std::string text = WriteReverb({{"Boys_Dorm", "", "StoneRoom"}});
  m->ReadConfiguration(text.data(), static_cast<uint32_t>(text.size()));
  SwitchCurrentArea(14);
  CGameClock::SetTime(12, 0);
  m->Update();
  EXPECT_EQ(plat::sound::ReverbPreset(QMXact_Engine()), 6);
  SwitchCurrentArea(0);
  // Area 0 has no entry here, so this Update has to send preset 0 itself; otherwise the engine
  // would keep the 6 of the area just left.
  m->Update();
  EXPECT_EQ(plat::sound::ReverbPreset(QMXact_Engine()), 0) << "leaving resets the room";
}

}  // namespace
