// The renderer's side of texture data and lights: making each kind's data
// on request, the lists of default-pool texture data a device reset walks,
// forgetting and purging, dynamic-texture locks, and the light manager.
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/dx9/ni_dx9_light_manager.h"
#include "engine/dx9/ni_dx9_rendered_texture_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"

using plat::gpu::Handle;
using plat::gpu::Result;

// The textures' and the lights' places in a device reset: the lights leave
// the device first and set their states last, after the render-state
// defaults (which would otherwise undo them behind the light manager's back);
// the default-pool textures go and are made again at their own step. Each
// drawn frame starts with no light on.
class NiDX9TextureResetParty final : public NiDX9DeviceResource {
 public:
  // One class fills both places: true makes the party that handles the lights, false the one that
  // handles the default-pool textures.
  explicit NiDX9TextureResetParty(bool lights) : m_bLights(lights) {}
  void OnDeviceLost(NiDX9Renderer& renderer) override {
    if (m_bLights)
      renderer.RemoveAllDeviceLights();
    else
      renderer.ReleaseDefaultPoolTextures();
  }
  // False can come only from the textures, when at least one could not be made again; the lights
  // report success in any case.
  bool OnDeviceReset(NiDX9Renderer& renderer) override {
    if (!m_bLights) return renderer.RecreateDefaultPoolTextures();
    renderer.ResetLightRenderStates();
    return true;
  }
  void OnFrameBegin(NiDX9Renderer& renderer) override;

 private:
  bool m_bLights;
};

class NiDX9RendererTextures {
 public:
  using List = std::vector<std::pair<NiTexture*, NiDX9TextureData*>>;
  // Takes exactly one map value. The tests are for equality, so two values joined with | would
  // match neither and end up in m_kRendered.
  List& Map(uint32_t map) {
    return map == NiDX9Renderer::TEXTURE_MAP_RENDERED_CUBE ? m_kRenderedCubes
           : map == NiDX9Renderer::TEXTURE_MAP_DYNAMIC     ? m_kDynamic
                                                           : m_kRendered;
  }
  // Replaces an older entry for the texture.
  void Set(uint32_t map, NiTexture* texture, NiDX9TextureData* data) {
    // A list keeps at most one entry per texture, which is what lets Remove stop at its first
    // match.
    for (auto& entry : Map(map))
      if (entry.first == texture) {
        entry.second = data;
        return;
      }
    Map(map).emplace_back(texture, data);
  }
  // A texture that is not listed is no error, so data may be forgotten after its entry has already
  // been taken out.
  void Remove(uint32_t map, NiTexture* texture) {
    List& list = Map(map);
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->first == texture) {
        list.erase(it);
        return;
      }
  }

  // The lists hold plain pointers and keep no texture alive, so an entry has to leave before its
  // texture does.
  List m_kRendered, m_kRenderedCubes, m_kDynamic;
  std::unique_ptr<NiDX9DeviceLightManager> m_spLights;
  NiDX9TexturePreparerPtr m_spPreparer;
  // The textures whose data a reset dropped, to be made again after it.
  std::vector<NiTexturePtr> m_kPending[3];
  NiDX9TextureResetParty m_kLightParty{true};
  NiDX9TextureResetParty m_kTextureParty{false};
};

// Defined down here because it needs the full definition of NiDX9RendererTextures. It does nothing
// until GetLightManager has built a light manager.
void NiDX9TextureResetParty::OnFrameBegin(NiDX9Renderer& renderer) {
  if (m_bLights && renderer.m_pkTextures && renderer.m_pkTextures->m_spLights)
    renderer.m_pkTextures->m_spLights->DisableAllLights();
}

namespace {
// Takes the pointer by reference so that the object made on first use is stored in the renderer
// itself. Queries such as GetTextureMapCount test m_pkTextures for null instead and so create
// nothing.
NiDX9RendererTextures& Textures(NiDX9RendererTextures*& textures) {
  if (!textures) textures = new NiDX9RendererTextures;
  return *textures;
}
}  // namespace

