// The scene-file search path's candidates, and the memory stream's growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_search_path.h"
#include "tests/support/case_names.h"

namespace {

// One row of the table: the inputs, and the candidates expected in exactly this order, repeats
// included.
struct SearchCase {
  const char* name;
  const char* reference;
  const char* base;         // the scene file's path
  const char* defaultPath;  // "" for none
  std::vector<std::string> candidates;
};

class SearchPathTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchPathTest, Candidates) {
  const SearchCase& c = GetParam();
  // The default path is static and shared by all search path objects, so it is set for each row
  // and cleared again at the end of the test; otherwise it would reach later tests.
  NiFileSearchPath::SetDefaultPath(c.defaultPath);
  NiFileSearchPath path;
  path.SetReferencePath(c.reference);
  path.SetBasePath(c.base);
  // The second round shows that Reset starts the same sequence again from its first candidate.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> got;
    char buffer[NI_MAX_PATH];
    while (path.GetNextSearchPath(buffer, sizeof buffer)) got.push_back(buffer);
    EXPECT_EQ(got, c.candidates) << "round " << round;
    path.Reset();
  }
  NiFileSearchPath::SetDefaultPath(nullptr);
}

// The order is the reference as given, its file name alone, the base file's folder with the
// reference, that folder with the file name, and last the default folder with the file name.
// Candidates are not made unique: in DefaultFolderLast neither path has a folder, so the first
// four are all wall.dds.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchPathTest,
    ::testing::Values(
        SearchCase{"SceneFolder",
                   "textures\\wall.dds",
                   "C:\\game\\models\\house.nif",
                   "",
                   {"textures\\wall.dds", "wall.dds", "C:\\game\\models\\textures\\wall.dds",
                    "C:\\game\\models\\wall.dds"}},
        SearchCase{
            "SlashesStandardized",
            "textures/wall.dds",
            "models/house.nif",
            "",
            {"textures\\wall.dds", "wall.dds", "models\\textures\\wall.dds", "models\\wall.dds"}},
        SearchCase{"DefaultFolderLast",
                   "wall.dds",
                   "house.nif",
                   "Textures",
                   {"wall.dds", "wall.dds", "wall.dds", "wall.dds", "Textures\\wall.dds"}},
        SearchCase{"NoExtension", "a\\b", "m\\x.nif", "", {"a\\b", "b", "m\\a\\b", "m\\b"}},
        SearchCase{"NothingSet", "", "", "", {"", "", "", ""}}),
    CaseName());

TEST(SearchPath, TooSmallABufferGivesNoCandidate) {
  NiFileSearchPath path;
  path.SetReferencePath("textures\\wall.dds");
  char small[4];
  // Even the shortest candidate, wall.dds, needs 9 bytes with its terminator, so nothing fits in 4
  // and the search ends with false.
  EXPECT_FALSE(path.GetNextSearchPath(small, sizeof small));
  EXPECT_FALSE(path.GetNextSearchPath(nullptr, 10));
}

TEST(SearchPath, ACandidateTooLongForTheBufferGivesWayToTheNext) {
  NiFileSearchPath path;
  path.SetReferencePath("textures\\wall.dds");
  path.SetBasePath("m\\x.nif");
  // With the terminator the four candidates need 18, 9, 20 and 11 bytes, so only the second and
  // fourth fit in 12. The loop shows that a candidate that is too long is passed over and does not
  // end the search.
  char buffer[12];
  std::vector<std::string> got;
  while (path.GetNextSearchPath(buffer, sizeof buffer)) got.push_back(buffer);
  EXPECT_EQ(got, (std::vector<std::string>{"wall.dds", "m\\wall.dds"}));
}

// Sizes in bytes; freeSpace is what is still unused in the current capacity, so the shortfall is
// request minus freeSpace.
struct GrowthCase {
  const char* name;
  uint64_t capacity, request, freeSpace, grown;
};

class MemStreamGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(MemStreamGrowthTest, NewCapacity) {
  const GrowthCase& c = GetParam();
  EXPECT_EQ(NiMemStream::GrowCapacity(c.capacity, c.request, c.freeSpace), c.grown);
}

constexpr uint64_t kMiB = 1u << 20;
// Doubles lacks 76 bytes and goes from 1,024 to 2,048. ExactlyTheShortfall lacks 8,976, more than
// doubling would add, so it gets 1,024 + 8,976 = 10,000. StepLimit lacks 1 MiB at 64 MiB and grows
// by only 32 MiB. BigShortfallDoubles lacks 40 MiB, which that step would not cover, so it doubles
// to 128 MiB.
INSTANTIATE_TEST_SUITE_P(
    Table, MemStreamGrowthTest,
    ::testing::Values(GrowthCase{"Doubles", 1024, 100, 24, 2048},
                      GrowthCase{"ExactlyTheShortfall", 1024, 10000, 1024, 10000},
                      GrowthCase{"StepLimit", 64 * kMiB, kMiB + 10, 10, 96 * kMiB},
                      GrowthCase{"BigShortfallDoubles", 64 * kMiB, 40 * kMiB, 0, 128 * kMiB}),
    CaseName());

