/*
 * Drives the sound bank manager from text tables to loaded banks and checks which banks are in
 * memory, how many references they hold and what waits in the load queue. Registry writes bank
 * files and the bank list and has the manager read them; ReadText then hands a table to one of its
 * readers, which has to come second because tables name banks from the list. Frame moves the
 * clocks and steps the sound system and the manager. All of this state is shared by the whole
 * process, so it is reset before and after each test. The later tests work through the audio
 * service, the crowd and the landmark sounds, which load their banks by way of the same manager.
 */
#include "audio/bank_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/crowd_sound.h"
#include "audio/landmark_sounds.h"
#include "gameplay/chapter_info.h"
#include "gameplay/gameplay_provider.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "platform/log.h"
#include "platform/sound_engine_control.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "world/region/area_transitions.h"
#include "world/entities/entity.h"
#include "world/region/triggers.h"
#include "world/region/dat_manager.h"
#include "gameplay/game_clock.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"

namespace {

// Codes outside 0 to 2 give "INVALID". The tables below spell these names in other cases, such as
// "MAIN" and "School", and still expect a match.
const char* AreaName(int32_t code) {
  static const char* const kNames[] = {"main", "school", "Shops"};
  return code >= 0 && code < 3 ? kNames[code] : "INVALID";
}

// Counts the outfit questions across service objects; SetUp puts it back to 0 so each test counts
// from its own start.
int32_t g_outfitAsks = 0;

// The area table, the missions and the player's outfit as the bank tables see them.
struct TableShell : ShellService {
  // The leading :: is needed: a plain AreaName here would name this method and call itself without
  // end.
  const char* AreaName(int32_t code) override { return ::AreaName(code); }
};
struct TableStory : StoryService {
  // Race is mission 0 and Chase is mission 1. Any other key gives -1, which is how a table row for
  // an unknown mission is produced.
  int32_t FindMission(HashID key) override {
    return key == ComputeNameHash("Race") ? 0 : key == ComputeNameHash("Chase") ? 1 : -1;
  }
};
struct CountingPeds : PedService {
  // The comma counts the call first and then answers false, so the outfit is never worn.
  bool PlayerWearingOutfit(uint32_t) override { return ++g_outfitAsks, false; }
};

// The area switches below reach the bank manager by its own ChangeArea alone.
struct ProviderWithoutAreaSwitch : AudioProvider {
  void AreaChanged() override {}
};

class BankManagerTest : public SoundBankTest {
 protected:
  // Bank information comes from the registry.
  ScopedProvider<AudioService, ProviderWithoutAreaSwitch> audio_;
  // The services stand before their guards because members are destroyed in reverse order: each
  // guard lets go while the service it points to still exists.
  TableShell shell_;
  TableStory story_;
  ScopedService<ShellService> shellGuard_{&shell_};
  ScopedService<StoryService> storyGuard_{&story_};
  cSNDBankManager& M() { return BankManager(); }

