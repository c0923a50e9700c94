/*
 * Translates engine property objects into Direct3D 9 render states and keeps a record of what was
 * last sent to the device. The constructor builds lookup tables from engine mode numbers to device
 * values, and the Apply methods read them when ApplyPropertyState walks a geometry's property set.
 * The Send methods write to the device and to the cached arrays together, and they still update
 * the arrays when there is no device. ResetRenderState puts device and record back to a known
 * start. Fog depends on shared camera and fog-limit fields, so SetCameraNearAndFar and
 * SetMaxFogValue must run before the ApplyFog call that is to use them.
 */
#include "engine/dx9/ni_dx9_render_state_manager.h"

#include <bit>
#include <cmath>

#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_shade_property.h"
#include "engine/dx9/ni_dx9_renderer.h"

// These counts are shared by every manager and stay at two units until SetTextureUnitCounts
// changes them. ResetRenderState initialises only that many stages and samplers, so units beyond
// the counts get no defaults from it.
uint32_t NiDX9RenderStateManager::ms_uiStages = 2;
uint32_t NiDX9RenderStateManager::ms_uiTextures = 2;
uint32_t NiDX9RenderStateManager::ms_uiSamplers = 2;

namespace {

// Float-valued render states travel through the same 32-bit parameter as integers, so the bit
// pattern is passed and not the converted number: 1.0f becomes 0x3F800000, where a plain cast
// would send 1.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Blend factors, comparisons, stencil operations, cull modes, fog modes.
constexpr uint32_t ZERO = 1, ONE = 2, SRCCOLOR = 3, INVSRCCOLOR = 4, SRCALPHA = 5, INVSRCALPHA = 6,
                   DESTALPHA = 7, INVDESTALPHA = 8, DESTCOLOR = 9, INVDESTCOLOR = 10,
                   SRCALPHASAT = 11;
// The numbers follow the device's comparison order, which differs from the engine's order for
// alpha and depth tests. The constructor's tables bridge the two.
constexpr uint32_t NEVER = 1, LESS = 2, EQUAL = 3, LESSEQUAL = 4, GREATER = 5, NOTEQUAL = 6,
                   GREATEREQUAL = 7, ALWAYS = 8;
constexpr uint32_t CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3;
constexpr uint32_t FOG_NONE = 0, FOG_LINEAR = 3;

// One state number paired with the raw 32-bit value to send for it. The default tables below are
// arrays of these, replayed in order by ResetRenderState.
struct StateValue {
  uint32_t state;
  uint32_t value;
};

// Every render state's default, in the order they are sent. ZENABLE's value
// is the creation argument's.
const StateValue kRenderDefaults[] = {
    {d3drs::ZENABLE, 1},
    {d3drs::FILLMODE, 3},
    {d3drs::SHADEMODE, 2},
    {d3drs::ZWRITEENABLE, 1},
    {d3drs::ALPHATESTENABLE, 0},
    {d3drs::LASTPIXEL, 1},
    {d3drs::SRCBLEND, 2},
    {d3drs::DESTBLEND, 1},
    {d3drs::CULLMODE, 3},
    {d3drs::ZFUNC, 4},
    {d3drs::ALPHAREF, 0},
    {d3drs::ALPHAFUNC, 8},
    {d3drs::DITHERENABLE, 0},
    {d3drs::ALPHABLENDENABLE, 0},
    {d3drs::FOGENABLE, 0},
    {d3drs::SPECULARENABLE, 0},
    {d3drs::FOGCOLOR, 0},
    {d3drs::FOGTABLEMODE, 0},
    {d3drs::FOGSTART, Bits(0.0f)},
    {d3drs::FOGEND, Bits(1.0f)},
    {d3drs::FOGDENSITY, Bits(1.0f)},
    {d3drs::RANGEFOGENABLE, 0},
    {d3drs::STENCILENABLE, 0},
    {d3drs::STENCILFAIL, 1},
    {d3drs::STENCILZFAIL, 1},
    {d3drs::STENCILPASS, 1},
    {d3drs::STENCILFUNC, 8},
    {d3drs::STENCILREF, 0},
    {d3drs::STENCILMASK, 0xFFFFFFFFu},
    {d3drs::STENCILWRITEMASK, 0xFFFFFFFFu},
    {d3drs::TEXTUREFACTOR, 0xFFFFFFFFu},
    {d3drs::WRAP0 + 0, 0},
    {d3drs::WRAP0 + 1, 0},
    {d3drs::WRAP0 + 2, 0},
    {d3drs::WRAP0 + 3, 0},
    {d3drs::WRAP0 + 4, 0},
    {d3drs::WRAP0 + 5, 0},
    {d3drs::WRAP0 + 6, 0},
    {d3drs::WRAP0 + 7, 0},
    {d3drs::CLIPPING, 1},
    {d3drs::LIGHTING, 1},
    {d3drs::AMBIENT, 0},
    {d3drs::FOGVERTEXMODE, 0},
    {d3drs::COLORVERTEX, 1},
    {d3drs::LOCALVIEWER, 1},
    {d3drs::NORMALIZENORMALS, 0},
    {d3drs::DIFFUSEMATERIALSOURCE, 1},
    {d3drs::SPECULARMATERIALSOURCE, 2},
    {d3drs::AMBIENTMATERIALSOURCE, 0},
    {d3drs::EMISSIVEMATERIALSOURCE, 0},
    {d3drs::VERTEXBLEND, 0},
    {d3drs::CLIPPLANEENABLE, 0},
    {d3drs::POINTSIZE, Bits(1.0f)},
    {d3drs::POINTSIZE_MIN, Bits(1.0f)},
    {d3drs::POINTSPRITEENABLE, 0},
    {d3drs::POINTSCALEENABLE, 0},
    {d3drs::POINTSCALE_A, Bits(1.0f)},
    {d3drs::POINTSCALE_B, Bits(0.0f)},
    {d3drs::POINTSCALE_C, Bits(0.0f)},
    {d3drs::MULTISAMPLEANTIALIAS, 1},
    {d3drs::MULTISAMPLEMASK, 0xFFFFFFFFu},
    {d3drs::PATCHEDGESTYLE, 0},
    {d3drs::DEBUGMONITORTOKEN, 0},
    {d3drs::POINTSIZE_MAX, Bits(64.0f)},
    {d3drs::INDEXEDVERTEXBLENDENABLE, 0},
    {d3drs::COLORWRITEENABLE, 15},
    {d3drs::TWEENFACTOR, Bits(0.0f)},
    {d3drs::BLENDOP, 1},
    {d3drs::POSITIONDEGREE, 3},
    {d3drs::NORMALDEGREE, 1},
    {d3drs::SCISSORTESTENABLE, 0},
    {d3drs::SLOPESCALEDEPTHBIAS, Bits(0.0f)},
    {d3drs::ANTIALIASEDLINEENABLE, 0},
    {d3drs::MINTESSELLATIONLEVEL, Bits(1.0f)},
    {d3drs::MAXTESSELLATIONLEVEL, Bits(1.0f)},
    {d3drs::ADAPTIVETESS_X, Bits(0.0f)},
    {d3drs::ADAPTIVETESS_Y, Bits(0.0f)},
    {d3drs::ADAPTIVETESS_Z, Bits(1.0f)},
    {d3drs::ADAPTIVETESS_W, Bits(0.0f)},
    {d3drs::ENABLEADAPTIVETESSELLATION, 0},
    {d3drs::TWOSIDEDSTENCILMODE, 0},
    {d3drs::CCW_STENCILFAIL, 1},
    {d3drs::CCW_STENCILZFAIL, 1},
    {d3drs::CCW_STENCILPASS, 1},
    {d3drs::CCW_STENCILFUNC, 8},
    {d3drs::COLORWRITEENABLE1, 15},
    {d3drs::COLORWRITEENABLE2, 15},
    {d3drs::COLORWRITEENABLE3, 15},
    {d3drs::BLENDFACTOR, 0xFFFFFFFFu},
    {d3drs::SRGBWRITEENABLE, 0},
    {d3drs::DEPTHBIAS, Bits(0.0f)},
    {d3drs::WRAP8 + 0, 0},
    {d3drs::WRAP8 + 1, 0},
    {d3drs::WRAP8 + 2, 0},
    {d3drs::WRAP8 + 3, 0},
    {d3drs::WRAP8 + 4, 0},
    {d3drs::WRAP8 + 5, 0},
    {d3drs::WRAP8 + 6, 0},
    {d3drs::WRAP8 + 7, 0},
    {d3drs::SEPARATEALPHABLENDENABLE, 0},
    {d3drs::SRCBLENDALPHA, 2},
    {d3drs::DESTBLENDALPHA, 1},
    {d3drs::BLENDOPALPHA, 1},
};

// Every stage's defaults; the coordinate index is the stage's own number and
// stages past 0 start disabled.
const StateValue kStageDefaults[] = {
    {d3dtss::COLOROP, 4},          {d3dtss::COLORARG1, 2},
    {d3dtss::COLORARG2, 1},        {d3dtss::ALPHAOP, 2},
    {d3dtss::ALPHAARG1, 2},        {d3dtss::ALPHAARG2, 1},
    {d3dtss::BUMPENVMAT00, 0},     {d3dtss::BUMPENVMAT00 + 1, 0},
    {d3dtss::BUMPENVMAT00 + 2, 0}, {d3dtss::BUMPENVMAT11, 0},
    {d3dtss::TEXCOORDINDEX, 0},    {d3dtss::BUMPENVLSCALE, 0},
    {d3dtss::BUMPENVLOFFSET, 0},   {d3dtss::TEXTURETRANSFORMFLAGS, 0},
    {d3dtss::COLORARG0, 1},        {d3dtss::ALPHAARG0, 1},
    {d3dtss::RESULTARG, 1},
};

// Unlike the stage defaults, these are sent unchanged to each sampler in use, with no adjustment
// for the sampler's own number.
const StateValue kSamplerDefaults[] = {
    {d3dsamp::ADDRESSU, 1},      {d3dsamp::ADDRESSV, 1},      {d3dsamp::ADDRESSW, 1},
    {d3dsamp::BORDERCOLOR, 0},   {d3dsamp::MAGFILTER, 1},     {d3dsamp::MINFILTER, 1},
    {d3dsamp::MIPFILTER, 0},     {d3dsamp::MIPMAPLODBIAS, 0}, {d3dsamp::MAXMIPLEVEL, 0},
    {d3dsamp::MAXANISOTROPY, 1}, {d3dsamp::SRGBTEXTURE, 0},   {d3dsamp::ELEMENTINDEX, 0},
    {d3dsamp::DMAPOFFSET, 256},
};

// Scales a colour component to a byte, truncating and not rounding: 0.5 gives 127.5 and so 127.
// Values past 1 wrap through the mask and do not saturate, so 1.5 gives 382 and then 126.
uint8_t ColorByte(float v) {
  const float scaled = v * 255.0f;
  // Written as a negated comparison so that NaN, which fails every ordering test, returns 0 along
  // with zero and negative input.
  if (!(scaled > 0.0f)) return 0;
  // The cap keeps huge or infinite input inside the range of uint64_t, since converting an
  // out-of-range float to an integer is undefined.
  return uint8_t(uint64_t(scaled < 1.0e18f ? scaled : 1.0e18f) & 0xFF);
}

}  // namespace

