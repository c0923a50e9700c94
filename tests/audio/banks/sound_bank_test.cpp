/*
 * Loads bank files into slots of the sound script system and finds sounds in them by hashed name.
 * Most tests write a .sea image, enter it in the table behind Infos() through AddBank and hand the
 * returned index to LoadBank. With false the load is finished when the call returns; with true the
 * slot moves through its states as Update runs, or until WaitForLoads. The last part feeds in
 * damaged files, which both kinds of load must refuse.
 */
#include "audio/banks/sound_bank_slot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/banks/grains.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/qmxact.h"
#include "audio/xact/qmxact_internal.h"
#include "engine/core/ni_init.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/overlapped_file_control.h"
#include "platform/sound_engine_control.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/sound_bank_writer.h"

namespace {

// The first four texts must give one key: letter case is folded, the quotes are left out, and text
// after the closing quote is ignored. Empty text gives key 0.
struct HashCase {
  const char* name;
  const char* text;
  uint32_t key;
};
class HashSoundNameTest : public ::testing::TestWithParam<HashCase> {};
TEST_P(HashSoundNameTest, Key) { EXPECT_EQ(HashSoundName(GetParam().text), GetParam().key); }
INSTANTIATE_TEST_SUITE_P(Names, HashSoundNameTest,
                         ::testing::Values(HashCase{"Lower", "abc", 0xED131F5Bu},
                                           HashCase{"Upper", "ABC", 0xED131F5Bu},
                                           HashCase{"Quoted", "\"abc\"", 0xED131F5Bu},
                                           HashCase{"QuotedWithTail", "\"abc\" more", 0xED131F5Bu},
                                           HashCase{"Empty", "", 0u}),
                         CaseName());

TEST(HashSoundName, BackSlashAndSlashShareAKey) {
  EXPECT_EQ(HashSoundName("a\\b\\c"), HashSoundName("a/b/c"));
  EXPECT_NE(HashSoundName("ab"), HashSoundName("ba"));
}

TEST_F(SoundBankTest, AWholeFileLoadFindsItsSoundsByKey) {
  std::vector<SeaSound> sounds;
  for (int i = 0; i < 9; ++i)
    sounds.push_back({"sound" + std::to_string(i), "Beep", 1.0f, {grain::Make(kGrainNULL)}});
  const int32_t bank = AddBank("Nine", Sea(sounds));
  SoundBankSlot* slot = Sys().LoadBank(bank, false);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->m_state, kSlotReady);
  EXPECT_EQ(Sys().GetSlotIndex(slot), 0);
  EXPECT_EQ(Infos()[0].flags, kBankInfoLoaded);
  EXPECT_EQ(QMXact_GetSoundBankStatus(slot->m_soundBankId), kQMXactReady);
  EXPECT_EQ(QMXact_GetWaveBankStatus(slot->m_waveBankId), kQMXactReady);
  // FindSound searches by key, so the index it returns need not follow the order in which the
  // sounds were written; the loop reads the key back instead of comparing indices.
  for (const SeaSound& s : sounds) {
    const uint16_t i = slot->FindSound(HashSoundName(s.name.c_str()));
    ASSERT_NE(i, kNoSound) << s.name;
    EXPECT_EQ(slot->Key(i), HashSoundName(s.name.c_str()));
  }
  EXPECT_EQ(slot->FindSound(HashSoundName("nothing")), kNoSound);
}

// Every key of banks of 0 to 70 records is found, and no key between them.
TEST_F(SoundBankTest, TheBisectingSearchFindsEveryKeyOfEverySize) {
  // The records are built by hand with nothing but their keys, in rising order as a bisecting
  // search needs: n = 3 gives 10, 20 and 30. The probes at 15, 25 and 35 fall between and above
  // them, and 5 falls below.
  for (int n = 0; n <= 70; ++n) {
    Bytes image(kSoundBankHeaderSize + n * kSoundRecordSize);
    for (int i = 0; i < n; ++i) {
      const uint32_t key = 10u + 10u * static_cast<uint32_t>(i);
      for (int b = 0; b < 4; ++b)
        image[kSoundBankHeaderSize + i * kSoundRecordSize + 8 + b] =
            static_cast<uint8_t>(key >> (8 * b));
    }
    SoundBankSlot slot;
    slot.m_records = image.data() + kSoundBankHeaderSize;
    slot.m_soundCount = n;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(slot.FindSound(10u + 10u * static_cast<uint32_t>(i)), i) << n << " records";
      EXPECT_EQ(slot.FindSound(15u + 10u * static_cast<uint32_t>(i)), kNoSound) << n;
    }
    EXPECT_EQ(slot.FindSound(5), kNoSound);
    // The slot only borrowed the vector's bytes, so the pointer is taken back before the two go
    // out of scope.
    slot.m_records = nullptr;
  }
}

