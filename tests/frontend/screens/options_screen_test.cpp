/*
 * Checks the pages and rows of the options screen, and how its choices go to the settings store
 * and come back. An edit changes the preferences record or the audio manager at once, and back
 * restores the value from before the edit. Closing the screen writes the choices to the store;
 * ReadOptionsFromSettings later lays them over the defaults and drops values that no row can show.
 * The store outlives a single test, so the tests that use it switch it to memory only and clear it
 * around their work.
 */
#include "frontend/screens/options_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "audio/audio_manager.h"
#include "frontend/menu_input.h"
#include "platform/settings.h"
#include "platform/settings_control.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"

namespace {

// Logs the stream calls as text, so one comparison covers their number, order and arguments. The
// two unnamed arguments of PlayStream are not logged.
struct StreamLog : AudioService {
  std::vector<std::string> calls;
  void PlayStream(int32_t player, const char* name, float, bool) override {
    calls.push_back("play " + std::to_string(player) + " " + name);
  }
  void FadeOutStream(int32_t player, int32_t ms) override {
    calls.push_back("fade " + std::to_string(player) + " " + std::to_string(ms));
  }
};

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    // The defaults and the clock are in place before Open, so the screen starts from known values
    // in each test.
    CPreferences::SetDefaults();
    CFrameTimer::m_gameTimeMs = 1000;
    options.Open();
  }
  void TearDown() override { ResetAllGameState(); }
  // One frame with a pad button going down (or a direction newly held).
  void Press(int button) {
    CFrameTimer::m_gameTimeMs += 500;
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
    ReadMenuInput();
    options.Update();
    g_pads[0].current.actions[button] = 0.0f;
    ReadMenuInput();
  }
  FEOptions options;
};

TEST_F(OptionsTest, BrightnessShowsAsALevelAndStepsByThirteen) {
  // Levels 0 to 10 cover 150 to 280 in steps of 13: (215 - 150) / 13 = 5. Values outside, such as
  // 100 and 400, are held to the nearest end.
  EXPECT_EQ(CBrightnessOption::LevelOf(215), 5);
  EXPECT_EQ(CBrightnessOption::LevelOf(100), 0);
  EXPECT_EQ(CBrightnessOption::LevelOf(400), 10);
  for (int level = 0; level <= 10; ++level)
    EXPECT_EQ(CBrightnessOption::BrightnessOf(int16_t(level)), 150 + 13 * level);
  CPreferences::s_record.brightness = 215;
  // The record was changed directly, so the rows have to take up the new value before an edit
  // starts from it.
  options.RefreshAll();
  Press(kPadDpadRight);  // the display page
  ASSERT_EQ(options.Page(), 1);
  Press(kPadA);
  Press(kPadDpadRight);
  // One step adds 13 to 215, and the record has it before the edit is accepted; that is why back
  // must undo it.
  EXPECT_EQ(CPreferences::s_record.brightness, 228);
  Press(kPadB);
  EXPECT_EQ(CPreferences::s_record.brightness, 215);
}

TEST_F(OptionsTest, MusicEditedThenCancelledKeepsItsLevelAndStopsThePreview) {
  StreamLog audio;
  ScopedService<AudioService> guard{&audio};
  cSNDAudioManager::SetVolumeLevel(1, 8);
  Press(kPadA);
  for (int i = 0; i < 3; ++i) Press(kPadDpadLeft);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 5);
  Press(kPadB);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 8);
  EXPECT_FALSE(options.editing);
  // Three steps start the preview only once, on player 6, and cancelling fades that same player
  // out over 500 ms.
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"play 6 MS_RunningLow.rsm", "fade 6 500"}));
}

TEST_F(OptionsTest, AudioOutputRefusesToPassSurround) {
  cSNDAudioManager::SetSpeakerMode(2);
  options.RefreshAll();
  options.row = 3;
  Press(kPadA);
  ASSERT_TRUE(options.editing);
  // Mode 2 is the end of this row and there is no wrap: a step forward reports false and changes
  // nothing, while a step back gives 1 and reaches the record.
  EXPECT_FALSE(options.audioOutput.Change(true));
  EXPECT_EQ(options.audioOutput.value, 2);
  EXPECT_EQ(cSNDAudioManager::GetSpeakerMode(), 2);
  EXPECT_TRUE(options.audioOutput.Change(false));
  EXPECT_EQ(CPreferences::s_record.audioOutput, 1);
}

TEST_F(OptionsTest, ResetToDefaultsOpensOnNoAndYesRestoresTheLevels) {
  cSNDAudioManager::SetVolumeLevel(1, 3);
  cSNDAudioManager::SetSpeakerMode(0);
  Press(kPadDpadLeft);  // wraps to the miscellaneous page
  ASSERT_EQ(options.Page(), 2);
  options.row = 2;
  Press(kPadA);
  // Choice 1 is no and 0 is yes, so accepting straight away leaves the music level at 3.
  EXPECT_EQ(options.reset.choice, 1);
  Press(kPadA);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 3);
  // The question was closed by the answer, so it has to be opened again before up can move to yes.
  Press(kPadA);
  Press(kPadDpadUp);
  EXPECT_EQ(options.reset.choice, 0);
  Press(kPadA);
  for (int kind : {1, 2, 4}) EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(kind), 8);
  EXPECT_EQ(cSNDAudioManager::GetSpeakerMode(), 1);
}

TEST_F(OptionsTest, SwitchingPagesResetsTheRowAndUpWrapsToTheLast) {
  // The display page ends at row 1, so a row of 2 carried over from the audio page would point
  // past its end.
  options.row = 2;
  Press(kPadDpadRight);
  EXPECT_EQ(options.row, 0);
  Press(kPadDpadUp);
  EXPECT_EQ(options.row, 1);  // the display page's last row
}

