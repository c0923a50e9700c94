// The second renderer's run-time on OpenGL: what it draws reads back as real
// pixels, what it is given reaches GL and comes back whole, and it refuses
// what the recording run-time refuses. Skipped where there is no OpenGL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_gl/window_sdl.h"
#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/support/case_names.h"

namespace rt = plat::gpu::rt;

namespace {

// Builds a texture descriptor in one expression. The defaults give a plain texture with one level,
// one slice and no CPU access; fields not named here keep the descriptor's own defaults.
rt::Texture2DDesc Tex(uint32_t w, uint32_t h, rt::Format f, rt::Usage usage, uint32_t bindFlags,
                      uint32_t levels = 1, uint32_t slices = 1, uint32_t miscFlags = 0,
                      uint32_t cpuAccess = 0) {
  rt::Texture2DDesc d;
  d.width = w, d.height = h, d.format = f, d.usage = usage, d.bindFlags = bindFlags;
  d.mipLevels = levels, d.arraySize = slices, d.miscFlags = miscFlags;
  d.cpuAccessFlags = cpuAccess;
  return d;
}

// Gives each test a fresh library, factory and device. The factory is kept as a member because the
// adapter and swap chain tests need it again. No program compiler is set: these tests clear, copy
// and map, but draw nothing with shaders.
class GlRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    library = rt::LoadGlLibrary("D3D10.dll", &why);
    if (!library) GTEST_SKIP() << "no OpenGL here: " << why;
    ASSERT_EQ(library->CreateFactory(&factory), rt::Status::kOk);
    std::shared_ptr<rt::Adapter> adapter;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), rt::Status::kOk);
    ASSERT_EQ(library->CreateDevice(adapter.get(), rt::DriverType::kHardware, 0, &device),
              rt::Status::kOk);
  }

  // Every subresource of a texture as the device holds it, through a staging copy.
  std::vector<std::vector<uint8_t>> ReadBack(const std::shared_ptr<rt::Texture2D>& texture) {
    // Returns one byte vector for each subresource, in the run-time's order: the levels of slice
    // 0, then those of slice 1, and so on. The staging texture has the same size, format, levels
    // and slices, as a whole-resource copy needs.
    rt::Texture2DDesc d = texture->GetDesc();
    d.usage = rt::Usage::kStaging;
    d.bindFlags = 0;
    // Of the misc flags only the cube flag is kept, so a cube is copied into a cube.
    d.miscFlags &= rt::misc::kTextureCube;
    d.cpuAccessFlags = rt::cpu::kRead;
    std::shared_ptr<rt::Texture2D> staging;
    EXPECT_EQ(device->CreateTexture2D(d, {}, &staging), rt::Status::kOk);
    // An empty result makes the callers' size checks fail, where going on would dereference null.
    if (!staging) return {};
    EXPECT_EQ(device->CopyResource(*staging, *texture), rt::Status::kOk);
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t sub = 0; sub < d.mipLevels * d.arraySize; ++sub) {
      rt::Mapped mapped;
      EXPECT_EQ(device->Map(*staging, sub, rt::MapKind::kRead, &mapped), rt::Status::kOk);
      // A subresource number is level + slice * levels, so the remainder is the level. With 2
      // levels, number 3 is level 1 of slice 1.
      const uint32_t level = sub % d.mipLevels;
      const uint32_t height = std::max(1u, d.height >> level);
      // Block formats store 4 x 4 blocks, so a mapped row covers four pixel rows and a partial
      // block counts as whole: height 16 gives 4 rows, height 2 gives 1. FormatBlockBytes is 0 for
      // the other formats.
      const uint32_t rows = rt::FormatBlockBytes(d.format) ? (height + 3) / 4 : height;
      const auto* bytes = static_cast<const uint8_t*>(mapped.bytes);
      // Copies whole rows including any padding at their end. Callers that compare sizes or bytes
      // exactly therefore also require that the staging rows are tightly packed.
      out.emplace_back(bytes, bytes + size_t(mapped.rowPitch) * rows);
      EXPECT_EQ(device->Unmap(*staging, sub), rt::Status::kOk);
    }
    return out;
  }
  // With no descriptor, the run-time picks the view from the texture itself. Failure is recorded
  // here, and a caller that goes on to use the view should assert it first.
  std::shared_ptr<rt::View> TargetView(const std::shared_ptr<rt::Texture2D>& texture,
                                       const rt::ViewDesc* desc = nullptr) {
    std::shared_ptr<rt::View> view;
    EXPECT_EQ(device->CreateView(rt::ViewKind::kRenderTarget, texture, desc, &view),
              rt::Status::kOk);
    return view;
  }

  std::shared_ptr<rt::Library> library;
  std::shared_ptr<rt::Factory> factory;
  std::shared_ptr<rt::Device> device;
};

