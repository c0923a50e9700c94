/*
 * Owns the dynamic shadow state: techniques, shadow generators, click generators, and 2D and cube
 * shadow maps under one memory budget. Initialize builds the single manager, and SetShaderVersions
 * then decides whether shadows are supported. Each map stays in its "all" list from creation to
 * destruction, and in the matching "available" list only while no generator has taken it. A frame
 * runs through GenerateRenderClicks, which recycles the old list nodes and hands the active
 * generators to the active click generator. The validator then decides, click by click, whether a
 * map needs drawing.
 */
#include "engine/core/ni_shadow_manager.h"

#include <algorithm>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_shadow_click_generator.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiClassRecord NiShadowClickValidator::ms_RTTI("NiShadowClickValidator",
                                              &NiRenderClickValidator::ms_RTTI);
NiShadowManager* NiShadowManager::ms_pkManager = nullptr;

// --- Shadow-map records ---------------------------------------------------------------

void NiShadowMap::SetGenerator(NiShadowGenerator* generator) {
  // The validator reaches the light through the click's generator, so a cube map must pass it to
  // every face. Faces not made yet are skipped.
  for (uint32_t i = 0; i < GetClickCount(); ++i)
    if (m_aspClicks[i]) m_aspClicks[i]->SetGenerator(generator);
}

// Empties all six slots whatever the type. With the flags at 0 the record counts as a 2D map
// afterwards, so code that picks a pool by IsCubeMap must not rely on it after this.
void NiShadowMap::Clear() {
  for (auto& click : m_aspClicks) click = nullptr;
  m_spTexture = nullptr;
  m_usFlags = 0;
}

// The bit is OR-ed in so that other flags on the click, such as FORCE_RENDER, survive.
void NiShadowMap::MarkNeedsRendering() {
  for (uint32_t i = 0; i < GetClickCount(); ++i)
    if (NiShadowRenderClick* c = m_aspClicks[i])
      c->SetShadowFlags(uint8_t(c->GetShadowFlags() | NiShadowRenderClick::RENDER_PENDING));
}

// One pending face is enough to make a whole cube map count as pending.
bool NiShadowMap::NeedsRendering() const {
  for (uint32_t i = 0; i < GetClickCount(); ++i)
    if (const NiShadowRenderClick* c = m_aspClicks[i])
      if (c->GetShadowFlags() & NiShadowRenderClick::RENDER_PENDING) return true;
  return false;
}

// --- Validator ----------------------------------------------------------------------

bool NiShadowClickValidator::ValidateClick(NiRenderClick* click, uint32_t) {
  // The validator may be given clicks of other classes. Those are let through untouched, so the
  // cast happens only after the class record has been checked.
  auto* shadow = click && click->GetClassRecord()->IsKindOf(&NiShadowRenderClick::ms_RTTI)
                     ? static_cast<NiShadowRenderClick*>(click)
                     : nullptr;
  if (!shadow) return true;
  const uint8_t flags = shadow->GetShadowFlags();
  // Without a camera or a culler visibility cannot be tested, so the click draws rather than risk
  // a stale shadow. A forced click skips the test as well.
  if ((flags & NiShadowRenderClick::FORCE_RENDER) || !m_spCamera || !m_spCuller) {
    shadow->SetShadowFlags(uint8_t(flags | NiShadowRenderClick::RENDER_PENDING));
    return true;
  }
  // The chain runs from click to generator to light. If either link is missing there is nothing to
  // cast a shadow, and the click is refused.
  NiShadowGenerator* generator = shadow->GetGenerator();
  NiDynamicEffect* light = generator ? generator->GetAssignedDynamicEffect() : nullptr;
  if (!light) return false;
  // The array is a member reused between calls, so results of the previous click must go before
  // the count below means anything.
  m_kVisible.RemoveAll();
  // The nodes the light affects are culled one by one against the scene camera, not the light's
  // own camera. The first node that leaves anything visible settles the answer, so the remaining
  // nodes are not culled.
  for (NiNode* node : light->GetAffectedNodeList()) {
    m_spCuller->Process(m_spCamera, node, &m_kVisible);
    if (m_kVisible.GetCount() > 0) {
      shadow->SetShadowFlags(
          uint8_t(shadow->GetShadowFlags() | NiShadowRenderClick::RENDER_PENDING));
      return true;
    }
  }
  // Nothing the light touches is in view. The pending bit is left as it was, so a map marked
  // earlier still draws once its light's nodes come into view.
  return false;
}

