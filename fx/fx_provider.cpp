/*
 * Passes the effect service's calls on to the global effect objects, and keeps a fixed table of
 * proxies for effects that game code holds by pointer. Take finds a free proxy and starts an
 * effect on it; the pointer goes out as void*, and later calls turn it back into a proxy with
 * Held. KillEffect and SlowKillEffect give the proxy up. Other methods turn service arguments into
 * the forms the trails, the surface table and the screen effects take. For the screen effects,
 * shaders are loaded before targets are made, and ApplyPostProcess gathers the frame's state
 * before the chain is drawn.
 */
#include "fx/fx_provider.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "anim/am_manager.h"
#include "engine/dx9/effect/ni_d3dx_effect_state_manager.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_texture_data.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "fx/effect_primitives.h"
#include "fx/effect_proxy.h"
#include "fx/effect_system.h"
#include "fx/effect_texture_table.h"
#include "fx/particle_renderer.h"
#include "fx/impact_ring.h"
#include "fx/interpolator.h"
#include "fx/motion_blur_trails.h"
#include "fx/screen_fx.h"
#include "fx/surface_step_effects.h"
#include "fx/tag_overlays.h"
#include "gameplay/fires.h"
#include "platform/gpu.h"
#include "platform/paths.h"
#include "render/renderer_frame.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/render_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "world/entities/surface_effect_table.h"

void FxProvider::CreateEffectSystem() { g_effectSystem.Initialise(); }
void FxProvider::ShutdownEffectSystem() { g_effectSystem.Shutdown(); }
void FxProvider::LoadEffectTextures(const char* path) { g_effectTextureTable.LoadDictionary(path); }
// True once a load has been tried, even if the file could not be read, so waiting on it ends
// either way.
bool FxProvider::EffectTexturesReady() { return g_effectTextureTable.Loaded(); }
// Only hands the camera to the particle renderer; nothing is drawn here.
void FxProvider::RenderEffectPrimitives(RwCamera* camera) { g_particleRenderer.SetCamera(camera); }
void FxProvider::LoadDefinitionCount(const char* path) { g_effectDefinitionStore.LoadCounts(path); }
void FxProvider::LoadEffectStore(const char* path) { g_interpolatorStore.Load(path); }
void FxProvider::LoadEffectDefinitions(const char* path) {
  g_effectDefinitionManager.LoadFile(path);
}
void FxProvider::ResetEffects() { g_effectManager.KillAll(); }
void FxProvider::UpdateEffects() {
  g_effectManager.Update();
  UpdateTagOverlays();
}
void FxProvider::RenderEffects(EffectPass pass) {
  // The 3D pass is the manager's pass 0; every other value goes in as pass 1. No camera is set
  // here, unlike in RenderMirrorEffects.
  g_effectManager.Render(pass == EffectPass::k3D ? 0 : 1);
}

void FxProvider::RenderMirrorEffects(RwCamera* camera) {
  // Off for the mirror's draw only, and switched on again afterwards whatever the setting was
  // before. The former camera is not put back, so a later pass for another view has to set its
  // own.
  g_effectManager.SetDistanceUpdatesAllowed(false);
  g_particleRenderer.SetCamera(camera);
  g_effectManager.Render(0);
  g_effectManager.SetDistanceUpdatesAllowed(true);
}

int32_t FxProvider::EffectIdByName(const char* name) {
  return g_effectDefinitionManager.FindDefinition(name);
}
uint16_t FxProvider::EffectDefinitionId(const char* name) {
  return static_cast<uint16_t>(g_effectDefinitionManager.FindDefinition(name));
}
uint16_t FxProvider::EffectIdByKey(HashID key) {
  return static_cast<uint16_t>(g_effectDefinitionManager.FindByKey(key));
}

uint16_t FxProvider::EffectId(const char* name) {
  return static_cast<uint16_t>(g_effectDefinitionManager.FindDefinition(name));
}

void FxProvider::PlayObjectEffect(uint16_t effect, const CVector& at) {
  // A temporary proxy: placed once, then let go, the effect runs to its end.
  EffectProxySetLocation proxy;
  // The leading :: is needed: inside this class plain EffectId names the method, not the type.
  const ::EffectId id = static_cast<::EffectId>(effect);
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(at);
}

