/*
 * Builds small name-to-record tables with BuildHtb, loads them from a temporary data root or from
 * memory, and checks what a lookup delivers and which inputs are refused. A loaded table keeps its
 * bytes in one shared buffer, so a later load or claim can leave an earlier handle without data,
 * and several tests depend on that order. Records arrive through Position, whose LoadBinary runs
 * inside LoadRecord, the time when the record can be read. Handles go back through
 * DeleteHtbArchive, which accepts null.
 */
#include "app/core/binary_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/temp_data_root.h"
#include "tools/lib/htb_writer.h"

namespace {

// A HUD-like record: a 16-bit x and y.
struct Position : IArchivableBin {
  // Both keep their old values when ReadRecord refuses, so a reused Position must be reset before
  // it can prove a fresh read.
  int16_t x = 0, y = 0;
  // Counts callbacks, not successful reads: a found but short record still adds one, a failed
  // lookup adds nothing.
  int loads = 0;
  // Runs from the record's start to the end of the file, not to the next record.
  uint32_t recordSize = 0;
  void LoadBinary(HtbArchive& a) override {
    ++loads;
    recordSize = a.GetRecordSize();
    uint8_t b[4];
    if (a.ReadRecord(0, b, 4)) {
      // Low byte first; the cast gives the sign, so FF FF is 65535 and becomes -1.
      x = int16_t(b[0] | b[1] << 8);
      y = int16_t(b[2] | b[3] << 8);
    }
  }
};

class BinaryTableTest : public TempDataRootTest {
 protected:
  // The iterator range keeps zero bytes, which a C string would take as its end.
  void PutBytes(const std::string& rel, const std::vector<uint8_t>& bytes) {
    Put(rel, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(BinaryTableTest, WriterMatchesTheLayoutByHand) {
  std::vector<uint8_t> built = BuildHtb({{"A", {1, 2}}, {"BB", {3}}});
  std::vector<uint8_t> hand(8 + 48 + 3, 0);
  hand[4] = 2;  // entry count
  hand[8] = 'A';
  hand[8 + 22] = 56;  // record of A at 8 + 2 * 24
  hand[32] = 'B';
  hand[33] = 'B';
  // The record of A is two bytes long, so this one starts at 56 + 2.
  hand[32 + 22] = 58;
  hand[56] = 1;
  hand[57] = 2;
  hand[58] = 3;
  EXPECT_EQ(built, hand);
  // The name field has 22 bytes including its terminator: 22 letters give an empty result, 21 fit
  // in 8 + 24 = 32 bytes.
  EXPECT_TRUE(BuildHtb({{std::string(22, 'n'), {}}}).empty());
  EXPECT_EQ(BuildHtb({{std::string(21, 'n'), {}}}).size(), 32u);
}

TEST_F(BinaryTableTest, LoadsRecordsByExactName) {
  PutBytes("HUD/Hud.htb", BuildHtb({{"Radar", {10, 0, 20, 0}},
                                    {"radar", {1, 0, 2, 0}},
                                    {"Radar", {99, 0, 99, 0}},  // a duplicate: the first wins
                                    {"Clock", {0xFF, 0xFF, 5, 0}}}));
  // Case and slashes differ from the stored path; file lookup forgives both, record lookup below
  // does not.
  HtbArchive* a = LoadHtbArchive("hud\\HUD.HTB");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetEntryCount(), 4u);
  Position p;
  EXPECT_TRUE(a->LoadRecord(&p, "Radar"));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  // Records start at 104 in a 120-byte file, so the first reports 16 bytes although it was built
  // from 4.
  EXPECT_EQ(p.recordSize, a->GetFileSize() - (8 + 4 * 24));
  EXPECT_TRUE(a->LoadRecord(&p, "radar"));
  EXPECT_EQ(p.x, 1);
  EXPECT_TRUE(a->LoadRecord(&p, "Clock"));
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.recordSize, 4u);
  EXPECT_EQ(p.loads, 3);
  EXPECT_FALSE(a->LoadRecord(&p, "RADAR"));
  EXPECT_FALSE(a->LoadRecord(&p, "Rad"));
  EXPECT_FALSE(a->LoadRecord(&p, nullptr));
  EXPECT_EQ(a->GetRecord(), nullptr);  // only set during a load
  DeleteHtbArchive(a);
  DeleteHtbArchive(nullptr);
}

TEST_F(BinaryTableTest, RecordReadsStayInsideTheFile) {
  PutBytes("t.htb", BuildHtb({{"Short", {7, 0}}}));
  HtbArchive* a = LoadHtbArchive("t.htb");
  ASSERT_NE(a, nullptr);
  Position p;
  // True means that the name was found, even though the four-byte read inside is refused.
  EXPECT_TRUE(a->LoadRecord(&p, "Short"));
  EXPECT_EQ(p.recordSize, 2u);
  EXPECT_EQ(p.x, 0);  // four bytes are not there, so none were read
  uint8_t b;
  EXPECT_FALSE(a->ReadRecord(0, &b, 1));  // outside a load
  DeleteHtbArchive(a);
}

TEST_F(BinaryTableTest, MissingFileGivesNullNotTheLastTable) {
  PutBytes("a.htb", BuildHtb({{"Radar", {1, 0, 2, 0}}}));
  HtbArchive* first = LoadHtbArchive("a.htb");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LoadHtbArchive("missing.htb"), nullptr);
  // Nothing was loaded, so the earlier table still holds the buffer.
  Position p;
  EXPECT_TRUE(first->LoadRecord(&p, "Radar"));
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  // Nor does a file too large for the buffer disturb it.
  PutBytes("big.htb", std::vector<uint8_t>(kSharedFileBufferSize, 0));
  EXPECT_EQ(LoadHtbArchive("big.htb"), nullptr);
  EXPECT_EQ(LoadHtbArchiveFromMemory(nullptr, 8), nullptr);
  // Without the reset, the 2 left in y by the earlier load would hide a failed read.
  p = Position{};
  EXPECT_TRUE(first->LoadRecord(&p, "Radar"));
  EXPECT_EQ(p.y, 2);
  // A corrupt table did overwrite the buffer: the earlier table is gone.
  PutBytes("bad.htb", {0, 0, 0, 0, 9, 0, 0, 0});
  // Nine entries need 8 + 9 * 24 = 224 bytes, but the file has 8.
  EXPECT_EQ(LoadHtbArchive("bad.htb"), nullptr);
  p = Position{};
  EXPECT_FALSE(first->LoadRecord(&p, "Radar"));
  EXPECT_EQ(p.loads, 0);
  DeleteHtbArchive(first);
}

TEST_F(BinaryTableTest, TableAlreadyInTheSharedBufferLoadsFromMemory) {
  std::vector<uint8_t> bytes = BuildHtb({{"Radar", {3, 0, 4, 0}}});
  // At 16 the 36-byte source lies inside the buffer itself, so a copy to the front would overlap.
  for (uint32_t at : {0u, 16u}) {  // where another user of the buffer left it
    SCOPED_TRACE(at);
    uint8_t* shared = ClaimSharedFileBuffer();
    std::copy(bytes.begin(), bytes.end(), shared + at);
    HtbArchive* a = LoadHtbArchiveFromMemory(shared + at, uint32_t(bytes.size()));
    ASSERT_NE(a, nullptr);
    Position p;
    EXPECT_TRUE(a->LoadRecord(&p, "Radar"));
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    DeleteHtbArchive(a);
  }
}

TEST_F(BinaryTableTest, ReusingTheSharedBufferInvalidatesTables) {
  PutBytes("a.htb", BuildHtb({{"Radar", {1, 0, 2, 0}}}));
  HtbArchive* a = LoadHtbArchive("a.htb");
  ASSERT_NE(a, nullptr);
  // The test writes nothing here: the claim alone makes the old handle refuse.
  ClaimSharedFileBuffer();  // the handling file takes the buffer
  Position p;
  EXPECT_FALSE(a->LoadRecord(&p, "Radar"));
  EXPECT_TRUE(LogMentions("reused"));
  DeleteHtbArchive(a);
}

TEST_F(BinaryTableTest, CorruptHeadersAreRefused) {
  // Entries sit at 8 and 32, records at 56 and 60, and the size is 62.
  std::vector<uint8_t> good = BuildHtb({{"One", {1, 2, 3, 4}}, {"Two", {5, 6}}});
  ASSERT_EQ(good.size(), 8u + 48u + 6u);
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    // Text the log must hold, so that a case cannot pass by being refused for another reason.
    const char* log;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, "no header"});
  cases.push_back({"header cut short", {0, 0, 0, 0, 0, 0, 0}, "no header"});
  {
    std::vector<uint8_t> b = good;
    b[4] = 3;  // a third entry would run into the records
    cases.push_back({"count beyond the file", b, "do not fit"});
  }
  {
    std::vector<uint8_t> b = good;
    b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF;
    cases.push_back({"huge count", b, "do not fit"});
  }
  {
    std::vector<uint8_t> b = good;
    // Fills the 22 name bytes and stops before the offset at 54, so the rest of the entry stays
    // valid.
    std::fill(b.begin() + 32, b.begin() + 54, uint8_t('x'));
    cases.push_back({"name without terminator", b, "no name terminator"});
  }
  {
    std::vector<uint8_t> b = good;
    b[8 + 22] = uint8_t(good.size());  // exactly at the end
    cases.push_back({"offset at the end", b, "outside"});
  }
  {
    std::vector<uint8_t> b = good;
    // Sets the high byte of the offset: 60 becomes 0x7F3C, or 32572.
    b[32 + 23] = 0x7F;
    cases.push_back({"offset past the end", b, "outside"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    plat::ClearLog();
    PutBytes("bad.htb", c.bytes);
    EXPECT_EQ(LoadHtbArchive("bad.htb"), nullptr);
    EXPECT_TRUE(LogMentions(c.log));
    // The memory path must refuse the same bytes as the file path.
    EXPECT_EQ(LoadHtbArchiveFromMemory(c.bytes.data(), uint32_t(c.bytes.size())), nullptr);
  }
  HtbArchive* ok = LoadHtbArchiveFromMemory(good.data(), uint32_t(good.size()));
  EXPECT_NE(ok, nullptr);
  DeleteHtbArchive(ok);
  // No entries at all is a valid, empty table.
  std::vector<uint8_t> none(8, 0);
  HtbArchive* empty = LoadHtbArchiveFromMemory(none.data(), 8);
  ASSERT_NE(empty, nullptr);
  Position p;
  EXPECT_FALSE(empty->LoadRecord(&p, ""));
  DeleteHtbArchive(empty);
}

TEST_F(BinaryTableTest, FileMustBeSmallerThanTheBuffer) {
  // Header and one entry take 32 bytes, so this record makes the file one byte smaller than the
  // buffer.
  std::vector<uint8_t> big =
      BuildHtb({{"Big", std::vector<uint8_t>(kSharedFileBufferSize - 33, 1)}});
  ASSERT_EQ(big.size(), size_t(kSharedFileBufferSize - 1));
  PutBytes("big.htb", big);
  HtbArchive* a = LoadHtbArchive("big.htb");
  EXPECT_NE(a, nullptr);  // 114,687 bytes and the terminator fit
  DeleteHtbArchive(a);
  big.push_back(0);
  PutBytes("big.htb", big);
  EXPECT_EQ(LoadHtbArchive("big.htb"), nullptr);
  EXPECT_EQ(LoadHtbArchiveFromMemory(big.data(), uint32_t(big.size())), nullptr);
}

}  // namespace