  void SetUp() override {
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    ResetAreaState();
    // Starting at 0 lets the tests reason in absolute times, such as a release due at 7,000 ms.
    CFrameTimer::m_gameTimeMs = 0;
    g_outfitAsks = 0;
  }
  // Mirrors SetUp, with the base fixture last, so the area and audio state are reset while the
  // fixture still stands.
  void TearDown() override {
    ResetAreaState();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  // The registry from bankinfo lines; each named bank's file is written
  // unless listed as missing.
  void Registry(const std::vector<BankInfoLine>& lines,
                const std::vector<std::string>& missing = {}) {
    for (const BankInfoLine& l : lines) {
      // Without a folder find_last_of gives npos, and npos + 1 wraps to 0, so "AreaOne.bnk" is
      // taken whole.
      std::string name = l.file.substr(l.file.find_last_of("\\/") + 1);
      // Drops the four characters of ".bnk", so every listed file needs an extension of that
      // length. "x\Odd.bnk" ends up as "ODD", which is the form the missing list has to use.
      name.resize(name.size() - 4);
      // toupper is undefined for negative values, hence the cast through unsigned char.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (std::find(missing.begin(), missing.end(), name) == missing.end())
        Put("audio/xact/" + name + ".sea", SeaText(name));
    }
    // The list is written after the bank files because InitBankArray opens them as it reads the
    // list; a file written later would count as missing.
    Put("Audio/CONFIG/bankinfo.txt", WriteBankInfo(lines));
    M().InitBankArray();
  }
  // For bank "BASE" this gives one sound, "BASE_sound", whose single wave grain plays cue "Beep1",
  // a 0.1 second tone at 440 Hz.
  static std::string SeaText(const std::string& bank) {
    // Each bank brings its own wave bank: the engine holds one of a name.
    const std::string waves = "W_" + bank;
    const Bytes b = WriteSeaFile({{bank + "_sound", "Beep", 1.0f, {grain::Wave(1)}}},
                                 WriteEngineSoundBank(waves, {{"Beep1", 0, 0}}),
                                 WriteWaveBank(waves, {{SineTone(440, 0.1, 22050, 0.5), 22050}}));
    return std::string(b.begin(), b.end());
  }
  // Takes the reader as a member pointer, so one helper serves the bank list and every kind of
  // table.
  static void ReadText(void (cSNDBankManager::*reader)(const char*, uint32_t),
                       const std::string& text) {
    (BankManager().*reader)(text.data(), static_cast<uint32_t>(text.size()));
  }
  bool Loaded(int32_t bank) { return M().IsBankLoaded(bank); }
  uint8_t Refs(int32_t bank) { return M().Bank(bank)->references; }
  // Both clocks move before any update runs, and the sound system steps before the manager, so the
  // manager works with what the system finished in the same frame.
  void Frame(uint32_t ms = 100) {
    CFrameTimer::m_gameTimeMs += ms;
    plat::clock::AdvanceMs(ms);
    Sys().Update();
    M().Update();
  }
  // Many banks, all MANUAL, named B0, B1, ...
  void ManyBanks(int count) {
    std::vector<BankInfoLine> lines;
    // The list position is the bank number, so B0 is bank 0 and tests can pass plain numbers.
    for (int i = 0; i < count; ++i)
      lines.push_back({"x\\B" + std::to_string(i) + ".bnk", "MANUAL", ""});
    Registry(lines);
  }
};

// A record is kept even when its kind word is unknown and its file is missing. Odd.bnk has both
// troubles and still stays bank 2, so AreaOne.bnk keeps number 3. Kind words match in any case.
TEST_F(BankManagerTest, RecordNamesLoseFolderAndExtensionAndAreUpperCase) {
  Registry({{"VEHICLES\\CarDamge.bnk", "STATIC", ""},
            {"weapons/bat.bnk", "mission", ""},
            {"x\\Odd.bnk", "SOMETHING", ""},
            {"AreaOne.bnk", "AreaForceLoad", ""}},
           {"ODD"});
  ASSERT_EQ(M().BankCount(), 4);
  EXPECT_STREQ(M().Bank(0)->name, "CARDAMGE");
  EXPECT_EQ(M().Bank(0)->kind, kBankStatic);
  EXPECT_STREQ(M().Bank(1)->name, "BAT");
  EXPECT_EQ(M().Bank(1)->kind, kBankMission);
  EXPECT_EQ(M().Bank(2)->kind, kBankKindNone);
  EXPECT_EQ(M().Bank(3)->kind, kBankAreaForceLoad);
  // Reading the list opens the file but loads nothing, so no slot is taken yet.
  EXPECT_EQ(M().Bank(0)->slot, kNoBankSlot);
  EXPECT_NE(M().Bank(0)->fileHandle, -1) << "CARDAMGE.sea opened in audio\\xact";
  EXPECT_GT(M().Bank(0)->fileSize, 16);
  EXPECT_EQ(M().Bank(2)->fileHandle, -1) << "a missing file";
  EXPECT_EQ(M().Bank(2)->fileSize, -1);
  EXPECT_EQ(M().Bank(2)->headerWord, -1);
}

// One line of the text survives. The first begins with a hash sign, the second with a tab, "A.bnk"
// has no kind after it and the last is empty; none of them uses up a bank number.
TEST_F(BankManagerTest, BankInfoSkipsCommentsIndentedAndShortLines) {
  ReadText(&cSNDBankManager::ReadBankInfo,
           "# a comment\tSTATIC\n\tIndented.bnk\tSTATIC\nA.bnk\nLonger.bnk\tSTATIC\r\n\n");
  ASSERT_EQ(M().BankCount(), 1);
  EXPECT_STREQ(M().Bank(0)->name, "LONGER");
}

TEST_F(BankManagerTest, BanksAreFoundByFileNameInAnyCaseAndFolder) {
  // Engine.bnk itself is not in this list, yet asking for it is expected to find Engine2.bnk, bank
  // 1. An empty name and a null pointer both give -1.
  Registry({{"weapons\\bat.bnk", "MANUAL", ""}, {"Engine2.bnk", "MANUAL", ""}});
  const struct {
    const char* name;
    int32_t bank;
  } cases[] = {{"weapons\\bat.bnk", 0}, {"BAT.BNK", 0},      {"other/Bat.bnk", 0},
               {"Engine.bnk", 1},       {"Nothing.bnk", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(M().FindBankByFileName(c.name), c.bank) << c.name;
  EXPECT_EQ(M().FindBankByFileName(nullptr), -1);
}

// Asked twice, a name gives the same bank; asked after the list is read again,
// the new list's bank, not the one kept from the old list.
TEST_F(BankManagerTest, AnAnswerByFileNameFollowsTheListReadAgain) {
  const char* const names[] = {"Engine.bnk", "weapons\\bat.bnk", "Nothing.bnk", "BAT.bnk"};
  Registry({{"weapons\\bat.bnk", "MANUAL", ""}, {"Engine2.bnk", "MANUAL", ""}});
  // The second pass repeats each question once its answer has been given, including the one that
  // found nothing. Two spellings of bat.bnk have to agree on bank 0.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(M().FindBankByFileName(names[0]), 1);
    EXPECT_EQ(M().FindBankByFileName(names[1]), 0);
    EXPECT_EQ(M().FindBankByFileName(names[2]), -1);
    EXPECT_EQ(M().FindBankByFileName(names[3]), 0);
  }
  // Every answer changes with this list: Engine goes from 1 to 0, bat from 0 to 2 and Nothing from
  // -1 to 1. A kept answer, even a kept "not found", would therefore show.
  Registry(
      {{"Engine.bnk", "MANUAL", ""}, {"Nothing.bnk", "MANUAL", ""}, {"Bat.bnk", "MANUAL", ""}});
  EXPECT_EQ(M().FindBankByFileName(names[0]), 0);
  EXPECT_EQ(M().FindBankByFileName(names[1]), 2);
  EXPECT_EQ(M().FindBankByFileName(names[2]), 1);
  EXPECT_EQ(M().FindBankByFileName(names[3]), 2);
  // Shutting down empties the list, so a name found a moment ago now gives -1.
  M().Shutdown();
  EXPECT_EQ(M().FindBankByFileName(names[0]), -1);
  // More names than answers are kept: each still finds its own bank.
  std::vector<BankInfoLine> many;
  for (int i = 0; i < 150; ++i) many.push_back({"x\\B" + std::to_string(i) + ".bnk", "MANUAL", ""});
  Registry(many);
  // Each name lives in a temporary string whose memory the next one may reuse, so an answer
  // remembered by address alone would come back for the wrong name.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 149; i >= 0; --i)
      EXPECT_EQ(M().FindBankByFileName(("B" + std::to_string(i) + ".bnk").c_str()), i);
}

// By name the order is CROWD0, CROWD1, CROWD2, which are banks 3, 0 and 1. CROWD0 comes last in
// the list and still takes first place, pushing CROWD3 out of the full group. The lod word matches
// in any case.
TEST_F(BankManagerTest, LodBanksGroupByNameOrderedAndThreeAtMost) {
  Registry({{"CROWD1.bnk", "AREA", "lod"},
            {"CROWD2.bnk", "AREA", "LOD"},
            {"CROWD3.bnk", "AREA", "lod"},
            {"CROWD0.bnk", "AREA", "lod"},
            {"Other.bnk", "AREA", ""}});
  ASSERT_EQ(M().LodGroupCount(), 1);
  const int16_t* group = M().LodGroup(0);
  EXPECT_EQ(group[0], 3);
  EXPECT_EQ(group[1], 0);
  EXPECT_EQ(group[2], 1);
  // No comparison gives 5, so the first check also proves that the order was written.
  int32_t order = 5;
  EXPECT_TRUE(M().CompareLOD(0, 3, &order));
  EXPECT_EQ(order, 1) << "CROWD1 stands after CROWD0";
  // Bank 3 stands first and bank 1 third, two places apart, but the result is -1: just the sign is
  // reported.
  EXPECT_TRUE(M().CompareLOD(3, 1, &order));
  EXPECT_EQ(order, -1);
  // A bank equals itself even when it belongs to no group.
  EXPECT_TRUE(M().CompareLOD(4, 4, &order));
  EXPECT_EQ(order, 0);
  EXPECT_FALSE(M().CompareLOD(2, 3, &order)) << "CROWD3 did not make the group";
  EXPECT_FALSE(M().CompareLOD(4, 0, &order));
  // Only bank 3 is loaded, yet its siblings 0 and 1 count as served by it, while bank 4, outside
  // the group, does not.
  ASSERT_TRUE(M().LoadBankNow(3));
  EXPECT_TRUE(Loaded(0)) << "a loaded sibling earlier in the group serves it";
  EXPECT_EQ(M().ResolveLOD(1), 3);
  EXPECT_FALSE(Loaded(4));
}

TEST_F(BankManagerTest, TheWeatherTableTakesTheLastLineForAPair) {
  Registry({{"Wind.bnk", "MANUAL", ""}, {"Rain.bnk", "MANUAL", ""}});
  // Rows one and two name the same pair in different cases, so the second wins. An unknown season
  // or bank costs just its own row: the spring row after them is still read, unlike in the area
  // and trigger tables, which end at an unknown bank.
  ReadText(&cSNDBankManager::ReadWeatherBanks,
           WriteTabTable(" season weather bank cue", {{"winter", "Sunny", "Wind.bnk", "WindA"},
                                                      {"WINTER", "sunny", "Rain.bnk", "RainA"},
                                                      {"monsoon", "sunny", "Rain.bnk", "RainB"},
                                                      {"fall", "hurricane", "None.bnk", "X"},
                                                      {"spring", "ExtraSunny", "Wind.bnk", "W"}}));
  // The arguments are season, then weather: winter is 2 and sunny is 0.
  const WeatherBank w = M().GetWeatherBank(2, 0);
  EXPECT_EQ(w.bank, 1);
  EXPECT_EQ(w.soundId, cSNDAudioManager::GetSoundId("RainA"));
  EXPECT_EQ(M().GetWeatherBank(1, 5).bank, -1) << "an unknown bank skips its line";
  EXPECT_EQ(M().GetWeatherBank(3, 4).bank, 0);
}

TEST_F(BankManagerTest, MissionTablesKeepLoadsAndStaticUnloads) {
  Registry({{"Base.bnk", "STATIC", ""}, {"RaceA.bnk", "MISSION", ""}, {"Area.bnk", "AREA", ""}});
  // A leading minus marks a bank to unload while the mission runs. Base.bnk is STATIC and is
  // taken; Area.bnk is not and is dropped. The row for an unknown mission adds no record, while
  // Chase gets one although its single bank does not exist.
  ReadText(&cSNDBankManager::ReadMissionBanks,
           WriteTabTable(" mission bank", {{"Race", "RaceA.bnk"},
                                           {"Race", "-Base.bnk"},
                                           {"Race", "-Area.bnk"},
                                           {"Unknown", "RaceA.bnk"},
                                           {"Chase", "Missing.bnk"}}));
  const MissionBanks* race = M().FindMissionBanks(0);
  ASSERT_NE(race, nullptr);
  ASSERT_EQ(race->loadCount, 1);
  EXPECT_EQ(race->load[0], 1);
  ASSERT_EQ(race->unloadCount, 1) << "a non-static unload is ignored";
  EXPECT_EQ(race->unload[0], 0);
  const MissionBanks* chase = M().FindMissionBanks(1);
  ASSERT_NE(chase, nullptr) << "a known mission keeps its record";
  EXPECT_EQ(chase->loadCount, 0);
  EXPECT_EQ(M().FindMissionBanks(2), nullptr);
}

TEST_F(BankManagerTest, AreaTablesStopAtAnUnknownBankKeepingWhatCameBefore) {
  Registry({{"Yard.bnk", "AREA", ""}, {"Hall.bnk", "AREA", ""}});
  // An unknown area skips its row, but an unknown bank ends the reading: "nowhere" is passed over,
  // "Missing.bnk" stops it, and the valid row for Hall.bnk behind it has no effect.
  ReadText(&cSNDBankManager::ReadAreaBanks, WriteTabTable(" area bank", {{"MAIN", "Yard.bnk"},
                                                                         {"nowhere", "Hall.bnk"},
                                                                         {"school", "Missing.bnk"},
                                                                         {"school", "Hall.bnk"}}));
  EXPECT_TRUE(M().IsAreaBank(0, 0));
  EXPECT_FALSE(M().IsAreaBank(0, 1));
  EXPECT_FALSE(M().IsAreaBank(1, 1)) << "read no further than the unknown bank";
  // An area number beyond the table answers false.
  EXPECT_FALSE(M().IsAreaBank(70, 0));
}

TEST_F(BankManagerTest, TriggerTablesRegisterTheirTriggers) {
  Registry({{"Bell.bnk", "TRIGGER", ""}});
  ReadText(&cSNDBankManager::ReadTriggerBanks,
           WriteTabTable(" trigger area bank", {{"T_Bell", "school", "Bell.bnk"},
                                                {"T_Gym", "School", "Bell.bnk"},
                                                {"T_Last", "main", "None.bnk"},
                                                {"T_After", "main", "Bell.bnk"}}));
  // Two school rows name the same bank, but the area keeps one entry, that of the first row,
  // T_Bell.
  ASSERT_EQ(M().TriggerBanks(1).size(), 1u);
  EXPECT_EQ(M().TriggerBanks(1)[0].triggerKey, ComputeNameHash("T_Bell"));
  EXPECT_EQ(M().TriggerBanks(1)[0].bank, 0);
  EXPECT_TRUE(M().TriggerBanks(0).empty()) << "reading stopped at the unknown bank";
  // A registered trigger accepts its index and gives 0. T_After stood behind the unknown bank, was
  // never registered and gives -1.
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(ComputeNameHash("T_Bell"), 4), 0);
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(ComputeNameHash("T_After"), 4), -1);
}

// The count goes 2, 1, 0 and the bank leaves with the second release. The third release finds 0
// and has to stay there, since an 8-bit count taken below 0 would read 255.
TEST_F(BankManagerTest, CountedRequestsUnloadWithTheLastRelease) {
  ManyBanks(1);
  M().LoadManualBank(0, true, false);
  M().LoadManualBank(0, true, false);
  EXPECT_TRUE(Loaded(0));
  EXPECT_EQ(Refs(0), 2);
  M().UnloadManualBank(0, true, false);
  EXPECT_TRUE(Loaded(0));
  M().UnloadManualBank(0, true, false);
  EXPECT_FALSE(Loaded(0));
  EXPECT_EQ(M().Bank(0)->slot, kNoBankSlot);
  M().UnloadManualBank(0, true, false);
  EXPECT_EQ(Refs(0), 0) << "no reference below 0";
}

TEST_F(BankManagerTest, AnAsynchronousLoadCompletesThroughTheLayer) {
  ManyBanks(1);
  M().LoadManualBank(0, true, true);
  // The slot is taken at the request, before the bank is usable, so holding a slot does not mean
  // being loaded.
  EXPECT_NE(M().Bank(0)->slot, kNoBankSlot);
  // The loop is bounded, so a load that never completes fails the check below instead of hanging.
  for (int i = 0; i < 5 && !Loaded(0); ++i) Frame();
  EXPECT_TRUE(Loaded(0));
  EXPECT_NE(M().Bank(0)->flags & kBankLoadCompleted, 0);
}

TEST_F(BankManagerTest, ATimedRequestRenewedLastsFromTheLaterRequest) {
  ManyBanks(1);
  M().ChangeArea();  // into area 0: the manager's update runs from here
  M().RequestBankFor(0, 5000, true);
  EXPECT_TRUE(Loaded(0));
  for (int i = 0; i < 20; ++i) Frame();  // 2,000 ms
  // The first request would end at 5,000 ms. Renewed at 2,000 ms it ends at 7,000 ms, and it moves
  // the end time without adding a second reference.
  M().RequestBankFor(0, 5000, true);
  EXPECT_EQ(Refs(0), 1);
  while (CFrameTimer::m_gameTimeMs < 7000) Frame();
  EXPECT_TRUE(Loaded(0)) << "still held at 7,000 ms";
  // This frame takes the clock to 7,100 ms, the first step past the end time.
  Frame();
  EXPECT_FALSE(Loaded(0)) << "gone just after";
}

TEST_F(BankManagerTest, WithEveryBankObjectTakenSyncFailsAndAsyncIsDroppedInTime) {
  // Two banks more than there are bank objects: one for the load that fails at once and one for
  // the request that waits.
  ManyBanks(kLoadedBankSlots + 2);
  M().ChangeArea();
  for (int32_t b = 0; b < kLoadedBankSlots; ++b) ASSERT_TRUE(M().LoadBankNow(b)) << b;
  const size_t before = plat::LogLineCount();
  EXPECT_FALSE(M().LoadBankNow(kLoadedBankSlots));
  EXPECT_FALSE(M().LoadBankNow(kLoadedBankSlots));
  EXPECT_EQ(plat::LogLineCount(), before + 1) << "one log line for the bank";
  // Asked for at 0 ms: it still waits at 3,000 ms and is past its 4,000 ms limit at 4,100 ms.
  // Dropping it must leave no reference behind either.
  M().LoadManualBank(kLoadedBankSlots + 1, true, true);
  EXPECT_EQ(M().QueueCount(), 1) << "waits in the queue";
  Frame(3000);
  EXPECT_EQ(M().QueueCount(), 1);
  Frame(1100);
  EXPECT_EQ(M().QueueCount(), 0) << "dropped after 4,000 ms";
  EXPECT_EQ(Refs(kLoadedBankSlots + 1), 0);
  EXPECT_FALSE(Loaded(kLoadedBankSlots + 1));
}

TEST_F(BankManagerTest, UnloadingTheHeadLeavesItQueued) {
  ManyBanks(kLoadedBankSlots + 2);
  M().ChangeArea();
  // With every bank object taken, the asynchronous requests below cannot start and have to stay in
  // the queue.
  for (int32_t b = 0; b < kLoadedBankSlots; ++b) ASSERT_TRUE(M().LoadBankNow(b));
  M().LoadBankAsync(kLoadedBankSlots);
  M().LoadBankAsync(kLoadedBankSlots + 1);
  M().LoadBankAsync(kLoadedBankSlots);
  ASSERT_EQ(M().QueueCount(), 2) << "the same bank is not queued twice";
  // The head keeps its place when it is unloaded, so the queue still holds both banks. The entry
  // behind it is removed, which leaves one.
  M().UnloadBank(kLoadedBankSlots);
  EXPECT_EQ(M().QueueCount(), 2);
  EXPECT_EQ(M().QueuedBank(0), kLoadedBankSlots);
  M().UnloadBank(kLoadedBankSlots + 1);
  EXPECT_EQ(M().QueueCount(), 1) << "a later entry goes";
}

TEST_F(BankManagerTest, ABankThatFailsToLoadLeavesItsSoundsSilent) {
  Registry({{"Gone.bnk", "STATIC", ""}}, {"GONE"});
  // Cleared after Registry, so the count at the end covers just the failed static load and the
  // later failed request, which together may log one line.
  plat::ClearLog();
  cSNDAudioManager::Initialise();
  EXPECT_FALSE(Loaded(0));
  M().ChangeArea();
  M().LoadManualBank(0, true, true);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(Loaded(0));
  EXPECT_EQ(M().Bank(0)->slot, kNoBankSlot) << "its bank object is given back";
  // A failed load must not keep a sound slot either, or repeated failures would use them up.
  for (int32_t s = 0; s < kSoundBankSlots; ++s) EXPECT_FALSE(Sys().m_slots[s].m_inUse) << s;
  SFXItem* item = cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("GONE_sound"), nullptr, 1,
                                            nullptr, 0, 0, 0, 0, nullptr, nullptr, 4, true, 1.0f);
  // Playing a sound of the failed bank still gives an item, so callers get something to hold; it
  // simply has no playing instance.
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Instance(), nullptr);
  int lines = 0;
  for (const std::string& l : plat::RecentLogLines()) lines += l.find("GONE") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(BankManagerTest, StaticBanksLoadAtStartAndPlay) {
  Registry({{"Base.bnk", "STATIC", ""}, {"Later.bnk", "MANUAL", ""}});
  cSNDAudioManager::Initialise();
  EXPECT_TRUE(Loaded(0));
  // Being static gives Base its one reference, and Later.bnk is left alone because its kind is
  // MANUAL.
  EXPECT_EQ(Refs(0), 1);
  EXPECT_FALSE(Loaded(1));
  SFXItem* item = cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId("BASE_sound"), nullptr, 1,
                                            nullptr, 0, 0, 0, 0, nullptr, nullptr, 4, true, 1.0f);
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->Instance(), nullptr);
}

