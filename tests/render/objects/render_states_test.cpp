// The immediate-mode render states: which numbers reach the device through
// the renderer's state cache and how their values are mapped, the ones only
// kept, and the fog the states build.
#include "render/objects/render_states.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_value_extra_data.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "render/render_provider.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"

namespace rs = plat::gpu::rs;

namespace {

// States kept here alone, with no renderer.
class RenderStatesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRenderStatesState(); }
  void TearDown() override { ResetRenderStatesState(); }
  // Starts from -1, so a read that writes nothing can't be taken for a state whose value is 0.
  static int Get(int state) {
    int v = -1;
    RwGetRenderState(state, &v);
    return v;
  }
};

TEST_F(RenderStatesTest, StartWithTheTablesInitialValues) {
  // Pairs of state number and first value. Numbers missing from the list are not checked here.
  const int want[][2] = {{3, 1},  {4, 1},  {6, 0},  {7, 2},  {8, 0},  {9, 2},  {10, 3},
                         {11, 1}, {12, 0}, {14, 0}, {16, 1}, {20, 1}, {29, 8}, {30, 0}};
  for (const auto& w : want) EXPECT_EQ(Get(w[0]), w[1]) << "state " << w[0];
}

// Two kinds of refusal: states 5 and 13 report failure on both writing and reading, while numbers
// the layer doesn't know, even 99 and -1, report success. A caller can't use the result to find
// out whether a state exists.
TEST_F(RenderStatesTest, UnsupportedStatesFailAndUnknownOnesSucceed) {
  int v = 0;
  EXPECT_EQ(RwSetRenderState(5, 1), 0);
  EXPECT_EQ(RwSetRenderState(13, 1), 0);
  EXPECT_EQ(RwGetRenderState(5, &v), 0);
  EXPECT_EQ(RwGetRenderState(13, &v), 0);
  for (int s : {17, 18, 19, 31, 99, -1}) EXPECT_EQ(RwSetRenderState(s, 1), 1) << s;
}

TEST_F(RenderStatesTest, AddressingForBothSetsUAndV) {
  // One write fills both address states, so the combined mode reads back as 3 as well.
  RwSetRenderState(kRsTextureMode, 3);
  EXPECT_EQ(Get(kRsTextureAddressU), 3);
  EXPECT_EQ(Get(kRsTextureAddressV), 3);
  EXPECT_EQ(Get(kRsTextureMode), 3);
}

// The last number is what a read gives back after the value was set, which differs from the value
// when that is out of range.
struct MapCase {
  const char* name;
  int state, value, kept;
};
class RenderStateMapTest : public RenderStatesTest,
                           public ::testing::WithParamInterface<MapCase> {};
// The mapping happens when a state is set, so a later read sees the mapped value. Blend factors
// outside the range fall back to 3: 11 is kept, 12 and 0 are not. An alpha test function of 9
// becomes 8, cull mode 7 becomes 1 and fog type 2 reads as 3.
TEST_P(RenderStateMapTest, ValuesAreMappedAsTheyAreKept) {
  RwSetRenderState(GetParam().state, GetParam().value);
  EXPECT_EQ(Get(GetParam().state), GetParam().kept);
}
INSTANTIATE_TEST_SUITE_P(Table, RenderStateMapTest,
                         ::testing::Values(MapCase{"BlendInRange", kRsSrcBlend, 11, 11},
                                           MapCase{"BlendOutOfRange", kRsSrcBlend, 12, 3},
                                           MapCase{"DestBlendZero", kRsDestBlend, 0, 3},
                                           MapCase{"CullNone", kRsCullMode, 7, 1},
                                           MapCase{"CullBack", kRsCullMode, 3, 3},
                                           MapCase{"AlphaTestInRange", kRsAlphaTestFunction, 7, 7},
                                           MapCase{"AlphaTestOutOfRange", kRsAlphaTestFunction, 9,
                                                   8},
                                           MapCase{"FogTypeOne", kRsFogType, 1, 1},
                                           MapCase{"FogTypeTwoReadsThree", kRsFogType, 2, 3}),
                         CaseName());

TEST_F(RenderStatesTest, FogColourGoesInAndComesBackAsBytes) {
  // The three colour bytes differ, 0x00, 0x80 and 0xFF, so two channels swapped on the way in or
  // out would show.
  RwSetRenderState(kRsFogColour, 0x00FF8000);
  EXPECT_EQ(Get(kRsFogColour), 0x00FF8000);
  RwSetRenderState(kRsFog, 1);
  EXPECT_EQ(Get(kRsFog), 1);
}

