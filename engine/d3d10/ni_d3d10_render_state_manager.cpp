/*
 * Builds up one current set of pipeline descriptions and turns it into bound state objects on
 * request. Masked setters, scene properties and render-state groups all write into the same
 * current descriptions, so a later call overrides an earlier one field by field. Nothing reaches
 * the device until CommitStates, which creates the objects and passes them to NiD3D10DeviceState.
 * Untouched fields keep their value from one commit to the next until ResetToDefaults copies the
 * defaults back. The static converters translate engine enum values into D3D10 numbers and, on
 * input out of range, warn and return a fixed value.
 */
#include "engine/d3d10/ni_d3d10_render_state_manager.h"

#include <algorithm>
#include <cfloat>

#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_render_state_group.h"

namespace rt = plat::gpu::rt;

namespace {

// Stages in the manager's order (vertex, pixel, geometry) as the device
// numbers them.
constexpr rt::ShaderStage kStages[3] = {rt::ShaderStage::kVertex, rt::ShaderStage::kPixel,
                                        rt::ShaderStage::kGeometry};

// The D3D10 values of the ALWAYS comparison and the KEEP stencil operation.
constexpr uint32_t kAlways = 8, kKeep = 1;

// Copies one field when its bit is in the mask and otherwise keeps the current value, which lets
// several sources each override a part of a description.
template <typename T>
void Take(T& to, const T& from, uint32_t mask, uint32_t bit) {
  if (mask & bit) to = from;
}

}  // namespace

NiD3D10RenderStateManager::NiD3D10RenderStateManager(std::shared_ptr<rt::Device> device,
                                                     NiD3D10DeviceState* state)
    : m_spDevice(std::move(device)), m_pkState(state) {
  // Blending off, ONE and ZERO, ADD, every channel written.
  m_kDefaultBlend = rt::BlendDesc{};
  // Depth on with LESS; stencil off with empty masks, KEEP and ALWAYS.
  m_kDefaultDepthStencil.depthEnable = true;
  m_kDefaultDepthStencil.depthWriteMask = 1;
  m_kDefaultDepthStencil.depthFunc = 2;
  m_kDefaultDepthStencil.stencilEnable = false;
  m_kDefaultDepthStencil.stencilReadMask = m_kDefaultDepthStencil.stencilWriteMask = 0;
  m_kDefaultDepthStencil.front = m_kDefaultDepthStencil.back = {kKeep, kKeep, kKeep, kAlways};
  // Solid fill with back faces culled, the same values that ApplyWireframeProperty and
  // ApplyStencilProperty choose when wireframe is off and the draw mode is neither 2 nor 3.
  m_kDefaultRasterizer.fillMode = 3;
  m_kDefaultRasterizer.cullMode = 3;
  m_kDefaultRasterizer.frontCounterClockwise = true;
  m_kDefaultRasterizer.depthClipEnable = true;
  m_kDefaultRasterizer.scissorEnable = false;
  m_kDefaultRasterizer.multisampleEnable = true;
  m_kDefaultRasterizer.antialiasedLineEnable = true;
  rt::SamplerDesc sampler;
  // Linear filtering within and between mip levels, with coordinates clamped to the edge.
  sampler.filter = 21;
  sampler.addressU = sampler.addressV = sampler.addressW = 3;
  sampler.mipLodBias = 0;
  sampler.maxAnisotropy = 1;
  sampler.comparisonFunc = 1;
  std::fill(std::begin(sampler.borderColor), std::end(sampler.borderColor), 1.0f);
  // The widest range there is, so no mip level is cut off until somebody sets a limit.
  sampler.minLod = -FLT_MAX;
  sampler.maxLod = FLT_MAX;
  for (auto& stage : m_akDefaultSamplers) std::fill(std::begin(stage), std::end(stage), sampler);
  // The current descriptions get their first values here, so this must come after the last default
  // is set.
  ResetToDefaults();
}

