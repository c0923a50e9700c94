/*
 * Decides which model lamps shine at the moment and gathers coronas, point lights and light cones
 * for drawing. ProcessLightEffects walks a model's effect chain, evaluates each flash pattern and
 * hands the result to the coronas and to AddLight. Later steps read that shared list:
 * ApplyToObject turns it into contributions for one position, and RenderFogEffect draws glows
 * around the lights that ask for them. Cones are collected by Add and used up by Render.
 * UpdateFactor has to run before the lamps for them to take the current hour's strength.
 */
#include "render/point_lights.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "app/core/memory_heap.h"
#include "gameplay/weather.h"
#include "render/coronas.h"
#include "render/draw_2d.h"
#include "render/im3d_scratch.h"
#include "render/legacy_particles.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/effect_2d.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {
bool Bit(uint32_t value, int bit) { return ((value >> bit) & 1u) != 0; }

// Bits 5 and 6 of w pick one 32 ms window in every 128 ms; w = 64 picks 64 to 95 ms. Inside it the
// lamp is dim, and it is also off during the one 2048 ms stretch of each 8192 ms that matches the
// seed's low two bits.
void Flicker(LightFlashResult& r, uint32_t w, uint32_t t, uint16_t seed) {
  if (((w >> 5) & 3u) == ((t >> 5) & 3u)) {
    r.dim = true;
    r.on = ((t >> 11) & 3u) != (seed & 3u);
  } else {
    r.on = true;
  }
}

// The timed patterns: on for the first `on` seconds of each on + |off| seconds after the start.
bool Timed(const LightFlashInput& in) {
  // With start 1, on 2 and off 3 the period is 5000 ms: at 7500 ms, 6500 have passed, the
  // remainder is 1500, below 2000, so the lamp is on.
  const float s = in.start * 1000.0f, p = in.onTime * 1000.0f;
  const float period = p + std::fabs(in.offTime) * 1000.0f;
  const float t = static_cast<float>(in.time);
  // An empty period would make fmod return NaN; the negated test also turns away a NaN period.
  if (t < s || !(period > 0.0f)) return false;
  return std::fmod(t - s, period) < p;
}
}  // namespace

// Keeps no state between calls: the same input gives the same answer, which is why the previous
// time has to be passed in to notice a lamp switching on.
LightFlashResult DecideLightFlash(const LightFlashInput& in) {
  LightFlashResult r;
  const uint32_t t = in.time, k = static_cast<uint32_t>(in.index);
  switch (in.flashType) {
    case 0:
      r.on = true;
      break;
    case 1:
      r.on = in.night;
      break;
    case 2:
      Flicker(r, in.seed, t, in.seed);
      break;
    case 3:
      if (in.night || in.rain > 0.5f) Flicker(r, in.seed, t, in.seed);
      break;
    case 4:
    case 5:
      if (in.flashType == 5 && !in.night) break;
      // Half a second dark, half a second lit (512 ms each). The index shifts the pattern by an
      // eighth of its period, so lamps in a chain run in sequence: index 0 lights at 512 ms, index
      // 1 at 384 ms.
      r.on = Bit(t + 128u * k, 9);
      // True only when the bit has gone from 0 to 1 since the last frame, so the sound plays once
      // per flash.
      r.hazardSound = in.flashType == 4 && r.on && !Bit(in.lastTime + 128u * k, 9);
      break;
    case 6:
    case 7:
      r.on = (in.flashType == 6 || in.night) && Bit(t + 256u * k, 10);
      break;
    case 8:
    case 9:
      r.on = (in.flashType == 8 || in.night) && Bit(t + 512u * k, 11);
      break;
    case 10:
    case 11:
      if (in.flashType == 11 && !in.night) break;
      // Only seeds with a low byte of 0 to 16 flicker, 17 in 256. Flicker reads bits 5 and 6,
      // which for these seeds are both 0; times 8 moves bits 2 and 3 there, so the lamps still
      // differ.
      if ((in.seed & 0xFFu) > 16u)
        r.on = true;
      else
        Flicker(r, static_cast<uint32_t>(in.seed) * 8u, t, in.seed);
      break;
    case 15:
      r.on = Timed(in);
      break;
    case 16:
      r.on = (in.night || in.rain > 0.5f) && Timed(in);
      break;
    default:  // 12-14 and unknown types never shine
      break;
  }
  return r;
}