TEST_F(BankManagerTest, AnAreaChangeKeepsTheNewAreasAndTheHeldBanks) {
  Registry({{"Base.bnk", "STATIC", ""},
            {"Yard.bnk", "AREA", ""},
            {"Hall.bnk", "AREA", ""},
            {"Held.bnk", "MANUAL", ""},
            {"Loose.bnk", "MANUAL", ""},
            {"Now.bnk", "AREAFORCELOAD", ""}});
  // Yard belongs to main, area 0; Hall and Now belong to school, area 1. The numbers checked below
  // are the banks' places in the list: Yard 1, Hall 2, Now 5.
  ReadText(&cSNDBankManager::ReadAreaBanks,
           WriteTabTable(" area bank",
                         {{"main", "Yard.bnk"}, {"school", "Hall.bnk"}, {"school", "Now.bnk"}}));
  M().LoadStaticBanks();
  M().ChangeArea();
  EXPECT_EQ(M().CurrentArea(), 0);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(Loaded(1));
  M().LoadManualBank(3, true, false);
  M().LoadBankNow(4);  // loaded without a reference
  M().ChangeArea();    // the same area: nothing happens
  EXPECT_TRUE(Loaded(4));
  // This changes the world's area only. The provider's AreaChanged is empty here, so the manager
  // learns of it from the ChangeArea call that follows.
  SwitchCurrentArea(1);
  M().ChangeArea();
  EXPECT_EQ(M().CurrentArea(), 1);
  EXPECT_TRUE(Loaded(0)) << "static banks stay";
  // Checked before any frame has run, which tells a forced load from Hall's ordinary one, looked
  // at after the frames.
  EXPECT_TRUE(Loaded(5)) << "force-loaded at once";
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(Loaded(1)) << "the old area's bank is gone";
  EXPECT_TRUE(Loaded(2));
  EXPECT_TRUE(Loaded(3)) << "a held manual bank comes back";
  EXPECT_EQ(Refs(3), 1);
  EXPECT_TRUE(Loaded(4)) << "a loaded manual bank comes back too, now held";
  EXPECT_EQ(Refs(4), 1);
}