// The mirror flag is not among the defaults and stays as it is.
void NiD3D10RenderStateManager::ResetToDefaults() {
  m_kBlend = m_kDefaultBlend;
  m_kDepthStencil = m_kDefaultDepthStencil;
  m_kRasterizer = m_kDefaultRasterizer;
  // Treats the two-dimensional array as one run of 3 * 16 = 48 descriptions.
  std::copy(&m_akDefaultSamplers[0][0], &m_akDefaultSamplers[0][0] + STAGES * SAMPLERS,
            &m_akSamplers[0][0]);
  std::copy(std::begin(m_afDefaultBlendFactor), std::end(m_afDefaultBlendFactor), m_afBlendFactor);
  m_uiSampleMask = m_uiDefaultSampleMask;
  m_uiStencilRef = m_uiDefaultStencilRef;
}

// A mask of 0 changes nothing. With 0x202, bit 1 takes target 0's enable and bit 9 takes the
// source factor, and all else stays.
void NiD3D10RenderStateManager::SetBlendState(const rt::BlendDesc& d, uint32_t mask) {
  Take(m_kBlend.alphaToCoverage, d.alphaToCoverage, mask, BLEND_ALPHA_TO_COVERAGE);
  for (uint32_t i = 0; i < 8; ++i) {
    Take(m_kBlend.blendEnable[i], d.blendEnable[i], mask, BlendEnableBit(i));
    Take(m_kBlend.writeMask[i], d.writeMask[i], mask, WriteMaskBit(i));
  }
  Take(m_kBlend.srcBlend, d.srcBlend, mask, BLEND_SRC);
  Take(m_kBlend.destBlend, d.destBlend, mask, BLEND_DEST);
  Take(m_kBlend.blendOp, d.blendOp, mask, BLEND_OP);
  Take(m_kBlend.srcBlendAlpha, d.srcBlendAlpha, mask, BLEND_SRC_ALPHA);
  Take(m_kBlend.destBlendAlpha, d.destBlendAlpha, mask, BLEND_DEST_ALPHA);
  Take(m_kBlend.blendOpAlpha, d.blendOpAlpha, mask, BLEND_OP_ALPHA);
}

// The stencil reference is not part of the description, so it has to be set by another path.
void NiD3D10RenderStateManager::SetDepthStencilState(const rt::DepthStencilDesc& d, uint32_t mask) {
  rt::DepthStencilDesc& z = m_kDepthStencil;
  Take(z.depthEnable, d.depthEnable, mask, DEPTH_ENABLE);
  Take(z.depthWriteMask, d.depthWriteMask, mask, DEPTH_WRITE_MASK);
  Take(z.depthFunc, d.depthFunc, mask, DEPTH_FUNC);
  Take(z.stencilEnable, d.stencilEnable, mask, STENCIL_ENABLE);
  Take(z.stencilReadMask, d.stencilReadMask, mask, STENCIL_READ_MASK);
  Take(z.stencilWriteMask, d.stencilWriteMask, mask, STENCIL_WRITE_MASK);
  Take(z.front.failOp, d.front.failOp, mask, FRONT_FAIL);
  Take(z.front.depthFailOp, d.front.depthFailOp, mask, FRONT_DEPTH_FAIL);
  Take(z.front.passOp, d.front.passOp, mask, FRONT_PASS);
  Take(z.front.func, d.front.func, mask, FRONT_FUNC);
  Take(z.back.failOp, d.back.failOp, mask, BACK_FAIL);
  Take(z.back.depthFailOp, d.back.depthFailOp, mask, BACK_DEPTH_FAIL);
  Take(z.back.passOp, d.back.passOp, mask, BACK_PASS);
  Take(z.back.func, d.back.func, mask, BACK_FUNC);
}

void NiD3D10RenderStateManager::SetRasterizerState(const rt::RasterizerDesc& d, uint32_t mask) {
  rt::RasterizerDesc& r = m_kRasterizer;
  Take(r.fillMode, d.fillMode, mask, FILL_MODE);
  Take(r.cullMode, d.cullMode, mask, CULL_MODE);
  // The winding is stored as given; mirroring is applied to a copy in CommitStates.
  Take(r.frontCounterClockwise, d.frontCounterClockwise, mask, FRONT_CCW);
  Take(r.depthBias, d.depthBias, mask, DEPTH_BIAS);
  Take(r.depthBiasClamp, d.depthBiasClamp, mask, DEPTH_BIAS_CLAMP);
  Take(r.slopeScaledDepthBias, d.slopeScaledDepthBias, mask, SLOPE_SCALED_BIAS);
  Take(r.depthClipEnable, d.depthClipEnable, mask, DEPTH_CLIP);
  Take(r.scissorEnable, d.scissorEnable, mask, SCISSOR);
  Take(r.multisampleEnable, d.multisampleEnable, mask, MULTISAMPLE);
  Take(r.antialiasedLineEnable, d.antialiasedLineEnable, mask, ANTIALIASED_LINES);
}