// Each count is cut to MAX_STAGES, so a device reporting more units cannot make the reset loops
// index beyond that limit. Call it before ResetRenderState for the new counts to take part in the
// reset.
void NiDX9RenderStateManager::SetTextureUnitCounts(uint32_t stages, uint32_t textures,
                                                   uint32_t samplers) {
  ms_uiStages = stages < MAX_STAGES ? stages : MAX_STAGES;
  ms_uiTextures = textures < MAX_STAGES ? textures : MAX_STAGES;
  ms_uiSamplers = samplers < MAX_STAGES ? samplers : MAX_STAGES;
}

// Builds the manager first and then attaches a constant manager if a factory is registered.
// Without a factory m_spConstantManager stays unset, which is why the destructor and ForgetDevice
// test it before use.
NiDX9RenderStateManager* NiDX9RenderStateManager::Create(NiDX9Renderer* renderer,
                                                         const plat::gpu::Caps& caps,
                                                         bool zBuffer) {
  auto* manager = new NiDX9RenderStateManager(renderer, caps, zBuffer);
  if (NiDX9ShaderConstantManagerFactory* factory = NiDX9ShaderConstantManagerFactory::GetFactory())
    manager->m_spConstantManager = factory->CreateShaderConstantManager(renderer, caps);
  return manager;
}

