// The save manager over a temporary save folder: the request machine from
// the choice of a slot to the report, slot files refused when damaged while
// the other slots stay, saves that fail part-way leaving the old file, the
// slot table's order and scan, the gallery, the start-up load and messages.
#include "story/save/save_game_mgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "gameplay/game_clock.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/paths_control.h"
#include "peds/player_slot.h"
#include "story/save/save_block.h"
#include "tests/support/log_lines.h"
#include "services/hud_service.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/save_block_writer.h"
#include "tools/lib/save_slot_writer.h"

namespace {

// What the fakes were told, and the button answers they give back. It is one global shared by the
// fakes, so SetUp clears it before each test.
struct Seen {
  std::vector<std::string> boxes;
  int restarts = 0;
  // Starts at -1 so that being told 0 photos differs from not being told at all.
  int photoCount = -1;
  bool confirm = false;
  bool up = false;
};
Seen g_seen;

// The boxes and the photo count the HUD is told, and the restarts the game loop is asked for.
struct FakeSaveHud : HudService {
  void ShowSaveMessageBox(const char* key, const char* prompt) override {
    // Key and prompt are joined into one string, as in "FESZ_WR/MC_CONFIRM". A null prompt leaves
    // the key alone, since a std::string cannot be built from a null pointer.
    g_seen.boxes.push_back(std::string(key) + (prompt ? std::string("/") + prompt : ""));
  }
  void SetHudPhotoCount(int32_t n) override { g_seen.photoCount = n; }
};
struct FakeSaveShell : ShellService {
  void RequestLoadRestart() override { ++g_seen.restarts; }
};
// The start-up question answered from the test's pads.
struct AnsweringHud : FakeSaveHud {
  // Read from g_seen on each call, so a test can change the answer between two steps of the
  // start-up check.
  bool MenuConfirmPressed() override { return g_seen.confirm; }
  bool MenuUpPressed() override { return g_seen.up; }
};
// The message formatted with its title and number.
struct FormattingHud : FakeSaveHud {
  void FormatSaveMessage(const char* body, const char* title, int32_t n, char* out,
                         int32_t size) override {
    // The title is printed ahead of the body although it arrives second, so swapped arguments
    // would show in the text. snprintf cuts the text at size and still terminates it.
    std::snprintf(out, static_cast<size_t>(size), "%s|%s|%d", title, body, n);
  }
};

// Runs the save manager against a temporary folder, a controlled clock and fake HUD and shell
// services. The helpers walk the request machine as the front end would: a state is set, Process
// is called a frame at a time, a slot is selected, and the clock is moved past the report delay.
// The manager, game clock and timer are static, so the order in SetUp matters: state reset first,
// then folder and fakes, then Initialise.
class SaveGameMgrTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::clock::Reset();
    CFrameTimer::Initialise();
    plat::SetSaveFolder(root_ + "/saves");
    g_seen = Seen{};
    SwapInFakes();
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();  // just created -> idle
  }
  void TearDown() override {
    // Faults are process-wide, so one left armed by a test that stopped early would break a write
    // in the next test.
    plat::DisarmAllFaults();
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  FakeSaveHud fakeHud_;
  FakeSaveShell fakeShell_;
  // Swapped in after the state reset, which registers the providers again.
  std::optional<ScopedService<HudService>> hud_;
  std::optional<ScopedService<ShellService>> shell_;
  // Both old guards end before the new ones are made, so calling this again does not stack two
  // guards for one service.
  void SwapInFakes() {
    hud_.reset();
    shell_.reset();
    hud_.emplace(&fakeHud_);
    shell_.emplace(&fakeShell_);
  }
  // The state reset registers the providers again: the fakes go back on top.
  void ResetGameKeepingFakes() {
    ResetAllGameState();
    SwapInFakes();
  }

  std::string SavePath(const std::string& name) const { return root_ + "/saves/" + name; }
  std::vector<std::string> SaveFolderNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/saves"))
      names.push_back(e.path().filename().string());
    // directory_iterator gives names in no fixed order; sorting lets the tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  void PutSave(const std::string& name, const std::vector<uint8_t>& bytes) {
    Put("saves/" + name, std::string(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> GetSave(const std::string& name) const {
    const std::string s = Get("saves/" + name);
    return std::vector<uint8_t>(s.begin(), s.end());
  }

  static void Steps(int n) {
    for (int i = 0; i < n; ++i) CSaveGameMgr::Process();
  }
  // The front end's save: choose, pick the slot, then the frames until the
  // report; the clock's hour marks which save it was.
  static void SaveInto(int32_t slot, int hour) {
    CGameClock::s_hours = static_cast<uint8_t>(hour);
    CSaveGameMgr::BeginSaveSelection();
    CSaveGameMgr::Process();  // reads (or makes) the slot table
    CSaveGameMgr::SelectSlot(slot);
    Steps(3);  // confirm frame, slot file, slot table
    ASSERT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveWritten);
    // The report stands for three seconds; 3001 ms is just past that. The clock moves only when
    // told to, so without this the state would stay at kSaveStateSaveWritten.
    plat::clock::AdvanceMs(3001);
    CSaveGameMgr::Process();
    ASSERT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveFinished);
    CSaveGameMgr::SetState(kSaveStateReadTable);  // the front end moves on
  }
  // The front end's load up to the hand-over: true when a block waits.
  static bool LoadFrom(int32_t slot) {
    CSaveGameMgr::SetState(kSaveStateChooseLoad);
    CSaveGameMgr::Process();
    CSaveGameMgr::SelectSlot(slot);
    Steps(2);  // confirm frame, the read
    if (CSaveGameMgr::GetState() != kSaveStateLoadDone) return false;
    plat::clock::AdvanceMs(3001);
    CSaveGameMgr::Process();
    return CSaveGameMgr::s_saveBlockLoaded != 0;
  }
  static int LoadedHour() {
    // Zeroed first, so the hour returned can come only from the block and not from an earlier save
    // or load. A block that is refused gives -1.
    CGameClock::s_hours = 0;
    if (!DistributeSaveBlock(CSaveGameMgr::GetSaveBlock())) return -1;
    // Marks the block as used up; otherwise a later LoadFrom could return true on account of this
    // one.
    CSaveGameMgr::s_saveBlockLoaded = 0;
    return CGameClock::GetHours();
  }
};