TEST_F(GlRuntimeTest, OneAdapterWithOneOutputOffersTheDisplayFormatsModes) {
  std::shared_ptr<rt::Adapter> adapter;
  ASSERT_EQ(factory->EnumAdapters(0, &adapter), rt::Status::kOk);
  EXPECT_EQ(factory->EnumAdapters(1, &adapter), rt::Status::kNotFound);
  // Fetched again, so that the rest does not depend on what the failed call for adapter 1 left in
  // the pointer.
  ASSERT_EQ(factory->EnumAdapters(0, &adapter), rt::Status::kOk);
  rt::AdapterDesc desc;
  ASSERT_EQ(adapter->GetDesc(&desc), rt::Status::kOk);
  EXPECT_FALSE(desc.description.empty());
  std::shared_ptr<rt::Output> output;
  ASSERT_EQ(adapter->EnumOutputs(0, &output), rt::Status::kOk);
  std::shared_ptr<rt::Output> none;
  EXPECT_EQ(adapter->EnumOutputs(1, &none), rt::Status::kNotFound);
  // The list is read in two calls: without an array the call only gives the count, and then an
  // array of that size is filled.
  uint32_t count = 0;
  ASSERT_EQ(output->GetDisplayModeList(28, 0, &count, nullptr), rt::Status::kOk);
  // At least two modes are needed for the call with room for one, below, to be too small.
  ASSERT_GE(count, 2u);
  std::vector<rt::ModeDesc> modes(count);
  ASSERT_EQ(output->GetDisplayModeList(28, 0, &count, modes.data()), rt::Status::kOk);
  EXPECT_EQ(modes[0].width, 640u);
  EXPECT_EQ(modes[0].format, 28u);
  // An array shorter than the list is reported as kMoreData and not as plain success.
  uint32_t one = 1;
  EXPECT_EQ(output->GetDisplayModeList(28, 0, &one, modes.data()), rt::Status::kMoreData);
  // A format that cannot be displayed is no error: the call succeeds with a count of 0.
  uint32_t other = 0;
  ASSERT_EQ(output->GetDisplayModeList(2, 0, &other, nullptr), rt::Status::kOk);
  EXPECT_EQ(other, 0u);
  rt::ModeDesc closest;
  // The match goes by nearness, not by rounding up: 790 x 610 becomes 800 x 600, wider but less
  // tall than asked.
  ASSERT_EQ(output->FindClosestMatchingMode({790, 610, 0, 0, 28, 0, 0}, &closest), rt::Status::kOk);
  EXPECT_EQ(closest.width, 800u);
  EXPECT_EQ(closest.height, 600u);
}

TEST_F(GlRuntimeTest, SupportIsTheCheckedRuntimesLessWhatGlLacks) {
  uint32_t bits = 0;
  ASSERT_EQ(device->CheckFormatSupport(28, &bits), rt::Status::kOk);
  EXPECT_TRUE(bits & rt::support::kRenderTarget);
  EXPECT_TRUE(bits & rt::support::kDisplay);
  ASSERT_EQ(device->CheckFormatSupport(45, &bits), rt::Status::kOk);
  EXPECT_TRUE(bits & rt::support::kDepthStencil);
  // The format is offered, only not as a target. Creating a target in it is refused too, as
  // ItRefusesWhatTheRecordingRuntimeRefuses checks.
  EXPECT_EQ(device->CheckFormatSupport(31, &bits), rt::Status::kOk);
  EXPECT_FALSE(bits & rt::support::kRenderTarget) << "GL need not draw into signed targets";
  EXPECT_EQ(device->CheckFormatSupport(86, &bits), rt::Status::kUnsupported);
  // bits still held the flags of the format before, so a 0 shows that a refusal clears the result
  // as well.
  EXPECT_EQ(bits, 0u);
  // Starts at a value that neither answer uses, so the checks show that the calls wrote to it,
  // both when a sample count is supported and when it is not.
  uint32_t levels = 9;
  ASSERT_EQ(device->CheckMultisampleQualityLevels(28, 1, &levels), rt::Status::kOk);
  EXPECT_EQ(levels, 1u);
  EXPECT_EQ(device->CheckMultisampleQualityLevels(28, 3, &levels), rt::Status::kUnsupported);
  EXPECT_EQ(levels, 0u);
}