// Fills the mode tables and starting flags but sends nothing to the device; ResetRenderState does
// that. A null renderer is accepted and leaves the manager recording state without a device.
NiDX9RenderStateManager::NiDX9RenderStateManager(NiDX9Renderer* renderer,
                                                 const plat::gpu::Caps& caps, bool zBuffer)
    : m_bZBuffer(zBuffer),
      m_pkDevice(renderer ? renderer->GetD3DDevice() : nullptr),
      m_pkRenderer(renderer) {
  (void)caps;
  // Indexed by the engine's blend mode, giving the device's factor: mode 6 yields SRCALPHA and
  // mode 7 yields INVSRCALPHA.
  static const uint32_t kBlend[11] = {ONE,       ZERO,         SRCCOLOR,   INVSRCCOLOR,
                                      DESTCOLOR, INVDESTCOLOR, SRCALPHA,   INVSRCALPHA,
                                      DESTALPHA, INVDESTALPHA, SRCALPHASAT};
  // Alpha and depth tests share this order, in which mode 0 is ALWAYS and mode 7 is NEVER.
  static const uint32_t kTest[8] = {ALWAYS,  LESS,     EQUAL,        LESSEQUAL,
                                    GREATER, NOTEQUAL, GREATEREQUAL, NEVER};
  for (uint32_t i = 0; i < 11; ++i) m_auiBlend[i] = kBlend[i];
  for (uint32_t i = 0; i < 8; ++i) {
    m_auiAlphaTest[i] = m_auiDepthTest[i] = kTest[i];
    // Stencil comparisons already follow the device's order and only start one lower, so here mode
    // 0 is NEVER and mode 7 is ALWAYS, the reverse of the alpha and depth tables at both ends.
    m_auiStencilFunc[i] = i + 1;
  }
  for (uint32_t i = 0; i < 6; ++i) m_auiStencilAction[i] = i + 1;
  // Rows are draw modes and columns are unmirrored and mirrored. A mirror transform reverses
  // triangle winding, so the second column swaps the culled side. Modes 0 and 1 cull alike, and
  // mode 3 draws both sides either way.
  const uint32_t kCull[4][2] = {
      {CULL_CW, CULL_CCW}, {CULL_CW, CULL_CCW}, {CULL_CCW, CULL_CW}, {CULL_NONE, CULL_NONE}};
  for (uint32_t m = 0; m < 4; ++m)
    for (uint32_t s = 0; s < 2; ++s) m_auiCull[m][s] = kCull[m][s];
  m_spDefaultAlpha = new NiAlphaProperty;
  // Bits 0, 9 and 14 are clear in 236, so passing this property to ApplyAlpha turns off blending,
  // alpha testing and alpha to coverage.
  m_spDefaultAlpha->SetFlags(236);
  SetFogColor(NiColor{});
  // Both back ends take per-pixel fog and separate address modes per axis.
  m_uiCapsFlags = CAPS_TABLE_FOG | CAPS_INDEPENDENT_UV | (zBuffer ? CAPS_ZBUFFER : 0);
  // Software processing is marked at once only for a device that cannot mix modes. A mixed device
  // can be switched later through SetSoftwareVertexProcessing, which ignores the call on any other
  // device.
  if (renderer) {
    m_bSoftwareVertexProcessing =
        renderer->GetSWVertexCapable() && !renderer->GetMixedVertexCapable();
    m_bMixed = renderer->GetMixedVertexCapable();
  }
}