// A proxy is free only when it is neither held nor bound to an effect. After a slow kill held is
// false but the handle remains, so the slot is passed over until the effect has ended. An effect
// that ends by itself leaves held set, so its slot stays taken until the holder kills it.
FxProvider::HeldProxy* FxProvider::Take(int32_t effectId) {
  for (HeldProxy& proxy : proxies_) {
    if (proxy.held || proxy.GetHandle()) continue;
    const ::EffectId id = static_cast<::EffectId>(effectId);
    g_effectManager.CreateEffect(&id, &proxy, 0);
    // No effect was made. The slot was not yet marked held, so it stays free, and no other slot is
    // tried.
    if (!proxy.GetHandle()) return nullptr;
    proxy.held = true;
    return &proxy;
  }
  return nullptr;
}

// Turns a game pointer back into a proxy by its address alone. The held flag is not looked at, so
// a slow-killed effect can still be reached while it fades.
FxProvider::HeldProxy* FxProvider::Held(void* effect) {
  // Only a pointer this table handed out is one of its proxies.
  const auto at = reinterpret_cast<uintptr_t>(effect);
  const auto first = reinterpret_cast<uintptr_t>(&proxies_[0]);
  // Null lies below the first address, so it is turned away here too.
  if (at < first || at >= first + sizeof proxies_) return nullptr;
  const uintptr_t offset = at - first;
  // The address must be the start of a proxy. If a proxy took 64 bytes, offset 128 would be place
  // 2 and offset 100 would be refused.
  if (offset % sizeof(HeldProxy) != 0) return nullptr;
  return &proxies_[offset / sizeof(HeldProxy)];
}

// Gives the proxy's own address, the form Held recognises, or null when no slot was free or no
// effect was made.
void* FxProvider::CreateSocketEffect(int32_t effectId) { return Take(effectId); }

// The animation writes the socket's world transform into the attached
// target each frame: the instance's placement is laid out as that transform.
static_assert(sizeof(EffectPlacement) == sizeof(NiTransform));
// Equal sizes alone would not catch members in a different order, so the offsets are checked as
// well.
static_assert(offsetof(EffectPlacement, translation) == offsetof(NiTransform, m_Translate));
static_assert(offsetof(EffectPlacement, scale) == offsetof(NiTransform, m_fScale));

namespace {
NiTransform* AsTransform(EffectPlacement* placement) {
  return reinterpret_cast<NiTransform*>(placement);
}
}  // namespace

// Clearing onSocket makes a second call do nothing, so the kill, detach and unbind paths can each
// call this without asking first.
void FxProvider::HeldProxy::LetGoOfSocket() {
  if (onSocket) AM_Manager::DetachTransform(static_cast<NiTransform*>(onSocket));
  onSocket = nullptr;
}

// Lets go of the socket before the base class handles the unbinding, while onSocket still points
// at the placement the animation was given. An effect that ends by itself therefore needs no
// DetachEffect call.
void FxProvider::HeldProxy::OnUnbound() {
  LetGoOfSocket();
  EffectProxyAttach::OnUnbound();
}

bool FxProvider::AttachEffectToSocket(void* effect, AM_RenObj* model, int32_t socket) {
  HeldProxy* proxy = Held(effect);
  EffectPlacement* placement = proxy ? proxy->GetPlacement() : nullptr;
  if (!placement || !model || !model->model || !GetModelSocket(model->model, socket)) return false;
  // Done only after the checks, so a refused call leaves an earlier socket in place. From here on
  // the old socket is gone: if AttachModel fails, the effect hangs on none.
  proxy->LetGoOfSocket();
  AM_Attachment* attachment = nullptr;
  if (AM_Manager::AttachModel(model, socket, nullptr, &attachment, nullptr, nullptr,
                              AsTransform(placement)) != 0)
    return false;
  // Remembered only once AttachModel has answered 0, its success value, so LetGoOfSocket never
  // detaches a transform that was not attached.
  proxy->onSocket = AsTransform(placement);
  return true;
}

void* FxProvider::CreateEffectAt(int32_t id, const CMatrix& at) {
  HeldProxy* proxy = Take(id);
  if (!proxy) return nullptr;
  EffectPlacement placement;
  // The matrix's axes become the columns of the rotation: a right of (0, 1, 0) puts 1 in
  // rotation[1][0]. The scale is left as EffectPlacement starts it.
  const CVector columns[3] = {at.right, at.forward, at.up};
  for (int c = 0; c < 3; ++c) {
    placement.rotation[0][c] = columns[c].x;
    placement.rotation[1][c] = columns[c].y;
    placement.rotation[2][c] = columns[c].z;
  }
  placement.translation = at.position;
  proxy->SetTransform(placement);
  return proxy;
}

