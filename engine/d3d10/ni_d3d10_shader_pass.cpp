/*
 * Holds what one draw pass binds and pushes it through the renderer's device state. Setters store
 * their argument and, where a cached mapping depends on it, clear a flag: m_bConstantMapsResolved
 * for programs and constant maps, m_bBindingMapsValid for the pixel program and the texture and
 * sampler names. ApplyConstantBuffers and ApplyRenderState rebuild a stale mapping before they use
 * it. ApplyRenderState ends by calling ApplyTextures, which reads the texture map as it stands, so
 * a direct call to ApplyTextures after a change needs BuildBindingMaps first.
 */
#include "engine/d3d10/ni_d3d10_shader_pass.h"

#include <strings.h>

#include <memory>

#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_texture_data.h"

namespace rt = plat::gpu::rt;

namespace {

// A null texture, or one whose renderer data is absent or of another type, yields the static null
// pointer, so the returned reference outlives the call.
const std::shared_ptr<rt::View>& ViewOf(const NiTexture* texture) {
  static const std::shared_ptr<rt::View> none;
  const auto* data =
      texture ? dynamic_cast<const NiD3D10TextureData*>(texture->GetRendererData()) : nullptr;
  return data ? data->GetSharedResourceView() : none;
}

NiD3D10DeviceState* DeviceState() {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  return renderer ? renderer->GetDeviceState() : nullptr;
}

// The array must hold SLOTS entries. All sixteen views go over in one call, null ones included, so
// an empty slot is passed on as empty rather than skipped.
void SetTextures(NiD3D10DeviceState* state, rt::ShaderStage stage, const NiTexturePtr* textures) {
  std::shared_ptr<rt::View> views[NiD3D10ShaderPass::SLOTS];
  for (uint32_t i = 0; i < NiD3D10ShaderPass::SLOTS; ++i) views[i] = ViewOf(textures[i]);
  state->SetShaderResources(stage, 0, views);
}

// Names match without regard to case and the lowest slot wins. A miss gives UNBOUND, which no real
// index can equal as slots end at 15.
uint8_t FindName(const NiFixedString* names, uint32_t count, const std::string& wanted) {
  for (uint32_t i = 0; i < count; ++i)
    if (names[i].Exists() && strcasecmp(names[i].c_str(), wanted.c_str()) == 0) return uint8_t(i);
  return NiD3D10ShaderPass::UNBOUND;
}

}  // namespace

NiD3D10ShaderPass::NiD3D10ShaderPass() { ResetTextures(); }

// References go in a fixed order: names, textures, programs, constant maps, and the render-state
// group last. Within the slot arrays the highest slot goes first.
NiD3D10ShaderPass::~NiD3D10ShaderPass() {
  for (uint32_t i = SLOTS; i-- > 0;) m_akSamplerNames[i] = NiFixedString();
  for (uint32_t i = SLOTS; i-- > 0;) m_akTextureNames[i] = NiFixedString();
  for (NiTexturePtr* textures : {m_aspPixelTextures, m_aspGeometryTextures, m_aspVertexTextures})
    for (uint32_t i = SLOTS; i-- > 0;) textures[i] = nullptr;
  m_spPixelShader = nullptr;
  m_spGeometryShader = nullptr;
  m_spVertexShader = nullptr;
  m_kVertexMaps.clear();
  m_kGeometryMaps.clear();
  m_kPixelMaps.clear();
  m_spRenderStateGroup = nullptr;
}

bool NiD3D10ShaderPass::Create(NiD3D10ShaderPassPtr& out) {
  out = new NiD3D10ShaderPass;
  return true;
}

// ---- Programs and constant maps ----------------------------------------------

void NiD3D10ShaderPass::SetVertexShader(NiD3D10VertexShader* program) {
  m_spVertexShader = program;
  m_bConstantMapsResolved = false;
}

// Only the constant maps go stale here. The binding maps come from the pixel program's reflection
// alone, so a new vertex or geometry program leaves them valid.
void NiD3D10ShaderPass::SetGeometryShader(NiD3D10GeometryShader* program) {
  m_spGeometryShader = program;
  m_bConstantMapsResolved = false;
}