// Releases the vertex declarations that SetFVF created and cached; handles given to SetDeclaration
// belong to others and are not released here. After ForgetDevice the device pointer is null and
// the loop is skipped.
NiDX9RenderStateManager::~NiDX9RenderStateManager() {
  if (m_pkDevice)
    for (const auto& [fvf, declaration] : m_kFVFDeclarations) m_pkDevice->Release(declaration);
  if (m_spConstantManager) m_spConstantManager->ForgetDevice();
}

// Drops the device without calling it, for use when the device must no longer be touched. The
// cached declaration handles are discarded unreleased, and later Send calls only update the
// record.
void NiDX9RenderStateManager::ForgetDevice() {
  m_pkDevice = nullptr;
  m_pkRenderer = nullptr;
  m_kFVFDeclarations.clear();
  if (m_spConstantManager) m_spConstantManager->ForgetDevice();
}

// Sends without comparing against the record, so it also works when the device's state is not
// known to match. The state number indexes the record directly and must lie within it.
void NiDX9RenderStateManager::SendRenderState(uint32_t state, uint32_t value) {
  if (m_pkDevice) m_pkDevice->SetRenderState(state, value);
  m_auiRenderStates[state] = value;
}

void NiDX9RenderStateManager::SendTextureStageState(uint32_t stage, uint32_t state,
                                                    uint32_t value) {
  // Stages from m_uiStagesOffFrom upward count as switched off. Touching one of these states on
  // such a stage moves the mark just past it: with the mark at 2, a write to stage 4 makes it 5.
  // Other stage states leave the mark alone.
  if (stage >= m_uiStagesOffFrom && (state == d3dtss::COLOROP || state == d3dtss::ALPHAOP ||
                                     state == d3dtss::TEXTURETRANSFORMFLAGS))
    m_uiStagesOffFrom = stage + 1;
  if (m_pkDevice) m_pkDevice->SetTextureStageState(stage, state, value);
  m_auiStageStates[stage][state] = value;
}

void NiDX9RenderStateManager::SendSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
  if (m_pkDevice) m_pkDevice->SetSamplerState(sampler, state, value);
  m_auiSamplerStates[sampler][state] = value;
}

void NiDX9RenderStateManager::SendTexture(uint32_t stage, plat::gpu::Handle texture) {
  // Binding a texture moves the mark in the same way as an operation state does, even when the
  // handle is 0.
  if (stage >= m_uiStagesOffFrom) m_uiStagesOffFrom = stage + 1;
  if (m_pkDevice) m_pkDevice->SetTexture(stage, texture);
  m_auiTextures[stage] = texture;
}

