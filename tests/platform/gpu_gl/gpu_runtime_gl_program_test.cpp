// Shader-model 4 programs on the OpenGL run-time: the compiler reflects
// constant buffers with HLSL's packing, which reaches GL byte for byte;
// textures are read through the samplers bound beside them; blending,
// culling and geometry programs draw as the run-time's rules say. Skipped
// where there is no OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu_gl/gpu_runtime_gl.h"
#include "platform/gpu_gl/hlsl4.h"
#include "platform/gpu_runtime.h"

namespace rt = plat::gpu::rt;

namespace {

// Width and height of the target. Pixel x has its centre at clip x (x + 0.5) / 8 - 1, so changing
// this moves the probe points that the tests below pass to Pixel.
constexpr uint32_t kSize = 16;

// One text with three entry points: the vertex program ignores the constants, and the two pixel
// programs between them read one value out of each member. The buffer sits in register b1, not b0,
// so a slot that is lost on the way shows up.
const char kMixed[] = R"(
cbuffer Mixed : register(b1) {
  float3 a;
  float b;
  float2 c;
  float d[3];
  int e;
  float4x4 m;
  float4 f;
};
struct In { float2 pos : POSITION; };
struct Out { float4 pos : SV_Position; };
Out vs(In i) { Out o; o.pos = float4(i.pos, 0.5, 1); return o; }
float4 first() : SV_Target { return float4(a.z, b, c.y, d[1]); }
float4 second() : SV_Target { return float4(d[2], e / 255.0, m[3][1], f.w); }
)";