TEST_F(SaveGameMgrTest, FirstSaveMakesTheTableAndFillsTheSlotEntry) {
  // 1,251,464 / 1,024 is 1,222.1, cut to 1,222. The 22,600 is 22,260 for a slot file plus 340 for
  // the slot table, which does not exist yet.
  EXPECT_EQ(CSaveGameMgr::GetKBNeeded(), 1222) << "(22,600 + 1,228,864) / 1,024";
  CGameClock::s_hours = 9;
  // The 3 stored here has to come back as lastMission in the slot's entry.
  CPlayerSlot::SetStoredCounter(28, 3);
  CFrameTimer::m_playHours = 2;
  CFrameTimer::m_playMinutes = 41;
  CSaveGameMgr::BeginSaveSelection();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateChooseSave);
  CSaveGameMgr::Process();
  EXPECT_EQ(g_seen.boxes, std::vector<std::string>{"FESZ_WR/MC_CONFIRM"});
  EXPECT_EQ(SaveFolderNames(), std::vector<std::string>{"FileTableZelko"});
  CSaveGameMgr::SelectSlot(2);
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateSave);
  CSaveGameMgr::Process();
  EXPECT_TRUE(CSaveGameMgr::IsConfirmFramePending()) << "the work runs a frame later";
  EXPECT_FALSE(Exists("saves/ZelkoFile3"));
  // This second step does the writing of both files. The third step in SaveInto therefore finds
  // the state already waiting on the clock.
  CSaveGameMgr::Process();
  EXPECT_EQ(GetSave("ZelkoFile3").size(), kSaveBlockSize);
  // The slot table is written in the same step as the slot file.
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveWritten);
  // Entries are 56 bytes long and begin with the used flag, so slot 2's flag is byte 112.
  EXPECT_EQ(GetSave("FileTableZelko")[2 * 56], 1);
  plat::clock::AdvanceMs(2900);
  CSaveGameMgr::Process();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveWritten) << "reported 3 s after the start";
  // Together with the 2,900 ms above this makes 3,100 ms, which passes the delay and also gives
  // the entry's second of 3.
  plat::clock::AdvanceMs(200);
  CSaveGameMgr::Process();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateSaveFinished);
  EXPECT_FALSE(CSaveGameMgr::Overwrote());

  const SaveSlotEntry* e = CSaveGameMgr::GetSlotEntry(2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->used, 1);
  // The fake clock's date: 2006-10-17 09:00:00 plus the 3 s the box stood.
  EXPECT_EQ(e->year, 6u);
  EXPECT_EQ(e->month, 10u);
  EXPECT_EQ(e->day, 17u);
  EXPECT_EQ(e->hour, 9u);
  EXPECT_EQ(e->minute, 0u);
  EXPECT_EQ(e->second, 3u);
  EXPECT_EQ(e->lastMission, 3) << "the last story mission";
  EXPECT_EQ(e->playHours, 2u);
  EXPECT_EQ(e->playMinutes, 41u);
  EXPECT_EQ(e->percentComplete, 0.0f) << "no completion records yet";
  EXPECT_EQ(CSaveGameMgr::GetLastSavedSlot(), 2);
  const std::vector<uint8_t> table = GetSave("FileTableZelko");
  ASSERT_EQ(table.size(), kSlotTableSize);
  EXPECT_EQ(table[2 * 56], 1);
  // The mark follows the six entries: 6 * 56 = 336.
  EXPECT_EQ(table[336], 2) << "the slot saved last";
  // The table now exists and no longer counts: 1,251,124 / 1,024 is 1,221.8, cut to 1,221.
  EXPECT_EQ(CSaveGameMgr::GetKBNeeded(), (22260 + 1228864) / 1024);
  // Slots run from 0 to 5, so 6 is the first index out of range and gives null.
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(6), nullptr);

  CSaveGameMgr::SetState(kSaveStateReadTable);
  SaveInto(2, 10);
  EXPECT_TRUE(CSaveGameMgr::Overwrote());
}

