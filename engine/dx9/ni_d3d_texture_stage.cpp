/*
 * Collects what a pass wants on one texture stage and sends it later, states through the
 * renderer's cache and matrices straight to the device. Applying a unit sends its state set first,
 * then the texture, then the matrix, so later steps can override states from the set. Units and
 * sets are recycled through free lists. A listed unit keeps its set, so the unit pool has to be
 * destroyed before the set pool. Until SetRenderer supplies a cache, applying sends nothing.
 */
#include "engine/dx9/ni_d3d_texture_stage.h"

#include <bit>
#include <cstring>
#include <vector>

#include "engine/core/ni_shader_factory.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"

NiDX9RenderStateManager* NiD3DStageStateSet::ms_pkCache = nullptr;
NiDX9Renderer* NiD3DTextureUnit::ms_pkRenderer = nullptr;
NiDX9RenderStateManager* NiD3DTextureUnit::ms_pkCache = nullptr;
NiD3DTextureUnit::PrepareTextureFunction NiD3DTextureUnit::ms_pfnPrepare = nullptr;
std::recursive_mutex NiD3DTextureUnit::ms_kLock;

namespace {

// Never destroyed: a renderer held by another file's static object lets its
// units go while the program's statics are being destroyed.
std::vector<NiD3DStageStateSet*>& SetFreeList() {
  static auto* list = new std::vector<NiD3DStageStateSet*>;
  return *list;
}
std::vector<NiD3DTextureUnit*>& UnitFreeList() {
  static auto* list = new std::vector<NiD3DTextureUnit*>;
  return *list;
}

// The stage's one value: plain first, then saved.
template <uint32_t N>
bool Lookup(const bool (&plain)[N], const uint32_t (&plainValues)[N], const bool (&saved)[N],
            const uint32_t (&savedValues)[N], uint32_t i, uint32_t& value, bool& isSaved) {
  // A miss leaves value and isSaved as they were, so a caller can preset a default, as
  // ConfigureStage does with the coordinate index.
  if (i >= N) return false;
  if (plain[i]) {
    value = plainValues[i];
    isSaved = false;
    return true;
  }
  if (saved[i]) {
    value = savedValues[i];
    isSaved = true;
    return true;
  }
  return false;
}

// Engine clamp modes to (U, V) address modes; filter modes to (mag, min, mip).
constexpr uint32_t kClamp[4][2] = {{3, 3}, {3, 1}, {1, 3}, {1, 1}};
constexpr uint32_t kFilter[6][3] = {{1, 1, 0}, {2, 2, 0}, {2, 2, 2},
                                    {1, 1, 1}, {1, 1, 2}, {2, 2, 1}};

}  // namespace

// ---- NiD3DStageStateSet ------------------------------------------------

NiD3DStageStateSet* NiD3DStageStateSet::Acquire() {
  std::vector<NiD3DStageStateSet*>& list = SetFreeList();
  NiD3DStageStateSet* set;
  if (list.empty()) {
    set = new NiD3DStageStateSet;
  } else {
    set = list.back();
    list.pop_back();
  }
  // Needed on each acquire because Release resets the whole set, this flag included.
  set->m_bPooled = true;
  return set;
}

void NiD3DStageStateSet::Release(NiD3DStageStateSet* set) {
  // A set already in the free list has the flag off, so releasing it again does nothing.
  if (!set || !set->m_bPooled) return;
  *set = NiD3DStageStateSet();
  SetFreeList().push_back(set);
}

void NiD3DStageStateSet::DestroyPool() {
  for (NiD3DStageStateSet* s : SetFreeList()) delete s;
  SetFreeList().clear();
}

uint32_t NiD3DStageStateSet::GetPoolFreeCount() { return uint32_t(SetFreeList().size()); }

