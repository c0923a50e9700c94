// A textured, blended quad drawn by the second renderer through programs
// compiled from an HLSL file, the geometry's input layout for the vertex
// program and a render-state group: its pixels on OpenGL's software
// rasteriser, its calls on the recording run-time.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "engine/d3d10/ni_d3d10_render_state_group.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_runtime_control.h"
#include "tests/engine/d3d10/program_fixture.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace d3d10_test {
namespace {

// Draws one quad through the whole path from HLSL text to pixels, and judges it in two ways. The
// shared drawing routine compiles both programs, fills the geometry data, queues constants and
// render states, sets the device up, draws and reads the target back. One fixture runs it on the
// OpenGL loader and compares colours; the other runs it on the recording run-time and compares the
// order of calls. Because of that second test, the order of the steps in the routine matters. This
// constant is the side of the square target, in pixels.
constexpr uint32_t kSize = 32;

// Gives null for a missing file and for an empty one. The blob is a byte longer than the text, so
// that it ends in a zero like a C string.
NiD3D10BlobPtr ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty()) return nullptr;
  auto blob = std::make_shared<rt::Blob>(text.size() + 1);
  std::memcpy(blob->GetBufferPointer(), text.c_str(), text.size() + 1);
  return blob;
}

class QuadTest : public ProgramTest {
 protected:
  // Draws the quad over a grey target and returns the target's pixels.
  std::vector<uint8_t> DrawQuad() {
    rt::Device& device = Device();
    const std::string path =
        std::string(GAME_TEST_SOURCE_DIR) + "/tests/engine/d3d10/data/textured_quad.hlsl";
    const NiD3D10BlobPtr text = ReadFile(path);
    EXPECT_TRUE(text) << path;
    // googletest's ASSERT macros need a function returning void, so failures here are noted with
    // EXPECT and then returned from by hand. The empty vector fails the caller's size check.
    if (!text) return {};
    NiD3D10VertexShaderPtr vs;
    NiD3D10PixelShaderPtr ps;
    EXPECT_TRUE(NiD3D10ShaderProgramFactory::CreateVertexShaderFromSource(
        text, "textured_quad.hlsl", nullptr, "VS", nullptr, 0, "QuadVS", vs));
    EXPECT_TRUE(NiD3D10ShaderProgramFactory::CreatePixelShaderFromSource(
        text, "textured_quad.hlsl", nullptr, "PS", nullptr, 0, "QuadPS", ps));
    if (!vs || !ps) return {};

    // The quad: a strip over the middle half of the target, its texture
    // coordinates running over the whole texture, counter-clockwise on
    // screen as the renderer's front faces are.
    const float vertices[4][5] = {{-0.5f, 0.5f, 0.5f, 0, 0},
                                  {-0.5f, -0.5f, 0.5f, 0, 1},
                                  {0.5f, 0.5f, 0.5f, 1, 0},
                                  {0.5f, -0.5f, 0.5f, 1, 1}};
    // Clip coordinates from -0.5 to 0.5 on 32 pixels cover pixels 8 to 23 both ways.
    const rt::SubresourceData vertexData{vertices, sizeof vertices, sizeof vertices};
    NiD3D10DataStreamPtr stream;
    EXPECT_TRUE(NiD3D10DataStream::Create(sizeof vertices, rt::Usage::kImmutable,
                                          rt::bind::kVertexBuffer, 0, 0, &vertexData, stream));
    NiD3D10GeometryData geometry(1);
    geometry.SetVertexBufferCount(1);
    geometry.SetVertexBuffer(0, stream);
    // Five floats make 20 bytes, the stride that the recorded SetVertexBuffers call is expected to
    // show.
    const uint32_t stride = sizeof vertices[0];
    geometry.SetStrides(&stride, 1);
    rt::InputElementDesc elements[2];
    elements[0].semanticName = "POSITION";
    elements[0].format = 6;
    elements[1].semanticName = "TEXCOORD";
    elements[1].format = 16;
    // Places the texture coordinates straight after the three position floats, at byte 12 of each
    // vertex.
    elements[1].alignedByteOffset = rt::kAppendAligned;
    geometry.SetInputElements(elements, 2);
    geometry.SetTopology(rt::topology::kTriangleStrip);
    // Has to come after the elements are set and the vertex program is compiled, since the layout
    // matches the one against the signature of the other.
    geometry.SelectInputLayout(vs->GetInputSignature().data(), vs->GetInputSignature().size());
    EXPECT_TRUE(geometry.GetInputLayout());

    // 2 x 2 texels, alpha half: red, green on top; blue, white below.
    const uint8_t texels[16] = {255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 128, 255, 255, 255, 128};
    rt::Texture2DDesc td;
    td.width = td.height = 2;
    td.format = 28;
    td.bindFlags = rt::bind::kShaderResource;
    td.usage = rt::Usage::kImmutable;
    // A row is 2 texels of 4 bytes, so 8 bytes, and the two rows together are 16.
    const rt::SubresourceData texelData{texels, 8, 16};
    std::shared_ptr<rt::Texture2D> texture;
    EXPECT_EQ(device.CreateTexture2D(td, {&texelData, 1}, &texture), rt::Status::kOk);
    std::shared_ptr<rt::View> srv;
    EXPECT_EQ(device.CreateView(rt::ViewKind::kShaderResource, texture, nullptr, &srv),
              rt::Status::kOk);

    // The tint, a constant buffer bound by its name in the pixel program.
    const float tint[4] = {1, 1, 1, 1};
    const rt::SubresourceData tintData{tint, 16, 16};
    NiD3D10DataStreamPtr constants;
    EXPECT_TRUE(NiD3D10DataStream::Create(16, rt::Usage::kImmutable, rt::bind::kConstantBuffer, 0,
                                          0, &tintData, constants));
    NiD3D10ConstantBufferBindings* bindings = renderer->GetConstantBufferBindings();
    // The slot is found by name, and the buffer reaches the device when Apply is called further
    // down.
    bindings->SetConstantBuffer(ps, constants, -1, "Tint");

    // Blending by the source's alpha and point sampling, from a group.
    NiD3D10RenderStateGroupPtr group = new NiD3D10RenderStateGroup;
    group->SetBlendEnable(0, 1);
    group->SetSrcBlend(5);
    group->SetDestBlend(6);
    group->SetSamplerFilter(1, 0, 0);
    NiD3D10RenderStateManager* states = renderer->GetRenderStateManager();
    // The group's blend and sampler settings must be applied and committed before the draw, or the
    // quad would be drawn with other states.
    states->ApplyRenderStateGroup(group);
    states->CommitStates();

    rt::Texture2DDesc target;
    target.width = target.height = kSize;
    target.format = 28;
    target.bindFlags = rt::bind::kRenderTarget;
    std::shared_ptr<rt::Texture2D> colour;
    EXPECT_EQ(device.CreateTexture2D(target, {}, &colour), rt::Status::kOk);
    std::shared_ptr<rt::View> rtv;
    EXPECT_EQ(device.CreateView(rt::ViewKind::kRenderTarget, colour, nullptr, &rtv),
              rt::Status::kOk);
    const rt::View* views[1] = {rtv.get()};
    device.SetRenderTargets(views, nullptr);
    const rt::Viewport viewport{0, 0, kSize, kSize, 0, 1};
    // Covers the whole target, so the quad's clip coordinates map to pixels as worked out for its
    // vertices.
    device.SetViewports({&viewport, 1});
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    device.ClearRenderTargetView(*rtv, grey);

    NiD3D10DeviceState* state = renderer->GetDeviceState();
    // Texture first, then constants, then the programs: the recording test looks for the calls in
    // this order.
    state->SetShaderResources(rt::ShaderStage::kPixel, 0, {&srv, 1});
    bindings->Apply();
    device.SetShader(rt::ShaderStage::kVertex, vs->GetShader());
    device.SetShader(rt::ShaderStage::kPixel, ps->GetShader());
    // The list goes to the device as it is, so an empty slot in it would draw from no buffer.
    for (const auto& b : geometry.GetVertexBuffers()) EXPECT_TRUE(b);
    device.SetInputLayout(geometry.GetSharedInputLayout());
    const uint32_t offset = 0;
    device.SetVertexBuffers(0, geometry.GetVertexBuffers(), geometry.GetStrides(), {&offset, 1});
    device.SetPrimitiveTopology(geometry.GetTopology());
    // Four vertices of a strip make the quad's two triangles.
    EXPECT_EQ(device.Draw(4, 0), rt::Status::kOk);

    rt::Texture2DDesc sd = target;
    // The target itself is not readable by the processor, so its contents are copied to a staging
    // texture of the same size and format that is.
    sd.usage = rt::Usage::kStaging;
    sd.bindFlags = 0;
    sd.cpuAccessFlags = rt::cpu::kRead;
    std::shared_ptr<rt::Texture2D> staging;
    EXPECT_EQ(device.CreateTexture2D(sd, {}, &staging), rt::Status::kOk);
    EXPECT_EQ(device.CopyResource(*staging, *colour), rt::Status::kOk);
    rt::Mapped m;
    EXPECT_EQ(device.Map(*staging, 0, rt::MapKind::kRead, &m), rt::Status::kOk);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    // Copied row by row because the mapped row pitch may be larger than the 128 bytes that 32
    // pixels take.
    for (uint32_t y = 0; y < kSize; ++y)
      std::memcpy(pixels.data() + y * kSize * 4,
                  static_cast<const uint8_t*>(m.bytes) + y * m.rowPitch, kSize * 4);
    device.Unmap(*staging, 0);
    return pixels;
  }
};

