/*
 * A hand-written display system stands in for the graphics platform, so adapter enumeration can be
 * checked against exact answers. A test fills in the fake's modes and format sets, builds an
 * NiDX9DisplaySystemInfo from it, then queries the adapter, device type and format descriptions
 * for what was kept. The fake must be set up before the description is constructed; the one test
 * that changes it afterwards builds a second description. Lookups that find nothing are expected
 * to give zero, false or a null pointer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_system_desc.h"
#include "platform/gpu.h"

namespace {

using plat::gpu::DeviceKind;
using plat::gpu::Result;

// A display system set up by hand: one adapter whose modes, target and
// depth formats and multisample levels the test chooses.
class HandSystem final : public plat::gpu::System {
 public:
  // Order matters, because GetMode numbers the entries of one format in the order they stand here.
  std::vector<plat::gpu::DisplayMode> modes;
  std::set<uint32_t> targets{d3dfmt::X8R8G8B8, d3dfmt::A8R8G8B8};
  std::set<uint32_t> depths{d3dfmt::D24S8, d3dfmt::D32};
  // Consulted only when a render target differs from the display format. A format must then be in
  // both this set and targets to pass.
  std::set<uint32_t> windowedDisplays{d3dfmt::X8R8G8B8, d3dfmt::A8R8G8B8};
  bool referenceCaps = true;
  // Doubles as a switch: zero makes CheckMultiSample refuse 2 samples, while any other value is
  // handed back as the level count.
  uint32_t multiSampleLevels = 0;  // for 2 samples; 0 none

  const char* Name() const override { return "hand"; }
  uint32_t AdapterCount() const override { return 1; }
  Result GetAdapterInfo(uint32_t, plat::gpu::AdapterInfo* out) const override {
    out->description = "hand";
    return Result::kOk;
  }
  uint32_t ModeCount(uint32_t, plat::gpu::Format f) const override {
    return uint32_t(
        std::count_if(modes.begin(), modes.end(), [f](const auto& m) { return m.format == f; }));
  }
  Result GetMode(uint32_t, plat::gpu::Format f, uint32_t i,
                 plat::gpu::DisplayMode* out) const override {
    // The format test comes first, so the index drops only on modes of the wanted format. With
    // X8R8G8B8, R5G6B5, X8R8G8B8 and index 1, the first entry lowers it to 0, the second is
    // skipped and the third is returned.
    for (const auto& m : modes)
      if (m.format == f && i-- == 0) {
        *out = m;
        return Result::kOk;
      }
    return Result::kInvalidCall;
  }
  Result CurrentMode(uint32_t, plat::gpu::DisplayMode* out) const override {
    *out = {1280, 720, 60, d3dfmt::X8R8G8B8};
    return Result::kOk;
  }
  Result GetDeviceCaps(uint32_t, DeviceKind k, plat::gpu::Caps* out) const override {
    // Only the reference device can be missing; other kinds get default caps whatever the test
    // sets.
    if (k == DeviceKind::kReference && !referenceCaps) return Result::kNotAvailable;
    *out = plat::gpu::Caps{};
    return Result::kOk;
  }
  Result CheckFormat(uint32_t, DeviceKind, plat::gpu::Format display, plat::gpu::ResourceKind what,
                     plat::gpu::Format f) const override {
    if (what == plat::gpu::ResourceKind::kRenderTarget) {
      // Windowed checks come in with the desktop format and another target.
      if (display != f && !windowedDisplays.count(f)) return Result::kNotAvailable;
      return targets.count(f) ? Result::kOk : Result::kNotAvailable;
    }
    if (what == plat::gpu::ResourceKind::kDepthStencil)
      return depths.count(f) ? Result::kOk : Result::kNotAvailable;
    return Result::kOk;
  }
  Result CheckDepthStencilMatch(uint32_t, DeviceKind, plat::gpu::Format, plat::gpu::Format,
                                plat::gpu::Format z) const override {
    // The display and target formats are ignored, so a depth format gets the same verdict here as
    // from CheckFormat.
    return depths.count(z) ? Result::kOk : Result::kNotAvailable;
  }
  Result CheckMultiSample(uint32_t, DeviceKind, plat::gpu::Format, bool, uint32_t samples,
                          uint32_t* levels) const override {
    // Zero samples succeeds whatever the test sets and reports one level. Other counts fail,
    // except 2 when levels were set.
    if (samples == 0 || (samples == 2 && multiSampleLevels)) {
      // Callers may pass a null pointer when they want only the yes or no.
      if (levels) *levels = samples ? multiSampleLevels : 1;
      return Result::kOk;
    }
    return Result::kNotAvailable;
  }
  Result CreateDevice(uint32_t, DeviceKind, plat::gpu::VertexProcessing,
                      const plat::gpu::PresentParams&,
                      std::unique_ptr<plat::gpu::Device>*) override {
    // No device can be made from this system, so the tests reach only what enumeration gathers.
    return Result::kNotAvailable;
  }
};

const std::vector<uint32_t> kDisplays = {d3dfmt::A8R8G8B8, d3dfmt::X8R8G8B8, d3dfmt::R5G6B5};

// Three modes of two sizes must collapse into two descriptions, with 60 and 75 Hz gathered under
// 640x480.
TEST(DisplayModes, SameSizeModesShareOneDescriptionWithTheirRates) {
  HandSystem s;
  s.modes = {{640, 480, 60, d3dfmt::X8R8G8B8},
             {640, 480, 75, d3dfmt::X8R8G8B8},
             {800, 600, 60, d3dfmt::X8R8G8B8}};
  NiDX9DisplaySystemInfo info(s, kDisplays);
  ASSERT_EQ(info.GetAdapterCount(), 1u);
  EXPECT_EQ(info.GetAdapter(1), nullptr);
  const NiDX9AdapterInfo* a = info.GetAdapter(0);
  ASSERT_EQ(a->GetModes().size(), 2u);
  EXPECT_EQ(a->GetModes()[0]->GetRefreshRates(), (std::vector<uint32_t>{60, 75}));
  EXPECT_EQ(a->GetModes()[0]->GetBitDepth(), 32);

  struct Case {
    uint32_t requested, found;
  };
  // Zero stays zero rather than being matched to a rate. 67 is 7 from 60 and 8 from 75, so it
  // gives 60; 68 reverses those distances and gives 75. Requests outside the range land on the
  // nearest end.
  for (Case c : {Case{0, 0}, Case{67, 60}, Case{68, 75}, Case{100, 75}, Case{1, 60}})
    EXPECT_EQ(a->GetModes()[0]->FindClosestRefreshRate(c.requested), c.found) << c.requested;
  EXPECT_EQ(a->GetModes()[1]->FindClosestRefreshRate(85), 60u);
  // 65 is 5 away from both rates, and the expected answer is 60, the lower one and the one given
  // first.
  NiDX9DisplayModeInfo tie(640, 480, d3dfmt::X8R8G8B8, 60);
  tie.AddRefreshRate(70);
  EXPECT_EQ(tie.FindClosestRefreshRate(65), 60u);

  // FindMode both reads and writes the rate. 72 becomes 75 when the size exists, but must be left
  // untouched when no mode matches.
  uint32_t rate = 72;
  EXPECT_NE(a->FindMode(d3dfmt::X8R8G8B8, 640, 480, rate), nullptr);
  EXPECT_EQ(rate, 75u);
  rate = 72;
  EXPECT_EQ(a->FindMode(d3dfmt::X8R8G8B8, 1024, 768, rate), nullptr);
  EXPECT_EQ(rate, 72u);
}

TEST(DisplayFormats, UnusableFormatsGetNoDescription) {
  HandSystem s;
  // R5G6B5 has a mode but is not among the fake's targets, so listing a mode alone must not earn a
  // format a description.
  s.modes = {{640, 480, 60, d3dfmt::X8R8G8B8}, {640, 480, 60, d3dfmt::R5G6B5}};
  NiDX9DisplaySystemInfo info(s, kDisplays);
  const NiDX9DeviceTypeInfo* hal = info.GetAdapter(0)->GetHAL();
  ASSERT_EQ(hal->GetFormats().size(), 1u);
  EXPECT_EQ(hal->GetFormatInfo(d3dfmt::R5G6B5), nullptr);
  EXPECT_TRUE(hal->GetWindowed());
  EXPECT_EQ(hal->FindFramebufferFormat(true, 32), 3u);  // X8R8G8B8
  EXPECT_EQ(hal->FindFramebufferFormat(true, 16), 0u);
  // The device type has no entry for this display format, so the lookup has to answer zero without
  // one.
  EXPECT_EQ(hal->FindDepthStencilFormat(d3dfmt::R5G6B5, d3dfmt::R5G6B5, 16, 0), 0u);
}

TEST(DisplayFormats, DepthChoiceTakesTheLaterRowOnATie) {
  HandSystem s;
  s.modes = {{640, 480, 60, d3dfmt::X8R8G8B8}};
  // D16_LOCKABLE and D16 both offer 16 depth bits, which creates the tie that D16 is expected to
  // win.
  s.depths = {d3dfmt::D16_LOCKABLE, d3dfmt::D16, d3dfmt::D24X8, d3dfmt::D24S8, d3dfmt::D32};
  NiDX9DisplaySystemInfo info(s, kDisplays);
  const NiDX9DisplayFormatInfo* f = info.GetAdapter(0)->GetHAL()->GetFormatInfo(d3dfmt::X8R8G8B8);
  ASSERT_NE(f, nullptr);
  const uint32_t rt = d3dfmt::X8R8G8B8;
  EXPECT_EQ(f->FindDepthStencilFormat(rt, 16, 0), d3dfmt::D16);
  EXPECT_EQ(f->FindDepthStencilFormat(rt, 32, 0), d3dfmt::D32);
  EXPECT_EQ(f->FindDepthStencilFormat(rt, 24, 8), d3dfmt::D24S8);
  EXPECT_EQ(f->FindDepthStencilFormatForDisplay(24, 0), d3dfmt::D24X8);
  const NiDX9DeviceTypeInfo* hal = info.GetAdapter(0)->GetHAL();
  // No format in the set has 32 depth bits together with 8 stencil bits, so the stencil request is
  // kept and the depth drops to 24.
  EXPECT_EQ(hal->FindDepthStencilFormat(rt, rt, 32, 8), d3dfmt::D24S8);
  EXPECT_EQ(hal->FindDepthStencilFormat(rt, rt, 32, 0), d3dfmt::D32);
  // With D24X8 alone, a request for 32 depth bits must settle for 24 instead of failing.
  s.depths = {d3dfmt::D24X8};
  NiDX9DisplaySystemInfo narrow(s, kDisplays);
  EXPECT_EQ(narrow.GetAdapter(0)->GetHAL()->FindDepthStencilFormat(rt, rt, 32, 0), d3dfmt::D24X8);
}

TEST(DisplayFormats, TargetsWithoutDepthFormatsHaveNoTable) {
  HandSystem s;
  s.modes = {{640, 480, 60, d3dfmt::X8R8G8B8}};
  // The display format still gets its description without any depth format; only the table for the
  // target is absent, and queries that would need it answer false or zero.
  s.depths = {};
  NiDX9DisplaySystemInfo info(s, kDisplays);
  const NiDX9DisplayFormatInfo* f = info.GetAdapter(0)->GetHAL()->GetFormatInfo(d3dfmt::X8R8G8B8);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetTable(d3dfmt::X8R8G8B8), nullptr);
  EXPECT_FALSE(f->IsMultisampleSupported(true, 0, d3dfmt::X8R8G8B8, d3dfmt::D24S8));
  EXPECT_EQ(f->FindDepthStencilFormat(d3dfmt::X8R8G8B8, 24, 8), 0u);
}

TEST(DisplayFormats, MultisampleLevelsByDepthRow) {
  HandSystem s;
  s.modes = {{640, 480, 60, d3dfmt::X8R8G8B8}};
  s.multiSampleLevels = 3;
  NiDX9DisplaySystemInfo info(s, kDisplays);
  const NiDX9DisplayFormatInfo* f = info.GetAdapter(0)->GetHAL()->GetFormatInfo(d3dfmt::X8R8G8B8);
  ASSERT_NE(f, nullptr);
  // The target differs from the display format on purpose; it passes because the fake lists it in
  // both targets and windowedDisplays.
  const uint32_t rt = d3dfmt::A8R8G8B8;
  EXPECT_TRUE(f->IsMultisampleSupported(true, 0, rt, d3dfmt::D24S8));
  // Zero samples counts as supported, yet its quality level is expected to be 0, although the fake
  // reports 1. Note that this call takes the sample count before the flag, the reverse of
  // IsMultisampleSupported.
  EXPECT_EQ(f->GetMultisampleQualityLevels(0, true, rt, d3dfmt::D24S8), 0u);
  EXPECT_EQ(f->GetMultisampleQualityLevels(2, true, rt, d3dfmt::D24S8), 3u);
  EXPECT_EQ(f->GetMultisampleQualityLevels(2, false, rt, d3dfmt::D24S8), 3u);
  EXPECT_TRUE(f->IsMultisampleSupported(false, 2, rt, d3dfmt::D32));
  EXPECT_FALSE(f->IsMultisampleSupported(true, 4, rt, d3dfmt::D24S8));
  // D16 is not in the fake's depth set, so it fails even though 2 samples are available.
  EXPECT_FALSE(f->IsMultisampleSupported(true, 2, rt, d3dfmt::D16));
  // A colour format given as the depth format, and a sample count of 99, must both yield zero.
  EXPECT_EQ(f->GetMultisampleQualityLevels(2, true, rt, d3dfmt::A8R8G8B8), 0u);
  EXPECT_EQ(f->GetMultisampleQualityLevels(99, true, rt, d3dfmt::D24S8), 0u);
}

TEST(DisplayFormats, ADeviceTypeWithoutCapsIsAbsent) {
  HandSystem s;
  s.modes = {{640, 480, 60, d3dfmt::X8R8G8B8}};
  s.referenceCaps = false;
  NiDX9DisplaySystemInfo info(s, kDisplays);
  // The adapter still hands out an object for the absent device type, and the checks below use it
  // without a null test. Absence shows as a device type of 0, no formats and no windowed support.
  const NiDX9DeviceTypeInfo* ref = info.GetAdapter(0)->GetREF();
  EXPECT_EQ(ref->GetCapsDeviceType(), 0u);
  EXPECT_TRUE(ref->GetFormats().empty());
  EXPECT_FALSE(ref->GetWindowed());
  EXPECT_EQ(ref->FindFramebufferFormat(true, 32), 0u);
  EXPECT_EQ(info.GetAdapter(0)->GetHAL()->GetCapsDeviceType(), 1u);
}

}  // namespace