TEST_F(GlRuntimeTest, AClearedTargetReadsBackAsItsColour) {
  std::shared_ptr<rt::Texture2D> target;
  ASSERT_EQ(device->CreateTexture2D(Tex(64, 64, 28, rt::Usage::kDefault, rt::bind::kRenderTarget),
                                    {}, &target),
            rt::Status::kOk);
  std::shared_ptr<rt::View> view = TargetView(target);
  ASSERT_TRUE(view);
  // The view hands back the very texture object it was made from, not a copy.
  EXPECT_EQ(view->GetResource(), target);
  // Four different values, so that channels in the wrong order are noticed. They become 63.75,
  // 127.5 and 191.25 out of 255, which is why the first three are compared with a tolerance of 1
  // and alpha exactly.
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  ASSERT_EQ(device->ClearRenderTargetView(*view, colour), rt::Status::kOk);
  const auto subs = ReadBack(target);
  ASSERT_EQ(subs.size(), 1u);
  ASSERT_EQ(subs[0].size(), 64u * 64u * 4u);
  // ASSERT inside the loop stops at the first wrong pixel; a failed clear would otherwise report
  // up to 4096 of them.
  for (size_t i = 0; i < subs[0].size(); i += 4) {
    ASSERT_NEAR(subs[0][i], 64, 1) << i;
    ASSERT_NEAR(subs[0][i + 1], 128, 1) << i;
    ASSERT_NEAR(subs[0][i + 2], 191, 1) << i;
    ASSERT_EQ(subs[0][i + 3], 255) << i;
  }
}

// Each case clears one slice or level and checks that only it changed.
struct SliceCase {
  const char* name;
  // levels * slices is the number of subresources, and so also the number of initial data entries
  // and of vectors read back.
  uint32_t levels, slices, misc;
  rt::ViewDesc view;
  uint32_t changed;  // the subresource the clear reaches
};
// googletest finds this by the parameter's type and prints the name in messages instead of the
// struct's raw bytes.
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.name; }

class GlSlices : public GlRuntimeTest, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(GlSlices, AClearReachesOnlyItsSubresource) {
  const SliceCase& c = GetParam();
  std::vector<uint8_t> grey(32 * 32 * 4, 0x11);
  // Every subresource needs its own entry, but they can share one image: the bytes are all the
  // same, and the smaller levels read just part of it.
  std::vector<rt::SubresourceData> data(c.levels * c.slices, {grey.data(), 32 * 4, 0});
  std::shared_ptr<rt::Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(Tex(32, 32, 28, rt::Usage::kDefault,
                                        rt::bind::kRenderTarget | rt::bind::kShaderResource,
                                        c.levels, c.slices, c.misc),
                                    data, &texture),
            rt::Status::kOk);
  std::shared_ptr<rt::View> view = TargetView(texture, &c.view);
  ASSERT_TRUE(view);
  // Red differs from the 0x11 filling in both channels that are checked, 255 and 0, so the cleared
  // subresource cannot be taken for an untouched one.
  const float red[4] = {1, 0, 0, 1};
  ASSERT_EQ(device->ClearRenderTargetView(*view, red), rt::Status::kOk);
  const auto subs = ReadBack(texture);
  ASSERT_EQ(subs.size(), size_t(c.levels * c.slices));
  for (uint32_t sub = 0; sub < subs.size(); ++sub) {
    ASSERT_FALSE(subs[sub].empty());
    // Only the first pixel of a subresource is compared, which is enough to tell whether the clear
    // reached it.
    if (sub == c.changed) {
      EXPECT_EQ(subs[sub][0], 255) << sub;
      EXPECT_EQ(subs[sub][1], 0) << sub;
    } else {
      EXPECT_EQ(subs[sub][0], 0x11) << sub;
      EXPECT_EQ(subs[sub][1], 0x11) << sub;
    }
  }
}