void NiDX9Renderer::RegisterTextureResetParties() {
  // The renderer is given the addresses of two members of this object, so the object must live
  // until ShutdownDeviceTextures has unregistered them.
  NiDX9RendererTextures& t = Textures(m_pkTextures);
  RegisterDeviceResource(&t.m_kLightParty, NiDX9DeviceResource::STEP_LIGHTS);
  RegisterDeviceResource(&t.m_kTextureParty, NiDX9DeviceResource::STEP_TEXTURES);
}

// The order matters. The parties are unregistered while they still exist, and the lists are
// emptied before the purge, so a ForgetTextureData call during it finds no entry to remove. The
// delete comes last and takes the light manager with it.
void NiDX9Renderer::ShutdownDeviceTextures() {
  if (m_pkTextures) {
    UnregisterDeviceResource(&m_pkTextures->m_kLightParty);
    UnregisterDeviceResource(&m_pkTextures->m_kTextureParty);
    m_pkTextures->m_kRendered.clear();
    m_pkTextures->m_kRenderedCubes.clear();
    m_pkTextures->m_kDynamic.clear();
  }
  PurgeAllTextures();
  delete m_pkTextures;
  m_pkTextures = nullptr;
}

uint32_t NiDX9Renderer::GetTextureMapCount(uint32_t map) const {
  return m_pkTextures ? uint32_t(m_pkTextures->Map(map).size()) : 0;
}

// Builds the light manager at the first call that finds a device and returns null until then;
// later calls give the same object.
NiDX9DeviceLightManager* NiDX9Renderer::GetLightManager() {
  NiDX9RendererTextures& t = Textures(m_pkTextures);
  if (!t.m_spLights && m_spDevice)
    t.m_spLights = std::make_unique<NiDX9DeviceLightManager>(m_spRenderState, m_spDevice.get());
  return t.m_spLights.get();
}

NiDX9TexturePreparer* NiDX9Renderer::GetTexturePreparer() {
  NiDX9RendererTextures& t = Textures(m_pkTextures);
  if (!t.m_spPreparer && m_spDevice)
    t.m_spPreparer = new NiDX9TexturePreparer(m_spDevice.get(), this);
  return t.m_spPreparer;
}

const NiPixelFormat* NiDX9Renderer::ChooseTextureFormat(const NiTexture::FormatPrefs& prefs,
                                                        uint32_t table) const {
  return NiDX9TextureData::ChooseTextureFormat(prefs, NiDX9FormatTable(this, table));
}

// --- Making texture data ------------------------------------------------------------------

bool NiDX9Renderer::MakeSourceTextureData(NiSourceTexture* texture) {
  if (!texture) return false;
  LockSourceDataCriticalSection();
  // The test is made under the lock: of two threads asking for the same texture, the second waits
  // and then finds the first one's data instead of making it again.
  if (!texture->GetRendererData()) {
    // A source cube map is a source texture too, so it has to be recognised first or it would be
    // given plain texture data.
    if (auto* cube = NiDynamicCast<NiSourceCubeMap>(texture))
      NiDX9SourceCubeMapData::Create(cube, this);
    else
      NiDX9SourceTextureData::Create(texture, this);
  }
  // Success is judged by what the texture now holds, not by what Create returns, so data that was
  // there already counts. It is read before the lock is let go.
  const bool made = texture->GetRendererData() != nullptr;
  UnlockSourceDataCriticalSection();
  return made;
}

bool NiDX9Renderer::MakeSourceCubeMapData(NiSourceCubeMap* cubeMap) {
  return MakeSourceTextureData(cubeMap);
}

