// The save block: its hash, its layout against bytes written by hand and by
// the independent writer, the checks that refuse damaged blocks, the upgrades
// of older sections, and a round trip through every section built today.
#include "story/save/save_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/core/preferences.h"
#include "audio/audio_manager.h"
#include "app/game_state.h"
#include "gameplay/bulletin_board.h"
#include "gameplay/chapter_info.h"
#include "gameplay/game_clock.h"
#include "gameplay/stats.h"
#include "gameplay/weapon_inventory.h"
#include "peds/clothing_inventory.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_state.h"
#include "story/missions/mission_mgr_test_control.h"
#include "story/save/upgrades_save.h"
#include "story/schedule/school_period_schedule.h"
#include "peds/ped_provider.h"
#include "services/action_tree_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/save_block_writer.h"
#include "tools/lib/upgrades_save_writer.h"
#include "world/entities/door_manager.h"
#include "world/entities/pools.h"

namespace {

// Builds the word from single bytes, lowest first, so the result depends neither on the machine's
// byte order nor on alignment: F4 56 00 00 gives 0x56F4, or 22260. The caller must keep at + 3
// inside the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Shared by the fake and the tests, and reset by SetUp. A test fills g_player, composes, clears it
// and loads; what is in it afterwards came out of the block.
SavedPlayerState g_player;
uintptr_t g_savePoint = 0;
CPed* g_playerPed = nullptr;

// The player the block saves and restores is the test's own.
struct FakeSavePeds : PedService {
  void GatherSavedPlayer(SavedPlayerState& out) override { out = g_player; }
  void RestoreSavedPlayer(const SavedPlayerState& s) override { g_player = s; }
  uintptr_t PlayerSavePoint() override { return g_savePoint; }
  CPed* PlayerPed() override { return g_playerPed; }
};

class SaveBlockTest : public TempDataRootTest {
 protected:
  FakeSavePeds fakePeds_;
  // Swapped in after the state reset, which registers the providers again.
  std::optional<ScopedService<PedService>> peds_;
  void SetUp() override {
    TempDataRootTest::SetUp();
    // The order matters: the reset registers the providers again, so the fake can only be swapped
    // in after it, and the mission table is filled last so that the reset does not empty it.
    ResetAllGameState();
    g_player = {};
    g_savePoint = 0;
    peds_.emplace(&fakePeds_);
    // Index 2 is the debug mission. Tests below rely on these positions when they rename, swap or
    // fill in missions.
    SetInterimMissions({"1_01", "1_02", "DebugOne", "2_01"}, {0, 0, 1, 0});
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // Takes a snapshot of the game's state at the moment of the call; later changes to the game do
  // not reach the returned bytes.
  std::vector<uint8_t> Compose() {
    std::vector<uint8_t> b(kSaveBlockSize);
    ComposeSaveBlock(b.data());
    return b;
  }
  // The image the independent writer needs for the game's state right now.
  SaveBlockImage ImageOfTheGame() {
    SaveBlockImage im;
    // A debug mission contributes a key of 0 but keeps its place, which is why renaming one does
    // not change the hash of the mission table while renaming another does.
    for (int i = 0; i < CMissionMgr::GetNumMissions(); ++i)
      im.missionKeys.push_back(CMissionMgr::IsDebugMission(i) ? 0 : CMissionMgr::GetMissionKey(i));
    return im;
  }
};

TEST(SaveHashTest, MatchesTheWorkedValuesAndRunsFromTheLastByte) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  // Worked by hand from the last byte, multiplying by 16 and adding: 'c' is 0x63, then 0x630 +
  // 0x62 = 0x692, then 0x6920 + 0x61 = 0x6981. Started from the other end, the same bytes would
  // give 0x6783.
  EXPECT_EQ(ComputeSaveHash(abc, 3), 0x6981u);
  EXPECT_EQ(SaveBlockHash(abc, 3), 0x6981u);
  const uint8_t cba[] = {'c', 'b', 'a'};
  EXPECT_NE(ComputeSaveHash(cba, 3), 0x6981u);
  const std::vector<uint8_t> zeros(kSaveBlockSize, 0);
  EXPECT_EQ(ComputeSaveHash(zeros.data(), zeros.size()), 0u);
  // Long runs keep the top nibble clear whatever the bytes.
  const std::vector<uint8_t> ones(5000, 0xFF);
  EXPECT_EQ(ComputeSaveHash(ones.data(), ones.size()) & 0xF0000000u, 0u);
}

TEST_F(SaveBlockTest, AllZeroBlockIsRefusedAtTheVersion) {
  // Zeros hash to 0, which equals the stored hash of 0, so the hash cannot refuse this block. The
  // check of the version has to.
  std::vector<uint8_t> b(kSaveBlockSize, 0);
  EXPECT_FALSE(CheckSaveSections(b.data()));
  EXPECT_FALSE(DistributeSaveBlock(b.data()));
}

TEST_F(SaveBlockTest, HeaderAndSectionHeadersMatchBytesWrittenByHand) {
  const std::vector<uint8_t> b = Compose();
  // Version 21, size 22,260 (0x56F4).
  const uint8_t head[] = {0x15, 0, 0, 0, 0xF4, 0x56, 0, 0};
  // The comparison starts at 4 because the first word is the hash, which is checked on its own
  // below.
  EXPECT_EQ(std::memcmp(b.data() + 4, head, sizeof head), 0);
  struct Expect {
    size_t at;
    std::vector<uint32_t> words;
  };
  // Each row gives where a section starts and its first words: version, size in bytes, then
  // capacities or counts where it has them. The sections lie end to end, so a start plus its size
  // is the next start: 12 + 364 = 376, 376 + 324 = 700, and at the end 20136 + 76 = 20212, where
  // the tail begins. Resizing one section moves all that follow it.
  const Expect expects[] = {{12, {3, 364, 10, 15, 4}},
                            {376, {1, 324, 30}},
                            {700, {1, 188, 29}},
                            {888, {1, 396, 80}},
                            {1284, {1, 40, 2}},
                            {1324, {1, 3204, 510}},
                            {4528, {2, 7564, 6, 375, 35, 40}},
                            {12092, {1, 1468, 260, 38}},
                            {13560, {1, 540, 200}},
                            {14100, {2, 3344, 400}},
                            {17444, {1, 148, 72}},
                            {17592, {2, 192}},
                            {17784, {1, 1004, 10, 5, 3}},
                            {18788, {1, 120, 40}},
                            {18908, {1, 816, 75}},
                            {19724, {1, 412, 50}},
                            {20136, {2, 76, 21}}};
  for (const Expect& e : expects)
    for (size_t i = 0; i < e.words.size(); ++i)
      EXPECT_EQ(Word(b, e.at + 4 * i), e.words[i]) << "section at " << e.at << " word " << i;
  // The hash covers what follows its own word, so it can be stored without changing its own input.
  EXPECT_EQ(Word(b, 0), ComputeSaveHash(b.data() + 4, kSaveBlockSize - 4));
  EXPECT_TRUE(CheckSaveSections(b.data()));
}

// Sets the game's state and a writer image to the same values by separate routes, then compares
// the bytes. A field written at the wrong place or in the wrong width shows up here, which a round
// trip alone could miss because reader and writer would share the mistake.
TEST_F(SaveBlockTest, ComposedBlockEqualsTheIndependentWriters) {
  CGameClock::s_hours = 7;
  CGameClock::s_minutes = 45;
  // 300 is 0x12C, so the byte that is kept is 0x2C, or 44.
  CGameClock::s_seconds = 300;  // only the low byte is kept
  CGameClock::s_days = 12;
  CSchoolPeriodSchedule::s_dayCounter = 3;
  CChapterInfo::s_chapter = 2;  // the chapter is the chapter record's own
  g_player.money = 1234;
  g_player.position = {10.0f, -20.0f, 3.5f};
  g_player.errandAttempts[4] = 7;
  g_player.errandCompletions[4] = 2;
  g_player.miniObjectives[20] = 1;
  CPlayerSlot::SetStoredCounter(28, 99);
  CDoorManager::SetDoorLocked(0xABCD, true);
  bool opened = false;
  CLockerStates::MarkOpened(0x1234, &opened);
  CMissionMgr::GetMissionStatus(1)->attempts = 3;
  CMissionMgr::GetMissionStatus(1)->passes = 1;
  // Of 0x91 only 0x10 is expected in the block, as the image says further down.
  CMissionMgr::GetMissionStatus(1)->flags = 0x81 | 0x10;  // bits 0 and 7 stay out
  CMissionMgr::GetMissionStatus(2)->attempts = 9;         // a debug mission: not saved
  // Cleared so that the whole record is known; only the two fields set next differ from zero,
  // matching the two bytes set in the image.
  std::memset(&CPreferences::s_record, 0, sizeof CPreferences::s_record);
  CPreferences::s_record.brightness = 215;
  CPreferences::s_record.invertCamera = 1;
  CUpgradeFlags::Set(3, true);
  CUpgradeFlags::Set(71, true);
  COwnedClothing shirt;
  shirt.Init(0x5151, kClothingTorso);
  CClothingInventory::Get().GivePiece(shirt, false);
  CClothingInventory::Get().currentOutfit = 7;

  SaveBlockImage im = ImageOfTheGame();
  im.clothing.owned = {{0x5151, kClothingTorso}};
  im.clothing.currentOutfit = 7;
  im.upgrades.flags[3] = 1;
  im.upgrades.flags[71] = 1;
  im.clockHours = 7;
  im.clockMinutes = 45;
  im.clockSeconds = 300 & 0xFF;
  im.clockDays = 12;
  im.currentDay = 3;
  im.chapter = 2;
  im.money = 1234;
  im.position[0] = 10.0f;
  im.position[1] = -20.0f;
  im.position[2] = 3.5f;
  im.errands.resize(5);
  im.errands[4] = {7, 2};
  im.miniObjectives[20] = 1;
  im.scriptData[28] = 99;
  // The test sets counter 28 alone. The 28 before it are copied from the game, since they may hold
  // starting values of their own.
  for (int i = 0; i < 28; ++i) im.scriptData[i] = CPlayerSlot::GetStoredCounter(i);
  im.doors.entries = {{0xABCD, kDoorStateLocked}};
  im.lockers.entries = {{0x1234, 1}};
  // Only missions 0 and 1 are described, so the 9 attempts given to debug mission 2 would appear
  // as a difference if they were saved.
  im.missions.resize(2);
  im.missions[1] = {3, 1, 0x10};
  // Brightness at section offset 16, invert camera at 62: from record offsets 8 and 54.
  im.preferences[8] = 215;
  im.preferences[54] = 1;
  const std::vector<uint8_t> expected = WriteSaveBlock(im);
  const std::vector<uint8_t> b = Compose();
  // Stops at the first difference and reports its offset, which can be looked up in the section
  // table above; comparing the vectors directly would not name the place.
  for (size_t i = 0; i < kSaveBlockSize; ++i)
    if (b[i] != expected[i]) {
      ADD_FAILURE() << "first difference at block offset " << i;
      break;
    }
}

TEST_F(SaveBlockTest, RoundTripRestoresEverySectionBuiltToday) {
  CGameClock::s_hours = 23;
  CGameClock::s_minutes = 59;
  CGameClock::s_days = 4;
  CSchoolPeriodSchedule::s_dayCounter = 2;
  g_player.health = 80.0f;
  g_player.grades[3] = 5;
  g_player.errandAttempts[49] = 65535;
  g_player.miniObjectives[0] = 1;
  CPlayerSlot::SetStoredCounter(0, -5);
  CDoorManager::SetDoorLocked(0x55, true);
  CMissionMgr::GetMissionStatus(3)->passes = 2;
  CPreferences::s_record.subtitles = 1;
  CPreferences::s_record.textLanguage = 3;
  // The principal's figures are taken between the two values, so after loading the statistic must
  // read 90 and the difference 90 - 75 = 15. Both the current value and the earlier figure
  // therefore have to be in the block.
  CStats::SetStatInt(154, 75);
  CStats::UpdatePrincipalStats();
  CStats::SetStatInt(154, 90);
  CClothingInventory::Get().Initialise();
  CClothingInventory::Get().AddTattoo({0x77, 1, 2});
  std::vector<uint8_t> b = Compose();
  // Emptied after composing, so the pieces, the tattoo and the outfit checked below can only come
  // from the load.
  CClothingInventory::Get() = CClothingInventory{};

  // From here each saved value is replaced by a different one; a field the load skipped would
  // otherwise pass by still holding its old value.
  CGameClock::s_hours = 1;
  CGameClock::s_minutes = 2;
  CGameClock::s_days = 0;
  CSchoolPeriodSchedule::s_dayCounter = 0;
  g_player = {};
  CPlayerSlot::SetStoredCounter(0, 0);
  CDoorManager::SetDoorLocked(0x55, false);
  *CMissionMgr::GetMissionStatus(3) = {};
  // Set up for the flag check below: bit 7 belongs to the running game and must survive the load,
  // while the available flag must go.
  CMissionMgr::GetMissionStatus(3)->flags = 0x80 | kMissionAvailable;
  CPreferences::s_record.subtitles = 0;
  // The save holds language 3. Reading 5 afterwards shows that the load leaves the language alone
  // although it restores the subtitles beside it.
  CPreferences::s_record.textLanguage = 5;
  CStats::Initialise();

  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(CStats::GetStatInt(154), 90);
  EXPECT_EQ(CStats::GetPrincipalDiff(18), 15);
  EXPECT_EQ(CClothingInventory::Get().ownedCount, 3u);
  EXPECT_EQ(CClothingInventory::Get().tattooCount, 1u);
  EXPECT_EQ(CClothingInventory::Get().outfits[kCustomOutfit].flags,
            kOutfitDefined | kOutfitCustom | kOutfitOwned);
  EXPECT_EQ(CGameClock::GetHours(), 23);
  EXPECT_EQ(CGameClock::GetMinutes(), 59);
  EXPECT_EQ(CGameClock::GetDays(), 4);
  EXPECT_EQ(CSchoolPeriodSchedule::s_dayCounter, 2);
  EXPECT_EQ(g_player.health, 80.0f);
  EXPECT_EQ(g_player.grades[3], 5);
  EXPECT_EQ(g_player.errandAttempts[49], 65535);
  EXPECT_EQ(g_player.miniObjectives[0], 1);
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(0), -5);
  EXPECT_TRUE(CDoorManager::IsDoorLocked(0x55));
  EXPECT_EQ(CMissionMgr::GetMissionStatus(3)->passes, 2);
  // Bit 7 stays as it was; available is cleared by a load.
  EXPECT_EQ(CMissionMgr::GetMissionStatus(3)->flags, 0x80);
  EXPECT_EQ(CPreferences::s_record.subtitles, 1);
  EXPECT_EQ(CPreferences::s_record.textLanguage, 5);  // the machine's, not the save's
  // A load does not move the player itself; it leaves the request here for others to carry out.
  EXPECT_EQ(GetSavedPositionInfo().moveReason, 1);
  EXPECT_EQ(GetSavedPositionInfo().shouldMovePlayer, 1);
}