void NiD3D10RenderStateManager::SetSamplerState(uint32_t stage, uint32_t sampler,
                                                const rt::SamplerDesc& d, uint32_t mask) {
  if (stage >= STAGES || sampler >= SAMPLERS) return;
  rt::SamplerDesc& s = m_akSamplers[stage][sampler];
  Take(s.filter, d.filter, mask, SAMPLER_FILTER);
  Take(s.addressU, d.addressU, mask, SAMPLER_ADDRESS_U);
  Take(s.addressV, d.addressV, mask, SAMPLER_ADDRESS_V);
  Take(s.addressW, d.addressW, mask, SAMPLER_ADDRESS_W);
  Take(s.mipLodBias, d.mipLodBias, mask, SAMPLER_LOD_BIAS);
  Take(s.maxAnisotropy, d.maxAnisotropy, mask, SAMPLER_MAX_ANISOTROPY);
  Take(s.comparisonFunc, d.comparisonFunc, mask, SAMPLER_COMPARISON);
  // Take cannot assign an array, so the four colour components are copied by hand under their one
  // bit.
  if (mask & SAMPLER_BORDER) std::copy(d.borderColor, d.borderColor + 4, s.borderColor);
  Take(s.minLod, d.minLod, mask, SAMPLER_MIN_LOD);
  Take(s.maxLod, d.maxLod, mask, SAMPLER_MAX_LOD);
}

// Clamps where SetSamplerState ignores: stage 5, sampler 20 gives the description of stage 2,
// sampler 15. The reference is to live state and follows later edits.
const rt::SamplerDesc& NiD3D10RenderStateManager::GetCurrentSamplerDesc(uint32_t stage,
                                                                        uint32_t sampler) const {
  return m_akSamplers[std::min(stage, STAGES - 1)][std::min(sampler, SAMPLERS - 1)];
}

// --- Conversions -------------------------------------------------------------------------------

uint32_t NiD3D10RenderStateManager::ConvertGbBlendToD3D10Blend(uint32_t blend) {
  // Indexed by the engine's blend mode. The order is not D3D10's, where 1 is ZERO and 2 is ONE:
  // mode 0 gives ONE and mode 1 gives ZERO, and the destination colour pair (9, 10) comes before
  // the source alpha pair (5, 6).
  static constexpr uint32_t kBlends[] = {2, 1, 3, 4, 9, 10, 5, 6, 7, 8, 11};
  if (blend < std::size(kBlends)) return kBlends[blend];
  NiD3D10Warning(
      "Invalid alpha function passed into NiD3D10RenderStateManager::ConvertGbBlendToD3D10Blend");
  // ZERO, so a bad mode drops its term from the blend.
  return 1;
}

uint32_t NiD3D10RenderStateManager::ConvertGbStencilFuncToD3D10Comparison(uint32_t func) {
  // A plain shift by one, since D3D10 counts its comparisons from 1: 0 becomes NEVER (1) and 7
  // becomes ALWAYS (8).
  if (func < 8) return func + 1;
  NiD3D10Warning(
      "Invalid stencil function passed into "
      "NiD3D10RenderStateManager::ConvertGbStencilFuncToD3D10Comparison");
  return 1;
}

uint32_t NiD3D10RenderStateManager::ConvertGbStencilActionToD3D10StencilOp(uint32_t action) {
  // The six actions give 1 to 6, so D3D10's wrapping increment and decrement (7 and 8) are never
  // produced. The fallback below is KEEP.
  if (action < 6) return action + 1;
  NiD3D10Warning(
      "Invalid stencil action passed into "
      "NiD3D10RenderStateManager::ConvertGbStencilActionToD3D10StencilOp");
  return 1;
}