void NiD3D10ShaderPass::SetPixelShader(NiD3D10PixelShader* program) {
  m_spPixelShader = program;
  m_bConstantMapsResolved = false;
  // The register layout belongs to the pixel program, so the texture and sampler maps must be
  // rebuilt as well.
  m_bBindingMapsValid = false;
}

// Grows the array on demand and leaves null gaps: index 3 on an empty array makes four entries, 0
// to 2 null. Readers therefore test each entry. The sum is done in size_t so that the largest
// 32-bit index does not wrap to 0.
void NiD3D10ShaderPass::SetMap(MapArray& maps, uint32_t index, NiD3D10ShaderConstantMap* map) {
  if (index >= maps.size()) maps.resize(size_t(index) + 1);
  maps[index] = map;
}

void NiD3D10ShaderPass::SetVertexConstantMap(uint32_t index, NiD3D10ShaderConstantMap* map) {
  SetMap(m_kVertexMaps, index, map);
  m_bConstantMapsResolved = false;
}

void NiD3D10ShaderPass::SetGeometryConstantMap(uint32_t index, NiD3D10ShaderConstantMap* map) {
  SetMap(m_kGeometryMaps, index, map);
  m_bConstantMapsResolved = false;
}

void NiD3D10ShaderPass::SetPixelConstantMap(uint32_t index, NiD3D10ShaderConstantMap* map) {
  SetMap(m_kPixelMaps, index, map);
  m_bConstantMapsResolved = false;
}

NiD3D10ShaderConstantMap* NiD3D10ShaderPass::GetVertexConstantMap(uint32_t index) const {
  return index < m_kVertexMaps.size() ? m_kVertexMaps[index].Get() : nullptr;
}

NiD3D10ShaderConstantMap* NiD3D10ShaderPass::GetGeometryConstantMap(uint32_t index) const {
  return index < m_kGeometryMaps.size() ? m_kGeometryMaps[index].Get() : nullptr;
}

NiD3D10ShaderConstantMap* NiD3D10ShaderPass::GetPixelConstantMap(uint32_t index) const {
  return index < m_kPixelMaps.size() ? m_kPixelMaps[index].Get() : nullptr;
}

// ---- Textures and their names -----------------------------------------------

void NiD3D10ShaderPass::SetVertexTexture(uint32_t slot, NiTexture* texture) {
  if (slot < SLOTS) m_aspVertexTextures[slot] = texture;
}

void NiD3D10ShaderPass::SetGeometryTexture(uint32_t slot, NiTexture* texture) {
  if (slot < SLOTS) m_aspGeometryTextures[slot] = texture;
}

void NiD3D10ShaderPass::SetPixelTexture(uint32_t slot, NiTexture* texture) {
  if (slot < SLOTS) m_aspPixelTextures[slot] = texture;
}

NiTexture* NiD3D10ShaderPass::GetPixelTexture(uint32_t slot) const {
  return slot < SLOTS ? m_aspPixelTextures[slot].Get() : nullptr;
}

// Describes a slot without binding a texture; SetPixelTexture does that. The count becomes one
// past the highest slot described, so slot 5 on a reset pass gives a count of 6 and leaves 0 to 4
// with empty names. Flags and map index share one word by OR, so their bits must not overlap if
// they are to be told apart later.
bool NiD3D10ShaderPass::SetTexture(uint32_t slot, const char* name, uint32_t flags,
                                   uint32_t mapIndex, uint16_t value) {
  if (slot >= SLOTS) return false;
  if (slot + 1 > m_uiTextureCount) m_uiTextureCount = slot + 1;
  m_akTextureNames[slot] = name ? NiFixedString(name) : NiFixedString("");
  m_auiTextureFlags[slot] = flags | mapIndex;
  m_ausTextureValues[slot] = value;
  m_bBindingMapsValid = false;
  return true;
}

bool NiD3D10ShaderPass::SetSamplerName(uint32_t slot, const char* name) {
  if (slot >= SLOTS) return false;
  if (slot + 1 > m_uiSamplerCount) m_uiSamplerCount = slot + 1;
  m_akSamplerNames[slot] = name ? NiFixedString(name) : NiFixedString("");
  // A new name can send a register elsewhere.
  m_bBindingMapsValid = false;
  return true;
}