// --- Start-up and shutdown ----------------------------------------------------------

NiShadowManager::WriteMaterialFactory NiShadowManager::ms_pfnWriteMaterialFactory = nullptr;

// The write materials are fetched once, here, so the material library has to set its factory
// before Initialize is called. The factory pointer is static for that reason: it can be set while
// no manager exists.
NiShadowManager::NiShadowManager() : m_spValidator(new NiShadowClickValidator) {
  // Found under their class names, else made by the material library:
  // directional, spot, point. Without the library there are none.
  auto make = [](const char* className, uint32_t kind) -> NiMaterial* {
    if (NiMaterial* m = NiMaterial::FindByName(className)) return m;
    return ms_pfnWriteMaterialFactory ? ms_pfnWriteMaterialFactory(kind) : nullptr;
  };
  m_aspWriteMaterials[NiShadowTechnique::DIRECTIONAL] =
      make("NiDirectionalShadowWriteMaterial", NiShadowTechnique::DIRECTIONAL);
  m_aspWriteMaterials[NiShadowTechnique::SPOT] =
      make("NiSpotShadowWriteMaterial", NiShadowTechnique::SPOT);
  m_aspWriteMaterials[NiShadowTechnique::POINT] =
      make("NiPointShadowWriteMaterial", NiShadowTechnique::POINT);
  // A processor is made for each light kind even when its material is null, so
  // GetMaterialSwapProcessor gives one for kinds 0 to 2 until a caller replaces it.
  for (uint32_t i = 0; i < 3; ++i)
    m_aspSwapProcessors[i] = new NiMaterialSwapProcessor(m_aspWriteMaterials[i]);
}

NiShadowManager::~NiShadowManager() {
  // Generators outlive the manager (their lights hold them); they let go of
  // their maps before the maps go.
  const GeneratorList all = m_kGenerators;
  // A copy is walked, so the loop stays valid if a generator's release changes m_kGenerators.
  for (NiShadowGenerator* g : all) {
    g->ReleaseShadowMaps();
    // The techniques go with the manager.
    g->SetShadowTechnique(nullptr);
  }
  m_kActiveGenerators.clear();
  m_kGenerators.clear();
  m_kClicks.clear();
  m_kSpareClicks.clear();
  while (!m_kAllMaps.empty()) DestroyShadowMap(m_kAllMaps.front());
  while (!m_kAllCubeMaps.empty()) DestroyShadowMap(m_kAllCubeMaps.front());
  // The known table owns the techniques. The active table holds the same pointers, so it is only
  // cleared; deleting through both would free each technique twice.
  for (NiShadowTechnique*& t : m_apkKnownTechniques) delete t, t = nullptr;
  for (NiShadowTechnique*& t : m_apkActiveTechniques) t = nullptr;
  m_kClickGenerators.clear();
  for (auto& p : m_aspSwapProcessors) p = nullptr;
  for (auto& m : m_aspWriteMaterials) m = nullptr;
}

