// The GPU program cache: lookups, failures, the semantic tables, pruning,
// and the cache file written, read back, refused, rewritten and appended to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/support/ni_gpu_program_cache.h"
#include "engine/core/ni_binary_stream.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tests/support/temp_data_root.h"

namespace {

// A program is its variables; its bytes are the variable count and names.
class TestProgram : public NiGPUProgram {
 public:
  explicit TestProgram(std::vector<std::string> variables) : variables_(std::move(variables)) {}
  uint32_t GetVariableCount() const override { return uint32_t(variables_.size()); }
  const char* GetVariableName(uint32_t i) const override { return variables_[i].c_str(); }
  // GetVariableName hands out pointers into these strings, so such a pointer is good only while
  // the program lives and the vector is unchanged.
  std::vector<std::string> variables_;
};

// A cache with its own tiny program format. The base class does the file and lookup work and calls
// back here to name the platform and language and to write or read one program's bytes.
class TestCache : public NiGPUProgramCache {
 public:
  TestCache(uint32_t key, bool autoWrite, const char* platform = "DX9",
            const char* profile = "vs_2_0")
      : NiGPUProgramCache(key, autoWrite, false), platform_(platform) {
    m_kFileName = "programs.cache";
    SetWorkingDirectory("Shaders\\Generated");
    m_kShaderProfile = profile;
  }
  const char* GetShaderLanguage() const override { return "hlsl"; }
  const char* GetPlatformName() const override { return platform_; }
  NiGPUProgram* GenerateProgram(const NiFixedString& name, const char* source,
                                const NiMaterialResourceSet& resources) override {
    // A locked cache or an empty source records the name as failed, so a later lookup can tell
    // "tried and failed" from "never seen".
    if (IsLocked() || !source || !*source) {
      SetProgramFailed(name);
      return nullptr;
    }
    std::vector<std::string> vars;
    // Cuts the source at single spaces: "a b" gives "a", then steps past the space and gives "b",
    // whose end is the terminator that stops the loop. Two spaces in a row would give an empty
    // name.
    for (const char* at = source; *at;) {
      const char* end = std::strchr(at, ' ');
      vars.emplace_back(at, end ? size_t(end - at) : std::strlen(at));
      at = end ? end + 1 : at + std::strlen(at);
    }
    NiGPUProgram* p = new TestProgram(vars);
    // The tests drop the returned raw pointer, so the cache's own hold on the program is what
    // keeps it alive.
    CacheProgram(name, p, resources);
    return p;
  }
  // Writes the count and then each name. ReadProgramData must take them in the same order, since
  // nothing in the bytes marks which field is which.
  bool WriteProgramData(NiBinaryStream& s, NiGPUProgram* program) override {
    if (!s.WriteValue(program->GetVariableCount())) return false;
    for (uint32_t i = 0; i < program->GetVariableCount(); ++i)
      if (!WriteText(s, program->GetVariableName(i))) return false;
    return true;
  }
  bool ReadProgramData(NiBinaryStream& s, const NiFixedString&, NiGPUProgramPtr& program,
                       bool skip) override {
    uint32_t n = 0;
    // The limit of 64 keeps a damaged count from driving a long run of reads; the sources used
    // here name two variables at most.
    if (!s.ReadValue(n) || n > 64) return false;
    std::vector<std::string> vars;
    for (uint32_t i = 0; i < n; ++i) {
      NiFixedString v;
      if (!ReadText(s, v)) return false;
      // A null fixed string becomes an empty name, because building a std::string from a null
      // pointer is undefined.
      vars.emplace_back(v.c_str() ? v.c_str() : "");
    }
    // A skipped program is still read to its end, which leaves the stream at whatever follows it
    // in the record; only the object is not made.
    if (!skip) program = new TestProgram(vars);
    return true;
  }
  // Held as a bare pointer, so the text must outlive the cache. The tests pass string literals.
  const char* platform_;
};

// Builds a resource whose fields differ from one another, so a swapped or dropped field shows
// after a round trip. With n = 2 the number at index 3 is 4, which the save and load test looks
// for.
NiMaterialResourcePtr Resource(const char* variable, uint32_t n) {
  NiMaterialResourcePtr r = new NiMaterialResource;
  r->m_akText[0] = "Float4";
  r->m_akText[1] = "Semantic";
  r->m_akText[2] = "Label";
  r->m_akText[3] = variable;
  r->m_akText[4] = "";
  r->m_auiNumber[0] = n;
  r->m_auiNumber[3] = n * 2;
  return r;
}

// Runs each test in a data root of its own, with the engine started, and checks that no engine
// object outlives it.
class GpuProgramCacheTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    // Counted before NiInit and compared after NiShutdown, so objects that the engine makes at
    // start and does not release count as leaks too. Pointers local to a test are gone by then.
    live_ = NiRefObject::GetTotalObjectCount();
    NiInit(nullptr);
  }
  void TearDown() override {
    NiShutdown();
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), live_) << "engine objects leaked";
    TempDataRootTest::TearDown();
  }
  static constexpr const char* kFile = "Shaders/Generated/programs.cache";
  uint32_t live_ = 0;
};