TEST_F(SaveGameMgrTest, SavedGameLoadsBackAfterTheDelay) {
  // The two slots differ in their hour, so reading the wrong file would show as 15 instead of 7.
  SaveInto(0, 7);
  SaveInto(1, 15);
  CSaveGameMgr::SetState(kSaveStateChooseLoad);
  CSaveGameMgr::Process();
  CSaveGameMgr::SelectSlot(0);
  Steps(2);
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateLoadDone);
  EXPECT_EQ(CSaveGameMgr::GetSaveBlock(), nullptr) << "not handed over before the delay";
  plat::clock::AdvanceMs(3001);
  CSaveGameMgr::Process();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateIdle);
  EXPECT_EQ(g_seen.restarts, 1);
  EXPECT_EQ(g_seen.photoCount, 0) << "no gallery: no photos";
  EXPECT_EQ(LoadedHour(), 7);
  ASSERT_TRUE(LoadFrom(1));
  EXPECT_EQ(LoadedHour(), 15);
}

// One way to spoil a slot file and the error code expected after the load is refused.
struct Damage {
  const char* name;
  // Spoils the slot file's bytes; the block's hash stays right unless said.
  void (*spoil)(std::vector<uint8_t>& bytes);
  int32_t errorCode;  // what the message reads; 0: left as it was
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SaveGameMgrDamageTest : public SaveGameMgrTest,
                              public ::testing::WithParamInterface<Damage> {};

TEST_P(SaveGameMgrDamageTest, ADamagedSlotIsRefusedAndTheOthersStay) {
  SaveInto(0, 7);
  SaveInto(1, 15);
  const std::vector<uint8_t> slot0 = GetSave("ZelkoFile1");
  std::vector<uint8_t> bytes = GetSave("ZelkoFile2");
  GetParam().spoil(bytes);
  PutSave("ZelkoFile2", bytes);
  // Emptied just before the load, so the last line checked below was logged by the refusal and not
  // by the saves.
  plat::ClearLog();
  EXPECT_FALSE(LoadFrom(1));
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateError);
  EXPECT_EQ(CSaveGameMgr::GetFailureKind(), kSaveFailLoad);
  EXPECT_EQ(CSaveGameMgr::GetErrorCode(), GetParam().errorCode);
  ASSERT_FALSE(plat::RecentLogLines().empty());
  EXPECT_NE(plat::RecentLogLines().back().find("slot 1"), std::string::npos);
  EXPECT_EQ(CSaveGameMgr::GetSaveBlock(), nullptr);
  EXPECT_EQ(GetSave("ZelkoFile1"), slot0);
  // Leaves the error state so that the next load starts afresh. That load shows that a refused
  // slot does not spoil the manager for the others.
  CSaveGameMgr::SetState(kSaveStateReadTable);  // the message was seen
  ASSERT_TRUE(LoadFrom(0));
  EXPECT_EQ(LoadedHour(), 7);
}

// The two short files fail while being read and set code 38. The other four have full length and
// are refused for their contents, which leaves the code at 0. HashWrong flips one bit under the
// old hash; the last three pass true to PatchSaveWord to keep the hash right, so that the version,
// size or reserved-word check has to catch them. The size 22,256 is four bytes under the real one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveGameMgrDamageTest,
    ::testing::Values(
        Damage{"CutShort", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, 38},
        Damage{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }, 38},
        Damage{"HashWrong", [](std::vector<uint8_t>& b) { b[5000] ^= 1; }, 0},
        Damage{"OldBlockVersion", [](std::vector<uint8_t>& b) { PatchSaveWord(b, 4, 20, true); },
               0},
        Damage{"SizeWrong", [](std::vector<uint8_t>& b) { PatchSaveWord(b, 8, 22256, true); }, 0},
        Damage{"ReservedWordSet", [](std::vector<uint8_t>& b) { PatchSaveWord(b, 21000, 1, true); },
               0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveGameMgrTest, ASlotFromAnOlderVersionIsUpgradedAndLoads) {
  SaveBlockImage old;
  old.clockHours = 5;
  // These two parts carry older versions inside a block whose own version is left alone. Such
  // parts are upgraded on load, while an old version of the block itself is refused, as the
  // OldBlockVersion case shows.
  old.miniObjectiveVersion = 1;
  old.gameStateVersion = 2;
  PutSave("ZelkoFile1", WriteSaveBlock(old));
  SlotEntryImage used;
  used.used = 1;
  PutSave("FileTableZelko", WriteSlotTableFile({used}, 0));
  ASSERT_TRUE(LoadFrom(0));
  EXPECT_EQ(LoadedHour(), 5);
}