uint32_t NiD3D10RenderStateManager::ConvertGbDepthFuncToD3D10Comparison(uint32_t func) {
  // Unlike the stencil functions, the depth functions begin with ALWAYS and end with NEVER, so 0
  // gives 8 and 7 gives 1, while 1 to 6 shift up by one. Adding 1 throughout would turn 0 into
  // NEVER.
  static constexpr uint32_t kFuncs[] = {8, 2, 3, 4, 5, 6, 7, 1};
  if (func < std::size(kFuncs)) return kFuncs[func];
  NiD3D10Warning(
      "Invalid Z buffer test function passed into "
      "NiD3D10RenderStateManager::ConvertGbDepthFuncToD3D10Comparison");
  // NEVER, so with an invalid function the depth test rejects what is drawn.
  return 1;
}

uint32_t NiD3D10RenderStateManager::ConvertGbFilterModeToD3D10Filter(uint32_t mode) {
  // Some modes that differ in mipmapping share a filter: 0 and 3 both give 0, 1 and 5 both give
  // 20. ConvertGbFilterModeToMipmapEnable tells them apart, so a caller needs both results.
  static constexpr uint32_t kFilters[] = {0, 20, 21, 0, 1, 20};
  if (mode < std::size(kFilters)) return kFilters[mode];
  NiD3D10Warning(
      "Invalid filter mode passed into "
      "NiD3D10RenderStateManager::ConvertGbFilterModeToD3D10Filter");
  return 0;
}

bool NiD3D10RenderStateManager::ConvertGbFilterModeToMipmapEnable(uint32_t mode) {
  // Modes 0 and 1 do without mipmaps; 2 to 5 use them.
  if (mode <= 5) return mode >= 2;
  NiD3D10Warning(
      "Invalid filter mode passed into "
      "NiD3D10RenderStateManager::ConvertGbFilterModeToMipmapEnable");
  return true;
}

uint32_t NiD3D10RenderStateManager::ConvertGbClampModeToD3D10AddressU(uint32_t mode) {
  // U clamps (3) for modes 0 and 1 and wraps (1) for 2 and 3, while the V converter pairs 0 with
  // 2. Mode 1 therefore clamps U and wraps V, and mode 2 does the reverse.
  if (mode <= 3) return mode <= 1 ? 3 : 1;
  NiD3D10Warning(
      "Invalid address mode passed into "
      "NiD3D10RenderStateManager::ConvertGbClampModeToD3D10AddressU");
  return 3;
}

uint32_t NiD3D10RenderStateManager::ConvertGbClampModeToD3D10AddressV(uint32_t mode) {
  if (mode <= 3) return mode == 0 || mode == 2 ? 3 : 1;
  NiD3D10Warning(
      "Invalid address mode passed into "
      "NiD3D10RenderStateManager::ConvertGbClampModeToD3D10AddressV");
  return 3;
}

// --- Properties --------------------------------------------------------------------------------

bool NiD3D10RenderStateManager::ApplyAlphaProperty(const NiAlphaProperty* property) {
  if (!property) {
    NiD3D10Warning("Cannot apply alpha state with NULL alpha property.");
    return false;
  }
  if (property->GetAlphaBlending()) {
    // The property holds a single switch, so the eight targets are turned on together.
    std::fill(std::begin(m_kBlend.blendEnable), std::end(m_kBlend.blendEnable), true);
    m_kBlend.srcBlend = ConvertGbBlendToD3D10Blend(property->GetSrcBlendMode());
    m_kBlend.destBlend = ConvertGbBlendToD3D10Blend(property->GetDestBlendMode());
    // This is ADD. The alpha channel's separate factors and operation are left as they were.
    m_kBlend.blendOp = 1;
  } else {
    // The factors can stay, since they have no effect while blending is off.
    std::fill(std::begin(m_kBlend.blendEnable), std::end(m_kBlend.blendEnable), false);
  }
  return true;
}