// A second call does nothing and reports success. Shadows start out unsupported, and
// SetShaderVersions must be called with high enough versions before that changes.
bool NiShadowManager::Initialize() {
  if (ms_pkManager) return true;
  ms_pkManager = new NiShadowManager;
  auto make = [](bool vsm, const char* name, const char* readDir, const char* readPoint,
                 const char* readSpot, const char* writeDir, const char* writePoint,
                 const char* writeSpot) -> NiShadowTechnique* {
    if (vsm)
      return new NiVSMShadowTechnique(name, readDir, readPoint, readSpot, writeDir, writePoint,
                                      writeSpot, true, false);
    return new NiShadowTechnique(name, readDir, readPoint, readSpot, writeDir, writePoint,
                                 writeSpot, true, false);
  };
  NiShadowTechnique* standard =
      make(false, "NiStandardShadowTechnique", "ShadowMap", "ShadowCubeMap", "SpotShadowMap",
           "WriteDepthToColor", "WriteDepthToColor", "WriteDepthToColor");
  NiShadowTechnique* pcf =
      make(false, "NiPCFShadowTechnique", "PCFShadowMap", "ShadowCubeMap", "SpotPCFShadowMap",
           "WriteDepthToColor", "WriteDepthToColor", "WriteDepthToColor");
  NiShadowTechnique* vsm =
      make(true, "NiVSMShadowTechnique", "VSMShadowMap", "ShadowCubeMap", "SpotVSMShadowMap",
           "WriteVSMDepthToColor", "WriteDepthToColor", "WriteVSMDepthToColor");
  vsm->SetTextureFormatPrefs({13, 3, 2});
  // Two rows of three values, unpacked by i / 3 and i % 3. Index 4, for example, sets row 1,
  // column 1 to 0.96.
  const float vsmBias[6] = {0.0f, 0.98f, 0.0f, 0.0001f, 0.96f, 0.0001f};
  for (uint32_t i = 0; i < 6; ++i) vsm->SetDefaultDepthBias(i / 3, i % 3, vsmBias[i]);
  NiShadowTechnique* techniques[3] = {standard, pcf, vsm};
  // Each technique takes the same number as slot and ID: 0 standard, 1 PCF, 2 VSM. Registration
  // takes ownership only when it succeeds, so a refused technique is deleted here.
  for (uint16_t i = 0; i < 3; ++i)
    if (!ms_pkManager->RegisterShadowTechnique(techniques[i], i, i)) delete techniques[i];
  // The click generator has to be added before it can be made active, because activation looks it
  // up by name.
  ms_pkManager->AddShadowClickGenerator(new NiDefaultShadowClickGenerator);
  ms_pkManager->SetActiveShadowClickGenerator("NiDefaultShadowClickGenerator");
  NiStream::RegisterLoader("NiShadowGenerator", &NiShadowGenerator::CreateObject);
  return true;
}

void NiShadowManager::Shutdown() {
  if (!ms_pkManager) return;
  NiStream::UnregisterLoader("NiShadowGenerator");
  NiShadowManager* manager = ms_pkManager;
  // The global pointer is cleared before the delete, so code that asks for the manager while the
  // destructor runs gets null instead of a half-destroyed object.
  ms_pkManager = nullptr;
  delete manager;
}

// --- Techniques and click generators ---------------------------------------------------

bool NiShadowManager::RegisterShadowTechnique(NiShadowTechnique* technique, uint16_t slot,
                                              uint16_t id) {
  // Slots run from 0 to 3 and IDs from 0 to 15. Both must be free: a taken slot or ID is refused,
  // never replaced, and on refusal the caller still owns the technique.
  if (!technique || slot >= MAX_ACTIVE_TECHNIQUES || id >= MAX_KNOWN_TECHNIQUES) return false;
  if (m_apkActiveTechniques[slot] || m_apkKnownTechniques[id]) return false;
  m_apkActiveTechniques[slot] = technique;
  m_apkKnownTechniques[id] = technique;
  technique->SetActiveTechniqueSlot(slot);
  technique->SetTechniqueID(id);
  return true;
}

NiShadowTechnique* NiShadowManager::GetActiveShadowTechnique(const NiFixedString& name) const {
  for (NiShadowTechnique* t : m_apkActiveTechniques)
    if (t && t->GetName() == name) return t;
  return nullptr;
}

NiShadowTechnique* NiShadowManager::GetKnownShadowTechnique(const NiFixedString& name) const {
  for (NiShadowTechnique* t : m_apkKnownTechniques)
    if (t && t->GetName() == name) return t;
  return nullptr;
}

// Names are the lookup key for SetActiveShadowClickGenerator, so a second generator with a name
// already in the list is refused.
bool NiShadowManager::AddShadowClickGenerator(NiShadowClickGenerator* generator) {
  if (!generator) return false;
  for (const auto& g : m_kClickGenerators)
    if (g->GetName() == generator->GetName()) return false;
  m_kClickGenerators.emplace_back(generator);
  return true;
}

// An unknown name returns false and leaves the earlier choice in force.
bool NiShadowManager::SetActiveShadowClickGenerator(const NiFixedString& name) {
  for (size_t i = 0; i < m_kClickGenerators.size(); ++i) {
    if (m_kClickGenerators[i]->GetName() != name) continue;
    // An index is enough to remember the choice, because the vector only grows until the manager
    // is destroyed.
    m_iActiveClickGenerator = int32_t(i);
    NiShadowClickGenerator* active = m_kClickGenerators[i];
    // Shadow generators added before the switch were prepared for another click generator or for
    // none. They are all prepared again before the active list is reorganized from them.
    active->PrepareShadowGenerators(m_kGenerators);
    active->ReorganizeActiveShadowGenerators(m_kActiveGenerators, m_kGenerators);
    return true;
  }
  return false;
}