// Describes a view of one level of a texture in the format that GlSlices creates. The first slice
// and the count matter for the array dimension; the plain 2D case leaves them at 0 and 1.
rt::ViewDesc RtView(uint32_t dimension, uint32_t mip, uint32_t first = 0, uint32_t count = 1) {
  rt::ViewDesc d;
  d.format = 28;
  d.dimension = dimension;
  d.mostDetailedMip = mip;
  d.firstArraySlice = first;
  d.arraySize = count;
  return d;
}

// The last number follows from level + slice * levels: level 1 of a single slice is 1, slice 2
// with one level is 2, and level 1 of slice 1 with two levels is 1 + 1 * 2 = 3. A cube's faces are
// viewed as array slices, so face 4 is subresource 4.
INSTANTIATE_TEST_SUITE_P(Cases, GlSlices,
                         ::testing::Values(SliceCase{"second_level", 3, 1, 0,
                                                     RtView(rt::dim::kRtTexture2D, 1), 1},
                                           SliceCase{"array_slice_two", 1, 3, 0,
                                                     RtView(rt::dim::kRtTexture2DArray, 0, 2), 2},
                                           SliceCase{"array_slice_one_level_one", 2, 3, 0,
                                                     RtView(rt::dim::kRtTexture2DArray, 1, 1), 3},
                                           SliceCase{"cube_face_four", 1, 6, rt::misc::kTextureCube,
                                                     RtView(rt::dim::kRtTexture2DArray, 0, 4), 4}),
                         CaseName());

// The base size is 16 x 16 for each case, so levels can be at most 5, and a cube needs 6 slices.
struct UploadCase {
  const char* name;
  rt::Format format;
  uint32_t levels, slices, misc;
};
void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

class GlUploads : public GlRuntimeTest, public ::testing::WithParamInterface<UploadCase> {};

// Fills each subresource with its own bytes, creates the texture from them and expects exactly
// those bytes back, with no tolerance, since nothing is drawn or converted on the way.
TEST_P(GlUploads, WhatIsGivenComesBackWhole) {
  const UploadCase& c = GetParam();
  uint32_t bits = 0;
  // Whether a format is offered depends on the OpenGL at hand, so a missing one skips the case and
  // does not fail it.
  if (device->CheckFormatSupport(c.format, &bits) != rt::Status::kOk)
    GTEST_SKIP() << "format " << c.format << " is not offered here";
  // A target too, so the copy reads what GL holds rather than the kept bytes.
  const bool target = (bits & rt::support::kRenderTarget) != 0;
  const rt::Texture2DDesc desc =
      Tex(16, 16, c.format, rt::Usage::kDefault,
          rt::bind::kShaderResource | (target ? rt::bind::kRenderTarget : 0), c.levels, c.slices,
          c.misc);
  std::vector<std::vector<uint8_t>> given;
  std::vector<rt::SubresourceData> data;
  for (uint32_t sub = 0; sub < c.levels * c.slices; ++sub) {
    // Level sizes halve from 16 and stop at 1, the same rule by which ReadBack works out its
    // heights.
    const uint32_t size = std::max(1u, 16u >> (sub % c.levels));
    // The pitch is packed with no padding, as the comparison below needs. For block formats it
    // counts blocks: size 8 gives (8 + 3) / 4 = 2 blocks a row, while size 8 at 4 bytes a pixel
    // gives 32 bytes.
    const uint32_t pitch = rt::FormatBlockBytes(c.format)
                               ? (size + 3) / 4 * rt::FormatBlockBytes(c.format)
                               : size * rt::FormatBytesPerPixel(c.format);
    const uint32_t rows = rt::FormatBlockBytes(c.format) ? (size + 3) / 4 : size;
    given.emplace_back(size_t(pitch) * rows);
    // The pattern starts 31 higher for each subresource, so levels or slices that change places do
    // not compare equal. Within one, it runs through all 256 byte values before it repeats.
    for (size_t i = 0; i < given.back().size(); ++i) given.back()[i] = uint8_t(sub * 31 + i * 7);
    if (rt::FormatBlockBytes(c.format) == 8)
      for (size_t i = 0; i + 8 <= given.back().size(); i += 8)
        given.back()[i] = 0xFF, given.back()[i + 1] = 0xFF, given.back()[i + 2] = 0;
    // The pointer stays good while given grows: the outer vector moves its inner vectors, and
    // their storage stays where it is.
    data.push_back({given.back().data(), pitch, 0});
  }
  std::shared_ptr<rt::Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(desc, data, &texture), rt::Status::kOk);
  const auto subs = ReadBack(texture);
  ASSERT_EQ(subs.size(), given.size());
  for (size_t sub = 0; sub < subs.size(); ++sub) EXPECT_EQ(subs[sub], given[sub]) << sub;
}

