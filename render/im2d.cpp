/*
 * Draws 2D quads, rectangles, vertex lists, line strips and grids, and keeps the state between
 * calls in one static State with no locking. Quads gather in a fixed store until Im2DFlushQuads
 * uploads them and draws them in one call with one texture; list vertices gather between a begin
 * call and Im2DEnd. A draw gets its renderer from PrepareDraw, which creates the layouts and
 * programs on first use, and apart from the grid it then binds programs, texture and matrix
 * through ApplyDeviceState. Handles belong to the remembered renderer and device and are dropped
 * when either changes.
 */
#include "render/im2d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "app/core/memory_heap.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/same_bits.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"
#include "render/screen_device.h"

namespace gpu = plat::gpu;

namespace {

// One over 640 and one over 480: positions are given on a 640 by 480 canvas and stored as
// fractions of it, so x 320 and y 120 become 0.5 and 0.25.
constexpr float kInvWidth = 0.0015625f;
constexpr float kInvHeight = 0.0020833334f;
constexpr float kDepthBias = 0.01f;
// The list type while no list is open; vertex calls then store nothing and Im2DEnd draws no list.
constexpr int32_t kListPrimitiveNone = 0;

// Our own programs, for shader model 2.
constexpr const char* kTexturedViewProjectionVs = R"(
float4x4 mViewProjection : register(c0);
struct VsIn { float3 pos : POSITION; float2 uv : TEXCOORD0; float4 colour : COLOR0; };
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 diffuse : COLOR0; };
VsOut main(VsIn i) {
  VsOut o;
  o.pos = mul(float4(i.pos, 1.0), mViewProjection);
  o.uv = i.uv;
  o.diffuse = i.colour.bgra / 255.0;
  return o;
}
)";
// Places x and y straight into clip space and takes only the depth from the projection. The
// fraction 0.25, 0.25 becomes -0.5, 0.5, since y points down on the canvas and up in clip space.
// The depth is already divided by w, so w goes out as 1.
constexpr const char* kTexturedScreenVs = R"(
float4x4 mProjection : register(c0);
struct VsIn { float3 pos : POSITION; float2 uv : TEXCOORD0; float4 colour : COLOR0; };
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 diffuse : COLOR0; };
VsOut main(VsIn i) {
  VsOut o;
  float4 p = mul(float4(i.pos, 1.0), mProjection);
  o.pos.xy = float2(i.pos.x, 1.0 - i.pos.y) * 2.0 - 1.0;
  o.pos.z = p.z / p.w;
  o.pos.w = 1.0;
  o.uv = i.uv;
  o.diffuse = i.colour.bgra / 255.0;
  return o;
}
)";
// As in the two programs above, the colour bytes arrive as 0 to 255 in the order blue, green, red,
// alpha, so they are swizzled back and divided by 255.
constexpr const char* kUntexturedViewProjectionVs = R"(
float4x4 mViewProjection : register(c0);
struct VsIn { float3 pos : POSITION; float4 colour : COLOR0; };
struct VsOut { float4 pos : POSITION; float4 diffuse : COLOR0; };
VsOut main(VsIn i) {
  VsOut o;
  o.pos = mul(float4(i.pos, 1.0), mViewProjection);
  o.diffuse = i.colour.bgra / 255.0;
  return o;
}
)";
// Texture times vertex colour, alpha included: opaque white leaves the texture as it is.
constexpr const char* kTexturedPs = R"(
sampler2D baseTex : register(s0);
float4 main(float2 uv : TEXCOORD0, float4 diffuse : COLOR0) : COLOR {
  float4 t = tex2D(baseTex, uv);
  return float4(t.rgb * diffuse.rgb, t.a * diffuse.a);
}
)";
constexpr const char* kUntexturedPs = R"(
float4 main(float4 diffuse : COLOR0) : COLOR { return diffuse; }
)";

// A handle of 0 means not made. The renderer and device say whom the handles belong to, and no
// handle may be used or released on another device.
struct DeviceObjects {
  NiDX9Renderer* renderer = nullptr;
  gpu::Device* device = nullptr;
  // Set after one attempt, whether or not each program compiled, so a failure is not retried at
  // each draw but only after the device is forgotten.
  bool made = false;  // layouts and programs
  gpu::Handle texturedDeclaration = 0, gridDeclaration = 0;
  gpu::Handle texturedVs = 0, screenVs = 0, untexturedVs = 0, texturedPs = 0, untexturedPs = 0;
  gpu::Handle quadBuffer = 0, listBuffer = 0, gridBuffer = 0, indexBuffer = 0;
};

// The valid flag keeps the zeroed matrices of a fresh entry from passing as a real product.
struct KeptProduct {
  float a[16] = {}, b[16] = {}, out[16] = {};
  bool valid = false;
};

// What the last stored quad's raster was prepared to. A run of quads on one
// texture (a line of glyphs) asks for it again at each quad; it is kept only
// where preparing again would do nothing but give the same answer: the
// texture's data is made and it is not a source texture that refreshes its
// pixels on each use.
struct PreparedRaster {
  // The raster is only compared with the one being stored, never followed, so an old pointer here
  // is not read through.
  const RwRasterImage* raster = nullptr;
  NiDX9Renderer* renderer = nullptr;
  const NiTexture::RendererData* data = nullptr;
  gpu::Handle texture = 0;
};