TEST_F(SaveGameMgrTest, ASaveCutOffAnywhereKeepsTheOldSlotLoadable) {
  SaveInto(0, 7);
  const std::vector<uint8_t> before = GetSave("ZelkoFile1");
  const std::vector<uint8_t> tableBefore = GetSave("FileTableZelko");
  // The disk fills at the first, a middle and the last chunk of the block.
  for (int after : {0, 2, 5}) {
    // Differs from the 7 already saved, so any part of the new save reaching the slot would show
    // in the final load.
    CGameClock::s_hours = 15;
    CSaveGameMgr::BeginSaveSelection();
    CSaveGameMgr::Process();
    CSaveGameMgr::SelectSlot(0);
    CSaveGameMgr::Process();
    // Armed only after the confirm frame, so the fault falls on the slot file. The last argument
    // is the number of writes let through first: 0 fails the first write, 5 the sixth.
    plat::ArmFault(plat::Fault::kFileWrite, 1, after);
    CSaveGameMgr::Process();
    plat::DisarmAllFaults();
    EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateError) << after;
    EXPECT_EQ(CSaveGameMgr::GetFailureKind(), kSaveFailSave) << after;
    EXPECT_EQ(CSaveGameMgr::GetErrorCode(), 112) << after;
    EXPECT_STREQ(CSaveGameMgr::GetErrorMessage(), "ERR_FULL") << after;
    // The slot file must stay byte for byte, and so must the table, or the old file would be
    // described by the new save's date.
    EXPECT_EQ(GetSave("ZelkoFile1"), before) << after;
    EXPECT_EQ(GetSave("FileTableZelko"), tableBefore) << after;
    EXPECT_EQ(SaveFolderNames(), (std::vector<std::string>{"FileTableZelko", "ZelkoFile1"}))
        << "no temporary left behind, cut at " << after;
    CSaveGameMgr::SetState(kSaveStateReadTable);
  }
  ASSERT_TRUE(LoadFrom(0));
  EXPECT_EQ(LoadedHour(), 7);
}

TEST_F(SaveGameMgrTest, DeletingTheLastSavedSlotPassesTheMarkOn) {
  SaveInto(1, 7);
  SaveInto(4, 8);
  SaveInto(3, 9);
  EXPECT_EQ(CSaveGameMgr::GetLastSavedSlot(), 3);
  // Carries one delete through to its finished state, then returns the manager to reading the
  // table so that the next request can start.
  auto remove = [](int32_t slot) {
    CSaveGameMgr::SetState(kSaveStateChooseDelete);
    CSaveGameMgr::Process();
    CSaveGameMgr::SelectSlot(slot);
    Steps(3);  // confirm frame, delete, slot table
    EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateDeleteFinished);
    CSaveGameMgr::SetState(kSaveStateReadTable);
  };
  remove(3);
  EXPECT_FALSE(Exists("saves/ZelkoFile4"));
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(3)->used, 0);
  // Slots 1 and 4 remain. Slot 4 was saved later, yet the mark goes to 1: the lowest used slot is
  // taken, not the newest.
  EXPECT_EQ(CSaveGameMgr::GetLastSavedSlot(), 1) << "the first slot still used";
  remove(4);
  EXPECT_EQ(CSaveGameMgr::GetLastSavedSlot(), 1);
  remove(1);
  EXPECT_EQ(CSaveGameMgr::GetLastSavedSlot(), 0);
  EXPECT_FALSE(CSaveGameMgr::AnySlotUsed());
  // The file equals a table that never held a save, so a delete clears the whole entry and not
  // just its used flag.
  EXPECT_EQ(GetSave("FileTableZelko"), WriteSlotTableFile({}, 0));
}

TEST_F(SaveGameMgrTest, TheNewestSlotWinsAndTiesGoToTheLowerSlot) {
  SlotEntryImage a, b, c;
  a.used = b.used = c.used = 1;
  // Ordered year, month, day, hour, minute, second. The two dates differ in the last field alone,
  // so the comparison must reach down to seconds.
  const uint32_t early[6] = {6, 10, 17, 9, 0, 0};
  const uint32_t late[6] = {6, 10, 17, 9, 0, 1};
  std::copy(early, early + 6, a.date);
  std::copy(late, late + 6, b.date);
  std::copy(late, late + 6, c.date);
  // Places a in slot 1, b in slot 3 and c in slot 4. Slots 3 and 4 tie on the later date and 3
  // wins as the lower. No step runs in between, so FindNewestSlot has to read this file itself,
  // and it does not ask for the slot files, which are missing.
  PutSave("FileTableZelko", WriteSlotTableFile({{}, a, {}, b, c}, 1));
  EXPECT_EQ(CSaveGameMgr::FindNewestSlot(false), 3);
  SlotEntryImage undated;
  undated.used = 1;
  PutSave("FileTableZelko", WriteSlotTableFile({undated, undated}, 5));
  // The mark is returned as it stands: slot 5 has no used entry in this table, where only slots 0
  // and 1 are used.
  EXPECT_EQ(CSaveGameMgr::FindNewestSlot(false), 5) << "no key above 0: the slot saved last";
}

