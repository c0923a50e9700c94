// The car's lamps, its siren lights and the glints of the sun on its body: coronas registered
// anew each frame (or only moved while out of sight, so they fade), pools and glows of light on
// the ground, the lamps' point lights and the sirens' sweeping beams.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "peds/player_vehicle.h"
#include "render/coronas.h"
#include "render/ground_lights.h"
#include "render/point_lights.h"
#include "render/shadows.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "vehicles/automobile.h"
#include "vehicles/vehicle_lamps.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr int32_t kTypeFairground = 10;
constexpr uint32_t kHandlingBlueWhiteLamps = 0x8000;
constexpr float kPi = 3.1415927f;
constexpr float kSirenCycle = 25.0f;
// Corona textures by number.
constexpr int32_t kTexStar = 0;
constexpr int32_t kTexHeadlightLine = 3;
constexpr int32_t kTexStreak = 7;
// The lamps' numbers beside the car's key.
constexpr int32_t kLampHead = 0;
constexpr int32_t kLampFlare = 6;
constexpr int32_t kLampRear = 14;
// The siren lamps come in pairs, each taking its number and the next: 17 and 18 for red, 19 and 20
// for blue. A new lamp must keep clear of those.
constexpr int32_t kLampSirenRed = 17;
constexpr int32_t kLampSirenBlue = 19;
constexpr int32_t kPoolHead = 22;
constexpr int32_t kPoolRear = 25;
// This must stay the highest number, because the glints count up from here by triangle index, as
// far as the body's triangles go.
constexpr int32_t kGlintFirst = 27;

// A siren's beam as the light cones take it: its four shape values and first colour are the
// cone's brightness block, its full colour the cone's colour, and its length 1 by its level as
// wide gives the cone's coronas the beam's own level.
CLightConeRecord SirenBeam(const CVector& origin, const CVector& direction, float level, bool red) {
  CLightConeRecord beam;
  beam.position = origin;
  beam.direction = direction;
  // The last three values are the beam's colour at a quarter strength. A red beam at level 0.5
  // gives 1, 1.5, 6, 0.5, 0.25, 0, 0.
  const float shape[7] = {1.0f, 3.0f * level,      6.0f, level, red ? 0.25f : 0.0f,
                          0.0f, red ? 0.0f : 0.25f};
  for (int32_t i = 0; i < 7; ++i) beam.brightness[i] = shape[i];
  beam.red = red ? 1.0f : 0.0f;
  beam.green = 0.0f;
  beam.blue = red ? 0.0f : 1.0f;
  beam.length = 1.0f;
  beam.width = level;
  return beam;
}

// A ground light's kind: the lamp's light type from the handling, plus 4 for white or 8 for red.
uint8_t GroundKind(const HandlingRecord* handling, bool front, bool white) {
  // Without a handling record the type is 0, leaving plain 4 or 8; a front type of 1 with white
  // gives 5.
  const uint8_t type = handling ? (front ? handling->frontLightType : handling->rearLightType) : 0;
  return static_cast<uint8_t>(type + (white ? 4 : 8));
}
}  // namespace