// Lives for the whole program and is shared by all the calls below. ResetIm2D puts back the
// drawing settings, counts and device handles.
struct State {
  RwRasterImage* raster = nullptr;
  gpu::Handle pendingTexture = 0;
  // Four vertices a quad, in the order top left, bottom left, bottom right, top right, which the
  // index pattern in Im2DFlushQuads depends on.
  Im2DVertex quads[kIm2DMaxQuads * 4];
  int32_t quadCount = 0;
  int32_t listType = kListPrimitiveNone;
  // The count given at the begin call. Im2DEnd draws this many vertices and does not look at how
  // many were emitted, so the caller must emit as many as it announced.
  int32_t listRequested = 0;
  // The place of the vertex being filled. It goes on counting past the capacity, where nothing
  // more is stored.
  int32_t listEmitted = 0;
  std::unique_ptr<Im2DVertex[]> list;
  int32_t listCapacity = 0;
  CColourRGBA rectColour{255, 255, 255, 255};
  // The quad corners' colours as a vertex holds them, made when they are
  // set rather than at each stored corner.
  uint8_t quadColour[4][4] = {
      {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  CColourRGBA listColour{255, 255, 255, 255};
  CColourRGBA lineColour{255, 255, 255, 255};
  // Texel coordinates as u, v pairs for top left, top right, bottom left and bottom right. This
  // differs from the order in which the vertices are stored.
  float quadUV[8] = {};
  float rectUV[4] = {};
  // When set, textured quads go through the program that ignores the view, and the flush leaves
  // the current camera alone.
  bool screenDepth = false;
  DeviceObjects gpu;
  uint64_t quadsDrawn = 0;
  uint64_t drawCalls = 0;
  KeptProduct product;
  PreparedRaster prepared;
};

// Made before any code runs and never destroyed: every draw finds it at a
// fixed place with no test of first use, and a draw while the program ends
// still finds it.
union StateStorage {
  State state;
  constexpr StateStorage() : state() {}
  ~StateStorage() {}
};
constinit StateStorage g_stateStorage;
[[gnu::always_inline]] inline State& S() { return g_stateStorage.state; }

// The byte order the vertex programs expect: opaque red is stored as 0, 0, 255, 255.
void StoreColour(uint8_t out[4], const CColourRGBA& c) {
  out[0] = c.b;
  out[1] = c.g;
  out[2] = c.r;
  out[3] = c.a;
}

// Direct3D 9 cannot reset while default-pool buffers exist, so they are released beforehand.
// Nothing is needed afterwards, as the next draw makes each buffer again on demand; programs and
// layouts are kept.
bool ResetNotify(bool beforeReset, void*) {
  if (beforeReset) Im2DReleaseDeviceObjects();
  return true;
}

// The screen renderer, when it can draw now.
NiDX9Renderer* Renderer() {
  State& s = S();
  NiDX9Renderer* r = ScreenRenderer();
  // A different renderer or device makes the kept handles meaningless. They are forgotten while
  // the old pair is still remembered, as that pair is needed to release them, and only then is the
  // new pair stored and its reset notification added.
  if (r != s.gpu.renderer || (r && r->GetD3DDevice() != s.gpu.device)) {
    Im2DForgetDevice();
    s.gpu.renderer = r;
    s.gpu.device = r ? r->GetD3DDevice() : nullptr;
    if (r) r->AddResetNotificationFunc(&ResetNotify, nullptr);
  }
  // Asked at each call, since a device can be lost between draws. The handles stay in place
  // meanwhile and only the drawing is skipped.
  if (!r || !r->GetD3DDevice() || r->IsDeviceLost() || !r->GetRenderState()) return nullptr;
  return r;
}

// The memory tags of the 2D renderer's start-up and of each program.
constexpr MemoryTag kTagIm2DSetUp = 57;
constexpr MemoryTag kTagIm2DProgram = 60;

// Gives 0 when the program does not compile; the compiler's messages end with this call.
gpu::Handle MakeProgram(gpu::Device& d, const char* text, const char* profile) {
  const ScopedMemoryTag tag(kTagIm2DProgram);
  gpu::ProgramText program;
  program.text = text;
  program.entry = "main";
  program.profile = profile;
  std::vector<uint8_t> blob;
  std::string errors;
  gpu::Handle h = 0;
  if (d.CompileProgram(program, &blob, &errors) == gpu::Result::kOk) d.CreateProgram(blob, &h);
  return h;
}

void CreateShaders(gpu::Device& d) {
  DeviceObjects& o = S().gpu;
  if (o.made) return;
  const ScopedMemoryTag tag(kTagIm2DSetUp);
  // Position at 0, texture coordinates at 12 and colour at 20 make the 24-byte vertex that the
  // upload sizes below count on. The grid's vertex lacks the colour and takes 20 bytes. Changing
  // either struct means changing its layout here.
  static constexpr gpu::VertexElement kTextured[] = {
      {0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
      {0, 12, gpu::decl::kFloat2, 0, gpu::decl::kTexCoord, 0},
      {0, 20, gpu::decl::kUByte4, 0, gpu::decl::kColorUsage, 0}};
  static constexpr gpu::VertexElement kGrid[] = {
      {0, 0, gpu::decl::kFloat3, 0, gpu::decl::kPosition, 0},
      {0, 12, gpu::decl::kFloat2, 0, gpu::decl::kTexCoord, 0}};
  d.CreateVertexDeclaration(kTextured, &o.texturedDeclaration);
  d.CreateVertexDeclaration(kGrid, &o.gridDeclaration);
  o.texturedVs = MakeProgram(d, kTexturedViewProjectionVs, "vs_2_0");
  o.screenVs = MakeProgram(d, kTexturedScreenVs, "vs_2_0");
  o.untexturedVs = MakeProgram(d, kUntexturedViewProjectionVs, "vs_2_0");
  o.texturedPs = MakeProgram(d, kTexturedPs, "ps_2_0");
  o.untexturedPs = MakeProgram(d, kUntexturedPs, "ps_2_0");
  o.made = true;
}

// A discarding lock needs a dynamic buffer. Write-only means the locked memory is filled and never
// read back.
constexpr uint32_t kDynamicWriteOnly = gpu::usage::kDynamic | gpu::usage::kWriteOnly;

// The size counts only when the slot is empty, so a slot must be asked for with the same size each
// time. Quads and line strips share one slot and both pass kIm2DVertexBufferBytes.
gpu::Handle Buffer(gpu::Device& d, gpu::Handle* slot, uint32_t bytes) {
  if (!*slot) d.CreateVertexBuffer(bytes, kDynamicWriteOnly, gpu::Pool::kDefault, slot);
  return *slot;
}

// Shared by the quads and the grid, each of which rewrites the indices it needs before drawing.
gpu::Handle IndexBuffer(gpu::Device& d) {
  gpu::Handle* slot = &S().gpu.indexBuffer;
  if (!*slot)
    d.CreateIndexBuffer(kIm2DIndexBufferBytes, kDynamicWriteOnly, gpu::fmt::kIndex32,
                        gpu::Pool::kDefault, slot);
  return *slot;
}

// The device texture of the raster's owning texture, made ready to bind.
gpu::Handle RasterTexture(NiDX9Renderer* r, const RwRasterImage* raster) {
  // A 0 from here means no texture, and ApplyDeviceState then chooses the plain colour programs.
  if (!r || !raster || !raster->texture) return 0;
  NiDX9TexturePreparer* preparer = r->GetTexturePreparer();
  if (!preparer) return 0;
  bool created = false, mipmapped = false, nonPowerOfTwo = false;
  return preparer->PrepareTexture(raster->texture, created, mipmapped, nonPowerOfTwo);
}

// Wrap is the fallback for 1 and for any value not listed; the preset 1 covers a state that is not
// filled in.
uint32_t AddressMode(int state) {
  int value = 1;
  RwGetRenderState(state, &value);
  switch (value) {
    case 2:
      return gpu::address::kMirror;
    case 3:
      return gpu::address::kClamp;
    case 4:
      return gpu::address::kBorder;
    default:
      return gpu::address::kWrap;
  }
}

// out = transpose(a * b), row-vector matrices of 16 floats. Every 2D draw
// asks it of the same screen camera, so the last product is kept by its
// inputs' bits.
void TransposedProduct(const float* a, const float* b, float out[16]) {
  KeptProduct& k = S().product;
  // Compared by bits, not by value, so any change in an input, even 0 to -0, makes the product
  // again.
  if (k.valid && plat::SameMatrixBits(k.a, a) && plat::SameMatrixBits(k.b, b)) {
    std::memcpy(out, k.out, sizeof k.out);
    return;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float v = 0.0f;
      // This k is the loop's own and hides the kept product only inside the loop.
      for (int k = 0; k < 4; ++k) v += a[i * 4 + k] * b[k * 4 + j];
      // Stored transposed because the programs multiply a row vector by a matrix whose registers
      // each hold one column. The product's row 0, column 3 therefore goes to out[12].
      out[j * 4 + i] = v;
    }
  // The inputs are copied after out has been written, so out must not overlap a or b.
  std::memcpy(k.a, a, sizeof k.a);
  std::memcpy(k.b, b, sizeof k.b);
  std::memcpy(k.out, out, sizeof k.out);
  k.valid = true;
}

// RasterTexture for the quads of a batch.
gpu::Handle QuadRasterTexture(NiDX9Renderer* r, const RwRasterImage* raster) {
  PreparedRaster& kept = S().prepared;
  NiTexture* texture = raster ? raster->texture : nullptr;
  // All must agree: the raster, the renderer and the data the texture holds now. A texture whose
  // data was replaced since then fails the last test and is prepared again.
  if (r && texture && raster == kept.raster && r == kept.renderer && kept.data &&
      texture->GetRendererData() == kept.data)
    return kept.texture;
  const gpu::Handle h = RasterTexture(r, raster);
  // Emptied first, so a texture that may not be kept does not leave the previous answer behind.
  kept = PreparedRaster{};
  if (h && texture && texture->GetRendererData()) {
    const auto* source = NiDynamicCast<NiSourceTexture>(texture);
    if (!source || source->GetStatic()) kept = {raster, r, texture->GetRendererData(), h};
  }
  return h;
}

// Needs a renderer from PrepareDraw and s.pendingTexture already set, because that handle decides
// between the textured and the plain programs.
void ApplyDeviceState(NiDX9Renderer& r) {
  State& s = S();
  DeviceObjects& o = s.gpu;
  gpu::Device& d = *r.GetD3DDevice();
  NiDX9RenderStateManager& states = *r.GetRenderState();
  // Unbinds the index buffer, so an indexed draw must set its own after this call.
  d.SetIndices(0);
  if (s.pendingTexture) {
    states.SetVertexShader(s.screenDepth ? o.screenVs : o.texturedVs);
    states.SetPixelShader(o.texturedPs);
    states.SetTexture(0, s.pendingTexture);
    states.SetSamplerState(0, gpu::ss::kMinFilter, gpu::filter::kLinear);
    states.SetSamplerState(0, gpu::ss::kMagFilter, gpu::filter::kLinear);
    states.SetSamplerState(0, gpu::ss::kMipFilter, gpu::filter::kLinear);
    // Addressing is read when the draw happens, not when a quad was stored: a change before the
    // flush applies to the whole batch.
    states.SetSamplerState(0, gpu::ss::kAddressU, AddressMode(kRsTextureAddressU));
    states.SetSamplerState(0, gpu::ss::kAddressV, AddressMode(kRsTextureAddressV));
  } else {
    states.SetVertexShader(o.untexturedVs);
    states.SetPixelShader(o.untexturedPs);
    states.SetTexture(0, 0);
  }
  // The plain program uses the same layout and simply takes no texture coordinates, so all
  // vertices here keep one format.
  states.SetDeclaration(o.texturedDeclaration);
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float m[16];
  // In screen depth mode the view is left out, so a vertex's z is taken as a distance in view
  // space and only projected.
  if (s.screenDepth)
    TransposedProduct(kIdentity, r.GetProjectionMatrix(), m);
  else
    TransposedProduct(r.GetViewMatrix(), r.GetProjectionMatrix(), m);
  // Constants set through the manager wait until committed, hence the commit before the draw.
  // Without a manager the four registers go straight to the device.
  if (NiDX9ShaderConstantManager* constants = states.GetShaderConstantManager()) {
    constants->SetVertexShaderConstantF(0, m, 4);
    constants->CommitChanges();
  } else {
    d.SetConstants(gpu::ConstFile::kVertexFloat, 0, m, 4);
  }
}

// 2D draws are never fogged: the device fogged by depth, where a screen
// quad is never far, and the back ends fog by eye distance.
class Unfogged {
 public:
  // Must be alive at the draw call, so callers declare it just before drawing and let the end of
  // their scope restore the fog.
  explicit Unfogged(NiDX9Renderer& r) : states_(*r.GetRenderState()) {
    kept_ = states_.GetRenderState(gpu::rs::kFogEnable);
    if (kept_) states_.SetRenderState(gpu::rs::kFogEnable, 0);
  }
  ~Unfogged() {
    // Puts back the exact value read at the start, and does nothing if fog was already off.
    if (kept_) states_.SetRenderState(gpu::rs::kFogEnable, kept_);
  }
  Unfogged(const Unfogged&) = delete;
  Unfogged& operator=(const Unfogged&) = delete;

 private:
  NiDX9RenderStateManager& states_;
  uint32_t kept_ = 0;
};

// The draw's device and state, or null when it cannot draw now.
NiDX9Renderer* PrepareDraw() {
  // Null tells the caller to skip the draw. Otherwise the layouts and programs have been
  // attempted, and the device can be used.
  NiDX9Renderer* r = Renderer();
  if (r) CreateShaders(*r->GetD3DDevice());
  return r;
}

// The next quad's four vertices at the end of the store. A store that
// filled while no target was bound starts again rather than overrun.
Im2DVertex* ClaimQuad() {
  State& s = S();
  if (s.quadCount >= kIm2DMaxQuads) s.quadCount = 0;
  // Quad 2 occupies vertices 8 to 11. The count goes up here, so the caller must fill all four
  // before a flush.
  return &s.quads[s.quadCount++ * 4];
}

// One stored corner: its texture coordinates are the quad's c-th, in texels
// of a w x h raster (none when a side is 0). kSized: both sides are known
// not to be 0.
template <bool kSized>
inline void StoreCorner(Im2DVertex& v, const State& s, int c, float x, float y, float z, float w,
                        float h) {
  v.x = x * kInvWidth;
  v.y = y * kInvHeight;
  v.z = z + kDepthBias;
  // Texels become fractions of the raster: u 64 on a raster 128 wide is stored as 0.5. Without a
  // size the given value is stored as it is.
  float u = s.quadUV[c * 2], t = s.quadUV[c * 2 + 1];
  if (kSized || w != 0.0f) u /= w;
  if (kSized || h != 0.0f) t /= h;
  v.u = u;
  v.v = t;
  std::memcpy(v.colour, s.quadColour[c], sizeof v.colour);
}

// Inline into its two callers: its twelve floats are not passed on again.
[[gnu::always_inline]] inline void StoreQuad(float xA, float yA, float zA, float xB, float yB,
                                             float zB, float xC, float yC, float zC, float xD,
                                             float yD, float zD) {
  State& s = S();
  const float w = s.raster ? float(s.raster->width) : 0.0f;
  const float h = s.raster ? float(s.raster->height) : 0.0f;
  // A-C-D and A-D-B with A top-left, B top-right, C bottom-left, D bottom-right.
  Im2DVertex* out = ClaimQuad();
  // The sizes are tested once for the quad so that its four corners need no tests of their own.
  if (w != 0.0f && h != 0.0f) {
    StoreCorner<true>(out[0], s, 0, xA, yA, zA, w, h);
    StoreCorner<true>(out[1], s, 2, xC, yC, zC, w, h);
    StoreCorner<true>(out[2], s, 3, xD, yD, zD, w, h);
    StoreCorner<true>(out[3], s, 1, xB, yB, zB, w, h);
  } else {
    StoreCorner<false>(out[0], s, 0, xA, yA, zA, w, h);
    StoreCorner<false>(out[1], s, 2, xC, yC, zC, w, h);
    StoreCorner<false>(out[2], s, 3, xD, yD, zD, w, h);
    StoreCorner<false>(out[3], s, 1, xB, yB, zB, w, h);
  }
  // One texture serves the whole batch, the one of the quad stored last. Quads on different
  // rasters therefore need a flush between them.
  s.pendingTexture = QuadRasterTexture(Renderer(), s.raster);
}

// Opens a list and forgets any that was still open. A negative count is taken as 0.
void ReserveList(int32_t type, int32_t count) {
  State& s = S();
  count = std::max(count, 0);
  s.listType = type;
  s.listRequested = count;
  s.listEmitted = 0;
  if (!s.list || count >= s.listCapacity) {
    // Rounds up to a multiple of 512 that is always above the count: 100 gives 512 and 512 gives
    // 1024. The storage is replaced only when it is too small, so a reused one still holds older
    // vertices.
    s.listCapacity = (count / 512 + 1) * 512;
    s.list = std::make_unique<Im2DVertex[]>(size_t(s.listCapacity));
  }
}

// Points at the current vertex without moving on, so position and texture coordinates can be set
// in either order before Im2DEmitVertex. Null when no list is open or its storage is full.
Im2DVertex* NextListVertex() {
  State& s = S();
  if (s.listType == kListPrimitiveNone || s.listEmitted >= s.listCapacity) return nullptr;
  return &s.list[size_t(s.listEmitted)];
}

// With no device the handle is only zeroed, as there is nothing left to release it on.
void Release(gpu::Device* d, gpu::Handle* h) {
  if (d && *h) d->Release(*h);
  *h = 0;
}

}  // namespace

// A null texture clears the raster, and what follows is drawn in plain colour.
RwRasterImage* Im2DSetRaster(NiTexture* texture) {
  S().raster = texture ? RwGetTextureRaster(texture) : nullptr;
  return S().raster;
}
void Im2DSetCurrentRaster(RwRasterImage* raster) { S().raster = raster; }
RwRasterImage* Im2DGetRaster() { return S().raster; }

void Im2DSetRectColour(const CColourRGBA& colour) { S().rectColour = colour; }
void Im2DSetQuadColours(const CColourRGBA& c0, const CColourRGBA& c1, const CColourRGBA& c2,
                        const CColourRGBA& c3) {
  State& s = S();
  StoreColour(s.quadColour[0], c0);
  StoreColour(s.quadColour[1], c1);
  StoreColour(s.quadColour[2], c2);
  StoreColour(s.quadColour[3], c3);
}
void Im2DSetQuadColour(const CColourRGBA& colour) {
  State& s = S();
  uint8_t one[4];
  StoreColour(one, colour);
  for (uint8_t(&corner)[4] : s.quadColour) std::memcpy(corner, one, sizeof one);
}
void Im2DSetListColour(const CColourRGBA& colour) { S().listColour = colour; }
void Im2DSetLineColour(const CColourRGBA& colour) { S().lineColour = colour; }
// Given in texels and divided when a quad is stored, so the raster must be set before the quad is
// added, and quads already stored do not change.
void Im2DSetQuadTexCoords(const float uv[8]) { std::memcpy(S().quadUV, uv, sizeof S().quadUV); }
void Im2DSetRectTexCoords(float u0, float v0, float u1, float v1) {
  State& s = S();
  s.rectUV[0] = u0;
  s.rectUV[1] = v0;
  s.rectUV[2] = u1;
  s.rectUV[3] = v1;
}
// Read at the flush, so switching it with quads still stored changes how those are drawn as well.
void Im2DSetScreenDepthMode(bool on) { S().screenDepth = on; }
bool Im2DGetScreenDepthMode() { return S().screenDepth; }

void Im2DDrawRect(float x0, float y0, float z0, float x1, float y1, float z1) {
  State& s = S();
  // Draws the waiting quads first, which keeps them under this rectangle and gives them their own
  // texture before it is replaced below.
  Im2DFlushQuads();
  float u0 = s.rectUV[0], v0 = s.rectUV[1], u1 = s.rectUV[2], v1 = s.rectUV[3];
  if (s.raster && s.raster->width != 0) {
    u0 /= float(s.raster->width);
    u1 /= float(s.raster->width);
  }
  if (s.raster && s.raster->height != 0) {
    v0 /= float(s.raster->height);
    v1 /= float(s.raster->height);
  }
  // Top left, bottom left, bottom right, top right, the order of a stored quad, so the flush can
  // index it the same way. z0 belongs to the left edge and z1 to the right.
  const float corner[4][5] = {
      {x0, y0, z0, u0, v0}, {x0, y1, z0, u0, v1}, {x1, y1, z1, u1, v1}, {x1, y0, z1, u1, v0}};
  Im2DVertex* out = ClaimQuad();
  for (int i = 0; i < 4; ++i) {
    out[i].x = corner[i][0] * kInvWidth;
    out[i].y = corner[i][1] * kInvHeight;
    out[i].z = corner[i][2] + kDepthBias;
    out[i].u = corner[i][3];
    out[i].v = corner[i][4];
    StoreColour(out[i].colour, s.rectColour);
  }
  s.pendingTexture = RasterTexture(Renderer(), s.raster);
  Im2DFlushQuads();
}

void Im2DDrawQuad(float xA, float yA, float zA, float xB, float yB, float zB, float xC, float yC,
                  float zC, float xD, float yD, float zD) {
  // Asked here, as the flush would ask first: the quad's twelve floats then
  // wait in their registers when there is nothing stored to draw.
  if (S().quadCount != 0) [[unlikely]]
    Im2DFlushQuads();
  StoreQuad(xA, yA, zA, xB, yB, zB, xC, yC, zC, xD, yD, zD);
  Im2DFlushQuads();
}

// Stores without drawing until the store is full. The last, partly filled batch waits for a flush
// from the caller or from another draw that flushes.
void Im2DAddQuad(float xA, float yA, float zA, float xB, float yB, float zB, float xC, float yC,
                 float zC, float xD, float yD, float zD) {
  State& s = S();
  StoreQuad(xA, yA, zA, xB, yB, zB, xC, yC, zC, xD, yD, zD);
  if (s.quadCount >= kIm2DMaxQuads) Im2DFlushQuads();
}

// Draws the stored quads and returns the device's result as a number; 0 is also the answer when
// nothing was drawn.
int32_t Im2DFlushQuads() {
  State& s = S();
  if (s.quadCount == 0) return 0;
  // With no target the quads stay stored and a later flush can still draw them.
  if (!IsRenderTargetInUse()) return 0;
  if (!s.screenDepth) SetScreenSpaceCamera();
  const int32_t count = s.quadCount;
  // Emptied before the renderer is asked for, so quads are dropped, not kept, when the device
  // cannot draw. They still count in quadsDrawn.
  s.quadCount = 0;
  s.quadsDrawn += uint64_t(count);
  // The kept texture serves one batch only, so the next batch prepares its texture afresh.
  s.prepared = PreparedRaster{};
  NiDX9Renderer* r = PrepareDraw();
  if (!r) return 0;
  gpu::Device& d = *r->GetD3DDevice();
  ApplyDeviceState(*r);
  const gpu::Handle vb = Buffer(d, &s.gpu.quadBuffer, kIm2DVertexBufferBytes);
  const gpu::Handle ib = IndexBuffer(d);
  void* bits = nullptr;
  // A quad is four vertices of 24 bytes: three quads upload 288 bytes. Discarding gives fresh
  // memory, so a draw still using the old contents is not disturbed.
  if (d.LockBuffer(vb, 0, uint32_t(count) * 96, gpu::lock::kDiscard, &bits) == gpu::Result::kOk &&
      bits) {
    std::memcpy(bits, s.quads, size_t(count) * 96);
    d.UnlockBuffer(vb);
  }
  // Cleared so that a failed second lock cannot pass off the first lock's pointer as its own.
  bits = nullptr;
  if (d.LockBuffer(ib, 0, uint32_t(count) * 24, gpu::lock::kDiscard, &bits) == gpu::Result::kOk &&
      bits) {
    auto* index = static_cast<uint32_t*>(bits);
    for (uint32_t k = 0; k < uint32_t(count); ++k) {
      // Quad 1 starts at vertex 4 and gets 4, 5, 6 and 4, 6, 7: its left bottom half, then its
      // right top half.
      const uint32_t first = 4 * k;
      const uint32_t six[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
      std::memcpy(index + 6 * k, six, sizeof six);
    }
    d.UnlockBuffer(ib);
  }
  // Has to follow ApplyDeviceState, which unbinds the indices.
  d.SetIndices(ib);
  d.SetStreamSource(0, vb, 0, sizeof(Im2DVertex));
  ++s.drawCalls;
  const Unfogged unfogged(*r);
  const gpu::Result result = d.DrawIndexedPrimitive(gpu::Primitive::kTriangleList, 0, 0,
                                                    uint32_t(4 * count), 0, uint32_t(2 * count));
  return int32_t(result);
}

int32_t Im2DStoredQuads() { return S().quadCount; }

// The numbers 4, 5 and 6 mean triangle list, strip and fan, and Im2DEnd chooses the primitive by
// them.
void Im2DBeginList(int32_t count) { ReserveList(4, count); }
void Im2DBeginStrip(int32_t count) { ReserveList(5, count); }
void Im2DBeginFan(int32_t count) { ReserveList(6, count); }

void Im2DVertexPos(float x, float y, uint32_t z) {
  if (Im2DVertex* v = NextListVertex()) {
    v->x = x * kInvWidth;
    v->y = y * kInvHeight;
    v->z = float(z) + kDepthBias;
  }
}

// Stored as given and not divided by the raster's size, unlike the texel coordinates of quads and
// rectangles.
void Im2DVertexUV(float u, float v) {
  if (Im2DVertex* out = NextListVertex()) {
    out->u = u;
    out->v = v;
  }
}

// Takes the list colour of this moment and moves on to the next vertex, so the colour must be set
// before the call.
void Im2DEmitVertex() {
  State& s = S();
  if (Im2DVertex* v = NextListVertex()) StoreColour(v->colour, s.listColour);
  // Counted even when there was no room, so the vertices after it are refused too.
  ++s.listEmitted;
}

// Does for a run of x, y pairs what a position, texture coordinate and emit call would do for
// each, with one depth and colour for all. Without uv the vertices keep whatever coordinates the
// storage held.
void Im2DEmitVertices(const float* xy, const float* uv, int32_t count, uint32_t z) {
  State& s = S();
  if (count <= 0) return;
  const int32_t room =
      s.listType == kListPrimitiveNone ? 0 : std::max(s.listCapacity - s.listEmitted, 0);
  // Clipped to the free storage: with 512 places and 500 used, a run of 20 stores 12.
  const int32_t n = std::min(count, room);
  uint8_t colour[4];
  StoreColour(colour, s.listColour);
  const float depth = float(z) + kDepthBias;
  Im2DVertex* out = n > 0 ? s.list.get() + s.listEmitted : nullptr;
  // A point's x and y scaled as one pair of lanes: the same two products.
  using Pair = float __attribute__((vector_size(8)));
  // The copies below write two floats through the address of the first, which is right only while
  // y follows x and v follows u.
  static_assert(offsetof(Im2DVertex, y) == offsetof(Im2DVertex, x) + 4 &&
                offsetof(Im2DVertex, v) == offsetof(Im2DVertex, u) + 4);
  const Pair scale = {kInvWidth, kInvHeight};
  const auto place = [&](Im2DVertex& v, int32_t i) {
    Pair p;
    std::memcpy(&p, xy + 2 * i, sizeof p);
    p *= scale;
    std::memcpy(&v.x, &p, sizeof p);  // x and y
    v.z = depth;
    std::memcpy(v.colour, colour, sizeof colour);
  };
  if (uv) {
    for (int32_t i = 0; i < n; ++i) {
      place(out[i], i);
      std::memcpy(&out[i].u, uv + 2 * i, 2 * sizeof(float));  // u and v
    }
  } else {
    for (int32_t i = 0; i < n; ++i) place(out[i], i);
  }
  // Past its room the list counts what it could not keep, as one at a time.
  s.listEmitted += count;
}

// Each step is a cosine and sine pair and yields a vertex on the inner ellipse, then one on the
// outer, the alternation a triangle strip needs. The radii and centre are in canvas units. Texture
// coordinates are not written.
void Im2DEmitRingSteps(const float centre[2], const float inner[2], const float outer[2],
                       const float* steps, int32_t count, uint32_t z) {
  State& s = S();
  if (count <= 0) return;
  const int32_t room =
      s.listType == kListPrimitiveNone ? 0 : std::max(s.listCapacity - s.listEmitted, 0);
  const int32_t n = std::min(2 * count, room);
  uint8_t colour[4];
  StoreColour(colour, s.listColour);
  const float depth = float(z) + kDepthBias;
  Im2DVertex* out = n > 0 ? s.list.get() + s.listEmitted : nullptr;
  // Only for the vertex left over when there is room for just half a step.
  const auto put = [&](Im2DVertex& v, const float* radius, float c, float sn) {
    const float x = centre[0] + radius[0] * c;
    const float y = centre[1] + radius[1] * sn;
    v.x = x * kInvWidth;
    v.y = y * kInvHeight;
    v.z = depth;
    std::memcpy(v.colour, colour, sizeof colour);
  };
  // A step's two vertices at once, lane by lane the same products and sums
  // (inner x, inner y, outer x, outer y).
  using Lanes = float __attribute__((vector_size(16)));
  const Lanes base = {centre[0], centre[1], centre[0], centre[1]};
  const Lanes radii = {inner[0], inner[1], outer[0], outer[1]};
  const Lanes scale = {kInvWidth, kInvHeight, kInvWidth, kInvHeight};
  using Pair = float __attribute__((vector_size(8)));
  int32_t i = 0;
#pragma GCC unroll 2
  // A step has two floats and yields two vertices, so i serves as index for both: at i = 4 the
  // third step is read from steps[4] and steps[5] and written to out[4] and out[5].
  for (; i + 1 < n; i += 2) {
    // The step's cosine and sine read as one word and spread to both pairs
    // of lanes.
    Pair two;
    std::memcpy(&two, steps + i, sizeof two);
    // Spreads cosine, sine to cosine, sine, cosine, sine, to match the inner and outer radii. With
    // centre 320, 240, inner radii of 10 and a step of 1, 0 the inner vertex is 330, 240, stored
    // as 0.515625, 0.5.
    const Lanes cs = __builtin_shufflevector(two, two, 0, 1, 0, 1);
    const Lanes p = (base + radii * cs) * scale;
    Im2DVertex& a = out[i];
    Im2DVertex& b = out[i + 1];
    a.x = p[0];
    a.y = p[1];
    b.x = p[2];
    b.y = p[3];
    a.z = b.z = depth;
    std::memcpy(a.colour, colour, sizeof colour);
    std::memcpy(b.colour, colour, sizeof colour);
  }
  // Here i is even, so steps[i] is still a cosine, and the leftover vertex is the step's inner
  // one.
  if (i < n) put(out[i], inner, steps[i], steps[i + 1]);
  // Past its room the list counts what it could not keep, as one at a time.
  s.listEmitted += 2 * count;
}

void Im2DEnd() {
  State& s = S();
  // Stored quads are drawn first and so lie beneath the list.
  Im2DFlushQuads();
  if (s.listType == kListPrimitiveNone) return;
  // Without a target the list stays open, and a later call can still draw it.
  if (!IsRenderTargetInUse()) return;
  SetScreenSpaceCamera();
  const int32_t type = s.listType;
  const uint32_t requested = uint32_t(s.listRequested);
  // Closed before the renderer is asked for, so a list is dropped when the device cannot draw.
  s.listType = kListPrimitiveNone;
  s.listEmitted = 0;
  NiDX9Renderer* r = PrepareDraw();
  if (!r) return;
  gpu::Device& d = *r->GetD3DDevice();
  // The texture is that of the raster set now, not the one set when the list was begun.
  s.pendingTexture = RasterTexture(r, s.raster);
  ApplyDeviceState(*r);
  // The buffer holds 8,192 vertices; a longer list draws its first 8,192.
  const uint32_t count = std::min<uint32_t>(requested, kIm2DVertexBufferBytes / 24);
  const gpu::Handle vb = Buffer(d, &s.gpu.listBuffer, kIm2DVertexBufferBytes);
  void* bits = nullptr;
  if (count && d.LockBuffer(vb, 0, count * 24, gpu::lock::kDiscard, &bits) == gpu::Result::kOk &&
      bits) {
    std::memcpy(bits, s.list.get(), size_t(count) * 24);
    d.UnlockBuffer(vb);
  }
  d.SetStreamSource(0, vb, 0, sizeof(Im2DVertex));
  uint32_t primitives = 0;
  gpu::Primitive kind = gpu::Primitive::kTriangleList;
  if (type == 4) {
    // Leftover vertices are ignored: 7 make 2 triangles.
    primitives = count / 3;
  } else {
    kind = type == 5 ? gpu::Primitive::kTriangleStrip : gpu::Primitive::kTriangleFan;
    // After the first two vertices each adds a triangle, so 5 make 3. The test keeps the unsigned
    // subtraction from wrapping for 0 or 1.
    primitives = count >= 2 ? count - 2 : 0;
  }
  ++s.drawCalls;
  const Unfogged unfogged(*r);
  d.DrawPrimitive(kind, 0, primitives);
}

int32_t Im2DListType() { return S().listType; }
int32_t Im2DListCapacity() { return S().listCapacity; }

// Takes x, y pairs on the canvas and joins them in the line colour. Fewer than two points, a null
// array or no target draws nothing.
void Im2DDrawLineStrip(int32_t count, const float* points) {
  State& s = S();
  if (!IsRenderTargetInUse() || count < 2 || !points) return;
  SetScreenSpaceCamera();
  NiDX9Renderer* r = PrepareDraw();
  if (!r) return;
  gpu::Device& d = *r->GetD3DDevice();
  // No texture, so ApplyDeviceState picks the plain colour programs.
  s.pendingTexture = 0;
  ApplyDeviceState(*r);
  const uint32_t n = std::min<uint32_t>(uint32_t(count), kIm2DVertexBufferBytes / 24);
  // The quads' buffer is borrowed; each use discards and refills it before drawing, so neither
  // sees the other's vertices.
  const gpu::Handle vb = Buffer(d, &s.gpu.quadBuffer, kIm2DVertexBufferBytes);
  void* bits = nullptr;
  if (d.LockBuffer(vb, 0, n * 24, gpu::lock::kDiscard, &bits) == gpu::Result::kOk && bits) {
    auto* v = static_cast<Im2DVertex*>(bits);
    for (uint32_t i = 0; i < n; ++i) {
      v[i] = Im2DVertex{};
      v[i].x = points[2 * i] * kInvWidth;
      v[i].y = points[2 * i + 1] * kInvHeight;
      v[i].z = kDepthBias;
      StoreColour(v[i].colour, s.lineColour);
    }
    d.UnlockBuffer(vb);
  }
  d.SetStreamSource(0, vb, 0, sizeof(Im2DVertex));
  ++s.drawCalls;
  const Unfogged unfogged(*r);
  d.DrawPrimitive(gpu::Primitive::kLineStrip, 0, n - 1);
}

// The rectangle is left, top, right, bottom as fractions of the target, not canvas units, and the
// whole texture is stretched over it. A texture of 0 gives a white rectangle.
void Im2DDrawNormalisedRect(const float rect[4], gpu::Handle texture) {
  State& s = S();
  Im2DFlushQuads();
  if (!IsRenderTargetInUse()) return;
  // The unit square maps onto the target through the screen-space camera,
  // not whatever camera drew last.
  SetScreenSpaceCamera();
  NiDX9Renderer* r = PrepareDraw();
  if (!r) return;
  gpu::Device& d = *r->GetD3DDevice();
  // The given texture replaces the pending one for ApplyDeviceState alone and the old handle is
  // put back right after.
  const gpu::Handle kept = s.pendingTexture;
  s.pendingTexture = texture;
  ApplyDeviceState(*r);
  s.pendingTexture = kept;
  Im2DVertex v[4];
  // Top left, bottom left, top right, bottom right: wound as the stored
  // quads are, so the culling the 2D draws live with keeps it.
  const float corners[4][4] = {{rect[0], rect[1], 0, 0},
                               {rect[0], rect[3], 0, 1},
                               {rect[2], rect[1], 1, 0},
                               {rect[2], rect[3], 1, 1}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = kDepthBias;
    v[i].u = corners[i][2];
    v[i].v = corners[i][3];
    StoreColour(v[i].colour, CColourRGBA{255, 255, 255, 255});
  }
  ++s.drawCalls;
  ++s.quadsDrawn;
  const Unfogged unfogged(*r);
  // Four vertices as a strip make two triangles. They are read from v directly, so no vertex
  // buffer is touched.
  d.DrawPrimitiveFromMemory(gpu::Primitive::kTriangleStrip, 2, v, sizeof(Im2DVertex));
}

void Im2DDrawFullScreenTexture(gpu::Handle texture) {
  static constexpr float kUnit[4] = {0, 0, 1, 1};
  Im2DDrawNormalisedRect(kUnit, texture);
}

// Uploads a grid over the unit square but sets only its layout, buffers and indices. Programs,
// textures and constants are the caller's and must be in place before the call.
void Im2DDrawGrid(int32_t columns, int32_t rows, const float uvRect[4]) {
  State& s = S();
  if (columns < 0 || rows < 0 || !uvRect) return;
  // The counts are of inner lines, so the outer two are added: 0 columns and 0 rows still give a
  // single cell of 4 vertices.
  const uint32_t c = uint32_t(columns) + 2;
  const uint32_t rowCount = uint32_t(rows) + 2;
  const uint64_t vertices = uint64_t(c) * rowCount;
  // Each of the rows + 1 bands takes two indices a column plus two repeated ones. With 2 columns
  // and 1 row that is 10 for each of 2 bands, 20 in all. The sums are 64-bit so that huge counts
  // cannot wrap below the limits.
  const uint64_t indices = (2ull * uint32_t(columns) + 6) * (uint32_t(rows) + 1);
  // The buffers hold 4,096 grid vertices and 24,576 indices.
  if (vertices > kIm2DGridBufferBytes / 20 || indices > kIm2DIndexBufferBytes / 4) return;
  NiDX9Renderer* r = PrepareDraw();
  if (!r) return;
  gpu::Device& d = *r->GetD3DDevice();
  const gpu::Handle vb = Buffer(d, &s.gpu.gridBuffer, kIm2DGridBufferBytes);
  const gpu::Handle ib = IndexBuffer(d);
  r->GetRenderState()->SetDeclaration(s.gpu.gridDeclaration);
  void* bits = nullptr;
  if (d.LockBuffer(vb, 0, uint32_t(vertices) * 20, gpu::lock::kDiscard, &bits) ==
          gpu::Result::kOk &&
      bits) {
    auto* v = static_cast<Im2DGridVertex*>(bits);
    // The spans are taken without sign, so u and v grow from the first pair even if the rectangle
    // is given reversed.
    const float du = std::abs(uvRect[2] - uvRect[0]), dv = std::abs(uvRect[3] - uvRect[1]);
    for (uint32_t i = 0; i < rowCount; ++i)
      for (uint32_t j = 0; j < c; ++j) {
        Im2DGridVertex& g = v[i * c + j];
        // Runs from 0 to exactly 1, since j ends at columns + 1.
        g.x = float(j) / float(columns + 1);
        g.y = float(i) / float(rows + 1);
        g.z = kDepthBias;
        g.u = uvRect[0] + g.x * du;
        g.v = uvRect[1] + g.y * dv;
      }
    d.UnlockBuffer(vb);
  }
  bits = nullptr;
  if (d.LockBuffer(ib, 0, uint32_t(indices) * 4, gpu::lock::kDiscard, &bits) == gpu::Result::kOk &&
      bits) {
    auto* index = static_cast<uint32_t*>(bits);
    for (uint32_t band = 0; band <= uint32_t(rows); ++band) {
      // One strip covers all bands. Repeating a band's first and last index makes triangles
      // without area that join it to its neighbours, and its even number of indices keeps the
      // winding the same. A single cell gives 0, 0, 2, 1, 3, 3.
      const uint32_t e = band * c, f = e + c;
      *index++ = e;
      for (uint32_t j = 0; j < c; ++j) {
        *index++ = e + j;
        *index++ = f + j;
      }
      *index++ = f + c - 1;
    }
    d.UnlockBuffer(ib);
  }
  d.SetIndices(ib);
  d.SetStreamSource(0, vb, 0, sizeof(Im2DGridVertex));
  // Constants the caller's programs were given wait in the renderer's
  // manager until committed.
  if (NiDX9ShaderConstantManager* constants = r->GetRenderState()->GetShaderConstantManager())
    constants->CommitChanges();
  ++s.drawCalls;
  d.DrawIndexedPrimitive(gpu::Primitive::kTriangleStrip, 0, 0, uint32_t(vertices), 0,
                         uint32_t(indices) - 2);
}

void Im2DDrawFullScreenGrid(int32_t columns, int32_t rows) {
  static constexpr float kUnit[4] = {0, 0, 1, 1};
  Im2DDrawGrid(columns, rows, kUnit);
}

// Releases the buffers alone, which is what a device reset needs. Programs and layouts go in
// Im2DForgetDevice.
void Im2DReleaseDeviceObjects() {
  S().prepared = PreparedRaster{};
  DeviceObjects& o = S().gpu;
  gpu::Device* d = o.renderer ? o.renderer->GetD3DDevice() : nullptr;
  // If the renderer has moved to another device the handles are zeroed without a release, since
  // the new device never made them.
  if (d != o.device) d = nullptr;
  Release(d, &o.quadBuffer);
  Release(d, &o.listBuffer);
  Release(d, &o.gridBuffer);
  Release(d, &o.indexBuffer);
}

// With the capacity at 0 the next begin call allocates again.
void Im2DFreeVertices() {
  State& s = S();
  s.list.reset();
  s.listCapacity = 0;
}

// The remembered renderer is asked for its device, so it must still exist when this is called.
void Im2DForgetDevice() {
  State& s = S();
  DeviceObjects& o = s.gpu;
  gpu::Device* d = o.renderer ? o.renderer->GetD3DDevice() : nullptr;
  if (d && d == o.device) {
    o.renderer->RemoveResetNotificationFunc(&ResetNotify, nullptr);
    // Buffers and programs are released while o still names their renderer and device; the
    // assignment below wipes both, and with made false again the next draw builds everything anew.
    Im2DReleaseDeviceObjects();
    for (gpu::Handle* h : {&o.texturedDeclaration, &o.gridDeclaration, &o.texturedVs, &o.screenVs,
                           &o.untexturedVs, &o.texturedPs, &o.untexturedPs})
      Release(d, h);
  }
  o = DeviceObjects{};
  s.pendingTexture = 0;
  s.prepared = PreparedRaster{};
}

// Both totals run from the start or the last ResetIm2D.
uint64_t Im2DQuadsDrawn() { return S().quadsDrawn; }
uint64_t Im2DDrawCalls() { return S().drawCalls; }
// Points into the fixed store itself: the address stays good, but the next quads overwrite what it
// shows.
const Im2DVertex* Im2DStoredVertices() { return S().quads; }

// Quads and an open list are thrown away undrawn, and the device objects are released first.
void ResetIm2D() {
  Im2DForgetDevice();
  State& s = S();
  s.raster = nullptr;
  s.quadCount = 0;
  s.listType = kListPrimitiveNone;
  s.listRequested = s.listEmitted = 0;
  Im2DFreeVertices();
  s.rectColour = s.listColour = s.lineColour = CColourRGBA{255, 255, 255, 255};
  for (uint8_t(&c)[4] : s.quadColour) StoreColour(c, CColourRGBA{255, 255, 255, 255});
  std::fill(std::begin(s.quadUV), std::end(s.quadUV), 0.0f);
  std::fill(std::begin(s.rectUV), std::end(s.rectUV), 0.0f);
  s.screenDepth = false;
  s.quadsDrawn = s.drawCalls = 0;
}