TEST_F(OptionsTest, AFlagRowSetsByDirectionAndCancelRestoresIt) {
  CPreferences::s_record.subtitles = 0;
  options.RefreshAll();
  Press(kPadDpadRight);
  options.row = 1;
  Press(kPadA);
  EXPECT_TRUE(options.subtitles.Change(true));
  // The direction sets the flag and does not toggle it: a second step the same way reports no
  // change and the value stays 1.
  EXPECT_FALSE(options.subtitles.Change(true));
  EXPECT_EQ(CPreferences::s_record.subtitles, 1);
  Press(kPadB);
  EXPECT_EQ(CPreferences::s_record.subtitles, 0);
}

TEST_F(OptionsTest, LeavingTheScreenWritesTheChoicesToTheSettingsOnce) {
  plat::settings::SetMemoryOnly(true);
  plat::settings::Clear();
  cSNDAudioManager::SetVolumeLevel(1, 8);
  Press(kPadA);
  Press(kPadDpadLeft);
  Press(kPadA);
  // Accepting the edit changes only the running level; the store has no entry until the screen
  // closes.
  EXPECT_FALSE(plat::settings::GetInt("user/Options/MusicVolume").has_value());
  options.Close();
  EXPECT_EQ(plat::settings::GetInt("user/Options/MusicVolume"), 7);
  EXPECT_EQ(plat::settings::GetInt("user/Options/Brightness"), CPreferences::s_record.brightness);
  EXPECT_EQ(plat::settings::GetInt("user/Options/Vibration"), CPreferences::s_record.vibration);
  plat::settings::Clear();
  plat::settings::SetMemoryOnly(false);
}

// What one session writes the next reads back after its defaults.
TEST_F(OptionsTest, TheWrittenChoicesReadBackAtTheNextStart) {
  plat::settings::SetMemoryOnly(true);
  plat::settings::Clear();
  // Three different levels, both ends of the range among them, so kinds mixed up on the way would
  // show.
  cSNDAudioManager::SetVolumeLevel(1, 3);
  cSNDAudioManager::SetVolumeLevel(4, 10);
  cSNDAudioManager::SetVolumeLevel(2, 0);
  PreferencesRecord& p = CPreferences::s_record;
  p.audioOutput = 2;
  // Level 7 is 150 + 13 * 7 = 241, a brightness that a row can show.
  p.brightness = CBrightnessOption::BrightnessOf(7);
  p.subtitles = 1;
  p.invertCamera = 1;
  p.vibration = 0;
  // A copy, because p refers to the live record and will hold the defaults after the reset below.
  const PreferencesRecord written = p;
  ASSERT_TRUE(WriteOptionsToSettings());

  CPreferences::SetDefaults();
  // The volume levels are kept by the audio manager and not in the record, so they are set back
  // separately. A value that failed to be stored or read then shows up as its default.
  for (int32_t kind : {4, 1, 2}) cSNDAudioManager::SetVolumeLevel(kind, 8);
  ReadOptionsFromSettings();
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 3);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(4), 10);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(2), 0);
  EXPECT_EQ(p.audioOutput, written.audioOutput);
  EXPECT_EQ(p.brightness, written.brightness);
  EXPECT_EQ(p.subtitles, written.subtitles);
  EXPECT_EQ(p.invertCamera, written.invertCamera);
  EXPECT_EQ(p.vibration, written.vibration);
  plat::settings::Clear();
  plat::settings::SetMemoryOnly(false);
}

// A value no row can show, or no number at all, leaves the default.
TEST_F(OptionsTest, AnImpossibleStoredValueKeepsTheDefault) {
  plat::settings::SetMemoryOnly(true);
  struct Case {
    const char* key;
    const char* value;
  };
  // Volumes go from 0 to 10, brightness from 150 to 280, the output up to 2 and flags up to 1, so
  // most cases lie one step outside. The others are too large for a 32-bit integer or are not a
  // number.
  const Case cases[] = {
      {"MusicVolume", "11"}, {"MusicVolume", "-1"},   {"AudioOutput", "3"},
      {"Brightness", "149"}, {"Brightness", "281"},   {"Subtitles", "2"},
      {"Vibration", "1e30"}, {"InvertCamera", "nan"}, {"SpeechVolume", "99999999999999"},
  };
  for (const Case& c : cases) {
    // Cleared in each round, so that the value of the case before cannot affect this one.
    plat::settings::Clear();
    CPreferences::SetDefaults();
    for (int32_t kind : {4, 1, 2}) cSNDAudioManager::SetVolumeLevel(kind, 8);
    const PreferencesRecord before = CPreferences::s_record;
    plat::settings::SetString(std::string("user/Options/") + c.key, c.value);
    ReadOptionsFromSettings();
    const PreferencesRecord& p = CPreferences::s_record;
    // Settings other than the stored one are compared as well, so a bad value that lands in the
    // wrong place is noticed.
    EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 8) << c.key << "=" << c.value;
    EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(2), 8) << c.key << "=" << c.value;
    EXPECT_EQ(p.audioOutput, before.audioOutput) << c.key << "=" << c.value;
    EXPECT_EQ(p.brightness, before.brightness) << c.key << "=" << c.value;
    EXPECT_EQ(p.subtitles, before.subtitles) << c.key << "=" << c.value;
    EXPECT_EQ(p.invertCamera, before.invertCamera) << c.key << "=" << c.value;
    EXPECT_EQ(p.vibration, before.vibration) << c.key << "=" << c.value;
  }
  plat::settings::Clear();
  plat::settings::SetMemoryOnly(false);
}

}  // namespace