TEST_F(GpuProgramCacheTest, SaveAndLoadGiveTheSameProgramsResourcesAndFailures) {
  {
    // The inner scope destroys the writing cache, so what the second one returns can have come
    // only from the file.
    NiPointer<TestCache> cache = new TestCache(7, false);
    EXPECT_FALSE(cache->Load()) << "no file yet";
    cache->GenerateProgram("Skin", "a b", {Resource("a", 1), Resource("b", 2)});
    cache->GenerateProgram("Plain", "c", {Resource("c", 3)});
    cache->SetProgramFailed("Broken");
    ASSERT_TRUE(cache->Save());
  }
  NiPointer<TestCache> cache = new TestCache(7, false);
  ASSERT_TRUE(cache->Load());
  EXPECT_TRUE(cache->IsLoaded());
  EXPECT_EQ(cache->GetProgramCount(), 2u);
  NiMaterialResourceSet got;
  // Starts true so that the successful lookup has to clear it.
  bool failed = true;
  NiGPUProgram* p = cache->RetrieveProgram("Skin", got, failed);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(p->GetVariableCount(), 2u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_STREQ(got[0]->GetVariable(), "a") << "resources keep their order";
  EXPECT_STREQ(got[1]->GetVariable(), "b");
  EXPECT_EQ(got[1]->m_auiNumber[3], 4u);
  EXPECT_STREQ(got[0]->m_akText[0], "Float4");
  // Both lookups below give null, and only the flag tells them apart: true for a recorded failure,
  // false for a name the cache does not know.
  EXPECT_EQ(cache->RetrieveProgram("Broken", got, failed), nullptr);
  EXPECT_TRUE(failed);
  EXPECT_EQ(cache->RetrieveProgram("Unknown", got, failed), nullptr);
  EXPECT_FALSE(failed);
  EXPECT_EQ(got.size(), 2u) << "a miss appends nothing";
}

TEST_F(GpuProgramCacheTest, FileLayout) {
  {
    NiPointer<TestCache> cache = new TestCache(0x01020304, false);
    cache->SetProgramFailed("F");
    ASSERT_TRUE(cache->Save());
  }
  const std::string bytes = Get(kFile);
  // The lengths are given by hand because the text holds zero bytes, at which a plain literal
  // would be cut. This one is 23 characters and the terminator.
  std::string want("NiGPUProgram Cache File\0", 24);
  want += std::string("\x01\x06\0\0\0", 5);
  // Texts are stored as a four-byte little-endian length that counts the terminator, then the
  // characters: "DX9" has length 4.
  want += std::string("\x04\0\0\0DX9\0", 8);
  want += std::string("\x05\0\0\0hlsl\0", 9);
  want += std::string("\x07\0\0\0vs_2_0\0", 11);
  // Records start here, at offset 24 + 5 + 8 + 9 + 11 = 57. The first field is the cache's key,
  // low byte first.
  want += std::string("\x04\x03\x02\x01", 4);
  // The name "F" with length 2, then a byte of 1 that marks a failure. A failed entry ends there,
  // with no program or resources.
  want += std::string("\x02\0\0\0F\0\x01", 7);
  EXPECT_EQ(bytes, want);
}

TEST_F(GpuProgramCacheTest, StaleRecordsAreSkippedAndTheFileRewritten) {
  {
    NiPointer<TestCache> old = new TestCache(1, false);
    old->GenerateProgram("Old", "x", {});
    ASSERT_TRUE(old->Save());
  }
  const size_t before = Get(kFile).size();
  NiPointer<TestCache> cache = new TestCache(2, false);
  // Load succeeds although the only record has key 1 and this cache has key 2: the header is good,
  // so the file counts as loaded with nothing in it.
  ASSERT_TRUE(cache->Load());
  EXPECT_EQ(cache->GetProgramCount(), 0u);
  EXPECT_LT(Get(kFile).size(), before) << "the stale record is gone";
  EXPECT_EQ(Get(kFile).find("Old"), std::string::npos);
}

TEST_F(GpuProgramCacheTest, AutoWriteAppendsAndTheFirstRecordWins) {
  {
    NiPointer<TestCache> cache = new TestCache(3, true);
    // Appending needs the folder to exist. Load makes it even when it finds no file, so the first
    // Load must come before the automatic writes below.
    EXPECT_FALSE(cache->AppendEntryToFile(nullptr, "X")) << "no folder before the first load";
    EXPECT_FALSE(cache->Load()) << "no file, but the folder is made";
    cache->SetProgramFailed("Bad");  // makes the file: recorded twice
    cache->GenerateProgram("P", "one", {Resource("one", 1)});
  }
  {
    // This cache does not call Load, so it has no knowledge of the P already in the file. The
    // folder is there from the block above.
    NiPointer<TestCache> again = new TestCache(3, true);
    again->GenerateProgram("P", "two", {});  // a second record of the same name
  }
  NiPointer<TestCache> cache = new TestCache(3, false);
  ASSERT_TRUE(cache->Load());
  NiMaterialResourceSet got;
  bool failed = false;
  NiGPUProgram* p = cache->RetrieveProgram("P", got, failed);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->GetVariableName(0), "one");
  // One resource, from the first record. The later record, which has none, neither replaces the
  // first nor adds to it.
  EXPECT_EQ(got.size(), 1u);
  cache->RetrieveProgram("Bad", got, failed);
  EXPECT_TRUE(failed);
}