bool NiD3D10RenderStateManager::ApplyStencilProperty(const NiStencilProperty* property) {
  if (!property) {
    NiD3D10Warning("Cannot apply stencil state with NULL stencil property.");
    return false;
  }
  rt::DepthStencilDesc& z = m_kDepthStencil;
  if (property->GetStencilOn()) {
    z.stencilEnable = true;
    // D3D10's stencil masks are eight bits wide, so only the low byte of the property's mask is
    // kept: 0xFFFFFFFF becomes 0xFF.
    z.stencilReadMask = z.stencilWriteMask = uint8_t(property->m_uiMask);
    m_uiStencilRef = property->m_uiRef;
    z.front.func = ConvertGbStencilFuncToD3D10Comparison(property->GetStencilFunction());
    z.front.failOp = ConvertGbStencilActionToD3D10StencilOp(property->GetStencilFailAction());
    z.front.depthFailOp =
        ConvertGbStencilActionToD3D10StencilOp(property->GetStencilPassZFailAction());
    z.front.passOp = ConvertGbStencilActionToD3D10StencilOp(property->GetStencilPassAction());
    // The property describes one set of operations for both faces. The copy must follow the last
    // write to the front face.
    z.back = z.front;
  } else {
    // The masks, operations and reference keep their old values, which the disabled test does not
    // use.
    z.stencilEnable = false;
  }
  // Winding and culling belong to the same property but apply whether stencil is on or off.
  m_kRasterizer.frontCounterClockwise = true;
  const uint32_t mode = property->GetDrawMode();
  // Mode 2 culls front faces (2), mode 3 culls nothing (1), and other modes cull back faces (3).
  m_kRasterizer.cullMode = mode == 2 ? 2 : mode == 3 ? 1 : 3;
  return true;
}

bool NiD3D10RenderStateManager::ApplyWireframeProperty(const NiProperty* property) {
  // This method takes the base type and checks the class itself, so a property of another class is
  // refused just like a missing one. The const_cast only serves the cast; the property is not
  // changed.
  const auto* wireframe = NiDynamicCast<NiWireframeProperty>(const_cast<NiProperty*>(property));
  if (!wireframe) {
    NiD3D10Warning("Cannot apply wireframe state with NULL wireframe property.");
    return false;
  }
  // Bit 0 of the flags is the switch: 2 is wireframe, 3 is solid.
  m_kRasterizer.fillMode = (wireframe->GetFlags() & 1) ? 2 : 3;
  return true;
}

bool NiD3D10RenderStateManager::ApplyZBufferProperty(const NiZBufferProperty* property) {
  if (!property) {
    NiD3D10Warning("Cannot apply Z buffer state with NULL Z buffer property.");
    return false;
  }
  const bool test = property->GetZBufferTest(), write = property->GetZBufferWrite();
  // D3D10 writes depth only while depth testing is enabled, so writing without testing needs it on
  // with ALWAYS: test off and write on gives true, 1 and 8. Test on and write off gives true, 0
  // and the converted function.
  m_kDepthStencil.depthEnable = test || write;
  m_kDepthStencil.depthWriteMask = write ? 1 : 0;
  m_kDepthStencil.depthFunc =
      test ? ConvertGbDepthFuncToD3D10Comparison(property->GetTestFunction()) : kAlways;
  return true;
}

bool NiD3D10RenderStateManager::ApplyProperties(const NiPropertyState* state) {
  if (!state) return false;
  // The chain stops at the first property that cannot be applied. Those before it have already
  // changed the current state and are not rolled back, so false can mean a partly applied set.
  return ApplyAlphaProperty(NiDynamicCast<NiAlphaProperty>((*state)[NiProperty::ALPHA])) &&
         ApplyStencilProperty(NiDynamicCast<NiStencilProperty>((*state)[NiProperty::STENCIL])) &&
         ApplyWireframeProperty((*state)[NiProperty::WIREFRAME]) &&
         ApplyZBufferProperty(NiDynamicCast<NiZBufferProperty>((*state)[NiProperty::ZBUFFER]));
}

