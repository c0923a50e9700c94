// The second renderer's program cache: its file name and profiles, programs
// compiled from generated text with the compile flags left as they were,
// its records' bytes (checked against bytes written out by hand) read back
// as the program they hold; and constant buffers bound where their program
// wants them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_binary_stream.h"
#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_gpu_program_cache.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/program_fixture.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace d3d10_test {
namespace {

using Cache = NiD3D10GPUProgramCache;
using CacheTests = ProgramTest;

// Drives the program cache from source text to compiled program, then to record bytes and back
// into a second cache. Compiling goes through the process-wide program factory, whose compile
// flags and registered creators are shared state that the tests set up and check. The last test
// leaves the cache aside and binds constant buffers by the names a compiled program reports. This
// text is the pixel program that the generating tests share; its entry function is Main.
const char kPixel[] = R"(
cbuffer Tint { float4 tint; };
float4 Main() : SV_Target { return tint; }
)";

// The file name joins the material's name, the profile and a fixed ending: "Mat" and "ps_4_0" give
// "Mat_ps_4_0_D3D10.cache".
TEST_F(CacheTests, ItsFileNameAndProfilesComeFromItsMaterialAndStage) {
  NiPointer<Cache> ps = new Cache(1, nullptr, Cache::ProgramType::PROGRAM_PIXEL, "ps_4_0", "Mat",
                                  false, false, false, false);
  EXPECT_STREQ(ps->GetFileName().c_str(), "Mat_ps_4_0_D3D10.cache");
  ASSERT_EQ(ps->GetValidProfiles().size(), 1u);
  EXPECT_STREQ(ps->GetPlatformName(), "D3D10");
  // The profile is asked for in upper case, and the valid list still holds it in lower case.
  NiPointer<Cache> vs = new Cache(1, nullptr, Cache::ProgramType::PROGRAM_VERTEX, "VS_4_0", "Mat",
                                  false, false, false, false);
  ASSERT_EQ(vs->GetValidProfiles().size(), 1u);
  EXPECT_STREQ(vs->GetValidProfiles()[0].c_str(), "vs_4_0");
  // For the geometry stage the list of valid profiles stays empty, even when a gs_4_0 profile is
  // asked for.
  NiPointer<Cache> gs = new Cache(1, nullptr, Cache::ProgramType::PROGRAM_GEOMETRY, "gs_4_0", "Mat",
                                  false, false, false, false);
  EXPECT_TRUE(gs->GetValidProfiles().empty());
}

TEST_F(CacheTests, GeneratingCompilesThroughTheFactoryAndKeepsTheFlags) {
  // The flags belong to the factory and not to the cache. A value set beforehand shows whether
  // generating a program puts them back.
  NiD3D10ShaderProgramFactory::SetCompileFlags(0x20);
  NiPointer<Cache> cache = new Cache(1, nullptr, Cache::ProgramType::PROGRAM_PIXEL, "ps_4_0", "Mat",
                                     false, false, false, false);
  NiMaterialResourceSet resources;
  NiGPUProgram* p = cache->GenerateProgram("Tinted", kPixel, resources);
  ASSERT_TRUE(p);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::GetCompileFlags(), 0x20u);
  auto* ps = dynamic_cast<NiD3D10PixelShader*>(p);
  ASSERT_TRUE(ps);
  // Named in the factory by its file path.
  EXPECT_STREQ(ps->GetName().c_str(), "\\Mat\\Tinted-P.hlsl");
  bool failed = true;
  // Looking the name up afterwards gives the same object that was generated, not a second compile
  // of it.
  EXPECT_EQ(cache->RetrieveProgram("Tinted", resources, failed), p);
  // x is not declared, so this compile fails and gives null. The flags are checked once more
  // because they have to be restored on the failing path as well.
  EXPECT_EQ(cache->GenerateProgram("Broken", "float4 Main() : SV_Target { return x; }", resources),
            nullptr);
  EXPECT_EQ(NiD3D10ShaderProgramFactory::GetCompileFlags(), 0x20u);
}