struct RefusalCase {
  const char* name;
  const char* platform;  // of the reading cache
  const char* profile;
  // A plain function pointer, so the table can name the helpers below directly.
  std::string (*change)(std::string);  // applied to a good file
  bool rewritten;
};

class GpuProgramCacheRefusalTest : public GpuProgramCacheTest,
                                   public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GpuProgramCacheRefusalTest, IsNotLoaded) {
  const RefusalCase& c = GetParam();
  {
    NiPointer<TestCache> cache = new TestCache(5, false);
    cache->GenerateProgram("P", "v", {});
    ASSERT_TRUE(cache->Save());
  }
  const std::string bad = c.change(Get(kFile));
  Put(kFile, bad);
  // The key is 5 again, so a refusal comes from the platform, the profile or the changed bytes,
  // not from a stale key.
  NiPointer<TestCache> cache = new TestCache(5, false, c.platform, c.profile);
  EXPECT_FALSE(cache->Load());
  EXPECT_FALSE(cache->IsLoaded());
  // Works in both directions: a row with false also demands that the refused file is left byte for
  // byte as it was.
  EXPECT_EQ(Get(kFile) != bad, c.rewritten);
}

std::string Same(std::string s) { return s; }
std::string Version5(std::string s) {
  // Offset 25 follows the 24-byte title and one more byte. It is the low byte of the four-byte
  // value that FileLayout expects to be 6.
  s[25] = 5;
  return s;
}
std::string OtherHeader(std::string s) {
  s[0] = 'X';
  return s;
}
// Leaves a single byte of the four-byte resource count, so the record breaks off inside its last
// field.
std::string CutRecord(std::string s) { return s.substr(0, s.size() - 3); }
std::string HugeCount(std::string s) {
  // The resource count is the record's last four bytes.
  s.replace(s.size() - 4, 4, "\xFF\xFF\xFF\x7F");
  return s;
}
std::string LongText(std::string s) {
  // The record starts at 57 and its key takes four bytes, so the length is at 61. The new value is
  // 0x0201, or 513, where "P" and its terminator need 2.
  s.replace(57 + 4, 4, std::string("\x01\x02\0\0", 4));  // the first record's name length
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GpuProgramCacheRefusalTest,
    ::testing::Values(RefusalCase{"OtherPlatform", "D3D10", "vs_2_0", Same, false},
                      RefusalCase{"OtherProfile", "DX9", "ps_2_0", Same, false},
                      RefusalCase{"OldVersionIsRewritten", "DX9", "vs_2_0", Version5, true},
                      RefusalCase{"OtherHeader", "DX9", "vs_2_0", OtherHeader, false},
                      RefusalCase{"CutRecord", "DX9", "vs_2_0", CutRecord, false},
                      RefusalCase{"ResourceCountPastTheData", "DX9", "vs_2_0", HugeCount, false},
                      RefusalCase{"TextPastTheBuffer", "DX9", "vs_2_0", LongText, false}),
    CaseName());