// Through the device renderer on the recording back end.
class DeviceRenderStatesTest : public EngineTest {
 protected:
  // The device system and the recording back end are chosen before the renderer is created, since
  // creation is what uses them.
  void SetUp() override {
    EngineTest::SetUp();
    ResetRenderStatesState();
    InstallScreenDeviceSystem();
    SelectScreenBackEnd(ScreenBackEnd::kRecording);
    app_ = new ZelkoMain;
    // When this fails the test body is skipped but TearDown still runs, so app_ has to be set
    // before this point.
    ASSERT_TRUE(app_->CreateRenderer());
    cache_ = static_cast<NiDX9Renderer*>(app_->GetRenderer())->GetRenderState();
    ASSERT_NE(cache_, nullptr);
  }
  // Undone in reverse: the render states are reset while the renderer still exists, then the
  // application is ended and deleted, and the global device and loader settings are cleared last.
  void TearDown() override {
    ResetRenderStatesState();
    app_->Terminate();
    delete app_;
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    ResetZelkoMainState();
    EngineTest::TearDown();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the render service is
  // there for the application's whole life.
  ScopedProvider<RenderService, RenderProvider> render_;
  ZelkoMain* app_ = nullptr;
  // Borrowed from the renderer, so it must not be used once the application is terminated.
  NiDX9RenderStateManager* cache_ = nullptr;
};

// The device gets the mapped number, not the one passed in: 7 arrives as 1 and 12 as 3, the same
// as the values kept by the layer.
TEST_F(DeviceRenderStatesTest, DeviceStatesGoThroughTheCacheMapped) {
  RwSetRenderState(kRsCullMode, 7);
  EXPECT_EQ(cache_->GetRenderState(rs::kCullMode), 1u);
  RwSetRenderState(kRsSrcBlend, 12);
  EXPECT_EQ(cache_->GetRenderState(rs::kSrcBlend), 3u);
  RwSetRenderState(kRsZTest, 1);
  EXPECT_EQ(cache_->GetRenderState(rs::kZEnable), 1u);
  RwSetRenderState(kRsStencilFail, 4);
  EXPECT_EQ(cache_->GetRenderState(rs::kStencilFail), 4u);
  RwSetRenderState(kRsAlphaTestRef, 128);
  EXPECT_EQ(cache_->GetRenderState(rs::kAlphaRef), 128u);
}

TEST_F(DeviceRenderStatesTest, ReadingPutsTheKeptValueBackOnTheDevice) {
  RwSetRenderState(kRsZWrite, 1);
  // Written past the layer, so its kept value and the device now disagree.
  cache_->SetRenderState(rs::kZWriteEnable, 0);
  int v = -1;
  // A read is not passive. It answers with the kept 1 and writes that back, which undoes the
  // change made directly.
  RwGetRenderState(kRsZWrite, &v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(cache_->GetRenderState(rs::kZWriteEnable), 1u);
}

TEST_F(DeviceRenderStatesTest, ReadingTheBlendSwitchTurnsTheAlphaTestOff) {
  // Switched on first, so that the read below has something to turn off.
  cache_->SetRenderState(rs::kAlphaTestEnable, 1);
  int v = -1;
  RwGetRenderState(kRsVertexAlpha, &v);
  EXPECT_EQ(cache_->GetRenderState(rs::kAlphaTestEnable), 0u);
}

// The opposite direction from the depth write state: the value set directly on the device is what
// the read returns, and no kept value overrides it.
TEST_F(DeviceRenderStatesTest, StencilStatesReadTheDevicesValues) {
  cache_->SetRenderState(rs::kStencilRef, 9);
  int v = -1;
  RwGetRenderState(26, &v);
  EXPECT_EQ(v, 9);
}

// The fog object is made from the states: type 3 becomes function 1, and the colour bytes are
// divided by 255, with red in the lowest byte.
TEST_F(DeviceRenderStatesTest, TheFogPropertyFollowsTheStates) {
  RwSetRenderState(kRsFog, 1);
  RwSetRenderState(kRsFogColour, 0x00FF8000);
  RwSetRenderState(kRsFogType, 3);
  NiFogProperty* fog = GetRenderStateFog();
  ASSERT_NE(fog, nullptr);
  EXPECT_TRUE(fog->GetFog());
  EXPECT_EQ(fog->GetFogFunction(), 1u);
  EXPECT_FLOAT_EQ(fog->m_kColor.r, 0.0f);
  EXPECT_NEAR(fog->m_kColor.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(fog->m_kColor.b, 1.0f);
  // A second call returns the same object, so it doesn't make a new property per call.
  EXPECT_EQ(GetRenderStateFog(), fog);
}

// The device's fog follows the layer's fog states at once.
TEST_F(DeviceRenderStatesTest, TheFogStatesReachTheDevice) {
  RwSetRenderState(kRsFog, 1);
  EXPECT_EQ(cache_->GetRenderState(rs::kFogEnable), 1u);
  RwSetRenderState(kRsFogType, 3);
  EXPECT_EQ(cache_->GetRenderState(48), 1u) << "range fog for the second function";
  // Switched off after having been on, so the device must follow in both directions.
  RwSetRenderState(kRsFog, 0);
  EXPECT_EQ(cache_->GetRenderState(rs::kFogEnable), 0u);
}

// Flags go in, and type and format are what should come out. Flags 5 are 4 and 1 together and give
// a type of their own.
struct RasterCase {
  const char* name;
  int32_t flags;
  uint8_t type, format;
};
class PlainRasterTest : public ::testing::TestWithParam<RasterCase> {};
// Runs without a renderer, since these flags create no texture.
TEST_P(PlainRasterTest, TakesItsTypeAndFormatFromTheFlags) {
  RwRasterImage* r = RwCreateRaster(16, 8, 0, GetParam().flags);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, GetParam().type);
  EXPECT_EQ(r->format, GetParam().format);
  EXPECT_EQ(r->width2, 16);
  EXPECT_EQ(r->height2, 8);
  // 16 * 32 = 512, although the third argument to the creation call is 0.
  EXPECT_EQ(r->stride, 16 * 32);
  EXPECT_EQ(r->texture, nullptr);
  // Nothing to lock without a dynamic texture behind it.
  int32_t pitch = -1;
  EXPECT_EQ(RwRasterLock(r, &pitch), nullptr);
  EXPECT_EQ(RwRasterUnlock(r), nullptr);
  EXPECT_EQ(RwDestroyRaster(r), 1);
}
INSTANTIATE_TEST_SUITE_P(Table, PlainRasterTest,
                         ::testing::Values(RasterCase{"Camera", 1, 1, 8},
                                           RasterCase{"ZBuffer", 2, 2, 0},
                                           RasterCase{"TextureWithoutOwner", 4, 4, 5},
                                           RasterCase{"CameraTexture", 5, 5, 5}),
                         CaseName());

// The raster is made on the first request and kept with the texture, so asking again must give the
// same pointer and not a second raster.
TEST_F(DeviceRenderStatesTest, ATextureHasOneRasterKeptInItsExtraData) {
  NiRenderedTexturePtr texture = NiRenderedTexture::Create(32, 16, app_->GetRenderer());
  ASSERT_TRUE(texture);
  RwRasterImage* r = RwGetTextureRaster(texture);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RwGetTextureRaster(texture), r);
  EXPECT_EQ(r->type, 4);
  EXPECT_EQ(r->format, 5);
  EXPECT_EQ(r->width, 32);
  EXPECT_EQ(r->height, 16);
  EXPECT_EQ(r->texture, texture.Get());
  EXPECT_NE(NiDynamicCast<NiBinaryExtraData>(texture->GetExtraData(NiFixedString("RwTexRaster"))),
            nullptr);
  // No texture, no raster: null is answered with null.
  EXPECT_EQ(RwGetTextureRaster(nullptr), nullptr);
}

TEST_F(DeviceRenderStatesTest, ADynamicRasterOwnsItsTextureUntilDestroyed) {
  RwRasterImage* r = RwCreateRaster(16, 16, 0, 4 | kRasterDynamicFlag);
  ASSERT_NE(r, nullptr);
  // A second reference, taken so the texture outlives the raster and its count can still be read
  // at the end.
  NiPointer<NiTexture> owner = r->texture;
  ASSERT_TRUE(owner);
  EXPECT_NE(NiDynamicCast<NiDynamicTexture>(owner.Get()), nullptr);
  EXPECT_EQ(owner->GetRefCount(), 2u);  // the raster's and ours
  // The link works both ways: the raster holds the texture, and the texture leads back to this
  // same raster.
  EXPECT_EQ(RwGetTextureRaster(owner), r);
  EXPECT_EQ(RwDestroyRaster(r), 1);
  // Destroying the raster gives back its one reference; what remains is the test's own.
  EXPECT_EQ(owner->GetRefCount(), 1u);
}

}  // namespace