void NiD3DStageStateSet::SetTextureStageState(uint32_t state, uint32_t value, bool saved) {
  if (state >= kStageStates) return;
  bool* mine = saved ? m_abSavedStage : m_abPlainStage;
  bool* other = saved ? m_abPlainStage : m_abSavedStage;
  uint32_t& mineCount = saved ? m_uiSavedStageCount : m_uiPlainStageCount;
  uint32_t& otherCount = saved ? m_uiPlainStageCount : m_uiSavedStageCount;
  // A state sits in at most one list: setting it in one takes it out of the other and moves the
  // counts, while setting it again in the same list only replaces the value.
  if (!mine[state]) {
    if (other[state]) {
      other[state] = false;
      --otherCount;
    }
    mine[state] = true;
    ++mineCount;
  }
  // State 32 needs bit 32, so the shift has to be done in 64 bits.
  m_uiStageMask |= uint64_t(1) << state;
  (saved ? m_auiSavedStage : m_auiPlainStage)[state] = value;
}

bool NiD3DStageStateSet::GetTextureStageState(uint32_t state, uint32_t& value, bool& saved) const {
  return Lookup(m_abPlainStage, m_auiPlainStage, m_abSavedStage, m_auiSavedStage, state, value,
                saved);
}

void NiD3DStageStateSet::SetSamplerState(uint32_t index, uint32_t value, bool saved, bool marker) {
  if (index >= kSamplerStates) return;
  bool* mine = saved ? m_abSavedSampler : m_abPlainSampler;
  bool* other = saved ? m_abPlainSampler : m_abSavedSampler;
  uint32_t& mineCount = saved ? m_uiSavedSamplerCount : m_uiPlainSamplerCount;
  uint32_t& otherCount = saved ? m_uiPlainSamplerCount : m_uiSavedSamplerCount;
  if (!mine[index]) {
    if (other[index]) {
      other[index] = false;
      --otherCount;
      // Leaving a list takes its marker with it.
      if (m_abMarker[index]) {
        m_abMarker[index] = false;
        --m_uiMarkerCount;
      }
    }
    mine[index] = true;
    ++mineCount;
  }
  (saved ? m_auiSavedSampler : m_auiPlainSampler)[index] = value;
  // The count moves only when the marker changes. A marker dropped by the switch of lists above is
  // counted afresh here if the caller asks for one.
  if (marker != m_abMarker[index]) {
    m_abMarker[index] = marker;
    marker ? ++m_uiMarkerCount : --m_uiMarkerCount;
  }
}

bool NiD3DStageStateSet::GetSamplerState(uint32_t index, uint32_t& value, bool& saved) const {
  return Lookup(m_abPlainSampler, m_auiPlainSampler, m_abSavedSampler, m_auiSavedSampler, index,
                value, saved);
}

void NiD3DStageStateSet::ClearTextureStageStates() {
  std::memset(m_abSavedStage, 0, sizeof(m_abSavedStage));
  std::memset(m_abPlainStage, 0, sizeof(m_abPlainStage));
  m_uiSavedStageCount = m_uiPlainStageCount = 0;
  // The old values stay in the arrays. A mask bit left on would make ApplyTextureStageStates send
  // one of them, since it takes a state that is not plain to be saved.
  m_uiStageMask = 0;
}

void NiD3DStageStateSet::ClearSamplerStates() {
  std::memset(m_abSavedSampler, 0, sizeof(m_abSavedSampler));
  std::memset(m_abPlainSampler, 0, sizeof(m_abPlainSampler));
  std::memset(m_abMarker, 0, sizeof(m_abMarker));
  m_uiSavedSamplerCount = m_uiPlainSamplerCount = m_uiMarkerCount = 0;
}

uint32_t NiD3DStageStateSet::ApplyTextureStageStates(uint32_t stage) const {
  if (!ms_pkCache) return 0;
  // Each round clears the lowest set bit, so only held states are visited, in rising order: mask
  // 0x12 gives state 1, then 4.
  for (uint64_t set = m_uiStageMask; set; set &= set - 1) {
    const uint32_t s = uint32_t(std::countr_zero(set));
    ms_pkCache->SetTextureStageState(stage, s,
                                     m_abPlainStage[s] ? m_auiPlainStage[s] : m_auiSavedStage[s]);
  }
  return 0;
}