TEST_F(SoundBankTest, ABankWithoutSoundsLoadsAndFindsNothing) {
  const int32_t bank = AddBank("Empty", Sea({}));
  SoundBankSlot* slot = Sys().LoadBank(bank, false);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->m_soundCount, 0);
  EXPECT_EQ(slot->FindSound(0), kNoSound);
  EXPECT_EQ(slot->FindSound(HashSoundName("abc")), kNoSound);
}

TEST_F(SoundBankTest, TheThirtyThirdLoadFindsNoSlot) {
  const int32_t bank = AddBank("One", Sea({{"a", "Beep", 1.0f, {grain::Make(kGrainNULL)}}}));
  // One bank index is enough to fill the table, since loading it again takes another slot instead
  // of returning the one it already has.
  for (int i = 0; i < kSoundBankSlots; ++i) ASSERT_NE(Sys().LoadBank(bank, false), nullptr) << i;
  EXPECT_EQ(Sys().LoadBank(bank, false), nullptr);
}

TEST_F(SoundBankTest, AMissingFileFailsWholeAndLeavesAnOverlappedSlotFailed) {
  Infos().push_back({"Missing"});
  EXPECT_EQ(Sys().LoadBank(0, false), nullptr);
  // The overlapped load reports the same failure through the state: the caller gets a slot, which
  // stays in use after failing.
  SoundBankSlot* slot = Sys().LoadBank(0, true);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->m_state, kSlotFailed);
  EXPECT_EQ(slot->m_inUse, 1);
}

TEST_F(SoundBankTest, AnOverlappedLoadReadsInStepsAndCachesItsHandle) {
  const int32_t bank = AddBank("Async", Sea({{"a", "Beep", 1.0f, {grain::Make(kGrainNULL)}}}));
  SoundBankSlot* slot = Sys().LoadBank(bank, true);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->m_state, kSlotReadToStart);
  EXPECT_EQ(slot->m_imageSize % kBankSectorSize, 0u);
  // One Update starts the read and the next takes in the finished data.
  Sys().Update();
  EXPECT_EQ(slot->m_state, kSlotReading);
  Sys().Update();
  EXPECT_EQ(slot->m_state, kSlotReady);
  EXPECT_EQ(Infos()[0].flags, kBankInfoLoaded | kBankInfoLoadedOverlapped);
  EXPECT_NE(Infos()[0].handle, -1);
  EXPECT_EQ(slot->m_fileHandle, -1) << "the handle stays cached in the bank information";
  const int32_t handle = Infos()[0].handle;
  // Unloading gives up the slot but not the cached handle. The second load reuses it, so one file
  // is open at the end, not two.
  Sys().UnloadBank(slot);
  SoundBankSlot* again = Sys().LoadBank(bank, true);
  Sys().WaitForLoads();
  EXPECT_EQ(again->m_state, kSlotReady);
  EXPECT_EQ(Infos()[0].handle, handle) << "a reload opens nothing";
  EXPECT_EQ(plat::overlapped::OpenFiles(), 1u);
}

TEST_F(SoundBankTest, UnloadingDuringARead) {
  const int32_t bank = AddBank("Slow", Sea({{"a", "Beep", 1.0f, {grain::Make(kGrainNULL)}}}));
  plat::overlapped::HoldReads(true);
  SoundBankSlot* slot = Sys().LoadBank(bank, true);
  Sys().Update();
  Sys().Update();
  EXPECT_EQ(slot->m_state, kSlotReading);
  // While a read is pending its target buffer must stay alive, so unloading here just marks the
  // slot. A later Update frees the image and the slot once the read has ended.
  Sys().UnloadBank(slot);
  EXPECT_EQ(slot->m_state, kSlotCancelRequested);
  Sys().Update();
  EXPECT_EQ(slot->m_inUse, 1) << "the read is still pending";
  plat::overlapped::HoldReads(false);
  Sys().Update();
  EXPECT_EQ(slot->m_inUse, 0);
  EXPECT_EQ(slot->m_image, nullptr);
}