bool FxProvider::EffectRunning(void* effect) {
  HeldProxy* proxy = Held(effect);
  const EffectHandle* handle = proxy ? proxy->GetHandle() : nullptr;
  if (!handle) return false;
  // A dormant effect counts as running even without an instance. Otherwise there must be an
  // instance that is not yet marked finished; a handle alone is not enough.
  return handle->dormant || (handle->instance && !handle->instance->Has(kInstanceFinished));
}

void FxProvider::SetEffectParticleParam2(void* effect, float value) {
  if (HeldProxy* proxy = Held(effect)) proxy->SetParticleParam2(value);
}

void FxProvider::KillEffect(void* effect) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  // The socket goes before the kill, because onSocket points into the placement of the effect
  // about to end.
  proxy->LetGoOfSocket();
  proxy->KillEffect();
  proxy->held = false;
}

void FxProvider::SlowKillEffect(void* effect, float seconds) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  // The socket is not let go here; OnUnbound does that when the effect ends. Clearing held gives
  // the slot up, but Take waits for the handle to go.
  proxy->SlowKill(seconds);
  proxy->held = false;
}

// Ends the link to the socket but leaves held set, so the holder must still kill the effect to
// free its slot.
void FxProvider::DetachEffect(void* effect) {
  if (HeldProxy* proxy = Held(effect)) {
    proxy->LetGoOfSocket();
    proxy->Detach();
  }
}

void FxProvider::PlaceEffect(void* effect, const CVector& at, const CVector& direction,
                             float seconds) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  proxy->SetPosition(at);
  proxy->SetDirection(direction);
  // Unlike SlowKillEffect this leaves held set, so the slot stays with the holder until one of the
  // kill calls gives it up.
  proxy->SlowKill(seconds);
}

float FxProvider::EffectDuration(uint16_t effectId) {
  const ::EffectDefinition* def =
      g_effectDefinitionManager.GetDefinition(static_cast<::EffectId>(effectId));
  // Half the longest primitive's span: a span of 3 gives 1.5. An unknown id gives 0.
  return def ? def->LongestPrimitiveSpan() * 0.5f : 0.0f;
}

void FxProvider::FinishEffectSetup() { LoadNamedEffects(); }
void FxProvider::LoadCollisionStepEffects(const char* path) { g_surfaceStepEffects.Load(path); }

SurfaceStepEffects FxProvider::StepEffectsOf(int32_t surface) {
  const SurfaceStepEffectTable& t = g_surfaceStepEffects;
  // The ids are filled in whatever the flags say, so a caller should read the flag before using
  // its id.
  SurfaceStepEffects out;
  out.hasStep = t.HasStepEffect(surface);
  out.hasSnowFootprint = t.HasSnowFootprint(surface);
  out.hasLeavingFootprint = t.HasLeavingFootprint(surface);
  out.step = t.GetStepEffect(surface);
  out.snowFootprint = t.GetSnowFootprint(surface);
  out.leavingFootprint = t.GetLeavingFootprint(surface);
  out.slowSpeedMultiply = t.GetSlowSpeedMultiply(surface);
  return out;
}

// The leading :: in the body reaches the free function; without it this method would call itself.
void FxProvider::PlayStepEffect(uint16_t effect, const CVector& foot, float slowSpeedMultiply,
                                float speed) {
  ::PlayStepEffect(effect, foot, slowSpeedMultiply, speed);
}

void FxProvider::ResetImpactRings() { g_impactRing.Reset(); }
void FxProvider::AddImpact(int16_t effectId, const CVector& at, const CVector& normal) {
  g_impactRing.AddImpact(effectId, at, normal);
}
namespace {
// The table's column of an effect name, its section (the winter exterior form
// one above the plain one) and the surface's row.
uint16_t SurfaceTableEffect(int32_t plainSection, int32_t surface, HashID key) {
  // Cast to the signed type of the table's keys, so that equal bits compare equal.
  const int32_t k = static_cast<int32_t>(key);
  for (int32_t c = 0; c < CSurfaceEffectTable::GetNameCount(); ++c) {
    if (CSurfaceEffectTable::GetNameKey(c) != k) continue;
    // Plain section 0 becomes 1 outdoors in winter, and plain section 2 becomes 3.
    const int32_t section = plainSection + (svc::Gameplay().IsWinterOutdoors() ? 1 : 0);
    return CSurfaceEffectTable::GetEffect(section, surface, c);
  }
  return kSurfaceEffectNone;
}
}  // namespace

