/*
 * Draws glows around lights and the sun from a fixed table of slots keyed by id. Callers register
 * a corona again each frame; Update then moves its fade towards the requested intensity, or
 * towards zero when it was not registered or is hidden, and frees the slot once it has faded out.
 * Render draws the table in two passes, split by the line-of-sight flag, and notes which coronas
 * are off screen, which the next Update reads. The textures are held from Init to Shutdown.
 */
#include "render/coronas.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "render/draw_2d.h"
#include "render/main_view_click.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/rw_camera.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/world.h"

CRegisteredCorona CCoronas::ms_aCoronas[kSlots];
NiTexture* CCoronas::ms_apTextures[kTextures] = {};
uint64_t CCoronas::ms_uiDrawn = 0;
bool CCoronas::ms_bTesting = false;

namespace {
constexpr float kHalfPi = 1.57079633f;
constexpr float kSunDistance = 150.0f;
constexpr float kUnlimited = 999999.9f;
// The order matters: texture numbers, kStreek, kRingA and the flare rows all index this list.
constexpr const char* kTextureNames[CCoronas::kTextures] = {
    "coronastar", "corona",       "coronamoon",  "coronaheadlightline",
    "coronahex",  "coronacircle", "coronaringa", "streek"};
constexpr int kStreek = 7;
constexpr int kRingA = 6;

// The all-zero row ends each table; Render walks the rows until it meets texture 0.
constexpr CFlareRow kSunFlares[] = {{-0.5f, 15.0f, 50, 200, 1}, {-1.0f, 10.0f, 50, 200, 2},
                                    {-1.5f, 15.0f, 50, 200, 3}, {-2.5f, 25.0f, 50, 200, 1},
                                    {0.5f, 12.5f, 40, 200, 1},  {0.05f, 20.0f, 30, 200, 2},
                                    {1.3f, 7.5f, 50, 200, 3},   {0, 0, 0, 0, 0}};
constexpr CFlareRow kHeadlightFlares[] = {{-0.5f, 15.5f, 70, 200, 1}, {-1.0f, 10.0f, 70, 200, 2},
                                          {-1.5f, 5.5f, 50, 200, 3},  {0.5f, 12.0f, 50, 200, 1},
                                          {0.05f, 20.0f, 40, 200, 2}, {1.3f, 8.0f, 60, 200, 3},
                                          {-2.0f, 12.0f, 50, 200, 1}, {-2.3f, 15.0f, 40, 200, 2},
                                          {-3.0f, 16.0f, 40, 200, 3}, {0, 0, 0, 0, 0}};

// Saturates instead of wrapping: 100 becomes 200, 200 becomes 255.
uint8_t Doubled(uint8_t v) { return uint8_t(std::min(2 * int32_t(v), 255)); }
uint8_t ByteOf(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

CVector ViewDirection() {
  return g_pMainCamera ? RwCamera::GetViewMatrix(g_pMainCamera)->w : CVector(0, 1, 0);
}

CVector SunDirection(const SkyTimeCycle& cycle) {
  return CVector(cycle.sunDirection[0], cycle.sunDirection[1], cycle.sunDirection[2]);
}

void Free(CRegisteredCorona& c) { c = CRegisteredCorona{}; }

// A point outside the world bounds counts as blocked, and the world is not asked.
bool LineOfSightClear(const CVector& corona, const CVector& camera) {
  if (!CWorld::IsInWorldBounds(camera.x, camera.y) || !CWorld::IsInWorldBounds(corona.x, corona.y))
    return false;
  return CWorld::IsLineOfSightClear(corona, camera, 5);
}
}  // namespace

void CCoronas::Init() {
  CTxdStore::SaveCurrent();
  const int slot = CTxdStore::FindSlot("particle");
  if (slot >= 0) CTxdStore::MakeCurrent(slot);
  // Only empty entries are looked up, so a second Init does not take a second reference to a
  // texture already held.
  for (int i = 0; i < kTextures; ++i)
    if (!ms_apTextures[i] && slot >= 0) ms_apTextures[i] = RwFindTexture(kTextureNames[i]);
  CTxdStore::RestoreCurrent();
  for (CRegisteredCorona& c : ms_aCoronas) Free(c);
}

// Each slot holds a reference from its look-up, given back here so the
// dictionary's textures go with it.
void CCoronas::Shutdown() {
  for (NiTexture*& t : ms_apTextures) {
    RwReleaseTexture(t);
    t = nullptr;
  }
}

void CCoronas::Reset() {
  Shutdown();
  for (CRegisteredCorona& c : ms_aCoronas) Free(c);
  ms_uiDrawn = 0;
  ms_bTesting = false;
}

int CCoronas::UsedSlots() {
  int n = 0;
  for (const CRegisteredCorona& c : ms_aCoronas) n += c.id != 0;
  return n;
}

const CFlareRow* CCoronas::FlareTable(int kind) {
  return kind == 1 ? kSunFlares : (kind == 2 ? kHeadlightFlares : nullptr);
}

// Rises linearly from 0 at 0.5 to 1 at 0.98; 0.74 gives 0.5.
float CCoronas::FlareStrength(float sunDot) {
  return std::clamp((sunDot - 0.5f) / 0.48f, 0.0f, 1.0f);
}

// Creates or refreshes the corona with this id. A call refused for distance leaves an existing one
// unmarked, so it fades out in Update instead of vanishing at once.
void CCoronas::RegisterCorona(uintptr_t id, uint8_t red, uint8_t green, uint8_t blue,
                              uint8_t intensity, const CVector& position, float size,
                              float drawDistance, NiTexture* texture, uint8_t flareKind,
                              bool lineOfSight, float angle, bool nearFade, bool keepFadeOffscreen,
                              float depthPull) {
  if (id == 0) return;  // 0 marks a free slot
  const CVector camera = MainCameraPosition();
  // Height is ignored here, so a corona far above or below the camera still passes; the near fade
  // below uses the full distance.
  const float dx = position.x - camera.x, dy = position.y - camera.y;
  if (dx * dx + dy * dy > drawDistance * drawDistance) return;
  if (nearFade) {
    const float d = (position - camera).Magnitude();
    if (d < 35.0f) return;
    // Ramps from nothing at 35 units to full at 50: at 42.5 an intensity of 200 becomes 100.
    if (d < 50.0f) intensity = uint8_t((d - 35.0f) / 15.0f * float(intensity));
  }
  CRegisteredCorona* slot = nullptr;
  // The whole table is searched for the id before a free slot is taken, so one id never fills two
  // slots.
  for (CRegisteredCorona& c : ms_aCoronas)
    if (c.id == id) {
      slot = &c;
      break;
    }
  if (!slot) {
    if (intensity == 0) return;
    for (CRegisteredCorona& c : ms_aCoronas)
      if (c.id == 0) {
        slot = &c;
        break;
      }
    // With the table full a new corona is dropped; none is pushed out for it.
    if (!slot) return;
    slot->fade = 0;
    // A new corona counts as off screen until Render has projected it. kCreated keeps the first
    // Update from freeing it while its fade is still 0.
    slot->flags = uint8_t((slot->flags | kOffScreen | kCreated) & ~0x20);
  } else if (slot->fade == 0 && intensity == 0) {
    Free(*slot);
    return;
  }
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  slot->id = id;
  slot->red = Doubled(red);
  slot->green = Doubled(green);
  slot->blue = Doubled(blue);
  slot->intensity = intensity;
  slot->position = position;
  slot->size = size * cycle.coronaSize;
  slot->angle = angle;
  slot->drawDistance = drawDistance;
  slot->texture = texture;
  slot->flareKind = flareKind;
  // The line-of-sight flag also selects the pass, so during a cutscene or in widescreen these
  // coronas move to the depth-tested world pass and lose their flares.
  const bool sight = lineOfSight && !svc::Story().CutsceneRunning() && !svc::Camera().Widescreen();
  // Only the options given by this call are cleared; kOffScreen and kCreated must last until
  // Render and Update deal with them.
  uint8_t flags = uint8_t(slot->flags & ~(kLineOfSight | kNearFade | kKeepFadeOffscreen));
  if (sight) flags |= kLineOfSight;
  if (nearFade) flags |= kNearFade;
  if (keepFadeOffscreen) flags |= kKeepFadeOffscreen;
  slot->flags = uint8_t(flags | kRegistered);
  slot->depthPull = depthPull;
}

void CCoronas::RegisterCoronaByTexture(uintptr_t id, uint8_t red, uint8_t green, uint8_t blue,
                                       uint8_t intensity, const CVector& position, float size,
                                       float drawDistance, int32_t textureNumber, uint8_t flareKind,
                                       bool lineOfSight, float angle, bool nearFade,
                                       bool keepFadeOffscreen, float depthPull) {
  // Numbers past the table draw untextured.
  const int n = textureNumber & 0xff;
  RegisterCorona(id, red, green, blue, intensity, position, size, drawDistance, Texture(n),
                 flareKind, lineOfSight, angle, nearFade, keepFadeOffscreen, depthPull);
}

// Moves a corona without marking it registered, so this alone does not keep it alive: Update still
// fades it out unless RegisterCorona is called too.
void CCoronas::UpdateCoronaPosition(uintptr_t id, const CVector& position, float drawDistance,
                                    float angle) {
  if (id == 0) return;
  const CVector camera = MainCameraPosition();
  const float dx = position.x - camera.x, dy = position.y - camera.y;
  if (dx * dx + dy * dy > drawDistance * drawDistance) return;
  for (CRegisteredCorona& c : ms_aCoronas) {
    if (c.id != id) continue;
    if (c.fade == 0) {
      Free(c);
    } else {
      c.position = position;
      c.angle = angle;
    }
    return;
  }
}

void CCoronas::Update() {
  // A time step of 1 changes a fade by 15 out of 255.
  const float step = CFrameTimer::m_timeStep * 15.0f;
  const CVector camera = MainCameraPosition();
  for (CRegisteredCorona& c : ms_aCoronas) {
    if (c.id == 0) continue;
    // Not registered since the last Update, so the target becomes 0 and the fade runs down from
    // where it stands.
    if (!(c.flags & kRegistered)) c.intensity = 0;
    bool hidden = (c.flags & kOffScreen) && !(c.flags & kKeepFadeOffscreen);
    if (!hidden && (c.flags & kLineOfSight)) {
      ms_bTesting = true;
      hidden = !LineOfSightClear(c.position, camera);
      ms_bTesting = false;
    }
    if (hidden) {
      // Clamped before the cast, since converting a negative float to uint8_t is undefined: a fade
      // of 10 with a step of 15 gives 0.
      c.fade = uint8_t(std::max(0.0f, std::trunc(float(c.fade) - step)));
    } else {
      // The intensity bounds the move in both directions, so the fade cannot overshoot: 250 with a
      // step of 15 stops at 255.
      const int32_t s = int32_t(step);
      if (c.fade < c.intensity)
        c.fade = uint8_t(std::min<int32_t>(c.intensity, c.fade + s));
      else
        c.fade = uint8_t(std::max<int32_t>(c.intensity, c.fade - s));
    }
    if (c.fade == 0 && !(c.flags & kCreated)) {
      Free(c);
      continue;
    }
    // Both marks last for one Update; the next registration has to set kRegistered again.
    c.flags = uint8_t(c.flags & ~(kRegistered | kCreated));
  }
}

// With screenPass set, draws the line-of-sight coronas as screen sprites with the depth test off,
// since Update has already tested whether they are visible, and adds their flares. Otherwise draws
// the rest as billboards in the world, where the depth test hides them.
void CCoronas::Render(bool screenPass) {
  if (!g_pMainCamera) return;
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 2);
  RwSetRenderState(kRsDestBlend, 2);
  RwSetRenderState(kRsTextureFilterMode, 2);
  // The projection works on the virtual screen, so its middle is the centre.
  const float centreX = 320.0f, centreY = 240.0f;
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  const CVector view = ViewDirection();
  const float sunDot = SunDirection(cycle).Dot(view);
  const float far = RwCamera::GetFarClipPlane(g_pMainCamera);
  const CVector eye = MainCameraPosition();
  for (CRegisteredCorona& c : ms_aCoronas) {
    // Free slots, the most, are passed over first.
    if (c.id == 0 || bool(c.flags & kLineOfSight) != screenPass) continue;
    if (c.fade == 0 && c.intensity == 0) continue;
    if (IsMirrorPass() && c.texture && c.texture == ms_apTextures[kRingA]) continue;
    CVector p;
    float sx = 0.0f, sy = 0.0f;
    // A failed projection only sets the flag; the next Update turns it into a fade-out, unless the
    // corona keeps its fade off screen.
    if (!ProjectToScreenWithScale(c.position, &p, &sx, &sy)) {
      c.flags |= kOffScreen;
      continue;
    }
    c.flags = uint8_t(c.flags & ~kOffScreen);
    float z = p.z;
    if (z >= c.drawDistance) continue;
    const float half = c.drawDistance / 2.0f;
    // Full up to half the draw distance, then falling to 0 at its end: with a distance of 100, a
    // fade of 200 at z = 75 gives 100.
    const uint8_t bright = uint8_t(float(c.fade) * (z < half ? 1.0f : 1.0f - (z - half) / half));
    RwSetRenderState(kRsZTest, screenPass ? 0 : 1);
    // Fog widens the glow with distance up to z = 40: a fogAmount of 1 gives 1.5 at 20 and 2 from
    // 40 on. The colours are divided by the same factor below, so a larger glow is also dimmer.
    const float grow = cycle.fogAmount * std::min(z, 40.0f) / 40.0f + 1.0f;
    // Puts the sun just inside the far plane. This comes after the distance fade and the fog
    // growth, which use its registered distance.
    if (c.id == kSunCore) z = 0.95f * far;
    const float depth = z - c.depthPull;
    RwSetRenderStateRaster(c.texture ? RwGetTextureRaster(c.texture) : nullptr);
    const bool streek = c.texture && c.texture == ms_apTextures[kStreek];
    float wide = 1.0f, tall = 1.0f;
    if (streek) {
      // The streak is wide and flat at angle 0 (6.5 by 0.15) and narrows to 0.5 by 0.35 at a
      // quarter turn.
      wide = std::pow(1.0f - c.angle / kHalfPi, 8.0f) * 6.0f + 0.5f;
      tall = std::max(0.15f, 0.35f - (wide - 0.5f) * 0.06f);
    }
    const float hx = c.size * sx * (streek ? wide : grow);
    const float hy = c.size * sy * grow * (streek ? tall : 1.0f);
    // Skipped only when the whole sprite lies outside the 640 x 480 virtual screen; one that
    // overlaps an edge is still drawn.
    if (p.x + hx < 0.0f || p.x - hx > 640.0f || p.y + hy < 0.0f || p.y - hy > 480.0f) {
      c.flags |= kOffScreen;
      continue;
    }
    const uint8_t r = ByteOf(float(c.red) / grow), g = ByteOf(float(c.green) / grow),
                  b = ByteOf(float(c.blue) / grow);
    const uint8_t alpha = ByteOf(1.0f / z);
    if (screenPass) {
      if (streek)
        DrawScreenSpriteAtDepth(p.x, p.y, depth, hx, hy, r, g, b, bright, alpha);
      else
        DrawRotatedScreenSpriteFaded(p.x, p.y, depth, hx, hy, r, g, b, bright, 1.0f / z,
                                     ByteOf(std::trunc(20.0f / z)));
    } else {
      CVector at = c.position;
      if (c.id == kSunCore) {
        // The billboard needs a world position, so the sun is moved along its line from the eye to
        // the same depth as z above.
        CVector line = at - eye;
        line.NormaliseWithLength();
        at = eye + line * (0.95f * far);
      }
      // Pulled towards the eye by depthPull, so that a surface right at the light does not hide
      // the glow.
      CVector towards = eye - at;
      towards.NormaliseWithLength();
      at += towards * c.depthPull;
      if (streek)
        DrawBillboard3DSimple(at, c.size * wide, c.size * grow * tall, r, g, b, bright, alpha);
      else
        DrawBillboard3DFaded(at, z, c.size * grow, c.size * grow, r, g, b, bright, 1.0f / z,
                             ByteOf(std::trunc(20.0f / z)));
    }
    ++ms_uiDrawn;
    if (screenPass && (c.flareKind == 1 || c.flareKind == 2) && !(c.flags & kOffScreen)) {
      const float f = FlareStrength(sunDot);
      for (const CFlareRow* row = FlareTable(c.flareKind); row->texture != 0; ++row) {
        // Row textures 1, 2 and 3 select entries 4, 5 and 6: coronahex, coronacircle and
        // coronaringa.
        NiTexture* texture = Texture(3 + row->texture);
        RwSetRenderStateRaster(texture ? RwGetTextureRaster(texture) : nullptr);
        // Flares lie on the line through the corona and the screen centre; negative positions fall
        // on the far side. A corona at x = 480 with position -0.5 puts its flare at 240.
        const float fx = centreX + (p.x - centreX) * row->position;
        const float fy = centreY + (p.y - centreY) * row->position;
        const float size = row->size * 4.0f;
        // The scale is in 256ths and applied before the strength: 200 on a colour of 255 gives
        // 51000 >> 8 = 199, then times f.
        auto scale = [&](uint8_t v) { return uint8_t(f * float((row->colourScale * v) >> 8)); };
        const int16_t level = int16_t(f * float((row->intensity * bright) >> 8));
        DrawScreenSpriteAtDepth(fx, fy, depth, size, size, scale(c.red), scale(c.green),
                                scale(c.blue), level, alpha);
      }
    }
  }
  // Flushed before the states change, so that sprites still in the batch are drawn with the
  // blending set above.
  if (screenPass) Flush2DBatch();
  // From here the states are set to fixed values, not to those found on entry.
  RwSetRenderStateRaster(nullptr);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

// Registers the sun as two coronas at one point: a core for the world pass, and a flare-bearing
// glow that needs a clear line of sight.
void CCoronas::RegisterSunCoronas() {
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  const CVector s = SunDirection(cycle);
  const CVector at = MainCameraPosition() + s * kSunDistance;
  // With the sun well below the horizon neither is registered, and Update fades out those still
  // showing.
  if (!(s.z > -0.2f)) return;
  // A random flicker: the factor runs from 10 to 11.275 before sunSize is applied.
  const float size = (float(plat::CRand() & 255) * 0.005f + 10.0f) * cycle.sunSize;
  RegisterCorona(kSunCore, cycle.sunCore[0], cycle.sunCore[1], cycle.sunCore[2], 255, at, size,
                 kUnlimited, Texture(0), 0, false, 0.0f, false, false, 0.25f);
  // The glow also needs the sun above the horizon, an exterior area and a view turned towards it.
  // The 0.5 matches the point where FlareStrength leaves 0, so the flares grow from nothing.
  if (s.z > 0.0f && svc::World().IsExteriorArea(svc::World().CurrentArea()) &&
      s.Dot(ViewDirection()) > 0.5f)
    RegisterCoronaByTexture(kSunFlare, cycle.sunCorona[0], cycle.sunCorona[1], cycle.sunCorona[2],
                            255, at, 25.0f * cycle.sunSize, kUnlimited, 0, 1, true, 0.0f, false,
                            false, 0.25f);
}