// DecideLights runs before the flags are read. An unlit car then takes the short branch and
// returns, while a lit one goes on to head lamps, rear lamps, road pools and point lights. Without
// a camera the coronas are only moved, never shown.
void CAutomobile::UpdateLights(const CVector* camera) {
  if (!HasMatrix()) return;
  GameplayService& g = svc::Gameplay();
  DecideLights(WantsLights(g.ClockHour(), g.ClockMinute(), randomSeed, 6, g.WeatherFogAmount(),
                           g.WeatherWetness()),
               camera);
  const CMatrix& m = GetMatrix();
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  const uint8_t status = GetStatus();
  const int32_t type = GetVehicleType();
  const bool braking = brakePedal > 0.0f;
  const bool reversing = gasPedal < 0.0f;
  // Lamps 0 and 1 are the front pair, 2 and 3 the rear pair; the rear loops below therefore test
  // intact[2 + i].
  bool intact[4];
  for (int32_t i = 0; i < 4; ++i) intact[i] = damage.GetLightState(i) == 0;
  const CVector eye = camera ? *camera : m.position;
  const bool lit = (flags1 & (kVehFlags1Occupied | kVehFlags1LightsOn)) ==
                   (kVehFlags1Occupied | kVehFlags1LightsOn);

  if (!lit) {
    // Only the brake and reversing lamps show.
    if (status == kStatusAbandoned || status == kStatusWrecked || type == kTypeFairground || !info)
      return;
    CVector p = info->dummyPositions[1];
    p.y -= 0.05f;
    const CVector left = TransformPoint(m, p);
    // Stepping back across the car by twice the lamp's x mirrors it to the other side: with x at
    // 0.7 the second lamp lies 1.4 away.
    const CVector sides[2] = {left, left - m.right * (2.0f * p.x)};
    const CVector d = UnitOr(m.position - eye, CVector(1.0f, 0.0f, 0.0f));
    // The direction runs from the eye to the car, so a positive product with forward means the
    // camera is behind, where rear lamps can be seen.
    if ((!braking && !reversing) || !camera || DotProduct(d, m.forward) <= 0.0f) {
      for (int32_t i = 0; i < 2; ++i)
        if (intact[2 + i]) MoveVehicleLamp(LampKey(kLampRear + i), sides[i], 50.0f, 0.0f);
      return;
    }
    // Reversing wins over braking: equal parts of 120 make a dim white, where braking alone leaves
    // 120, 0, 0.
    const uint8_t gb = reversing ? 120 : 0;
    const VehicleLamp lamp{120, gb, gb, 255, 0.9f, 50.0f, kTexStar, true, 0.0f, true, true, 0.25f};
    const uint8_t kind = GroundKind(handling, false, reversing);
    for (int32_t i = 0; i < 2; ++i) {
      if (!intact[2 + i]) continue;
      ShowVehicleLamp(LampKey(kLampRear + i), sides[i], lamp);
      CGroundLights::Add(sides[i], m.up, m.right, m.forward, kind);
    }
    return;
  }

  const CVector toCar = m.position - eye;
  const CVector d = UnitOr(toCar, CVector(1.0f, 0.0f, 0.0f));
  // u is -1 with the camera straight ahead of the car and 1 straight behind. Rounding can carry
  // the product just past either end, where acos would give NaN, hence the clamp.
  const float u = std::clamp(DotProduct(d, m.forward), -1.0f, 1.0f);
  const float a = std::fabs(std::acos(u));
  if (type != kTypeFairground) {
    // Head lamps: seen only from ahead of them, and never from the player's own seat.
    const CVector head[2] = {LightPoint(0), LightPoint(1)};
    // Lamp 1 answers for both head lamps, so the pair is shown or moved together.
    if (DotProduct(head[1] - eye, m.forward) >= 0.0f || FindPlayerVehicle() == this || !camera) {
      for (int32_t i = 0; i < 2; ++i)
        if (intact[i]) MoveVehicleLamp(LampKey(kLampHead + i), head[i], 50.0f, a);
    } else {
      // Both factors peak when the camera looks straight into the lamps: at u = -1, f is 0.8 and
      // the size 1.4; side on, at u = 0, they fall to 0.3 and 0.7.
      const float f = 0.3f - 0.5f * u;
      const float size = 0.7f * (1.0f - u);
      const bool blue = handling && (handling->flags & kHandlingBlueWhiteLamps);
      const VehicleLamp beam{CutLampColour((blue ? 190.0f : 210.0f) * f),
                             CutLampColour((blue ? 190.0f : 210.0f) * f),
                             CutLampColour((blue ? 255.0f : 195.0f) * f),
                             255,
                             size,
                             50.0f,
                             kTexStreak,
                             true,
                             a,
                             false,
                             true,
                             1.5f};
      // The extra flare needs the camera within about 14 degrees of dead ahead and nearer than 30
      // units. It has its own lamp numbers, so it adds to the beam rather than replacing it.
      if (u < -0.97f && toCar.Magnitude() < 30.0f) {
        const VehicleLamp flare{static_cast<uint8_t>(blue ? 150 : 160),
                                static_cast<uint8_t>(blue ? 150 : 160),
                                static_cast<uint8_t>(blue ? 195 : 140),
                                255,
                                0.65f,
                                45.0f,
                                kTexHeadlightLine,
                                false,
                                a,
                                false,
                                true,
                                1.5f};
        for (int32_t i = 0; i < 2; ++i)
          if (intact[i]) ShowVehicleLamp(LampKey(kLampFlare + i), head[i], flare);
      }
      for (int32_t i = 0; i < 2; ++i)
        if (intact[i]) ShowVehicleLamp(LampKey(kLampHead + i), head[i], beam);
    }
    // The head lamps light the ground even seen from behind, unless the player's car is hidden.
    if (!GetFlag(kEfInvisiblePlayerCar))
      for (int32_t i = 0; i < 2; ++i)
        if (intact[i])
          CGroundLights::Add(head[i], m.up, m.right, m.forward, GroundKind(handling, true, true));
    // Rear lamps: brighter and larger braking or reversing, white reversing.
    const CVector rear[2] = {LightPoint(2), LightPoint(3)};
    if (DotProduct(rear[1] - eye, m.forward) <= 0.0f || !camera) {
      for (int32_t i = 0; i < 2; ++i)
        if (intact[2 + i]) MoveVehicleLamp(LampKey(kLampRear + i), rear[i], 50.0f, a);
    } else {
      // Seen from straight behind, q is 0.8 and the size 0.25, giving a red of about 102. Braking
      // or reversing lifts them to 1.2 and 0.55, a red of about 153.
      float q = 0.4f * (u + 1.0f);
      float size = 0.2f + 0.05f * u;
      if (reversing || braking) {
        q += 0.4f;
        size += 0.3f;
      }
      const uint8_t red = CutLampColour(128.0f * q);
      const uint8_t gb = reversing ? red : 0;
      const VehicleLamp lamp{red, gb, gb, 255, size, 50.0f, kTexStreak, true, a, false, true, 1.5f};
      for (int32_t i = 0; i < 2; ++i)
        if (intact[2 + i]) ShowVehicleLamp(LampKey(kLampRear + i), rear[i], lamp);
    }
    for (int32_t i = 0; i < 2; ++i)
      if (intact[2 + i])
        CGroundLights::Add(rear[i], m.up, m.right, m.forward, GroundKind(handling, false, false));
    // Pools of light on the road ahead and a faint red one behind.
    if (info) {
      // Forward is flattened and brought back to length 1, so the pools keep their distance on a
      // slope. A car standing on end has no heading, and the zeros avoid a division by zero.
      const float len = std::sqrt(m.forward.x * m.forward.x + m.forward.y * m.forward.y);
      const float nx = len > 0.0f ? m.forward.x / len : 0.0f;
      const float ny = len > 0.0f ? m.forward.y / len : 0.0f;
      const float h = info->dummyPositions[0].y;
      const float t = info->dummyPositions[1].y;
      const CVector headPool = m.position + CVector((h + 6.0f) * nx, (h + 6.0f) * ny, 1.0f);
      // One working head lamp is enough for the whole pool, which reaches 5 along the heading and
      // 3.5 across it.
      if (intact[0] || intact[1])
        CShadows::StoreShadowForVehicle(this, kPoolHead, CShadows::HeadlightTexture(), headPool,
                                        5.0f * nx, 5.0f * ny, 3.5f * ny, -3.5f * nx, 45, 45, 45);
      if (intact[2] || intact[3]) {
        // Measured from the head pool, this cancels h and puts the rear pool 2.5 behind the rear
        // lamps: with h = 2 and t = -2, the pools lie at 8 and -4.5 along the car.
        const float back = t - h - 8.5f;
        CShadows::StoreShadowForVehicle(this, kPoolRear, CShadows::VehicleTexture(),
                                        headPool + CVector(back * nx, back * ny, 0.0f), 3.0f, 0.0f,
                                        0.0f, -3.0f, 8, 0, 0);
      }
    }
  }
  // The lamps' own light on what stands near, the fairground car's too: white ahead (lighting
  // the air in fog only while the car is nearly still), red behind, brighter braking.
  if (intact[0] || intact[1]) {
    // The speed is left squared to save a root; 0.2025 is 0.45 squared.
    const float slow = moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y;
    CPointLights::AddLight(1, m.position, m.forward, 10.0f, 1.0f, 1.0f, 1.0f,
                           slow < 0.2025f ? 1 : 0, 0);
  }
  if (intact[2] || intact[3])
    CPointLights::AddLight(0, m.position - m.forward * 2.6f, CVector(), braking ? 10.0f : 7.0f,
                           braking ? 0.5f : 0.3f, 0.0f, 0.0f, 0, 0);
}

