// The scene-file search path's candidates, and the memory stream's growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_memory.h"
#include "engine/core/ni_search_path.h"
#include "tests/support/case_names.h"

namespace {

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
  NiFileSearchPath::SetDefaultPath(c.defaultPath);
  NiFileSearchPath path;
  path.SetReferencePath(c.reference);
  path.SetBasePath(c.base);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> got;
    char buffer[NI_MAX_PATH];
    while (path.GetNextSearchPath(buffer, sizeof buffer)) got.push_back(buffer);
    EXPECT_EQ(got, c.candidates) << "round " << round;
    path.Reset();
  }
  NiFileSearchPath::SetDefaultPath(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchPathTest,
    ::testing::Values(
        SearchCase{"SceneFolder",
                   "textures\\wall.dds",
                   "C:\\game\\models\\house.nif",
                   "",
                   {"textures\\wall.dds", "wall.dds", "C:\\game\\models\\textures\\wall.dds",
                    "C:\\game\\models\\wall.dds"}},
        SearchCase{"SlashesStandardized",
                   "textures/wall.dds",
                   "models/house.nif",
                   "",
                   {"textures\\wall.dds", "wall.dds", "models\\textures\\wall.dds",
                    "models\\wall.dds"}},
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
  EXPECT_FALSE(path.GetNextSearchPath(small, sizeof small));
  EXPECT_FALSE(path.GetNextSearchPath(nullptr, 10));
}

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
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  EXPECT_EQ(s.Write(bytes.data(), 1000), 1000u);
  EXPECT_EQ(s.GetCapacity(), 1024u);
  EXPECT_EQ(s.Write(bytes.data() + 1000, 100), 100u);
  EXPECT_EQ(s.GetCapacity(), 2048u);
  EXPECT_EQ(s.GetSize(), 1100u);
  uint32_t size = 0;
  uint8_t* taken = s.Detach(&size);
  ASSERT_EQ(size, 1100u);
  EXPECT_EQ(std::vector<uint8_t>(taken, taken + size), bytes);
  NiMemFree(taken);

  NiMemStream big;
  std::vector<uint8_t> many(10000);
  EXPECT_EQ(big.Write(many.data(), 10000), 10000u);
  EXPECT_EQ(big.GetCapacity(), 10000u);

  const uint8_t four[4] = {1, 2, 3, 4};
  NiMemStream readOnly(four, 4);
  uint8_t out[10];
  EXPECT_EQ(readOnly.Read(out, 10), 4u);
  EXPECT_EQ(readOnly.Write(four, 4), 0u);
}

}  // namespace