// The -2 makes lamps start one hour before the season's hour, where FactorFor begins its rise: for
// 20, hours from 19 on count as night.
bool IsLampNight(int32_t hour, int32_t season) {
  const int32_t s = std::clamp(season, 0, 3);
  return hour > kSeasonLightsOn[s] - 2 || hour < kSeasonLightsOff[s];
}

// --- Model light effects -------------------------------------------------------------------

namespace {
// The corona texture every lamp takes while the definition reader looks up none.
constexpr int32_t kLampCoronaTexture = 1;
constexpr int32_t kMaxChain = 64;  // a broken chain cannot hold the frame
}  // namespace

// Derived from the place alone, in steps of 1/16 unit, so a lamp keeps its pattern from frame to
// frame. Height is left out: lamps stacked at one x and y share a seed. The cast goes through
// int32_t because turning a negative float straight into an unsigned value is undefined.
uint16_t CLightEffects::SeedOf(const CVector& p) {
  const auto x = static_cast<uint32_t>(static_cast<int32_t>(p.x * 16.0f));
  const auto y = static_cast<uint32_t>(static_cast<int32_t>(p.y * 16.0f));
  return static_cast<uint16_t>((x * 73856093u) ^ (y * 19349663u));
}

// Returns false to end the caller's walk along the chain.
bool CLightEffects::ProcessEffect(const C2dEffect& e, int32_t k, uintptr_t owner, const CMatrix& m,
                                  uint16_t seed, uint32_t time, uint32_t lastTime, bool night,
                                  float rain, float depthPull) {
  LightFlashInput in;
  in.flashType = e.byteA;
  in.time = time;
  in.lastTime = lastTime;
  in.index = k;
  in.seed = seed;
  in.night = night;
  in.rain = rain;
  in.start = e.values[0], in.onTime = e.values[1], in.offTime = e.values[2];
  const LightFlashResult r = DecideLightFlash(in);
  const CVector at = TransformPoint(m, e.position);
  if (r.hazardSound) svc::Audio().PlaySoundAt("HazardLite", at);
  // Such an effect draws nothing itself; its on state decides whether the effects after it are
  // processed at all.
  if (e.effectFlags & kFlagDecidesDrawing) return r.on;
  // A lamp that is dim but not on still registers its corona, with all three colours at 0. The
  // key, owner plus k, is the same for this effect in each frame.
  if (r.on || r.dim) {
    const bool lit = r.on;
    CCoronas::RegisterCoronaByTexture(owner + static_cast<uintptr_t>(k), lit ? e.colour[0] : 0,
                                      lit ? e.colour[1] : 0, lit ? e.colour[2] : 0, 255, at,
                                      e.ranges[2], e.ranges[0], kLampCoronaTexture, e.byteB,
                                      (e.effectFlags & kFlagLineOfSight) != 0, 0.0f,
                                      (e.effectFlags & kFlagNearFade) != 0, true, depthPull);
  }
  const CVector none(0.0f, 0.0f, 0.0f);
  const float r256 = e.colour[0] / 256.0f, g256 = e.colour[1] / 256.0f, b256 = e.colour[2] / 256.0f;
  // Without a range, or while off, a lamp lights no objects: kinds 2 and 3 are passed over by
  // ApplyToObject and serve only the glow. Kind 2 is added even for a dark lamp, kind 3 only for a
  // lit one.
  if (e.ranges[1] == 0.0f || !r.on) {
    if (e.effectFlags & kFlagGlowAlways)
      CPointLights::AddLight(2, at, none, 0.0f, r256, g256, b256, 2, 1);
    if ((e.effectFlags & kFlagGlowLit) && r.on)
      CPointLights::AddLight(3, at, none, 0.0f, r256, g256, b256, 1, 1);
  } else {
    // Dividing by 255 here brings the colour bytes to 0 to 1 and applies the street-light strength
    // in one step, so the light on objects fades with the hour while the corona keeps its colour.
    const float f = CStreetLights::Factor() / 255.0f;
    CPointLights::AddLight(0, at, none, e.ranges[1], e.colour[0] * f, e.colour[1] * f,
                           e.colour[2] * f, static_cast<uint8_t>((e.effectFlags >> 1) & 3), 1);
  }
  return true;
}