// The phase moves on only at the end, so whenever an early return is taken it stands still and the
// lights later resume from the same point.
void CAutomobile::UpdateSirenLights() {
  const uint8_t status = GetStatus();
  if (!HasSiren() || sirenOn != 1 || status == kStatusWrecked ||
      (status == kStatusAbandoned && !(flags3 & kVehFlags3SirenAlwaysOn)) || !HasMatrix())
    return;
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  if (!info) return;
  const CMatrix& m = GetMatrix();
  const CVector blueAt = TransformPoint(m, info->dummyPositions[7]);
  const CVector redAt = TransformPoint(m, info->dummyPositions[8]);
  // Taking off one cycle instead of setting zero keeps the remainder, 25.5 becoming 0.5, so the
  // flashing doesn't jump.
  if (sirenPhase > kSirenCycle) sirenPhase -= kSirenCycle;
  const float a = 2.0f * kPi * sirenPhase / kSirenCycle;
  // Red and blue a quarter cycle apart.
  const float r = (std::sin(a) + 1.0f) / 2.0f;
  // A cosine a quarter turn on is minus the sine, so b equals 1 - r and one colour brightens as
  // the other fades. At a phase of 6.25 red is 1 and blue 0.
  const float b = (std::cos(a + kPi / 2.0f) + 1.0f) / 2.0f;
  const uint8_t redAlpha = CutLampColour(255.0f * r);
  const uint8_t blueAlpha = CutLampColour(255.0f * b);
  // Each colour lights its surroundings and, while bright enough, sweeps a beam round.
  struct Sweep {
    CVector at;
    float level, turn;
    CVector colour;
  };
  // The third value is the beam's heading relative to the car. The two stand a quarter turn apart
  // and go round once per siren cycle.
  const Sweep sweeps[2] = {{redAt, r, a + kPi, CVector(10.0f, 0.0f, 0.0f)},
                           {blueAt, b, a + 1.5f * kPi, CVector(0.0f, 0.0f, 29.445984f)}};
  for (const Sweep& w : sweeps) {
    CPointLights::AddLight(0, w.at, CVector(), 1.5f * w.level, w.colour.x, w.colour.y, w.colour.z,
                           0, 0);
    if (!(w.level > 0.125f)) continue;
    const float c = std::cos(w.turn), s = std::sin(w.turn);
    // Turns the car's forward about the world's upright axis and keeps its z, so the beams tilt
    // with the car's pitch.
    const CVector e = UnitOr(
        CVector(m.forward.x * c - m.forward.y * s, m.forward.x * s + m.forward.y * c, m.forward.z),
        m.forward);
    CPointLights::AddLight(1, w.at, e, 7.0f, w.colour.x, w.colour.y, w.colour.z, 0, 0);
    // Red is told from blue by its x component, so the blue sweep's colour must keep x at 0.
    CLightCones::Add(SirenBeam(w.at, e, w.level, w.colour.x > 0.0f));
  }
  const VehicleLamp red{255, 0, 0, redAlpha, 0.5f, 50.0f, kTexStar, false, 0.0f, false, true, 1.5f};
  ShowVehicleLamp(LampKey(kLampSirenRed), redAt, red);
  // A second lamp number at the same spot lays another corona over the first; with one number for
  // both, they would share a key.
  ShowVehicleLamp(LampKey(kLampSirenRed + 1), redAt, red);
  VehicleLamp blue{0, 0, 255, blueAlpha, 0.6f, 50.0f, kTexStar, false, 0.0f, false, true, 1.5f};
  ShowVehicleLamp(LampKey(kLampSirenBlue), blueAt, blue);
  blue.size = 0.5f;
  ShowVehicleLamp(LampKey(kLampSirenBlue + 1), blueAt, blue);
  sirenPhase += CFrameTimer::m_timeStep;
}

