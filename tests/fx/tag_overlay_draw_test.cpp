// Effects that hold textures of the game's dictionaries: a used tag takes
// its texture at the frame's step, is drawn as one quad and lets the texture
// go once a frame passes without it; the screen effects hold the zoom masks
// from the scene's start until they are let go.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ni_texture.h"
#include "fx/screen_fx.h"
#include "fx/tag_overlays.h"
#include "render/im3d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "services/gameplay_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {

// Counts the streaming requests the overlays make.
struct RequestCounter : WorldService {
  std::vector<int32_t> requested;
  void RequestStreamingItem(int32_t id, int32_t /*flags*/) override { requested.push_back(id); }
};

class TagOverlayDrawTest : public EngineTest {
 protected:
  ScopedService<GameplayService> gameplayNone_;
  RequestCounter world_;
  ScopedService<WorldService> worldGuard_{&world_};
  ScopedService<RenderService> renderNone_;
  void SetUp() override {
    EngineTest::SetUp();
    ResetTxdStoreState();
    g_tagOverlays.Reset();
    slot_ = static_cast<int16_t>(CTxdStore::FindOrAddSlot("TagA"));
    const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes({{"taga", 4, 4}});
    ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot_, bytes.data(), uint32_t(bytes.size())));
  }
  void TearDown() override {
    // Two frames unused let every texture go before the store does.
    UpdateTagOverlays();
    UpdateTagOverlays();
    g_tagOverlays.Reset();
    RwIm3DEndBatch();
    RwIm3DShutdown();
    ResetRenderStatesState();
    CTxdStore::Shutdown();
    EngineTest::TearDown();
  }
  int16_t slot_ = -1;
};

TEST_F(TagOverlayDrawTest, AUsedTagTakesItsTextureDrawsAQuadAndLetsItGo) {
  ASSERT_EQ(g_tagOverlays.RegisterTagTexture(slot_), 0);
  UpdateTagOverlays();
  EXPECT_TRUE(g_tagOverlays.TagsLoading());
  auto* texture = static_cast<NiTexture*>(g_tagOverlays.Texture(0).texture);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture, CTxdStore::GetDictionary(slot_)->GetAt(0));
  EXPECT_GE(texture->GetRefCount(), 2u) << "held by the table";

  CMatrix frame;
  frame.position = CVector(1.0f, 2.0f, 3.0f);
  const uint8_t colour[4] = {100, 50, 200, 255};
  const RwIm3DCounts before = RwIm3DGetFrameCounts();
  EXPECT_EQ(DrawOverlayQuad(frame, texture, colour, 0.5f, 0.25f, 1.0f, 0), 1);
  EXPECT_EQ(DrawOverlayQuad(frame, nullptr, colour, 0.5f, 0.25f, 1.0f, 0), 0);
  const RwIm3DCounts after = RwIm3DGetFrameCounts();
  EXPECT_EQ(after.vertices - before.vertices, 4u);
  EXPECT_EQ(after.indices - before.indices, 6u);

  // Used again this frame, it keeps it; a frame without it lets it go.
  ASSERT_EQ(g_tagOverlays.RegisterTagTexture(slot_), 0);
  UpdateTagOverlays();
  EXPECT_FALSE(g_tagOverlays.TagsLoading());
  EXPECT_EQ(g_tagOverlays.Texture(0).texture, texture);
  UpdateTagOverlays();
  EXPECT_EQ(g_tagOverlays.Texture(0).texture, nullptr);
  EXPECT_EQ(g_tagOverlays.Texture(0).slot, -1);
}

// A tag whose dictionary is not in is asked for, and drawn once it is.
TEST_F(TagOverlayDrawTest, ATagWhoseDictionaryIsOutIsAskedForOnce) {
  const int16_t out = static_cast<int16_t>(CTxdStore::FindOrAddSlot("TagB"));
  ASSERT_EQ(g_tagOverlays.RegisterTagTexture(out), 0);
  UpdateTagOverlays();
  EXPECT_EQ(g_tagOverlays.Texture(0).texture, nullptr);
  ASSERT_EQ(world_.requested.size(), 1u);
  EXPECT_EQ(world_.requested[0], CTxdStore::kFirstStreamingId + out);
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes({{"tagb", 4, 4}});
  ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(out, bytes.data(), uint32_t(bytes.size())));
  ASSERT_EQ(g_tagOverlays.RegisterTagTexture(out), 0);
  UpdateTagOverlays();
  EXPECT_NE(g_tagOverlays.Texture(0).texture, nullptr);
}

// The pass sets its own states and gives back the ones it found.
TEST_F(TagOverlayDrawTest, TheDrawGivesBackTheRenderStatesItFound) {
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsCullMode, 2);
  RwSetRenderState(kRsAlphaTestFunction, 8);
  EXPECT_EQ(RenderTagOverlays(false), 0);
  int z = 0, cull = 0, test = 0;
  RwGetRenderState(kRsZWrite, &z);
  RwGetRenderState(kRsCullMode, &cull);
  RwGetRenderState(kRsAlphaTestFunction, &test);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(cull, 2);
  EXPECT_EQ(test, 8);
}

TEST_F(TagOverlayDrawTest, TheSceneHoldsBothZoomMasksUntilTheyAreLetGo) {
  const int slot = CTxdStore::FindOrAddSlot("particle");
  const std::vector<uint8_t> bytes =
      BuildTextureDictionaryBytes({{"spark", 4, 4}, {"zoommask", 4, 4}, {"zoommask2", 4, 4}});
  ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size())));
  CTxdStore::MakeCurrent(slot_);
  CScreenFX fx;
  fx.InitForScene();
  EXPECT_EQ(CTxdStore::GetCurrentSlot(), slot_) << "the current dictionary is given back";
  const TexDictionary* particle = CTxdStore::GetDictionary(slot);
  ASSERT_EQ(fx.ZoomMask(0), particle->GetAt(1));
  ASSERT_EQ(fx.ZoomMask(1), particle->GetAt(2));
  const uint32_t held = fx.ZoomMask(0)->GetRefCount();
  fx.InitForScene();  // a second scene holds them once
  EXPECT_EQ(fx.ZoomMask(0)->GetRefCount(), held);
  NiTexture* mask = fx.ZoomMask(0);
  fx.ReleaseSceneResources();
  EXPECT_EQ(fx.ZoomMask(0), nullptr);
  EXPECT_EQ(mask->GetRefCount(), held - 1);
  EXPECT_EQ(fx.SmallRaster(0), nullptr);
}

}  // namespace