// The third flag locks the cache. The source would compile, so the null result and the absence of
// any CreatePixelShader call are due to the lock.
TEST_F(CacheTests, ALockedCacheCompilesNothing) {
  NiPointer<Cache> cache = new Cache(1, nullptr, Cache::ProgramType::PROGRAM_PIXEL, "ps_4_0", "Mat",
                                     false, false, true, false);
  NiMaterialResourceSet resources;
  EXPECT_EQ(cache->GenerateProgram("Tinted", kPixel, resources), nullptr);
  EXPECT_EQ(rec::CallCount(Device(), "CreatePixelShader"), 0u);
  EXPECT_EQ(cache->GenerateProgram("Tinted", "", resources), nullptr);
}

// Appends the lowest byte first, whatever the byte order of the machine: 7 becomes 07 00 00 00.
void U32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
// The length counts the closing zero, which is written too: "Tinted" is the length 7 followed by 7
// bytes.
void CacheText(std::vector<uint8_t>& v, const char* s) {
  U32(v, uint32_t(std::strlen(s) + 1));
  v.insert(v.end(), s, s + std::strlen(s) + 1);
}

// Writes what the cache wrote so a test can read it.
class Record : public Cache {
 public:
  using Cache::Cache;
  using Cache::ReadEntry;
  using Cache::WriteEntry;
  // Gives null when the cache holds no program of that name. The result is a plain pointer to an
  // entry that the cache's slot goes on holding.
  NiGPUProgramCacheEntry* EntryOf(const char* name) {
    ProgramSlot* slot = m_kPrograms.Find(NiFixedString(name).c_str());
    return slot ? slot->entry.Get() : nullptr;
  }
};

TEST_F(CacheTests, ARecordIsTheProgramsClassNameCodeLengthAndCodeAndReadsBack) {
  NiPointer<Record> cache = new Record(7, nullptr, Cache::ProgramType::PROGRAM_PIXEL, "ps_4_0",
                                       "Mat", false, false, false, false);
  NiMaterialResourceSet resources;
  auto* ps = dynamic_cast<NiD3D10PixelShader*>(cache->GenerateProgram("Tinted", kPixel, resources));
  ASSERT_TRUE(ps);
  const NiD3D10BlobPtr code = ps->GetByteCode();
  NiMemStream out;
  ASSERT_TRUE(cache->WriteEntry(out, cache->EntryOf("Tinted"), "Tinted"));
  // By hand: version key, name, not failed, class name, code length, code,
  // no resources.
  std::vector<uint8_t> want;
  // Before the code come 4 bytes of key, 4 + 7 of name, 1 for the failed flag, 4 + 19 of class
  // name and 4 of code length, 43 in all. With the resource count after it, the record is 47 bytes
  // longer than the code.
  U32(want, 7);
  CacheText(want, "Tinted");
  want.push_back(0);
  CacheText(want, "NiD3D10PixelShader");
  U32(want, uint32_t(code->GetBufferSize()));
  const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
  want.insert(want.end(), bytes, bytes + code->GetBufferSize());
  U32(want, 0);
  const auto* wrote = static_cast<const uint8_t*>(out.GetData());
  // Stops the test on a mismatch, since the same bytes are the input of the reading half below.
  ASSERT_EQ(std::vector<uint8_t>(wrote, wrote + out.GetSize()), want);

  // Read into a fresh cache (and a fresh factory, so nothing is found
  // already made) as a pixel program of the same name and code.
  NiD3D10ShaderProgramFactory::Destroy();
  NiD3D10ShaderProgramFactory::Create();
  // The creator was registered with the factory just destroyed, so the new one needs it again. The
  // code blob is held by this test, which keeps its bytes valid for the comparison below.
  NiD3D10ShaderProgramFactory::RegisterCreator("hlsl", &creator);
  NiPointer<Record> fresh = new Record(7, nullptr, Cache::ProgramType::PROGRAM_PIXEL, "ps_4_0",
                                       "Mat", false, false, false, false);
  NiMemStream in(want.data(), uint32_t(want.size()));
  bool stale = false;
  ASSERT_TRUE(fresh->ReadEntry(in, stale));
  bool failed = false;
  auto* read =
      dynamic_cast<NiD3D10PixelShader*>(fresh->RetrieveProgram("Tinted", resources, failed));
  ASSERT_TRUE(read);
  // The first cache still holds its program, so a different address proves that reading made a new
  // object.
  EXPECT_NE(read, ps);
  // A program read from a record carries the bare entry name, unlike a compiled one, which is
  // named by its path.
  EXPECT_STREQ(read->GetName().c_str(), "Tinted");
  // The sizes must agree before memcmp may read that many bytes from both.
  ASSERT_EQ(read->GetByteCode()->GetBufferSize(), code->GetBufferSize());
  EXPECT_EQ(std::memcmp(read->GetByteCode()->GetBufferPointer(), bytes, code->GetBufferSize()), 0);
  EXPECT_TRUE(read->GetShader());

  // Another class name is refused.
  std::vector<uint8_t> other;
  // Key, name and failed flag repeat the accepted record, which brings the reader as far as the
  // class name.
  U32(other, 7);
  CacheText(other, "Tinted");
  other.push_back(0);
  CacheText(other, "NiD3DHLSLPixelShader");
  U32(other, 0);
  NiMemStream bad(other.data(), uint32_t(other.size()));
  EXPECT_FALSE(fresh->ReadEntry(bad, stale));
}