// Outdoors, the current chapter's season picks the footstep banks the
// gameplay provider tells the bank manager of.
TEST_F(BankManagerTest, TheChaptersSeasonPicksTheOutdoorFootstepBanks) {
  ScopedProvider<GameplayService, GameplayProvider> gameplay;
  const struct {
    int32_t season;
    bool snow, extra;
  } kCases[] = {{2, true, false}, {1, false, true}, {3, false, true}};
  for (const auto& c : kCases) {
    // The manager ignores a change into the area it is already in, so without this reset the
    // second and third seasons would load nothing.
    ResetAudioManagerState();
    Registry({{"FEET\\FeetSnow.bnk", "MANUAL", ""},
              {"FEET\\FeetExtr.bnk", "MANUAL", ""},
              {"Weapons\\SnoBall.bnk", "MANUAL", ""}});
    // Set before ChangeArea, because the footstep banks are checked as soon as that call returns.
    // Season 2 expects FeetSnow; 1 and 3 expect FeetExtr.
    CChapterInfo::s_season = c.season;
    M().ChangeArea();
    ASSERT_EQ(M().CurrentArea(), 0) << c.season;
    EXPECT_EQ(Loaded(0), c.snow) << c.season;
    EXPECT_EQ(Loaded(1), c.extra) << c.season;
  }
  // The season is static, so it is put back for the tests that follow.
  CChapterInfo::s_season = 0;
}