// Holds a device with a cleared 16 x 16 target already bound. A test compiles text with Compile,
// turns the code into a shader with Make, binds it, calls Quad with the vertex program's code,
// draws, and reads the result with Pixel.
class GlPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    library = rt::LoadGlLibrary("D3D10.dll", &why);
    // A skip in SetUp keeps the test body from running, but TearDown still runs, so TearDown must
    // not rely on the device or the library being there.
    if (!library) GTEST_SKIP() << "no OpenGL here: " << why;
    // The compiler is set for the whole run-time and not for this library object, so it would
    // outlast the fixture. It has to be in place before the first Compile, and TearDown takes it
    // out again.
    rt::SetProgramCompiler(&plat::gpu::gl::CompileModel4);
    std::shared_ptr<rt::Factory> factory;
    std::shared_ptr<rt::Adapter> adapter;
    ASSERT_EQ(library->CreateFactory(&factory), rt::Status::kOk);
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), rt::Status::kOk);
    ASSERT_EQ(library->CreateDevice(adapter.get(), rt::DriverType::kHardware, 0, &device),
              rt::Status::kOk);
    rt::Texture2DDesc d;
    d.width = d.height = kSize;
    // This format has four bytes a pixel, which Pixel counts on when it steps by x * 4.
    d.format = 28;
    d.bindFlags = rt::bind::kRenderTarget;
    ASSERT_EQ(device->CreateTexture2D(d, {}, &target), rt::Status::kOk);
    ASSERT_EQ(device->CreateView(rt::ViewKind::kRenderTarget, target, nullptr, &view),
              rt::Status::kOk);
    // No depth view is bound, so the depth of 0.5 that the vertex programs write only has to lie
    // within the viewport's range of 0 to 1.
    const rt::View* views[1] = {view.get()};
    device->SetRenderTargets(views, nullptr);
    // Covers the target exactly: clip x from -1 to 1 runs over pixels 0 to 16, and clip y = 1 is
    // the top edge.
    const rt::Viewport vp{0, 0, kSize, kSize, 0, 1};
    device->SetViewports({&vp, 1});
    // Alpha is 0 as well, so a pixel that no draw reached can be told from one drawn black with
    // alpha 1. The geometry test relies on that.
    const float black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(*view, black);
  }
  void TearDown() override { rt::SetProgramCompiler(nullptr); }

  // Returns a copy of the compiled bytes, so the blob need not outlive the call. A failure is
  // reported with the compiler's messages and gives an empty vector, since ASSERT cannot be used
  // in a function that returns a value; callers check for empty where they need to stop.
  std::vector<uint8_t> Compile(const char* text, const char* entry, const char* profile,
                               uint32_t flags = 0) {
    rt::ShaderSource s;
    s.text = text;
    s.length = std::strlen(text);
    s.entry = entry;
    s.profile = profile;
    s.flags = flags;
    std::shared_ptr<rt::Blob> code, messages;
    const rt::Status status = library->CompileShader(s, &code, &messages);
    EXPECT_EQ(status, rt::Status::kOk)
        << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
    if (!code) return {};
    const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
    return {p, p + code->GetBufferSize()};
  }
  // The stage picks the create call, and whatever is neither vertex nor geometry is made as a
  // pixel shader. The stage given here has to match both the profile the code was compiled for and
  // the stage it is later bound to.
  std::shared_ptr<rt::Shader> Make(const std::vector<uint8_t>& code, rt::ShaderStage stage) {
    std::shared_ptr<rt::Shader> shader;
    const rt::Status s = stage == rt::ShaderStage::kVertex
                             ? device->CreateVertexShader(code.data(), code.size(), &shader)
                         : stage == rt::ShaderStage::kGeometry
                             ? device->CreateGeometryShader(code.data(), code.size(), &shader)
                             : device->CreatePixelShader(code.data(), code.size(), &shader);
    EXPECT_EQ(s, rt::Status::kOk);
    return shader;
  }
  // Makes a buffer filled at creation with size bytes read from bytes, which must hold at least
  // that many. Usage stays at the descriptor's default. It serves vertex and constant buffers
  // alike; only bindFlags tells them apart.
  std::shared_ptr<rt::Buffer> Buffer(const void* bytes, uint32_t size, uint32_t bindFlags) {
    rt::BufferDesc d;
    d.byteWidth = size;
    d.bindFlags = bindFlags;
    rt::SubresourceData data{bytes, size, size};
    std::shared_ptr<rt::Buffer> b;
    EXPECT_EQ(device->CreateBuffer(d, &data, &b), rt::Status::kOk);
    return b;
  }
  // A quad over the target from these corners (x, y in clip space, then
  // u, v), as a strip, through a layout of POSITION (and TEXCOORD).
  void Quad(const std::vector<uint8_t>& vsCode, const float (&corners)[4][4], bool uv) {
    // A corner is four floats: x and y at byte 0, u and v at byte 8. The first element keeps the
    // descriptor's default offset, and the second one has to name its 8.
    std::vector<rt::InputElementDesc> elements(1);
    elements[0].semanticName = "POSITION";
    elements[0].format = 16;
    // Programs that take only POSITION get a layout without TEXCOORD. The stride stays 16 either
    // way, so u and v are still in the buffer and are stepped over.
    if (uv) {
      elements.push_back({});
      elements[1].semanticName = "TEXCOORD";
      elements[1].format = 16;
      elements[1].alignedByteOffset = 8;
    }
    // The layout is made against the vertex program's input signature, so vsCode must be the code
    // of the shader that is bound when the test draws.
    const std::vector<uint8_t> signature = rt::InputSignatureOf(vsCode.data(), vsCode.size());
    std::shared_ptr<rt::InputLayout> layout;
    // A failed ASSERT here leaves only Quad; the calling test carries on, already marked as
    // failed.
    ASSERT_EQ(device->CreateInputLayout(elements, signature.data(), signature.size(), &layout),
              rt::Status::kOk);
    device->SetInputLayout(layout);
    // Kept in a member so that the buffer lives past this call, until the next Quad or the end of
    // the test.
    vertices = Buffer(corners, sizeof corners, rt::bind::kVertexBuffer);
    const uint32_t stride = 16, offset = 0;
    device->SetVertexBuffers(0, {&vertices, 1}, {&stride, 1}, {&offset, 1});
    // Quad sets the strip topology itself, so a test that wants a list of triangles or points has
    // to set that after calling Quad, not before.
    device->SetPrimitiveTopology(rt::topology::kTriangleStrip);
  }
  // The target's pixel (x, y from the top left) as RGBA bytes.
  std::array<uint8_t, 4> Pixel(uint32_t x, uint32_t y) {
    // The target has no CPU access, so it is copied whole into a new staging texture of the same
    // size and format and read there. Staging textures cannot be bound to the pipeline, hence the
    // cleared bind flags. Each call makes its own copy and so sees the draws issued before it.
    rt::Texture2DDesc d = target->GetDesc();
    d.usage = rt::Usage::kStaging;
    d.bindFlags = 0;
    d.cpuAccessFlags = rt::cpu::kRead;
    std::shared_ptr<rt::Texture2D> staging;
    EXPECT_EQ(device->CreateTexture2D(d, {}, &staging), rt::Status::kOk);
    EXPECT_EQ(device->CopyResource(*staging, *target), rt::Status::kOk);
    rt::Mapped m;
    EXPECT_EQ(device->Map(*staging, 0, rt::MapKind::kRead, &m), rt::Status::kOk);
    std::array<uint8_t, 4> out;
    // Rows are rowPitch apart, which may be more than the 64 bytes of pixels in a row. With a
    // pitch of 64, pixel (8, 8) starts at 8 * 64 + 8 * 4 = 544.
    std::memcpy(out.data(), static_cast<const uint8_t*>(m.bytes) + y * m.rowPitch + x * 4, 4);
    device->Unmap(*staging, 0);
    return out;
  }

  std::shared_ptr<rt::Library> library;
  std::shared_ptr<rt::Device> device;
  std::shared_ptr<rt::Texture2D> target;
  std::shared_ptr<rt::View> view;
  std::shared_ptr<rt::Buffer> vertices;
};