TEST_F(CacheTests, ConstantBuffersGoToTheSlotTheirProgramNamesThem) {
  NiD3D10PixelShaderPtr ps;
  ASSERT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
      Text(R"(cbuffer A { float4 a; };
              cbuffer B { float4 b; };
              float4 c;
              float4 ps() : SV_Target { return a + b + c; })"),
      "p.hlsl", nullptr, "ps", nullptr, 0, "Slots", ps));
  // A and B are two of the buffers; the compiler gathers the loose c into a third, named $Globals.
  ASSERT_EQ(ps->GetConstantBufferCount(), 3u);
  NiD3D10DataStreamPtr stream;
  ASSERT_TRUE(NiD3D10DataStream::Create(16, rt::Usage::kDefault, rt::bind::kConstantBuffer, 0, 0,
                                        nullptr, stream));
  NiD3D10ConstantBufferBindings bindings(renderer->GetDeviceState());
  using S = rt::ShaderStage;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < 3; ++i) names.emplace_back(ps->GetConstantBufferName(i).c_str());
  // A buffer's index in the program serves as its slot, looked up by name so that the test does
  // not depend on the compiler's order. An unknown name gives 3, one past the last.
  const auto at = [&](const char* name) {
    return uint32_t(std::find(names.begin(), names.end(), name) - names.begin());
  };
  // Slot -1 leaves the choice to the name, which is looked up in the program.
  bindings.SetConstantBuffer(ps, stream, -1, "B");
  EXPECT_EQ(bindings.GetSlot(S::kPixel, at("B")), stream->GetSharedBuffer());
  bindings.SetConstantBuffer(ps, stream, -1, nullptr);  // the loose constants
  EXPECT_EQ(bindings.GetSlot(S::kPixel, at("$Globals")), stream->GetSharedBuffer())
      << names[0] << " " << names[1] << " " << names[2];
  // A slot given outright wins over the name: the buffer goes to 9, and the slot A has in the
  // program stays empty.
  bindings.SetConstantBuffer(ps, stream, 9, "A");
  EXPECT_EQ(bindings.GetSlot(S::kPixel, 9), stream->GetSharedBuffer());
  EXPECT_FALSE(bindings.GetSlot(S::kPixel, at("A")));
  // Neither an unknown name nor a missing program binds anything, and neither may leave behind
  // something that the device refuses in Apply.
  bindings.SetConstantBuffer(ps, stream, -1, "Nowhere");
  bindings.SetConstantBuffer(nullptr, stream, 2, "A");
  EXPECT_FALSE(bindings.GetSlot(S::kVertex, 2));
  bindings.Apply();
  EXPECT_EQ(rec::RefusedCalls(Device()), 0u);
}

}  // namespace
}  // namespace d3d10_test