// A load applies the saved output mode and the three volume levels to the
// sound, not only to the preferences record; values no screen could set are
// held to what the screen allows.
TEST_F(SaveBlockTest, LoadingAppliesTheSavedSoundSettings) {
  struct Case {
    const char* name;
    uint8_t mode;
    int32_t effects, music, speech;
    int32_t wantMode, wantEffects, wantMusic, wantSpeech;
  };
  // In the second case the levels are held to 0 to 10, so -4 becomes 0 and 200 and 11 become 10.
  // The mode is not clamped to the nearest allowed value: 7 comes back as 1, although 2 is
  // accepted in the first case.
  const Case cases[] = {
      {"asSaved", 2, 3, 10, 0, 2, 3, 10, 0},
      {"heldToRange", 7, -4, 200, 11, 1, 0, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPreferences::s_record.audioOutput = c.mode;
    CPreferences::s_record.volumeCategories3To5 = c.effects;
    // This level is stored in a single byte, so the case uses 200, which fits, rather than a
    // negative number.
    CPreferences::s_record.volumeCategory1 = static_cast<uint8_t>(c.music);
    CPreferences::s_record.volumeCategories0And2 = c.speech;
    std::vector<uint8_t> b = Compose();
    // Neither case expects mode 0 or level 5, so an untouched setting cannot pass for a loaded
    // one.
    cSNDAudioManager::SetSpeakerMode(0);
    for (int32_t kind : {1, 2, 4}) cSNDAudioManager::SetVolumeLevel(kind, 5);
    ASSERT_TRUE(DistributeSaveBlock(b.data()));
    EXPECT_EQ(cSNDAudioManager::GetSpeakerMode(), c.wantMode);
    EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(4), c.wantEffects);
    EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), c.wantMusic);
    EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(2), c.wantSpeech);
    // The limit is applied to the preferences record too, so the bad number is not kept for the
    // next save.
    EXPECT_EQ(CPreferences::s_record.volumeCategories3To5, c.wantEffects);
  }
}