TEST_F(BankManagerTest, MissionsLoadTheirBanksAndGiveBackStaticOnes) {
  Registry({{"Base.bnk", "STATIC", ""}, {"RaceA.bnk", "MISSIONFORCELOAD", ""}});
  ReadText(&cSNDBankManager::ReadMissionBanks,
           WriteTabTable(" mission bank", {{"Race", "RaceA.bnk"}, {"Race", "-Base.bnk"}}));
  M().LoadStaticBanks();
  // The mission bank is force-loaded and the static one given up within this call; no frame runs
  // in between. Ending the mission swaps them back, with Base at one reference, not two.
  M().OnMissionStart(0);
  EXPECT_TRUE(Loaded(1));
  EXPECT_FALSE(Loaded(0));
  M().OnMissionEnd(0);
  EXPECT_FALSE(Loaded(1));
  EXPECT_TRUE(Loaded(0));
  EXPECT_EQ(Refs(0), 1);
}

// The missions reach the bank manager through the audio service.
TEST_F(BankManagerTest, TheAudioServiceLoadsAndDropsAMissionsBanks) {
  Registry({{"Base.bnk", "STATIC", ""}, {"RaceA.bnk", "MISSIONFORCELOAD", ""}});
  ReadText(&cSNDBankManager::ReadMissionBanks,
           WriteTabTable(" mission bank", {{"Race", "RaceA.bnk"}, {"Race", "-Base.bnk"}}));
  M().LoadStaticBanks();
  // Calls go to a provider made here and must give the same result as the manager's own
  // OnMissionStart and OnMissionEnd.
  AudioProvider audio;
  audio.StartMissionBanks(0);
  EXPECT_TRUE(Loaded(1));
  EXPECT_FALSE(Loaded(0));
  audio.EndMissionBanks(0);
  EXPECT_FALSE(Loaded(1));
  EXPECT_TRUE(Loaded(0));
}