// Order is top left, top right, bottom left, bottom right, which a strip turns into two triangles
// that fill the target. The first runs clockwise on screen, so default culling would keep it. v is
// 0 at the top, so a texture's first row lands on the top edge.
constexpr float kWhole[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};

// Compiles "first", which reads only a, b, c and d, and still expects all seven members: the
// reflection describes the buffer as declared, not just what the entry point uses.
TEST_F(GlPrograms, ConstantBuffersAreReflectedWithHlslPacking) {
  const std::vector<uint8_t> code = Compile(kMixed, "first", "ps_4_0");
  rt::ProgramCode read;
  ASSERT_TRUE(rt::ReadProgramCode(code.data(), code.size(), &read));
  // Stops here unless there is exactly one buffer, because the next line indexes it.
  ASSERT_EQ(read.reflection.constantBuffers.size(), 1u);
  const rt::ConstantBufferDesc& b = read.reflection.constantBuffers[0];
  EXPECT_EQ(b.name, "Mixed");
  // Ten registers of 16 bytes: f, the last member, starts at 144 and takes 16.
  EXPECT_EQ(b.size, 160u);
  struct Want {
    const char* name;
    uint32_t offset, size;
    rt::VariableType type;
  };
  // b fits into the 4 bytes left after a, and c opens register 1 at 16. An array starts on a new
  // register with its elements 16 bytes apart, but the last takes only its own 4, so d spans 2 *
  // 16 + 4 = 36 bytes from 32 and e can follow at 68. The matrix needs four whole registers, from
  // 80 to 144.
  const Want want[] = {
      {"a", 0, 12, rt::VariableType::kFloat},  {"b", 12, 4, rt::VariableType::kFloat},
      {"c", 16, 8, rt::VariableType::kFloat},  {"d", 32, 36, rt::VariableType::kFloat},
      {"e", 68, 4, rt::VariableType::kInt},    {"m", 80, 64, rt::VariableType::kFloat},
      {"f", 144, 16, rt::VariableType::kFloat}};
  ASSERT_EQ(b.variables.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(b.variables[i].name, want[i].name);
    EXPECT_EQ(b.variables[i].offset, want[i].offset);
    EXPECT_EQ(b.variables[i].size, want[i].size);
    EXPECT_EQ(b.variables[i].type, want[i].type);
  }
  // Index 3 is d, the only array among the members.
  EXPECT_EQ(b.variables[3].elements, 3u);
  const auto& r = read.reflection.resources;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].kind, rt::BoundKind::kConstantBuffer);
  // The bind point is the 1 of register(b1), the slot a caller must pass to SetConstantBuffers.
  EXPECT_EQ(r[0].bindPoint, 1u);
}