// One word of a composed block to overwrite, by offset from the start of the block. With rehash
// set the stored hash is made to match again, so the refusal must come from the check of that
// field and not from the hash.
struct Damage {
  const char* name;
  size_t offset;
  uint32_t value;
  bool rehash;
};
// GoogleTest finds this by name and prints the case name instead of the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SaveBlockDamageTest : public SaveBlockTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SaveBlockDamageTest, IsRefusedAndRestoresNothing) {
  std::vector<uint8_t> b = Compose();
  PatchSaveWord(b, GetParam().offset, GetParam().value, GetParam().rehash);
  // Changed after composing, so 5 is an hour the block does not hold; still reading it afterwards
  // shows that the refusal came before anything was restored.
  CGameClock::s_hours = 5;
  EXPECT_FALSE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(CGameClock::GetHours(), 5);
  EXPECT_EQ(GetSavedPositionInfo().shouldMovePlayer, 0);
}

// An offset is the section's start plus the field's place in it: 384 is 376 + 8, the capacity of
// 30, and 14108 is 14100 + 8, the capacity of 400, each made one too large. 22256 is the last word
// of the 22260 bytes. When a section changes size, the offsets behind it have to be worked out
// again.
const Damage kDamages[] = {
    {"StoredHashWrong", 0, 1, false},         {"OneByteChangedWithoutRehash", 5000, 7, false},
    {"BlockVersion20", 4, 20, true},          {"BlockSizeWrong", 8, 22256, true},
    {"TailFirstWord", 20212, 1, true},        {"TailLastWord", 22256, 1, true},
    {"GameStateReserved", 256, 1, true},      {"WeaponHeaderCount", 384, 31, true},
    {"ScriptDataReservedLast", 884, 1, true}, {"GarageReserved", 1308, 1, true},
    {"MissionNameHash", 1336, 12345, true},   {"MissionReserved", 4524, 1, true},
    {"ClothingVersion", 4528, 1, true},       {"StatsReserved", 13300, 1, true},
    {"DoorCapacity", 14108, 401, true},       {"UpgradesReserved", 17528, 1, true},
    {"PreferencesVersion", 17592, 1, true},   {"MinigameReserved", 18784, 1, true},
    {"BulletinReserved", 18844, 1, true},     {"PropStateReserved", 19524, 1, true},
    {"ErrandReserved", 20132, 1, true},
};
// The case names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Blocks, SaveBlockDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveBlockTest, DamagedMiniObjectiveSectionIsSkippedAlone) {
  g_player.miniObjectives[1] = 1;
  g_player.health = 50.0f;
  std::vector<uint8_t> b = Compose();
  // The section starts at 20136; 12 header bytes and 21 flags end at 33, and the run begins at the
  // next whole word, 36. Unlike the damages in the table above, this one costs only its own
  // section: the load succeeds and the health returns, but the flags stay as they were.
  PatchSaveWord(b, 20172, 9, true);  // its reserved run
  g_player = {};
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(g_player.health, 50.0f);
  EXPECT_EQ(g_player.miniObjectives[1], 0);
}