void CLightEffects::ProcessLightEffects(CEntity* entity) {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const uint32_t before = CFrameTimer::m_previousGameTimeMs;
  if (!entity || entity->GetFlag(kEfInvisible)) return;
  CBaseModelInfo* info = entity->GetModelInfo();
  const C2dEffect* e = info ? info->GetFirstEffect() : nullptr;
  if (!e) return;
  const CMatrix& m = entity->GetMatrix();
  // A lamp leaning more than about 16 degrees (cosine 0.96) goes dark, as when it has been knocked
  // over.
  if (m.up.z < 0.96f) return;
  GameplayService& g = svc::Gameplay();
  const bool night = IsLampNight(g.ClockHour(), g.Season());
  const float rain = CWeather::s_rainIntensity;
  const uint16_t seed = SeedOf(m.position);
  const auto owner = reinterpret_cast<uintptr_t>(entity);
  for (int32_t k = 0; e && k < kMaxChain; ++k) {
    if (!ProcessEffect(*e, k, owner, m, seed, now, before, night, rain, 0.25f)) break;
    // Effects are linked by index, and a negative one ends the chain.
    e = e->next >= 0 ? CModelInfo::Get2dEffect(e->next) : nullptr;
  }
}

// Looks at byteC alone, so the answer does not depend on the hour or on whether the lamp is lit
// now.
bool CLightEffects::HasLightEffect(const CEntity* entity) {
  const CBaseModelInfo* info = entity ? entity->GetModelInfo() : nullptr;
  const C2dEffect* e = info ? info->GetFirstEffect() : nullptr;
  for (int32_t k = 0; e && k < kMaxChain; ++k) {
    if (e->byteC != 0) return true;
    e = e->next >= 0 ? CModelInfo::Get2dEffect(e->next) : nullptr;
  }
  return false;
}

// --- Point lights --------------------------------------------------------------------------

CPointLight CPointLights::ms_aLights[kCapacity];
// Only the entries below this count are valid; those above may hold old lights.
int32_t CPointLights::ms_iCount = 0;

namespace {
// The flag tells an empty entry from a real one at the origin.
struct GroundCacheEntry {
  float x = 0.0f, y = 0.0f, z = 0.0f, height = 0.0f;
  bool used = false;
};
GroundCacheEntry g_groundCache[CPointLights::kGroundCacheSize];
// The next entry to overwrite. It goes round the array, so the oldest height is lost first.
int32_t g_groundNext = 0;
}  // namespace

void CPointLights::AddLight(uint8_t kind, const CVector& position, const CVector& direction,
                            float range, float red, float green, float blue, uint8_t fog,
                            uint8_t shadow) {
  // When the array is full, new lights are dropped and the earlier ones stay.
  if (ms_iCount >= kCapacity) return;
  CPointLight& l = ms_aLights[ms_iCount++];
  l.kind = kind;
  l.position = position;
  l.direction = direction;
  l.range = range;
  l.red = red, l.green = green, l.blue = blue;
  l.fog = fog;
  l.shadow = shadow;
}

