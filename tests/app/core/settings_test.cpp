/*
 * Tests two kinds of stored options: the language chosen from a locale number in the settings
 * store, and the controller settings kept in a 236-byte file. The language tests store a value,
 * read the locale, fill the defaults and look at the shared preferences record. The controller
 * tests put a file image in a temporary folder, load it or save over it, and compare static fields
 * or raw bytes. This state is global, so the fixtures reset it before each test.
 */
#include "platform/faults.h"
#include "platform/paths_control.h"
#include "platform/settings_control.h"
#include "platform/input_control.h"
#include "app/core/controller_settings.h"
#include "app/core/preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/core/pad.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "tests/support/case_names.h"
#include "tools/lib/controller_settings_writer.h"

namespace {

// --- Language
// ----------------------------------------------------------------------------------------

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is shared by the whole process. It is switched to memory and emptied before a test
    // writes to it, so a locale left from elsewhere cannot decide the result.
    plat::settings::SetMemoryOnly(true);
    plat::settings::Clear();
    ResetPreferencesState();
  }
  void TearDown() override { plat::settings::Clear(); }
};

// One stored locale and what it must produce. Subtitles are 0 just in the rows that give English,
// and byte53 is 0 just in the German and French rows.
struct LcidCase {
  const char* stored;  // the settings value, null when missing
  int32_t index;
  uint8_t subtitles;
  uint8_t byte53;
};

class LanguageTableTest : public LanguageTest, public ::testing::WithParamInterface<LcidCase> {};

TEST_P(LanguageTableTest, LocaleGivesLanguageSubtitlesAndByte53) {
  const LcidCase& c = GetParam();
  // A null case leaves the key unset, since SetUp has emptied the store. The record is checked
  // only after the locale has been read and the defaults filled.
  if (c.stored) plat::settings::SetString(kLanguageSettingKey, c.stored);
  ReadLanguageFromRegistry();
  CPreferences::SetDefaults();
  EXPECT_EQ(CPreferences::s_record.textLanguage, c.index);
  EXPECT_EQ(CPreferences::s_record.movieLanguage, c.index);
  EXPECT_EQ(CPreferences::s_record.subtitles, c.subtitles);
  EXPECT_EQ(CPreferences::s_record.saved53, c.byte53);
}

// The low ten bits of a Windows locale id name the language and the higher bits the region: 3082 =
// 3 * 1024 + 10 and 20490 = 20 * 1024 + 10 are both Spanish. 4294968327 is 2^32 + 1031, which
// would turn into the German 1031 if it were cut to 32 bits, so it has to be refused as too large.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageTableTest,
    ::testing::Values(
        LcidCase{"2057", kLanguageEnglishOther, 0, 1}, LcidCase{"1033", kLanguageEnglishUS, 0, 1},
        LcidCase{"3082", kLanguageSpanish, 1, 1}, LcidCase{"1041", kLanguageJapanese, 1, 1},
        LcidCase{"2055", kLanguageGerman, 1, 0}, LcidCase{"1036", kLanguageFrench, 1, 0},
        LcidCase{"16", kLanguageItalian, 1, 1}, LcidCase{"1049", kLanguageRussian, 1, 1},
        LcidCase{"20490", kLanguageSpanish, 1, 1}, LcidCase{"9", kLanguageEnglishUS, 0, 1},
        // Not a number of four bytes: English.
        LcidCase{"German", kLanguageEnglishUS, 0, 1}, LcidCase{"1031.0", kLanguageEnglishUS, 0, 1},
        LcidCase{"-1031", kLanguageEnglishUS, 0, 1},
        LcidCase{"4294968327", kLanguageEnglishUS, 0, 1},
        LcidCase{nullptr, kLanguageEnglishUS, 0, 1}),
    CaseName());

TEST_F(LanguageTest, MissingOrBadValueReadsAsEnglish) {
  EXPECT_EQ(ReadLanguageFromRegistry(), 9);
  // The value is read again after each change, so a result kept from an earlier call would fail
  // here. The last read shows that bad text gives 9 and not the 1031 read before it.
  plat::settings::SetString(kLanguageSettingKey, "1031");
  EXPECT_EQ(ReadLanguageFromRegistry(), 1031);
  plat::settings::SetString(kLanguageSettingKey, "one");
  EXPECT_EQ(ReadLanguageFromRegistry(), 9);
}