void CAutomobile::AddSunGlints(const CVector* camera) {
  // A burnt body no longer shines.
  if (!camera || !HasMatrix() || GetFlag(kEfRenderScorched)) return;
  const CMatrix& m = GetMatrix();
  if (m.up.z < 0.0f || GetVehicleClass() != 1) return;
  GameplayService& g = svc::Gameplay();
  const float glare = g.WeatherSunGlare();
  if (glare <= 0.0f) return;
  const CVector v = *camera - m.position;
  const float distance = v.Magnitude();
  if (distance <= 0.0f) return;
  // The direction to the camera has length 2, so it outweighs the sun's in the sum below. The same
  // vector later moves each glint 2 units towards the camera, clear of the panel it lies on.
  const CVector w = v * (2.0f / distance);
  SkyTimeCycle sky;
  g.TimeCycleSky(sky);
  const CVector q = w + CVector(sky.sunDirection[0], sky.sunDirection[1], sky.sunDirection[2]);
  const CVector e =
      UnitOr(CVector(DotProduct(m.right, q), DotProduct(m.forward, q), 0.0f), CVector());
  // Only when the camera looks along the car's length.
  const CVector w2 = UnitOr(CVector(w.x, w.y, 0.0f), CVector());
  const CVector f2 = UnitOr(CVector(m.forward.x, m.forward.y, 0.0f), CVector());
  // The absolute value accepts a view from the front or the rear. Strength is full within about 6
  // degrees of the car's length and gone by about 8; a c of 0.9925 gives half.
  const float c = std::fabs(DotProduct(w2, f2));
  float strength;
  if (c > 0.995f)
    strength = 1.0f;
  else if (c > 0.99f)
    strength = (c - 0.99f) * 200.0f;
  else
    return;
  // Glints fade out as the camera comes near: full beyond 30 units, half at 21.5, none from 13
  // inwards.
  if (distance <= 30.0f) {
    if (distance <= 13.0f) return;
    strength *= (distance - 13.0f) / 17.0f;
  }
  const float level = strength * 0.8f * glare;
  uint8_t colour[3];
  // The colour is two thirds white and one third the sun's core. At level 0.8 a core value of 255
  // gives 204, and 0 gives 136.
  for (int32_t i = 0; i < 3; ++i)
    colour[i] = CutLampColour(level * (static_cast<float>(sky.sunCore[i]) + 510.0f) / 3.0f);
  const CColModel* col = GetColModel();
  const CColData* data = col ? col->data : nullptr;
  if (!data || !data->triangles || !data->vertices || data->numTriangles < 2) return;
  const VehicleLamp glint{colour[0], colour[1], colour[2], 255,   0.9f * glare, 90.0f,
                          kTexStar,  false,     0.0f,      false, false,        1.5f};
  // Corner indices are checked against the vertex count before GetVertex is called with them.
  auto valid = [data](const CColTriangle& t) {
    return t.a < data->vertexCount && t.b < data->vertexCount && t.c < data->vertexCount;
  };
  // Takes the triangles two by two, so a quad is found only if its halves are stored side by side
  // from an even index. An odd last triangle is left out.
  for (int32_t j = 0; j + 1 < data->numTriangles; j += 2) {
    const CColTriangle& t = data->triangles[j];
    const CColTriangle& u = data->triangles[j + 1];
    if (!valid(t) || !valid(u)) continue;
    const CVector a = data->GetVertex(t.a);
    if (a.z <= 0.0f) continue;
    // The pair must share three corners and add one: a quad of the body.
    int32_t fourth = -1, others = 0;
    // Triangles 0, 1, 2 and 2, 1, 3 leave corner 3 as the fourth with others at 1; two unrelated
    // triangles leave more and are dropped.
    for (uint16_t k : {u.a, u.b, u.c})
      if (k != t.a && k != t.b && k != t.c) {
        fourth = k;
        ++others;
      }
    if (others != 1) continue;
    const CVector centre =
        (a + data->GetVertex(t.b) + data->GetVertex(t.c) + data->GetVertex(fourth)) * 0.25f;
    // The shorter half side seen from above sets the size. An upright panel squared to the car has
    // almost no extent in x or y, so it fails the test below; a corner 1 by 0.5 from the centre
    // gives 0.7.
    const float size = 1.4f * std::fmin(std::fabs(centre.x - a.x), std::fabs(centre.y - a.y));
    if (size <= 0.6f) continue;
    // The offset e slides the glint over the panel as camera and sun move, and the triangle index
    // gives each quad the same lamp key from frame to frame.
    ShowVehicleLamp(LampKey(kGlintFirst + j), TransformPoint(m, centre + e * size) + w, glint);
  }
}