NiShadowClickGenerator* NiShadowManager::GetActiveShadowClickGenerator() const {
  return m_iActiveClickGenerator >= 0 ? m_kClickGenerators[size_t(m_iActiveClickGenerator)].Get()
                                      : nullptr;
}

// --- Shadow generators -----------------------------------------------------------------

void NiShadowManager::AddShadowGenerator(NiShadowGenerator* generator) {
  if (!generator) return;
  if (std::find(m_kGenerators.begin(), m_kGenerators.end(), generator) != m_kGenerators.end())
    return;
  // Links the light back to its generator, whether or not the generator becomes active.
  if (NiDynamicEffect* effect = generator->GetAssignedDynamicEffect())
    effect->SetShadowGenerator(generator);
  m_kGenerators.push_back(generator);
  // The ACTIVE bit and the active list must agree. A generator that arrives with the bit set joins
  // only if there is room and its light exists and is switched on; otherwise the bit is cleared.
  // With the default limit of 8, a ninth is still kept in m_kGenerators, but inactive.
  if (generator->GetActive()) {
    NiDynamicEffect* effect = generator->GetAssignedDynamicEffect();
    if (m_kActiveGenerators.size() < m_uiMaxActiveGenerators && effect && effect->GetSwitch())
      m_kActiveGenerators.push_back(generator);
    else
      generator->SetBit(NiShadowGenerator::ACTIVE, false);
  }
  generator->SetActive(generator->GetActive(), false, true);  // the type follows the bit
  if (NiShadowClickGenerator* clicks = GetActiveShadowClickGenerator())
    clicks->PrepareShadowGenerator(generator);
}

void NiShadowManager::RemoveShadowGenerator(NiShadowGenerator* generator) {
  auto at = std::find(m_kGenerators.begin(), m_kGenerators.end(), generator);
  if (at == m_kGenerators.end()) return;
  m_kGenerators.erase(at);  // first, so releasing the maps does not come back here
  generator->ReleaseShadowMaps();
  m_kActiveGenerators.remove(generator);
}

// Changes only the active list; the generator's own ACTIVE bit is left to the caller. Switching
// off succeeds even for one not listed, and switching on fails only when the list is full.
bool NiShadowManager::ActivateShadowGenerator(NiShadowGenerator* generator, bool on) {
  const bool listed = std::find(m_kActiveGenerators.begin(), m_kActiveGenerators.end(),
                                generator) != m_kActiveGenerators.end();
  if (!on) {
    m_kActiveGenerators.remove(generator);
    return true;
  }
  if (listed) return true;
  if (m_kActiveGenerators.size() >= m_uiMaxActiveGenerators) return false;
  m_kActiveGenerators.push_back(generator);
  return true;
}

void NiShadowManager::SetMaxActiveShadowGenerators(uint32_t n) {
  // Surplus generators are dropped from the back of the list. With ten active and n = 8, the last
  // two go and the order of the others is kept.
  while (m_kActiveGenerators.size() > n) {
    NiShadowGenerator* last = m_kActiveGenerators.back();
    last->SetActive(false, true, false);
    // One that has lost its light cannot switch itself off: take it off here.
    if (!m_kActiveGenerators.empty() && m_kActiveGenerators.back() == last) {
      m_kActiveGenerators.pop_back();
      last->SetBit(NiShadowGenerator::ACTIVE, false);
      last->ReleaseShadowMaps();
    }
  }
  m_uiMaxActiveGenerators = n;
}

void NiShadowManager::SetActive(bool on, bool flag) {
  // Switching on is refused without shader support, but switching off always goes through, which
  // SetShaderVersions relies on.
  if (on == m_bActive || (on && !m_bSupported)) return;
  m_bActive = on;
  // Walks a copy, so generators may change the manager's list while they switch.
  const GeneratorList all = m_kGenerators;
  for (NiShadowGenerator* g : all) g->SetActive(on, true, flag);
}