// Writes a known value at the offset where each member should be and lets two pixel programs
// return those values as colours. A packing mismatch between the reflection and what GL reads then
// shows as a wrong channel.
TEST_F(GlPrograms, EachMemberReadsBackFromItsReflectedOffset) {
  const std::vector<uint8_t> vsCode = Compile(kMixed, "vs", "vs_4_0");
  ASSERT_FALSE(vsCode.empty());
  device->SetShader(rt::ShaderStage::kVertex, Make(vsCode, rt::ShaderStage::kVertex));
  Quad(vsCode, kWhole, false);
  // The same 160 bytes that the reflection test expects as the buffer's size.
  uint8_t bytes[160] = {};
  const auto put = [&](uint32_t offset, float v) { std::memcpy(bytes + offset, &v, 4); };
  // Everything else holds 1: a member read from the wrong place shows it.
  for (uint32_t at = 0; at < 160; at += 4) put(at, 1.0f);
  put(8, 0.2f);                    // a.z
  put(12, 0.4f);                   // b, in a's register
  put(20, 0.6f);                   // c.y
  put(48, 0.8f);                   // d[1], a register on
  put(64, 0.3f);                   // d[2]
  // Stored as integer bits, so it cannot go through put, which writes a float. The program divides
  // by 255.0, and 51 / 255 = 0.2.
  const int32_t e = 51;            // 0.2 once divided
  std::memcpy(bytes + 68, &e, 4);  // e, in d[2]'s register
  // Matrices are stored by column, one register each, so row 3 of column 1 is at 80 + 16 + 12 =
  // 108. Stored by row it would be at 80 + 48 + 4 = 132, which holds 1 here.
  put(80 + 16 * 1 + 4 * 3, 0.7f);  // m[3][1]: column 1, row 3
  put(156, 0.9f);                  // f.w
  std::shared_ptr<rt::Buffer> constants = Buffer(bytes, sizeof bytes, rt::bind::kConstantBuffer);
  // Start slot 1, to match register(b1).
  device->SetConstantBuffers(rt::ShaderStage::kPixel, 1, {&constants, 1});
  // The wanted values are in the order of each program's float4, so channel i names the member
  // that went wrong.
  const struct {
    const char* entry;
    float want[4];
  } draws[] = {{"first", {0.2f, 0.4f, 0.6f, 0.8f}}, {"second", {0.3f, 0.2f, 0.7f, 0.9f}}};
  // Only the pixel program changes between the draws; the vertex program, quad and constants stay
  // bound. No clear is needed because each draw covers the target.
  for (const auto& d : draws) {
    SCOPED_TRACE(d.entry);
    device->SetShader(rt::ShaderStage::kPixel,
                      Make(Compile(kMixed, d.entry, "ps_4_0"), rt::ShaderStage::kPixel));
    ASSERT_EQ(device->Draw(4, 0), rt::Status::kOk);
    const auto px = Pixel(kSize / 2, kSize / 2);
    // The tolerance takes up rounding, since 0.3 * 255 is 76.5. A stray read of the filler gives
    // 255, which is still 25 away from the largest wanted value, 0.9 * 255 = 229.5.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(px[i], d.want[i] * 255.0f, 1.5f) << i;
  }
}

// Texture, sampler and constants sit in slots 1, 2 and 0. With three different numbers, the draw
// comes out right only if each is looked up by its own register and the texture is read through
// the sampler it is paired with.
const char kTextured[] = R"(
Texture2D tex : register(t1);
SamplerState pick : register(s2);
cbuffer Tint : register(b0) { float4 tint; };
struct In { float2 pos : POSITION; float2 uv : TEXCOORD0; };
struct Out { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
Out vs(In i) { Out o; o.pos = float4(i.pos, 0.5, 1); o.uv = i.uv; return o; }
float4 ps(Out i) : SV_Target { return tex.Sample(pick, i.uv) * tint; }
)";