TEST_F(SaveGameMgrTest, TheScanClearsEntriesWhoseFilesAreGone) {
  SaveInto(0, 7);
  SaveInto(2, 8);
  std::filesystem::remove(SavePath("ZelkoFile3"));
  ASSERT_TRUE(CSaveGameMgr::StartupCheck() == false);  // a slot is used: load next
  // One slot is tested a frame; the start-up check set the scan going.
  for (int i = 0; i < 6; ++i) CSaveGameMgr::ScanSlotFiles();
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(0)->used, 1);
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(2)->used, 0);
  EXPECT_EQ(CSaveGameMgr::GetLastSavedSlot(), 0) << "it was the slot saved last";
}

// A table that calls a written slot empty (an older table, a table write
// that failed) gets the entry back from the file when it is read; a slot
// file that is not a whole block stays out.
TEST_F(SaveGameMgrTest, TheTableReadRebuildsEntriesOfSlotFilesItHides) {
  // Goes into the saved block, so a rebuilt entry showing 17 minutes must have been read from the
  // slot file.
  CFrameTimer::m_playMinutes = 17;
  SaveInto(1, 7);
  const std::vector<uint8_t> block = GetSave("ZelkoFile2");
  std::vector<uint8_t> cut(block.begin(), block.begin() + 100);
  PutSave("ZelkoFile4", cut);
  std::vector<uint8_t> rehashed = block;
  // One bit is flipped and the stored hash is left as it was, so the file has full length but
  // fails its hash.
  rehashed[4000] ^= 1;
  PutSave("ZelkoFile5", rehashed);
  // An empty table hides the three slot files; of these only slot 1 holds a whole block that can
  // be recovered.
  PutSave("FileTableZelko", WriteSlotTableFile({}, 0));
  EXPECT_FALSE(CSaveGameMgr::StartupCheck()) << "a slot is there to load";
  const SaveSlotEntry* e = CSaveGameMgr::GetSlotEntry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->used, 1);
  EXPECT_EQ(e->playMinutes, 17u);
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(3)->used, 0) << "cut short";
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(4)->used, 0) << "fails its hash";
  EXPECT_EQ(CSaveGameMgr::GetSlotEntry(0)->used, 0);
}

TEST_F(SaveGameMgrTest, TheStartUpLoadTakesTheNewestSave) {
  CSaveGameMgr::RunStartupLoad();
  EXPECT_EQ(CSaveGameMgr::GetSaveBlock(), nullptr) << "nothing to load";
  EXPECT_TRUE(Exists("saves/FileTableZelko")) << "made once the check found none";
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateIdle);

  // The later save goes into the lower slot, so taking the highest used slot would load hour 11
  // instead of 13.
  SaveInto(4, 11);
  plat::clock::AdvanceMs(2000);
  SaveInto(1, 13);
  // Stands in for restarting the game: the memory is reset while the save files stay. The calls
  // that follow repeat the end of SetUp.
  ResetGameKeepingFakes();
  CFrameTimer::Initialise();
  CSaveGameMgr::Initialise();
  CSaveGameMgr::Process();
  // Set back to -1 so that the 0 checked below comes from this load and not from an earlier one.
  g_seen.photoCount = -1;
  CSaveGameMgr::RunStartupLoad();
  ASSERT_NE(CSaveGameMgr::GetSaveBlock(), nullptr);
  EXPECT_EQ(g_seen.photoCount, 0);
  EXPECT_EQ(LoadedHour(), 13);
}