// Fills out with at most max lights and returns how many. They are taken in list order, not by
// distance or strength, so with a small max a near light added late can be left out.
int32_t CPointLights::ApplyToObject(const CVector& position, PointLightContribution* out,
                                    int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; i < ms_iCount && n < max; ++i) {
    const CPointLight& l = ms_aLights[i];
    if (l.kind > 1) continue;
    const CVector v = position - l.position;
    const float d2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // A light exactly at the position has no direction and would divide by zero below.
    if (d2 == 0.0f || !(d2 < l.range * l.range)) continue;
    const float d = std::sqrt(d2), u = d / l.range;
    // Full strength to half the range, then a straight fall to 0 at its end: with range 10, a
    // distance of 7.5 gives 0.5.
    float w = u < 0.5f ? 1.0f : 1.0f - (u - 0.5f) * 2.0f;
    const CVector along = v * (1.0f / d);
    if (l.kind == 1) {
      const float c = l.direction.x * along.x + l.direction.y * along.y + l.direction.z * along.z;
      // For a unit direction the beam fades from its axis to 60 degrees: a cosine of 1 gives 1,
      // 0.75 gives 0.5, and 0.5 or less gives 0.
      w *= std::max(0.0f, (c - 0.5f) * 2.0f);
    }
    // A light without effect must not use up one of the caller's places.
    if (!(w > 0.0f)) continue;
    PointLightContribution& c = out[n++];
    c.direction = along;
    c.red = w * l.red, c.green = w * l.green, c.blue = w * l.blue, c.alpha = 1.0f;
  }
  return n;
}

PointLightContribution CEntityLighting::ms_aLights[kCapacity];
int32_t CEntityLighting::ms_iCount = 0;

// Looks up to 20 units down for the ground and remembers the height. Positions are compared
// exactly, so only lights that stand still gain from it. A miss is not remembered and leaves
// outHeight untouched; outHeight may be null.
bool CPointLights::GetGroundHeight(float x, float y, float z, float* outHeight) {
  for (const GroundCacheEntry& e : g_groundCache)
    if (e.used && e.x == x && e.y == y && e.z == z) {
      if (outHeight) *outHeight = e.height;
      return true;
    }
  CColContact contact;
  CEntity* entity = nullptr;
  if (!CWorld::TestVerticalLine(CVector(x, y, z), z - 20.0f, contact, entity, 1, nullptr))
    return false;
  GroundCacheEntry& e = g_groundCache[g_groundNext];
  g_groundNext = (g_groundNext + 1) % kGroundCacheSize;
  e = GroundCacheEntry{x, y, z, contact.point.z, true};
  if (outHeight) *outHeight = e.height;
  return true;
}