// Only the count moves. The new slot still has the empty name and zero flags from ResetTextures,
// because SetTexture lifts the count past each slot it writes.
uint32_t NiD3D10ShaderPass::AllocateTextureSlot() {
  if (m_uiTextureCount > SLOTS - 1) return 0xFFFFFFFFu;
  return m_uiTextureCount++;
}

uint32_t NiD3D10ShaderPass::GetTextureFlags(uint32_t slot) const {
  return slot < m_uiTextureCount ? m_auiTextureFlags[slot] : 0;
}

uint16_t NiD3D10ShaderPass::GetTextureValue(uint32_t slot) const {
  return slot < m_uiTextureCount ? m_ausTextureValues[slot] : 0;
}

// Clears the descriptions but not the textures set on the three stages. The zeros in the texture
// map are placeholders that would send each register to slot 0; BuildBindingMaps overwrites them,
// which is why the valid flag is cleared.
void NiD3D10ShaderPass::ResetTextures() {
  m_uiTextureCount = m_uiSamplerCount = 0;
  const NiFixedString empty("");
  for (uint32_t i = 0; i < SLOTS; ++i) {
    m_aucTextureMap[i] = 0;
    m_aucSamplerMap[i] = uint8_t(i);
    m_auiTextureFlags[i] = 0;
    m_ausTextureValues[i] = 0;
    m_akTextureNames[i] = empty;
    m_akSamplerNames[i] = empty;
  }
  m_bBindingMapsValid = false;
}

// Starts with no texture on any register and each sampler register on its own slot, then lets the
// reflection override. Without a pixel program or its reflection those defaults stand. A sampler
// that is reflected but not named here becomes UNBOUND instead of keeping its own slot.
bool NiD3D10ShaderPass::BuildBindingMaps() {
  for (uint32_t i = 0; i < SLOTS; ++i) {
    m_aucTextureMap[i] = UNBOUND;
    m_aucSamplerMap[i] = uint8_t(i);
  }
  const rt::ShaderReflection* reflection =
      m_spPixelShader ? m_spPixelShader->GetShaderReflection().get() : nullptr;
  if (reflection) {
    for (const rt::BoundResourceDesc& r : reflection->resources) {
      if (r.kind == rt::BoundKind::kConstantBuffer) continue;
      const bool sampler = r.kind == rt::BoundKind::kSampler;
      const uint8_t slot = sampler ? FindName(m_akSamplerNames, m_uiSamplerCount, r.name)
                                   : FindName(m_akTextureNames, m_uiTextureCount, r.name);
      uint8_t* map = sampler ? m_aucSamplerMap : m_aucTextureMap;
      // An array binding sends all its registers to the one slot found: bind point 3 with count 2
      // and a match in slot 1 sets map[3] and map[4] to 1. Registers from 16 up are dropped to
      // stay inside the map.
      for (uint32_t j = 0; j < r.bindCount && r.bindPoint + j < SLOTS; ++j)
        map[r.bindPoint + j] = slot;
    }
  }
  m_bBindingMapsValid = true;
  return true;
}

// ---- Applying the pass ----------------------------------------------------------

uint32_t NiD3D10ShaderPass::ApplyShaders(const DrawArgs&) {
  NiD3D10DeviceState* state = DeviceState();
  if (!state) return 0;
  static const std::shared_ptr<rt::Shader> none;
  state->SetShader(rt::ShaderStage::kVertex,
                   m_spVertexShader ? m_spVertexShader->GetShader() : none);
  state->SetShader(rt::ShaderStage::kGeometry,
                   m_spGeometryShader ? m_spGeometryShader->GetShader() : none);
  state->SetShader(rt::ShaderStage::kPixel, m_spPixelShader ? m_spPixelShader->GetShader() : none);
  return 0;
}