bool NiDX9Renderer::MakeRenderedTextureData(NiRenderedTexture* texture) {
  if (!texture) return false;
  // A cube map is passed on so that its entry lands in the cube list; RecreateDefaultPoolTextures
  // relies on the list alone to know which type to cast to.
  if (auto* cube = NiDynamicCast<NiRenderedCubeMap>(texture)) return MakeRenderedCubeMapData(cube);
  if (texture->GetRendererData()) return true;
  NiDX9TextureData* data = NiDX9RenderedTextureData::Create(texture, this);
  if (!data) return false;
  // This entry is how a device reset finds the data again. Source textures get no such entry.
  Textures(m_pkTextures).Set(TEXTURE_MAP_RENDERED, texture, data);
  return true;
}

bool NiDX9Renderer::MakeRenderedCubeMapData(NiRenderedCubeMap* cubeMap) {
  if (!cubeMap) return false;
  if (cubeMap->GetRendererData()) return true;
  NiDX9TextureData* data = NiDX9RenderedCubeMapData::Create(cubeMap, this);
  if (!data) return false;
  Textures(m_pkTextures).Set(TEXTURE_MAP_RENDERED_CUBE, cubeMap, data);
  return true;
}

bool NiDX9Renderer::MakeDynamicTextureData(NiDynamicTexture* texture) {
  if (!texture) return false;
  // Only dynamic data counts as made already. Data of another kind, or of a class for which the
  // cast gives null, falls through to Create.
  auto* held = dynamic_cast<NiDX9TextureData*>(texture->GetRendererData());
  if (held && held->IsDynamicTexture()) return true;
  NiDX9TextureData* data = NiDX9DynamicTextureData::Create(texture);
  if (!data) return false;
  Textures(m_pkTextures).Set(TEXTURE_MAP_DYNAMIC, texture, data);
  return true;
}

bool NiDX9Renderer::CreateRenderedTextureRendererData(NiRenderedTexture* texture, uint32_t) {
  return MakeRenderedTextureData(texture);
}
bool NiDX9Renderer::CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) {
  return MakeRenderedCubeMapData(cubeMap);
}
bool NiDX9Renderer::CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) {
  return MakeSourceCubeMapData(cubeMap);
}
bool NiDX9Renderer::CreateDynamicTextureRendererData(NiDynamicTexture* texture) {
  return MakeDynamicTextureData(texture);
}

// --- Forgetting and purging -----------------------------------------------------------------

void NiDX9Renderer::ForgetTextureData(NiTexture* texture, uint32_t maps) {
  if (!texture) return;
  // The texture may be deleting this very data: letting go never deletes.
  texture->DetachRendererData();
  if (!m_pkTextures) return;
  // The mask is taken apart here because Map accepts a single value: a mask of the rendered and
  // cube maps leads to two Remove calls and leaves the dynamic list alone.
  for (uint32_t map : {TEXTURE_MAP_RENDERED, TEXTURE_MAP_RENDERED_CUBE, TEXTURE_MAP_DYNAMIC})
    if (maps & map) m_pkTextures->Remove(map, texture);
}

void NiDX9Renderer::ForgetRenderedTextureData(NiRenderedTexture* texture) {
  ForgetTextureData(texture, TEXTURE_MAP_RENDERED);
}
// Both lists are searched, although MakeRenderedCubeMapData enters a cube map only in the cube
// list; the extra search simply finds nothing.
void NiDX9Renderer::ForgetRenderedCubeMapData(NiRenderedCubeMap* cubeMap) {
  ForgetTextureData(cubeMap, TEXTURE_MAP_RENDERED_CUBE | TEXTURE_MAP_RENDERED);
}
void NiDX9Renderer::ForgetDynamicTextureData(NiDynamicTexture* texture) {
  ForgetTextureData(texture, TEXTURE_MAP_DYNAMIC);
}