TEST_F(LanguageTest, DefaultsAndScaleFactors) {
  // The 150 is there to be overwritten by 215, while the 1 in wideDisplay has to survive
  // SetDefaults, which also fills the scale table to match it.
  CPreferences::s_record.brightness = 150;
  CPreferences::s_record.wideDisplay = 1;
  CPreferences::SetDefaults();
  const PreferencesRecord& r = CPreferences::s_record;
  EXPECT_EQ(r.vibration, 1);
  EXPECT_EQ(r.brightness, 215);
  EXPECT_EQ(r.volumeCategories3To5, 8);
  EXPECT_EQ(r.volumeCategory1, 8);
  EXPECT_EQ(r.saved52, 255);
  EXPECT_EQ(r.wideDisplay, 1);  // the start-up's, not the defaults'
  const float wide[8] = {0.75f, 1.0f, 1.0f / 0.75f, 1.0f, 0.75f, 1.0f, 1.0f / 0.75f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(CPreferences::s_scale2D[i], wide[i]) << i;
  CPreferences::s_record.wideDisplay = 0;
  // The table is derived from the flag, so it is rebuilt here after the flag changes; without the
  // wide display every factor is 1.
  CPreferences::SetScale2D();
  for (float f : CPreferences::s_scale2D) EXPECT_EQ(f, 1.0f);
}

// --- Controller settings
// -----------------------------------------------------------------------------

class ControllerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so the template must be a writable array, not
    // a pointer to a literal.
    char tmpl[] = "/tmp/zgame_pads_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    plat::SetSaveFolder(folder_);
    plat::SetLogMuted(true);
    plat::DisarmAllFaults();
    plat::input::ResetInput();
    ResetControllerSettingsState();
    ResetPadState();
  }
  void TearDown() override {
    plat::DisarmAllFaults();
    plat::SetSaveFolder("");
    plat::SetLogMuted(false);
    // With an error code argument remove_all reports a file system error through it instead of
    // throwing, so clean-up cannot end the test run.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Path() const { return folder_ + "/ControllerSettings"; }
  void Put(const std::vector<uint8_t>& bytes) {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Get() const {
    std::ifstream in(Path(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
  }
  // A valid image that differs from the defaults in each group, so a test can tell whether it was
  // loaded: mask 0 is 1 << 15 against 4, key 0 is 2 against 203, and the sensitivity is 2.5
  // against 1.0.
  static ControllerSettingsImage Custom() {
    ControllerSettingsImage im;
    for (int i = 0; i < 16; ++i) im.padMasks[i] = 1 << (15 - i);
    for (int i = 0; i < 25; ++i) im.keyCodes[i] = 2 + i;
    im.keyCodes[24] = 266;  // a controller object
    im.sensitivity = 2.5f;
    im.xinputPad = 1;
    im.camControlSteering = 1;
    im.lockMovementDir = 0;
    return im;
  }
  std::string folder_;
};

// The layout is sixteen 4-byte masks from 0, twenty-five 4-byte key codes from 64, the sensitivity
// at 164, option bytes at 168 to 170, then zeros up to 236. Key 10 is at 64 + 10 * 4 = 104, where
// 257 is stored low byte first as 1, 1. Hand-written bytes check the writer independently, as the
// other tests build their files with it.
TEST_F(ControllerSettingsTest, WriterMatchesHandWrittenBytes) {
  ControllerSettingsImage im;
  std::memcpy(im.padMasks, kDefaultPadMasks, sizeof im.padMasks);
  std::memcpy(im.keyCodes, kDefaultKeyMap, sizeof im.keyCodes);
  im.sensitivity = 1.0f;
  im.camControlSteering = 1;
  const std::vector<uint8_t> bytes = WriteControllerSettingsImage(im);
  ASSERT_EQ(bytes.size(), 236u);
  // Mask 0 = 4, mask 6 = 16384, mask 15 = 128; key 0 = 203, key 10 = 257,
  // key 24 = 258; 1.0f; the option bytes; zeros.
  const std::vector<std::pair<size_t, std::vector<uint8_t>>> expect = {
      {0, {4, 0, 0, 0}},         {24, {0x00, 0x40, 0, 0}}, {60, {128, 0, 0, 0}},
      {64, {203, 0, 0, 0}},      {104, {1, 1, 0, 0}},      {160, {2, 1, 0, 0}},
      {164, {0, 0, 0x80, 0x3F}}, {168, {0, 1, 0}},         {171, {0, 0, 0, 0}},
      {232, {0, 0, 0, 0}}};
  for (const auto& [at, want] : expect)
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(bytes[at + i], want[i]) << at + i;

  // The game writes the same bytes.
  CControllerSettings::s_camControlSteering = 1;
  ASSERT_TRUE(CControllerSettings::Save());
  EXPECT_EQ(Get(), bytes);
}

TEST_F(ControllerSettingsTest, RoundTripOf236Bytes) {
  const std::vector<uint8_t> bytes = WriteControllerSettingsImage(Custom());
  Put(bytes);
  CControllerSettings::Load();
  EXPECT_EQ(CControllerSettings::s_padMasks[0], 1 << 15);
  EXPECT_EQ(CControllerSettings::s_keyMap[0], 2);
  EXPECT_EQ(CControllerSettings::s_keyMap[24], 266);
  EXPECT_EQ(CControllerSettings::s_mouseSensitivity, 2.5f);
  EXPECT_EQ(CControllerSettings::s_xinputEnabled, 1);
  EXPECT_EQ(CControllerSettings::s_camControlSteering, 1);
  // The file is removed so that the bytes read back can only come from Save.
  std::filesystem::remove(Path());
  ASSERT_TRUE(CControllerSettings::Save());
  std::vector<uint8_t> again = Get();
  ASSERT_EQ(again.size(), 236u);
  // Save does not copy the flag that Load has just set to 1, so this byte differs from the input.
  // It is put back to 1 to let the other 235 be compared at once.
  EXPECT_EQ(again[168], 0);  // no gamepad is the primary pad now
  again[168] = 1;
  EXPECT_EQ(again, bytes);
}

TEST_F(ControllerSettingsTest, FileOfAnotherSizeChangesNothing) {
  // 235 and 237 lie one byte either side of the right size. The 235-byte file still begins with
  // valid custom values, so a loader that used fields before checking the length would show key 0
  // as 2 instead of 203.
  for (size_t size : {size_t{0}, size_t{235}, size_t{237}, size_t{1000}}) {
    std::vector<uint8_t> bytes = WriteControllerSettingsImage(Custom());
    bytes.resize(size, 0);
    Put(bytes);
    CControllerSettings::Load();
    EXPECT_EQ(CControllerSettings::s_keyMap[0], 203) << size;
    EXPECT_EQ(CControllerSettings::s_padMasks[0], 4) << size;
    EXPECT_EQ(CControllerSettings::s_mouseSensitivity, 1.0f) << size;
  }
  std::filesystem::remove(Path());
  CControllerSettings::Load();  // missing: nothing either
  EXPECT_EQ(CControllerSettings::s_keyMap[0], 203);
}

// spoil damages one field of an otherwise valid image, and the three flags say which group must
// return to its defaults because of it.
struct CorruptCase {
  const char* name;
  void (*spoil)(ControllerSettingsImage*);
  bool keysDefault, masksDefault, sensitivityDefault;
};

class CorruptFileTest : public ControllerSettingsTest,
                        public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, BadFieldsFallBackToDefaults) {
  ControllerSettingsImage im = Custom();
  GetParam().spoil(&im);
  Put(WriteControllerSettingsImage(im));
  CControllerSettings::Load();
  // Each group falls back as a whole and on its own: a bad key 3 puts key 0 back to 203, while the
  // masks and the sensitivity keep the values from the file.
  EXPECT_EQ(CControllerSettings::s_keyMap[0], GetParam().keysDefault ? 203 : 2);
  EXPECT_EQ(CControllerSettings::s_padMasks[0], GetParam().masksDefault ? 4 : 1 << 15);
  EXPECT_EQ(CControllerSettings::s_mouseSensitivity, GetParam().sensitivityDefault ? 1.0f : 2.5f);
  // The pads read them without going out of their tables.
  EXPECT_EQ(GetPadButtonValue(0, 0), 0.0f);
}

// 0x10000 is the first bit above the sixteen a mask may use; 1 << 15 in the custom image is still
// accepted. NaN has its own row because every ordered comparison with it is false, so a plain test
// for values below zero would let it through, as it would infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"negative_code", [](ControllerSettingsImage* im) { im->keyCodes[3] = -5; },
                    true, false, false},
        CorruptCase{"huge_code", [](ControllerSettingsImage* im) { im->keyCodes[24] = 0x7FFFFFFF; },
                    true, false, false},
        CorruptCase{"code_past_five_controllers",
                    [](ControllerSettingsImage* im) { im->keyCodes[1] = 766; }, true, false, false},
        CorruptCase{"mask_zero", [](ControllerSettingsImage* im) { im->padMasks[7] = 0; }, false,
                    true, false},
        CorruptCase{"mask_wide", [](ControllerSettingsImage* im) { im->padMasks[2] = 0x10000; },
                    false, true, false},
        CorruptCase{"nan", [](ControllerSettingsImage* im) { im->sensitivity = std::nanf(""); },
                    false, false, true},
        CorruptCase{"infinite",
                    [](ControllerSettingsImage* im) {
                      im->sensitivity = std::numeric_limits<float>::infinity();
                    },
                    false, false, true},
        CorruptCase{"negative", [](ControllerSettingsImage* im) { im->sensitivity = -1.0f; }, false,
                    false, true}),
    CaseName());