// The five levels go down to 1 x 1, and the three block-format levels end at 4 x 4, a single
// block. The array case has both levels and slices, which tests their order: 2 * 3 = 6
// subresources.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlUploads,
    ::testing::Values(UploadCase{"rgba8_levels", 28, 5, 1, 0},
                      UploadCase{"rgba8_array", 28, 2, 3, 0},
                      UploadCase{"rgba8_cube", 28, 1, 6, rt::misc::kTextureCube},
                      UploadCase{"r32f", 41, 1, 1, 0}, UploadCase{"rg16f_levels", 34, 3, 1, 0},
                      UploadCase{"bc2_levels", 74, 3, 1, 0}),
    CaseName());

// Depth and stencil are cleared together and read back as one 32-bit value a pixel, which is how a
// caller that maps such a texture sees them.
TEST_F(GlRuntimeTest, ADepthClearReadsBackInTheRuntimesLayout) {
  std::shared_ptr<rt::Texture2D> depth;
  ASSERT_EQ(device->CreateTexture2D(Tex(16, 16, 45, rt::Usage::kDefault, rt::bind::kDepthStencil),
                                    {}, &depth),
            rt::Status::kOk);
  std::shared_ptr<rt::View> view;
  ASSERT_EQ(device->CreateView(rt::ViewKind::kDepthStencil, depth, nullptr, &view),
            rt::Status::kOk);
  ASSERT_EQ(device->ClearDepthStencilView(*view, rt::clear::kDepth | rt::clear::kStencil, 0.5f, 7),
            rt::Status::kOk);
  const auto subs = ReadBack(depth);
  ASSERT_EQ(subs.size(), 1u);
  uint32_t v = 0;
  std::memcpy(&v, subs[0].data(), 4);
  EXPECT_EQ(v >> 24, 7u) << "the stencil is the high byte";
  // The low 24 bits hold depth as a fraction of 0xFFFFFF. Half of that is 8388607.5, so the exact
  // integer depends on rounding.
  EXPECT_NEAR(double(v & 0xFFFFFF), 0.5 * 0xFFFFFF, 2.0);
}

// Writes a pattern through a mapping, copies it on the device into a second buffer and reads it
// there. The bytes can only match if the unmap passed them on and the copy came after it.
TEST_F(GlRuntimeTest, BuffersMapWriteAndCopyThroughTheirGlObjects) {
  rt::BufferDesc dynamic{64, rt::Usage::kDynamic, rt::bind::kVertexBuffer, rt::cpu::kWrite, 0};
  std::shared_ptr<rt::Buffer> buffer;
  ASSERT_EQ(device->CreateBuffer(dynamic, nullptr, &buffer), rt::Status::kOk);
  rt::Mapped mapped;
  ASSERT_EQ(device->Map(*buffer, 0, rt::MapKind::kWriteDiscard, &mapped), rt::Status::kOk);
  // All 64 bytes are written, because a discarding map leaves the old contents undefined. The
  // largest value is 63 * 3 = 189, so none wraps round and each byte is different.
  for (int i = 0; i < 64; ++i) static_cast<uint8_t*>(mapped.bytes)[i] = uint8_t(i * 3);
  ASSERT_EQ(device->Unmap(*buffer, 0), rt::Status::kOk);
  EXPECT_EQ(device->Map(*buffer, 0, rt::MapKind::kRead, &mapped), rt::Status::kInvalidArg)
      << "a dynamic buffer cannot be read";
  // Reading needs a buffer created for it: staging usage, no bind flags and read access. The
  // dynamic one above has only write access.
  rt::BufferDesc staging{64, rt::Usage::kStaging, 0, rt::cpu::kRead, 0};
  std::shared_ptr<rt::Buffer> copy;
  ASSERT_EQ(device->CreateBuffer(staging, nullptr, &copy), rt::Status::kOk);
  ASSERT_EQ(device->CopyResource(*copy, *buffer), rt::Status::kOk);
  ASSERT_EQ(device->Map(*copy, 0, rt::MapKind::kRead, &mapped), rt::Status::kOk);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<uint8_t*>(mapped.bytes)[i], uint8_t(i * 3));
  EXPECT_EQ(device->Unmap(*copy, 0), rt::Status::kOk);
}