TEST_F(SaveGameMgrTest, ADamagedNewestSaveAsksAndStartsNewWhenNoOneAnswers) {
  SaveInto(0, 11);
  std::vector<uint8_t> bytes = GetSave("ZelkoFile1");
  bytes[100] ^= 1;
  PutSave("ZelkoFile1", bytes);
  AnsweringHud answering;
  // Covers the fixture's fake for this test only; as a local it ends before the fixture takes its
  // own guards down.
  ScopedService<HudService> hud{&answering};
  CSaveGameMgr::Initialise();
  CSaveGameMgr::Process();
  EXPECT_FALSE(CSaveGameMgr::StartupCheck());  // a slot is used
  EXPECT_FALSE(CSaveGameMgr::StartupCheck());  // the load fails
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateError);
  EXPECT_FALSE(CSaveGameMgr::StartupCheck()) << "waits for the answer";
  g_seen.up = true;
  // Confirm together with up means YES and confirm alone means NO. Confirm stays pressed from here
  // on, so the two checks that find the slot and load it again must not take it as an answer; it
  // counts once the error is back.
  g_seen.confirm = true;
  EXPECT_FALSE(CSaveGameMgr::StartupCheck()) << "YES: try again";
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateIdle);
  g_seen.up = false;
  EXPECT_FALSE(CSaveGameMgr::StartupCheck()) << "the step after YES is skipped";
  EXPECT_FALSE(CSaveGameMgr::StartupCheck());
  EXPECT_FALSE(CSaveGameMgr::StartupCheck());
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateError);
  EXPECT_TRUE(CSaveGameMgr::StartupCheck()) << "NO: the game starts without loading";
  EXPECT_EQ(CSaveGameMgr::GetSaveBlock(), nullptr);
}

TEST_F(SaveGameMgrTest, ACutShortSlotTableIsReplacedOnRequest) {
  // A whole table is 340 bytes, so 100 bytes run out during the read and give code 38, the same
  // code as a slot file cut short.
  PutSave("FileTableZelko", std::vector<uint8_t>(100, 0));
  CSaveGameMgr::SetState(kSaveStateChooseLoad);
  CSaveGameMgr::Process();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateError);
  EXPECT_EQ(CSaveGameMgr::GetErrorCode(), 38);
  EXPECT_STREQ(CSaveGameMgr::GetErrorMessage(), "ERR_OVERWRITE");
  EXPECT_FALSE(CSaveGameMgr::IsFileRecreated(false));
  // The argument picks the file: false is the slot table, true the gallery.
  EXPECT_TRUE(CSaveGameMgr::RecreateDamagedFile(false));
  EXPECT_EQ(GetSave("FileTableZelko"), WriteSlotTableFile({}, 0));
  EXPECT_TRUE(CSaveGameMgr::IsFileRecreated(false));
  // Asking clears the flag, so a recreated file is reported a single time.
  EXPECT_FALSE(CSaveGameMgr::IsFileRecreated(false)) << "once";
}

TEST_F(SaveGameMgrTest, KilobytesNeededFollowTheFreeSlotsAndTheGallery) {
  for (int32_t s = 0; s < kSaveSlotCount; ++s) SaveInto(s, 7);
  PutSave("Gallery", WriteGalleryFile({}));
  CSaveGameMgr::ComputeKBNeeded(true, true);
  // Nothing is left to create: the slot files, the table and the gallery are all there.
  EXPECT_EQ(CSaveGameMgr::GetKBNeeded(), 0);
  std::filesystem::remove(SavePath("Gallery"));
  CSaveGameMgr::ComputeKBNeeded(false, true);
  // Only the gallery is missing: 1,228,864 / 1,024 is 1,200 once the fraction is cut.
  EXPECT_EQ(CSaveGameMgr::GetKBNeeded(), 1228864 / 1024);
}

struct MessageCase {
  int32_t code;
  int32_t signIn;  // 0 none, 1 load, 2 save
  const char* key;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.code << "/" << c.signIn; }
class SaveGameMgrMessageTest : public SaveGameMgrTest,
                               public ::testing::WithParamInterface<MessageCase> {};

TEST_P(SaveGameMgrMessageTest, TheErrorCodeChoosesTheText) {
  // Puts the manager into choosing a save, which is what turns code 2250 from QM_SIGNIN into
  // QM_SAVE_SIGNIN.
  if (GetParam().signIn == 2) CSaveGameMgr::BeginSaveSelection();
  CSaveGameMgr::SetError(GetParam().code);
  EXPECT_STREQ(CSaveGameMgr::GetErrorMessage(), GetParam().key);
  const char* shown = nullptr;
  EXPECT_TRUE(CSaveGameMgr::GetStatusText(&shown));
  EXPECT_STREQ(shown, GetParam().key);
}

// Codes 0 and 5 have no text of their own and fall back to ERR_CHANGE.
INSTANTIATE_TEST_SUITE_P(
    Codes, SaveGameMgrMessageTest,
    ::testing::Values(MessageCase{2, 0, "ERR_NOT_FOUND"}, MessageCase{3, 0, "ERR_NOT_FOUND"},
                      MessageCase{8, 0, "ERR_FULL"}, MessageCase{112, 0, "ERR_FULL"},
                      MessageCase{15, 0, "FES_INVC"}, MessageCase{29, 0, "ERR_WRITE"},
                      MessageCase{1627, 0, "ERR_OVERWRITE"},
                      MessageCase{1167, 0, "QM_DISCONNECTED"}, MessageCase{2250, 0, "QM_SIGNIN"},
                      MessageCase{2250, 2, "QM_SAVE_SIGNIN"}, MessageCase{0, 0, "ERR_CHANGE"},
                      MessageCase{5, 0, "ERR_CHANGE"}),
    [](const auto& info) {
      // Test names must be unique and free of punctuation. Code 2250 occurs twice, so the sign-in
      // value is added: 2250_0 and 2250_2.
      return std::to_string(info.param.code) + "_" + std::to_string(info.param.signIn);
    });