// Impacts use plain section 2, surface effects section 0. The cast to signed matches AddImpact's
// id type; an id of 0xFFFF comes out as -1.
int16_t FxProvider::SurfaceImpactType(int32_t surface, HashID key) {
  return static_cast<int16_t>(SurfaceTableEffect(2, surface, key));
}
uint16_t FxProvider::SurfaceEffectId(int32_t surface, HashID key) {
  return SurfaceTableEffect(0, surface, key);
}

int32_t FxProvider::CountImpactsInside(int16_t effectId, const Trigger* trigger) {
  return trigger ? g_impactRing.CountImpactsInside(effectId, *trigger) : 0;
}

// The motion-blur track's trails: its segment count is the capacity, its
// width the thinning control, its kind the importance and its parameter the
// subdivisions.
int32_t FxProvider::CreateTrail(int32_t segments, float width, uint32_t colour, int32_t kind) {
  // Red is the lowest byte and alpha the highest: 0x80FF4020 gives 0x20, 0x40, 0xFF, 0x80.
  const uint8_t rgba[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                           static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
  return g_motionBlurTrails.Add(segments, width, rgba, kind);
}
void FxProvider::SetTrailParameter(int32_t trail, int32_t parameter) {
  g_motionBlurTrails.SetSubdivisions(trail, parameter);
}
void FxProvider::SetTrailOrigin(int32_t trail, const CVector& at) {
  g_motionBlurTrails.SetReference(trail, at);
}
void FxProvider::AddTrailSegment(int32_t trail, const CVector& a, const CVector& b) {
  g_motionBlurTrails.AppendPair(trail, a, b);
}
void FxProvider::ReleaseTrail(int32_t trail) { g_motionBlurTrails.ReleaseTrail(trail); }

void FxProvider::MoveEffect(void* effect, const CVector& at) {
  if (HeldProxy* proxy = Held(effect)) proxy->SetPosition(at);
}

void FxProvider::TurnEffect(void* effect, const CVector& direction) {
  if (HeldProxy* proxy = Held(effect)) proxy->SetDirection(direction);
}

void FxProvider::SetEffectParticleLevels(void* effect, float level1, float level2, float level3) {
  HeldProxy* proxy = Held(effect);
  if (!proxy) return;
  proxy->SetParticleParam1(level1);
  proxy->SetParticleParam2(level2);
  proxy->SetParticleParam3(level3);
}

// Fills the arrays without gaps: if only fires 2 and 5 burn, they land at 0 and 1 and the result
// is 2. Either array may be null, and with both null this just counts, up to max.
int32_t FxProvider::ActiveFires(CVector* at, float* strength, int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; i < kFireCount && n < max; ++i) {
    const CFire* f = CFireManager::Get(i);
    if (!f || f->health <= 0.0f) continue;
    if (at) at[n] = f->position;
    if (strength) strength[n] = f->health;
    ++n;
  }
  return n;
}

bool FxProvider::PropOnFire(CEntity* prop) { return CFireManager::IsEntityBurning(prop); }

namespace {

constexpr const char* kAreaGlowFile = "Config/effects.dat";
constexpr const char* kPostProcessFolder = "Shaders/PostProcess";

// Area names by the shell's area table.
int32_t ShellAreaCode(const char* name) {
  for (int32_t code = 0; code < CScreenFX::kAreas; ++code) {
    const char* known = svc::Shell().AreaName(code);
    if (known && std::strcmp(known, name) == 0) return code;
  }
  return -1;
}

}  // namespace

void FxProvider::ResetPostProcessDefaults() { g_screenFx.ResetRequests(); }

// The slots still empty take their effects as soon as the renderer stands;
// the targets wait for the post-process target's step.
void FxProvider::PrepareScreenEffectSlots() {
  // The cast gives null both when no renderer stands yet and when it is not the device renderer,
  // so either case ends quietly.
  auto* renderer = NiDynamicCast<NiDX9Renderer>(GetFrameRenderer());
  if (!renderer || !plat::ResolveDataPath(kPostProcessFolder)) return;
  g_screenFx.LoadMissingEffects(kPostProcessFolder, renderer->GetD3DDevice(),
                                NiD3DXEffectStateManager::GetEffectStateManager(renderer));
}