// Skips the device call when the handle is already recorded, so code that changes the program
// elsewhere must also update m_uiVertexShader or the next call may be dropped.
void NiDX9RenderStateManager::SetVertexShader(plat::gpu::Handle program) {
  if (m_uiVertexShader == program) return;
  if (m_pkDevice) m_pkDevice->SetProgram(plat::gpu::Stage::kVertex, program);
  m_uiVertexShader = program;
}

void NiDX9RenderStateManager::SetPixelShader(plat::gpu::Handle program) {
  if (m_uiPixelShader == program) return;
  if (m_pkDevice) m_pkDevice->SetProgram(plat::gpu::Stage::kPixel, program);
  m_uiPixelShader = program;
}

// Declarations and FVF codes both set the device's vertex layout, and m_bDeclarationCurrent tells
// which of them did so last. The handle comparison counts only while that flag is set; after
// SetFVF the same declaration is sent again.
void NiDX9RenderStateManager::SetDeclaration(plat::gpu::Handle declaration) {
  if (m_bDeclarationCurrent && m_uiDeclaration == declaration) return;
  if (m_pkDevice) m_pkDevice->SetVertexDeclaration(declaration);
  m_bDeclarationCurrent = true;
  m_uiDeclaration = declaration;
}

// Expresses a fixed-function vertex code as a vertex declaration, built on first use and then
// found by code in m_kFVFDeclarations. Code 0 creates nothing and sets handle 0.
void NiDX9RenderStateManager::SetFVF(uint32_t fvf) {
  if (!m_bDeclarationCurrent && m_uiFVF == fvf) return;
  plat::gpu::Handle declaration = 0;
  for (const auto& [code, handle] : m_kFVFDeclarations)
    if (code == fvf) declaration = handle;
  if (!declaration && m_pkDevice && fvf) {
    namespace decl = plat::gpu::decl;
    plat::gpu::VertexElement elements[16];
    uint32_t n = 0;
    uint16_t offset = 0;
    // Appends one element at the running offset, so the order of the calls below is the order of
    // the fields in the vertex. For code 0x152 that gives position at 0, normal at 12, colour at
    // 24 and one texture coordinate pair at 28.
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
      elements[n++] = {0, offset, type, 0, usage, index};
      offset = uint16_t(offset + plat::gpu::ElementSize(type));
    };
    // These bits select the position form: 0x004 is an already transformed four-float position,
    // and 0x00A is a three-float position followed by three blend weights.
    const uint32_t position = fvf & 0x00E;
    if (position == 0x004) {
      add(decl::kFloat4, decl::kPositionT, 0);
    } else {
      add(decl::kFloat3, decl::kPosition, 0);
      if (position == 0x00A) add(decl::kFloat3, decl::kBlendWeight, 0);
    }
    if (fvf & 0x010) add(decl::kFloat3, decl::kNormal, 0);
    if (fvf & 0x040) add(decl::kColor, decl::kColorUsage, 0);
    const uint32_t sets = (fvf >> 8) & 0xF;
    // The count field can ask for up to 15 sets, which with the other elements could overrun the
    // array. Stopping at 15 elements leaves the last of the 16 places for the end marker.
    for (uint32_t i = 0; i < sets && n < 15; ++i) add(decl::kFloat2, decl::kTexCoord, uint8_t(i));
    elements[n] = {0xFF, 0, decl::kUnused, 0, 0, 0};
    if (m_pkDevice->CreateVertexDeclaration({elements, n + 1}, &declaration) !=
        plat::gpu::Result::kOk)
      declaration = 0;
    // Only a successful creation is cached. After a failure handle 0 is set, and creation is tried
    // again once another layout has been set in between.
    if (declaration) m_kFVFDeclarations.emplace_back(fvf, declaration);
  }
  if (m_pkDevice) m_pkDevice->SetVertexDeclaration(declaration);
  // Clearing the flag and the handle makes the next SetDeclaration reach the device, whatever it
  // is given.
  m_bDeclarationCurrent = false;
  m_uiFVF = fvf;
  m_uiDeclaration = 0;
}