bool NiShadowManager::SetShaderVersions(uint32_t pixelMajor, uint32_t, uint32_t, uint32_t,
                                        uint32_t vertexMajor, uint32_t) {
  // Pixel and vertex shaders must both be at major version 2 or higher; 3 and 1 together fail.
  // Failure also switches shadows off, and a later success does not switch them back on: that
  // takes a call to SetActive.
  m_bSupported = pixelMajor >= 2 && vertexMajor >= 2;
  if (!m_bSupported) SetActive(false);
  return m_bSupported;
}

void NiShadowManager::SetSceneCamera(NiCamera* camera) {
  m_spSceneCamera = camera;
  m_spValidator->SetCamera(camera);
}

void NiShadowManager::SetCullingProcess(NiCullingProcess* process) {
  m_spCuller = process;
  m_spValidator->SetCullingProcess(process);
  // Views of existing maps were given the old culler when they were made, so each must be told of
  // the new one. The cast expects the click's first view to be a Ni3DRenderView, as the request
  // methods append it; a factory's click should therefore arrive without views of its own.
  for (const MapList* list : {&m_kAllMaps, &m_kAllCubeMaps})
    for (NiShadowMap* map : *list)
      for (uint32_t i = 0; i < map->GetClickCount(); ++i) {
        NiShadowRenderClick* click = map->GetClick(i);
        auto* view =
            click ? static_cast<Ni3DRenderView*>(click->GetRenderViews().GetAt(0)) : nullptr;
        if (view) view->SetCullingProcess(process);
      }
}

NiShadowManager::ClickList& NiShadowManager::GenerateRenderClicks() {
  // Drops the references to last frame's clicks before their nodes are stored, so the spare list
  // does not keep old clicks alive.
  for (NiRenderClickPtr& click : m_kClicks) click = nullptr;
  // Splicing moves the nodes without freeing or allocating. While shadows are inactive the
  // returned list is simply empty.
  m_kSpareClicks.splice(m_kSpareClicks.end(), m_kClicks);
  if (m_bActive)
    if (NiShadowClickGenerator* clicks = GetActiveShadowClickGenerator())
      clicks->GenerateRenderClicks(m_kActiveGenerators);
  return m_kClicks;
}

void NiShadowManager::AddRenderClick(NiRenderClick* click, bool atFront) {
  // Guarantees one spare node, so the splice below always has something to move. Only a frame with
  // more clicks than any before it allocates here.
  if (m_kSpareClicks.empty()) m_kSpareClicks.emplace_back();
  m_kClicks.splice(atFront ? m_kClicks.begin() : m_kClicks.end(), m_kSpareClicks,
                   m_kSpareClicks.begin());
  (atFront ? m_kClicks.front() : m_kClicks.back()) = click;
}

void NiShadowManager::RefreshAfterDeviceReset() {
  for (NiShadowGenerator* g : m_kActiveGenerators)
    if (g->GetFlags() & NiShadowGenerator::ACTIVE) g->MarkShadowMapsDirty();
}

// --- Shadow maps -----------------------------------------------------------------------

uint32_t NiShadowManager::ShadowTextureSize(uint32_t width, uint32_t height, uint32_t faces,
                                            const NiTexture::FormatPrefs& prefs) {
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  uint64_t pixels = uint64_t(width) * height * faces;
  uint64_t bytes;
  switch (prefs.m_ePixelLayout) {
    case 0:
    case 7:
      bytes = pixels;
      break;
    case 1:
    case 8:
      bytes = pixels * 2;
      break;
    case 5:
      // Half a byte per pixel, so 1024 x 1024 takes 524288 bytes.
      bytes = pixels / 2;
      break;
    case 11:
    case 13:
      bytes = pixels * 8;
      break;
    case 14:
      bytes = pixels * 16;
      break;
    default:
      bytes = pixels * 4;
  }
  // A full mip chain adds a quarter, a sixteenth and so on, which sums to about a third. 4194304
  // bytes become 5592405.
  if (prefs.m_eMipMapped != 0) bytes = bytes * 4 / 3;
  // Clamped rather than wrapped, so an enormous map cannot pass the budget check by looking small.
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}