uint32_t NiD3DStageStateSet::ApplySamplerStates(uint32_t stage) const {
  if (!ms_pkCache) return 0;
  for (uint32_t i = 0; i < kSamplerStates; ++i) {
    uint32_t value;
    bool saved;
    if (GetSamplerState(i, value, saved))
      ms_pkCache->SetSamplerState(stage, SamplerStateNumber(i), value);
  }
  return 0;
}

uint32_t NiD3DStageStateSet::Apply(uint32_t stage) const {
  // Sampler states still go out for a stage past this count, as there can be more samplers than
  // texture stages.
  if (stage < NiDX9RenderStateManager::GetTextureStageCount()) ApplyTextureStageStates(stage);
  ApplySamplerStates(stage);
  return 0;
}

// ---- NiD3DTextureUnit ----------------------------------------------------

NiD3DTextureUnit::NiD3DTextureUnit() : m_pkStateSet(NiD3DStageStateSet::Acquire()) {}

NiD3DTextureUnit::~NiD3DTextureUnit() {
  ReleaseGlobalConstant();
  NiD3DStageStateSet::Release(m_pkStateSet);
}

void NiD3DTextureUnit::Acquire(NiD3DTextureUnit*& out) {
  {
    std::lock_guard<std::recursive_mutex> hold(ms_kLock);
    std::vector<NiD3DTextureUnit*>& list = UnitFreeList();
    if (list.empty()) {
      out = new NiD3DTextureUnit;
    } else {
      out = list.back();
      list.pop_back();
    }
    ++out->m_uiRefCount;
  }
  out->m_bPooled = true;
}

void NiD3DTextureUnit::Release(NiD3DTextureUnit* unit) {
  if (!unit) return;
  if (!unit->m_bPooled) {
    delete unit;
    return;
  }
  // A pooled unit keeps its state set, which is therefore emptied, not released. The matrix keeps
  // its old numbers. The reference count is not checked here; RemoveReference does that before it
  // calls.
  unit->m_pkTexture = nullptr;
  unit->m_pkStateSet->ClearTextureStageStates();
  unit->m_pkStateSet->ClearSamplerStates();
  unit->ReleaseGlobalConstant();
  unit->m_uiStage = 0;
  unit->m_uiSecondWord = 0;
  unit->m_usSourceWord = 0;
  unit->m_uiStageFlags = 0;
  unit->m_bCleared0 = unit->m_bCleared1 = false;
  unit->m_uiTransformMode = 0;
  unit->m_bTransformEnabled = false;
  unit->m_uiRefCount = 0;
  // The unit is listed only after the reset, so another thread can't acquire it half cleared.
  std::lock_guard<std::recursive_mutex> hold(ms_kLock);
  UnitFreeList().push_back(unit);
}

void NiD3DTextureUnit::DestroyPool() {
  std::lock_guard<std::recursive_mutex> hold(ms_kLock);
  // Each unit gives its set back before the set pool goes.
  for (NiD3DTextureUnit* u : UnitFreeList()) delete u;
  UnitFreeList().clear();
}

uint32_t NiD3DTextureUnit::GetPoolFreeCount() {
  std::lock_guard<std::recursive_mutex> hold(ms_kLock);
  return uint32_t(UnitFreeList().size());
}

void NiD3DTextureUnit::SetRenderer(NiDX9Renderer* renderer) {
  ms_pkRenderer = renderer;
  ms_pkCache = renderer ? renderer->GetRenderState() : nullptr;
  NiD3DStageStateSet::SetStateCache(ms_pkCache);
}

void NiD3DTextureUnit::SetGlobalConstant(const NiFixedString& name) {
  ReleaseGlobalConstant();
  m_kGlobalName = name;
}

void NiD3DTextureUnit::ReleaseGlobalConstant() {
  if (!m_kGlobalName.Exists()) return;
  NiShaderFactory::ReleaseGlobalShaderConstant(m_kGlobalName);
  // With the name gone a second call does nothing, so a unit that is pooled and later deleted
  // releases its constant once.
  m_kGlobalName = NiFixedString();
}

