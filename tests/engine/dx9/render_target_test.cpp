/*
 * Checks what a 640 by 480 NiDX9Renderer sends to its device while render-target groups are bound,
 * cleared, copied, captured and presented. The fixture builds a renderer before a test body runs,
 * and its helpers make off-screen buffers and put them into groups. Verdicts come from the
 * device's own call record, either as counts taken before and after a step or as the text of the
 * recorded frame, and from the renderer's return values and diagnostics. A whole frame goes
 * through Do_BeginFrame, the begin and end of a group, Do_EndFrame and Do_DisplayFrame, in that
 * order. Several tests leave out the outer frame, since binding and clearing are recorded without
 * it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;
using plat::gpu::Result;

class RenderTargets : public Dx9Test {
 protected:
  // The base fixture is set up before the renderer is created, and TearDown undoes this in the
  // opposite order. A failed ASSERT here makes gtest skip the test body, so tests may use renderer
  // and device without checking them for null.
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(640, 480, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
  }
  void TearDown() override {
    // References to the buffers are dropped before the renderer, because their textures were
    // created on that renderer's device.
    buffers.clear();
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  // A render-target texture's level 0 as a buffer.
  Ni2DBuffer* Target(uint32_t w, uint32_t h, uint32_t format = d3dfmt::A8R8G8B8) {
    plat::gpu::Handle texture = 0;
    // One mip level is requested, so level 0 is the whole texture. EXPECT is used because gtest's
    // ASSERT macros need a function returning void, and this one returns a pointer.
    EXPECT_EQ(device->CreateTexture(w, h, 1, plat::gpu::usage::kRenderTarget, format,
                                    plat::gpu::Pool::kDefault, &texture),
              Result::kOk);
    Ni2DBuffer* made = nullptr;
    // The call returns the renderer data and hands the buffer itself back through the reference
    // argument.
    EXPECT_NE(NiDX9TextureBufferData::Create(device, texture, made), nullptr);
    // The fixture holds a reference until TearDown, so a test can keep the raw pointer returned
    // here for its whole body.
    buffers.push_back(made);
    return made;
  }
  // Buffers are attached in list order, the first at index 0, and a null depth leaves the group
  // without a depth buffer. The group comes back as a raw pointer, so callers store it in a
  // NiRenderTargetGroupPtr at once to own it.
  NiRenderTargetGroup* Group(std::initializer_list<Ni2DBuffer*> list,
                             NiDepthStencilBuffer* depth = nullptr) {
    NiRenderTargetGroup* group = NiRenderTargetGroup::Create(uint32_t(list.size()), renderer);
    uint32_t i = 0;
    for (Ni2DBuffer* b : list) group->AttachBuffer(b, i++);
    if (depth) group->AttachDepthStencilBuffer(depth);
    return group;
  }
  // The count includes calls from before the test body, so callers compare it with an earlier
  // reading instead of an absolute number.
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // The first word of every call of the last presented frame.
  std::vector<std::string> LastFrameCalls() const {
    std::vector<std::string> out;
    std::istringstream lines(plat::gpu::record::LastFrame(*device));
    // Empty lines are dropped. A line without a space is kept whole, because find then returns
    // npos and substr takes everything.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }
  // Searches backwards for the call name followed by a space, so asking for "Clear" does not match
  // a "ClearRect 0 0" line. It returns an empty string when the call is absent, and a comparison
  // with expected text then fails visibly.
  std::string LastLine(const char* call) const {
    // This reads the frame still being recorded, where LastFrameCalls reads the one already
    // presented. Tests can therefore look at a bind or clear before anything is displayed.
    const std::string frame = plat::gpu::record::CurrentFrame(*device);
    const size_t at = frame.rfind(std::string(call) + " ");
    return at == std::string::npos ? "" : frame.substr(at, frame.find('\n', at) - at);
  }
  // The && chain stops at the first step that returns false, so a failed begin is not followed by
  // an end or a present.
  bool Frame(NiRenderTargetGroup* group, uint32_t flags = NiRenderer::CLEAR_ALL) {
    return renderer->Do_BeginFrame() && renderer->BeginUsingRenderTargetGroup(group, flags) &&
           renderer->EndUsingRenderTargetGroup() && renderer->Do_EndFrame() &&
           renderer->Do_DisplayFrame();
  }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  std::vector<NiPointer<Ni2DBuffer>> buffers;
};

// Two frames are run and the second is compared. By then the default group is already bound, which
// is why the expected list has no SetRenderTarget or SetDepthStencil.
TEST_F(RenderTargets, AFrameIsBeginViewportClearEndPresent) {
  NiRenderTargetGroup* group = renderer->GetDefaultRenderTargetGroup();
  ASSERT_TRUE(Frame(group));
  ASSERT_TRUE(Frame(group));
  const std::vector<std::string> expected = {"BeginScene", "SetViewport", "Clear", "EndScene",
                                             "Present"};
  EXPECT_EQ(LastFrameCalls(), expected);
  // Displaying the frame empties the list of buffers waiting to be presented.
  EXPECT_EQ(renderer->GetPresentListCount(), 0u);
}

TEST_F(RenderTargets, TheViewportFollowsAGroupBoundWithoutAClear) {
  NiRenderTargetGroupPtr small = Group({Target(32, 16)});
  // Both flag values matter: with 0 there is no clear that could set the viewport as a side
  // effect. Going back to the default group in each pass makes the next bind of the small group a
  // real change.
  for (uint32_t flags : {0u, uint32_t(NiRenderer::CLEAR_ALL)}) {
    ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(small, flags));
    EXPECT_EQ(LastLine("SetViewport"), "SetViewport 0 0 32 16") << flags;
    ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
    ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(), 0));
    EXPECT_EQ(LastLine("SetViewport"), "SetViewport 0 0 640 480") << flags;
    ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  }
}

TEST_F(RenderTargets, NothingReachesTheLostDevice) {
  // The target is made before the fault is armed, because creating its texture needs a working
  // device.
  NiPointer<Ni2DBuffer> other = Target(64, 64);
  // The destructor disarms the fault even when an ASSERT leaves the test early. Without it the
  // fault would still be armed during TearDown and in later tests.
  struct Disarm {
    ~Disarm() { plat::DisarmFault(plat::Fault::kGpuDeviceLost); }
  } disarm;
  plat::ArmFault(plat::Fault::kGpuDeviceLost);  // lost until disarmed
  // The frame is skipped, and that is no failure.
  EXPECT_TRUE(renderer->Do_BeginFrame());
  ASSERT_TRUE(renderer->IsDeviceLost());
  // The total is taken after Do_BeginFrame, which has noticed the loss by now, so calls made in
  // detecting it do not count against the steps below.
  const uint64_t before = plat::gpu::record::TotalCalls(*device);
  EXPECT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                    NiRenderer::CLEAR_ALL));
  renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ALL);
  EXPECT_TRUE(renderer->EndUsingRenderTargetGroup());
  EXPECT_TRUE(renderer->Do_EndFrame());
  EXPECT_TRUE(renderer->Do_DisplayFrame());
  // The value 9 is a marker: Do_GetCameraData has to leave its outputs alone on a lost device, and
  // an overwritten location would show below.
  NiPoint3 location(9, 9, 9), dir, up, right;
  NiFrustum frustum;
  NiRect port;
  renderer->Do_GetCameraData(location, dir, up, right, frustum, port);
  EXPECT_EQ(location.x, 9.0f);
  // Skipped frame steps report success, but copies and screenshots report failure, since their
  // caller would otherwise rely on pixels that were never produced.
  EXPECT_FALSE(renderer->FastCopy(renderer->GetDefaultBackBuffer(), other, nullptr, 0, 0));
  EXPECT_FALSE(renderer->Copy(renderer->GetDefaultBackBuffer(), other, nullptr, nullptr, 0));
  EXPECT_EQ(renderer->TakeScreenShot(nullptr, nullptr), nullptr);
  renderer->Do_SetScreenSpaceCameraData(nullptr);
  EXPECT_EQ(plat::gpu::record::TotalCalls(*device), before);
}

TEST_F(RenderTargets, ClearRectanglesAreFractionsFromTheBottomLeft) {
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(), 0));
  renderer->SetBackgroundColor(1.0f, 0.0f, 0.0f);
  struct Case {
    NiRect rect;
    const char* line;
  };
  // The rectangle lists left, right, top and bottom, with vertical fractions counted from the
  // bottom, while the device wants pixels from the top. In the first case left is 0.25 * 640 =
  // 160, top is (1 - 0.75) * 480 = 120, right is 640 and bottom is (1 - 0) * 480 = 480.
  for (const Case& c : {Case{NiRect{0.25f, 1.0f, 0.75f, 0.0f}, "ClearRect 160 120 640 480"},
                        Case{NiRect{0.0f, 0.5f, 1.0f, 0.0f}, "ClearRect 0 0 320 480"},
                        Case{NiRect{0.0f, 1.0f, 1.0f, 0.0f}, "ClearRect 0 0 640 480"}}) {
    renderer->ClearBuffer(&c.rect, NiRenderer::CLEAR_BACKBUFFER);
    // Only the leading part is compared, so whatever the record writes after the four edges does
    // not matter here.
    EXPECT_EQ(LastLine("ClearRect").substr(0, std::string(c.line).size()), c.line);
    // A partial clear must leave the viewport on the full target, or later drawing would be
    // confined to the cleared rectangle.
    EXPECT_EQ(LastLine("SetViewport"), "SetViewport 0 0 640 480");
  }
  // Flags 0 do nothing at all.
  const uint64_t before = plat::gpu::record::TotalCalls(*device);
  renderer->ClearBuffer(nullptr, 0);
  EXPECT_EQ(plat::gpu::record::TotalCalls(*device), before);
  renderer->EndUsingRenderTargetGroup();
}

TEST_F(RenderTargets, OnlyTheLeftHalfIsCleared) {
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(),
                                                    NiRenderer::CLEAR_BACKBUFFER));
  // The colour changes after the group has begun, so the full clear above used the default grey
  // and only the next clear uses blue.
  renderer->SetBackgroundColor(0.0f, 0.0f, 1.0f);
  // The right edge is 0.5 * 640 = 320, so columns 0 to 319 turn blue and column 639, read below,
  // keeps the first clear.
  const NiRect left{0.0f, 0.5f, 1.0f, 0.0f};
  renderer->ClearBuffer(&left, NiRenderer::CLEAR_BACKBUFFER);
  renderer->EndUsingRenderTargetGroup();
  NiPixelDataPtr shot = renderer->TakeScreenShot(nullptr, nullptr);
  ASSERT_NE(shot, nullptr);
  const uint8_t* px = shot->GetPixels();
  EXPECT_EQ(px[0], 255);            // blue, stored B G R A
  EXPECT_EQ(px[639 * 4 + 0], 128);  // the grey the group was first cleared to
}

TEST_F(RenderTargets, ScreenShotsAreClampedOrRefused) {
  // The rectangle lists left, right, top and bottom. Its left edge of 640 is already past the last
  // column, 639, so nothing remains after clamping and the result is null.
  const NiPixelRect past{640, 700, 0, 10};
  EXPECT_EQ(renderer->TakeScreenShot(&past, nullptr), nullptr);
  // Clamped to the 640 by 480 buffer this becomes 600 to 640 by 470 to 480, which gives the 40 by
  // 10 image checked below.
  const NiPixelRect wide{600, 700, 470, 500};
  NiPixelDataPtr shot = renderer->TakeScreenShot(&wide, nullptr);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetWidth(0), 40u);
  EXPECT_EQ(shot->GetHeight(0), 10u);
}

TEST_F(RenderTargets, BindingTheBoundGroupAgainCostsNothing) {
  NiRenderTargetGroup* group = renderer->GetDefaultRenderTargetGroup();
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(group, 0));
  renderer->EndUsingRenderTargetGroup();
  // The counts are read after one bind of the group, so the second bind is measured against a
  // device that already holds these surfaces.
  const uint64_t targets = Calls("SetRenderTarget"), depths = Calls("SetDepthStencil");
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(group, 0));
  renderer->EndUsingRenderTargetGroup();
  EXPECT_EQ(Calls("SetRenderTarget"), targets);
  EXPECT_EQ(Calls("SetDepthStencil"), depths);

  // A group without a depth buffer takes the device's away; colour targets
  // 1-3 are let go before a group binds.
  NiRenderTargetGroupPtr two = Group({Target(640, 480), Target(640, 480)});
  ASSERT_TRUE(renderer->ValidateRenderTargetGroup(two));
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(two, 0));
  renderer->EndUsingRenderTargetGroup();
  // Ending a group does not undo its bindings, so the state left by the group can still be
  // inspected here.
  EXPECT_EQ(renderer->GetBoundDepthStencil(), 0u);
  EXPECT_EQ(LastLine("SetDepthStencil"), "SetDepthStencil 0");
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(group, 0));
  // Slot 1 was filled by the two-target group. Left bound, its texture would still be a render
  // target while the default group draws.
  EXPECT_EQ(renderer->GetBoundRenderTarget(1), 0u);
  EXPECT_NE(renderer->GetBoundDepthStencil(), 0u);
  renderer->EndUsingRenderTargetGroup();
}

TEST_F(RenderTargets, TwoGroupsSharingTheBackBufferPresentItOnce) {
  // This group holds the same back buffer object as the default group, so ending both could queue
  // it twice. The list keeps one entry, and one Present call follows.
  NiRenderTargetGroupPtr second = Group({renderer->GetDefaultBackBuffer()});
  ASSERT_TRUE(renderer->Do_BeginFrame());
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(renderer->GetDefaultRenderTargetGroup(), 0));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(second, 0));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  EXPECT_EQ(renderer->GetPresentListCount(), 1u);
  ASSERT_TRUE(renderer->Do_EndFrame());
  const uint64_t presents = Calls("Present");
  EXPECT_TRUE(renderer->Do_DisplayFrame());
  EXPECT_EQ(Calls("Present"), presents + 1);
  // An off-screen group presents nothing.
  NiRenderTargetGroupPtr offscreen = Group({Target(32, 32)});
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(offscreen, 0));
  ASSERT_TRUE(renderer->EndUsingRenderTargetGroup());
  EXPECT_EQ(renderer->GetPresentListCount(), 0u);
}

TEST_F(RenderTargets, GroupsAreCheckedBeforeUse) {
  NiRenderTargetGroupPtr fine = Group({Target(64, 64), Target(64, 64)});
  EXPECT_TRUE(renderer->ValidateRenderTargetGroup(fine));
  // Widths 64 and 32 differ, and that alone refuses the group.
  NiRenderTargetGroupPtr sizes = Group({Target(64, 64), Target(32, 64)});
  EXPECT_FALSE(renderer->ValidateRenderTargetGroup(sizes));
  // The sizes agree here, but one format has 32 bits per pixel and the other 64.
  NiRenderTargetGroupPtr depths = Group({Target(64, 64), Target(64, 64, d3dfmt::A16B16G16R16F)});
  EXPECT_FALSE(renderer->ValidateRenderTargetGroup(depths));
  // With the default depth buffer, larger than any of them.
  NiRenderTargetGroupPtr withDepth =
      Group({Target(64, 64)}, renderer->GetDefaultDepthStencilBuffer());
  EXPECT_TRUE(renderer->ValidateRenderTargetGroup(withDepth));
  EXPECT_FALSE(renderer->ValidateRenderTargetGroup(nullptr));
}

TEST_F(RenderTargets, DepthBuffersMustCoverTheTarget) {
  NiDepthStencilBuffer* depth = renderer->GetDefaultDepthStencilBuffer();
  // An exact fit passes. The next two cases exceed the depth buffer in one dimension each, so
  // width and height are both shown to be checked.
  EXPECT_TRUE(renderer->IsDepthBufferCompatible(Target(640, 480), depth));
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(Target(800, 480), depth));
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(Target(640, 600), depth));
  // No depth buffer at all is compatible with a target, but a missing target is not compatible
  // with anything.
  EXPECT_TRUE(renderer->IsDepthBufferCompatible(Target(8, 8), nullptr));
  EXPECT_FALSE(renderer->IsDepthBufferCompatible(nullptr, depth));
}

TEST_F(RenderTargets, CopiesBetweenBuffers) {
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  Ni2DBuffer* same = Target(64, 64);
  Ni2DBuffer* floats = Target(64, 64, d3dfmt::R32F);
  const NiPixelRect part{0, 16, 0, 16};
  EXPECT_TRUE(renderer->FastCopy(back, same, &part, 8, 8));

  // Both formats take 32 bits per pixel, so it is the format and not the pixel size that FastCopy
  // compares. Copy, a few lines on, accepts the same pair.
  EXPECT_FALSE(renderer->FastCopy(back, floats, &part, 0, 0));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::FastCopy> Failed - Pixel formats do not match");
  EXPECT_TRUE(renderer->Copy(back, floats, &part, nullptr, 3));

  // A destination past the edge is refused by the device.
  EXPECT_FALSE(renderer->FastCopy(back, same, &part, 60, 60));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::FastCopy> Failed StretchRect - D3DERR_INVALIDCALL");
  const NiPixelRect outside{0, 100, 0, 100};
  EXPECT_FALSE(renderer->Copy(back, same, nullptr, &outside, 1));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9Renderer::Copy> Failed StretchRect - D3DERR_INVALIDCALL");

  // A buffer built directly has no renderer data and so no device surface. It is tried as source
  // and as destination, since either end can lack one.
  NiPointer<Ni2DBuffer> bare = new Ni2DBuffer(4, 4);
  EXPECT_FALSE(renderer->FastCopy(bare, same, nullptr, 0, 0));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(), "NiDX9Renderer::FastCopy> Failed - No RendererData found");
  EXPECT_FALSE(renderer->Copy(back, bare, nullptr, nullptr, 0));
  EXPECT_STREQ(NiDX9GetLastDiagnostic(), "NiDX9Renderer::Copy> Failed - No RendererData found");
}

}  // namespace

namespace {

// The record of bound surfaces: a surface already bound costs no call, an
// index past the device's simultaneous targets is refused, index 0 is never
// let go; a depth surface without stencil bits reports none.
TEST_F(RenderTargets, TheBindingRecord) {
  Ni2DBuffer* target = Target(64, 64);
  auto* data = static_cast<NiDX92DBufferData*>(target->GetRendererData());
  const uint64_t before = Calls("SetRenderTarget");
  ASSERT_TRUE(data->SetRenderTarget(renderer, 0));
  // The second call with the same surface and index succeeds without reaching the device, which is
  // why the count rises by one and not two.
  ASSERT_TRUE(data->SetRenderTarget(renderer, 0));
  EXPECT_EQ(Calls("SetRenderTarget"), before + 1);
  const uint32_t count = renderer->GetMaxBuffersPerRenderTargetGroup();
  ASSERT_GT(count, 0u);
  // Valid indices run from 0 to count - 1, so count itself is the first one refused.
  EXPECT_FALSE(data->SetRenderTarget(renderer, count));
  NiDX92DBufferData::ClearRenderTarget(renderer, 0);
  EXPECT_EQ(renderer->GetBoundRenderTarget(0), data->GetSurface());
  EXPECT_EQ(Calls("SetRenderTarget"), before + 1);

  NiPointer<Ni2DBuffer> depth = new NiDepthStencilBuffer(64, 64);
  // D24X8 has 24 depth bits and 8 unused bits, so the data must report depth and no stencil
  // although the format fills 32 bits.
  NiPixelFormat d24x8;
  NiDX9PixelFormatFromD3DFormat(d3dfmt::D24X8, d24x8);
  ASSERT_TRUE(renderer->CreateDepthStencilRendererData(depth, &d24x8, 0x0100));
  auto* depthData = static_cast<NiDX9DepthStencilBufferData*>(depth->GetRendererData());
  EXPECT_TRUE(depthData->HasDepth());
  EXPECT_FALSE(depthData->HasStencil());
}

TEST_F(RenderTargets, AGroupMakesItsOwnDepthBufferWithASurface) {
  // Larger than the back buffer, as a shadow map may be, so the default depth buffer cannot serve.
  Ni2DBuffer* target = Target(1024, 1024);
  // The group is built from the target alone, and no depth buffer is passed in. It therefore has
  // to create one, and the checks below tell it apart from the renderer's default.
  NiRenderTargetGroupPtr group = NiRenderTargetGroup::Create(target, renderer, true, true);
  ASSERT_NE(group, nullptr);
  NiDepthStencilBuffer* depth = group->GetDepthStencilBuffer();
  ASSERT_NE(depth, nullptr);
  EXPECT_NE(depth, renderer->GetDefaultDepthStencilBuffer());
  auto* data = dynamic_cast<NiDX9DepthStencilBufferData*>(depth->GetRendererData());
  ASSERT_NE(data, nullptr);
  // The depth buffer needs a real device surface behind it, because binding the group hands
  // exactly this handle to the device.
  EXPECT_NE(data->GetSurface(), 0u);
  EXPECT_TRUE(renderer->ValidateRenderTargetGroup(group));
  ASSERT_TRUE(renderer->Do_BeginFrame());
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(group, NiRenderer::CLEAR_ALL));
  EXPECT_EQ(renderer->GetBoundDepthStencil(), data->GetSurface());
  EXPECT_TRUE(renderer->EndUsingRenderTargetGroup());
  EXPECT_TRUE(renderer->Do_EndFrame());
}

}  // namespace