TEST_F(SaveBlockTest, ChangedMissionTableRefusesOldSavesButDebugRenamesDoNot) {
  std::vector<uint8_t> b = Compose();
  RenameInterimMission(2, "DebugRenamed");
  // A load may rewrite the block it is given, as the upgrades of older sections do, so every
  // attempt gets a fresh copy.
  std::vector<uint8_t> copy = b;
  EXPECT_TRUE(DistributeSaveBlock(copy.data()));
  RenameInterimMission(1, "1_02b");
  copy = b;
  EXPECT_FALSE(DistributeSaveBlock(copy.data()));
  // The name is put back before the swap, so that only the order of the missions differs from the
  // save.
  RenameInterimMission(1, "1_02");
  SwapInterimMissions(0, 1);
  copy = b;
  EXPECT_FALSE(DistributeSaveBlock(copy.data()));
}

TEST_F(SaveBlockTest, OlderSectionVersionsAreUpgraded) {
  // Each old section alone as well as both: every upgrade stores the hash
  // again, so none of them may read as a hash mismatch.
  struct Case {
    bool oldMini, oldGeneral;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SaveBlockImage im = ImageOfTheGame();
    if (c.oldMini) im.miniObjectiveVersion = 1;
    // Set in every case, so that any flag reading 0 after the load was cleared by the upgrade.
    for (uint8_t& m : im.miniObjectives) m = 1;
    if (c.oldGeneral) im.gameStateVersion = 2;
    im.clockHours = 9;
    std::vector<uint8_t> b = WriteSaveBlock(im);
    // Both start at the opposite of what is expected, so the call has to write them.
    bool valid = false, mismatch = true;
    // Checked on a copy because validating may upgrade in place; b must still be the old form when
    // it is loaded below.
    std::vector<uint8_t> checked = b;
    ValidateSaveBlock(checked.data(), &valid, &mismatch);
    EXPECT_TRUE(valid) << c.oldMini << c.oldGeneral;
    EXPECT_FALSE(mismatch) << c.oldMini << c.oldGeneral;
    ASSERT_TRUE(DistributeSaveBlock(b.data())) << c.oldMini << c.oldGeneral;
    EXPECT_EQ(CGameClock::GetHours(), 9);
    // The older mini-objective section vouches for entries 0 to 18 only, so 19 and 20 come back as
    // 0. In the current version all 21 are kept.
    for (int i = 0; i < kSaveMiniObjectiveCount; ++i)
      EXPECT_EQ(g_player.miniObjectives[i], c.oldMini && i >= 19 ? 0 : 1) << "mini-objective " << i;
    // The upgrade is written into the caller's block: after loading, its game-state version reads
    // 3 and its mini-objective count 21.
    EXPECT_EQ(Word(b, 12), 3u);
    EXPECT_EQ(Word(b, 20136 + 8), 21u);
  }
}