TEST_F(ControllerSettingsTest, SaveWithATemporaryMapWritesThePlayersOwn) {
  CControllerSettings::s_keyMap[0] = 30;
  int32_t minigame[kKeyMapActions];
  for (int i = 0; i < kKeyMapActions; ++i) minigame[i] = 100 + i;
  // The temporary map goes into s_keyMap while the player's own is set aside, which is why
  // GetActiveButtonMap can give either. Codes from 100 up cannot be confused with the player's 30.
  CControllerSettings::SetButtonMap(minigame);
  EXPECT_EQ(CControllerSettings::GetActiveButtonMap(false)[0], 100);
  EXPECT_EQ(CControllerSettings::GetActiveButtonMap(true)[0], 30);
  // A second temporary map keeps the player's own.
  CControllerSettings::SetButtonMap(minigame);
  ASSERT_TRUE(CControllerSettings::Save());
  const std::vector<uint8_t> bytes = Get();
  ASSERT_EQ(bytes.size(), 236u);
  // Offset 64 is the low byte of key 0. It must be 30 from the player's map, not 100 from the
  // installed one, or a save during a minigame would make its keys permanent.
  EXPECT_EQ(bytes[64], 30);
  CControllerSettings::RestoreButtonMap();
  EXPECT_EQ(CControllerSettings::s_keyMap[0], 30);
  EXPECT_EQ(CControllerSettings::s_tempMapInstalled, 0);
}