bool NiD3D10RenderStateManager::ApplyRenderStateGroup(const NiD3D10RenderStateGroup* group) {
  // No group means no overrides, which counts as success.
  if (!group) return true;
  uint32_t mask = 0;
  rt::BlendDesc blend;
  group->GetBlendDesc(blend, mask);
  SetBlendState(blend, mask);
  // These getters write straight into the manager's members and leave them alone when the group
  // has no value, so they need no mask.
  group->GetBlendFactor(m_afBlendFactor);
  group->GetSampleMask(m_uiSampleMask);
  rt::DepthStencilDesc depth;
  // The mask variable is reused, so each description must be merged before the next one is
  // fetched.
  group->GetDepthStencilDesc(depth, mask);
  SetDepthStencilState(depth, mask);
  group->GetStencilRef(m_uiStencilRef);
  rt::RasterizerDesc raster;
  group->GetRasterizerDesc(raster, mask);
  SetRasterizerState(raster, mask);
  for (uint32_t stage = 0; stage < STAGES; ++stage) {
    const uint8_t* remap = group->GetSamplerRemap(stage);
    for (uint32_t j = 0; j < SAMPLERS; ++j) {
      rt::SamplerDesc sampler;
      // Must start at 0: for a remap entry of 16 or more GetSamplerDesc leaves it untouched, and
      // SetSamplerState then changes nothing.
      uint32_t samplerMask = 0;
      // The remap picks the source and j stays the destination: with remap[3] = 5, the group's
      // description 5 and its mask are merged into sampler 3.
      group->GetSamplerDesc(stage, remap[j], sampler, samplerMask);
      SetSamplerState(stage, j, sampler, samplerMask);
    }
  }
  return true;
}

// --- Commit ------------------------------------------------------------------------------------

void NiD3D10RenderStateManager::CommitStates() {
  if (!m_spDevice || !m_pkState) return;
  // Tells an error status, reported with its code, from a success status that came without an
  // object. True means there is an object to bind.
  const auto report = [](uint32_t code, rt::Status s, bool made, const char* what) {
    if (rt::Failed(s))
      NiD3D10ReportError(code, kNiD3D10HResultFormat, rt::StatusCode(s));
    else if (!made)
      NiD3D10ReportError(code, "No error message from D3D10, but %s is NULL.", what);
    return !rt::Failed(s) && made;
  };
  std::shared_ptr<rt::BlendState> blend;
  rt::Status s = m_spDevice->CreateBlendState(m_kBlend, &blend);
  // After a failed creation the device state is not called, and the other kinds of state are still
  // attempted.
  if (report(NID3D10ERROR_BLEND_STATE_CREATION_FAILED, s, blend != nullptr, "blend state"))
    m_pkState->SetBlendState(blend, m_afBlendFactor, m_uiSampleMask);
  std::shared_ptr<rt::DepthStencilState> depth;
  s = m_spDevice->CreateDepthStencilState(m_kDepthStencil, &depth);
  if (report(NID3D10ERROR_DEPTH_STENCIL_STATE_CREATION_FAILED, s, depth != nullptr,
             "depth stencil state"))
    m_pkState->SetDepthStencilState(depth, m_uiStencilRef);
  // The flip is made in a copy. Flipping the current description itself would turn the winding
  // back at every second commit.
  rt::RasterizerDesc raster = m_kRasterizer;
  // Mirroring reverses the order in which a triangle's corners appear on screen, so without the
  // flip the wrong faces would be culled.
  if (m_bMirror) raster.frontCounterClockwise = !raster.frontCounterClockwise;
  std::shared_ptr<rt::RasterizerState> rasterizer;
  s = m_spDevice->CreateRasterizerState(raster, &rasterizer);
  if (report(NID3D10ERROR_RASTERIZER_STATE_CREATION_FAILED, s, rasterizer != nullptr,
             "rasterizer state"))
    m_pkState->SetRasterizerState(rasterizer);
  // Vertex, then geometry, then pixel.
  for (uint32_t stage : {0u, 2u, 1u}) {
    std::shared_ptr<rt::SamplerState> samplers[SAMPLERS];
    for (uint32_t j = 0; j < SAMPLERS; ++j) {
      s = m_spDevice->CreateSamplerState(m_akSamplers[stage][j], &samplers[j]);
      // A failed sampler leaves its own slot empty, and the rest of the stage is still bound.
      if (!report(NID3D10ERROR_SAMPLER_CREATION_FAILED, s, samplers[j] != nullptr, "sampler"))
        samplers[j] = nullptr;
    }
    m_pkState->SetSamplers(kStages[stage], 0, samplers);
  }
}