class QuadOnGl : public QuadTest {
 protected:
  void SetUp() override {
    std::string why;
    // Tried before anything is set up, so a machine without OpenGL skips the test instead of
    // failing it.
    if (!rt::LoadGlLibrary("D3D10.dll", &why)) GTEST_SKIP() << "no OpenGL here: " << why;
    // The loader has to be in place before the base fixture sets up, so that the device library it
    // uses is the OpenGL one.
    rt::SetLibraryLoader(&rt::LoadGlLibrary);
    QuadTest::SetUp();
  }
  // The base fixture is taken down while its loader is still set. Clearing the loader afterwards
  // keeps it from reaching later tests.
  void TearDown() override {
    QuadTest::TearDown();
    rt::SetLibraryLoader(nullptr);
  }
};

TEST_F(QuadOnGl, TheQuadShowsItsTexelsHalfOverTheGreyAndTheGreyAroundIt) {
  const std::vector<uint8_t> px = DrawQuad();
  // Also catches the empty result of a failed file read or compile, before any pixel is indexed.
  ASSERT_EQ(px.size(), size_t(kSize) * kSize * 4);
  // Four bytes per pixel, rows from the top; the alpha byte is left out of the comparison.
  const auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &px[(y * kSize + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The first four points lie in the middle of the 8-pixel squares the texels cover, the last two
  // outside the quad. With alpha 128/255, a full channel over grey gives about 128 + 63.5 = 191.5
  // and an empty one about 63.5. Rounding may differ between rasterisers, which the tolerance of 2
  // allows for.
  const struct {
    uint32_t x, y;
    std::array<int, 3> rgb;
  } probes[] = {{12, 12, {191, 64, 64}},   {20, 12, {64, 191, 64}}, {12, 20, {64, 64, 191}},
                {20, 20, {191, 191, 191}}, {2, 2, {128, 128, 128}}, {30, 16, {128, 128, 128}}};
  for (const auto& p : probes) {
    const auto got = at(p.x, p.y);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[size_t(i)], p.rgb[size_t(i)], 2) << p.x << "," << p.y << " channel " << i;
  }
}

using QuadOnRecording = QuadTest;

TEST_F(QuadOnRecording, TheQuadsCallsAreAcceptedInTheirOrder) {
  DrawQuad();
  const std::string text = rec::CallText(Device());
  EXPECT_EQ(rec::RefusedCalls(Device()), 0u) << text;
  EXPECT_EQ(rec::DrawCount(Device()), 1u);
  // Each search starts where the last call was found, so the calls must come in this order, though
  // others may stand between them.
  size_t at = 0;
  // The numbers are part of the match: "SetVertexBuffers 0 1 20/0" is one buffer from slot 0 with
  // stride 20 and offset 0, and "Draw 4 0" is four vertices from the first.
  for (const char* call : {"CreateVertexShader", "CreatePixelShader", "CreateInputLayout 2",
                           "CreateBlendState", "SetBlendState state", "SetSamplers 1 0",
                           "SetShaderResources 1 0", "SetConstantBuffers 1 0",
                           "SetShader 0 program", "SetShader 1 program", "SetInputLayout layout",
                           "SetVertexBuffers 0 1 20/0", "SetPrimitiveTopology 5", "Draw 4 0"}) {
    const size_t found = text.find(call, at);
    ASSERT_NE(found, std::string::npos) << call << " after " << at << "\n" << text;
    at = found;
  }
}

}  // namespace
}  // namespace d3d10_test
