// The recording run-time refuses what a strict run-time refuses, keeps what
// it is given, and pretends to be the machine the test describes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu_runtime.h"
#include "platform/gpu_runtime_control.h"
#include "tests/support/case_names.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// Fixture for the tests that need a live device. The recorder's settings, such as the adapters and
// the missing libraries, are set without naming a device or library, so Reset runs before the
// library is loaded and again in TearDown to keep one test's machine out of the next.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec::Reset();
    library = rt::LoadLibrary("D3D10.dll");
    // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference
    // library and device without checking them again.
    ASSERT_TRUE(library);
    ASSERT_EQ(library->CreateDevice(nullptr, rt::DriverType::kReference, 0, &device),
              rt::Status::kOk);
  }
  void TearDown() override { rec::Reset(); }
  // GoogleTest destroys the fixture after TearDown, so both pointers still hold their objects
  // while Reset runs there. Members go in reverse order, which releases the device before the
  // library.
  std::shared_ptr<rt::Library> library;
  std::shared_ptr<rt::Device> device;
};

struct TextureCase {
  const char* name;
  rt::Texture2DDesc desc;
  // Chooses between one data entry per subresource and an empty list. An immutable texture is
  // refused without data, a default one is not.
  bool withData;
  // Drives three checks at once: the status, whether a texture came out, and the number of refused
  // calls.
  bool ok;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

// The defaults describe one level, one slice, one sample, no special flags and no CPU access, so a
// case spells out only what it is about. The trailing arguments are positional: to reach the
// sample count, a case must also give levels, slices and flags.
rt::Texture2DDesc Tex(uint32_t w, uint32_t h, rt::Format f, rt::Usage usage, uint32_t bindFlags,
                      uint32_t levels = 1, uint32_t slices = 1, uint32_t miscFlags = 0,
                      uint32_t samples = 1, uint32_t cpuAccess = 0) {
  rt::Texture2DDesc d;
  d.width = w, d.height = h, d.format = f, d.usage = usage, d.bindFlags = bindFlags;
  d.mipLevels = levels, d.arraySize = slices, d.miscFlags = miscFlags, d.sample.count = samples;
  d.cpuAccessFlags = cpuAccess;
  return d;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one RuntimeTest already has.
class TextureCreation : public RuntimeTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(TextureCreation, FollowsTheStrictRules) {
  const TextureCase& c = GetParam();
  // All subresources point at this one block. It covers 64 rows at the 1024-byte pitch used below,
  // with room to spare: a 64-texel row of format 28 needs only 64 * 4 = 256 bytes.
  std::vector<uint8_t> bytes(64 * 64 * 16 * 6, 7);
  std::vector<rt::SubresourceData> data;
  // The list needs an entry for every level of every slice: 7 for immutable_with_data, and 6 * 3 =
  // 18 for block_array.
  if (c.withData)
    for (uint32_t i = 0; i < c.desc.mipLevels * c.desc.arraySize; ++i)
      data.push_back({bytes.data(), 64 * 16, 0});
  std::shared_ptr<rt::Texture2D> texture;
  const rt::Status s = device->CreateTexture2D(c.desc, data, &texture);
  EXPECT_EQ(s == rt::Status::kOk, c.ok) << rt::StatusCode(s);
  // A refused call must leave the output pointer null, not just return an error.
  EXPECT_EQ(texture != nullptr, c.ok);
  // The fixture makes no calls on the device itself, so the single creation above accounts for the
  // whole count.
  EXPECT_EQ(rec::RefusedCalls(*device), c.ok ? 0u : 1u);
}

using U = rt::Usage;
namespace b = rt::bind;
// Several cases sit on either side of a limit. A 64 by 64 texture halves through 64, 32, 16, 8, 4,
// 2 and 1, so 7 levels pass and 8 are refused. A cube passes with six slices and fails with five.
// Width 30 is not a whole number of four-texel blocks. The names become part of the test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureCreation,
    ::testing::Values(
        TextureCase{"plain", Tex(64, 64, 28, U::kDefault, b::kShaderResource), false, true},
        TextureCase{"immutable_with_data", Tex(64, 64, 28, U::kImmutable, b::kShaderResource, 7),
                    true, true},
        TextureCase{"immutable_without_data", Tex(64, 64, 28, U::kImmutable, b::kShaderResource),
                    false, false},
        TextureCase{"too_many_levels", Tex(64, 64, 28, U::kDefault, b::kShaderResource, 8), false,
                    false},
        TextureCase{"zero_width", Tex(0, 64, 28, U::kDefault, b::kShaderResource), false, false},
        TextureCase{"cube_six_faces",
                    Tex(32, 32, 28, U::kDefault, b::kShaderResource, 1, 6, rt::misc::kTextureCube),
                    false, true},
        TextureCase{"cube_five_faces",
                    Tex(32, 32, 28, U::kDefault, b::kShaderResource, 1, 5, rt::misc::kTextureCube),
                    false, false},
        TextureCase{"block_odd_size", Tex(30, 32, 71, U::kDefault, b::kShaderResource), false,
                    false},
        TextureCase{"block_array", Tex(32, 32, 71, U::kDefault, b::kShaderResource, 6, 3), true,
                    true},
        TextureCase{"depth_target", Tex(64, 64, 45, U::kDefault, b::kDepthStencil), false, true},
        TextureCase{"depth_on_colour", Tex(64, 64, 28, U::kDefault, b::kDepthStencil), false,
                    false},
        TextureCase{"render_and_depth",
                    Tex(64, 64, 45, U::kDefault, b::kDepthStencil | b::kRenderTarget), false,
                    false},
        TextureCase{"multisampled_target",
                    Tex(64, 64, 28, U::kDefault, b::kRenderTarget, 1, 1, 0, 4), false, true},
        TextureCase{"multisampled_levels",
                    Tex(64, 64, 28, U::kDefault, b::kRenderTarget, 2, 1, 0, 4), false, false},
        TextureCase{"dynamic_write",
                    Tex(64, 64, 28, U::kDynamic, b::kShaderResource, 1, 1, 0, 1, rt::cpu::kWrite),
                    false, true},
        TextureCase{"default_with_cpu",
                    Tex(64, 64, 28, U::kDefault, b::kShaderResource, 1, 1, 0, 1, rt::cpu::kWrite),
                    false, false},
        TextureCase{"staging_read", Tex(64, 64, 28, U::kStaging, 0, 1, 1, 0, 1, rt::cpu::kRead),
                    false, true},
        TextureCase{"staging_bound",
                    Tex(64, 64, 28, U::kStaging, b::kShaderResource, 1, 1, 0, 1, rt::cpu::kRead),
                    false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An 8 by 4 texture has a second level of 4 by 2. At four bytes a pixel the row pitches are 32 and
// 16, and the levels hold 128 and 32 bytes. The source rows have no padding, so the kept bytes can
// be compared with the vectors directly.
TEST_F(RuntimeTest, InitialDataIsKeptLevelByLevel) {
  const rt::Texture2DDesc d = Tex(8, 4, 28, U::kImmutable, b::kShaderResource, 2);
  std::vector<uint8_t> level0(8 * 4 * 4), level1(4 * 2 * 4);
  for (size_t i = 0; i < level0.size(); ++i) level0[i] = uint8_t(i);
  // The first level holds 0 to 127 and this one 200 to 231. No value occurs in both, so swapped
  // levels or a wrong offset cannot pass unnoticed.
  for (size_t i = 0; i < level1.size(); ++i) level1[i] = uint8_t(200 + i);
  const rt::SubresourceData data[] = {{level0.data(), 32, 0}, {level1.data(), 16, 0}};
  std::shared_ptr<rt::Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(d, data, &texture), rt::Status::kOk);
  // With a single slice, the subresource index is simply the level number.
  EXPECT_EQ(rec::SubresourceBytes(*texture, 0), level0);
  EXPECT_EQ(rec::SubresourceBytes(*texture, 1), level1);
  // Immutable: nothing changes it afterwards.
  EXPECT_EQ(device->UpdateSubresource(*texture, 0, level0.data(), 32, 0), rt::Status::kInvalidArg);
}

// Takes one dynamic buffer through its map states: a read is refused, a discard opens it, a second
// map is refused while it is open, and one unmap closes it. The order matters, because each step
// depends on the state the previous one left.
TEST_F(RuntimeTest, MapsFollowUsage) {
  rt::BufferDesc dynamic{64, U::kDynamic, b::kVertexBuffer, rt::cpu::kWrite, 0};
  std::shared_ptr<rt::Buffer> buffer;
  ASSERT_EQ(device->CreateBuffer(dynamic, nullptr, &buffer), rt::Status::kOk);
  rt::Mapped m;
  // The buffer was created with write access alone, so the refusal comes from the kind of map and
  // not from the buffer being busy.
  EXPECT_EQ(device->Map(*buffer, 0, rt::MapKind::kRead, &m), rt::Status::kInvalidArg);
  ASSERT_EQ(device->Map(*buffer, 0, rt::MapKind::kWriteDiscard, &m), rt::Status::kOk);
  EXPECT_EQ(device->Map(*buffer, 0, rt::MapKind::kWriteNoOverwrite, &m), rt::Status::kInvalidArg)
      << "mapped twice";
  // Writes through the pointer from the discard map. The refused second map was handed the same m,
  // so this also relies on a refusal leaving m as it was. The length is the full 64 bytes of the
  // buffer.
  std::memset(m.bytes, 9, 64);
  EXPECT_EQ(device->Unmap(*buffer, 0), rt::Status::kOk);
  // The buffer is already closed, so an unmap without a matching map is an error and not a
  // harmless repeat.
  EXPECT_EQ(device->Unmap(*buffer, 0), rt::Status::kInvalidArg);
  // Nothing is written during this map. The byte check comes after it, so it also proves that a
  // no-overwrite map keeps the nines written earlier.
  EXPECT_EQ(device->Map(*buffer, 0, rt::MapKind::kWriteNoOverwrite, &m), rt::Status::kOk);
  EXPECT_EQ(device->Unmap(*buffer, 0), rt::Status::kOk);
  EXPECT_EQ(rec::SubresourceBytes(*buffer, 0), std::vector<uint8_t>(64, 9));

  // A dynamic texture takes no no-overwrite map; a default buffer no map at all.
  std::shared_ptr<rt::Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(
                Tex(4, 4, 28, U::kDynamic, b::kShaderResource, 1, 1, 0, 1, rt::cpu::kWrite), {},
                &texture),
            rt::Status::kOk);
  EXPECT_EQ(device->Map(*texture, 0, rt::MapKind::kWriteNoOverwrite, &m), rt::Status::kInvalidArg);
  std::shared_ptr<rt::Buffer> plain;
  ASSERT_EQ(device->CreateBuffer({16, U::kDefault, b::kConstantBuffer, 0, 0}, nullptr, &plain),
            rt::Status::kOk);
  EXPECT_EQ(device->Map(*plain, 0, rt::MapKind::kWriteDiscard, &m), rt::Status::kInvalidArg);
  // Constant buffers come in 16-byte rows.
  EXPECT_EQ(device->CreateBuffer({20, U::kDefault, b::kConstantBuffer, 0, 0}, nullptr, &plain),
            rt::Status::kInvalidArg);
}

// The two default textures differ in height alone, so the shape is the one thing that can make the
// first copy fail.
TEST_F(RuntimeTest, CopiesNeedTheSameShape) {
  std::shared_ptr<rt::Texture2D> a, c, staging;
  ASSERT_EQ(device->CreateTexture2D(Tex(8, 8, 28, U::kDefault, b::kShaderResource), {}, &a),
            rt::Status::kOk);
  ASSERT_EQ(device->CreateTexture2D(Tex(8, 4, 28, U::kDefault, b::kShaderResource), {}, &c),
            rt::Status::kOk);
  ASSERT_EQ(device->CreateTexture2D(Tex(8, 8, 28, U::kStaging, 0, 1, 1, 0, 1, rt::cpu::kRead), {},
                                    &staging),
            rt::Status::kOk);
  std::vector<uint8_t> pixels(8 * 8 * 4, 5);
  ASSERT_EQ(device->UpdateSubresource(*a, 0, pixels.data(), 32, 0), rt::Status::kOk);
  // The destination comes first and the source second.
  EXPECT_EQ(device->CopyResource(*c, *a), rt::Status::kInvalidArg);
  // Usage, bind flags and CPU access all differ here, and the copy is still accepted because size,
  // format and level count agree. This is how a test reads back a texture that cannot be mapped
  // itself.
  ASSERT_EQ(device->CopyResource(*staging, *a), rt::Status::kOk);
  rt::Mapped m;
  ASSERT_EQ(device->Map(*staging, 0, rt::MapKind::kRead, &m), rt::Status::kOk);
  // Comparing all 256 bytes in one run relies on the mapped rows being packed at 8 * 4 = 32 bytes,
  // with no padding between them.
  EXPECT_EQ(std::memcmp(m.bytes, pixels.data(), pixels.size()), 0);
  EXPECT_EQ(device->CopyResource(*staging, *a), rt::Status::kInvalidArg)
      << "copy into a mapped one";
  device->Unmap(*staging, 0);
}

// Passing no description makes the view take its shape from the resource. The test then checks
// that clears and target binding look at the kind of view, and finally counts objects to show who
// owns what.
TEST_F(RuntimeTest, ViewsNeedTheirBindAndFit) {
  std::shared_ptr<rt::Texture2D> colour, depth, cube;
  ASSERT_EQ(
      device->CreateTexture2D(
          Tex(16, 16, 28, U::kDefault, b::kRenderTarget | b::kShaderResource, 1), {}, &colour),
      rt::Status::kOk);
  ASSERT_EQ(device->CreateTexture2D(Tex(16, 16, 45, U::kDefault, b::kDepthStencil), {}, &depth),
            rt::Status::kOk);
  // A 16 by 16 face has five levels: 16, 8, 4, 2 and 1. The view made below without a description
  // has to cover all of them.
  ASSERT_EQ(device->CreateTexture2D(
                Tex(16, 16, 28, U::kDefault, b::kShaderResource, 5, 6, rt::misc::kTextureCube), {},
                &cube),
            rt::Status::kOk);
  std::shared_ptr<rt::View> rtv, dsv, srv, bad;
  ASSERT_EQ(device->CreateView(rt::ViewKind::kRenderTarget, colour, nullptr, &rtv),
            rt::Status::kOk);
  EXPECT_EQ(rtv->GetDesc().dimension, rt::dim::kRtTexture2D);
  ASSERT_EQ(device->CreateView(rt::ViewKind::kDepthStencil, depth, nullptr, &dsv), rt::Status::kOk);
  ASSERT_EQ(device->CreateView(rt::ViewKind::kShaderResource, cube, nullptr, &srv),
            rt::Status::kOk);
  // The cube flag decides this. The same six slices without it would not be a cube.
  EXPECT_EQ(srv->GetDesc().dimension, rt::dim::kSrTextureCube);
  EXPECT_EQ(srv->GetDesc().mipLevels, 5u);
  // The colour texture was created without the depth-stencil bind flag, and a view cannot add a
  // use that its resource did not ask for.
  EXPECT_EQ(device->CreateView(rt::ViewKind::kDepthStencil, colour, nullptr, &bad),
            rt::Status::kInvalidArg);
  // Starts at slice 4 and asks for 3, which ends at 4 + 3 = 7 while the cube has 6 slices. The
  // five levels do fit, so the slice range alone is at fault.
  rt::ViewDesc tooFar{28, rt::dim::kSrTexture2DArray, 0, 5, 4, 3, 0, 0};
  EXPECT_EQ(device->CreateView(rt::ViewKind::kShaderResource, cube, &tooFar, &bad),
            rt::Status::kInvalidArg);

  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  EXPECT_EQ(device->ClearRenderTargetView(*rtv, grey), rt::Status::kOk);
  // Both views are valid, but this one is a depth-stencil view, so the colour clear refuses it.
  EXPECT_EQ(device->ClearRenderTargetView(*dsv, grey), rt::Status::kInvalidArg);
  EXPECT_EQ(device->ClearDepthStencilView(*dsv, rt::clear::kDepth | rt::clear::kStencil, 1, 0),
            rt::Status::kOk);
  const rt::View* targets[] = {rtv.get()};
  EXPECT_EQ(device->SetRenderTargets(targets, dsv.get()), rt::Status::kOk);
  // A depth view in a colour slot is refused, though the same view was accepted just before as the
  // depth argument.
  const rt::View* wrong[] = {dsv.get()};
  EXPECT_EQ(device->SetRenderTargets(wrong, nullptr), rt::Status::kInvalidArg);
  // The view holds its resource.
  EXPECT_EQ(rec::LiveObjects(*device), 6u);
  // The six are three textures and three views; the refused views add nothing. Dropping this
  // pointer frees nothing, because the render target view still owns the texture.
  colour.reset();
  EXPECT_EQ(rec::LiveObjects(*device), 6u);
  // Takes the view and its texture together, from 6 to 4. The view was bound by SetRenderTargets
  // above, so the count also shows that binding does not keep a view alive.
  rtv.reset();
  EXPECT_EQ(rec::LiveObjects(*device), 4u);
}

// Follows one swap chain through resize, present, occlusion and device removal. Removal comes
// after the present checks because presenting fails from then on.
TEST_F(RuntimeTest, SwapChainPresentsAndReportsOcclusionAndRemoval) {
  std::shared_ptr<rt::Factory> factory;
  ASSERT_EQ(library->CreateFactory(&factory), rt::Status::kOk);
  std::shared_ptr<rt::SwapChain> chain;
  ASSERT_EQ(factory->CreateSwapChain(*device, rt::SwapChainDesc{}, &chain), rt::Status::kOk);
  std::shared_ptr<rt::Texture2D> back;
  ASSERT_EQ(chain->GetBuffer(0, &back), rt::Status::kOk);
  // Comes from the default SwapChainDesc, which the test leaves untouched.
  EXPECT_EQ(back->GetDesc().width, 640u);
  EXPECT_EQ(chain->ResizeBuffers(1, 800, 600, 0, 0), rt::Status::kInvalidArg)
      << "buffer still held";
  // Any outstanding reference to a back buffer blocks the resize, so a caller must let go first
  // and fetch the buffer again afterwards.
  back.reset();
  EXPECT_EQ(chain->ResizeBuffers(1, 800, 600, 0, 0), rt::Status::kOk);
  ASSERT_EQ(chain->GetBuffer(0, &back), rt::Status::kOk);
  EXPECT_EQ(back->GetDesc().height, 600u);

  EXPECT_EQ(chain->Present(1, 0), rt::Status::kOk);
  rec::SetOccluded(*chain, true);
  EXPECT_EQ(chain->Present(0, rt::present::kTest), rt::Status::kOccluded);
  // Occlusion counts as a kind of success. A caller that tests only Failed will not notice it and
  // has to compare the status itself.
  EXPECT_FALSE(rt::Failed(rt::Status::kOccluded));
  rec::SetOccluded(*chain, false);
  EXPECT_EQ(chain->Present(0, rt::present::kTest), rt::Status::kOk);
  // Of the three presents so far, one was real and two carried the test flag. Test presents report
  // the state without being counted.
  EXPECT_EQ(rec::PresentCount(*chain), 1u);
  rec::RemoveDevice(*device, rt::Status::kDeviceHung);
  // Present gives the general removed status; the particular reason given to RemoveDevice has to
  // be asked of the device.
  EXPECT_EQ(chain->Present(1, 0), rt::Status::kDeviceRemoved);
  EXPECT_EQ(device->GetDeviceRemovedReason(), rt::Status::kDeviceHung);

  // Starts as true so that the final check passes only if the call really writes false.
  bool full = true;
  ASSERT_EQ(chain->SetFullscreenState(false, nullptr), rt::Status::kOk);
  ASSERT_EQ(chain->GetFullscreenState(&full), rt::Status::kOk);
  EXPECT_FALSE(full);
}

// The library was loaded in SetUp, before the adapters are described here, so the description also
// reaches a library that is already loaded.
TEST_F(RuntimeTest, MachineIsWhatTheTestSays) {
  rec::OutputSetup none;
  // Leaves this output with no display modes. The second output of the same adapter keeps its
  // defaults, which gives the test one empty and one filled list.
  none.modeFormats = {};
  rec::AdapterSetup a;
  a.outputs = {none, rec::OutputSetup{}};
  rec::AdapterSetup noHardware;
  noHardware.hardware = false;
  rec::SetAdapters({a, noHardware});
  std::shared_ptr<rt::Factory> factory;
  ASSERT_EQ(library->CreateFactory(&factory), rt::Status::kOk);
  std::shared_ptr<rt::Adapter> first, second, third;
  ASSERT_EQ(factory->EnumAdapters(0, &first), rt::Status::kOk);
  ASSERT_EQ(factory->EnumAdapters(1, &second), rt::Status::kOk);
  // One past the last adapter. This status is what ends a loop that enumerates by index.
  EXPECT_EQ(factory->EnumAdapters(2, &third), rt::Status::kNotFound);
  std::shared_ptr<rt::Output> output;
  ASSERT_EQ(first->EnumOutputs(0, &output), rt::Status::kOk);
  // Starts at 9 so that the zero below has to come from the call. Having no modes is still a
  // success, so callers must look at the count as well as the status.
  uint32_t count = 9;
  EXPECT_EQ(output->GetDisplayModeList(28, 0, &count, nullptr), rt::Status::kOk);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(first->EnumOutputs(1, &output), rt::Status::kOk);
  // With no array the call reports just the count; the second call fills an array of that size.
  // The vector must be sized between the two.
  ASSERT_EQ(output->GetDisplayModeList(29, 0, &count, nullptr), rt::Status::kOk);
  std::vector<rt::ModeDesc> modes(count);
  ASSERT_EQ(output->GetDisplayModeList(29, 0, &count, modes.data()), rt::Status::kOk);
  // The default output lists at least two modes, and they come back in the format that was asked
  // for.
  EXPECT_EQ(modes[1].width, 800u);
  EXPECT_EQ(modes[1].format, 29u);
  std::shared_ptr<rt::Device> hw;
  EXPECT_EQ(library->CreateDevice(first.get(), rt::DriverType::kHardware, 0, &hw), rt::Status::kOk);
  // The adapter without hardware is still enumerated. It is creating a hardware device on it that
  // fails.
  EXPECT_EQ(library->CreateDevice(second.get(), rt::DriverType::kHardware, 0, &hw),
            rt::Status::kUnsupported);

  rec::SetLibraryMissing("DXGI.dll", true);
  // Receives the reason for a failed load. The test asks only that it names the library, so the
  // rest of the wording is free to change.
  std::string why;
  EXPECT_FALSE(rt::LoadLibrary("DXGI.dll", &why));
  EXPECT_NE(why.find("DXGI.dll"), std::string::npos);
  // Takes effect on the library loaded in SetUp, which created a factory successfully earlier in
  // this test. A missing entry gives kNotImplemented rather than a failed load.
  rec::SetEntryMissing("CreateDXGIFactory", true);
  EXPECT_FALSE(library->HasEntry("CreateDXGIFactory"));
  EXPECT_EQ(library->CreateFactory(&factory), rt::Status::kNotImplemented);
}

TEST_F(RuntimeTest, TextCanBeLeftOutButCallsStillCount) {
  // The setting is fixed when a device is created: it applies to the device made next and leaves
  // the fixture's own device recording text.
  rec::SetCallTextKept(false);
  std::shared_ptr<rt::Device> quiet;
  ASSERT_EQ(library->CreateDevice(nullptr, rt::DriverType::kReference, 0, &quiet), rt::Status::kOk);
  std::shared_ptr<rt::Buffer> buffer;
  ASSERT_EQ(quiet->CreateBuffer({16, U::kDefault, b::kVertexBuffer, 0, 0}, nullptr, &buffer),
            rt::Status::kOk);
  EXPECT_EQ(rec::CallText(*quiet), "");
  // Counts are kept apart from the text, so a test can switch the text off and still check how
  // often something was called.
  EXPECT_EQ(rec::CallCount(*quiet, "CreateBuffer"), 1u);
  // Devices made before keep theirs.
  ASSERT_EQ(device->CreateBuffer({16, U::kDefault, b::kVertexBuffer, 0, 0}, nullptr, &buffer),
            rt::Status::kOk);
  EXPECT_NE(rec::CallText(*device).find("CreateBuffer 16"), std::string::npos);
}

// Needs no device, so it uses no fixture. The writer is checked against bytes laid out by hand,
// and the reader is given those same bytes instead of the writer's output, so a mistake shared by
// both cannot cancel itself out.
TEST(RuntimeSignatures, TheWriterMakesTheBytesTheReaderTakes) {
  // After the name come the index, the register, the system value, the component type and the
  // mask. The first four numbers are stored as 32-bit words with the low byte first, and the mask
  // as a single byte.
  const std::vector<rt::SignatureParameter> parameters = {
      {"POSITION", 0, 0, 0, rt::ComponentType::kFloat, 0x7},
      {"SV_VertexID", 0, 1, 6, rt::ComponentType::kUint, 0x1}};
  const std::vector<uint8_t> bytes = rt::WriteInputSignature(parameters);
  // By hand: magic, count, then each parameter's words, mask, length, name.
  const uint8_t expected[] = {'N', 'S', 'G', '1', 2,   0,   0,   0,   0,   0,   0,  0,   0,
                              0,   0,   0,   0,   0,   0,   0,   3,   0,   0,   0,  0x7, 8,
                              'P', 'O', 'S', 'I', 'T', 'I', 'O', 'N', 0,   0,   0,  0,   1,
                              0,   0,   0,   6,   0,   0,   0,   1,   0,   0,   0,  0x1, 11,
                              'S', 'V', '_', 'V', 'e', 'r', 't', 'e', 'x', 'I', 'D'};
  EXPECT_EQ(bytes, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
  std::vector<rt::SignatureParameter> read;
  ASSERT_TRUE(rt::ReadInputSignature(expected, sizeof expected, &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].semanticName, "SV_VertexID");
  EXPECT_EQ(read[1].systemValue, 6u);
  EXPECT_EQ(read[0].componentType, rt::ComponentType::kFloat);
  EXPECT_EQ(read[0].mask, 0x7);
  // Cut short, with a byte left over, a bad type or name length: refused.
  std::vector<uint8_t> bad(expected, expected + sizeof expected);
  // Loses the last letter of the second name, whose length byte still promises 11.
  EXPECT_FALSE(rt::ReadInputSignature(bad.data(), bad.size() - 1, &read));
  bad.push_back(0);
  EXPECT_FALSE(rt::ReadInputSignature(bad.data(), bad.size(), &read));
  // Restores the good bytes before the next change, so each refusal has a single cause.
  bad.assign(expected, expected + sizeof expected);
  // The magic and the count take 8 bytes, then come index, register and system value at 4 bytes
  // apiece, so the first type starts at 8 + 12 = 20. The value there was 3.
  bad[20] = 4;
  EXPECT_FALSE(rt::ReadInputSignature(bad.data(), bad.size(), &read));
  bad.assign(expected, expected + sizeof expected);
  // Follows the type word at 20 to 23 and the mask at 24. This is the length of the first name, 8
  // in the good bytes.
  bad[25] = 0;
  EXPECT_FALSE(rt::ReadInputSignature(bad.data(), bad.size(), &read));
  bad.assign(expected, expected + sizeof expected);
  // The low byte of the count: 33 parameters are claimed where the data holds two.
  bad[4] = 33;
  EXPECT_FALSE(rt::ReadInputSignature(bad.data(), bad.size(), &read));
  // No data at all is an error, not a signature without parameters.
  EXPECT_FALSE(rt::ReadInputSignature(nullptr, 0, &read));
}

struct LayoutCase {
  const char* name;
  std::vector<rt::InputElementDesc> elements;
  bool ok;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class InputLayouts : public RuntimeTest, public ::testing::WithParamInterface<LayoutCase> {};

// The program reads a float position, a float colour and a uint index.
TEST_P(InputLayouts, AreCheckedAgainstTheProgramsInputs) {
  // The last input has a nonzero system value. None of the layouts below feeds it and some are
  // still accepted, so such inputs need no element.
  const std::vector<rt::SignatureParameter> inputs = {
      {"POSITION", 0, 0, 0, rt::ComponentType::kFloat, 0x7},
      {"COLOR", 0, 1, 0, rt::ComponentType::kFloat, 0xF},
      {"BLENDINDICES", 0, 2, 0, rt::ComponentType::kUint, 0xF},
      {"SV_InstanceID", 0, 3, 8, rt::ComponentType::kUint, 0x1}};
  const std::vector<uint8_t> signature = rt::WriteInputSignature(inputs);
  std::shared_ptr<rt::InputLayout> layout;
  const rt::Status s =
      device->CreateInputLayout(GetParam().elements, signature.data(), signature.size(), &layout);
  EXPECT_EQ(s == rt::Status::kOk, GetParam().ok) << rt::StatusCode(s);
  EXPECT_EQ(layout != nullptr, GetParam().ok);
  // Runs for accepted cases alone. In all of them the first element is format 6 at offset 0 and
  // the second is appended, which puts it at byte 12. A new accepted case must keep that start or
  // this check will fail.
  if (layout) {
    // Appended offsets come back explicit.
    EXPECT_EQ(layout->GetElements()[1].alignedByteOffset, 12u);
    EXPECT_EQ(rec::CallCount(*device, "CreateInputLayout"), 1u);
  }
}

// Stands for the next free offset in the slot. With format 6 taking 12 bytes and format 28 taking
// 4, the three usual elements land at 0, 12 and 16.
const uint32_t kAppend = rt::kAppendAligned;
// Semantic names are compared without regard to case: "color" feeds COLOR, and "Position" counts
// as a second POSITION. Offsets 2 and 14 are refused since neither is a multiple of four. Slots
// are numbered from 0, so 16 is the first one past the end. An element may be left over, but an
// ordinary input may not go unfed.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLayouts,
    ::testing::Values(LayoutCase{"every_input_fed",
                                 {{"POSITION", 0, 6, 0, 0},
                                  {"color", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 30, 0, kAppend}},
                                 true},
                      LayoutCase{"extra_elements_are_fine",
                                 {{"POSITION", 0, 6, 0, 0},
                                  {"COLOR", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 30, 0, kAppend},
                                  {"TEXCOORD", 3, 16, 1, 0}},
                                 true},
                      LayoutCase{"colour_missing",
                                 {{"POSITION", 0, 6, 0, 0}, {"BLENDINDICES", 0, 30, 0, kAppend}},
                                 false},
                      LayoutCase{"index_fed_as_float",
                                 {{"POSITION", 0, 6, 0, 0},
                                  {"COLOR", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 28, 0, kAppend}},
                                 false},
                      // Signed and unsigned integers read each other's bits.
                      LayoutCase{"index_fed_as_signed",
                                 {{"POSITION", 0, 6, 0, 0},
                                  {"COLOR", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 32, 0, kAppend}},
                                 true},
                      LayoutCase{"semantic_twice",
                                 {{"POSITION", 0, 6, 0, 0},
                                  {"COLOR", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 30, 0, kAppend},
                                  {"Position", 0, 6, 1, 0}},
                                 false},
                      LayoutCase{"misaligned_offset",
                                 {{"POSITION", 0, 6, 0, 2},
                                  {"COLOR", 0, 28, 0, 14},
                                  {"BLENDINDICES", 0, 30, 0, kAppend}},
                                 false},
                      LayoutCase{"not_a_vertex_format",
                                 {{"POSITION", 0, 71, 0, 0},
                                  {"COLOR", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 30, 0, kAppend}},
                                 false},
                      LayoutCase{"per_vertex_with_a_step_rate",
                                 {{"POSITION", 0, 6, 0, 0, 0, 1},
                                  {"COLOR", 0, 28, 0, kAppend},
                                  {"BLENDINDICES", 0, 30, 0, kAppend}},
                                 false},
                      LayoutCase{"slot_past_the_last", {{"POSITION", 0, 6, 16, 0}}, false}),
    CaseName());

TEST_F(RuntimeTest, ALayoutNeedsASignatureItCanRead) {
  const std::vector<rt::InputElementDesc> elements = {{"POSITION", 0, 6, 0, 0}};
  std::shared_ptr<rt::InputLayout> layout;
  // Shorter than the four-byte magic that opens a signature, so it cannot even be identified.
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_EQ(device->CreateInputLayout(elements, junk, sizeof junk, &layout),
            rt::Status::kInvalidArg);
  EXPECT_EQ(device->CreateInputLayout(elements, nullptr, 0, &layout), rt::Status::kInvalidArg);
  EXPECT_EQ(rec::RefusedCalls(*device), 2u);
}

// Equal descriptions give back the same object, and a difference in one field gives a new one. The
// shared pointers are compared by address, so equality here means identity, not equal contents.
TEST_F(RuntimeTest, OneStateObjectPerDistinctDescription) {
  rt::BlendDesc blend;
  blend.blendEnable[0] = true;
  blend.srcBlend = 5;
  blend.destBlend = 6;
  std::shared_ptr<rt::BlendState> a, b, c;
  ASSERT_EQ(device->CreateBlendState(blend, &a), rt::Status::kOk);
  ASSERT_EQ(device->CreateBlendState(blend, &b), rt::Status::kOk);
  EXPECT_EQ(a, b);
  // Changes the write mask of the last target alone, which shows that the comparison covers the
  // whole array and not just its first entry.
  blend.writeMask[3] = 7;
  ASSERT_EQ(device->CreateBlendState(blend, &c), rt::Status::kOk);
  EXPECT_NE(a, c);
  EXPECT_EQ(c->GetDesc().writeMask[3], 7);
  std::shared_ptr<rt::SamplerState> s1, s2;
  rt::SamplerDesc sampler;
  ASSERT_EQ(device->CreateSamplerState(sampler, &s1), rt::Status::kOk);
  ASSERT_EQ(device->CreateSamplerState(sampler, &s2), rt::Status::kOk);
  EXPECT_EQ(s1, s2);
  std::shared_ptr<rt::DepthStencilState> depth;
  ASSERT_EQ(device->CreateDepthStencilState({}, &depth), rt::Status::kOk);
  std::shared_ptr<rt::RasterizerState> raster;
  ASSERT_EQ(device->CreateRasterizerState({}, &raster), rt::Status::kOk);
  // Two blends, a sampler, a depth-stencil and a rasterizer state.
  EXPECT_EQ(rec::StateObjectsMade(*device), 5u);
  // Calls are counted even when they return an existing object: three calls here, but two blend
  // states made.
  EXPECT_EQ(rec::CallCount(*device, "CreateBlendState"), 3u);
}

struct StateCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything. The device is
  // passed in because it does not exist until the fixture has been set up.
  rt::Status (*make)(rt::Device&);
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
class BadStates : public RuntimeTest, public ::testing::WithParamInterface<StateCase> {};
TEST_P(BadStates, AreRefused) {
  EXPECT_EQ(GetParam().make(*device), rt::Status::kInvalidArg);
  // A refused description must not be counted as a state object made.
  EXPECT_EQ(rec::StateObjectsMade(*device), 0u);
}
// Lets one line in the table cover four kinds of state. Desc and Object are deduced from the
// member pointer, and any object created is dropped on return, since the cases need nothing but
// the status.
template <typename Desc, typename Object>
rt::Status Make(rt::Device& d, const Desc& desc,
                rt::Status (rt::Device::*create)(const Desc&, std::shared_ptr<Object>*)) {
  std::shared_ptr<Object> out;
  return (d.*create)(desc, &out);
}
// Every case changes a single field of a default description, so the refusal can be traced to that
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStates,
    ::testing::Values(StateCase{"colour_blend_in_alpha",
                                [](rt::Device& d) {
                                  rt::BlendDesc b;
                                  b.srcBlendAlpha = 3;
                                  return Make(d, b, &rt::Device::CreateBlendState);
                                }},
                      StateCase{"blend_twelve",
                                [](rt::Device& d) {
                                  rt::BlendDesc b;
                                  b.destBlend = 12;
                                  return Make(d, b, &rt::Device::CreateBlendState);
                                }},
                      StateCase{"write_mask_past_four_bits",
                                [](rt::Device& d) {
                                  rt::BlendDesc b;
                                  // Four bits allow values up to 15; 16 sets the fifth bit.
                                  b.writeMask[0] = 16;
                                  return Make(d, b, &rt::Device::CreateBlendState);
                                }},
                      StateCase{"depth_function_zero",
                                [](rt::Device& d) {
                                  rt::DepthStencilDesc z;
                                  z.depthFunc = 0;
                                  return Make(d, z, &rt::Device::CreateDepthStencilState);
                                }},
                      StateCase{"stencil_op_nine",
                                [](rt::Device& d) {
                                  rt::DepthStencilDesc z;
                                  // Alters the back face and leaves the front alone, so checking
                                  // just one face would let it through.
                                  z.back.passOp = 9;
                                  return Make(d, z, &rt::Device::CreateDepthStencilState);
                                }},
                      StateCase{"fill_point",
                                [](rt::Device& d) {
                                  rt::RasterizerDesc r;
                                  r.fillMode = 1;
                                  return Make(d, r, &rt::Device::CreateRasterizerState);
                                }},
                      StateCase{"filter_unknown",
                                [](rt::Device& d) {
                                  rt::SamplerDesc s;
                                  s.filter = 2;
                                  return Make(d, s, &rt::Device::CreateSamplerState);
                                }},
                      StateCase{"address_six",
                                [](rt::Device& d) {
                                  rt::SamplerDesc s;
                                  s.addressV = 6;
                                  return Make(d, s, &rt::Device::CreateSamplerState);
                                }},
                      StateCase{"anisotropy_seventeen",
                                [](rt::Device& d) {
                                  rt::SamplerDesc s;
                                  // One past the limit of 16.
                                  s.maxAnisotropy = 17;
                                  return Make(d, s, &rt::Device::CreateSamplerState);
                                }}),
    CaseName());

TEST_F(RuntimeTest, BindingsStayInTheirSlots) {
  std::shared_ptr<rt::SamplerState> sampler;
  ASSERT_EQ(device->CreateSamplerState({}, &sampler), rt::Status::kOk);
  // The second entry is empty, which is allowed: a range may contain slots with nothing in them.
  const std::shared_ptr<rt::SamplerState> two[2] = {sampler, nullptr};
  // There are 16 sampler slots. Two starting at 14 fill slots 14 and 15, while two starting at 15
  // would need a slot 16.
  EXPECT_EQ(device->SetSamplers(rt::ShaderStage::kPixel, 14, two), rt::Status::kOk);
  EXPECT_EQ(device->SetSamplers(rt::ShaderStage::kPixel, 15, two), rt::Status::kInvalidArg);
  // The cast makes a stage outside the enumeration's valid values. The slots are fine, so the
  // stage is what gets refused.
  EXPECT_EQ(device->SetSamplers(rt::ShaderStage(3), 0, two), rt::Status::kInvalidArg);
  std::shared_ptr<rt::Buffer> constants, vertices;
  ASSERT_EQ(device->CreateBuffer({64, U::kDynamic, b::kConstantBuffer, rt::cpu::kWrite, 0}, nullptr,
                                 &constants),
            rt::Status::kOk);
  ASSERT_EQ(device->CreateBuffer({64, U::kDefault, b::kVertexBuffer, 0, 0}, nullptr, &vertices),
            rt::Status::kOk);
  const std::shared_ptr<rt::Buffer> good[1] = {constants}, bad[1] = {vertices};
  EXPECT_EQ(device->SetConstantBuffers(rt::ShaderStage::kVertex, 14, good), rt::Status::kOk);
  EXPECT_EQ(device->SetConstantBuffers(rt::ShaderStage::kVertex, 0, bad), rt::Status::kInvalidArg)
      << "not a constant buffer";
  const float factor[4] = {1, 1, 1, 1};
  // A null state is accepted and does not count as a missing argument.
  EXPECT_EQ(device->SetBlendState(nullptr, factor, 0xFFFFFFFFu), rt::Status::kOk);
  // The recorded text gives the stage, the first slot, the number of slots and how many of them
  // are not empty: two slots from 14, one set.
  EXPECT_NE(rec::CallText(*device).find("SetSamplers 1 14 2 set=1"), std::string::npos);
}

// Block formats have no size per pixel and return 0, so code that computes a pitch must ask
// FormatBlockBytes for them. Format 71 gives 0 bytes a pixel and 8 a block; multiplying a width by
// the first would give an empty row.
TEST(RuntimeFormats, SizesByFamily) {
  EXPECT_EQ(rt::FormatBytesPerPixel(2), 16u);
  EXPECT_EQ(rt::FormatBytesPerPixel(28), 4u);
  EXPECT_EQ(rt::FormatBytesPerPixel(61), 1u);
  EXPECT_EQ(rt::FormatBytesPerPixel(71), 0u);
  EXPECT_EQ(rt::FormatBlockBytes(71), 8u);
  EXPECT_EQ(rt::FormatBlockBytes(77), 16u);
  EXPECT_EQ(rt::FormatBlockBytes(80), 8u);
  // Status codes carry the platform's own HRESULT values; this one is E_INVALIDARG.
  EXPECT_EQ(rt::StatusCode(rt::Status::kInvalidArg), 0x80070057u);
}

}  // namespace