void NiD3DTextureUnit::SetClampMode(uint32_t mode) {
  if (mode >= 4) return;
  // Set indices 0 and 1 reach the device as sampler states 1 and 2. Mode 1, for example, stores 3
  // for U and 1 for V.
  m_pkStateSet->SetSamplerState(0, kClamp[mode][0], false, false);
  m_pkStateSet->SetSamplerState(1, kClamp[mode][1], false, false);
}

void NiD3DTextureUnit::SetFilterMode(uint32_t mode) {
  if (mode >= 6) return;
  m_pkStateSet->SetSamplerState(4, kFilter[mode][0], false, false);
  m_pkStateSet->SetSamplerState(5, kFilter[mode][1], false, false);
  m_pkStateSet->SetSamplerState(6, kFilter[mode][2], false, false);
}

bool NiD3DTextureUnit::ApplyToDevice() {
  m_pkStateSet->Apply(m_uiStage);
  ConfigureStage();
  return true;
}

void NiD3DTextureUnit::SetCachedSamplerState(uint32_t stage, uint32_t index, uint32_t value) {
  if (ms_pkCache)
    ms_pkCache->SetSamplerState(stage, NiD3DStageStateSet::SamplerStateNumber(index), value);
}

void NiD3DTextureUnit::ConfigureStage() {
  if (!ms_pkCache) return;
  const bool hasStage = m_uiStage < NiDX9RenderStateManager::GetTextureStageCount();
  if (hasStage) {
    // Without an entry in the set, the stage uses the coordinate set of its own number.
    uint32_t index = m_uiStage;
    bool saved;
    m_pkStateSet->GetTextureStageState(d3dtss::TEXCOORDINDEX, index, saved);
    ms_pkCache->SetTextureStageState(m_uiStage, d3dtss::TEXCOORDINDEX, index);
  }
  bool mipmapped = false, nonPowerOfTwo = false;
  const plat::gpu::Handle texture =
      m_pkTexture && ms_pfnPrepare ? ms_pfnPrepare(m_pkTexture, mipmapped, nonPowerOfTwo) : 0;
  ms_pkCache->SetTexture(m_uiStage, texture);
  if (!texture) return;
  // Overrides the mip filter the set may have just sent, since there are no lower levels to
  // sample.
  if (!mipmapped) ms_pkCache->SetSamplerState(m_uiStage, d3dsamp::MIPFILTER, 0);
  const uint32_t flags = ms_pkRenderer ? ms_pkRenderer->GetFlags() : 0;
  // Hardware with only conditional support takes such textures only with clamped addressing and no
  // coordinate wrapping, so these writes replace what the set or an earlier draw left.
  if (nonPowerOfTwo && (flags & NiDX9Renderer::CAPS_NONPOW2_CONDITIONAL_TEXT) &&
      !(flags & NiDX9Renderer::CAPS_NONPOW2_TEXT)) {
    ms_pkCache->SetSamplerState(m_uiStage, d3dsamp::ADDRESSU, 3);
    ms_pkCache->SetSamplerState(m_uiStage, d3dsamp::ADDRESSV, 3);
    for (uint32_t rs = 128; rs <= 135; ++rs)
      if (ms_pkCache->GetRenderState(rs)) ms_pkCache->SetRenderState(rs, 0);
    for (uint32_t rs = 198; rs <= 205; ++rs)
      if (ms_pkCache->GetRenderState(rs)) ms_pkCache->SetRenderState(rs, 0);
  }
  ApplyTransform();
}