TEST_F(SaveBlockTest, StoredCameraPositionIsKeptOnlyInsideTheWorld) {
  struct Case {
    float x, y, z;
    bool kept;
  };
  // The bounds on x and y are exclusive: 899 is kept, 900 and -900 are not. Height is not limited,
  // as 5000 shows. The triple 666, 666, 666 is refused as a whole, while 666, 666, 0 passes. A
  // refused case after a kept one also shows that the earlier position is cleared.
  const Case cases[] = {{10, 20, 30, true}, {666, 666, 666, false}, {899, -899, 5000, true},
                        {900, 0, 0, false}, {0, -900, 0, false},    {666, 666, 0, true}};
  for (const Case& c : cases) {
    SaveBlockImage im = ImageOfTheGame();
    im.camera[0] = c.x;
    im.camera[1] = c.y;
    im.camera[2] = c.z;
    std::vector<uint8_t> b = WriteSaveBlock(im);
    ASSERT_TRUE(DistributeSaveBlock(b.data()));
    const CVector cam = GetSavedPositionInfo().cameraPosition;
    EXPECT_EQ(cam.x, c.kept ? c.x : 0.0f) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(cam.z, c.kept ? c.z : 0.0f) << c.x << "," << c.y << "," << c.z;
    // The camera keeps it as the view a script's return to the player may ask for; a
    // refused one replaces the view of the load before.
    CVector view{-1.0f, -1.0f, -1.0f};
    ASSERT_EQ(svc::Camera().StoredReturnPosition(view), c.kept) << c.x << "," << c.y;
    // The only check of y; the comparisons above look at x and z.
    if (c.kept) EXPECT_EQ(view.y, c.y);
  }
}

TEST_F(SaveBlockTest, RegisteredSavePointGivesThePositionHeadingAndCamera) {
  g_player.position = {1, 2, 3};
  g_player.heading = 0.5f;
  // The save point the player is at. Until a location is registered under this number, the block
  // takes position and heading from the player.
  g_savePoint = 77;
  std::vector<uint8_t> b = Compose();
  EXPECT_EQ(Word(b, 12 + 64), 0u);  // no save point registered: no camera
  // These replace the player's own 1, 2, 3 and 0.5 in the next block. The heading is given in
  // degrees and kept in radians, so 90 reads back as half of pi.
  AreaSetSavePointLocation(77, 100, 200, 5, 90, 3, 101, 201, 7);
  // The first registration of a number wins, so these zeros must not show up below.
  AreaSetSavePointLocation(77, 0, 0, 0, 0, 0, 0, 0, 0);  // present: ignored
  b = Compose();
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  const SavedPositionInfo& info = GetSavedPositionInfo();
  EXPECT_EQ(info.position.x, 100.0f);
  EXPECT_FLOAT_EQ(info.heading, 3.1415927f / 2);
  EXPECT_EQ(info.cameraPosition.y, 201.0f);
  // A number that was not registered answers with zeros instead of failing.
  EXPECT_EQ(CSavePointTable::GetHeading(78), 0.0f);
  EXPECT_EQ(CSavePointTable::GetPosition(78).x, 0.0f);
}

}  // namespace