TEST_F(GlPrograms, ATexturedBlendedQuadDrawsItsTexelsOverWhatWasThere) {
  const std::vector<uint8_t> vsCode = Compile(kTextured, "vs", "vs_4_0");
  ASSERT_FALSE(vsCode.empty());
  device->SetShader(rt::ShaderStage::kVertex, Make(vsCode, rt::ShaderStage::kVertex));
  device->SetShader(rt::ShaderStage::kPixel,
                    Make(Compile(kTextured, "ps", "ps_4_0"), rt::ShaderStage::kPixel));
  Quad(vsCode, kWhole, true);
  // 2 x 2 texels: red, green on top; blue, white below; alpha 128.
  const uint8_t texels[16] = {255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 128, 255, 255, 255, 128};
  rt::Texture2DDesc td;
  td.width = td.height = 2;
  td.format = 28;
  td.bindFlags = rt::bind::kShaderResource;
  // A row is 2 texels of 4 bytes, so the pitch is 8, and the whole image is 16.
  const rt::SubresourceData data{texels, 8, 16};
  std::shared_ptr<rt::Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(td, {&data, 1}, &texture), rt::Status::kOk);
  std::shared_ptr<rt::View> srv;
  ASSERT_EQ(device->CreateView(rt::ViewKind::kShaderResource, texture, nullptr, &srv),
            rt::Status::kOk);
  device->SetShaderResources(rt::ShaderStage::kPixel, 1, {&srv, 1});
  rt::SamplerDesc sd;
  sd.filter = 0;  // point
  std::shared_ptr<rt::SamplerState> sampler;
  ASSERT_EQ(device->CreateSamplerState(sd, &sampler), rt::Status::kOk);
  device->SetSamplers(rt::ShaderStage::kPixel, 2, {&sampler, 1});
  // White leaves the texel as it is, while a constant buffer that never arrived would change the
  // colour.
  const float tint[4] = {1, 1, 1, 1};
  std::shared_ptr<rt::Buffer> constants = Buffer(tint, 16, rt::bind::kConstantBuffer);
  device->SetConstantBuffers(rt::ShaderStage::kPixel, 0, {&constants, 1});
  rt::BlendDesc bd;
  // Enabled for target 0, the only one bound. With alpha 128 / 255, about 0.5, the result is half
  // the texel plus half of what the target held.
  bd.blendEnable[0] = true;
  bd.srcBlend = 5;   // source alpha
  bd.destBlend = 6;  // one less source alpha
  std::shared_ptr<rt::BlendState> blend;
  ASSERT_EQ(device->CreateBlendState(bd, &blend), rt::Status::kOk);
  // No blend factor is given because neither blend setting uses one; the mask lets all samples
  // through.
  device->SetBlendState(blend, nullptr, 0xFFFFFFFFu);
  // Replaces the black from SetUp, because what is under the quad is now part of the result. For
  // the red texel that makes about 128 + 64 in red and 0 + 64 in green and blue.
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  device->ClearRenderTargetView(*view, grey);
  ASSERT_EQ(device->Draw(4, 0), rt::Status::kOk);
  // Half the texel over half the grey; the texture's top row is on top.
  const struct {
    // One probe in each quarter of the target. Pixel 2 has u = 2.5 / 16, about 0.16, and pixel 13
    // about 0.84, well inside the first and second texel, so point sampling leaves no doubt which
    // one is read.
    uint32_t x, y;
    uint8_t rgb[3];
  } probes[] = {{2, 2, {191, 64, 64}},
                {13, 2, {64, 191, 64}},
                {2, 13, {64, 64, 191}},
                {13, 13, {191, 191, 191}}};
  for (const auto& p : probes) {
    const auto px = Pixel(p.x, p.y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], p.rgb[i], 2) << p.x << "," << p.y << " " << i;
  }
}