void FxProvider::CreatePostEffectTarget() {
  // Without the folder no effect is read and no state manager is made.
  auto* renderer = NiDynamicCast<NiDX9Renderer>(GetFrameRenderer());
  if (!renderer || !plat::ResolveDataPath(kPostProcessFolder)) return;
  // Asks again for effects that PrepareScreenEffectSlots could not load earlier. A result of 0
  // means no targets are made.
  if (g_screenFx.LoadMissingEffects(kPostProcessFolder, renderer->GetD3DDevice(),
                                    NiD3DXEffectStateManager::GetEffectStateManager(renderer)) == 0)
    return;
  // Made again after each display change, at the back buffer's size.
  Ni2DBuffer* back = renderer->GetDefaultBackBuffer();
  if (back)
    g_screenFx.CreateTargets(renderer, static_cast<int32_t>(back->GetWidth()),
                             static_cast<int32_t>(back->GetHeight()));
}

NiTexture* FxProvider::RenderSceneToPhoto(const float* uvRect, plat::gpu::Image* picture) {
  if (!uvRect) return nullptr;
  // Made once, the size of the part of the screen the photo covers.
  if (!g_screenFx.PhotoTexture()) {
    auto* renderer = NiDynamicCast<NiDX9Renderer>(GetFrameRenderer());
    Ni2DBuffer* back = renderer ? renderer->GetDefaultBackBuffer() : nullptr;
    // The rectangle is least u, least v, greatest u, greatest v, so {0.25, 0.25, 0.75, 0.75} asks
    // for half the width and half the height. While the target exists, later calls draw into it at
    // that first size.
    if (!back || !g_screenFx.CreatePhotoTarget(renderer, static_cast<int32_t>(back->GetWidth()),
                                               static_cast<int32_t>(back->GetHeight()),
                                               uvRect[2] - uvRect[0], uvRect[3] - uvRect[1]))
      return nullptr;
  }
  if (!g_screenFx.RenderSceneToPhoto(uvRect)) return nullptr;
  // A failed read-back only empties the picture; the photo texture is still returned, so a caller
  // that needs the pixels must check the picture itself.
  if (picture && !g_screenFx.ReadPhoto(picture)) *picture = plat::gpu::Image{};
  return g_screenFx.PhotoTexture();
}

void FxProvider::ReleaseScreenEffects() {
  g_screenFx.ReleaseEffects();
  g_screenFx.ReleaseTargets();
  g_screenFx.ReleaseSceneResources();
  // The tag overlays keep their textures outside g_screenFx, so they are let go separately.
  g_tagOverlays.ReleaseTextures();
}

void FxProvider::LoadZoomMasks() {
  // The scene's start: no shimmer left from before, and this game's area glow.
  g_screenFx.InitForScene();
  g_heatHazeSources.Clear();
  g_screenFx.LoadAreaSettings(kAreaGlowFile, ShellAreaCode);
  InitialiseTagOverlays();
}

void FxProvider::SetPostProcessZoom(int32_t level) {
  ScreenFxRequests& r = g_screenFx.Requests();
  // A level of 0 or below switches the blur off and stores 0, so -2 never reaches the requests as
  // a strength.
  r.zoomBlurOn = level > 0;
  r.zoomBlurStrength = level > 0 ? level : 0;
}

void FxProvider::SetPlayerBlur(bool on, float factor) {
  ScreenFxRequests& r = g_screenFx.Requests();
  // A factor of 0.01 or less counts as off even when on is true. The stored factor is written only
  // while the blur is on, so switching it off keeps the last one.
  r.playerBlurOn = on && factor > 0.01f;
  if (r.playerBlurOn) r.playerBlurFactor = factor;
}

void FxProvider::ApplyPostProcess() {
  ScreenFxFrame frame;
  frame.area = svc::World().CurrentArea();
  frame.exterior = svc::Shell().IsCurrentAreaExterior();
  // ActiveMirror needs somewhere to write these, but only its yes or no goes into the frame.
  float facing = 0.0f;
  CVector boxMin, boxMax;
  frame.mirrorActive = svc::Render().ActiveMirror(&facing, &boxMin, &boxMax);
  frame.photoShown = svc::Hud().PhotoViewShown();
  // Without a screen copy the size and scene texture keep the values ScreenFxFrame starts with.
  if (NiRenderedTexture* copy = GetScreenCopyTexture()) {
    frame.width = static_cast<int32_t>(copy->GetWidth());
    frame.height = static_cast<int32_t>(copy->GetHeight());
    // The effects draw on the device renderer only, whose data this is.
    if (NiDynamicCast<NiDX9Renderer>(GetFrameRenderer()))
      if (auto* data = static_cast<NiDX9TextureData*>(copy->GetRendererData()))
        frame.sceneTexture = data->GetD3DTexture();
  }
  // Reached on every path, so Render is also called with a frame whose scene texture was never
  // filled in.
  g_screenFx.Render(frame);
}