// Works in two passes: the defaults are forced onto the device first, then the renderer's own
// starting values replace some of them. The order matters, because running the defaults last would
// undo the second pass.
void NiDX9RenderStateManager::ResetRenderState() {
  // Uses SendRenderState so that each default reaches the device even if the record already holds
  // that value.
  for (const StateValue& s : kRenderDefaults)
    SendRenderState(s.state, s.state == d3drs::ZENABLE ? (m_bZBuffer ? 1u : 0u) : s.value);
  // With the flag cleared, the first SetDeclaration after a reset is sent even if its handle is
  // the one used before.
  m_bDeclarationCurrent = false;
  m_uiDeclaration = 0;
  m_uiFVF = 0;
  m_uiVertexShader = m_uiPixelShader = 0;

  for (uint32_t stage = 0; stage < ms_uiStages; ++stage)
    for (const StateValue& s : kStageDefaults) {
      uint32_t value = s.value;
      if (s.state == d3dtss::TEXCOORDINDEX) value = stage;
      if (stage > 0 && (s.state == d3dtss::COLOROP || s.state == d3dtss::ALPHAOP)) value = 1;
      if (m_pkDevice) m_pkDevice->SetTextureStageState(stage, s.state, value);
      m_auiStageStates[stage][s.state] = value;
    }
  for (uint32_t sampler = 0; sampler < ms_uiSamplers; ++sampler)
    for (const StateValue& s : kSamplerDefaults) {
      if (m_pkDevice) m_pkDevice->SetSamplerState(sampler, s.state, s.value);
      m_auiSamplerStates[sampler][s.state] = s.value;
    }
  for (plat::gpu::Handle& t : m_auiTextures) t = 0;
  // No stage number reaches this value, so the mark stays put in the Send methods until something
  // else lowers it.
  m_uiStagesOffFrom = ~0u;

  // CULLMODE goes from the default of 3 to 2, the value the cull table gives for draw modes 0 and
  // 1 when nothing is mirrored.
  SetRenderState(d3drs::CULLMODE, CULL_CW);
  SetRenderState(d3drs::FILLMODE, 3);
  SetRenderState(d3drs::SHADEMODE, 2);
  SetRenderState(d3drs::ALPHABLENDENABLE, 0);
  SetRenderState(d3drs::SRCBLEND, SRCALPHA);
  SetRenderState(d3drs::DESTBLEND, INVSRCALPHA);
  SetRenderState(d3drs::ALPHATESTENABLE, 0);
  SetRenderState(d3drs::ALPHAFUNC, ALWAYS);
  SetRenderState(d3drs::ALPHAREF, 0);
  // With ALWAYS and depth writes off, depth neither rejects nor records pixels until ApplyZBuffer
  // sets a real mode.
  SetRenderState(d3drs::ZFUNC, ALWAYS);
  SetRenderState(d3drs::ZWRITEENABLE, 0);
  SetRenderState(d3drs::DITHERENABLE, 0);
  SetRenderState(d3drs::SPECULARENABLE, 0);
  SetRenderState(d3drs::FOGENABLE, 0);
  SetRenderState(d3drs::FOGTABLEMODE, (m_uiCapsFlags & CAPS_TABLE_FOG) ? FOG_LINEAR : FOG_NONE);
  SetRenderState(d3drs::FOGVERTEXMODE, FOG_LINEAR);
  SetRenderState(d3drs::RANGEFOGENABLE, 0);
  SetRenderState(d3drs::FOGCOLOR, 0);
  SetRenderState(d3drs::NORMALIZENORMALS, 1);
  SetRenderState(d3drs::ZENABLE, 1);
  SetRenderState(d3drs::COLORVERTEX, 1);
  SetFogColor(NiColor{});
  m_kMaterialCache.Reset();
}

// Updates only the stored colour and its packed form; ApplyFog is what sends it. Alpha is fixed at
// 255, so a colour of (1, 0.5, 0) packs to 0xFFFF7F00.
void NiDX9RenderStateManager::SetFogColor(const NiColor& color) {
  m_kFogColor = color;
  m_uiFogColor = 0xFF000000u | uint32_t(ColorByte(color.r)) << 16 |
                 uint32_t(ColorByte(color.g)) << 8 | ColorByte(color.b);
}

// A null property changes nothing, so the previous object's blending and testing stay in force.
// When blending or testing is off, only its enable state is sent, as the device ignores the
// related factors or function.
void NiDX9RenderStateManager::ApplyAlpha(const NiAlphaProperty* alpha) {
  if (!alpha) return;
  const uint32_t flags = alpha->GetFlags();
  if (flags & 1) {
    SetRenderState(d3drs::ALPHABLENDENABLE, 1);
    // The remainder keeps a mode beyond the 11 table entries inside the table: 11 wraps to 0,
    // which is ONE.
    SetRenderState(d3drs::SRCBLEND, m_auiBlend[alpha->GetSrcBlendMode() % 11]);
    SetRenderState(d3drs::DESTBLEND, m_auiBlend[alpha->GetDestBlendMode() % 11]);
  } else {
    SetRenderState(d3drs::ALPHABLENDENABLE, 0);
  }
  if (flags & (1u << 9)) {
    SetRenderState(d3drs::ALPHATESTENABLE, 1);
    SetRenderState(d3drs::ALPHAFUNC, m_auiAlphaTest[alpha->GetTestMode()]);
    SetRenderState(d3drs::ALPHAREF, alpha->GetTestRef());
  } else {
    SetRenderState(d3drs::ALPHATESTENABLE, 0);
  }
  // Alpha to coverage: driver switches carried by two unused states.
  if (flags & (1u << 14)) {
    SetRenderState(d3drs::ADAPTIVETESS_Y, 0x434F5441u);
    SetRenderState(d3drs::POINTSIZE, 0x314D3241u);
  } else {
    // The off values are sent explicitly, since leaving these states alone would keep coverage on
    // from an earlier object.
    SetRenderState(d3drs::ADAPTIVETESS_Y, 0);
    SetRenderState(d3drs::POINTSIZE, 0x304D3241u);
  }
}

