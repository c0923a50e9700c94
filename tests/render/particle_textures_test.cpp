// The coronas, skid marks, ground shadows and the moon take their textures
// from the "particle" dictionary: each look-up holds a reference that its
// release gives back, so the dictionary's textures go when it does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/coronas.h"
#include "render/objects/txd_store.h"
#include "render/render_services.h"
#include "render/shadows.h"
#include "render/skidmarks.h"
#include "render/sky.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

// One row of the test: a texture's name in the dictionary, with the calls that take and give back
// its owner's reference.
struct Owner {
  const char* texture;
  std::function<void()> load;
  std::function<void()> release;
};

class ParticleTexturesTest : public EngineTest {
 protected:
  ScopedService<GameplayService> gameplayNone_;
  ScopedService<WorldService> worldNone_;
  ScopedService<RenderService> renderNone_;
  void SetUp() override {
    EngineTest::SetUp();
    ResetTxdStoreState();
    std::vector<DictionaryTextureSpec> specs;
    for (const char* name : {"corona", "particleskid", "shad_car", "MoonMask"})
      specs.push_back({name, 8, 8, false, 0xFFFFFFFF});
    // The slot must exist under this name before the bytes are loaded into it, because the owners
    // find their textures through the dictionary.
    const int slot = CTxdStore::FindOrAddSlot("particle");
    const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(specs);
    ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size())));
    dictionary_ = CTxdStore::GetDictionary(slot);
  }
  // The order matters: the owners reset while the dictionary still stands, then the store shuts
  // down, and the engine goes last because the textures are its objects.
  void TearDown() override {
    CCoronas::Reset();
    CSkidmarks::Reset();
    CShadows::Reset();
    CSky::Reset();
    CTxdStore::Shutdown();
    EngineTest::TearDown();
  }
  // Gives 0 for a texture that is not in the dictionary, which the test rules out first so that a
  // missing name cannot pass as a count.
  uint32_t References(const char* name) const {
    const NiTexture* t = FindDictionaryTexture(dictionary_, name);
    return t ? t->GetRefCount() : 0;
  }
  // Not owned: it belongs to the store and is good until the store shuts down.
  const TexDictionary* dictionary_ = nullptr;
};

TEST_F(ParticleTexturesTest, EachOwnerGivesBackWhatItsLookUpTook) {
  const Owner owners[] = {
      {"corona", [] { CCoronas::Init(); }, [] { ReleaseCoronaTextures(); }},
      {"particleskid", [] { CSkidmarks::Init(); }, [] { ReleaseSkidTexture(); }},
      {"shad_car", [] { CShadows::Init(); }, [] { ReleaseShadowTextures(); }},
      {"MoonMask", [] { CSky::Init(); }, [] { ReleaseMoonAndStars(); }},
  };
  for (const Owner& o : owners) {
    SCOPED_TRACE(o.texture);
    // If the count starts at 1, it runs 2, 2, 1, 1 through the four calls. A second release that
    // counted down again would take away the dictionary's own reference.
    const uint32_t before = References(o.texture);
    ASSERT_GT(before, 0u);
    o.load();
    EXPECT_EQ(References(o.texture), before + 1) << "the owner holds the texture";
    o.load();
    EXPECT_EQ(References(o.texture), before + 1) << "a second load takes no second reference";
    o.release();
    EXPECT_EQ(References(o.texture), before) << "the release gives it back";
    o.release();
    EXPECT_EQ(References(o.texture), before) << "a second release changes nothing";
  }
}

}  // namespace