// An older program compiled backwards-compatibly: its "POSITION" out is the
// clip position and its sampler reads the texture and sampler of its
// register, passed through a function as older programs do.
const char kOlder[] = R"(
sampler2D Base : register(s3);
struct In { float2 pos : POSITION; float2 uv : TEXCOORD0; };
struct Out { float4 pos : POSITION; float2 uv : TEXCOORD0; };
Out vs(In i) { Out o; o.pos = float4(i.pos, 0.5, 1); o.uv = i.uv; return o; }
void Sample(float2 uv, sampler2D s, out float4 c) { c = tex2D(s, uv); }
float4 ps(Out i) : COLOR { float4 c; Sample(i.uv, Base, c); return c; }
)";

TEST_F(GlPrograms, OlderProgramsDrawWhenCompiledBackwardsCompatibly) {
  // Passed as the compile flags for both stages, since both use the older spellings: the vertex
  // program returns POSITION, and the pixel program takes a sampler2D and returns COLOR.
  constexpr uint32_t kBackwards = 0x1000;
  const std::vector<uint8_t> vsCode = Compile(kOlder, "vs", "vs_4_0", kBackwards);
  const std::vector<uint8_t> psCode = Compile(kOlder, "ps", "ps_4_0", kBackwards);
  ASSERT_FALSE(vsCode.empty());
  ASSERT_FALSE(psCode.empty());
  rt::ProgramCode reflected;
  ASSERT_TRUE(rt::ReadProgramCode(psCode.data(), psCode.size(), &reflected));
  const auto& bound = reflected.reflection.resources;
  // The single sampler2D has to be reflected twice under one name, as a texture and as a sampler,
  // both at bind point 3. That is why the view and the sampler state below both go into slot 3.
  EXPECT_NE(std::find(bound.begin(), bound.end(),
                      rt::BoundResourceDesc{"Base", rt::BoundKind::kTexture, 3, 1}),
            bound.end());
  EXPECT_NE(std::find(bound.begin(), bound.end(),
                      rt::BoundResourceDesc{"Base", rt::BoundKind::kSampler, 3, 1}),
            bound.end());
  device->SetShader(rt::ShaderStage::kVertex, Make(vsCode, rt::ShaderStage::kVertex));
  device->SetShader(rt::ShaderStage::kPixel, Make(psCode, rt::ShaderStage::kPixel));
  Quad(vsCode, kWhole, true);
  // With a single texel, neither the coordinates nor the filter can change the colour, so the
  // default sampler is enough and only the binding is under test.
  const uint8_t texels[4] = {40, 160, 220, 255};
  rt::Texture2DDesc td;
  td.width = td.height = 1;
  td.format = 28;
  td.bindFlags = rt::bind::kShaderResource;
  const rt::SubresourceData data{texels, 4, 4};
  std::shared_ptr<rt::Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(td, {&data, 1}, &texture), rt::Status::kOk);
  std::shared_ptr<rt::View> srv;
  ASSERT_EQ(device->CreateView(rt::ViewKind::kShaderResource, texture, nullptr, &srv),
            rt::Status::kOk);
  device->SetShaderResources(rt::ShaderStage::kPixel, 3, {&srv, 1});
  std::shared_ptr<rt::SamplerState> sampler;
  ASSERT_EQ(device->CreateSamplerState(rt::SamplerDesc{}, &sampler), rt::Status::kOk);
  device->SetSamplers(rt::ShaderStage::kPixel, 3, {&sampler, 1});
  ASSERT_EQ(device->Draw(4, 0), rt::Status::kOk);
  const auto px = Pixel(kSize / 2, kSize / 2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(px[i], texels[i], 2) << i;
}

// A skin's bones: an array of matrices from a constant buffer handed to a
// function, as the generated skinning programs do.
const char kBones[] = R"(
cbuffer Skin : register(b0) { float4x3 Bones[2]; };
struct In { float2 pos : POSITION; };
struct Out { float4 pos : SV_Position; };
void Place(float2 p, float4x3 b[2], out float4 o) { o = float4(mul(float4(p, 0, 1), b[1]), 1); }
Out vs(In i) { Out o; Place(i.pos, Bones, o.pos); o.pos.z = 0.5; return o; }
float4 ps() : SV_Target { return float4(1, 0.5, 0, 1); }
)";