// Returns true on every path, also for a null texture or one without data, so the result does not
// tell whether anything was dropped.
bool NiDX9Renderer::PurgeTexture(NiTexture* texture) {
  if (!texture || !texture->GetRendererData()) return true;
  auto* data = dynamic_cast<NiDX9TextureData*>(texture->GetRendererData());
  // The buffers of a rendered texture carry renderer data of their own, which is dropped before
  // the texture's.
  if (data && data->IsRenderedTexture()) {
    // Cube maps are tested first because they are rendered textures too: the other branch would
    // clear only the one buffer GetBuffer gives, not that of each face.
    if (auto* cube = NiDynamicCast<NiRenderedCubeMap>(texture)) {
      for (uint32_t face = 0; face < NiRenderedCubeMap::FACE_NUM; ++face)
        if (Ni2DBuffer* buffer = cube->GetFaceBuffer(face)) buffer->SetRendererData(nullptr);
    } else if (auto* rendered = NiDynamicCast<NiRenderedTexture>(texture)) {
      if (Ni2DBuffer* buffer = rendered->GetBuffer()) buffer->SetRendererData(nullptr);
    }
  }
  texture->SetRendererData(nullptr);
  return true;
}

// Effects that are not lights are ignored, and so is a light when no light manager was ever built.
void NiDX9Renderer::PurgeLightData(NiDynamicEffect* effect) {
  auto* light = NiDynamicCast<NiLight>(effect);
  if (light && m_pkTextures && m_pkTextures->m_spLights)
    m_pkTextures->m_spLights->RemoveLight(light);
}

// --- Device reset ---------------------------------------------------------------------------

void NiDX9Renderer::RemoveAllDeviceLights() {
  if (m_pkTextures && m_pkTextures->m_spLights) m_pkTextures->m_spLights->RemoveAllLights();
}

void NiDX9Renderer::ResetLightRenderStates() {
  if (m_pkTextures && m_pkTextures->m_spLights) m_pkTextures->m_spLights->ResetRenderStates();
}

void NiDX9Renderer::ReleaseDefaultPoolTextures() {
  NiDX9RendererTextures& t = Textures(m_pkTextures);
  // The order here fixes the meaning of m_kPending: 0 rendered, 1 rendered cube, 2 dynamic.
  // RecreateDefaultPoolTextures casts by the same indices without a check, so both must change
  // together.
  const uint32_t maps[3] = {TEXTURE_MAP_RENDERED, TEXTURE_MAP_RENDERED_CUBE, TEXTURE_MAP_DYNAMIC};
  for (uint32_t i = 0; i < 3; ++i) {
    // Starts again from the front each time instead of keeping an iterator, which a removal from
    // the list would invalidate.
    while (!t.Map(maps[i]).empty()) {
      NiTexture* texture = t.Map(maps[i]).front().first;
      // This counted reference is taken before the purge and keeps the texture alive until it is
      // made again; the list's plain pointer would not.
      t.m_kPending[i].emplace_back(texture);
      // Taking the entry out here guarantees that the loop moves on, whether or not the purge
      // leads to ForgetTextureData.
      t.Remove(maps[i], texture);
      PurgeTexture(texture);
    }
  }
}

bool NiDX9Renderer::RecreateDefaultPoolTextures() {
  NiDX9RendererTextures& t = Textures(m_pkTextures);
  // With &= the call on the right is made even after a failure: if the second of three textures
  // fails, the third is still made and the result is false.
  bool all = true;
  for (NiTexturePtr& texture : t.m_kPending[0])
    all &= MakeRenderedTextureData(static_cast<NiRenderedTexture*>(texture.Get()));
  for (NiTexturePtr& texture : t.m_kPending[1])
    all &= MakeRenderedCubeMapData(static_cast<NiRenderedCubeMap*>(texture.Get()));
  for (NiTexturePtr& texture : t.m_kPending[2])
    all &= MakeDynamicTextureData(static_cast<NiDynamicTexture*>(texture.Get()));
  // Lets go of the references taken at the release, so that these textures are not kept alive
  // beyond the reset.
  for (auto& pending : t.m_kPending) pending.clear();
  return all;
}

// --- Dynamic textures -----------------------------------------------------------------------