TEST(MemStream, WritesGrowAndDetachKeepsTheBytes) {
  NiMemStream s;
  std::vector<uint8_t> bytes(1100);
  // Multiplying by 7 gives 256 different values before the pattern repeats, so bytes lost or
  // shifted when the block grows would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  EXPECT_EQ(s.Write(bytes.data(), 1000), 1000u);
  EXPECT_EQ(s.GetCapacity(), 1024u);
  // Only 24 of the 1,024 bytes are free, so this write makes the block grow and the first 1,000
  // bytes must be carried over.
  EXPECT_EQ(s.Write(bytes.data() + 1000, 100), 100u);
  EXPECT_EQ(s.GetCapacity(), 2048u);
  EXPECT_EQ(s.GetSize(), 1100u);
  uint32_t size = 0;
  // Detach hands the block to the caller, who must release it with NiMemFree, as below.
  uint8_t* taken = s.Detach(&size);
  ASSERT_EQ(size, 1100u);
  EXPECT_EQ(std::vector<uint8_t>(taken, taken + size), bytes);
  NiMemFree(taken);

  NiMemStream big;
  std::vector<uint8_t> many(10000);
  EXPECT_EQ(big.Write(many.data(), 10000), 10000u);
  EXPECT_EQ(big.GetCapacity(), 10000u);

  const uint8_t four[4] = {1, 2, 3, 4};
  // A stream built over given bytes only reads: asking for 10 returns the 4 that exist, and a
  // write stores nothing and returns 0.
  NiMemStream readOnly(four, 4);
  uint8_t out[10];
  EXPECT_EQ(readOnly.Read(out, 10), 4u);
  EXPECT_EQ(readOnly.Write(four, 4), 0u);
}

TEST(MemStream, SeeksStayInsideTheAllocatedBlock) {
  const uint8_t bytes[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  NiMemStream s(bytes, sizeof bytes);
  s.SeekRelative(8);  // exactly the capacity: ignored
  EXPECT_EQ(s.GetPosition(), 0u);
  s.SeekRelative(-1);  // before the start: ignored
  EXPECT_EQ(s.GetPosition(), 0u);
  s.SeekRelative(7);
  EXPECT_EQ(s.GetPosition(), 7u);
  uint8_t b = 0;
  EXPECT_EQ(s.Read(&b, 1), 1u);
  EXPECT_EQ(b, 17);
  // Reading the last byte left the position at 8, the end, so going back 8 lands exactly on the
  // start.
  s.SeekRelative(-8);
  EXPECT_EQ(s.GetPosition(), 0u);
  // The two ignored seeks did not put the stream into a failed state.
  EXPECT_TRUE(s.IsGood());

  // Writing: the block is 1,024 bytes after the first write; a move past the
  // data but inside the block is taken and the gap reads back as zeros.
  NiMemStream w;
  EXPECT_EQ(w.Write("ab", 2), 2u);
  // From position 2 this would land on 1,024, which is the capacity itself, so the position stays
  // at 2.
  w.SeekRelative(1022);
  EXPECT_EQ(w.GetPosition(), 2u);
  w.SeekRelative(4);
  // The z lands at position 6, so the size becomes 7 and bytes 2 to 5 are the gap.
  EXPECT_EQ(w.Write("z", 1), 1u);
  EXPECT_EQ(w.GetSize(), 7u);
  // The length is given on both sides because the text holds zero bytes, at which a plain C string
  // would stop.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.GetData()), 7),
            std::string("ab\0\0\0\0z", 7));
  EXPECT_EQ(w.GetBytesLeft(), 0u);
}

TEST(MemStream, EndianSwapTurnsEachComponentOnReadAndWrite) {
  const uint8_t bytes[10] = {0x01, 0x02, 0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
  NiMemStream r(bytes, sizeof bytes);
  r.SetEndianSwap(true);
  uint16_t half = 0;
  ASSERT_TRUE(ReadUInt16(r, &half));
  EXPECT_EQ(half, 0x0102);
  uint32_t words[2] = {};
  // Each 32-bit value is turned on its own; turning all 8 bytes as one run would also swap the two
  // values with each other.
  ASSERT_TRUE(ReadUInt32Array(r, words, 2));
  EXPECT_EQ(words[0], 0x11121314u);
  EXPECT_EQ(words[1], 0x21222324u);
  EXPECT_FALSE(ReadUInt16(r, &half));  // nothing left

  NiMemStream plain(bytes, sizeof bytes);
  ASSERT_TRUE(ReadUInt16(plain, &half));
  EXPECT_EQ(half, 0x0201);
  EXPECT_FALSE(ReadUInt32Array(plain, words, 3));  // 12 bytes asked, 8 left
  // Reading zero values succeeds, even straight after a refused read.
  EXPECT_TRUE(ReadUInt32Array(plain, words, 0));

  // Writes swap a copy: the caller's values stay as they were.
  NiMemStream w;
  w.SetEndianSwap(true);
  const uint32_t sizes[2] = {2, 4};
  uint8_t mixed[6] = {1, 2, 3, 4, 5, 6};
  // The sizes 2 and 4 describe the 6 bytes as one 16-bit and one 32-bit component, so 1 2 | 3 4 5
  // 6 is stored as 2 1 | 6 5 4 3.
  EXPECT_EQ(w.Write(mixed, 6, sizes, 2), 6u);
  EXPECT_EQ(mixed[0], 1);
  const uint8_t expected[6] = {2, 1, 6, 5, 4, 3};
  EXPECT_EQ(std::vector<uint8_t>(w.GetData(), w.GetData() + 6),
            std::vector<uint8_t>(expected, expected + 6));
  // The swap can be switched between writes: the next 6 bytes go in unchanged after the swapped
  // ones.
  w.SetEndianSwap(false);
  EXPECT_EQ(w.Write(mixed, 6, sizes, 2), 6u);
  EXPECT_EQ(std::vector<uint8_t>(w.GetData() + 6, w.GetData() + 12),
            std::vector<uint8_t>(mixed, mixed + 6));
}

}  // namespace
