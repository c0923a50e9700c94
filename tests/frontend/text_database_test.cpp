/*
 * Checks the text tables and the slots that hold them, from raw file bytes up to lookup by name or
 * hash. Most tests build tables with the writer helpers, put them into an archive under a
 * temporary data root, load slots through the static CTextDatabase calls and compare the texts
 * that come back. Tests of the byte format skip the archive and hand encoded bytes straight to a
 * CTextTable. The database state is shared by the whole process, so the fixture resets it before
 * and after each test. The last test covers the wide string helpers and needs no fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/name_hash.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/text_database.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "tools/lib/text_table_writer.h"

namespace {
using textfixture::Table;

// Widens a stored text into a local buffer and returns it as a string, so checks compare contents
// and not addresses. Marked UTF-8 and UTF-16 texts can then be compared with the same kind of
// literal.
std::u16string S(const char16_t* text) {
  char16_t wide[512];
  TextValueToWide(text, wide, 512);
  return wide;
}

class TextDatabaseTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    // This runs before a test has written its archive, so the loads that follow must find files
    // that were not there at this point.
    CTextDatabase::CreateArchiveDirectory();
  }
  void TearDown() override {
    // The state is reset before the base class tears down the data root, the reverse of the order
    // in SetUp.
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // The assertion returns only from this helper. After a failed write the calling test goes on,
  // with the failure already recorded.
  void WriteArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables) {
    ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN", tables));
  }
  void WriteStandard() {
    // SHARED stands in both general.bin and M01.bin with different texts, so the text returned
    // shows which table answered. Every other key is in one table only, so finding it proves that
    // this table is loaded.
    WriteArchive({{"general.bin", Table({{"HELLO", u"Hello"}, {"SHARED", u"from general"}})},
                  {"M01.bin", Table({{"SHARED", u"from mission"}, {"M01_ONLY", u"mission text"}})},
                  {"CREDITS.bin", Table({{"CRED_1", u"Credit line"}})},
                  {"Frontend.bin", Table({{"FE_TITLE", u"Title"}})}});
  }
};

TEST_F(TextDatabaseTest, WriterAndReaderAgreeOnEveryText) {
  TextTableBuilder b;
  // The escaped bytes are UTF-8: C3 A9 is U+00E9 and E2 82 AC is U+20AC, the two characters
  // expected back below.
  b.Add("HELLO", u"Hello").Add("EMPTY", u"").AddUtf8("CAFE", "caf\xC3\xA9 \xE2\x82\xAC");
  CTextTable table(ComputeNameHash("t.bin"));
  const std::vector<uint8_t> bytes = b.Bytes();
  // The null pointer and zero size pass no buffer for the table to read into. The general table is
  // the one that reads into a lent buffer.
  ASSERT_TRUE(table.ReadBytes(bytes.data(), bytes.size(), nullptr, 0));
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_EQ(S(table.FindByName("hello")->text), u"Hello");
  EXPECT_EQ(S(table.FindByName("EMPTY")->text), u"");
  EXPECT_EQ(S(table.FindByName("cafe")->text), u"caf\u00e9 \u20ac");
  EXPECT_EQ(table.FindByName("NOPE"), nullptr);
}

TEST_F(TextDatabaseTest, WriterMatchesHandWrittenBytes) {
  // One text "A" under key K: header, 4 bytes of text data, one index entry.
  TextTableBuilder b;
  // Pins the layout byte by byte, so that a mistake shared by writer and reader cannot hide behind
  // a round trip.
  b.Add("K", u"A");
  const uint32_t key = ComputeNameHash("K");
  // Numbers are little-endian, so the first four bytes are 0xABCD1234. The header is 40 bytes, the
  // data 4 (one unit and its terminator) and the index 8 (hash and offset), 52 in all. The entry's
  // offset is 1 and not 0 because offsets count from one.
  const std::vector<uint8_t> want = {0x34,
                                     0x12,
                                     0xCD,
                                     0xAB,
                                     1,
                                     0,
                                     0,
                                     0,
                                     40,
                                     0,
                                     0,
                                     0,
                                     4,
                                     0,
                                     0,
                                     0,  // magic, version, header, D
                                     8,
                                     0,
                                     0,
                                     0,
                                     1,
                                     0,
                                     0,
                                     0,
                                     0xFF,
                                     0xFF,
                                     0xFF,
                                     0xFF,
                                     0,
                                     0,
                                     0,
                                     0,  // index size, N, reserved
                                     'B',
                                     'E',
                                     0,
                                     0,
                                     1,
                                     0,
                                     0,
                                     0,  // tag, flag
                                     'A',
                                     0,
                                     0,
                                     0,  // "A" in UTF-16
                                     uint8_t(key),
                                     uint8_t(key >> 8),
                                     uint8_t(key >> 16),
                                     uint8_t(key >> 24),
                                     1,
                                     0,
                                     0,
                                     0};
  EXPECT_EQ(b.Bytes(), want);
}

TEST_F(TextDatabaseTest, LookupIgnoresCaseAndMissesGiveTwoSpaces) {
  WriteStandard();
  // No table has been loaded by the test, so this lookup has to load the general table itself.
  EXPECT_EQ(S(CTextDatabase::Lookup("hello")), u"Hello");
  // Compares pointers, not contents: both spellings must lead to the same stored text.
  EXPECT_EQ(CTextDatabase::Lookup("hello"), CTextDatabase::Lookup("HELLO"));
  // A miss gives a text of two spaces and not null, so callers can print the result without a
  // check.
  EXPECT_EQ(S(CTextDatabase::Lookup("NO_SUCH_KEY")), u"  ");
  EXPECT_EQ(S(CTextDatabase::LookupByHash(ComputeNameHash("Hello"))), u"Hello");
}

TEST_F(TextDatabaseTest, EmptyNullAndZeroKeysDoNotLoadTheGeneralTable) {
  WriteStandard();
  EXPECT_EQ(S(CTextDatabase::Lookup(nullptr)), u"  ");
  EXPECT_EQ(S(CTextDatabase::Lookup("")), u"  ");
  EXPECT_EQ(S(CTextDatabase::LookupByHash(0)), u"  ");
  // Checked after the three requests: each must return the blank text before reaching the load on
  // demand, or the slot would be filled by now.
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotGeneral), nullptr);
}

TEST_F(TextDatabaseTest, GeneralWinsOverMissionAndCreditsAreNotSearchedByHash) {
  WriteStandard();
  ASSERT_TRUE(CTextDatabase::LoadGeneral());
  ASSERT_TRUE(CTextDatabase::LoadMissionTableByName("M01"));
  ASSERT_TRUE(CTextDatabase::LoadCredits());
  // The general and mission tables are both loaded and both hold SHARED, so the general text
  // coming back shows which slot is preferred.
  EXPECT_EQ(S(CTextDatabase::Lookup("SHARED")), u"from general");
  EXPECT_EQ(S(CTextDatabase::Lookup("M01_ONLY")), u"mission text");
  EXPECT_EQ(S(CTextDatabase::Lookup("CRED_1")), u"Credit line");
  // The same key was just found by name. A lookup by hash passes over the credits slot, so it
  // gives the blank text even while the credits are loaded.
  EXPECT_EQ(S(CTextDatabase::LookupByHash(ComputeNameHash("CRED_1"))), u"  ");
  CTextDatabase::UnloadCredits();
  EXPECT_EQ(S(CTextDatabase::Lookup("CRED_1")), u"  ");
}

TEST_F(TextDatabaseTest, MissionLoadTakesTheSceneTableWithoutReading) {
  WriteStandard();
  ASSERT_TRUE(CTextDatabase::LoadGeneral());
  ASSERT_TRUE(CTextDatabase::LoadSceneTableByName("M01"));
  const CTextTable* scene = CTextDatabase::GetTable(kTextSlotScene);
  ASSERT_NE(scene, nullptr);
  // Taken after the scene load, so that the reads of that load are not counted against the mission
  // load.
  const uint64_t before = FileSystemCallCount();
  ASSERT_TRUE(CTextDatabase::LoadMissionTableByName("M01"));
  EXPECT_EQ(FileSystemCallCount(), before);
  // The same pointer in the other slot shows that the table was handed over and not read again.
  // The scene slot gives it up, so one table never sits in both slots.
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotMission), scene);
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotScene), nullptr);
  // And the scene load of the mission's table changes nothing.
  ASSERT_TRUE(CTextDatabase::LoadSceneTableByName("M01"));
  // The scene load reports success although the scene slot stays empty, because the mission slot
  // already holds that table. A true result therefore does not promise a table in the scene slot.
  EXPECT_EQ(FileSystemCallCount(), before);
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotScene), nullptr);
  EXPECT_FALSE(CTextDatabase::LoadMissionTableByName(nullptr));
}

TEST_F(TextDatabaseTest, ReloadAllKeepsTheSlotsButNotTheCredits) {
  WriteStandard();
  ASSERT_TRUE(CTextDatabase::LoadGeneral());
  ASSERT_TRUE(CTextDatabase::LoadMissionTableByName("M01"));
  ASSERT_TRUE(CTextDatabase::LoadFrontEndTableByName("Frontend"));
  ASSERT_TRUE(CTextDatabase::LoadCredits());
  CTextDatabase::ReloadAll();
  EXPECT_NE(CTextDatabase::GetTable(kTextSlotGeneral), nullptr);
  // A table's key is the hash of its file name with the extension, though the load call is given
  // the bare name.
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotMission)->GetKey(), ComputeNameHash("M01.bin"));
  // FE_TITLE is only in Frontend.bin, so finding it shows that the front end slot was filled
  // again.
  EXPECT_EQ(S(CTextDatabase::Lookup("FE_TITLE")), u"Title");
  // Credits are dropped by a reload, so whoever shows them has to load them again.
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotCredits), nullptr);
}

TEST_F(TextDatabaseTest, AZeroEntryTableLoadsAndFindsNothing) {
  WriteArchive({{"general.bin", Table({})}});
  ASSERT_TRUE(CTextDatabase::LoadGeneral());
  // An empty table still fills its slot with a count of 0, unlike a refused one, which leaves the
  // slot null.
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotGeneral)->GetCount(), 0);
  EXPECT_EQ(S(CTextDatabase::Lookup("ANY")), u"  ");
}

struct BadHeaderCase {
  const char* name;
  // Changes the spec of a valid table before it is encoded. A plain function pointer is enough
  // because the lambdas below capture nothing.
  void (*spoil)(TextTableSpec*);
};
class TextTableBadHeaderTest : public TextDatabaseTest,
                               public ::testing::WithParamInterface<BadHeaderCase> {};

TEST_P(TextTableBadHeaderTest, LeavesTheSlotEmpty) {
  TextTableSpec spec = TextTableBuilder().Add("M_KEY", u"text").Spec();
  GetParam().spoil(&spec);
  // The general table beside the spoiled one is sound, so the HELLO check below shows that a
  // refused mission table does not disturb other lookups.
  WriteArchive({{"general.bin", Table({{"HELLO", u"Hello"}})}, {"M01.bin", EncodeTextTable(spec)}});
  EXPECT_FALSE(CTextDatabase::LoadMissionTableByName("M01"));
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotMission), nullptr);
  EXPECT_EQ(S(CTextDatabase::Lookup("M_KEY")), u"  ");
  EXPECT_EQ(S(CTextDatabase::Lookup("HELLO")), u"Hello");
}
// Each case spoils one field and leaves the rest valid, so a refusal can only come from that
// field. In the index size case the 8 is the size of one index entry, so the size no longer agrees
// with the count. The flag case keeps the tag and changes only the flag, since the two must match.
INSTANTIATE_TEST_SUITE_P(
    Table, TextTableBadHeaderTest,
    ::testing::Values(BadHeaderCase{"magic", [](TextTableSpec* s) { s->magic = 0x12345678; }},
                      BadHeaderCase{"version", [](TextTableSpec* s) { s->version = 2; }},
                      BadHeaderCase{"tag", [](TextTableSpec* s) { s->tag[1] = 'D'; }},
                      BadHeaderCase{"tagForFlag", [](TextTableSpec* s) { s->flag = 0; }},
                      BadHeaderCase{"indexSize", [](TextTableSpec* s) { s->indexSizeDelta = 8; }},
                      BadHeaderCase{"count", [](TextTableSpec* s) { s->countOverride = -1; }},
                      BadHeaderCase{"dataPastEnd",
                                    [](TextTableSpec* s) { s->dataSizeDelta = 100000; }}),
    CaseName());

TEST_F(TextDatabaseTest, AGeneralTableLargerThanItsBufferDoesNotLoad) {
  // A unit takes two bytes, so half the buffer size plus 10 units comes to about 20 bytes more
  // than the buffer, before header and index are added.
  const std::u16string big(kGeneralTextBufferSize / 2 + 10, u'x');
  WriteArchive({{"general.bin", Table({{"BIG", big}})}});
  EXPECT_FALSE(CTextDatabase::LoadGeneral());
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotGeneral), nullptr);
  EXPECT_EQ(S(CTextDatabase::Lookup("BIG")), u"  ");
}

TEST_F(TextDatabaseTest, EntriesOutsideTheTextOrUnterminatedAreRefused) {
  // "ok" at 1 and a UTF-8 text cut by its terminator at 7; then offset 0 and
  // past the data. An odd offset is a text like any other (here the bytes
  // 0 'k' and the terminator).
  TextTableSpec cut;
  // With offsets counted from one, OK at 1 reads from byte 0. ODD at 2 reads from byte 1, where
  // the bytes 0 and 0x6B make the unit 0x6B00 and two zero bytes end it. CUT at 7 starts at the
  // marker FF FF, and its last sequence, E2 82, lacks a third byte. The data is 12 bytes long, so
  // 99 lies outside it.
  cut.data = {'o', 0, 'k', 0, 0, 0, 0xFF, 0xFF, 'a', 0xE2, 0x82, 0};
  struct {
    const char* key;
    uint32_t offset;
  } entries[] = {{"OK", 1}, {"ZERO", 0}, {"PAST", 99}, {"ODD", 2}, {"CUT", 7}};
  for (const auto& e : entries) cut.index.emplace_back(ComputeNameHash(e.key), e.offset);
  // The index is ordered by the hash taken as a signed number, so 0xFFFFFFFF, which is -1, comes
  // before 1. An unsigned sort would put it last.
  std::sort(cut.index.begin(), cut.index.end(),
            [](const auto& a, const auto& b) { return int32_t(a.first) < int32_t(b.first); });
  CTextTable table(1);
  std::vector<uint8_t> bytes = EncodeTextTable(cut);
  ASSERT_TRUE(table.ReadBytes(bytes.data(), bytes.size(), nullptr, 0));
  EXPECT_EQ(S(table.FindByName("OK")->text), u"ok");
  EXPECT_EQ(S(table.FindByName("ODD")->text), u"\u6b00");
  // A refused entry is still found by its name but has a null text, so users of FindByName must
  // check the text as well as the entry.
  for (const char* key : {"ZERO", "PAST", "CUT"}) {
    ASSERT_NE(table.FindByName(key), nullptr) << key;
    EXPECT_EQ(table.FindByName(key)->text, nullptr) << key;
  }
  EXPECT_TRUE(LogMentions("texts refused"));

  // A UTF-16 text running off the end of the data.
  TextTableSpec open;
  open.data = {'x', 0, 'y', 0};
  open.index.emplace_back(ComputeNameHash("OPEN"), 1);
  bytes = EncodeTextTable(open);
  // The read as a whole succeeds. Only the entry is refused, since no zero unit follows x and y
  // within the four bytes.
  ASSERT_TRUE(table.ReadBytes(bytes.data(), bytes.size(), nullptr, 0));
  EXPECT_EQ(table.FindByName("OPEN")->text, nullptr);
}

// Marked UTF-8 texts of even length leave every later text on an odd
// offset: each still reads whole, from an even address.
TEST_F(TextDatabaseTest, TextsAtOddOffsetsReadWhole) {
  TextTableSpec spec;
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> texts = {
      {"U8A", {0xFF, 0xFF, 'a', 'b', 0}},              // 1, five bytes
      {"WIDE", {'H', 0, 'i', 0, 0, 0}},                // 6, odd
      {"U8B", {0xFF, 0xFF, 'c', 0xC3, 0xA9, 'd', 0}},  // 12, even again
      {"U8C", {0xFF, 0xFF, 'e', 'f', 0}},              // 19, odd
      {"WIDE2", {'O', 0, 'k', 0, 0, 0}}};              // 24, odd
  for (const auto& [key, bytes] : texts) {
    // The size before the text is appended, plus one, is the offset of its first byte. The two
    // UTF-16 texts get 6 and 24, which are data bytes 5 and 23, so neither is aligned in the file.
    spec.index.emplace_back(ComputeNameHash(key), uint32_t(spec.data.size() + 1));
    spec.data.insert(spec.data.end(), bytes.begin(), bytes.end());
  }
  // Only the index is reordered. The list of texts keeps its order, so the expected strings below
  // still match it by position.
  std::sort(spec.index.begin(), spec.index.end(),
            [](const auto& a, const auto& b) { return int32_t(a.first) < int32_t(b.first); });
  const std::vector<uint8_t> bytes = EncodeTextTable(spec);
  WriteArchive({{"general.bin", bytes}});
  {
    CTextTable table(1);
    ASSERT_TRUE(table.ReadBytes(bytes.data(), bytes.size(), nullptr, 0));
    const std::u16string want[] = {u"ab", u"Hi", u"c\u00e9d", u"ef", u"Ok"};
    for (size_t i = 0; i < texts.size(); ++i) {
      const TextEntry* e = table.FindByName(texts[i].first);
      ASSERT_NE(e, nullptr);
      ASSERT_NE(e->text, nullptr) << texts[i].first;
      // Reading a char16_t from an odd address is undefined behaviour, so the table must hand out
      // an aligned text wherever the file put it.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(e->text) % alignof(char16_t), 0u);
      EXPECT_EQ(S(e->text), want[i]) << texts[i].first;
    }
  }
  // The general table reads into its lent buffer the same way.
  EXPECT_EQ(S(CTextDatabase::Lookup("WIDE")), u"Hi");
  EXPECT_EQ(S(CTextDatabase::Lookup("WIDE2")), u"Ok");
  EXPECT_EQ(S(CTextDatabase::Lookup("U8C")), u"ef");
}

TEST_F(TextDatabaseTest, AFailingGeneralTableIsLoggedOnceAndStillRetried) {
  // The archive exists but has no general.bin, so each lookup below tries the general table and
  // fails.
  WriteArchive({{"M01.bin", Table({{"M", u"Go"}})}});
  plat::ClearLog();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(S(CTextDatabase::Lookup("HELLO")), u"  ");
  int lines = 0;
  for (const std::string& line : plat::RecentLogLines())
    if (line.find("is not in the text archive") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
  // The archive now has the table, and the next lookup finds it without a reset. The failure may
  // silence the log but must not stop later attempts.
  WriteStandard();
  EXPECT_EQ(S(CTextDatabase::Lookup("HELLO")), u"Hello");
}

TEST_F(TextDatabaseTest, AMissingArchiveGivesTheBlankTextAndRetries) {
  // Unlike the test above there is no archive file at all here, and the result has to be the same.
  EXPECT_EQ(S(CTextDatabase::Lookup("HELLO")), u"  ");
  WriteStandard();
  EXPECT_EQ(S(CTextDatabase::Lookup("HELLO")), u"Hello");
}

TEST(WideStrings, CopyCompareAndWiden) {
  char16_t buf[8];
  // The limit counts the terminator, unlike strncpy: 4 leaves room for three characters and a
  // zero.
  EXPECT_EQ(WideStrNCopy(buf, u"abcdefgh", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(WideStrNCopy(nullptr, u"a", 4), nullptr);
  EXPECT_EQ(WideStrLen(u"hello"), 5u);
  EXPECT_LT(WideStrNCompare(u"abc", u"abd", 3), 0);
  // With a limit of 2 the comparison ends before the units that differ.
  EXPECT_EQ(WideStrNCompare(u"abc", u"abd", 2), 0);
  EXPECT_GT(WideStrNCompare(u"\xFFFF", u"a", 1), 0);  // unsigned units
  AsciiToWide("A\x80", buf);
  EXPECT_EQ(buf[0], u'A');
  // The byte 0x80 is widened as a signed char, so -128 becomes 0xFF80 and not 0x0080.
  EXPECT_EQ(buf[1], char16_t(0xFF80));
  // E2 opens a three-byte sequence that the terminator cuts after two, so the output ends after
  // the last whole character.
  const uint8_t cut[] = {'a', 0xE2, 0x82, 0};
  Utf8ToWide(cut, buf, 8);
  EXPECT_EQ(std::u16string(buf), u"a");
  EXPECT_EQ(Utf8DecodeChar(reinterpret_cast<const uint8_t*>("\xC3\xA9")), u'\u00e9');
  // A four-byte sequence stands for a code point above 0xFFFF, which does not fit one char16_t, so
  // the result is 0.
  EXPECT_EQ(Utf8DecodeChar(reinterpret_cast<const uint8_t*>("\xF0\x9F\x98\x80")), 0);
}

}  // namespace