// Looks through every existing map, in use or not, for a depth buffer that fits the given colour
// buffer. Sharing one saves memory; depth buffers are not counted in the budget, which covers only
// the colour textures.
NiDepthStencilBuffer* NiShadowManager::FindCompatibleDepthBuffer(Ni2DBuffer* buffer) const {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) return nullptr;
  for (const MapList* list : {&m_kAllMaps, &m_kAllCubeMaps})
    for (NiShadowMap* map : *list)
      for (uint32_t i = 0; i < map->GetClickCount(); ++i) {
        NiShadowRenderClick* click = map->GetClick(i);
        NiRenderTargetGroup* group = click ? click->GetRenderTargetGroup() : nullptr;
        NiDepthStencilBuffer* depth = group ? group->GetDepthStencilBuffer() : nullptr;
        if (depth && renderer->IsDepthBufferCompatible(buffer, depth)) return depth;
      }
  return nullptr;
}

// Makes a new map and never reuses one; FindAvailableShadowMap does that. The result is listed as
// available, so the caller must take it with TakeShadowMap, or a later purge may destroy it.
// Returns null if the budget, the renderer or any part of the map fails.
NiShadowMap* NiShadowManager::RequestShadowMap(uint32_t width, uint32_t height,
                                               const NiTexture::FormatPrefs& prefs,
                                               uint32_t clampCode, uint32_t filterCode) {
  width = std::min(width, MAX_MAP_SIDE);
  height = std::min(height, MAX_MAP_SIDE);
  const uint32_t size = ShadowTextureSize(width, height, 1, prefs);
  // The sum is made in 64 bits so it cannot wrap. At 4 bytes per pixel a 1024 x 1024 map is
  // 4194304 bytes, so sixteen fill the default budget exactly and the seventeenth triggers a
  // purge.
  if (uint64_t(m_uiMemoryUsed) + size > m_uiBudget) {
    // The callback may be a game's own, so its result is ignored and the budget is checked again.
    // Passing false for force means active generators keep their maps.
    m_pfnPurge(size, m_kActiveGenerators, m_kAvailableMaps, m_kAvailableCubeMaps, false);
    if (uint64_t(m_uiMemoryUsed) + size > m_uiBudget) return nullptr;
  }
  NiRenderer* renderer = NiRenderer::GetRenderer();
  NiRenderedTexturePtr texture =
      renderer ? NiRenderedTexture::Create(width, height, renderer, prefs, 256) : nullptr;
  if (!texture) return nullptr;
  NiPointer<NiShadowRenderClick> click = CreateClick();
  if (!click) return nullptr;
  click->SetClearFlags(7);
  click->SetValidator(m_spValidator);
  auto* view = new Ni3DRenderView(new NiCamera, m_spCuller);
  view->SetAlwaysUseCameraViewport(true);
  click->AppendRenderView(view);
  NiDepthStencilBufferPtr depth = FindCompatibleDepthBuffer(texture->GetBuffer());
  // Shares the depth buffer found above, or else has the group created without one being passed
  // in.
  NiRenderTargetGroup* group =
      depth ? NiRenderTargetGroup::Create(texture->GetBuffer(), renderer, depth.Get())
            : NiRenderTargetGroup::Create(texture->GetBuffer(), renderer, false, true);
  if (!group) return nullptr;
  click->SetRenderTargetGroup(group);
  // The record is made last, so the earlier failure returns have no map to delete or unlist.
  auto* map = new NiShadowMap;
  map->m_spTexture = texture.Get();
  map->m_aspClicks[0] = click;
  // Packs both codes beside the type, which is 0 for a 2D map. Clamp 2 and filter 3 give 0x2300.
  // The masks cut off clamp codes above 3 and filter codes above 15.
  map->m_usFlags = uint16_t(((clampCode << NiShadowMap::CLAMP_SHIFT) & NiShadowMap::CLAMP_MASK) |
                            ((filterCode << NiShadowMap::FILTER_SHIFT) & NiShadowMap::FILTER_MASK));
  map->m_uiByteSize = size;
  m_kAllMaps.push_back(map);
  m_kAvailableMaps.push_back(map);
  m_uiMemoryUsed += size;
  return map;
}

