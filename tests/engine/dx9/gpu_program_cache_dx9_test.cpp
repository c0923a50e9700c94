// The renderer's program cache: accepted profiles, compiling a generated
// program, the source dump, the cache file's program records and a broken
// cache file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dx9/ni_dx9_gpu_program_cache.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/program_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using dx9_test::ProgramTest;
using Cache = NiDX9GPUProgramCache;

// The accepted list is compared in order, best profile first; an empty list means the profile is
// not taken at all.
struct ProfileCase {
  const char* name;
  Cache::ProgramType type;
  const char* profile;
  std::vector<std::string> accepted;
};
class CacheProfileTest : public EngineTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(CacheProfileTest, AcceptsTheTablesProfilesBestFirst) {
  const ProfileCase& c = GetParam();
  // The four flags are, in order, writing the file automatically, dumping the source, locking the
  // cache and loading the file at once. All are off here, since only the profile list is asked
  // for.
  NiPointer<Cache> cache =
      new Cache(1, nullptr, c.type, c.profile, "M", false, false, false, false);
  std::vector<std::string> got;
  for (const NiFixedString& p : cache->GetValidProfiles()) got.emplace_back(p.c_str());
  EXPECT_EQ(got, c.accepted);
}

// Capitals in the requested profile are matched and come back in lower case. The list is not
// simply every lower profile: ps_3_0 falls back to ps_2_a and leaves out ps_2_b. A profile of the
// other program type, or one the table lacks, gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Table, CacheProfileTest,
    ::testing::Values(
        ProfileCase{"Vs11", Cache::PROGRAM_VERTEX, "vs_1_1", {"vs_1_1"}},
        ProfileCase{
            "Vs30", Cache::PROGRAM_VERTEX, "vs_3_0", {"vs_3_0", "vs_2_a", "vs_2_0", "vs_1_1"}},
        ProfileCase{"Ps20Capitals",
                    Cache::PROGRAM_PIXEL,
                    "PS_2_0",
                    {"ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
        ProfileCase{"Ps2b",
                    Cache::PROGRAM_PIXEL,
                    "ps_2_b",
                    {"ps_2_b", "ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
        ProfileCase{"Ps30",
                    Cache::PROGRAM_PIXEL,
                    "ps_3_0",
                    {"ps_3_0", "ps_2_a", "ps_2_0", "ps_1_4", "ps_1_3", "ps_1_2", "ps_1_1"}},
        ProfileCase{"PixelProfileOnAVertexCache", Cache::PROGRAM_VERTEX, "ps_2_0", {}},
        ProfileCase{"OutsideTheTable", Cache::PROGRAM_PIXEL, "ps_4_0", {}}),
    CaseName());

// The cache compiles the entry point Main, so this source compiles, while the tests that want a
// failure pass one that only has Other.
constexpr const char* kSource =
    "float4 Tint;\n"
    "float4 Main(float4 p : POSITION) : POSITION { return p * Tint; }\n";

NiMaterialResourceSet Uniforms(std::initializer_list<const char*> variables) {
  NiMaterialResourceSet set;
  for (const char* v : variables) {
    NiMaterialResourcePtr r = new NiMaterialResource;
    // Text slot 3 holds the variable name, the one that GetVariable gives back in the tests below.
    r->m_akText[3] = v;
    set.push_back(r);
  }
  return set;
}

// Make builds a vertex cache for material M in the folder Caches, so caches made one after another
// share a file. Compiles reads a running total from the device's call record, so tests compare it
// with an earlier reading.
class DX9CacheTest : public ProgramTest {
 protected:
  NiPointer<Cache> Make(bool autoWrite, bool writeSource, uint32_t version = 1,
                        bool loadNow = false) {
    return new Cache(version, "Caches", Cache::PROGRAM_VERTEX, "vs_2_0", "M", autoWrite,
                     writeSource, false, loadNow);
  }
  uint64_t Compiles() const { return plat::gpu::record::CallCount(*Device(), "CompileProgram"); }
};

TEST_F(DX9CacheTest, NamesItsFileAfterMaterialProfileAndPlatform) {
  NiPointer<Cache> cache = Make(false, false);
  // The name is put together from the material M, the profile vs_2_0 and the platform DX9, joined
  // by underscores.
  EXPECT_STREQ(cache->GetFileName().c_str(), "M_vs_2_0_DX9.cache");
  EXPECT_STREQ(cache->GetPlatformName(), "DX9");
  EXPECT_STREQ(cache->GetShaderLanguage(), "hlsl");
}

TEST_F(DX9CacheTest, AGeneratedProgramIsCachedWithTheResourcesItUses) {
  NiPointer<Cache> cache = Make(false, false);
  // Two resources are offered but the source only uses Tint, so the set stored with the program
  // must come back with one entry.
  NiGPUProgram* p = cache->GenerateProgram("P", kSource, Uniforms({"Tint", "Unused"}));
  ASSERT_NE(p, nullptr);
  auto* hlsl = dynamic_cast<NiD3DHLSLVertexShader*>(p);
  ASSERT_NE(hlsl, nullptr);
  EXPECT_STREQ(hlsl->GetEntryPoint(), "Main");
  EXPECT_STREQ(hlsl->GetTarget(), "vs_2_0");
  // The program carries its dump's name even when no dump is written. The -V marks a vertex
  // program; a pixel program gets -P.
  EXPECT_STREQ(hlsl->GetProgramFileName(), "Caches\\M\\P-V.hlsl");
  NiMaterialResourceSet got;
  // Starts as true so that the false seen below must have been set by RetrieveProgram.
  bool failed = true;
  EXPECT_EQ(cache->RetrieveProgram("P", got, failed), p);
  EXPECT_FALSE(failed);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_STREQ(got[0]->GetVariable().c_str(), "Tint");
  EXPECT_FALSE(Exists("Caches/M/P-V.hlsl")) << "no dump unless asked";
}

TEST_F(DX9CacheTest, TheSourceIsDumpedBesideTheMaterialWithTheLineDirectiveFirst) {
  NiPointer<Cache> cache =
      new Cache(1, "Caches", Cache::PROGRAM_PIXEL, "ps_2_0", "M", false, true, false, false);
  const char* pixel = "float4 Main() : COLOR { return 1; }\n";
  ASSERT_NE(cache->GenerateProgram("Glow", pixel, {}), nullptr);
  EXPECT_EQ(Get("Caches/M/Glow-P.hlsl"),
            std::string("#line 2 \"Caches\\M\\Glow-P.hlsl\"\n") + pixel);
}

TEST_F(DX9CacheTest, ADumpNeverLeavesTheCachesFolder) {
  NiPointer<Cache> cache = Make(false, true);
  // This path begins with the right folder and then climbs out of it, so comparing the start of
  // the path is not enough.
  EXPECT_FALSE(cache->WriteProgramSource("Caches\\..\\..\\escape.hlsl", "x"));
  EXPECT_FALSE(cache->WriteProgramSource("Elsewhere\\x.hlsl", "x"));
  EXPECT_TRUE(LogMentions("is outside 'Caches'"));
  // A refused path must not leave even its folder behind, whereas the accepted one below has its
  // missing folders made.
  EXPECT_FALSE(Exists("Elsewhere"));
  EXPECT_TRUE(cache->WriteProgramSource("Caches\\deep\\er\\x.hlsl", "text"));
  EXPECT_EQ(Get("Caches/deep/er/x.hlsl"), "text");
}

TEST_F(DX9CacheTest, AFailedCompileLeavesNoEntryAndIsNeverTriedAgain) {
  NiPointer<Cache> cache = Make(false, false);
  const uint64_t before = Compiles();
  // The source has no Main, so the compile runs once and fails. The program count stays 0, yet the
  // name is remembered as failed.
  EXPECT_EQ(cache->GenerateProgram("Bad", "float4 Other() : POSITION { return 0; }", {}), nullptr);
  EXPECT_EQ(Compiles(), before + 1);
  EXPECT_EQ(cache->GetProgramCount(), 0u);
  NiMaterialResourceSet got;
  bool failed = false;
  EXPECT_EQ(cache->RetrieveProgram("Bad", got, failed), nullptr);
  EXPECT_TRUE(failed);
  // The source is good this time, but the failure is kept by name, so the answer is null without
  // another compile.
  EXPECT_EQ(cache->GenerateProgram("Bad", kSource, {}), nullptr);
  EXPECT_EQ(Compiles(), before + 1);
}

TEST_F(DX9CacheTest, AFailureIsWrittenToTheFileAndStaysFailedAfterALoad) {
  {
    // Automatic writing is on, so the failure reaches the file. The block ends this cache before
    // the next one loads that file.
    NiPointer<Cache> cache = Make(true, false);
    EXPECT_EQ(cache->GenerateProgram("Bad", "float4 Other() : POSITION { return 0; }", {}),
              nullptr);
  }
  NiPointer<Cache> again = Make(false, false, 1, true);
  ASSERT_TRUE(again->IsLoaded());
  const uint64_t before = Compiles();
  // Again a good source under the failed name: an unchanged compile count shows that the loaded
  // failure, and not a fresh one, gave the null.
  EXPECT_EQ(again->GenerateProgram("Bad", kSource, {}), nullptr);
  EXPECT_EQ(Compiles(), before) << "the failure came back from the file";
}

TEST_F(DX9CacheTest, ALockedCacheCompilesNothing) {
  NiPointer<Cache> cache =
      new Cache(1, "Caches", Cache::PROGRAM_VERTEX, "vs_2_0", "M", false, false, true, false);
  EXPECT_EQ(cache->GenerateProgram("P", kSource, {}), nullptr);
  // A refusal by a locked cache is not recorded as a failure of the program, so the name is not
  // marked as failed.
  EXPECT_EQ(cache->GetFailedCount(), 0u);
}

TEST_F(DX9CacheTest, ProgramsComeBackFromTheFileWithTheirCodeAndTable) {
  std::vector<uint8_t> code;
  {
    NiPointer<Cache> cache = Make(true, false);
    auto* p =
        dynamic_cast<NiD3DShaderProgram*>(cache->GenerateProgram("P", kSource, Uniforms({"Tint"})));
    ASSERT_NE(p, nullptr);
    // The code is copied out because the cache, and the program pointer got from it, are not used
    // beyond this block.
    code.assign(p->GetCode(), p->GetCode() + p->GetCodeSize());
  }
  ASSERT_TRUE(Exists("Caches/M_vs_2_0_DX9.cache"));
  // Read before the second cache is made, so a compile during loading would show up as well as one
  // during retrieval.
  const uint64_t compiles = Compiles();
  NiPointer<Cache> again = Make(false, false, 1, true);
  EXPECT_TRUE(again->IsLoaded());
  NiMaterialResourceSet got;
  bool failed = false;
  auto* p = dynamic_cast<NiD3DHLSLVertexShader*>(again->RetrieveProgram("P", got, failed));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(p->GetCode(), p->GetCode() + p->GetCodeSize()), code);
  // The handle shows that loading also made the device's shader, and the variable count of 1 that
  // Tint was found again in the stored code.
  EXPECT_NE(p->GetVertexShader(), 0u);
  EXPECT_EQ(p->GetVariableCount(), 1u);
  EXPECT_EQ(NiD3DShaderProgramFactory::FindVertexShader("P"), p) << "registered by name";
  EXPECT_EQ(Compiles(), compiles) << "loaded, not compiled";
}

TEST_F(DX9CacheTest, TheRecordIsClassNameByteCountAndCode) {
  NiPointer<Cache> cache = Make(false, false);
  auto* p = dynamic_cast<NiD3DShaderProgram*>(cache->GenerateProgram("P", kSource, {}));
  ASSERT_NE(p, nullptr);
  NiMemStream out;
  ASSERT_TRUE(cache->WriteProgramData(out, p));
  std::string expected;
  const char* name = "NiD3DHLSLVertexShader";
  // The name has 21 letters, and its ending zero makes 22. The whole record is then 4 + 22 + 4
  // bytes plus the code, with both numbers copied as they lie in memory.
  const uint32_t length = 22;  // with its zero
  expected.append(reinterpret_cast<const char*>(&length), 4);
  expected.append(name, length);
  const uint32_t size = p->GetCodeSize();
  expected.append(reinterpret_cast<const char*>(&size), 4);
  expected.append(reinterpret_cast<const char*>(p->GetCode()), size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()), expected);

  // Skipping passes the code and makes nothing; a pixel cache refuses it.
  NiMemStream in(out.GetData(), out.GetSize());
  NiGPUProgramPtr got;
  // The last argument asks for skipping. The read still succeeds and must use up the whole record,
  // or whatever follows in a file would be read from the wrong place.
  ASSERT_TRUE(cache->ReadProgramData(in, "Q", got, true));
  EXPECT_FALSE(got);
  EXPECT_EQ(in.GetBytesLeft(), 0u);
  NiPointer<Cache> pixel =
      new Cache(1, "Caches", Cache::PROGRAM_PIXEL, "ps_2_0", "M", false, false, false, false);
  // A fresh stream is needed as the first one has been read to its end. The record names a vertex
  // class, which a pixel cache must turn down even without skipping.
  NiMemStream again(out.GetData(), out.GetSize());
  EXPECT_FALSE(pixel->ReadProgramData(again, "Q", got, false));
}

// Each change takes the bytes of a good cache file and returns the broken ones that are put in its
// place.
struct BrokenCase {
  const char* name;
  std::string (*change)(std::string);
};
std::string Garbage(std::string) { return "not a cache file at all"; }
// Drops the last 10 bytes, so the file ends before its contents do.
std::string CutCode(std::string s) { return s.substr(0, s.size() - 10); }
std::string HugeSize(std::string s) {
  // The code size of the only record sits after its class name.
  const size_t at = s.find("NiD3DHLSLVertexShader") + 22;
  // The four bytes are 0x7FFFFFFF in little-endian order, 2147483647, far beyond the file's end.
  // Four bytes replace four, so nothing else moves.
  s.replace(at, 4, "\xFF\xFF\xFF\x7F");
  return s;
}
std::string OtherClass(std::string s) {
  // Index 5 is the H, so the name becomes NiD3DXLSLVertexShader. Its length is unchanged and the
  // record still reads in step; only the class is unknown.
  s[s.find("NiD3DHLSLVertexShader") + 5] = 'X';
  return s;
}
class BrokenCacheTest : public DX9CacheTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenCacheTest, IsIgnoredWithOneLogLineAndWrittenAnew) {
  {
    // This cache writes a good file with one program, and its block ends before the file is
    // changed.
    NiPointer<Cache> cache = Make(true, false);
    ASSERT_NE(cache->GenerateProgram("P", kSource, {}), nullptr);
  }
  Put("Caches/M_vs_2_0_DX9.cache", GetParam().change(Get("Caches/M_vs_2_0_DX9.cache")));
  // Emptied just before the load, so the single line counted below can only come from it.
  plat::ClearLog();
  NiPointer<Cache> cache = Make(true, false, 1, true);
  EXPECT_FALSE(cache->IsLoaded());
  // Nothing is kept from a file that is refused, not even records ahead of the damage.
  EXPECT_EQ(cache->GetProgramCount(), 0u);
  EXPECT_EQ(plat::RecentLogLines().size(), 1u);
  EXPECT_TRUE(LogMentions("not a usable cache file"));
  // Rebuilt: the next program is appended to a good file that loads again.
  ASSERT_NE(cache->GenerateProgram("R", kSource, {}), nullptr);
  NiPointer<Cache> next = Make(false, false, 1, true);
  EXPECT_TRUE(next->IsLoaded());
  // Only R is there: P was lost with the broken file, and the rewritten one starts from an empty
  // cache.
  EXPECT_EQ(next->GetProgramCount(), 1u);
}

// The rows break the file in different places: the whole contents, its end, a size inside the
// record and the class name. All must lead to the same single refusal.
INSTANTIATE_TEST_SUITE_P(Table, BrokenCacheTest,
                         ::testing::Values(BrokenCase{"Garbage", Garbage},
                                           BrokenCase{"CutCode", CutCode},
                                           BrokenCase{"CodeSizePastTheEnd", HugeSize},
                                           BrokenCase{"OtherClassName", OtherClass}),
                         CaseName());

}  // namespace