TEST_F(GpuProgramCacheTest, HeaderComparesIgnoreCase) {
  {
    // Written in the other case for both platform and profile, then read by a cache with the
    // default spellings.
    NiPointer<TestCache> cache = new TestCache(5, false, "dx9", "VS_2_0");
    cache->GenerateProgram("P", "v", {});
    ASSERT_TRUE(cache->Save());
  }
  NiPointer<TestCache> cache = new TestCache(5, false);
  EXPECT_TRUE(cache->Load());
}

TEST_F(GpuProgramCacheTest, WorkingDirectory) {
  NiPointer<TestCache> cache = new TestCache(1, false);
  cache->GenerateProgram("P", "v", {});
  EXPECT_STREQ(cache->GetFilePath(), "Shaders\\Generated\\programs.cache");
  // Slashes and backslashes name the same folder, so this is no change and the cached program
  // stays.
  EXPECT_TRUE(cache->SetWorkingDirectory("Shaders/Generated"));
  EXPECT_EQ(cache->GetProgramCount(), 1u) << "the same folder changes nothing";
  EXPECT_FALSE(cache->SetWorkingDirectory("/etc")) << "an absolute folder is not a data name";
  EXPECT_EQ(cache->GetProgramCount(), 1u);
  EXPECT_TRUE(cache->SetWorkingDirectory("Other"));
  EXPECT_EQ(cache->GetProgramCount(), 0u) << "another folder empties the cache";
  EXPECT_FALSE(cache->IsLoaded());
  EXPECT_TRUE(cache->EnsureWorkingDirectory());
  EXPECT_TRUE(Exists("Other"));
  // A null folder is accepted and leaves the cache without a file path, so Load has nothing to
  // open.
  EXPECT_TRUE(cache->SetWorkingDirectory(nullptr));
  EXPECT_EQ(cache->GetFilePath().c_str(), nullptr);
  EXPECT_FALSE(cache->Load());
}

struct SemanticCase {
  const char* name;
  const char* semantic;
  const char* upper;
  uint32_t index;
};

class GpuProgramSemanticTest : public ::testing::TestWithParam<SemanticCase> {};

TEST_P(GpuProgramSemanticTest, NameAndIndex) {
  NiInit(nullptr);
  {
    // The inner scope releases the cache before NiShutdown, as this suite does not use the fixture
    // that starts and stops the engine.
    NiPointer<TestCache> cache = new TestCache(1, false);
    EXPECT_STREQ(cache->GetSemanticName(GetParam().semantic), GetParam().upper);
    EXPECT_EQ(cache->GetSemanticIndex(GetParam().semantic), GetParam().index);
    EXPECT_EQ(cache->GetMaxSemanticIndex(), 13u);
  }
  NiShutdown();
}

// Lookup is by exact case. An unknown or null semantic falls back to TEXCOORD with index 6, which
// differs from the 5 that "TexCoord" itself gives.
INSTANTIATE_TEST_SUITE_P(Table, GpuProgramSemanticTest,
                         ::testing::Values(SemanticCase{"Position", "Position", "POSITION", 0},
                                           SemanticCase{"TexCoord", "TexCoord", "TEXCOORD", 5},
                                           SemanticCase{"PositionT", "PositionT", "POSITIONT", 9},
                                           SemanticCase{"Fog", "Fog", "FOG", 11},
                                           SemanticCase{"Sample", "Sample", "SAMPLE", 13},
                                           SemanticCase{"LowerCaseIsUnknown", "position",
                                                        "TEXCOORD", 6},
                                           SemanticCase{"Null", nullptr, "TEXCOORD", 6}),
                         CaseName());

TEST_F(GpuProgramCacheTest, PruneKeepsDeclaredVariablesInOrder) {
  NiPointer<TestProgram> program = new TestProgram({"b", "d"});
  // Of the five entries, "a" is not declared by the program, the null entry is dropped, and "B"
  // goes because names are compared with case.
  NiMaterialResourceSet set = {Resource("a", 0), Resource("b", 1), nullptr, Resource("d", 2),
                               Resource("B", 3)};
  NiPointer<TestCache> cache = new TestCache(1, false);
  EXPECT_TRUE(cache->PruneResources(program.Get(), set));
  ASSERT_EQ(set.size(), 2u);
  EXPECT_STREQ(set[0]->GetVariable(), "b");
  EXPECT_STREQ(set[1]->GetVariable(), "d");
}

}  // namespace