NiShadowMap* NiShadowManager::RequestShadowCubeMap(uint32_t size,
                                                   const NiTexture::FormatPrefs& prefs,
                                                   uint32_t clampCode, uint32_t filterCode) {
  size = std::min(size, MAX_MAP_SIDE);
  const uint32_t bytes = ShadowTextureSize(size, size, NiShadowMap::CUBE_FACES, prefs);
  if (uint64_t(m_uiMemoryUsed) + bytes > m_uiBudget) {
    m_pfnPurge(bytes, m_kActiveGenerators, m_kAvailableMaps, m_kAvailableCubeMaps, false);
    if (uint64_t(m_uiMemoryUsed) + bytes > m_uiBudget) return nullptr;
  }
  auto* map = new NiShadowMap;
  // Listed while it is made, so later faces share the first face's depth.
  m_kAllCubeMaps.push_back(map);
  // Set-up clears the record on failure, type flag included, so it is taken off the cube list by
  // name here instead of through DestroyShadowMap, which would look in the 2D list. No memory has
  // been counted yet.
  if (!SetUpCubeMap(map, size, NiRenderer::GetRenderer(), prefs, clampCode, filterCode)) {
    m_kAllCubeMaps.remove(map);
    delete map;
    return nullptr;
  }
  map->m_uiByteSize = bytes;
  m_kAvailableCubeMaps.push_back(map);
  m_uiMemoryUsed += bytes;
  return map;
}

bool NiShadowManager::SetUpCubeMap(NiShadowMap* map, uint32_t size, NiRenderer* renderer,
                                   const NiTexture::FormatPrefs& prefs, uint32_t clampCode,
                                   uint32_t filterCode) {
  map->Clear();
  // The type must be set before the faces are made: GetClickCount then returns 6, and the depth
  // search can see the faces already finished.
  map->m_usFlags = NiShadowMap::TYPE_CUBE;
  NiRenderedCubeMap* cube = NiRenderedCubeMap::Create(size, renderer, prefs);
  map->m_spTexture = cube;
  if (!cube) {
    map->Clear();
    return false;
  }
  for (uint32_t face = 0; face < NiShadowMap::CUBE_FACES; ++face) {
    NiPointer<NiShadowRenderClick> click = CreateClick();
    if (!click) {
      map->Clear();
      return false;
    }
    click->SetClearFlags(7);
    click->SetValidator(m_spValidator);
    auto* view = new Ni3DRenderView(new NiCamera, m_spCuller);
    view->SetAlwaysUseCameraViewport(true);
    click->AppendRenderView(view);
    Ni2DBuffer* buffer = cube->GetFaceBuffer(face);
    // The map is already in the cube list, so from the second face on this can find the first
    // face's depth buffer.
    NiDepthStencilBufferPtr depth = buffer ? FindCompatibleDepthBuffer(buffer) : nullptr;
    NiRenderTargetGroup* group = !buffer ? nullptr
                                 : depth
                                     ? NiRenderTargetGroup::Create(buffer, renderer, depth.Get())
                                     : NiRenderTargetGroup::Create(buffer, renderer, false, true);
    if (!group) {
      map->Clear();
      return false;
    }
    click->SetRenderTargetGroup(group);
    map->m_aspClicks[face] = click;
  }
  // Same packing as for a 2D map with the cube type added: clamp 2 and filter 3 give 0x2301.
  map->m_usFlags = uint16_t(NiShadowMap::TYPE_CUBE |
                            ((clampCode << NiShadowMap::CLAMP_SHIFT) & NiShadowMap::CLAMP_MASK) |
                            ((filterCode << NiShadowMap::FILTER_SHIFT) & NiShadowMap::FILTER_MASK));
  return true;
}

// Considers only available maps whose layout, alpha and mip settings match. Without exact, the
// closest area wins, larger or smaller: for 512 x 512, a 256 x 256 map (196608 pixels off) beats a
// 1024 x 1024 one (786432 off). The map stays listed until TakeShadowMap.
NiShadowMap* NiShadowManager::FindAvailableShadowMap(uint32_t width, uint32_t height,
                                                     const NiTexture::FormatPrefs& prefs,
                                                     bool exact) {
  const uint64_t area = uint64_t(width) * height;
  NiShadowMap* best = nullptr;
  uint64_t bestDiff = ~uint64_t(0);
  for (NiShadowMap* map : m_kAvailableMaps) {
    const NiTexture::FormatPrefs& p = map->GetTexture()->GetFormatPreferences();
    if (p.m_ePixelLayout != prefs.m_ePixelLayout || p.m_eAlphaFmt != prefs.m_eAlphaFmt ||
        p.m_eMipMapped != prefs.m_eMipMapped)
      continue;
    const uint64_t mapArea = uint64_t(map->GetWidth()) * map->GetHeight();
    if (mapArea == area) return map;
    const uint64_t diff = mapArea > area ? mapArea - area : area - mapArea;
    if (!exact && diff < bestDiff) best = map, bestDiff = diff;
  }
  return best;
}