namespace {
constexpr float kGlowSizes[8] = {1.3f, 2.0f, 1.7f, 2.0f, 1.4f, 2.1f, 1.5f, 2.3f};
constexpr float kTwoPi = 6.2831853f;

// Clamped first, because converting a float outside the byte's range is undefined.
uint8_t GlowByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The grid's first point: the truncated lower end rounded down to the step.
int32_t GridStart(float lo, int32_t step) {
  const auto t = static_cast<int32_t>(lo);
  // Integer division rounds towards zero, so negative values need their own form to go down: with
  // step 4, 7.9 gives 4 and -5.3 gives -8. Multiples of the step keep the glow points fixed in the
  // world while the light moves.
  return t >= 0 ? t / step * step : -((-t + step - 1) / step * step);
}

// False when the point does not project to the screen; callers add the result to their count of
// sprites.
bool GlowSprite(const CVector& at, float brightness, const CPointLight& l, int32_t checker,
                float angle) {
  CVector p;
  float sx = 0.0f, sy = 0.0f;
  if (!ProjectToScreen(at, &p, &sx, &sy, false, 0.0f, 0.0f, true)) return false;
  const float size = CPointLights::GlowSize(checker);
  DrawRotatedScreenSpriteFaded(p.x, p.y, p.z, size * sx, size * sy, GlowByte(brightness * l.red),
                               GlowByte(brightness * l.green), GlowByte(brightness * l.blue), 256,
                               angle, GlowByte(1.0f / p.z));
  return true;
}

// Lays sprites on a 4-unit grid over the ground along the first 12 units of the beam, up to 5
// units from its axis.
int32_t SpotGlow(const CPointLight& l, float k, float angle) {
  int32_t drawn = 0;
  const CVector e = l.position + l.direction * 12.0f;
  const int32_t x0 = GridStart(std::min(l.position.x, e.x) - 5.0f, 4);
  const int32_t x1 = static_cast<int32_t>(std::max(l.position.x, e.x) + 5.0f) + 4;
  const int32_t y0 = GridStart(std::min(l.position.y, e.y) - 5.0f, 4);
  const int32_t y1 = static_cast<int32_t>(std::max(l.position.y, e.y) + 5.0f) + 4;
  for (int32_t x = x0; x <= x1; x += 4)
    for (int32_t y = y0; y <= y1; y += 4) {
      const int32_t checker = (x / 4) ^ (y / 4);
      // Keeps every other point, as on a chessboard: those where exactly one of x / 4 and y / 4 is
      // odd.
      if (!(checker & 1)) continue;
      const float dx = float(x) - l.position.x, dy = float(y) - l.position.y;
      const float along = dx * l.direction.x + dy * l.direction.y;
      // A flat test on x and y first spares points outside the beam the costlier world test.
      if (!(along > 0.0f && along < 12.0f) || !(dx * dx + dy * dy - along * along < 25.0f))
        continue;
      CColContact contact;
      CEntity* entity = nullptr;
      const CVector from(float(x), float(y), l.position.z + 10.0f);
      if (!CWorld::TestVerticalLine(from, from.z - 20.0f, contact, entity, 1, nullptr)) continue;
      const CVector at(float(x), float(y), contact.point.z + 1.3f);
      const CVector o = at - l.position;
      const float a = o.x * l.direction.x + o.y * l.direction.y + o.z * l.direction.z;
      const float r = o.Magnitude();
      const float p2 = r * r - a * a;
      // Tested again in three dimensions, since the ground's height can take the point out of the
      // beam. The last condition guards the division by r.
      if (!(a > 0.0f && a < 12.0f) || !(p2 < 25.0f) || !(r > 0.0f)) continue;
      // Brightness falls to 0 at the beam's end and at its edge. On the axis 6 units out with k =
      // 1 it is 158 * 0.75 = 118.5.
      const float b = k * 158.0f * a / r * (1.0f - (a / 12.0f) * (a / 12.0f)) * (1.0f - p2 / 25.0f);
      drawn += GlowSprite(at, b, l, checker, angle);
    }
  return drawn;
}

// Lays sprites on a 2-unit grid within 9 units of the light. The ground is measured once, below
// the light, and that height serves the whole patch, so on a slope the sprites stay level.
int32_t GroundGlow(const CPointLight& l, float k, float angle) {
  float ground = 0.0f;
  if (!CPointLights::GetGroundHeight(l.position.x, l.position.y, l.position.z, &ground)) return 0;
  int32_t drawn = 0;
  const CVector eye = MainCameraPosition();
  const int32_t x0 = GridStart(l.position.x - 9.0f, 2);
  const int32_t x1 = static_cast<int32_t>(l.position.x + 9.0f) + 2;
  const int32_t y0 = GridStart(l.position.y - 9.0f, 2);
  const int32_t y1 = static_cast<int32_t>(l.position.y + 9.0f) + 2;
  for (int32_t x = x0; x <= x1; x += 2)
    for (int32_t y = y0; y <= y1; y += 2) {
      const int32_t checker = (x / 2) ^ (y / 2);
      if (!(checker & 1)) continue;
      const float d = std::hypot(float(x) - l.position.x, float(y) - l.position.y);
      const float c = std::hypot(float(x) - eye.x, float(y) - eye.y);
      if (!(d < 9.0f) || !(c < 28.0f)) continue;
      // Full up to 14 units from the camera, then down to nothing at 28: at 21 units it is 0.5.
      const float fade = c < 14.0f ? 1.0f : 1.0f - (c - 14.0f) / 14.0f;
      const float b = (1.0f - (d / 9.0f) * (d / 9.0f)) * k * 132.0f * fade;
      drawn += GlowSprite(CVector(float(x), float(y), ground + 1.6f), b, l, checker, angle);
    }
  return drawn;
}
}  // namespace

