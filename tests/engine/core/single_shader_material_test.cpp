/*
 * Checks how a single-shader material finds its shader, when it keeps a reference to it, and how
 * the material library lists what the shader libraries describe. Shaders that count their
 * initialisations and geometry setups, and a shelf that counts lookups, let a test tell a held
 * shader from a fetched one. The fixture gives each test a new factory with one empty shelf.
 * Materials are never handed that shelf, so a rise in its count shows that a request went through
 * the factory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_shader_factory.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class CountingShader : public NiShader {
 public:
  CountingShader(const char* name, uint32_t implementation) : NiShader(NiFixedString(name)) {
    SetImplementation(implementation);
  }
  bool Initialize() override {
    // Counted before the base class runs, so the call registers whatever the base returns.
    ++initialized;
    return NiShader::Initialize();
  }
  // Succeeds without touching the geometry, so the count depends only on how often the caller
  // asks.
  bool SetupGeometry(NiGeometry*) override {
    ++setups;
    return true;
  }
  int initialized = 0;
  int setups = 0;
};

// Serves its shaders by name and implementation; counts the questions.
class ShaderShelf : public NiShaderLibrary {
 public:
  explicit ShaderShelf(const char* name) : NiShaderLibrary(name) {}
  // Scans in insertion order and the first match wins. The implementation 0xFFFFFFFF matches any
  // shader of that name: "Glass" with implementation 0 is found for 0xFFFFFFFF and for 0, but not
  // for 3. Misses are counted too.
  NiShader* GetShader(NiRenderer*, const char* name, uint32_t implementation) override {
    ++asked;
    for (auto& s : shaders)
      if (s->GetName().Equals(name) &&
          (implementation == 0xFFFFFFFFu || s->GetImplementation() == implementation))
        return s;
    return nullptr;
  }
  // Sets only the descriptions, not the shaders, so a described name can still yield null from
  // GetShader.
  void Describe(std::vector<const char*> names) {
    NiPointer<NiShaderLibraryDesc> list = new NiShaderLibraryDesc;
    for (const char* n : names) {
      NiPointer<NiShaderDescriptionBase> d = new NiShaderDescriptionBase;
      d->SetName(n);
      list->AddShaderDesc(d);
    }
    SetShaderLibraryDesc(list);
  }
  std::vector<NiPointer<CountingShader>> shaders;
  int asked = 0;
};

class SingleShaderMaterialTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    factory_ = new NiShaderFactory;
    shelf_ = new ShaderShelf("Shelf");
    factory_->InsertLibrary(shelf_);
  }
  // Drops the fixture's references before the base class tears down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    shelf_ = nullptr;
    factory_ = nullptr;
    EngineTest::TearDown();
  }
  NiPointer<NiShaderFactory> factory_;
  NiPointer<ShaderShelf> shelf_;
};

TEST_F(SingleShaderMaterialTest, HeldShaderServesItsImplementationWithoutTheFactory) {
  NiPointer<CountingShader> held = new CountingShader("Water", 2);
  NiMaterialPtr m = NiSingleShaderMaterial::CreateFromShader(held, true);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(held->initialized, 1);
  EXPECT_EQ(m->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 2), held.Get());
  EXPECT_EQ(shelf_->asked, 0);
  // The held shader has implementation 2, so a request for 3 goes on to the factory. The shelf is
  // empty and the result is null, but the count moves from 0 to 1.
  EXPECT_EQ(m->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 3), nullptr);
  EXPECT_EQ(shelf_->asked, 1);
  // The material from the first call is still alive through m, so the same shader leads back to it
  // instead of to a second material.
  EXPECT_EQ(NiSingleShaderMaterial::CreateFromShader(held, false), m.Get());
  EXPECT_EQ(NiSingleShaderMaterial::CreateFromShader(nullptr, false), nullptr);
}

TEST_F(SingleShaderMaterialTest, FactoryShadersAreInitialisedAndNotKept) {
  NiPointer<CountingShader> s = new CountingShader("Glass", 0);
  shelf_->shaders.push_back(s);
  NiMaterialPtr m = NiSingleShaderMaterial::Create("Glass", false);
  auto* single = static_cast<NiSingleShaderMaterial*>(m.Get());
  EXPECT_EQ(m->GetCurrentShader(nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu), s.Get());
  EXPECT_EQ(s->initialized, 1);
  // The material has just served this shader, yet holds no reference to it.
  EXPECT_EQ(single->GetCachedShader(), nullptr);
  EXPECT_TRUE(m->IsShaderCurrent(s, nullptr, nullptr, nullptr, nullptr, 0));
  // Shares implementation 0 with the first shader, so only its identity or name can cause the
  // rejection below.
  NiPointer<CountingShader> other = new CountingShader("Other", 0);
  EXPECT_FALSE(m->IsShaderCurrent(other, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(m->IsShaderCurrent(nullptr, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST_F(SingleShaderMaterialTest, UnloadKeepsAShaderMarkedToKeep) {
  NiPointer<CountingShader> kept = new CountingShader("Default", 0);
  NiPointer<CountingShader> dropped = new CountingShader("Dropped", 0);
  NiMaterialPtr a = NiSingleShaderMaterial::CreateFromShader(kept, true);
  NiMaterialPtr b = NiSingleShaderMaterial::CreateFromShader(dropped, false);
  NiMaterialPtr byName = NiSingleShaderMaterial::Create("Named", true);
  EXPECT_EQ(shelf_->asked, 1);  // the retrieve flag asked once
  NiMaterial::UnloadShadersForAllMaterials();
  EXPECT_EQ(static_cast<NiSingleShaderMaterial*>(a.Get())->GetCachedShader(), kept.Get());
  // The local pointer keeps the shader itself alive, so null here means that the material let go
  // of its reference.
  EXPECT_EQ(static_cast<NiSingleShaderMaterial*>(b.Get())->GetCachedShader(), nullptr);
  EXPECT_EQ(static_cast<NiSingleShaderMaterial*>(byName.Get())->GetCachedShader(), nullptr);
}

TEST_F(SingleShaderMaterialTest, CreateByNameReturnsAnyRegisteredMaterial) {
  NiMaterialPtr generated = new NamedMaterial(NiFixedString("Generated"));
  // An existing material is returned whatever its class, so callers can't assume that the result
  // is a NiSingleShaderMaterial.
  EXPECT_EQ(NiSingleShaderMaterial::Create("Generated", true), generated.Get());
  EXPECT_EQ(NiSingleShaderMaterial::Create("", true), nullptr);
  EXPECT_EQ(NiSingleShaderMaterial::Create(nullptr, true), nullptr);
}

TEST_F(SingleShaderMaterialTest, NoShaderMeansAnEmptyInputList) {
  NiMaterialPtr m = NiSingleShaderMaterial::Create("Missing", false);
  NiShaderElementList list;
  EXPECT_FALSE(m->GetVertexInputSemantics(nullptr, 0xFFFFFFFFu, list));
  // Failure still leaves one element, whose usage index 0xFFFFFFFF marks the end, so a reader that
  // stops at the marker sees no inputs.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_uiUsageIndex, 0xFFFFFFFFu);
}

TEST_F(SingleShaderMaterialTest, LibraryWalksEveryDescribedShader) {
  NiPointer<ShaderShelf> empty = new ShaderShelf("Empty");
  NiPointer<ShaderShelf> second = new ShaderShelf("Second");
  shelf_->Describe({"A", "B"});
  second->Describe({"C"});
  // Has no description list and sits between two libraries that do, so counting and walking must
  // both step over it.
  factory_->InsertLibrary(empty);
  factory_->InsertLibrary(second);
  NiSingleShaderMaterialLibrary* lib = NiSingleShaderMaterialLibrary::GetInstance();
  ASSERT_NE(lib, nullptr);
  EXPECT_TRUE(lib->GetName().Equals("NiSingleShaderMaterialLibrary"));
  EXPECT_EQ(lib->GetMaterialCount(), 3u);
  // Indices run on across libraries in insertion order: the first shelf takes 0 and 1, the empty
  // one takes none, and "C" gets 2. Index 3 is past the end.
  EXPECT_STREQ(lib->GetMaterialName(2), "C");
  EXPECT_EQ(lib->GetMaterialName(3), nullptr);
  std::vector<std::string> walked;
  for (NiShaderDescriptionBase* d = lib->GetFirstMaterialDesc(); d; d = lib->GetNextMaterialDesc())
    walked.push_back(d->GetName());
  EXPECT_EQ(walked, (std::vector<std::string>{"A", "B", "C"}));
  // "B" is only described and no shelf holds a shader for it, so making a material doesn't depend
  // on finding its shader.
  NiMaterialPtr made = lib->GetMaterial(NiFixedString("B"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(NiMaterial::FindByName(NiFixedString("B")), made.Get());
}

TEST_F(SingleShaderMaterialTest, LibraryIsEmptyWithoutAFactory) {
  shelf_->Describe({"A"});
  NiSingleShaderMaterialLibrary* lib = NiSingleShaderMaterialLibrary::GetInstance();
  EXPECT_EQ(lib->GetMaterialCount(), 1u);
  // Both fixture references go, and the count falls from 1 to 0 through the same library pointer,
  // so the library doesn't hold on to the old descriptions.
  shelf_ = nullptr;
  factory_ = nullptr;
  EXPECT_EQ(lib->GetMaterialCount(), 0u);
  EXPECT_EQ(lib->GetMaterialName(0), nullptr);
  EXPECT_EQ(lib->GetFirstMaterialDesc(), nullptr);
}

TEST_F(SingleShaderMaterialTest, InstanceStatesGateTheCachedShader) {
  NiPointer<CountingShader> s = new CountingShader("Water", 0);
  shelf_->shaders.push_back(s);
  NiGeometryPtr shape = MakeBoxShape({0, 0, 0}, 1);
  NiMaterialPtr m = NiSingleShaderMaterial::Create("Water", false);
  shape->ApplyAndSetActiveMaterial(m);
  EXPECT_EQ(shape->GetCurrentShader(), nullptr);  // nothing cached yet
  // This call fetches the shader and sets it up for the shape, which GetCurrentShader above did
  // not do.
  EXPECT_EQ(shape->GetShaderFromMaterial(), s.Get());
  EXPECT_EQ(s->setups, 1);
  shape->SetDefaultMaterialNeedsUpdateFlag(false);
  EXPECT_EQ(shape->GetCurrentShader(), s.Get());
  shape->SetDefaultMaterialNeedsUpdateFlag(true);
  EXPECT_EQ(shape->GetCurrentShader(), nullptr);  // state 2 with the update flag
  // Clears the default flag first, so that only the shape's own update flag can hide the shader
  // next.
  shape->SetDefaultMaterialNeedsUpdateFlag(false);
  shape->SetMaterialNeedsUpdate(true);
  EXPECT_EQ(shape->GetCurrentShader(), nullptr);  // state 1
  EXPECT_EQ(shape->GetShaderFromMaterial(), s.Get());
  EXPECT_EQ(s->setups, 1);  // the same shader is not set up again
}

}  // namespace