NiShadowMap* NiShadowManager::FindAvailableShadowCubeMap(uint32_t size,
                                                         const NiTexture::FormatPrefs& prefs,
                                                         bool exact) {
  NiShadowMap* best = nullptr;
  uint32_t bestDiff = ~0u;
  for (NiShadowMap* map : m_kAvailableCubeMaps) {
    const NiTexture::FormatPrefs& p = map->GetTexture()->GetFormatPreferences();
    // Cube maps must match in the whole set of preferences, where 2D maps compare just three
    // fields.
    if (!(p == prefs)) continue;
    const uint32_t side = map->GetWidth();
    if (side == size) return map;
    const uint32_t diff = side > size ? side - size : size - side;
    if (!exact && diff < bestDiff) best = map, bestDiff = diff;
  }
  return best;
}

void NiShadowManager::TakeShadowMap(NiShadowMap* map) {
  (map->IsCubeMap() ? m_kAvailableCubeMaps : m_kAvailableMaps).remove(map);
}

// Returns a map to its pool without freeing it, so its bytes still count against the budget. The
// views' scenes are removed first, so an idle map does not hold on to the last owner's casters.
void NiShadowManager::ReleaseShadowMap(NiShadowMap* map) {
  if (!map) return;
  for (uint32_t i = 0; i < map->GetClickCount(); ++i) {
    NiShadowRenderClick* click = map->GetClick(i);
    auto* view = click ? static_cast<Ni3DRenderView*>(click->GetRenderViews().GetAt(0)) : nullptr;
    if (view) view->RemoveAllScenes();
  }
  MapList& available = map->IsCubeMap() ? m_kAvailableCubeMaps : m_kAvailableMaps;
  // Releasing the same map twice leaves a single entry.
  if (std::find(available.begin(), available.end(), map) == available.end())
    available.push_back(map);
}

void NiShadowManager::DestroyShadowMap(NiShadowMap* map) {
  if (!map) return;
  // The type flag picks the pool, so a map's type must not change while it is listed. A pointer
  // not found in its list is ignored. Generators are not told, so whoever holds the map must let
  // go of it first.
  MapList& all = map->IsCubeMap() ? m_kAllCubeMaps : m_kAllMaps;
  if (std::find(all.begin(), all.end(), map) == all.end()) return;
  all.remove(map);
  (map->IsCubeMap() ? m_kAvailableCubeMaps : m_kAvailableMaps).remove(map);
  m_uiMemoryUsed -= std::min(m_uiMemoryUsed, map->m_uiByteSize);
  delete map;
}

// The lists must be the manager's own available lists: DestroyShadowMap removes entries from
// those, and that is what makes the loops below advance.
bool NiShadowManager::DefaultPurge(uint32_t needed, GeneratorList& active, MapList& maps,
                                   MapList& cubeMaps, bool force) {
  NiShadowManager* m = ms_pkManager;
  if (!m) return false;
  const uint32_t start = m->m_uiMemoryUsed;
  // Two conditions must hold: the request fits, and at least that many bytes were freed by this
  // call. With a budget of 64 MB, 62 in use and 4 needed, freeing 2 would make it fit, but the
  // purge goes on until 4 are gone.
  auto done = [&] {
    return uint64_t(m->m_uiMemoryUsed) + needed <= m->m_uiBudget &&
           start - m->m_uiMemoryUsed >= needed;
  };
  auto destroy = [&] {
    while (!done() && !cubeMaps.empty()) m->DestroyShadowMap(cubeMaps.front());
    while (!done() && !maps.empty()) m->DestroyShadowMap(maps.front());
  };
  // Idle maps go first, cube maps before 2D ones, and it stops as soon as enough is freed.
  destroy();
  // Only a forced purge switches off active generators, from the front of the list, and then
  // destroys whatever maps that made available.
  while (force && !done() && !active.empty()) {
    active.front()->SetActive(false, true, false);
    destroy();
  }
  return done();
}