TEST_F(ControllerSettingsTest, FailedWriteLeavesTheOldFile) {
  const std::vector<uint8_t> old = WriteControllerSettingsImage(Custom());
  Put(old);
  // The armed fault makes the write inside Save fail. The old bytes must then be intact, and the
  // single folder entry shows that no partial file is left beside them.
  plat::ArmFault(plat::Fault::kFileWrite, 1);
  EXPECT_FALSE(CControllerSettings::Save());
  EXPECT_EQ(Get(), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ControllerSettingsTest, MinimumSensitivityPushAndPop) {
  CControllerSettings::s_mouseSensitivity = 0.5f;
  // Push raises 0.5 to 1.5 and remembers the 0.5. Pop restores it and sets the saved value to -1,
  // which marks that nothing is pushed.
  CControllerSettings::PushMinimumSensitivity(1.5f);
  EXPECT_EQ(CControllerSettings::s_mouseSensitivity, 1.5f);
  CControllerSettings::PopMinimumSensitivity();
  EXPECT_EQ(CControllerSettings::s_mouseSensitivity, 0.5f);
  EXPECT_EQ(CControllerSettings::s_savedSensitivity, -1.0f);
  // A pop without a push keeps the sensitivity, never the -1 marker.
  CControllerSettings::PopMinimumSensitivity();
  EXPECT_EQ(CControllerSettings::s_mouseSensitivity, 0.5f);
}

TEST_F(ControllerSettingsTest, DefaultKeyMapGoesToTheMapInUse) {
  int32_t minigame[kKeyMapActions] = {};
  CControllerSettings::s_keyMap[5] = 99;
  CControllerSettings::SetButtonMap(minigame);
  // With a temporary map installed, the defaults go to the player's saved map, where 99 becomes 1,
  // and the installed map keeps its zeros. Otherwise restoring the player's map later would bring
  // the old 99 back.
  CControllerSettings::SetDefaultKeyMap();
  EXPECT_EQ(CControllerSettings::s_savedKeyMap[5], 1);
  EXPECT_EQ(CControllerSettings::s_keyMap[5], 0);
}

}  // namespace