// The vertex program places the quad with the second bone only. If the array did not reach the
// function and b[1] read as zeros, the corners would collapse into one point and the centre pixel
// would stay black.
TEST_F(GlPrograms, AnArrayOfBoneMatricesReachesAFunction) {
  const std::vector<uint8_t> vsCode = Compile(kBones, "vs", "vs_4_0");
  const std::vector<uint8_t> psCode = Compile(kBones, "ps", "ps_4_0");
  ASSERT_FALSE(vsCode.empty());
  ASSERT_FALSE(psCode.empty());
  device->SetShader(rt::ShaderStage::kVertex, Make(vsCode, rt::ShaderStage::kVertex));
  device->SetShader(rt::ShaderStage::kPixel, Make(psCode, rt::ShaderStage::kPixel));
  // Two identity bones, three registers (columns) each.
  float bones[2][3][4] = {};
  // Each bone is laid out as [column][row], so bone[c][c] is the diagonal. The fourth float of a
  // column is the translation, which stays 0, and the corners come through unmoved.
  for (auto& bone : bones)
    for (int c = 0; c < 3; ++c) bone[c][c] = 1.0f;
  std::shared_ptr<rt::Buffer> constants = Buffer(bones, sizeof bones, rt::bind::kConstantBuffer);
  // Bound to the vertex stage, as that is the one that reads the bones; constants are set for each
  // stage separately.
  device->SetConstantBuffers(rt::ShaderStage::kVertex, 0, {&constants, 1});
  Quad(vsCode, kWhole, false);
  ASSERT_EQ(device->Draw(4, 0), rt::Status::kOk);
  const auto px = Pixel(kSize / 2, kSize / 2);
  EXPECT_EQ(px[0], 255);
  // 0.5 * 255 is 127.5, which may round either way.
  EXPECT_NEAR(px[1], 128, 2);
}

TEST_F(GlPrograms, ClockwiseTrianglesAreTheFrontOnesThatBackCullingKeeps) {
  const std::vector<uint8_t> vsCode = Compile(kMixed, "vs", "vs_4_0");
  device->SetShader(rt::ShaderStage::kVertex, Make(vsCode, rt::ShaderStage::kVertex));
  // The scalar 1 spreads to all four channels, so a drawn pixel reads 255 in red and an untouched
  // one reads 0.
  const char white[] = "float4 main() : SV_Target { return 1; }";
  device->SetShader(rt::ShaderStage::kPixel,
                    Make(Compile(white, "main", "ps_4_0"), rt::ShaderStage::kPixel));
  // Left half clockwise on screen (top left, top middle, bottom left), right
  // half counter-clockwise.
  const float corners[4][4] = {{-1, 1, 0, 0}, {0, 1, 0, 0}, {-1, -1, 0, 0}, {0, 0, 0, 0}};
  Quad(vsCode, corners, false);
  device->SetPrimitiveTopology(rt::topology::kTriangleList);
  // Top left, bottom left, top right: counter-clockwise on screen. Its layout matches the corners,
  // four floats a vertex with u and v at 0, so it can go through the same input layout.
  const float right[12] = {0.1f, 1, 0, 0, 0.1f, -1, 0, 0, 1, 1, 0, 0};
  std::shared_ptr<rt::Buffer> more = Buffer(right, sizeof right, rt::bind::kVertexBuffer);
  std::shared_ptr<rt::RasterizerState> cull;
  ASSERT_EQ(device->CreateRasterizerState(rt::RasterizerDesc{}, &cull), rt::Status::kOk);
  device->SetRasterizerState(cull);  // the default: back faces culled
  ASSERT_EQ(device->Draw(3, 0), rt::Status::kOk);
  const uint32_t stride = 16, offset = 0;
  // Swaps in the second triangle; shaders, layout and culling stay as they were, so winding is the
  // only difference that matters.
  device->SetVertexBuffers(0, {&more, 1}, {&stride, 1}, {&offset, 1});
  ASSERT_EQ(device->Draw(3, 0), rt::Status::kOk);
  EXPECT_EQ(Pixel(1, 1)[0], 255);
  // Pixel (14, 1) has its centre at clip (0.81, 0.81), inside the second triangle, whose slanted
  // edge is at x = 0.92 on that row. It would be white if the triangle had not been culled.
  EXPECT_EQ(Pixel(14, 1)[0], 0);
}