TEST_F(GlRuntimeTest, ItRefusesWhatTheRecordingRuntimeRefuses) {
  std::shared_ptr<rt::Texture2D> texture;
  EXPECT_EQ(device->CreateTexture2D(
                Tex(16, 16, 28, rt::Usage::kImmutable, rt::bind::kShaderResource), {}, &texture),
            rt::Status::kInvalidArg)
      << "immutable without data";
  EXPECT_EQ(device->CreateTexture2D(Tex(16, 16, 31, rt::Usage::kDefault, rt::bind::kRenderTarget),
                                    {}, &texture),
            rt::Status::kInvalidArg)
      << "a target GL cannot draw into";
  // Neither refused call may leave a texture behind.
  EXPECT_FALSE(texture);
  std::shared_ptr<rt::Buffer> buffer;
  // 20 is not a multiple of 16, the size of one constant register.
  EXPECT_EQ(device->CreateBuffer({20, rt::Usage::kDefault, rt::bind::kConstantBuffer, 0, 0},
                                 nullptr, &buffer),
            rt::Status::kInvalidArg)
      << "constant buffers come in 16 bytes";
  // This texture is valid, but only for reading in shaders, so what is refused next is the view
  // and not the texture.
  ASSERT_EQ(device->CreateTexture2D(Tex(16, 16, 28, rt::Usage::kDefault, rt::bind::kShaderResource),
                                    {}, &texture),
            rt::Status::kOk);
  std::shared_ptr<rt::View> view;
  EXPECT_EQ(device->CreateView(rt::ViewKind::kRenderTarget, texture, nullptr, &view),
            rt::Status::kInvalidArg)
      << "not bound as a target";
}

TEST_F(GlRuntimeTest, AnOffscreenSwapChainPresentsWhatWasClearedIntoIt) {
  // No window is set, which makes the chain an offscreen one; the size therefore has to be given
  // here.
  rt::SwapChainDesc desc;
  desc.mode.width = 32;
  desc.mode.height = 24;
  std::shared_ptr<rt::SwapChain> chain;
  ASSERT_EQ(factory->CreateSwapChain(*device, desc, &chain), rt::Status::kOk);
  std::shared_ptr<rt::Texture2D> back;
  ASSERT_EQ(chain->GetBuffer(0, &back), rt::Status::kOk);
  std::shared_ptr<rt::Texture2D> again;
  ASSERT_EQ(chain->GetBuffer(0, &again), rt::Status::kOk);
  EXPECT_EQ(again, back);
  // Both pointers are to the same back buffer, and this extra one would later keep ResizeBuffers
  // from succeeding.
  again.reset();
  EXPECT_EQ(back->GetDesc().width, 32u);
  std::shared_ptr<rt::View> view = TargetView(back);
  const float green[4] = {0, 1, 0, 1};
  ASSERT_EQ(device->ClearRenderTargetView(*view, green), rt::Status::kOk);
  EXPECT_EQ(chain->Present(0, 0), rt::Status::kOk);
  EXPECT_EQ(chain->Present(0, rt::present::kTest), rt::Status::kOk);
  // Read after presenting: the back buffer still holds what was cleared into it.
  const auto subs = ReadBack(back);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0][0], 0);
  EXPECT_EQ(subs[0][1], 255);
  EXPECT_EQ(chain->ResizeBuffers(1, 64, 48, 28, 0), rt::Status::kInvalidArg)
      << "the back buffer is still held";
  // The view holds on to its texture, so both it and the pointer have to go before the resize. The
  // bytes in subs are a copy and hold nothing.
  view.reset();
  back.reset();
  ASSERT_EQ(chain->ResizeBuffers(1, 64, 48, 28, 0), rt::Status::kOk);
  // The resize replaces the back buffer, so it has to be asked for again.
  ASSERT_EQ(chain->GetBuffer(0, &back), rt::Status::kOk);
  EXPECT_EQ(back->GetDesc().width, 64u);
  // Everything but the format is left at its default, including the window.
  EXPECT_EQ(factory->CreateSwapChain(
                *device,
                [] {
                  rt::SwapChainDesc bad;
                  bad.mode.format = 41;  // not a display format
                  return bad;
                }(),
                &chain),
            rt::Status::kInvalidArg);
}

#if GAME_TEST_SDL

