/*
 * Tests how a directory of archive items is written, read and searched. The cases build directory
 * bytes by hand or with ImgArchiveWriter, load them from a temporary data root or from memory, and
 * then ask by name, key or index. An entry's index is its position in the file, and damaged
 * entries must not shift it. The fixture mutes the log but its lines can still be searched, so
 * cases also check what was reported or that nothing was. One case goes further and reads the
 * items' bytes back through the CD stream.
 */
#include "app/core/archive_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/cd_stream.h"
#include "app/core/name_hash.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/demo_stream_archive.h"
#include "tools/lib/img_archive_writer.h"
#include "tests/support/log_lines.h"

namespace {

// Makes the parent folders first, so callers can name nested paths. Truncating matters where a
// name is written again, as "big" is on each pass of the capacity test: no bytes of a longer
// earlier file remain.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The starting values match no entry used in these tests, so a lookup that fails without touching
// its outputs can be told from one that wrote something.
struct Place {
  uint32_t offset = 0xAAAAAAAAu;
  uint32_t size = 0xBBBBBBBBu;
};

// The name may be null. When nothing is found the returned place still holds its starting values,
// provided FindItem left them alone.
Place Lookup(const CDirectory& dir, const char* name, bool* found) {
  Place p;
  *found = dir.FindItem(name, &p.offset, &p.size);
  return p;
}

class ArchiveDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root is shared by the whole process, so the old one is kept and put back in
    // TearDown.
    oldRoot_ = plat::DataRoot();
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/archive_dir_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    plat::SetLogMuted(true);
    plat::ClearLog();
  }
  void TearDown() override {
    // Streams are stopped before the folder holding their image is removed. Just one case starts
    // them, so this also runs when none were started.
    CdStreamShutdown();
    plat::SetDataRoot(oldRoot_);
    std::filesystem::remove_all(root_);
    plat::ClearLog();
    plat::SetLogMuted(false);
  }

  // An archive pair under the data root whose image has `imageSectors`
  // sectors, listing `entries` as given.
  void WriteArchive(const std::string& stem, const std::vector<ImgArchiveEntry>& entries,
                    uint64_t imageBytes) {
    // Raw entries store the offset and count as given, with no data behind them, so an archive can
    // list ranges that its image does not hold.
    ImgArchiveWriter writer;
    for (const ImgArchiveEntry& e : entries)
      writer.AddRawEntry(e.sectorOffset, e.sectorCount, e.name);
    WriteFile(root_ + "/" + stem + ".DIR", writer.DirBytes());
    // The size is in bytes, not sectors, so an image can end in the middle of a sector. Its
    // content is plain zeros because the directory tests depend on its length alone.
    WriteFile(root_ + "/" + stem + ".IMG", std::vector<uint8_t>(imageBytes, 0));
  }

  std::string root_;
  std::string oldRoot_;
};

// The bytes of two entries written out by hand from the file layout:
// {offset 3, count 2, "PED.NIF"} and {offset 0x01020304, count 0x0A0B0C0D,
// a 24-character name with no terminating zero}.
const uint8_t kHandDir[64] = {
    0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  //
    'P',  'E',  'D',  '.',  'N',  'I',  'F',  0,     //
    0,    0,    0,    0,    0,    0,    0,    0,     //
    0,    0,    0,    0,    0,    0,    0,    0,     //
    0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,  //
    'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',   //
    'I',  'J',  'K',  'L',  'M',  'N',  'O',  'P',   //
    'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',
};