// Bit 0 is skipped because it is set for every point drawn. Checker 5 gives index 2, size 1.7; the
// mask keeps negative values within the table too.
float CPointLights::GlowSize(int32_t checker) { return kGlowSizes[(checker >> 1) & 7]; }

int32_t CPointLights::RenderFogEffect() {
  if (ms_iCount == 0 || svc::Story().CutsceneRunning()) return 0;
  const float fogAmount = svc::Gameplay().WeatherFogAmount();
  int32_t saved[4] = {0, 0, 0, 0};
  const int states[4] = {kRsZWrite, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend};
  // These states are shared with whatever draws next, so they are read here and put back after the
  // loop, together with the raster.
  for (int i = 0; i < 4; ++i) RwGetRenderState(states[i], &saved[i]);
  RwRasterImage* raster = RwGetRenderStateRaster();
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 2);
  RwSetRenderState(kRsDestBlend, 2);
  RwSetRenderStateRaster(LegacyParticles::PointLightRaster());
  const uint32_t t = CFrameTimer::m_gameTimeMs;
  int32_t drawn = 0;
  for (int32_t i = 0; i < ms_iCount; ++i) {
    const CPointLight& l = ms_aLights[i];
    float k = 0.0f;
    // Setting 1 glows only in foggy weather and as strongly as the fog, 2 glows in full whatever
    // the weather, and other values give no glow.
    if (l.fog == 1 && fogAmount != 0.0f)
      k = fogAmount;
    else if (l.fog == 2)
      k = 1.0f;
    else
      continue;
    // Sprites turn once in 8192 ms for beams and once in 16384 ms for the rest. Masking the time
    // before the conversion keeps the float exact however long the game runs.
    if (l.kind == 1)
      drawn += SpotGlow(l, k, static_cast<float>(t & 8191u) * kTwoPi / 8192.0f);
    else
      drawn += GroundGlow(l, k, static_cast<float>(t & 16383u) * kTwoPi / 16384.0f);
  }
  for (int i = 0; i < 4; ++i) RwSetRenderState(states[i], saved[i]);
  RwSetRenderStateRaster(raster);
  return drawn;
}

// Needed when the ground may have changed, because a remembered height is returned without a new
// world test.
void CPointLights::ResetGroundCache() {
  for (GroundCacheEntry& e : g_groundCache) e = GroundCacheEntry{};
  g_groundNext = 0;
}

// --- Light cones ---------------------------------------------------------------------------

CLightConeRecord CLightCones::ms_aCones[kCapacity];
int32_t CLightCones::ms_iCount = 0;

// False only when the list is full. The cone is stored before the camera is considered, so the
// later returns skip just its coronas.
bool CLightCones::Add(const CLightConeRecord& record) {
  if (ms_iCount >= kCapacity) return false;
  CLightConeRecord& cone = ms_aCones[ms_iCount++];
  cone = record;
  for (float& b : cone.brightness) b = std::min(b * 2.0f, 1.0f);
  CVector u = cone.position - MainCameraPosition();
  const float length = u.Magnitude();
  // With the camera exactly at the cone there is no line of sight to normalise.
  if (!(length > 0.0f)) return true;
  u = u * (1.0f / length);
  // The lower limit keeps rounding from pushing c below -1, where acos gives NaN.
  const float c =
      std::max(-(cone.direction.x * u.x + cone.direction.y * u.y + cone.direction.z * u.z), -1.0f);
  // Goes on only when the cone's direction lies within about 37 degrees of the line from camera to
  // cone.
  if (!(c < -0.8f)) return true;
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
  const uint8_t r = byte(cone.red), g = byte(cone.green), b = byte(cone.blue);
  const uint8_t intensity = byte(cone.length * cone.width);
  const float angle = std::fabs(std::acos(c));
  // The count has already gone up, so the keys of single cones start at self + 1 and keep clear of
  // self, which the second corona uses for every cone.
  const auto self = reinterpret_cast<uintptr_t>(&ms_aCones[0]);
  CCoronas::RegisterCoronaByTexture(self + static_cast<uintptr_t>(ms_iCount), r, g, b, intensity,
                                    cone.position, 0.65f, 45.0f, 3, 0, false, angle, false, true,
                                    1.5f);
  CCoronas::RegisterCoronaByTexture(self, r, g, b, intensity, cone.position, (1.0f - c) * 0.7f,
                                    50.0f, 7, 0, false, angle, false, true, 1.5f);
  return true;
}

