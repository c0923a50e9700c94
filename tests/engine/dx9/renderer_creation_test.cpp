/*
 * Checks how NiDX9Renderer::Create turns its arguments into a device, and what a fresh renderer
 * holds. A spy system records the device kinds that are attempted, and a profile chosen before
 * creation decides what the simulated adapter can do. Tables of cases cover the fallback between
 * device kinds, back buffer counts, presentation parameters, depth formats and texture format
 * tables. The remaining tests look at adapter and library failures, the default group and
 * capabilities, the managers that creation touches, and small settings such as background colour
 * and fog. A failed Create returns null and leaves its reason in GetLastErrorString.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::Attempt;
using dx9_test::Dx9Test;
using dx9_test::SpySystem;
using plat::gpu::DeviceKind;
using plat::gpu::Profile;
using plat::gpu::VertexProcessing;
using R = NiDX9Renderer;

constexpr DeviceKind kHal = DeviceKind::kHardware;
constexpr DeviceKind kRef = DeviceKind::kReference;
constexpr VertexProcessing kPure = VertexProcessing::kPureHardware;
constexpr VertexProcessing kHw = VertexProcessing::kHardware;
constexpr VertexProcessing kMixed = VertexProcessing::kMixed;
constexpr VertexProcessing kSw = VertexProcessing::kSoftware;

// Defaults to a pure hardware device on adapter 0. The result is a raw pointer, and callers keep
// it in a NiDX9RendererPtr so that the renderer is destroyed when the test ends.
NiDX9Renderer* CreateDefault(uint32_t useFlags = 0, uint32_t kind = R::DEVDESC_PURE,
                             uint32_t adapter = 0) {
  return NiDX9Renderer::Create(640, 480, useFlags, 1, 1, adapter, kind);
}

struct KindCase {
  const char* name;
  Profile profile;
  uint32_t useFlags;
  uint32_t kind;
  // The device kinds expected to be tried, in order. An empty list means creation gave up before
  // asking for a device.
  std::vector<Attempt> attempts;
  const char* error;  // null: created
  uint32_t behavior;  // vertex-processing bits of the device made
};

class CreationKinds : public Dx9Test, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CreationKinds, TriesKindsDownToWhatTheDeviceTakes) {
  const KindCase& c = GetParam();
  // The profile has to be in place before Create, which asks the system for its device.
  UseProfile(c.profile);
  NiDX9RendererPtr renderer = CreateDefault(c.useFlags, c.kind);
  // Attempts are compared for failing cases too, since where the search stops is part of the
  // behaviour being tested.
  EXPECT_EQ(SpySystem::Attempts(), c.attempts);
  if (!c.error) {
    ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
    // The mask keeps the bits from 0x10 to 0x80, where Direct3D 9 puts the pure, software,
    // hardware and mixed flags. Other creation flags are left out of the comparison.
    EXPECT_EQ(renderer->GetBehaviorFlags() & 0xF0u, c.behavior);
    // The stored arguments keep what Create was given.
    EXPECT_EQ(renderer->GetCreationArg(6), c.kind);
  } else {
    EXPECT_EQ(renderer, nullptr);
    EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(), c.error);
  }
}

// On hardware the search goes from pure to hardware, mixed and then software vertex processing,
// starting at the kind asked for. A reference device asked for with hardware processing tries
// mixed and then runs out, without a software attempt. A kind of 7 is refused outright, and 16-bit
// buffers fail in the framebuffer format search, so neither of those reaches a device attempt.
INSTANTIATE_TEST_SUITE_P(
    Table, CreationKinds,
    ::testing::Values(KindCase{"PureOnShaderModel3",
                               Profile::kShaderModel3,
                               0,
                               R::DEVDESC_PURE,
                               {{kHal, kPure}},
                               nullptr,
                               R::CREATE_PUREDEVICE | R::CREATE_HARDWARE_VERTEXPROCESSING},
                      KindCase{"NoHardwareVertexProcessingFallsToSoftware",
                               Profile::kNoHardwareVertexProcessing,
                               0,
                               R::DEVDESC_PURE,
                               {{kHal, kPure}, {kHal, kHw}, {kHal, kMixed}, {kHal, kSw}},
                               nullptr,
                               R::CREATE_SOFTWARE_VERTEXPROCESSING},
                      KindCase{"HardwareStartsBelowPure",
                               Profile::kNoHardwareVertexProcessing,
                               0,
                               R::DEVDESC_HAL_HWVERTEX,
                               {{kHal, kHw}, {kHal, kMixed}, {kHal, kSw}},
                               nullptr,
                               R::CREATE_SOFTWARE_VERTEXPROCESSING},
                      KindCase{"ReferenceSoftware",
                               Profile::kShaderModel3,
                               0,
                               R::DEVDESC_REF,
                               {{kRef, kSw}},
                               nullptr,
                               R::CREATE_SOFTWARE_VERTEXPROCESSING},
                      KindCase{"ReferenceHardwareRunsOutOfKinds",
                               Profile::kNoHardwareVertexProcessing,
                               0,
                               R::DEVDESC_REF_HWVERTEX,
                               {{kRef, kHw}, {kRef, kMixed}},
                               "Creation failed: Invalid 3D device type",
                               0},
                      KindCase{"KindPastSix",
                               Profile::kShaderModel3,
                               0,
                               7,
                               {},
                               "Creation failed: Invalid 3D device type",
                               0},
                      KindCase{"SixteenBitTargetsStayRefused",
                               Profile::kShaderModel3,
                               R::USE_16BITBUFFERS,
                               R::DEVDESC_PURE,
                               {},
                               "Creation failed: Could not find desired framebuffer format",
                               0},
                      KindCase{"SoftwareKindRefusedStopsThere",
                               Profile::kShaderModel3,
                               R::USE_16BITBUFFERS,
                               R::DEVDESC_HAL_SWVERTEX,
                               {},
                               "Creation failed: Could not find desired framebuffer format",
                               0}),
    CaseName());

TEST_F(Dx9Test, AnAdapterPastTheCountIsRefused) {
  // Adapter indices start at 0 and the simulated system has one adapter, so index 1 is the first
  // that is refused.
  NiDX9RendererPtr renderer = CreateDefault(0, R::DEVDESC_PURE, 1);
  EXPECT_EQ(renderer, nullptr);
  EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(), "Creation failed: Invalid Adapter");
  EXPECT_TRUE(SpySystem::Attempts().empty());
}

TEST_F(Dx9Test, AMissingDeviceLibraryFailsAndALaterCreateTriesAgain) {
  // The loaded system outlives single renderers, so it has to be released first. Otherwise Create
  // would reuse it and the missing loader would go unnoticed.
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(nullptr);
  // The failure shows as -1 from GetDirect3D and as a null renderer from Create.
  EXPECT_EQ(NiDX9Renderer::GetDirect3D(), -1);
  NiDX9RendererPtr renderer = CreateDefault();
  EXPECT_EQ(renderer, nullptr);
  EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(),
               "Creation failed: Could not initialize DirectX9");

  // Choosing a profile makes a system available again. The earlier failure must not be remembered,
  // or this Create would fail as well.
  UseProfile(Profile::kShaderModel3);
  renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(dx9_test::LoaderCalls(), 1);
  // A second renderer reuses the loaded system.
  renderer = nullptr;
  renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  // The count is still 1 although the first renderer is gone, so the system was kept and the
  // loader was not asked again.
  EXPECT_EQ(dx9_test::LoaderCalls(), 1);
}

struct BackBufferCase {
  uint32_t requested, sent;
};
class BackBufferCounts : public Dx9Test, public ::testing::WithParamInterface<BackBufferCase> {};

TEST_P(BackBufferCounts, AreClampedToOneToThree) {
  NiDX9RendererPtr renderer =
      NiDX9Renderer::Create(640, 480, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, GetParam().requested, 0);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetD3DDevice()->Params().backBufferCount, GetParam().sent);
  // The clamped count must appear both in what the device received and in the renderer's own copy
  // of the parameters.
  EXPECT_EQ(renderer->GetPresentParams()->BackBufferCount, GetParam().sent);
  // The stored argument is not clamped: a request for 5 is sent as 3 but still reads back as 5.
  EXPECT_EQ(renderer->GetCreationArg(12), GetParam().requested);
}

// The cases include both ends of the range and a value beyond each: 0 is raised to 1 and 5 is
// lowered to 3.
INSTANTIATE_TEST_SUITE_P(Table, BackBufferCounts,
                         ::testing::Values(BackBufferCase{0, 1}, BackBufferCase{1, 1},
                                           BackBufferCase{3, 3}, BackBufferCase{5, 3}),
                         CaseName());

// The first row of numbers holds arguments for Create, the second the values expected in the
// presentation parameters. With an error set, the second row is not looked at.
struct PresentCase {
  const char* name;
  uint32_t useFlags, mode, swap, interval, refresh, width, height;
  uint32_t type, quality, swapSent, flags, intervalSent, refreshSent;
  const char* error;
};
class Presentation : public Dx9Test, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(Presentation, ParametersFollowTheArguments) {
  const PresentCase& c = GetParam();
  // Create takes interval, swap and mode in that order, while a case lists mode, swap and
  // interval. Adding a case in the order of this call would swap two of its values without a
  // compile error.
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(c.width, c.height, c.useFlags, 1, 1, 0, 0, 0, 0,
                                                    c.interval, c.swap, c.mode, 1, c.refresh);
  if (c.error) {
    EXPECT_EQ(renderer, nullptr);
    EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(), c.error);
    // There is no renderer to inspect after an expected failure, so the parameter checks are
    // skipped.
    return;
  }
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  const NiDX9PresentParams& p = *renderer->GetPresentParams();
  EXPECT_EQ(p.MultiSampleType, c.type);
  EXPECT_EQ(p.MultiSampleQuality, c.quality);
  EXPECT_EQ(p.SwapEffect, c.swapSent);
  EXPECT_EQ(p.Flags, c.flags);
  EXPECT_EQ(p.PresentationInterval, c.intervalSent);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, c.refreshSent);
}

constexpr uint32_t kFull = R::USE_FULLSCREEN;
constexpr uint32_t kImm = d3dpresent::INTERVAL_IMMEDIATE, kOne = d3dpresent::INTERVAL_ONE;
constexpr uint32_t kDiscard = d3dpresent::SWAP_DISCARD, kFlip = d3dpresent::SWAP_FLIP;

// Mode 1 asks for a lockable back buffer and sets flag 1. Mode 0x00010000 gives two samples, which
// turn the requested flip into discard, while an unsupported sample count falls back to none
// instead of failing. Modes starting at 0x80000000 give type 1 with the low bits as quality, so 7
// is lowered to 3. A window turns interval 2 into immediate, and fullscreen turns 9 into one. A 75
// Hz request takes the 60 Hz mode, but a missing size such as 1000 by 700 is an error.
INSTANTIATE_TEST_SUITE_P(
    Table, Presentation,
    ::testing::Values(
        PresentCase{"Plain", 0, 0, 2, 1, 0, 640, 480, 0, 0, kFlip, 0, kOne, 0, nullptr},
        PresentCase{"Lockable", 0, 1, 0, 0, 0, 640, 480, 0, 0, kDiscard, 1, kImm, 0, nullptr},
        PresentCase{"TwoSamplesForceDiscard", 0, 0x00010000, 2, 0, 0, 640, 480, 2, 0, kDiscard, 0,
                    kImm, 0, nullptr},
        PresentCase{"ThreeSamplesRefused", 0, 0x00020000, 0, 0, 0, 640, 480, 0, 0, kDiscard, 0,
                    kImm, 0, nullptr},
        PresentCase{"NonMaskableQualityKept", 0, 0x80000002, 0, 0, 0, 640, 480, 1, 2, kDiscard, 0,
                    kImm, 0, nullptr},
        PresentCase{"NonMaskableQualityLowered", 0, 0x80000007, 0, 0, 0, 640, 480, 1, 3, kDiscard,
                    0, kImm, 0, nullptr},
        PresentCase{"WindowedIntervalTwoIsImmediate", 0, 0, 0, 2, 0, 640, 480, 0, 0, kDiscard, 0,
                    kImm, 0, nullptr},
        PresentCase{"FullscreenDefaultIntervalIsOne", kFull, 0, 0, 9, 60, 800, 600, 0, 0, kDiscard,
                    0, kOne, 60, nullptr},
        PresentCase{"FullscreenClosestRefreshRate", kFull, 0, 0, 1, 75, 1024, 768, 0, 0, kDiscard,
                    0, kOne, 60, nullptr},
        PresentCase{"FullscreenModeMissing", kFull, 0, 0, 1, 60, 1000, 700, 0, 0, 0, 0, 0, 0,
                    "Creation failed: Could not match desired fullscreen mode"}),
    CaseName());

struct DepthCase {
  uint32_t useFlags;
  uint32_t depthFormat;
};
class DepthChoice : public Dx9Test, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthChoice, FollowsTheStencilWish) {
  NiDX9RendererPtr renderer = CreateDefault(GetParam().useFlags);
  ASSERT_NE(renderer, nullptr);
  // The renderer's parameters and the device's must agree, since the default depth buffer is
  // described by both.
  EXPECT_EQ(renderer->GetPresentParams()->AutoDepthStencilFormat, GetParam().depthFormat);
  EXPECT_EQ(renderer->GetD3DDevice()->Params().depthFormat, GetParam().depthFormat);
}

// Without a stencil wish the choice is D32, which spends its bits on depth. With the wish it is
// D24S8, which gives up 8 of them for stencil.
INSTANTIATE_TEST_SUITE_P(Table, DepthChoice,
                         ::testing::Values(DepthCase{0, d3dfmt::D32},
                                           DepthCase{R::USE_STENCIL, d3dfmt::D24S8}),
                         CaseName());

TEST_F(Dx9Test, TheRendererMakesTheProcessManagerForItsLifetime) {
  NiDX9RendererPtr renderer = CreateDefault(0);
  ASSERT_NE(renderer, nullptr);
  NiRendererManagerInterface* manager = NiRendererManagerInterface::GetInstance();
  ASSERT_NE(manager, nullptr);
  // A null object counts as supported, while asking the manager to create an object of kind 1
  // gives nothing.
  EXPECT_TRUE(manager->QueryObject(nullptr));
  EXPECT_EQ(manager->CreateObject(1), nullptr);
  // This drops the last reference, so the renderer is destroyed here and has to take the manager
  // with it. Otherwise GetInstance would still return one.
  renderer = nullptr;
  EXPECT_EQ(NiRendererManagerInterface::GetInstance(), nullptr);
}

TEST_F(Dx9Test, CreationBuildsTheDefaultGroupAndCapabilities) {
  // The multithreaded flag is passed so that its MT mark appears in the device description checked
  // below.
  NiDX9RendererPtr renderer = CreateDefault(R::USE_MULTITHREADED);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(NiRenderer::GetRenderer(), renderer.Get());
  EXPECT_EQ(renderer->GetDeviceDescription(), "PURE MT HWVP");
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetWidth(), 640u);
  EXPECT_EQ(back->GetHeight(), 480u);
  ASSERT_NE(back->GetRendererData()->GetPixelFormat(), nullptr);
  // The back buffer has an alpha channel, while the adapter's display format, checked further
  // down, is X8R8G8B8 without one.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(*back->GetRendererData()->GetPixelFormat()),
            d3dfmt::A8R8G8B8);
  ASSERT_NE(renderer->GetDefaultDepthStencilBuffer(), nullptr);
  // The default group is registered under the window value 1 that CreateDefault passes to Create.
  EXPECT_EQ(renderer->GetWindowGroup(1), renderer->GetDefaultRenderTargetGroup());
  EXPECT_EQ(renderer->GetAdapterFormat(), d3dfmt::X8R8G8B8);
  // Compared for equality and not by mask, so an additional capability bit would fail this test as
  // well as a missing one.
  EXPECT_EQ(renderer->GetFlags(), R::CAPS_NONPOW2_TEXT | R::CAPS_HARDWARESKINNING);
  EXPECT_EQ(renderer->GetMaxBuffersPerRenderTargetGroup(), 4u);
  // Direct3D packs a shader version as a type word followed by major and minor bytes. 0xFFFF marks
  // a pixel shader and 0xFFFE a vertex shader, and 0x0300 is 3.0 for both.
  EXPECT_EQ(renderer->GetPixelShaderVersion(), 0xFFFF0300u);
  EXPECT_EQ(renderer->GetVertexShaderVersion(), 0xFFFE0300u);
  EXPECT_EQ(NiDX9Renderer::GetSamplerCount(), 16u);
  // D24S8 counts its stencil bits too: 24 + 8 = 32.
  EXPECT_EQ(NiDX9Renderer::GetFormatBitsPerPixel(d3dfmt::D24S8), 32u);
  EXPECT_EQ(NiDX9Renderer::GetFormatBitsPerPixel(d3dfmt::INDEX16), 16u);
  ASSERT_NE(renderer->GetDefaultTwoTexelTexture(), nullptr);
  EXPECT_EQ(renderer->GetDefaultTwoTexelTexture()->GetWidth(), 2u);
}

// A profile with what it should produce: whether the compressed slots are filled, and which slot
// becomes the default.
struct TableCase {
  const char* name;
  Profile profile;
  bool compressed;
  uint32_t defaultSlot;
};
class TextureTables : public Dx9Test, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TextureTables, HoldWhatTheDeviceTakes) {
  UseProfile(GetParam().profile);
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  for (uint32_t t = 0; t < R::TEXTURE_FORMAT_TABLES; ++t) {
    // Slots 8 to 10 depend on compressed texture support, so they are filled or empty together
    // with the profile's ability.
    for (uint32_t slot : {8u, 9u, 10u})
      EXPECT_EQ(renderer->GetTextureFormat(t, slot) != nullptr, GetParam().compressed)
          << t << " " << slot;
    // Slots 6 and 7 stay empty under both profiles, so code that walks a table must expect null
    // entries in the middle.
    EXPECT_EQ(renderer->GetTextureFormat(t, 6), nullptr);
    EXPECT_EQ(renderer->GetTextureFormat(t, 7), nullptr);
    ASSERT_NE(renderer->GetDefaultTextureFormat(t), nullptr);
    EXPECT_EQ(renderer->GetDefaultTextureFormat(t)->GetRendererHint(), int32_t(d3dfmt::R5G6B5));
    // Each table has its own small default picture, 4 pixels wide, whose first byte is 0xFF.
    NiPixelData* data = renderer->GetDefaultTextureData(t);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetWidth(), 4u);
    EXPECT_EQ(data->GetPixels()[0], 0xFF);
  }
  EXPECT_EQ(renderer->GetDefaultFormatSlot(), GetParam().defaultSlot);
  // Every entry carries its slot and its device format.
  for (uint32_t t = 0; t < R::TEXTURE_FORMAT_TABLES; ++t)
    for (uint32_t slot = 0; slot < R::TEXTURE_FORMAT_SLOTS; ++slot)
      if (const NiPixelFormat* format = renderer->GetTextureFormat(t, slot)) {
        // A format found in a table can be traced back to its slot through its extra data, and to
        // the device format through its renderer hint. Both must match the position it was found
        // in.
        EXPECT_EQ(format->GetExtraData(), slot);
        EXPECT_EQ(format->GetRendererHint(), int32_t(NiDX9SlotD3DFormat(slot)));
      }
  EXPECT_EQ(renderer->GetTextureFormat(0, 5)->GetRendererHint(), int32_t(d3dfmt::A8R8G8B8));
  EXPECT_EQ(NiTexture::GetPlaceholderPixelFormat().GetRendererHint(), int32_t(d3dfmt::R5G6B5));
}

// The default slot is 1 in both rows, so losing the compressed formats does not move it.
INSTANTIATE_TEST_SUITE_P(
    Table, TextureTables,
    ::testing::Values(TableCase{"ShaderModel3", Profile::kShaderModel3, true, 1},
                      TableCase{"NoCompressedTextures", Profile::kNoCompressedTextures, false, 1}),
    CaseName());

TEST_F(Dx9Test, CubeTablesAskForCubeTextures) {
  // The switch is set before Create because the tables are filled while the renderer is being
  // created.
  SpySystem::RefuseCubeTextures() = true;
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  // Tables 0 and 1 hold ordinary textures and are not affected by the refusal.
  for (uint32_t t : {0u, 1u}) {
    EXPECT_NE(renderer->GetTextureFormat(t, 5), nullptr);
    EXPECT_NE(renderer->GetDefaultTextureData(t), nullptr);
  }
  // Tables 2 and 3 ask for cube textures, so they end up with no formats, no default format and no
  // default picture. Creation still succeeds, and users of these tables have to handle null.
  for (uint32_t t : {2u, 3u}) {
    for (uint32_t slot = 0; slot < R::TEXTURE_FORMAT_SLOTS; ++slot)
      EXPECT_EQ(renderer->GetTextureFormat(t, slot), nullptr) << t << " " << slot;
    EXPECT_EQ(renderer->GetDefaultTextureFormat(t), nullptr);
    EXPECT_EQ(renderer->GetDefaultTextureData(t), nullptr);
  }
  EXPECT_EQ(renderer->GetDefaultFormatSlot(), 1u);
}

TEST_F(Dx9Test, CreationTellsTheShadowManagerTheShaderVersions) {
  ASSERT_TRUE(NiShadowManager::Initialize());
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  ASSERT_NE(shadows, nullptr);
  // Left unsupported by an earlier device; this one offers shader model 3.
  shadows->SetShaderVersions(1, 4, 0, 0, 1, 1);
  ASSERT_FALSE(shadows->AreShadowsSupported());
  {
    // The inner scope destroys the renderer before the shadow manager is shut down.
    NiDX9RendererPtr renderer = CreateDefault();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(shadows->AreShadowsSupported());
  }
  NiShadowManager::Shutdown();
}

TEST_F(Dx9Test, ASkinInstanceAsksItsFirstPartitionsRendererDataForOtherKinds) {
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  NiPointer<NiTriShapeData> mesh = new NiTriShapeData;
  // The smallest mesh that can be partitioned: three vertices, one triangle, and one bone that
  // holds each vertex with weight 1.
  mesh->Replace(3, dx9_test::EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr,
                nullptr, nullptr, 0, 0);
  mesh->ReplaceTriangles(1, dx9_test::EngineArray<uint16_t>({0, 1, 2}));
  NiPointer<NiSkinData> skin = new NiSkinData;
  skin->SetBoneCount(1);
  skin->SetBoneWeights(0, {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
  NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
  ASSERT_TRUE(partitions->MakePartitions(*mesh, *skin, 4, 4, false));
  ASSERT_GE(partitions->GetPartitionCount(), 1u);
  NiPointer<NiSkinInstance> instance = new NiSkinInstance;
  instance->SetSkinPartition(partitions);
  // With no renderer data on the partition the answer is false, even for kind 3, which is present
  // once the data below is attached.
  EXPECT_FALSE(instance->ContainsVertexData(3)) << "no renderer data yet";
  NiDX9GeometryRendererData data(nullptr, nullptr);
  // With the normals flag and 2 in the top byte, kinds 1, 3, 5 and 6 are reported as present, and
  // 2, 4, 7 and 13 are not.
  data.SetVertexFlags(NiDX9GeometryRendererData::VERTEX_NORMALS | 2u << 24);
  // The partition borrows the address of a local object and does not own it.
  partitions->GetPartitions()[0].m_pkBuffData = &data;
  struct Case {
    uint32_t kind;
    bool has;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}, Case{5, true},
                        Case{6, true}, Case{7, false}, Case{13, false}})
    EXPECT_EQ(instance->ContainsVertexData(c.kind), c.has) << c.kind;
  // The local data is destroyed before the partitions, which were declared earlier. Clearing the
  // pointer keeps them from holding the address of a dead object while they are destroyed.
  partitions->GetPartitions()[0].m_pkBuffData = nullptr;
}

TEST_F(Dx9Test, BackgroundColourPacksTruncatedBytes) {
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetBackgroundColorARGB(), 0xFF808080u);
  renderer->SetBackgroundColor(NiColorA{1.0f, 0.5f, 0.25f, 1.0f});
  // Each channel is multiplied by 255 and cut off, not rounded: 0.5 gives 127.5 and so 0x7F, and
  // 0.25 gives 63.75 and so 0x3F.
  EXPECT_EQ(renderer->GetBackgroundColorARGB(), 0xFFFF7F3Fu);
  NiColorA c;
  renderer->GetBackgroundColor(c);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  // The colour is read back from the packed bytes, so 0.5 returns as 127 / 255, slightly less than
  // what was set.
  EXPECT_FLOAT_EQ(c.g, 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 63.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  renderer->SetBackgroundColor(-1.0f, 0.0f, 2.0f);
  // Values outside 0 to 1 do not saturate at the top. 2.0 becomes 510, or 0x1FE, and its low byte
  // 0xFE is kept, while -1.0 becomes 0.
  EXPECT_EQ(renderer->GetBackgroundColorARGB(), 0xFF0000FEu);
}

TEST_F(Dx9Test, AFrameClearsTheBackBufferToTheBackground) {
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  renderer->SetBackgroundColor(0.0f, 1.0f, 0.0f);
  ASSERT_TRUE(renderer->Do_BeginFrame());
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                    NiRenderer::CLEAR_ALL));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  ASSERT_TRUE(renderer->Do_EndFrame());
  plat::gpu::Device* device = renderer->GetD3DDevice();
  plat::gpu::Image image;
  // The back buffer is read after the frame has ended but before it is displayed, while it still
  // holds what the clear wrote.
  ASSERT_EQ(device->ReadBack(device->BackBuffer(), &image), plat::gpu::Result::kOk);
  ASSERT_EQ(image.width, 640u);
  EXPECT_EQ(image.rgba[0], 0);
  EXPECT_EQ(image.rgba[1], 255);
  EXPECT_EQ(image.rgba[2], 0);
  EXPECT_TRUE(renderer->Do_DisplayFrame());
}

TEST_F(Dx9Test, FindsDepthFormatsForColourFormats) {
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  NiPixelFormat colour;
  NiDX9PixelFormatFromD3DFormat(d3dfmt::A8R8G8B8, colour);
  const NiPixelFormat* depth = renderer->GetDefaultDepthStencilFormat(&colour);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(*depth), d3dfmt::D32);
  // The request is for 32 depth bits and 8 stencil bits, and the search settles for D32, which has
  // no stencil. The pointers are compared, so both lookups must return the same entry and not
  // equal copies.
  EXPECT_EQ(renderer->FindClosestDepthStencilFormat(&colour, 32, 8), depth);
  // Without a colour format there is nothing to match against, and the result is null.
  EXPECT_EQ(renderer->FindClosestDepthStencilFormat(nullptr, 32, 8), nullptr);
}

}  // namespace

namespace {

class CountedShader : public NiShader {};

TEST_F(Dx9Test, SmallSettingsOfTheRenderer) {
  NiDX9RendererPtr renderer = CreateDefault();
  ASSERT_NE(renderer, nullptr);
  for (float v : {0.0f, -3.0f}) {
    renderer->SetMaxFogValue(v);
    // Zero and negative values are raised to 0.00001, because the factor divides by this value. It
    // is 1 / v - 1, so the smallest value gives 100000 - 1 = 99999, and 0.5 gives 2 - 1 = 1.
    EXPECT_FLOAT_EQ(renderer->GetMaxFogValue(), 0.00001f);
    EXPECT_NEAR(renderer->GetMaxFogFactor(), 99999.0f, 0.01f);
  }
  renderer->SetMaxFogValue(0.5f);
  EXPECT_FLOAT_EQ(renderer->GetMaxFogFactor(), 1.0f);
  EXPECT_TRUE(renderer->SetLeftRightSwap(true));
  EXPECT_TRUE(renderer->GetLeftRightSwap());

  NiShaderPtr shader = new CountedShader;
  renderer->SetErrorShader(shader);
  // Setting null is ignored, so an error shader can be replaced but not removed. The count of 2
  // below is the test's own reference plus the renderer's.
  renderer->SetErrorShader(nullptr);
  EXPECT_EQ(renderer->GetErrorShader(), shader.Get());
  EXPECT_EQ(shader->GetRefCount(), 2u);

  NiSourceTexture* two = renderer->GetDefaultTwoTexelTexture();
  ASSERT_NE(two, nullptr);
  EXPECT_NE(two->GetRendererData(), nullptr);
  // Purging reaches the renderer's own default texture too. The texture object stays, but its
  // device data is gone, which is why its presence is checked just before.
  EXPECT_TRUE(renderer->PurgeAllTextures());
  EXPECT_EQ(two->GetRendererData(), nullptr);

  NiPointer<NiShaderDeclaration> declaration = renderer->CreateShaderDeclaration(4, 2);
  ASSERT_NE(declaration, nullptr);
  auto* stream = static_cast<NiD3DStreamDeclaration*>(declaration.Get());
  EXPECT_EQ(stream->GetDevice(), renderer->GetD3DDevice());
  EXPECT_EQ(stream->GetStreamCount(), 2u);
  // Direct3D 9 has at most 16 vertex streams, so 17 is the first count refused.
  EXPECT_EQ(renderer->CreateShaderDeclaration(4, 17), nullptr);

  // A renderer is initialised once.
  uint32_t args[NiDX9Renderer::CREATION_ARGS] = {640, 480};
  // The remaining elements of args are zero. The call must be turned down because the renderer
  // already has its device, whatever the arguments say.
  EXPECT_FALSE(renderer->Initialize(args));
  EXPECT_EQ(renderer->GetCreationArg(0), 640u);
}

}  // namespace