// The geometry program copies the point's vertex and replaces only its position, so uv reaches the
// pixel program through it unchanged. The corners are scaled by 0.5, which gives a quad over
// pixels 4 to 11. It appends four vertices, the most that maxvertexcount allows.
const char kExpanding[] = R"(
struct V { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
struct In { float2 pos : POSITION; };
V vs(In i) { V o; o.pos = float4(i.pos, 0.5, 1); o.uv = float2(0.25, 0.75); return o; }
[maxvertexcount(4)]
void gs(point V p[1], inout TriangleStream<V> s) {
  const float2 at[4] = {float2(-1, 1), float2(1, 1), float2(-1, -1), float2(1, -1)};
  for (int k = 0; k < 4; ++k) {
    V o = p[0];
    o.pos = float4(at[k] * 0.5, 0.5, 1);
    s.Append(o);
  }
}
float4 ps(V i) : SV_Target { return float4(i.uv, 0, 1); }
)";

TEST_F(GlPrograms, AGeometryProgramTurnsAPointIntoAQuadWithItsVaryings) {
  const std::vector<uint8_t> vsCode = Compile(kExpanding, "vs", "vs_4_0");
  const std::vector<uint8_t> gsCode = Compile(kExpanding, "gs", "gs_4_0");
  ASSERT_FALSE(gsCode.empty());
  device->SetShader(rt::ShaderStage::kVertex, Make(vsCode, rt::ShaderStage::kVertex));
  device->SetShader(rt::ShaderStage::kGeometry, Make(gsCode, rt::ShaderStage::kGeometry));
  device->SetShader(rt::ShaderStage::kPixel,
                    Make(Compile(kExpanding, "ps", "ps_4_0"), rt::ShaderStage::kPixel));
  Quad(vsCode, kWhole, false);
  // Has to come after Quad, which sets a strip; the geometry program takes points.
  device->SetPrimitiveTopology(rt::topology::kPointList);
  // One vertex is enough: its position is thrown away and its uv is the same constant for each
  // vertex.
  ASSERT_EQ(device->Draw(1, 0), rt::Status::kOk);
  const auto inside = Pixel(kSize / 2, kSize / 2);
  // 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25. Getting these shows the values passed through both
  // stages.
  EXPECT_NEAR(inside[0], 64, 1);
  EXPECT_NEAR(inside[1], 191, 1);
  EXPECT_EQ(Pixel(1, 1)[3], 0);  // outside the half-size quad
}

// Calls the library directly, because Compile would report the expected failure as a test failure.
TEST_F(GlPrograms, TextThatDoesNotCompileFailsWithTheCompilersMessages) {
  rt::ShaderSource s;
  const char text[] = "float4 main() : SV_Target { return undeclared; }";
  s.text = text;
  s.length = sizeof text;
  s.profile = "ps_4_0";
  std::shared_ptr<rt::Blob> code, messages;
  EXPECT_EQ(library->CompileShader(s, &code, &messages), rt::Status::kFail);
  EXPECT_FALSE(code);
  ASSERT_TRUE(messages);
  // The message buffer is read as zero-terminated text. Only the name of the undeclared variable
  // is looked for, as the rest of the wording is the compiler's own.
  EXPECT_NE(std::string(static_cast<const char*>(messages->GetBufferPointer())).find("undeclared"),
            std::string::npos);
  s.profile = "ps_3_0";
  EXPECT_EQ(library->CompileShader(s, &code, &messages), rt::Status::kFail);
  s.profile = "ps_4_0";
  s.defines = {{"bad name", "1"}};
  EXPECT_EQ(library->CompileShader(s, &code, &messages), rt::Status::kFail);
}

}  // namespace