// Each map is resolved against the reflection of its own stage's program. Stages with no program
// or no reflection are passed over, yet the flag is still set, so the next attempt waits until a
// program or map setter clears it.
void NiD3D10ShaderPass::ResolveConstantBuffers() {
  const std::pair<NiD3D10ShaderProgram*, MapArray*> stages[] = {
      {m_spVertexShader, &m_kVertexMaps},
      {m_spGeometryShader, &m_kGeometryMaps},
      {m_spPixelShader, &m_kPixelMaps}};
  for (const auto& [program, maps] : stages) {
    const rt::ShaderReflection* reflection =
        program ? program->GetShaderReflection().get() : nullptr;
    if (!reflection) continue;
    for (NiD3D10ShaderConstantMapPtr& map : *maps)
      if (map) map->ResolveBuffer(reflection);
  }
  m_bConstantMapsResolved = true;
}

// Buffers are filled before they are bound, and the bits returned by each UpdateBuffer are ORed
// into the result. With no renderer the maps are still updated but nothing is bound. Maps on a
// stage without a program are neither updated nor bound.
uint32_t NiD3D10ShaderPass::ApplyConstantBuffers(const DrawArgs& args) {
  if (!m_bConstantMapsResolved) ResolveConstantBuffers();
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  NiD3D10ConstantBufferBindings* bindings =
      renderer ? renderer->GetConstantBufferBindings() : nullptr;
  uint32_t result = 0;
  const std::pair<NiD3D10ShaderProgram*, MapArray*> stages[] = {
      {m_spVertexShader, &m_kVertexMaps},
      {m_spGeometryShader, &m_kGeometryMaps},
      {m_spPixelShader, &m_kPixelMaps}};
  for (const auto& [program, maps] : stages) {
    if (!program) continue;
    for (NiD3D10ShaderConstantMapPtr& map : *maps) {
      if (!map) continue;
      result |= map->UpdateBuffer(args);
      NiD3D10ConstantBuffer* cb = map->GetConstantBuffer();
      if (bindings && cb)
        bindings->SetConstantBuffer(
            program, cb->GetDataStream(), cb->GetSlotIndex(),
            map->GetBufferName().Exists() ? map->GetBufferName().c_str() : nullptr);
    }
  }
  return result;
}

// Vertex and geometry textures go to the register of the same number. Pixel textures pass through
// the texture map: if entry 3 holds 1, register 3 gets pixel texture 1. Unmapped registers get a
// null view, and a stage without a program is cleared.
uint32_t NiD3D10ShaderPass::ApplyTextures(const DrawArgs&) {
  NiD3D10DeviceState* state = DeviceState();
  if (!state) return 0;
  if (m_spVertexShader)
    SetTextures(state, rt::ShaderStage::kVertex, m_aspVertexTextures);
  else
    state->ClearShaderResources(rt::ShaderStage::kVertex);
  if (m_spGeometryShader)
    SetTextures(state, rt::ShaderStage::kGeometry, m_aspGeometryTextures);
  else
    state->ClearShaderResources(rt::ShaderStage::kGeometry);
  if (m_spPixelShader) {
    NiTexturePtr bound[SLOTS];
    for (uint32_t i = 0; i < SLOTS; ++i)
      if (m_aucTextureMap[i] != UNBOUND && m_aucTextureMap[i] < SLOTS)
        bound[i] = m_aspPixelTextures[m_aucTextureMap[i]];
    SetTextures(state, rt::ShaderStage::kPixel, bound);
  } else {
    state->ClearShaderResources(rt::ShaderStage::kPixel);
  }
  return 0;
}

uint32_t NiD3D10ShaderPass::ApplyRenderState(const DrawArgs& args) {
  if (!m_bBindingMapsValid) BuildBindingMaps();
  if (m_spRenderStateGroup) {
    // The remap has to be on the group before the manager applies it, or the group would go out
    // with whatever remap it held before.
    m_spRenderStateGroup->SetSamplerRemap(1, m_aucSamplerMap);
    NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
    if (NiD3D10RenderStateManager* states = renderer ? renderer->GetRenderStateManager() : nullptr)
      states->ApplyRenderStateGroup(m_spRenderStateGroup);
  }
  return ApplyTextures(args);
}