void* NiDX9Renderer::LockDynamicTexture(NiTexture::RendererData* rendererData, int32_t& pitch) {
  // Each failure below returns null and leaves the pitch at 0.
  pitch = 0;
  auto* data = dynamic_cast<NiDX9DynamicTextureData*>(rendererData);
  if (!data || data->IsLocked() || !m_spDevice) return nullptr;
  // A capable device has its own texture locked with the discard flag, so the old contents are not
  // kept for the caller. Otherwise the staging texture is locked, and its contents reach the
  // device texture in UnLockDynamicTexture.
  const bool direct = m_bDynamicTexturesCapable;
  const Handle texture = direct ? data->GetD3DTexture() : data->GetStagingTexture();
  if (!texture) return nullptr;
  plat::gpu::LockedRect locked;
  const Result r =
      m_spDevice->LockTexture(texture, 0, nullptr, direct ? plat::gpu::lock::kDiscard : 0, &locked);
  if (r != Result::kOk) {
    NiDX9Diagnostic("NiDX9Renderer::LockDynamicTexture Failed> LockRect - %s",
                    NiDX9GetD3DErrorName(r));
    return nullptr;
  }
  pitch = int32_t(locked.pitch);
  // Set only once the device has granted the lock; it makes a second lock fail and is what
  // UnLockDynamicTexture demands.
  data->SetLocked(true);
  return locked.bits;
}

bool NiDX9Renderer::UnLockDynamicTexture(NiTexture::RendererData* rendererData) {
  auto* data = dynamic_cast<NiDX9DynamicTextureData*>(rendererData);
  if (!data || !data->IsLocked() || !m_spDevice) return false;
  // The choice must match the one in LockDynamicTexture, or a texture other than the locked one
  // would be unlocked.
  const bool direct = m_bDynamicTexturesCapable;
  const Handle texture = direct ? data->GetD3DTexture() : data->GetStagingTexture();
  if (!texture) return false;
  Result r = m_spDevice->UnlockTexture(texture, 0);
  if (r != Result::kOk) {
    NiDX9Diagnostic("NiDX9Renderer::UnLockDynamicTexture Failed> UnlockRect - %s",
                    NiDX9GetD3DErrorName(r));
    return false;
  }
  if (!direct) {
    if (!data->GetD3DTexture()) return false;
    // The staging texture's level goes across to the device texture's.
    Handle from = 0, to = 0;
    // Each step runs only if the one before succeeded, so r keeps the first failure and
    // StretchRect is never called with a surface that was not fetched.
    r = m_spDevice->GetSurfaceLevel(texture, 0, &from);
    if (r == Result::kOk) r = m_spDevice->GetSurfaceLevel(data->GetD3DTexture(), 0, &to);
    if (r == Result::kOk) r = m_spDevice->StretchRect(from, nullptr, to, nullptr, 0);
    if (r != Result::kOk) {
      NiDX9Diagnostic("NiDX9Renderer::UnLockDynamicTexture Failed> UpdateTexture - %s",
                      NiDX9GetD3DErrorName(r));
      return false;
    }
  }
  data->SetLocked(false);
  return true;
}

// --- Queries --------------------------------------------------------------------------------

const char* NiDX9Renderer::GetDriverInfo() {
  // Emptied first, so that a failed adapter query returns an empty string and not the text of an
  // earlier call.
  m_acDriverInfo[0] = '\0';
  plat::gpu::AdapterInfo info;
  const plat::gpu::System* system = GetSystem();
  if (!system || system->GetAdapterInfo(m_uiAdapter, &info) != Result::kOk) return m_acDriverInfo;
  const uint32_t type = uint32_t(m_eDeviceType);
  const char* kind = type == 1 ? "HAL" : type == 2 ? "REF" : type == 3 ? "SW" : "???";
  // Device type 1 gives text of the form "adapter (HAL-device)". Text too long for the buffer is
  // cut and still terminated. The buffer is a member, so the next call overwrites what an earlier
  // one returned.
  std::snprintf(m_acDriverInfo, sizeof m_acDriverInfo, "%s (%s-%s)", info.description.c_str(), kind,
                GetDeviceDescription().c_str());
  return m_acDriverInfo;
}