TEST_F(SaveGameMgrTest, TheMessageIsFormattedWithTheTitleAndTheKilobytes) {
  FormattingHud formatting;
  ScopedService<HudService> hud{&formatting};
  CSaveGameMgr::BeginSaveSelection();
  CSaveGameMgr::Process();
  CSaveGameMgr::SelectSlot(0);
  CSaveGameMgr::Process();
  // Armed after the confirm frame with no writes let through, so the first write of the slot file
  // fails.
  plat::ArmFault(plat::Fault::kFileWrite, 1, 0);
  CSaveGameMgr::Process();
  // The table was made while choosing the slot, so the figure counts the slot file and the
  // gallery: 1,251,124 / 1,024, cut to 1,221.
  EXPECT_STREQ(CSaveGameMgr::GetErrorMessage(), "SV_FAIL|ERR_FULL|1221");
}

// Every byte carries the mark, so the first and the last byte of a photo read back are enough to
// tell which one it is.
std::vector<uint8_t> Photo(uint8_t mark) { return std::vector<uint8_t>(1000, mark); }

TEST_F(SaveGameMgrTest, PhotosKeepTheirOrderAcrossDeletes) {
  // The temporary vector lives until the end of the full expression, so its data stays valid
  // throughout the call.
  EXPECT_FALSE(CSaveGameMgr::AddPhoto(Photo(1).data(), 1000)) << "no gallery";
  EXPECT_NE(CSaveGameMgr::GetState(), kSaveStateError) << "fails quietly";
  EXPECT_TRUE(CSaveGameMgr::CreateGallery(false));
  EXPECT_EQ(GetSave("Gallery"), WriteGalleryFile({}));
  for (uint8_t i = 0; i < 10; ++i) ASSERT_TRUE(CSaveGameMgr::AddPhoto(Photo(i).data(), 1000));
  ASSERT_TRUE(CSaveGameMgr::DeletePhoto(4));
  ASSERT_TRUE(CSaveGameMgr::AddPhoto(Photo(99).data(), 1000));
  std::vector<uint8_t> out(kPhotoSize);
  // Photos 5..9 moved down one; the new one is number 9, in the freed slot 4.
  for (int32_t order = 0; order < 10; ++order) {
    ASSERT_TRUE(CSaveGameMgr::ReadPhoto(order, out.data())) << order;
    // Orders 0 to 3 keep their marks, 4 to 8 read 5 to 9 because photo 4 is gone, and 9 reads 99.
    const uint8_t expected = order < 4 ? order : order < 9 ? order + 1 : 99;
    EXPECT_EQ(out[0], expected) << order;
    EXPECT_EQ(out[999], expected) << order;
    EXPECT_EQ(out[1000], 0) << "zero-filled past the photo";
  }
  EXPECT_FALSE(CSaveGameMgr::ReadPhoto(10, out.data()));
  // Used flags start at byte 4 and order numbers at byte 19, one byte for each of the 15 slots.
  // Slot 4 is in use again but stands ninth in the order, so a photo's slot and its order are
  // separate things.
  EXPECT_EQ(GetSave("Gallery")[4 + 4], 1);
  EXPECT_EQ(static_cast<int8_t>(GetSave("Gallery")[19 + 4]), 9);
  for (uint8_t i = 10; i < 15; ++i) ASSERT_TRUE(CSaveGameMgr::AddPhoto(Photo(i).data(), 1000));
  EXPECT_FALSE(CSaveGameMgr::AddPhoto(Photo(15).data(), 1000)) << "all 15 used";
  int32_t count = 0;
  EXPECT_TRUE(CSaveGameMgr::ReadPhotoCount(&count, false));
  EXPECT_EQ(count, 15);
  // Neither the missing gallery nor the full one puts the manager into its error state; the caller
  // just gets false.
  EXPECT_NE(CSaveGameMgr::GetState(), kSaveStateError);
}

TEST_F(SaveGameMgrTest, AnEmptyGalleryTakesTheNextPhotoInSlotZero) {
  GalleryImage g;
  g.photos.push_back({3, 0, Photo(5)});  // used flag left behind, count 0
  PutSave("Gallery", WriteGalleryFile(g));
  ASSERT_TRUE(CSaveGameMgr::AddPhoto(Photo(7).data(), 1000));
  const std::vector<uint8_t> bytes = GetSave("Gallery");
  // Picture data begins after a 64-byte header, so this is slot 0's first byte. The old photo's 5
  // is overwritten because the count of 0 decides that the gallery is empty, whatever the flag
  // says.
  EXPECT_EQ(bytes[64], 7);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[0], 1);
}