void NiD3DTextureUnit::ApplyTransform() {
  if (m_uiStage >= NiDX9RenderStateManager::GetTextureStageCount()) return;
  if (!m_bTransformEnabled) {
    // Also overrides any transform flags the set has just sent.
    ms_pkCache->SetTextureStageState(m_uiStage, d3dtss::TEXTURETRANSFORMFLAGS, 0);
    return;
  }
  plat::gpu::Device* device = ms_pkRenderer ? ms_pkRenderer->GetD3DDevice() : nullptr;
  if (!device) return;
  const auto slot = plat::gpu::Transform(kTextureTransform0 + m_uiStage);
  // A mode of 0x20000001 splits into source 2 and kind 1.
  const uint32_t source = m_uiTransformMode >> kSourceShift;
  const uint32_t kind = m_uiTransformMode & kKindMask;
  const float* input = nullptr;
  if (source == SOURCE_OWN) {
    device->SetTransform(slot, m_afTransform);
    return;
  }
  if (source == SOURCE_GLOBAL) {
    uint32_t size = 0;
    const void* data = nullptr;
    // An empty name, a failed lookup or fewer than 64 bytes of data ends here without an upload,
    // so the slot keeps its previous matrix.
    if (!m_kGlobalName.Exists() ||
        !NiShaderFactory::GetGlobalShaderConstant(m_kGlobalName, size, data) ||
        size < 16 * sizeof(float))
      return;
    input = static_cast<const float*>(data);
  } else if (source == SOURCE_OWN_GENERATED) {
    input = m_afTransform;
  } else {
    return;
  }
  if (kind == 0) {
    device->SetTransform(slot, input);
    return;
  }
  float out[16];
  if (GenerateTransform(kind, input, out)) device->SetTransform(slot, out);
}

bool NiD3DTextureUnit::GenerateTransform(uint32_t kind, const float m[16], float out[16]) {
  std::memset(out, 0, sizeof(float) * 16);
  if (kind == 4) {
    // The input is ignored. With row vectors this gives u = 0.5z + 0.5 and v = 0.5y + 0.5, which
    // maps -1..1 to 0..1.
    out[5] = out[8] = out[12] = out[13] = 0.5f;
    return true;
  }
  // A refused kind leaves the output all zero, and ApplyTransform then uploads nothing.
  if (kind < 1 || kind > 6) return false;
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float* v = ms_pkRenderer ? ms_pkRenderer->GetInverseViewMatrix() : kIdentity;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[r * 4 + c] =
          v[r * 4 + 0] * m[0 * 4 + c] + v[r * 4 + 1] * m[1 * 4 + c] + v[r * 4 + 2] * m[2 * 4 + c];
  for (int c = 0; c < 3; ++c) {
    // Kinds 1 and 2 carry the camera's position through the matrix; 3, 5 and 6 take just the
    // input's translation. With an identity upper part, v[12] = 4 and m[12] = 1, out[12] is 5 or
    // 1.
    if (kind == 1 || kind == 2)
      out[12 + c] = v[12] * m[0 * 4 + c] + v[13] * m[1 * 4 + c] + v[14] * m[2 * 4 + c] + m[12 + c];
    else
      out[12 + c] = m[12 + c];
  }
  return true;
}

void NiD3DTextureUnit::DisableStagesFrom(uint32_t first) {
  if (!ms_pkCache || ms_pkCache->StagesOffFrom(first)) return;
  const uint32_t stages = NiDX9RenderStateManager::GetTextureStageCount();
  uint32_t stage = first;
  for (; stage < stages; ++stage) {
    ms_pkCache->SetTexture(stage, 0);
    ms_pkCache->SetTextureStageState(stage, d3dtss::COLOROP, 1);
    ms_pkCache->SetTextureStageState(stage, d3dtss::ALPHAOP, 1);
    ms_pkCache->SetTextureStageState(stage, d3dtss::TEXTURETRANSFORMFLAGS, 0);
  }
  // Carries on from where the first loop stopped, for samplers that have no texture stage. With 8
  // stages and 16 samplers, first = 2 resets stage states on 2 to 7 and unbinds textures on 2 to
  // 15.
  for (; stage < NiDX9RenderStateManager::GetSamplerCount(); ++stage)
    ms_pkCache->SetTexture(stage, 0);
  // Recorded last, once the stages really are off, for the check at the top to skip repeated work.
  ms_pkCache->NoteStagesOffFrom(first);
}