TEST_F(BankManagerTest, TheMascotOutfitIsCheckedEveryTenthUpdate) {
  ManyBanks(1);
  CountingPeds peds;
  ScopedService<PedService> guard{&peds};
  M().Update();
  EXPECT_EQ(g_outfitAsks, 0) << "nothing before the first area change";
  M().ChangeArea();
  // 21 updates, numbered 0 to 20, ask three times because the very first one asks too.
  for (int i = 0; i < 21; ++i) M().Update();
  EXPECT_EQ(g_outfitAsks, 3) << "calls 0, 10 and 20";
}

// Weapon and throwable models find the banks their model-index slots are
// bound to; a model that is not a weapon, or not bound, has none.
TEST_F(BankManagerTest, WeaponModelsFindTheirBanks) {
  Registry({{"weapons\\bat.bnk", "MANUAL", ""},
            {"weapons\\slingsht.bnk", "MANUAL", ""},
            {"OBJECTS_2\\Books.bnk", "MANUAL", ""}});
  InitModelIndices();
  // The indices are variables, so the test binds its own numbers. Two models, 200 and 201, share
  // bat.bnk, and 204 is bound to nothing.
  MI_bat = 200;
  MI_cricket = 201;
  MI_slingshot = 202;
  MI_textbook = 203;
  const struct {
    int32_t model;
    int32_t bank;
  } cases[] = {{200, 0}, {201, 0}, {202, 1}, {203, 2}, {204, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(M().GetWeaponBank(c.model), c.bank) << c.model;
  EXPECT_STREQ(cSNDBankManager::WeaponBankFileName(202), "weapons\\slingsht.bnk");
  // With every slot back at -1, a plain search for model -1 would match the first slot, so the
  // lookup has to refuse it.
  InitModelIndices();
  EXPECT_EQ(M().GetWeaponBank(-1), -1) << "unset slots hold -1 and bind nothing";
}

// A destroyed weapon keeps its bank for three seconds; a second deferral, a
// wrong bank or a model outside the weapon range is refused.
TEST_F(BankManagerTest, AWeaponBankReleaseWaitsThreeSeconds) {
  Registry({{"weapons\\bat.bnk", "MANUAL", ""}, {"weapons\\slingsht.bnk", "MANUAL", ""}});
  InitModelIndices();
  MI_bat = 200;
  MI_slingshot = 202;
  // The range is static; it is saved here and restored at the end so other tests see it unchanged.
  const ModelIndexRange saved = CModelInfo::ms_weaponRange;
  CModelInfo::ms_weaponRange = ModelIndexRange{};
  // Including 200 and 210 spans everything between, so the slingshot's 202 is in range and 300 is
  // not.
  CModelInfo::ms_weaponRange.Include(200);
  CModelInfo::ms_weaponRange.Include(210);
  M().ChangeArea();  // the residency update runs once an area is known
  M().LoadManualBank(0, true, false);
  ASSERT_TRUE(Loaded(0));
  EXPECT_FALSE(M().DeferWeaponBankRelease(0, 202)) << "the slingshot's bank is another";
  EXPECT_FALSE(M().DeferWeaponBankRelease(1, 202)) << "not loaded";
  EXPECT_FALSE(M().DeferWeaponBankRelease(0, 300)) << "outside the weapon range";
  EXPECT_TRUE(M().DeferWeaponBankRelease(0, 200));
  EXPECT_FALSE(M().DeferWeaponBankRelease(0, 200)) << "already waiting";
  // Deferred at 0 ms, the release is due at 3,000. The bank is still there at 2,000; the next two
  // frames reach 3,100 and 3,200 before the test looks again.
  Frame(2000);
  EXPECT_TRUE(Loaded(0));
  Frame(1100);
  Frame(100);
  EXPECT_FALSE(Loaded(0)) << "the kept reference goes at the release time";
  CModelInfo::ms_weaponRange = saved;
  InitModelIndices();
}

// The boxing crowd waits for its bank, then its level rises at random,
// decays and never falls below the floor; the mix climbs toward it and
// only the excitement command lowers it, always within 0-1,024.
TEST_F(BankManagerTest, TheCrowdWaitsForItsBankAndKeepsItsLevelInBounds) {
  CrowdSound& crowd = CrowdSound::Get();
  // The crowd is a single shared object, so it is reset here and again at the end of the test.
  crowd.Reset();
  crowd.Start();
  EXPECT_FALSE(crowd.StartRequested()) << "no crowd bank in the table: nothing";
  Registry({{"MISSION\\Crowd.bnk", "MANUAL", ""}});
  crowd.Start();
  EXPECT_TRUE(crowd.StartRequested());
  for (int i = 0; i < 5 && !Loaded(CrowdBank()); ++i) Frame();
  crowd.Update();
  ASSERT_TRUE(crowd.Active());
  EXPECT_GE(crowd.Level(), 200.0f);
  for (int i = 0; i < 200; ++i) crowd.Update();
  EXPECT_GE(crowd.Level(), 200.0f);
  EXPECT_LE(crowd.Level(), 1024.0f);
  // Kept so the mix can be put back after the two out-of-range commands, which are clamped: 2,000
  // to 1,024 and -5 to 0.
  const int32_t settled = crowd.Mix();
  crowd.SetExcitementLevel(2000);
  EXPECT_EQ(crowd.Mix(), 1024);
  crowd.SetExcitementLevel(-5);
  EXPECT_EQ(crowd.Mix(), 0) << "the low bed never plays above full";
  crowd.SetExcitementLevel(settled);
  for (int i = 0; i < 20; ++i) crowd.Excite();
  EXPECT_EQ(crowd.Level(), 1024.0f) << "a cheer at the top stays at 1,024";
  for (int i = 0; i < 40; ++i) crowd.Update();
  EXPECT_LE(crowd.Mix(), 1024) << "the climb stops at full";
  crowd.Relax();
  crowd.Relax();
  crowd.Relax();
  // Fifteen calls in all take the level from 1,024 to under 200. Relax does not apply the floor
  // itself; Update does.
  for (int i = 0; i < 12; ++i) crowd.Relax();
  EXPECT_LT(crowd.Level(), 200.0f);
  crowd.Update();
  EXPECT_GE(crowd.Level(), 200.0f) << "the floor applies at the next update";
  crowd.Kill();
  EXPECT_TRUE(crowd.Killed());
  for (int i = 0; i < 5; ++i) Frame();
  crowd.Update();
  EXPECT_FALSE(crowd.Active());
  crowd.Reset();
}

class SchoolListener : public CEntity {
 public:
  void SetupLighting() override {}
};
// Points at a local of the test, so it is set once that object exists and cleared before it goes.
SchoolListener* g_schoolListener = nullptr;
struct SchoolPeds : PedService {
  CEntity* PlayerPedEntity() override { return g_schoolListener; }
};

// The school bell strikes once at 09:00 inside the school's area, not again
// in the same window, and again at 15:00.
TEST_F(BankManagerTest, TheSchoolBellStrikesOnceAWindow) {
  SchoolPeds peds;
  ScopedService<PedService> pedsGuard{&peds};
  SchoolListener listener;
  listener.SetPositionXYZ(5.0f, 5.0f, 1.0f);
  g_schoolListener = &listener;
  DATManager::Initialise();
  auto* perimeter = new Perimeter(0);
  // A square from 0 to 10 on both axes, with the listener in its middle at 5, 5.
  for (const PerimeterPoint& p : std::vector<PerimeterPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
    perimeter->AddPoint(p.x, p.y);
  perimeter->height = 10.0f;
  perimeter->depth = 1.0f;
  auto* area = new Trigger(0);
  area->perimeter = perimeter;
  area->nameKey = ComputeNameHash("AMB_SCHOOL_AREA");
  Registry({{"EMITTERS\\MainMap\\sclcktwr.bnk", "MANUAL", ""}});
  LandmarkSounds& l = LandmarkSounds::Get();
  l.Reset();
  const auto at = [&](int hour, int minute) {
    CGameClock::SetTime(hour, minute);
    CFrameTimer::m_frameCounter = 0;
    l.Update();
  };
  // Two minutes before the hour the bank is already asked for, so the frames that follow can load
  // it before the bell is due.
  at(8, 58);
  EXPECT_NE(l.State() & kLandmarkInSchool, 0);
  EXPECT_NE(l.State() & kLandmarkSchoolBank, 0) << "the bank is asked for";
  for (int i = 0; i < 5; ++i) Frame();
  at(8, 59);
  EXPECT_EQ(l.Struck(), 0u) << "no bell before the hour";
  at(9, 0);
  EXPECT_EQ(l.Struck(), 1u);
  at(9, 10);
  EXPECT_EQ(l.Struck(), 1u);
  // Once the window is over both bits are cleared. The played bit is what holds back a second
  // strike at 9:10, so clearing it is what lets the bell sound at 15:00.
  at(9, 20);
  EXPECT_EQ(l.State() & (kLandmarkSchoolBank | kLandmarkBellPlayed), 0) << "the bank goes";
  at(14, 59);
  for (int i = 0; i < 5; ++i) Frame();
  at(15, 0);
  EXPECT_EQ(l.Struck(), 2u);
  l.Reset();
  g_schoolListener = nullptr;
  // The trigger goes before the perimeter it points to, and both before DATManager shuts down.
  delete area;
  delete perimeter;
  DATManager::Shutdown();
}

struct BeatingPeds : PedService {
  // Switchable, so the test can end the state while the heartbeat is playing.
  bool beating = true;
  bool PlayerHeartbeatSounds() override { return beating; }
};

// The heartbeat asks for its bank, plays once it is resident, and lets the
// bank go when the state ends.
TEST_F(BankManagerTest, TheHeartbeatWaitsForItsBankAndLetsItGo) {
  BeatingPeds peds;
  ScopedService<PedService> pedsGuard{&peds};
  Registry({{"Objects_2\\heart.bnk", "MANUAL", ""}});
  LandmarkSounds& l = LandmarkSounds::Get();
  l.Reset();
  // The first update only asks for the bank. The heartbeat bit comes with a later update, once the
  // frames have loaded it.
  l.Update();
  EXPECT_NE(l.State() & kLandmarkHeartBank, 0);
  EXPECT_EQ(l.State() & kLandmarkHeartbeat, 0);
  for (int i = 0; i < 5 && !Loaded(0); ++i) Frame();
  l.Update();
  EXPECT_NE(l.State() & kLandmarkHeartbeat, 0);
  // Both bits clear in the very next update; the bank itself is checked after a few more frames.
  peds.beating = false;
  l.Update();
  EXPECT_EQ(l.State() & (kLandmarkHeartBank | kLandmarkHeartbeat), 0);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(Loaded(0));
  l.Reset();
}

}  // namespace
