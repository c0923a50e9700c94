// The second renderer's shader factory: one library search per name and
// implementation, releases by name, libraries that stay while held, and
// taking over from the factory active before it.
#include "engine/d3d10/ni_d3d10_shader_factory.h"

#include <gtest/gtest.h>

#include "engine/d3d10/ni_d3d10_shader.h"
#include "tests/engine/d3d10/d3d10_fixture.h"

namespace d3d10_test {
namespace {

// The counting library makes one shader on the first request, hands out that same one afterwards
// and counts how often it was asked. Each test registers such libraries with a factory that SetUp
// creates, then reads the count and the returned pointers to see what the factory did. The library
// keeps its own reference to the shader, so the raw pointers the tests hold stay valid while the
// library lives. The last test destroys the factory itself, so Destroy also has to cope with being
// called again in TearDown.
class CountingLibrary : public NiShaderLibrary {
 public:
  explicit CountingLibrary(const char* name) : NiShaderLibrary(name) {}
  NiShader* GetShader(NiRenderer*, const char* name, uint32_t implementation) override {
    ++asked;
    if (!shader) {
      shader = new NiD3D10Shader;
      shader->SetName(NiFixedString(name));
      // The wildcard 0xFFFFFFFF becomes 3, so the number asked for differs from the number the
      // shader carries.
      shader->SetImplementation(implementation == 0xFFFFFFFFu ? 3 : implementation);
    }
    return shader;
  }
  bool ReleaseShader(const char*, uint32_t) override { return true; }
  bool ReleaseShader(NiShader* s) override { return s == shader; }
  uint32_t asked = 0;
  NiD3D10ShaderPtr shader;
};

class ShaderFactoryTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    factory = NiD3D10ShaderFactory::Create();
  }
  void TearDown() override {
    NiD3D10ShaderFactory::Destroy();
    RendererTest::TearDown();
  }
  NiD3D10ShaderFactory* factory = nullptr;
};

TEST_F(ShaderFactoryTest, TheLibrariesAreAskedOncePerKey) {
  NiPointer<CountingLibrary> library = new CountingLibrary("Lib");
  factory->InsertLibrary(library);
  NiShader* first = factory->RetrieveShader("Glow", 2, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(factory->RetrieveShader("Glow", 2, false), first);
  // Two retrievals with the same name and implementation, but one question to the library: the
  // second was answered by the factory.
  EXPECT_EQ(library->asked, 1u);
  EXPECT_EQ(factory->FindShader("Glow", 2), first);
  EXPECT_EQ(factory->RetrieveShader("", 2, false), nullptr);
  EXPECT_FALSE(factory->IsShaderReady(first));
  static_cast<NiD3D10Shader*>(first)->SetReady(true);
  EXPECT_TRUE(factory->IsShaderReady(first));
  EXPECT_STREQ(factory->GetRendererName(), "D3D10");
  // Major 4 goes above the low byte, 4 << 8 = 0x0400, minor 0 into the low byte, and the upper
  // half is 0xFFFD.
  EXPECT_EQ(NiD3D10ShaderFactory::CreateGeometryShaderVersion(4, 0), 0xFFFD0400u);
  factory->RemoveAllShadersImpl();
}

TEST_F(ShaderFactoryTest, AnyImplementationIsReleasedOnlyByItsOwnNumber) {
  NiPointer<CountingLibrary> library = new CountingLibrary("Lib");
  factory->InsertLibrary(library);
  NiShader* shader = factory->RetrieveShader("Any", 0xFFFFFFFFu, false);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetImplementation(), 3u);
  EXPECT_TRUE(factory->ReleaseShaderByName("Any", 3));
  // The library's release by name returns true for whatever it is given, so this false comes from
  // the factory's own check of the number.
  EXPECT_FALSE(factory->ReleaseShaderByName("Any", 4));
  EXPECT_TRUE(factory->ReleaseShader(shader));
  factory->RemoveAllShadersImpl();
}

TEST_F(ShaderFactoryTest, AHeldLibraryStaysRegistered) {
  NiPointer<CountingLibrary> held = new CountingLibrary("Held");
  factory->InsertLibrary(held);
  // The test's pointer is a second reference, which makes the factory refuse. "Loose" below is
  // held by the factory alone and can go.
  EXPECT_FALSE(factory->RemoveLibrary("Held"));
  EXPECT_EQ(factory->FindLibrary("held"), held);
  factory->InsertLibrary(new CountingLibrary("Loose"));
  EXPECT_TRUE(factory->RemoveLibrary("Loose"));
  EXPECT_EQ(factory->GetD3D10LibraryCount(), 1u);
  factory->RemoveAllLibrariesImpl();
}

TEST_F(ShaderFactoryTest, TakingOverBringsTheLibrariesInOrder) {
  // The fixture's factory has to go first, because the plain factory becomes the instance on
  // construction only while that place is free here.
  NiD3D10ShaderFactory::Destroy();
  ASSERT_EQ(NiShaderFactory::GetInstance(), nullptr);
  NiPointer<NiShaderFactory> engine = new NiShaderFactory;
  ASSERT_EQ(NiShaderFactory::GetInstance(), engine);
  factory = NiD3D10ShaderFactory::Create();
  EXPECT_EQ(NiShaderFactory::GetInstance(), engine) << "another factory was active";
  engine->InsertLibrary(new CountingLibrary("One"));
  engine->InsertLibrary(new CountingLibrary("Two"));
  EXPECT_TRUE(factory->MakeActive());
  EXPECT_FALSE(factory->MakeActive());
  EXPECT_EQ(NiShaderFactory::GetInstance(), factory);
  // The libraries are moved, not shared: the old factory ends with none.
  EXPECT_EQ(engine->GetLibraryCount(), 0u);
  ASSERT_EQ(factory->GetD3D10LibraryCount(), 2u);
  EXPECT_STREQ(factory->GetFirstLibrary()->GetName(), "One");
  // The position is kept inside the factory, so GetNextLibrary only makes sense after
  // GetFirstLibrary.
  EXPECT_STREQ(factory->GetNextLibrary()->GetName(), "Two");
  EXPECT_EQ(factory->GetNextLibrary(), nullptr);
  NiD3D10ShaderFactory::Destroy();
  // The earlier factory is still held here, yet it is not put back as the instance.
  EXPECT_EQ(NiShaderFactory::GetInstance(), nullptr);
}

}  // namespace
}  // namespace d3d10_test