// Through SDL's offscreen driver: the context is the window's and a swap
// chain on it shows its back buffer there.
TEST(GlRuntimeWindow, ASwapChainOnTheWindowPresentsIntoIt) {
  // Has to be set before the window system is created, as SDL reads the driver's name when its
  // video part starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  plat::window::Reset();
  std::string why;
  auto system = plat::window::CreateSdlWindowSystem(&why);
  if (!system) GTEST_SKIP() << why;
  plat::window::UseSystem(std::move(system));
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"runtime window"}));
  // 64 x 48 is the size the swap chain is expected to take over below.
  const plat::WindowHandle handle =
      plat::window::Create("runtime window", "runtime window", 64, 48, false, 1);
  ASSERT_NE(plat::window::OpenSdlWindow(), nullptr);
  {
    // The block around this makes the view, chain, device and library go away before the last
    // Reset removes the window, whose context they use.
    std::shared_ptr<rt::Library> library = rt::LoadGlLibrary("DXGI.dll", &why);
    if (!library) {
      plat::window::Reset();
      GTEST_SKIP() << why;
    }
    std::shared_ptr<rt::Factory> factory;
    ASSERT_EQ(library->CreateFactory(&factory), rt::Status::kOk);
    std::shared_ptr<rt::Adapter> adapter;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), rt::Status::kOk);
    std::shared_ptr<rt::Output> output;
    ASSERT_EQ(adapter->EnumOutputs(0, &output), rt::Status::kOk);
    rt::OutputDesc od;
    ASSERT_EQ(output->GetDesc(&od), rt::Status::kOk);
    // The name shows that the run-time found the open window and did not make a context of its
    // own.
    EXPECT_EQ(od.deviceName, "OpenGL window");
    std::shared_ptr<rt::Device> device;
    ASSERT_EQ(library->CreateDevice(adapter.get(), rt::DriverType::kHardware, 0, &device),
              rt::Status::kOk);
    rt::SwapChainDesc desc;
    // A size of 0 x 0 is filled in from the window when the chain is created, and GetDesc reports
    // the result: 64 x 48, not the zeros passed in.
    desc.mode.width = desc.mode.height = 0;  // the window's size
    desc.window = handle;
    std::shared_ptr<rt::SwapChain> chain;
    ASSERT_EQ(factory->CreateSwapChain(*device, desc, &chain), rt::Status::kOk);
    rt::SwapChainDesc got;
    ASSERT_EQ(chain->GetDesc(&got), rt::Status::kOk);
    EXPECT_EQ(got.mode.width, 64u);
    EXPECT_EQ(got.mode.height, 48u);
    std::shared_ptr<rt::Texture2D> back;
    ASSERT_EQ(chain->GetBuffer(0, &back), rt::Status::kOk);
    std::shared_ptr<rt::View> view;
    ASSERT_EQ(device->CreateView(rt::ViewKind::kRenderTarget, back, nullptr, &view),
              rt::Status::kOk);
    const float blue[4] = {0, 0, 1, 1};
    ASSERT_EQ(device->ClearRenderTargetView(*view, blue), rt::Status::kOk);
    EXPECT_EQ(chain->Present(0, 0), rt::Status::kOk);
  }
  plat::window::Reset();
}

#endif

TEST(GlRuntimeLoader, TheLoaderServesTheRuntimeThroughTheContract) {
  std::string why;
  // Tried directly first, so that a machine without OpenGL skips the test and does not fail at the
  // ASSERT on the library.
  if (!rt::LoadGlLibrary("D3D10.dll", &why)) GTEST_SKIP() << why;
  // The loader is shared by the whole program, so it is set for just one call. It is taken out
  // before the ASSERT, which could return early and leave it in place for later tests.
  rt::SetLibraryLoader(&rt::LoadGlLibrary);
  std::shared_ptr<rt::Library> library = rt::LoadLibrary("D3D10.dll");
  rt::SetLibraryLoader(nullptr);
  ASSERT_TRUE(library);
  std::shared_ptr<rt::Device> device;
  // No adapter is named here, and another driver type than in the other tests is asked for; both
  // have to be accepted.
  ASSERT_EQ(library->CreateDevice(nullptr, rt::DriverType::kReference, 0, &device),
            rt::Status::kOk);
  // The recording run-time's devices keep a text of their calls. An empty one here tells that
  // LoadLibrary went through the loader that was set.
  EXPECT_EQ(plat::gpu::rt::record::CallText(*device), "") << "not the recording device";
}

}  // namespace