RwMeshInstance* CLightCones::ms_apTemplates[2] = {nullptr, nullptr};
// One clone per place in the list and shape, made when first drawn and kept until Shutdown. A mesh
// belongs to the place, not to a certain lamp; position and colour are given at each draw.
RwMeshInstance* CLightCones::ms_apMeshes[kCapacity][2] = {};

namespace {
constexpr MemoryTag kConeTemplateTag = 13;

int32_t ConeModel(int32_t which) { return which == 0 ? MI_flashlightCone : MI_flashlightVolume; }

// The model's template atomic: the model's own, or its clump's first.
RwMeshInstance* TemplateAtomicOf(int32_t model) {
  CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  RwBaseObject* object = info ? info->GetRwObject() : nullptr;
  if (!object) return nullptr;
  if (object->type == RwObjectType::Atomic) return static_cast<RwMeshInstance*>(object);
  if (object->type == RwObjectType::Clump)
    return RwClumpModel::GetFirstAtomic(static_cast<RwClumpModel*>(object));
  return nullptr;
}

// Nulls the caller's pointer, so a second call does nothing and Render can clone anew.
void DestroyMesh(RwMeshInstance*& mesh) {
  if (mesh) RwMeshInstance::Destroy(mesh);
  mesh = nullptr;
}
}  // namespace

// Only asks for the two models; Render picks them up once they are there.
void CLightCones::Init() {
  for (int32_t which = 0; which < 2; ++which) {
    const int32_t model = ConeModel(which);
    if (model >= 0 && CStreaming::GetInfo(model)) CStreaming::RequestModel(model, 5);
  }
}

void CLightCones::Shutdown() {
  for (auto& pair : ms_apMeshes)
    for (RwMeshInstance*& mesh : pair) DestroyMesh(mesh);
  for (RwMeshInstance*& mesh : ms_apTemplates) DestroyMesh(mesh);
  ms_iCount = 0;
}

// Builds a matrix whose x axis runs along the cone and which is rolled about that axis to suit the
// eye.
CMatrix CLightCones::Placement(const CLightConeRecord& cone, const CVector& eye) {
  CVector along = cone.direction;
  if (!(along.Magnitude() > 1e-6f)) along = CVector(0.0f, 1.0f, 0.0f);
  along.Normalise();
  CVector view = cone.position - eye;
  // At right angles to both cone and line of sight. This vanishes when the eye looks straight
  // along the cone, so world up takes the view's place; for a vertical cone that vanishes too, and
  // the x axis is used.
  CVector across = CrossProduct(along, view);
  if (!(across.Magnitude() > 1e-6f)) across = CrossProduct(along, CVector(0.0f, 0.0f, 1.0f));
  if (!(across.Magnitude() > 1e-6f)) across = CVector(1.0f, 0.0f, 0.0f);
  across.Normalise();
  const CVector up = CrossProduct(across, along);
  // The quarter turn about the model's z lays its x axis along the cone.
  CMatrix m;
  m.right = along * cone.length;
  // The minus sign keeps the axes right-handed: right cross forward points along up, so the model
  // is not mirrored.
  m.forward = across * -cone.width;
  m.up = up * cone.width;
  m.position = cone.position;
  return m;
}