TEST_F(ArchiveDirTest, WriterMatchesHandWrittenBytes) {
  ImgArchiveWriter writer;
  writer.AddRawEntry(3, 2, "PED.NIF");
  writer.AddRawEntry(0x01020304u, 0x0A0B0C0Du, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // cut to 24
  const std::vector<uint8_t> bytes = writer.DirBytes();
  ASSERT_EQ(bytes.size(), sizeof kHandDir);
  EXPECT_EQ(0, std::memcmp(bytes.data(), kHandDir, sizeof kHandDir));

  // Numbers are stored low byte first: 04 03 02 01 reads as 0x01020304. The second name fills its
  // 24 bytes with no zero after it, so decoding must stop at the field's length or it would run
  // past the entry.
  const DirFileEntry a = DecodeDirFileEntry(kHandDir);
  EXPECT_EQ(a.sectorOffset, 3u);
  EXPECT_EQ(a.sectorCount, 2u);
  EXPECT_EQ(DirEntryName(a), "PED.NIF");
  EXPECT_EQ(DirEntryKey(a), ComputeNameHash("ped.nif"));
  const DirFileEntry b = DecodeDirFileEntry(kHandDir + 32);
  EXPECT_EQ(b.sectorOffset, 0x01020304u);
  EXPECT_EQ(b.sectorCount, 0x0A0B0C0Du);
  EXPECT_EQ(DirEntryName(b), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(DirEntryKey(b), ComputeNameHash("ABCDEFGHIJKLMNOPQRSTUVWX"));
}

// Items are laid end to end in whole sectors of 2048 bytes. One byte takes 1 sector, 4097 bytes
// take 3 because two sectors hold only 4096, and the empty item takes none, so the next item also
// starts at sector 4. The image ends at sector 5.
TEST_F(ArchiveDirTest, WriterPlacesItemsOnSectorBoundaries) {
  ImgArchiveWriter writer;
  ASSERT_TRUE(writer.AddItem("a.bin", std::vector<uint8_t>(1, 0x11)));
  ASSERT_TRUE(writer.AddItem("b.bin", std::vector<uint8_t>(4097, 0x22)));
  ASSERT_TRUE(writer.AddItem("c.bin", std::vector<uint8_t>()));
  ASSERT_TRUE(writer.AddItem("d.bin", std::vector<uint8_t>(2048, 0x33)));
  // An empty name, a name of 25 characters and null data with a size are refused, and a refusal
  // adds no entry: the list still has four. AddRawEntry differs here, as it cuts a long name
  // instead.
  EXPECT_FALSE(writer.AddItem("", std::vector<uint8_t>(1)));
  EXPECT_FALSE(writer.AddItem("0123456789012345678901234", std::vector<uint8_t>(1)));
  EXPECT_FALSE(writer.AddItem("null.bin", nullptr, 10));
  const auto& e = writer.Entries();
  ASSERT_EQ(e.size(), 4u);
  const uint32_t expect[4][2] = {{0, 1}, {1, 3}, {4, 0}, {4, 1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].sectorOffset, expect[i][0]) << i;
    EXPECT_EQ(e[i].sectorCount, expect[i][1]) << i;
  }
  ASSERT_EQ(writer.ImgBytes().size(), 5u * 2048);
  EXPECT_EQ(writer.ImgBytes()[0], 0x11);
  EXPECT_EQ(writer.ImgBytes()[1], 0x00);  // padding
  // The second item starts at sector 1, so its last byte, number 4096, sits at 2048 + 4096 and the
  // padding begins right after it.
  EXPECT_EQ(writer.ImgBytes()[2048 + 4096], 0x22);
  EXPECT_EQ(writer.ImgBytes()[2048 + 4097], 0x00);
  EXPECT_EQ(writer.ImgBytes()[4 * 2048], 0x33);
}

TEST_F(ArchiveDirTest, HandWrittenDirectoryLoads) {
  WriteFile(root_ + "/Hand/hand.dir", std::vector<uint8_t>(kHandDir, kHandDir + 64));
  // Big enough for the first entry only; the second lies far beyond, and is
  // kept in its place.
  WriteFile(root_ + "/Hand/hand.img", std::vector<uint8_t>(5 * 2048, 0));
  CDirectory dir(10);
  // The letter case and the slash differ from the file on disk, so the path must be resolved
  // without regard to either.
  dir.ReadDirFile("HAND\\Hand.DIR");
  ASSERT_EQ(dir.GetCount(), 2);
  bool found = false;
  const Place p = Lookup(dir, "ped.nif", &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(p.offset, 3u);
  EXPECT_EQ(p.size, 2u);
  EXPECT_EQ(dir.FindIndex(ComputeNameHash("ABCDEFGHIJKLMNOPQRSTUVWX")), 1);
  EXPECT_TRUE(LogMentions("past the end"));
}

TEST_F(ArchiveDirTest, HundredByteFileYieldsThreeEntries) {
  std::vector<uint8_t> bytes;
  AppendDirEntry(&bytes, 0, 1, "one");
  AppendDirEntry(&bytes, 1, 1, "two");
  AppendDirEntry(&bytes, 2, 1, "three");
  AppendDirEntry(&bytes, 3, 1, "four");
  // Four entries take 128 bytes. Cut to 100 they give 100 / 32 = 3 whole entries, and the 4 bytes
  // left over are ignored.
  bytes.resize(100);  // a partial fourth entry
  WriteFile(root_ + "/a.dir", bytes);
  WriteFile(root_ + "/a.img", std::vector<uint8_t>(10 * 2048, 0));
  CDirectory dir(10);
  dir.ReadDirFile("a.dir");
  EXPECT_EQ(dir.GetCount(), 3);
  EXPECT_FALSE(dir.FindItem("four", nullptr, nullptr));
  EXPECT_TRUE(dir.FindItem("three", nullptr, nullptr));

  CDirectory mem(10);
  // Reading from memory has no image file to measure, so the caller passes the image's size in
  // bytes. The result is the number of entries read.
  EXPECT_EQ(mem.ReadDirBytes(bytes.data(), bytes.size(), 10 * 2048), 3);
  EXPECT_EQ(mem.GetCount(), 3);
}

// Keys are hashes that ignore letter case, so the spelling in the file and the spelling asked for
// need not agree. Lookup by name, by key and by index must lead to the same entry.
TEST_F(ArchiveDirTest, LookupIgnoresLetterCase) {
  WriteArchive("Dat/Trigger", {{0, 1, "Area_School.DAT"}, {1, 2, "BUSINESS.dat"}}, 3 * 2048);
  CDirectory dir(415);
  dir.ReadDirFile("Dat\\Trigger.DIR");
  ASSERT_EQ(dir.GetCount(), 2);
  const struct {
    const char* name;
    uint32_t offset, size;
  } cases[] = {{"Area_School.DAT", 0, 1},
               {"area_school.dat", 0, 1},
               {"AREA_SCHOOL.DAT", 0, 1},
               {"business.DAT", 1, 2},
               {"Business.Dat", 1, 2}};
  for (const auto& c : cases) {
    bool found = false;
    const Place p = Lookup(dir, c.name, &found);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(p.offset, c.offset) << c.name;
    EXPECT_EQ(p.size, c.size) << c.name;
  }
  EXPECT_EQ(dir.FindIndex(ComputeNameHash("business.dat")), 1);
  uint32_t off = 0, size = 0;
  EXPECT_TRUE(dir.FindByHash(ComputeNameHash("BUSINESS.DAT"), &off, &size));
  EXPECT_EQ(off, 1u);
  EXPECT_EQ(size, 2u);
}

TEST_F(ArchiveDirTest, TwentyFourCharacterNamesKeyOnAllTwentyFour) {
  const char* full = "abcdefghijklmnopqrstuvwx";  // 24
  // The second name is the first without its last letter. If the key left out the 24th character,
  // both would share one key and the second lookup would give offset 0 instead of 1.
  WriteArchive("long", {{0, 1, full}, {1, 1, "abcdefghijklmnopqrstuvw"}}, 2 * 2048);
  CDirectory dir(8);
  dir.ReadDirFile("long.dir");
  ASSERT_EQ(dir.GetCount(), 2);
  bool found = false;
  EXPECT_EQ(Lookup(dir, full, &found).offset, 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(Lookup(dir, "abcdefghijklmnopqrstuvw", &found).offset, 1u);
  EXPECT_TRUE(found);
  // A 25th character is never part of a stored name.
  Lookup(dir, "abcdefghijklmnopqrstuvwxy", &found);
  EXPECT_FALSE(found);
}

// The two spellings have the same key. The later one is still stored and counted, which keeps the
// indices in step with the file, but a lookup stops at the first and gives offset 0, size 1.
TEST_F(ArchiveDirTest, FirstOfEqualKeysWins) {
  WriteArchive("dup", {{0, 1, "same.bin"}, {1, 2, "SAME.BIN"}, {3, 1, "other.bin"}}, 4 * 2048);
  CDirectory dir(8);
  dir.ReadDirFile("dup.dir");
  ASSERT_EQ(dir.GetCount(), 3);
  bool found = false;
  const Place p = Lookup(dir, "Same.Bin", &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(p.offset, 0u);
  EXPECT_EQ(p.size, 1u);
}

TEST_F(ArchiveDirTest, AbsentNameLeavesOutputsAlone) {
  WriteArchive("x", {{0, 1, "here.bin"}}, 2048);
  CDirectory dir(8);
  dir.ReadDirFile("x.dir");
  // Besides an unrelated name, this tries one a letter short and one with an extra dot, since a
  // match must be on the whole name. The empty name fails here because no entry is stored under
  // it.
  for (const char* name :
       {"there.bin", "here.bi", "here.bin.", "", static_cast<const char*>(nullptr)}) {
    bool found = true;
    const Place p = Lookup(dir, name, &found);
    EXPECT_FALSE(found) << (name ? name : "(null)");
    EXPECT_EQ(p.offset, 0xAAAAAAAAu);
    EXPECT_EQ(p.size, 0xBBBBBBBBu);
  }
}

TEST_F(ArchiveDirTest, NullNameNeverFindsAnEmptyNamedEntry) {
  // An entry with an empty name has key 0.
  WriteArchive("x", {{0, 1, "here.bin"}, {1, 1, ""}}, 2 * 2048);
  CDirectory dir(8);
  dir.ReadDirFile("x.dir");
  ASSERT_EQ(dir.GetCount(), 2);
  bool found = false;
  Place p = Lookup(dir, "", &found);
  EXPECT_TRUE(found);  // the empty name keys the same as it was stored
  EXPECT_EQ(p.offset, 1u);
  // Null has to be refused and not treated as an empty name, or it would return the entry at
  // sector 1.
  p = Lookup(dir, nullptr, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(p.offset, 0xAAAAAAAAu);
  EXPECT_EQ(p.size, 0xBBBBBBBBu);
  EXPECT_TRUE(LogMentions("null name"));
}

TEST_F(ArchiveDirTest, MissingOrEmptyFileLeavesDirectoryEmptySilently) {
  CDirectory dir(8);
  dir.ReadDirFile("nowhere\\missing.dir");
  dir.ReadDirFile(nullptr);
  WriteFile(root_ + "/empty.dir", {});
  WriteFile(root_ + "/empty.img", {});
  dir.ReadDirFile("empty.dir");
  // At 31 bytes the file is one short of a single entry. It has no image beside it either, yet
  // nothing may be logged.
  WriteFile(root_ + "/tiny.dir", std::vector<uint8_t>(31, 1));
  dir.ReadDirFile("tiny.dir");
  EXPECT_EQ(dir.GetCount(), 0);
  EXPECT_EQ(plat::LogLineCount(), 0u);
  EXPECT_FALSE(dir.FindItem("anything", nullptr, nullptr));
}

TEST_F(ArchiveDirTest, EntriesPastTheImageEndKeepTheirPlaces) {
  // The image holds 10 whole sectors and half of an 11th.
  const struct {
    uint32_t offset, size;
    bool fits;
  } cases[] = {
      {0, 10, true},
      {9, 1, true},
      {10, 0, true},
      {0, 0, true},
      {10, 1, false},
      {9, 2, false},
      {0, 11, false},
      {11, 0, false},
      {0xFFFFFFFFu, 2, false},
      {2, 0xFFFFFFFFu, false},
      {0xFFFFFFFFu, 0xFFFFFFFFu, false},
      {3, 1, true},  // after the damaged ones: its index must not shift
  };
  // This is 21504 bytes. Sector 10 would need the image to reach 22528, so the half sector at the
  // end counts for nothing.
  constexpr uint64_t kImageBytes = 10 * 2048 + 1024;
  std::vector<ImgArchiveEntry> entries;
  for (size_t i = 0; i < std::size(cases); ++i)
    entries.push_back({cases[i].offset, cases[i].size, "item" + std::to_string(i)});
  WriteArchive("Cuts/CUTS", entries, kImageBytes);
  CDirectory dir(864);
  dir.ReadDirFile("CUTS\\CUTS.DIR");
  ASSERT_EQ(dir.GetCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "item" + std::to_string(i);
    EXPECT_EQ(DirEntryFitsImage(cases[i].offset, cases[i].size, kImageBytes), cases[i].fits)
        << name;
    // Seven damaged entries come before the last one, which must still be found at index 11.
    // Dropping them would move it to index 4.
    EXPECT_EQ(dir.FindIndex(ComputeNameHash(name.c_str())), static_cast<int>(i)) << name;
    uint32_t off = 0, size = 0;
    ASSERT_TRUE(dir.GetEntry(static_cast<int>(i), &off, &size)) << name;
    EXPECT_EQ(off, cases[i].offset) << name;
    EXPECT_EQ(size, cases[i].size) << name;
  }
  EXPECT_TRUE(LogMentions("7 entries lie past the end"));
  // The bytes in memory are read the same way.
  CDirectory mem(864);
  std::vector<uint8_t> bytes;
  // The shared name does no harm, because this part checks just the number of entries read.
  for (const auto& c : cases) AppendDirEntry(&bytes, c.offset, c.size, "x");
  EXPECT_EQ(mem.ReadDirBytes(bytes.data(), bytes.size(), kImageBytes),
            static_cast<int>(std::size(cases)));
}

TEST_F(ArchiveDirTest, MissingImageKeepsTheEntriesAndSaysReadsWillFail) {
  ImgArchiveWriter writer;
  writer.AddRawEntry(0, 1, "a");
  writer.AddRawEntry(0, 0, "empty");
  // The directory is written without an image beside it. Both entries must stay, the empty one and
  // the one that needs a sector.
  WriteFile(root_ + "/Text/english.dir", writer.DirBytes());
  CDirectory dir(288);
  dir.ReadDirFile("Text\\english.dir");
  EXPECT_EQ(dir.GetCount(), 2);
  EXPECT_TRUE(dir.FindItem("empty", nullptr, nullptr));
  EXPECT_TRUE(dir.FindItem("a", nullptr, nullptr));
  EXPECT_TRUE(LogMentions("not found; its entries are kept and reads of them will fail"));
}

// Covers capacities below, equal to and above the number of entries, and a capacity of zero. The
// directory keeps the earliest entries up to its capacity and reports how many it left out.
TEST_F(ArchiveDirTest, FullDirectoryKeepsTheFirstEntries) {
  const struct {
    int capacity, entries;
  } cases[] = {{3, 5}, {1600, 2000}, {1500, 1500}, {2000, 1500}, {1024, 1025}, {0, 4}};
  for (const auto& c : cases) {
    std::vector<ImgArchiveEntry> entries;
    for (int i = 0; i < c.entries; ++i)
      entries.push_back({static_cast<uint32_t>(i), 1, "e" + std::to_string(i)});
    // The image has one sector for each entry, so the ranges fit and the capacity alone decides
    // what is kept.
    WriteArchive("big", entries, static_cast<uint64_t>(c.entries) * 2048);
    // Cleared on each pass, so a line from an earlier pair cannot satisfy the check below.
    plat::ClearLog();
    CDirectory dir(c.capacity);
    dir.ReadDirFile("big.dir");
    const int expect = std::min(c.capacity, c.entries);
    ASSERT_EQ(dir.GetCount(), expect) << c.capacity << "/" << c.entries;
    // Probes both sides of the cut. For capacity 3 and 5 entries these are 0, 2, 3 and 4, of which
    // 0 and 2 are found. With capacity 0 the second probe is -1 and is skipped. When nothing is
    // dropped the third probe is a name the file does not have.
    for (int i : {0, expect - 1, expect, c.entries - 1}) {
      if (i < 0) continue;
      uint32_t off = 0;
      const std::string name = "e" + std::to_string(i);
      EXPECT_EQ(dir.FindItem(name.c_str(), &off, nullptr), i < expect) << name;
      if (i < expect) {
        EXPECT_EQ(off, static_cast<uint32_t>(i));
      }
    }
    const bool dropped = c.entries > c.capacity;
    // For 1024 and 1025 the line says 1. When everything fits it would say 0, and then it must not
    // be in the log.
    const std::string line = std::to_string(c.entries - expect) + " later entries dropped";
    EXPECT_EQ(LogMentions(line), dropped) << c.capacity << "/" << c.entries;
  }
}

TEST_F(ArchiveDirTest, AddEntryRespectsCapacity) {
  CDirectory dir(2);
  EXPECT_TRUE(dir.AddEntry({1, 2, ComputeNameHash("a")}));
  EXPECT_TRUE(dir.AddEntry({3, 4, ComputeNameHash("b")}));
  EXPECT_TRUE(dir.IsFull());
  EXPECT_FALSE(dir.AddEntry({5, 6, ComputeNameHash("c")}));
  EXPECT_TRUE(LogMentions("full"));
  EXPECT_EQ(dir.GetCount(), 2);
  EXPECT_FALSE(dir.FindItem("c", nullptr, nullptr));
  // Reading a file into a full directory adds nothing.
  WriteArchive("more", {{0, 1, "d"}}, 2048);
  dir.ReadDirFile("more.dir");
  EXPECT_EQ(dir.GetCount(), 2);
  EXPECT_FALSE(dir.FindItem("d", nullptr, nullptr));

  // A negative capacity is taken as zero, so the directory is full from the start.
  CDirectory none(-5);
  EXPECT_EQ(none.GetCapacity(), 0);
  EXPECT_FALSE(none.AddEntry({0, 0, 1}));
}

TEST_F(ArchiveDirTest, GetAndSetEntryRefuseBadIndices) {
  CDirectory dir(8);
  ASSERT_TRUE(dir.AddEntry({10, 20, ComputeNameHash("first")}));
  ASSERT_TRUE(dir.AddEntry({30, 40, ComputeNameHash("second")}));
  // The limit is the count of entries, not the capacity: 2 is the first unused place and 7 the
  // last of the eight, and both are refused just as 8 is. The extreme values catch index
  // arithmetic that overflows.
  for (int index : {-1, 2, 7, 8, 9, INT_MIN, INT_MAX}) {
    plat::ClearLog();
    uint32_t off = 0x1234, size = 0x5678;
    EXPECT_FALSE(dir.GetEntry(index, &off, &size)) << index;
    EXPECT_EQ(off, 0x1234u);
    EXPECT_EQ(size, 0x5678u);
    EXPECT_FALSE(dir.SetEntry(index, 1, 1)) << index;
    EXPECT_EQ(dir.GetInfo(index), nullptr);
    EXPECT_TRUE(LogMentions("out of range")) << index;
  }
  // Nothing was overwritten by the refusals.
  uint32_t off = 0, size = 0;
  ASSERT_TRUE(dir.GetEntry(1, &off, &size));
  EXPECT_EQ(off, 30u);
  EXPECT_EQ(size, 40u);
  // A good index overwrites the place and keeps the key.
  ASSERT_TRUE(dir.SetEntry(1, 77, 88));
  ASSERT_TRUE(dir.FindItem("SECOND", &off, &size));
  EXPECT_EQ(off, 77u);
  EXPECT_EQ(size, 88u);
  ASSERT_NE(dir.GetInfo(0), nullptr);
  EXPECT_EQ(dir.GetInfo(0)->key, ComputeNameHash("first"));
}

// Reading a second file does not clear the first one's entries. Its own follow them, so "b", at
// index 0 in its file, gets index 1 here.
TEST_F(ArchiveDirTest, SecondFileAppends) {
  WriteArchive("one", {{0, 1, "a"}}, 2048);
  WriteArchive("two", {{0, 2, "b"}}, 2 * 2048);
  CDirectory dir(8);
  dir.ReadDirFile("one.dir");
  dir.ReadDirFile("two.dir");
  ASSERT_EQ(dir.GetCount(), 2);
  EXPECT_EQ(dir.FindIndex(ComputeNameHash("b")), 1);
}

// The text from the last dot of the file name on is replaced by ".IMG", and a name without a dot
// has it added. The dot in the folder "a.b" must not count, or the result would be "a.IMG".
TEST(ArchiveDirNames, ImageNameForDir) {
  const struct {
    const char* dir;
    const char* img;
  } cases[] = {{"Dat\\Trigger.DIR", "Dat\\Trigger.IMG"},
               {"Stream/world.dir", "Stream/world.IMG"},
               {"a.b\\noext", "a.b\\noext.IMG"},
               {"plain", "plain.IMG"},
               {"Config/Text/english.dir", "Config/Text/english.IMG"}};
  for (const auto& c : cases) EXPECT_EQ(ImageNameForDir(c.dir), c.img) << c.dir;
}

TEST_F(ArchiveDirTest, DemoStreamArchiveReadsBack) {
  ASSERT_TRUE(BuildDemoStreamArchive(root_));
  CDirectory dir(1600);
  dir.ReadDirFile("STREAM\\WORLD.DIR");
  const std::vector<DemoStreamItem> items = DemoStreamArchiveItems();
  ASSERT_EQ(dir.GetCount(), static_cast<int>(items.size()));
  EXPECT_EQ(plat::LogLineCount(), 0u);
  // The image is added after the streams are set up and before the first read, which goes to the
  // first image added.
  ASSERT_TRUE(CdStreamInit(5, CdStreamMode::Synchronous));
  ASSERT_TRUE(CdStreamAddImage("Stream\\world.img"));
  uint32_t end = 0;
  for (const DemoStreamItem& item : items) {
    uint32_t off = 0, size = 0;
    ASSERT_TRUE(dir.FindItem(item.name.c_str(), &off, &size)) << item.name;
    // Items lie end to end in list order, so each must start at the sector where the one before it
    // ended.
    EXPECT_EQ(off, end) << item.name;
    // Rounds up to whole sectors: 2048 bytes give 4095 / 2048 = 1, and 2049 give 4096 / 2048 = 2.
    EXPECT_EQ(size, (item.bytes.size() + 2047) / 2048) << item.name;
    end = off + size;
    // The buffer starts as 0xEE, so zeros after the item's last byte show that the padding came
    // from the image and was not left over from the buffer.
    std::vector<uint8_t> buf(size_t{size} * 2048, 0xEE);
    ASSERT_TRUE(CdStreamReadFromFirstImage(0, buf.data(), off, size));
    ASSERT_EQ(CdStreamSync(0), kCdStatusIdle) << item.name;
    EXPECT_EQ(0, std::memcmp(buf.data(), item.bytes.data(), item.bytes.size())) << item.name;
    for (size_t i = item.bytes.size(); i < buf.size(); ++i) ASSERT_EQ(buf[i], 0) << item.name;
  }
  std::set<std::string> kinds;
  // The kind is the text from the first dot on. A name without a dot would make substr throw, so
  // the demo items need one.
  for (const DemoStreamItem& item : items) kinds.insert(item.name.substr(item.name.find('.')));
  EXPECT_GE(kinds.size(), 5u);
}

}  // namespace