void NiDX9RenderStateManager::ApplyFog(const NiFogProperty* fog) {
  if (!fog) return;
  ApplyFog(fog->GetFog(), fog->GetFogFunction(), fog->m_fDepth, fog->m_kColor);
}

// Derives the fog range from the camera range. With near 1, far 1001 and depth 0.5, f is 500 and
// fog starts at 501. A maximum fog value of 0.8 makes the factor 0.25, so fog ends at 1126. Linear
// fog at the far plane is then 500/625, exactly 0.8.
void NiDX9RenderStateManager::ApplyFog(bool on, uint32_t function, float depth,
                                       const NiColor& colour) {
  if (!on) {
    SetRenderState(d3drs::FOGENABLE, 0);
    return;
  }
  SetRenderState(d3drs::FOGENABLE, 1);
  const float f = m_fFarMinusNear * depth;
  SetRenderState(d3drs::FOGDENSITY, Bits(1.0f / f));
  SetRenderState(d3drs::FOGSTART, Bits(m_fFar - f));
  SetRenderState(d3drs::FOGEND, Bits(m_fFar + f * m_fMaxFogFactor));
  const bool table = (m_uiCapsFlags & CAPS_TABLE_FOG) != 0;
  switch (function) {
    case 0:
      // Depth-based fog is computed per pixel, so the vertex mode is switched off to leave a
      // single source of fog.
      if (table) {
        SetRenderState(d3drs::FOGTABLEMODE, FOG_LINEAR);
        SetRenderState(d3drs::FOGVERTEXMODE, FOG_NONE);
      }
      SetRenderState(d3drs::RANGEFOGENABLE, 0);
      break;
    case 1:
      // Range-based fog works only with vertex fog in Direct3D 9, so the table mode has to be off
      // here.
      if (table) {
        SetRenderState(d3drs::FOGTABLEMODE, FOG_NONE);
        SetRenderState(d3drs::FOGVERTEXMODE, FOG_LINEAR);
      }
      SetRenderState(d3drs::RANGEFOGENABLE, 1);
      break;
    default:  // the fog comes from the vertices
      SetRenderState(d3drs::FOGENABLE, 0);
      break;
  }
  // The packed colour is rebuilt only when the colour differs. This relies on SetFogColor being
  // the one place that writes m_kFogColor and m_uiFogColor, which keeps the two in step.
  if (!(colour == m_kFogColor)) SetFogColor(colour);
  SetRenderState(d3drs::FOGCOLOR, m_uiFogColor);
}

// Also owns the cull mode, because the draw mode is stored on the stencil property. A null
// property therefore leaves culling as it was, along with the stencil states.
void NiDX9RenderStateManager::ApplyStencil(const NiStencilProperty* stencil) {
  if (!stencil) return;
  if (stencil->GetStencilOn()) {
    SetRenderState(d3drs::STENCILENABLE, 1);
    // The mask and the remainders below bound the lookups to the 8 comparison entries and the 6
    // action entries.
    SetRenderState(d3drs::STENCILFUNC, m_auiStencilFunc[stencil->GetStencilFunction() & 7]);
    SetRenderState(d3drs::STENCILREF, stencil->m_uiRef);
    SetRenderState(d3drs::STENCILMASK, stencil->m_uiMask);
    SetRenderState(d3drs::STENCILFAIL, m_auiStencilAction[stencil->GetStencilFailAction() % 6]);
    SetRenderState(d3drs::STENCILZFAIL,
                   m_auiStencilAction[stencil->GetStencilPassZFailAction() % 6]);
    SetRenderState(d3drs::STENCILPASS, m_auiStencilAction[stencil->GetStencilPassAction() % 6]);
  } else {
    SetRenderState(d3drs::STENCILENABLE, 0);
  }
  // Set whether or not stencilling is on. Since m_uiMirror is read here, it must be up to date
  // before this call.
  SetRenderState(d3drs::CULLMODE, m_auiCull[stencil->GetDrawMode()][m_uiMirror ? 1 : 0]);
}