int32_t CLightCones::Render() {
  int32_t drawn = 0;
  if (ms_iCount > 0) {
    struct Saved {
      int state;
      int value;
    } saved[] = {{kRsSrcBlend, 0}, {kRsDestBlend, 0}, {kRsVertexAlpha, 0},
                 {kRsZTest, 0},    {kRsZWrite, 0},    {kRsCullMode, 0}};
    for (Saved& s : saved) RwGetRenderState(s.state, &s.value);
    RwRasterImage* raster = RwGetRenderStateRaster();
    for (int32_t which = 0; which < 2; ++which) {
      // A template that is still null is tried again at each call with cones to draw, since its
      // model may arrive late.
      if (ms_apTemplates[which]) continue;
      const ScopedMemoryTag tag(kConeTemplateTag);
      ms_apTemplates[which] = CloneMeshInstance(TemplateAtomicOf(ConeModel(which)));
    }
    RwSetRenderState(kRsZTest, 1);
    RwSetRenderState(kRsZWrite, 0);
    RwSetRenderState(kRsCullMode, 1);
    RwSetRenderState(kRsVertexAlpha, 1);
    RwSetRenderState(kRsSrcBlend, 5);
    RwSetRenderState(kRsDestBlend, 2);
    const CVector eye = MainCameraPosition();
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    for (int32_t i = 0; i < ms_iCount; ++i) {
      const CLightConeRecord& cone = ms_aCones[i];
      const CMatrix m = Placement(cone, eye);
      const uint8_t rgba[4] = {byte(cone.red), byte(cone.green), byte(cone.blue), 255};
      for (int32_t which = 0; which < 2; ++which) {
        RwMeshInstance*& mesh = ms_apMeshes[i][which];
        if (!mesh && ms_apTemplates[which]) mesh = CloneMeshInstance(ms_apTemplates[which]);
        if (!mesh) continue;
        DrawMeshInstanceIm3D(mesh, m, 1.0f, rgba, nullptr);
        ++drawn;
      }
    }
    for (const Saved& s : saved) RwSetRenderState(s.state, s.value);
    RwSetRenderStateRaster(raster);
  }
  // Emptied even when no mesh could be drawn, so each cone has to be added again for the next
  // frame.
  ms_iCount = 0;
  return drawn;
}

// --- Street lights -------------------------------------------------------------------------

float CStreetLights::ms_fFactor = 0.0f;
// While set, the clock is ignored and ms_fOverride is used as it is, without a limit.
bool CStreetLights::ms_bOverride = false;
float CStreetLights::ms_fOverride = 0.0f;

// Works in fractions of a day, with one-hour ramps that end at the season's two hours. If the
// lamps go off at 6, 5:30 gives 0.5; if they come on at 20, 19:15 gives 0.25. The order of the
// tests relies on the off hour coming before the on hour.
float CStreetLights::FactorFor(int32_t hour, int32_t minute, int32_t second, int32_t season) {
  const int32_t s = std::clamp(season, 0, 3);
  const float e = static_cast<float>(kSeasonLightsOff[s]) / 24.0f;
  const float l = static_cast<float>(kSeasonLightsOn[s]) / 24.0f;
  const float hourPart = 1.0f / 24.0f;
  const float f = (static_cast<float>(hour) + static_cast<float>(minute) / 60.0f +
                   static_cast<float>(second) / 3600.0f) /
                  24.0f;
  if (f < e - hourPart) return 1.0f;
  if (f < e) return (e - f) * 24.0f;
  if (f < l - hourPart) return 0.0f;
  if (f < l) return 1.0f - (l - f) * 24.0f;
  return 1.0f;
}

void CStreetLights::UpdateFactor() {
  if (ms_bOverride) {
    ms_fFactor = ms_fOverride;
    return;
  }
  GameplayService& g = svc::Gameplay();
  ms_fFactor = FactorFor(g.ClockHour(), g.ClockMinute(), g.ClockSecond(), g.Season());
}

void CStreetLights::SetOverride(bool on, float value) {
  ms_bOverride = on;
  ms_fOverride = value;
  // Applied at once, so switching the override off brings back the clock's value without waiting
  // for the next update.
  UpdateFactor();
}