TEST_F(SoundBankTest, ABankTheEngineLosesIsReleasedByTheNextUpdate) {
  const int32_t bank = AddBank("Lost", Sea({{"a", "Beep", 1.0f, {grain::Make(kGrainNULL)}}}));
  SoundBankSlot* slot = Sys().LoadBank(bank, false);
  // The id is copied now because the Update below releases the slot that holds it.
  const int32_t waves = slot->m_waveBankId;
  QMXact_DestroySoundBank(slot->m_soundBankId);
  Sys().Update();
  EXPECT_EQ(slot->m_inUse, 0);
  EXPECT_EQ(QMXact_GetWaveBankStatus(waves), kQMXactAbsent) << "its wave bank goes with it";
}

// ---- refused files: one log line each, nothing loaded ----

struct BadSea {
  const char* name;
  const char* logged;
  Bytes (*make)();
};

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The starting point for the patched cases: one sound with two grains. Going by the offsets used
// below, the header takes 16 bytes, the record 88 and a grain 40, and the sizes of the sound bank
// and the wave bank sit at bytes 4 and 8.
Bytes GoodSea() {
  return WriteSeaFile({{"a", "Beep", 1.0f, {grain::Wave(1), grain::Make(kGrainNULL)}}},
                      WriteEngineSoundBank("W", {{"Beep1", 0, 0}}),
                      WriteWaveBank("W", {{SineTone(440, 0.01, 22050, 0.5), 22050}}));
}
const BadSea kBadSeas[] = {
    {"Short", "shorter than its header", [] { return Bytes(10, 0); }},
    {"NegativeWaveBank", "negative",
     [] {
       Bytes b = GoodSea();
       // Read as a signed 32-bit number this is -1.
       Put32(b, 8, 0xFFFFFFFF);
       return b;
     }},
    {"EmptySoundBank", "empty",
     [] {
       Bytes b = GoodSea();
       Put32(b, 4, 0);
       return b;
     }},
    {"RecordsPastOffset", "sound records",
     [] {
       Bytes b = GoodSea();
       // The single record ends at 16 + 88 = 104, well past an offset of 50.
       Put32(b, 12, 50);
       return b;
     }},
    {"BanksPastEnd", "past the end",
     [] {
       Bytes b = GoodSea();
       b.resize(b.size() - 1);
       return b;
     }},
    {"UnknownGrain", "grain",
     [] {
       Bytes b = GoodSea();
       // This is byte 144, past the header, the record and the first grain, so the first grain is
       // still good and the second becomes unknown.
       b[16 + 88 + 40] = 99;
       return b;
     }},
    {"GrainPastScripts", "grain",
     [] {
       Bytes b = GoodSea();
       Put32(b, 16, 9);
       return b;
     }},
    // Two grains built, the third would start past the scripts.
    {"ThirdGrainPastScripts", "grain",
     [] {
       Bytes b = GoodSea();
       Put32(b, 16, 3);
       return b;
     }},
    {"RegisterOutOfRange", "grain",
     [] {
       return WriteSeaFile({{"a", "Beep", 1.0f, {grain::Make(kGrainSetRegister, 0, {4, 1})}}},
                           WriteEngineSoundBank("W", {}), WriteWaveBank("W", {}));
     }},
    {"ChildOutOfRange", "grain",
     [] {
       return WriteSeaFile({{"a", "Beep", 1.0f, {grain::Make(kGrainPlayChild, 0, {1, 0})}}},
                           WriteEngineSoundBank("W", {}), WriteWaveBank("W", {}));
     }},
};

// Parameters come through WithParamInterface because SoundBankTest already brings the test base
// class; deriving from TestWithParam as well would bring it in twice.
class BadSeaTest : public SoundBankTest, public ::testing::WithParamInterface<BadSea> {};
TEST_P(BadSeaTest, IsRefusedWithOneLogLine) {
  const int32_t bank = AddBank("Bad", GetParam().make());
  EXPECT_EQ(Sys().LoadBank(bank, false), nullptr);
  EXPECT_TRUE(LogMentions(GetParam().logged)) << GetParam().name;
  EXPECT_EQ(plat::LogLineCount(), 1u);
  EXPECT_EQ(Sys().m_slots[0].m_inUse, 0);
  SoundBankSlot* slot = Sys().LoadBank(bank, true);
  Sys().WaitForLoads();
  EXPECT_EQ(slot->m_state, kSlotFailed);
  EXPECT_EQ(slot->m_image, nullptr) << "a refused image is freed";
}
INSTANTIATE_TEST_SUITE_P(Files, BadSeaTest, ::testing::ValuesIn(kBadSeas), CaseName());

}  // namespace