void NiDX9RenderStateManager::ApplyZBuffer(const NiZBufferProperty* zbuffer) {
  if (!zbuffer) return;
  const bool test = zbuffer->GetZBufferTest(), write = zbuffer->GetZBufferWrite();
  // Direct3D writes depth only while ZENABLE is on, so an object that writes without testing keeps
  // it enabled and uses ALWAYS to let every pixel through.
  if (test || write) {
    SetRenderState(d3drs::ZENABLE, 1);
    // The comparison sits in bits 2 to 4 of the flags: flags of 15 give index 3, which is
    // LESSEQUAL.
    SetRenderState(d3drs::ZFUNC, test ? m_auiDepthTest[(zbuffer->GetFlags() >> 2) & 7] : ALWAYS);
  } else {
    SetRenderState(d3drs::ZENABLE, 0);
  }
  SetRenderState(d3drs::ZWRITEENABLE, write ? 1 : 0);
}

// Fill, shading, dither and specular fall back to solid, smooth, off and off when their property
// is absent. Alpha, depth, stencil and fog have no such fallback and keep the earlier object's
// states, so a full property set is needed for a result that does not depend on draw order.
void NiDX9RenderStateManager::ApplyPropertyState(const NiPropertyState* state) {
  if (!state) return;
  const NiPropertyState& s = *state;
  const auto* wire = NiDynamicCast<NiWireframeProperty>(s[NiProperty::WIREFRAME]);
  SetRenderState(d3drs::FILLMODE, wire && wire->GetWireframe() ? 2 : 3);
  const auto* shade = NiDynamicCast<NiShadeProperty>(s[NiProperty::SHADE]);
  SetRenderState(d3drs::SHADEMODE, !shade || shade->GetSmooth() ? 2 : 1);
  ApplyAlpha(NiDynamicCast<NiAlphaProperty>(s[NiProperty::ALPHA]));
  ApplyZBuffer(NiDynamicCast<NiZBufferProperty>(s[NiProperty::ZBUFFER]));
  const auto* dither = NiDynamicCast<NiDitherProperty>(s[NiProperty::DITHER]);
  SetRenderState(d3drs::DITHERENABLE, dither && dither->GetDither() ? 1 : 0);
  const auto* specular = NiDynamicCast<NiSpecularProperty>(s[NiProperty::SPECULAR]);
  SetRenderState(d3drs::SPECULARENABLE, specular && specular->GetSpecular() ? 1 : 0);
  ApplyStencil(NiDynamicCast<NiStencilProperty>(s[NiProperty::STENCIL]));
  // The material reaches the device only when it changed.
  if (m_kMaterialCache.Update(NiDynamicCast<NiMaterialProperty>(s[NiProperty::MATERIAL])))
    m_kMaterialCache.Apply(m_pkDevice);
  ApplyFog(NiDynamicCast<NiFogProperty>(s[NiProperty::FOG]));
}

// Normals need rescaling to unit length only when the transform changes their length. A world
// scale within one percent of 1 counts as unit, so 1.005 turns normalising off and 1.2 turns it
// on, but any non-unit bone scale forces it on.
void NiDX9RenderStateManager::UpdateNormalization(const NiGeometry* geometry) {
  if (!geometry) return;
  const float scale = geometry->GetWorldScale();
  const bool unit = scale >= 0.99f && scale <= 1.01f && !m_bNonUnitBoneScale;
  SetRenderState(d3drs::NORMALIZENORMALS, unit ? 0 : 1);
}

void NiDX9RenderStateManager::SetSoftwareVertexProcessing(bool on) {
  if (!m_bMixed || m_bSoftwareVertexProcessing == on) return;
  // The device contract switches processing with the program: none is set,
  // so the next pass sets its own again.
  m_bSoftwareVertexProcessing = on;
  if (m_pkDevice) m_pkDevice->SetProgram(plat::gpu::Stage::kVertex, 0);
  // Must follow the device call above: if the old handle stayed recorded, SetVertexShader would
  // take the same program as already set and skip it.
  m_uiVertexShader = 0;
}

// Stores the range and sends nothing, so fog states already on the device keep the old camera's
// distances until ApplyFog runs again.
void NiDX9RenderStateManager::SetCameraNearAndFar(float nearDistance, float farDistance) {
  m_fNear = nearDistance;
  m_fFar = farDistance;
  m_fFarMinusNear = farDistance - nearDistance;
}

void NiDX9RenderStateManager::SetMaxFogValue(float value) {
  // Guards the division below against zero, and the negated test catches negatives and NaN too.
  // The smallest value gives a factor of about 99999, which puts the fog end very far away.
  if (!(value > 0.0f)) value = 0.00001f;
  m_fMaxFogValue = value;
  // This is the share of the fog depth by which the end lies past the far plane: a value of 1
  // gives 0, so fog is complete at the far plane, and 0.5 gives 1, one whole depth beyond it.
  m_fMaxFogFactor = 1.0f / value - 1.0f;
}