namespace {

// The shell's player share over the peds' interim player.
class SaveBlockPedTest : public SaveBlockTest {
 protected:
  // The peds' own answers in place of the test's player.
  std::optional<ScopedProvider<PedService, PedProvider>> realPeds_;
  void SetUp() override {
    SaveBlockTest::SetUp();
    // The fake is taken out before the real provider goes in, so the two replacements do not
    // overlap; from here on saving and loading reach the interim player ped.
    peds_.reset();
    realPeds_.emplace();
    SetInterimPlayerExists(true);
  }
  void TearDown() override {
    // The player is removed before the base class resets the game and the data folder goes.
    SetInterimPlayerExists(false);
    SaveBlockTest::TearDown();
  }
};

// Copies the bits instead of converting the number: 0x3FC00000 gives 1.5f.
float F32At(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t u = Word(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// The meter comes back whole-numbered, and a small negative one as plain zero
// (a negative zero would be written back as such).
TEST_F(SaveBlockPedTest, ASpecialMeterComesBackTruncatedWithoutANegativeZero) {
  CPlayerPed* p = FindPlayerPed();
  ASSERT_NE(p, nullptr);
  struct Case {
    float saved;
    float loaded;
  } cases[] = {{40.75f, 40.0f}, {-0.75f, 0.0f}, {-1.5f, -1.0f}};
  for (const Case& c : cases) {
    p->facts.SpecialMeter = c.saved;
    std::vector<uint8_t> b = Compose();
    // No case expects 99, so a load that left the meter alone would fail.
    p->facts.SpecialMeter = 99.0f;
    ASSERT_TRUE(DistributeSaveBlock(b.data()));
    EXPECT_EQ(p->facts.SpecialMeter, c.loaded) << c.saved;
    // Needed beside the comparison above, because -0.0f == 0.0f is true. Truncating -0.75 gives a
    // negative zero, which only the sign bit shows.
    EXPECT_EQ(std::signbit(p->facts.SpecialMeter), std::signbit(c.loaded)) << c.saved;
  }
}

TEST_F(SaveBlockPedTest, ThePlayerPedsFieldsAreSavedAndComeBack) {
  CPlayerPed* p = FindPlayerPed();
  ASSERT_NE(p, nullptr);
  p->facts.MaxHealth = 150.0f;
  p->facts.CurrentHealth = 73.5f;
  p->punishmentPoints = 120;
  p->facts.SpecialMeter = 40.0f;
  p->facts.SpecialLevel = 3;
  p->specialRate = 0.25f;
  p->damageDealtScale[2] = 1.5f;
  p->damageTakenScale[1] = 0.5f;
  p->SetPositionXYZ(10.0f, -20.0f, 3.0f);
  std::vector<uint8_t> b = Compose();
  const size_t s = 12;  // the game-state section
  EXPECT_EQ(F32At(b, s + 20), 73.5f);
  EXPECT_EQ(F32At(b, s + 24), 150.0f);
  EXPECT_EQ(Word(b, s + 28), 120u);
  // The level is an integer on the ped but a float in the block, hence 3.0f.
  EXPECT_EQ(F32At(b, s + 36), 3.0f);
  EXPECT_EQ(F32At(b, s + 48), 10.0f);
  EXPECT_EQ(F32At(b, s + 52), -20.0f);
  // Element 2 of the damage dealt and, below, element 1 of the damage taken. With four bytes each,
  // the two arrays start at 208 and 224 in the section.
  EXPECT_EQ(F32At(b, s + 216), 1.5f);
  EXPECT_EQ(F32At(b, s + 228), 0.5f);

  // Other values than the saved ones, so the checks after the load cannot pass on leftovers.
  p->facts.MaxHealth = p->facts.CurrentHealth = 1.0f;
  p->punishmentPoints = 0;
  p->facts.SpecialMeter = 0.0f;
  p->facts.SpecialLevel = 0;
  p->specialRate = 0.0f;
  p->damageDealtScale[2] = p->damageTakenScale[1] = 1.0f;
  p->SetPositionXYZ(0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(p->facts.MaxHealth, 150.0f);
  EXPECT_EQ(p->facts.CurrentHealth, 73.5f);
  EXPECT_EQ(p->punishmentPoints, 120);
  EXPECT_EQ(p->facts.SpecialMeter, 40.0f);
  EXPECT_EQ(p->facts.SpecialLevel, 3);
  EXPECT_EQ(p->specialRate, 0.25f);
  EXPECT_EQ(p->damageDealtScale[2], 1.5f);
  EXPECT_EQ(p->damageTakenScale[1], 0.5f);
  // The scripts move the player to the saved place; the ped stays put.
  EXPECT_EQ(p->GetPosition().x, 0.0f);
  EXPECT_EQ(GetSavedPositionInfo().position.x, 10.0f);
}

// Every player-slot field the block holds, set to values of its own, saved,
// scrambled and loaded back: each must come back as it was.
TEST_F(SaveBlockPedTest, EveryPlayerSlotFieldTheBlockHoldsComesBack) {
  // A reference to the live record: setters called below and the load itself change what r shows.
  CPlayerSlot::Record& r = CPlayerSlot::Get();
  r.money = 12345;
  CPlayerSlot::SetPhysicalState(2);
  r.statusFlags = 0xA5;
  // The values depend on the index, here and in the loops below, so entries stored in the wrong
  // order are noticed as well as missing ones.
  for (int32_t i = 0; i < kSaveGrades; ++i) CPlayerSlot::SetClassGrade(i, 10 + i);
  for (int32_t i = 0; i < kSaveFactions; ++i) CPlayerSlot::SetFactionRespect(i, 50 - 3 * i);
  for (int32_t i = 0; i < kSaveErrandCount; ++i) {
    CPlayerSlot::SetErrandAttempts(i, 100 + i);
    CPlayerSlot::SetErrandCompletion(i, i);
  }
  for (int32_t i = 0; i < kSaveMiniObjectiveCount; ++i)
    CPlayerSlot::Get().miniObjectives[i] = static_cast<uint8_t>(i % 3 == 0);
  // A copy, not a reference, since the live record is cleared next and the expected values must
  // outlast that.
  const CPlayerSlot::Record saved = r;
  std::vector<uint8_t> b = Compose();

  r = CPlayerSlot::Record{};
  // Clearing the record also drops the link to the player's ped, which is put back so that the
  // load still finds its player.
  r.ped = saved.ped;
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(r.money, saved.money);
  EXPECT_EQ(r.physicalState, saved.physicalState);
  EXPECT_EQ(r.statusFlags, saved.statusFlags) << "the class result flags";
  for (int32_t i = 0; i < kSaveGrades; ++i) EXPECT_EQ(r.classGrades[i], saved.classGrades[i]) << i;
  for (int32_t i = 0; i < kSaveFactions; ++i)
    EXPECT_EQ(r.factionRespect[i], saved.factionRespect[i]) << i;
  for (int32_t i = 0; i < kSaveErrandCount; ++i) {
    EXPECT_EQ(r.errandAttempts[i], saved.errandAttempts[i]) << i;
    EXPECT_EQ(r.errandCompletions[i], saved.errandCompletions[i]) << i;
  }
  for (int32_t i = 0; i < kSaveMiniObjectiveCount; ++i)
    EXPECT_EQ(r.miniObjectives[i], saved.miniObjectives[i]) << i;
  // The block holds 21 mini-objectives of the slot's 24.
  EXPECT_EQ(r.miniObjectives[kSaveMiniObjectiveCount], 0);
}

TEST_F(SaveBlockPedTest, NumbersThatAreNotNumbersLeaveThePedAsItWas) {
  CPlayerPed* p = FindPlayerPed();
  ASSERT_NE(p, nullptr);
  p->facts.CurrentHealth = 60.0f;
  p->punishmentPoints = 5;
  std::vector<uint8_t> b = Compose();
  // 0x7FC00000 is the bit pattern of a float NaN; -40 is cast to unsigned so that it can be
  // written byte by byte.
  const uint32_t nan = 0x7FC00000u, negative = static_cast<uint32_t>(-40);
  for (int i = 0; i < 4; ++i) {
    // Health lies 20 bytes into the game-state section and the punishment points 28 bytes in; both
    // are written lowest byte first, as Word reads them.
    b[12 + 20 + i] = static_cast<uint8_t>(nan >> (8 * i));
    b[12 + 28 + i] = static_cast<uint8_t>(negative >> (8 * i));
  }
  b[0] = b[1] = b[2] = b[3] = 0;
  // With the hash made right again the block is accepted, so what is tested is how the load treats
  // the two bad values.
  const uint32_t hash = ComputeSaveHash(b.data() + 4, kSaveBlockSize - 4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(hash >> (8 * i));
  p->facts.CurrentHealth = 90.0f;
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  // 90 is the value set just before the load, not the 60 at the time of composing: the NaN is
  // passed over and the ped keeps what it has.
  EXPECT_EQ(p->facts.CurrentHealth, 90.0f);
  EXPECT_EQ(p->punishmentPoints, 0) << "never below zero";
}

}  // namespace

namespace {

// Counts the calls a load makes to other services. The chapter starts at -1, a value the test does
// not expect, so a refresh that did not happen is noticed.
struct AfterLoad {
  int models = 0, items = 0, loads = 0;
  int32_t radarChapter = -1;
};
AfterLoad g_after;

// Built on FakeSavePeds, so the player is still gathered and restored while the rebuilds are
// counted.
struct AfterLoadPeds : FakeSavePeds {
  void RebuildPlayerModel() override { ++g_after.models; }
};
struct AfterLoadHud : HudService {
  void RefreshFrontEndItems() override { ++g_after.items; }
  void RefreshRadarMapMode(int32_t chapter) override { g_after.radarChapter = chapter; }
};
struct AfterLoadScripts : ScriptService {
  void HandleLoadGame() override { ++g_after.loads; }
};

TEST_F(SaveBlockTest, ASoundLoadRebuildsTheModelRefreshesAndTellsTheScriptsOnce) {
  AfterLoadPeds peds;
  // Takes the place of the fixture's fake for this test only. Each guard is declared after its
  // fake and so is destroyed before it.
  ScopedService<PedService> pedGuard{&peds};
  AfterLoadHud hud;
  ScopedService<HudService> hudGuard{&hud};
  AfterLoadScripts scripts;
  ScopedService<ScriptService> scriptGuard{&scripts};
  g_after = {};
  CChapterInfo::s_chapter = 2;  // the chapter is the chapter record's own
  std::vector<uint8_t> b = Compose();
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(g_after.models, 1);
  EXPECT_EQ(g_after.items, 1);
  EXPECT_EQ(g_after.radarChapter, 2);
  EXPECT_EQ(g_after.loads, 1);
  // Counts still at 1 after this show that the calls are made only once a block has been accepted,
  // not at the start of each attempt.
  b[kSaveTailAt] = 1;  // damaged: nothing restored, nobody told
  EXPECT_FALSE(DistributeSaveBlock(b.data()));
  EXPECT_EQ(g_after.loads, 1);
  EXPECT_EQ(g_after.models, 1);
}

}  // namespace

TEST(UpgradesSaveWriterTest, MatchesTheSectionLayoutByHand) {
  UpgradesSaveImage im;
  im.flags[0] = 1;
  im.flags[71] = 1;
  // Twelve header bytes, 72 flag bytes and 16 reserved words make 12 + 72 + 64 = 148. Flag n lies
  // at 12 + n, so flag 71 is at 83.
  std::vector<uint8_t> want(148, 0);
  want[0] = 1;    // version
  want[4] = 148;  // section size
  want[8] = 72;   // flag count
  want[12] = 1;   // upgrade 0
  want[83] = 1;   // upgrade 71; the 16 reserved words follow from 84
  EXPECT_EQ(WriteUpgradesSaveSection(im), want);
}

TEST_F(SaveBlockTest, UpgradeFlagsRoundTripThroughTheBlock) {
  for (int32_t i : {0, 5, 36, 71}) CUpgradeFlags::Set(i, true);
  std::vector<uint8_t> b = Compose();
  CUpgradeFlags::Clear();
  ASSERT_TRUE(DistributeSaveBlock(b.data()));
  for (int32_t i = 0; i < kUpgradeCount; ++i)
    EXPECT_EQ(CUpgradeFlags::Get(i), i == 0 || i == 5 || i == 36 || i == 71) << i;
  // Valid numbers run from 0 to 71; on either side the answer is false rather than a read outside
  // the flags.
  EXPECT_FALSE(CUpgradeFlags::Get(-1));
  EXPECT_FALSE(CUpgradeFlags::Get(72));
}

TEST_F(SaveBlockTest, UpgradesSectionReadsOnlyASoundSection) {
  struct Case {
    const char* name;
    void (*damage)(UpgradesSaveImage&);
    bool read;
  };
  const Case cases[] = {
      {"sound", [](UpgradesSaveImage&) {}, true},
      {"version 2", [](UpgradesSaveImage& im) { im.version = 2; }, false},
      {"size 147", [](UpgradesSaveImage& im) { im.size = 147; }, false},
      {"count 71", [](UpgradesSaveImage& im) { im.count = 71; }, false},
      {"first reserved word", [](UpgradesSaveImage& im) { im.reserved[0] = 1; }, false},
      {"last reserved word", [](UpgradesSaveImage& im) { im.reserved[15] = 0x80000000u; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeFlags::Clear();
    // Flag 10 is set in the game but not in the section. A section that is read replaces all flags
    // and clears it; a refused one must leave it set, hence the reversed check at the end.
    CUpgradeFlags::Set(10, true);
    UpgradesSaveImage im;
    im.flags[2] = 1;
    im.flags[40] = 9;  // any non-zero byte is unlocked
    c.damage(im);
    // Hands over the section alone, without a block around it, so only the section's own checks
    // can refuse it.
    ReadUpgradesSaveData(WriteUpgradesSaveSection(im).data());
    EXPECT_EQ(CUpgradeFlags::Get(2), c.read);
    EXPECT_EQ(CUpgradeFlags::Get(40), c.read);
    EXPECT_EQ(CUpgradeFlags::Get(10), !c.read);
  }
}

namespace {

// Every model may have a slot and holds at most 50.
struct SlotTrees : ActionTreeService {
  bool InventoryFacts(int32_t, bool* may, int32_t* ammo) override {
    *may = true;
    *ammo = -1;
    return true;
  }
  int32_t MaxCarried(int32_t) override { return 50; }
};

TEST_F(SaveBlockTest, ThePlayersWeaponsAndTheBoardsMarksRoundTrip) {
  CPools::Initialise();
  SlotTrees trees;
  ScopedService<ActionTreeService> treesGuard{&trees};
  // A made-up address that serves only to tell this ped apart: the inventory below and the fake's
  // PlayerPed both give it, so the save finds these weapons. Nothing on this path may read through
  // it.
  g_playerPed = reinterpret_cast<CPed*>(uintptr_t{0x4000});
  {
    CWeaponInventory inventory(g_playerPed);
    inventory.AddAmmo(7, 3, false, false);
    // The limit of 50 from SlotTrees cuts the 60 down, which is why the image and the checks after
    // the load say 50.
    inventory.AddAmmo(9, 60, false, false);
    for (int i = 0; i < 3; ++i) CBulletinBoard::AddMessage("None", "BB");
    // Only the middle of the three messages is read, which gives the marks 1, 0, 1 in the image.
    CBulletinBoard::SetRead(1, true);
    std::vector<uint8_t> b = Compose();
    SaveBlockImage im = ImageOfTheGame();
    im.weapons = {{7, 3}, {9, 50}};
    im.bulletinNew = {1, 0, 1};
    // The machine's own preferences are not what this test looks at.
    for (size_t i = 0; i < im.preferences.size(); ++i) im.preferences[i] = b[17592 + 8 + i];
    const std::vector<uint8_t> expected = WriteSaveBlock(im);
    // Starts behind the hash, because any difference in the body changes the hash too and would be
    // reported at offset 0 instead of where it lies.
    for (size_t i = 4; i < kSaveBlockSize; ++i)
      if (b[i] != expected[i]) {
        ADD_FAILURE() << "first difference at block offset " << i;
        break;
      }
    EXPECT_EQ(Word(b, 0), Word(expected, 0));

    inventory.RemoveAll();
    // Weapon 11 is not in the save and must be gone afterwards: a load replaces the inventory and
    // does not add to it.
    inventory.AddAmmo(11, 1, false, false);
    for (int i = 0; i < 3; ++i) CBulletinBoard::SetRead(i, true);
    ASSERT_TRUE(DistributeSaveBlock(b.data()));
    EXPECT_EQ(inventory.CountSlots(), 2);
    EXPECT_EQ(inventory.GetAmmoCount(7), 3);
    EXPECT_EQ(inventory.GetAmmoCount(9), 50);
    EXPECT_EQ(inventory.FindWeaponSlot(11), -1);
    EXPECT_TRUE(CBulletinBoard::IsNew(0));
    EXPECT_FALSE(CBulletinBoard::IsNew(1));
    EXPECT_TRUE(CBulletinBoard::IsNew(2));
  }
  // The inner block has ended, so the inventory is destroyed before its ped is forgotten and the
  // pools are shut down.
  g_playerPed = nullptr;
  CPools::ShutDown();
}

}  // namespace