TEST_F(SaveGameMgrTest, TheGalleryIsMadeWithTheDefaultPhotoWhenAsked) {
  int32_t count = -1;
  // Without leave to create the gallery, a missing file counts as success with 0 photos and
  // nothing is written.
  EXPECT_TRUE(CSaveGameMgr::ReadPhotoCount(&count, false));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(Exists("saves/Gallery"));
  Put("config/dat/kewl.dat", std::string(500, '\x42'));
  EXPECT_TRUE(CSaveGameMgr::ReadPhotoCount(&count, true));
  EXPECT_EQ(count, 1);
  std::vector<uint8_t> out(kPhotoSize);
  ASSERT_TRUE(CSaveGameMgr::ReadPhoto(0, out.data()));
  // The default photo is 500 bytes long, so byte 499 is its last and the zero filling starts at
  // 500.
  EXPECT_EQ(out[499], 0x42);
  EXPECT_EQ(out[500], 0);
  // 22,600 / 1,024 is 22.07. A slot file alone would give 21, so the 340 bytes of the missing
  // table are what make it 22.
  EXPECT_EQ(CSaveGameMgr::GetKBNeeded(), 22) << "no slot table yet";
}

TEST_F(SaveGameMgrTest, AGalleryWithAnImpossibleCountIsDamaged) {
  GalleryImage g;
  // More than the 15 photos a gallery can hold, which is how the damage is recognised.
  g.count = 200;
  PutSave("Gallery", WriteGalleryFile(g));
  int32_t count = -1;
  EXPECT_FALSE(CSaveGameMgr::ReadPhotoCount(&count, false));
  // The count is set to 0 on failure, so the caller does not see the 200 from the file.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CSaveGameMgr::GetErrorCode(), 1392);
  Put("config/dat/kewl.dat", std::string(10, '\x01'));
  EXPECT_TRUE(CSaveGameMgr::RecreateDamagedFile(true));
  EXPECT_TRUE(CSaveGameMgr::IsFileRecreated(true));
  // The remade gallery already holds one photo, the default picture put in place above.
  EXPECT_EQ(GetSave("Gallery")[0], 1);
}

// Every field lands where the slot table's layout puts it.
TEST(SaveSlotEntryTest, EncodesFieldByFieldAsTheHandWrittenBytes) {
  SaveSlotEntry e;
  e.used = 1;
  e.percentComplete = 12.5f;  // 0x41480000
  e.chapter = 2;
  e.areaCode = 14;
  e.lastMission = -1;
  e.playHours = 3;
  e.playMinutes = 4;
  e.playSeconds = 5;
  e.year = 6;
  e.month = 10;
  e.day = 17;
  e.hour = 9;
  e.minute = 30;
  e.second = 59;
  // Little-endian words: the used flag with three bytes of padding, the percentage at 4 as 00 00
  // 48 41, chapter at 8, area at 12, the last mission at 16 where -1 is four FF bytes, play time
  // from 20 and the date from 32 to 55.
  const uint8_t expected[56] = {1, 0, 0,    0,    0,    0,    0x48, 0x41, 2,  0, 0,  0, 14, 0,
                                0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3,    0,    0,  0, 4,  0, 0,  0,
                                5, 0, 0,    0,    6,    0,    0,    0,    10, 0, 0,  0, 17, 0,
                                0, 0, 9,    0,    0,    0,    30,   0,    0,  0, 59, 0, 0,  0};
  uint8_t bytes[56];
  EncodeSaveSlotEntry(e, bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 56), std::vector<uint8_t>(expected, expected + 56));
  SlotEntryImage im;
  im.used = 1;
  im.percent = 12.5f;
  im.chapter = 2;
  im.areaCode = 14;
  im.lastMission = -1;
  const uint32_t play[3] = {3, 4, 5};
  const uint32_t date[6] = {6, 10, 17, 9, 30, 59};
  std::copy(play, play + 3, im.playTime);
  std::copy(date, date + 6, im.date);
  // The test tool's own writer must give the same bytes as the game's encoder; otherwise tables
  // made for the other tests would not match what the game reads.
  const std::vector<uint8_t> table = WriteSlotTableFile({im}, 0);
  EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 56),
            std::vector<uint8_t>(expected, expected + 56));
  // Decoded from the hand-written bytes and not from the encoder's output, so one mistake made in
  // both directions cannot cancel out.
  const SaveSlotEntry back = DecodeSaveSlotEntry(expected);
  EXPECT_EQ(back.percentComplete, 12.5f);
  EXPECT_EQ(back.lastMission, -1);
  EXPECT_EQ(back.second, 59u);
}

}  // namespace
