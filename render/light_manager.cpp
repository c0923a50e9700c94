/*
 * Once a frame, picks the current area's lights that reach the player or the camera, fades them
 * and copies their records into a fixed pool of engine lights. Initialise reads the table and
 * makes the pool; Update then runs the selection, which takes pool lights through two used
 * counters, builds the spots' frustum planes from the lights just set and attaches the lit nodes.
 * RemoveLights has to run between two selections: it takes the lights down and restarts the point
 * light counter, which the selection leaves alone. The shadow slot counter and planes stay valid
 * until the next selection.
 */
#include "render/light_manager.h"

#include "render/display_settings.h"

#include <algorithm>
#include <cmath>

#include "app/core/file_buffer.h"
#include "app/core/frame_timer.h"
#include "app/core/user_input.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/dx9/ni_dx9_cast.h"
#include "gameplay/game_clock.h"
#include "platform/crand.h"
#include "render/zelko_main.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/occlusion.h"

LightManager& LightManager::Get() {
  static LightManager manager;
  return manager;
}

void LightManager::Initialise() {
  m_iCurrentArea = -1;
  InitGSA();
  CreateActiveLights();
}

void LightManager::InitGSA() {
  CFileBuffer file;
  if (!file.LoadFile("Graphics\\gsa_info.dat")) {
    // Null data still clears the areas in ReadLightTable, so a failed load also drops what an
    // earlier one left behind.
    LoadTable(nullptr, 0);
    return;
  }
  LoadTable(file.data, file.size);
}

void LightManager::LoadTable(const uint8_t* data, size_t size) {
  m_uiLightsRead = ReadLightTable(data, size, m_akAreas);
}

// The order matters: the lights leave the scene and their affected nodes first, then the
// generators are unregistered while the slots still hold both light and generator, and after that
// the pool's references go.
void LightManager::Shutdown() {
  RemoveLights();
  ReleaseShadowGenerators();
  for (auto& light : m_aspPointLights) light = nullptr;
  for (ShadowSlot& slot : m_akShadowSlots) slot = ShadowSlot{};
  m_uiShadowSlotsUsed = 0;
  for (LightArea& area : m_akAreas) area = LightArea{};
  m_iCurrentArea = -1;
  m_uiLightsRead = 0;
  m_bCutsceneLighting = false;
}

const LightArea* LightManager::GetArea(int32_t code) const {
  return code >= 0 && code < kLightAreaCount ? &m_akAreas[code] : nullptr;
}

namespace {
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kShadowFar = 350.0f;
constexpr float kShadowNear = 0.1f;
constexpr int32_t kDormArea = 14;
constexpr int32_t kGirlsDormArea = 35;
constexpr float kCutsceneLightingCap = 2.5f;
constexpr uint16_t kShadowSizeHint = 1024;

NiPoint3 ToPoint(const float v[3]) { return NiPoint3(v[0], v[1], v[2]); }

NiLightColor Colour(const float v[3]) { return NiLightColor{v[0], v[1], v[2]}; }

// Linear per channel: w = 0 gives a and w = 1 gives b. w is not clamped, so the caller keeps it
// within 0 to 1.
NiLightColor Blend(const NiLightColor& a, const NiLightColor& b, float w) {
  return NiLightColor{a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w};
}

// The record's nine floats are row by row, so entry (1, 2) comes from index 5.
NiMatrix3 Rotation(const GsaLightRecord& r) {
  NiMatrix3 m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m.SetEntry(row, col, r.rotation[row * 3 + col]);
  return m;
}

// Where the selection measures from: the player, or the camera while a
// cutscene runs or the player has no control.
bool ReferencePosition(NiPoint3& out) {
  CVector at;
  // A player position that cannot be had also falls through to the camera.
  if (!svc::Story().CutsceneRunning() && UserInputManager::IsPlayerInputAllowed() &&
      svc::Peds().PlayerPosition(at)) {
    out = NiPoint3(at.x, at.y, at.z);
    return true;
  }
  OcclusionCamera camera;
  // With no camera view either there is nothing to measure from, and the selection ends with no
  // light placed.
  if (!svc::Camera().OcclusionView(camera)) return false;
  out = NiPoint3(camera.position.x, camera.position.y, camera.position.z);
  return true;
}

// Strength by distance d and by height dz of the reference point over the light: 1 inside the
// radius and limits, then falling linearly over a band of 5. With radius 10 and no limits, d = 12
// gives 1 - 2/5 = 0.6. With a lower limit of 3 as well and dz = -4, the height part is 1 - 1/3 =
// 0.67 and the smaller value, 0.6, wins. With limits the result can be negative far out; the
// caller drops whatever is not above zero.
float Fade(const LightEntry& e, float d, float dz) {
  // A radius of exactly 1 without vertical limits means full strength at any distance.
  if (e.radius == 1.0f && e.lowerLimit <= 1.0f) return 1.0f;
  const bool limits = e.lowerLimit > 1.0f;
  const float vertical = std::fabs(dz);
  float limit = 0.0f;
  // Below the light the lower limit counts, level or above it the upper one. An upper limit of
  // 0.01 or less leaves the limit at 0, so the light is cut off as soon as the point is above it.
  if (dz < 0.0f)
    limit = e.lowerLimit;
  else if (e.upperLimit > 0.01f)
    limit = e.upperLimit;
  if (d <= e.radius && (!limits || vertical <= limit)) return 1.0f;
  const float band = LightManager::kFadeBand;
  if (!limits) return d <= e.radius + band ? 1.0f - (d - e.radius) / band : 0.0f;
  const float band2 = std::min(band, limit);
  // A limit of 0 makes the band 0 too; returning here keeps the division below from dividing by
  // zero.
  if (!(vertical <= limit + band2) || band2 <= 0.0f) return 0.0f;
  return std::min(1.0f - (vertical - limit) / band2, 1.0f - (d - e.radius) / band);
}
}  // namespace

NiPointLight* LightManager::GetPointLight(int32_t i) const {
  return i >= 0 && i < kPointLights ? m_aspPointLights[i].Get() : nullptr;
}

const LightManager::ShadowSlot* LightManager::GetShadowSlot(int32_t i) const {
  return i >= 0 && i < kShadowSlots ? &m_akShadowSlots[i] : nullptr;
}

// Can be called again: lights and generators that exist are kept and only missing ones are made.
// The shadow setting is read here for making generators, so turning shadow maps on later gives the
// spots none until this runs again.
void LightManager::CreateActiveLights() {
  for (auto& light : m_aspPointLights) {
    if (!light) light = new NiPointLight;
    light->SetSwitch(false);
  }
  DisplaySettings display;
  const bool shadowMaps = GetDisplaySettings(&display) && display.SHA != 0;
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  NiShadowTechnique* pcf =
      shadows ? shadows->GetActiveShadowTechnique(NiFixedString("NiPCFShadowTechnique")) : nullptr;
  for (ShadowSlot& slot : m_akShadowSlots) {
    if (!slot.light) slot.light = new NiSpotLight;
    slot.light->SetSwitch(false);
    slot.planeMask = 0;
    // A slot that has its generator is passed over, so it is not registered with the manager
    // twice.
    if (!shadowMaps || !shadows || slot.generator) continue;
    // Made while its light is off, so it starts inactive.
    NiShadowGeneratorPtr generator = new NiShadowGenerator(slot.light);
    generator->SetBit(NiShadowGenerator::STATIC, false);
    generator->SetSizeHint(kShadowSizeHint);
    generator->SetBit(NiShadowGenerator::STRICT_SIZE, false);
    generator->SetBit(NiShadowGenerator::BIAS_TRIPLE_A, true);
    generator->SetShadowTechnique(pcf);
    if (pcf) generator->SetDepthBias(pcf->GetDefaultDepthBias(0, NiShadowTechnique::SPOT));
    slot.generator = generator;
    shadows->AddShadowGenerator(generator);
  }
  // The whole candidate list's room at once: the frame never grows it.
  m_kCandidates.reserve(256);
  m_uiPointLightsUsed = 0;
  m_uiShadowSlotsUsed = 0;
}

void LightManager::ReleaseShadowGenerators() {
  NiShadowManager* shadows = NiShadowManager::GetShadowManager();
  for (ShadowSlot& slot : m_akShadowSlots) {
    if (!slot.generator) continue;
    if (shadows) shadows->RemoveShadowGenerator(slot.generator);
    // The light is cut loose only if it still points at this slot's generator.
    if (slot.light && slot.light->GetShadowGenerator() == slot.generator.Get())
      slot.light->SetShadowGenerator(nullptr);
    slot.generator = nullptr;
  }
}

void LightManager::Update() { SelectLights(); }

// Clearing lights and casting flags first is what makes the early returns of SelectAreaLights
// work: with nothing selected, the switch that follows turns the generators off.
void LightManager::SelectLights() {
  // Every generator is off unless this frame's selection casts through
  // it; one that stays on is not switched off and on again, so a steady
  // frame leaves the shadow manager's lists and the maps alone.
  for (ShadowSlot& slot : m_akShadowSlots) {
    if (slot.light) slot.light->SetSwitch(false);
    slot.casting = false;
  }
  SelectAreaLights();
  SwitchShadowGenerators();
}

void LightManager::SwitchShadowGenerators() {
  for (ShadowSlot& slot : m_akShadowSlots)
    if (slot.generator)
      slot.generator->SetActive(slot.casting && slot.light && slot.light->GetSwitch(), false, true);
}

// Leaves with no light placed when the area code is out of range, the area was not in the table,
// or there is no reference position. The counters are reset before those returns, so no slots from
// the last frame are taken for current ones.
void LightManager::SelectAreaLights() {
  m_uiShadowSlotsUsed = 0;
  m_uiLightsAttached = 0;
  m_bCutsceneLighting = svc::Story().CutsceneLighting();
  m_iCurrentArea = svc::World().CurrentArea();
  if (m_iCurrentArea < 0 || m_iCurrentArea >= kLightAreaCount) return;
  LightArea& area = m_akAreas[m_iCurrentArea];
  if (!area.loaded) return;
  NiPoint3 at;
  if (!ReferencePosition(at)) return;

  m_kCandidates.clear();
  const uint32_t now = CFrameTimer::GetRealTimeMs();
  const bool cutscene = svc::Story().CutsceneRunning();
  for (LightEntry& e : area.lights) {
    // Night variants are not selected themselves; ActivateLight reaches them through their day
    // light's partner index.
    if (!e.dayLight || !e.record) continue;
    // The phase flips when its time has run out, before the range test, so lights out of reach
    // keep flickering too. The bright phase lasts 200 to 1999 ms divided by 1 to 5, the dim one 30
    // to 299 ms divided likewise: 1000 and 4 give 250 ms.
    if (e.flicker && now > e.nextFlickerTime) {
      e.flickerPhase = e.flickerPhase ? 0 : 1;
      const int32_t b = plat::CRand() % 5 + 1;
      const int32_t a = e.flickerPhase ? 200 + plat::CRand() % 1800 : 30 + plat::CRand() % 270;
      e.nextFlickerTime = now + static_cast<uint32_t>(a / b);
    }
    e.active = 0;
    if (e.cutsceneOnly && !cutscene) continue;
    const NiPoint3 position = ToPoint(e.record->translation);
    const float d = (at - position).Length();
    const float fade = Fade(e, d, at.z - position.z);
    // Written as a negation so that a NaN fade is dropped as well.
    if (!(fade > 0.0f)) continue;
    const float dimmer = e.record->dimmer;
    // Spots are collected first, because the three slots go to the nearest. Other lights are
    // activated at once, so the four point lights go to the first in file order that are in reach.
    if (e.record->kind == GsaLightRecord::kShadowSpot) {
      // The list stays within the room reserved by CreateActiveLights, so push_back does not
      // allocate during a frame; spots beyond that room are passed over.
      if (m_kCandidates.size() < m_kCandidates.capacity())
        m_kCandidates.push_back(Candidate{&e, dimmer, fade, d});
    } else {
      ActivateLight(e, dimmer, fade);
    }
  }
  // Nearest first, equal distances in file order; sorted in place, as the
  // library's stable sort takes a buffer from the heap each time.
  for (size_t i = 1; i < m_kCandidates.size(); ++i) {
    const Candidate c = m_kCandidates[i];
    size_t j = i;
    for (; j > 0 && m_kCandidates[j - 1].distance > c.distance; --j)
      m_kCandidates[j] = m_kCandidates[j - 1];
    m_kCandidates[j] = c;
  }
  for (const Candidate& c : m_kCandidates) ActivateLight(*c.entry, c.dimmer, c.fade);

  // The planes need the position, rotation and angle that ActivateLight has just set, and the
  // attaching below needs the planes.
  for (uint32_t i = 0; i < m_uiShadowSlotsUsed; ++i) BuildShadowFrustum(m_akShadowSlots[i]);
  AttachAffectedObjects();
}

// Takes the next free pool light of the record's kind and fills it from the record. With the pool
// used up or a kind that is neither point nor shadow spot, it returns without placing anything.
void LightManager::ActivateLight(LightEntry& entry, float dimmer, float fade) {
  const GsaLightRecord& r = *entry.record;
  float value = dimmer * fade;
  // The dim phase of a flickering light shows a quarter of its strength.
  if (entry.flicker && !entry.flickerPhase) value *= 0.25f;
  // Set before a pool light is found, so it marks a light in reach, not one that got a place.
  entry.active = 1;

  NiPointLight* light = nullptr;
  bool capped = false;
  float cap = 100.0f;
  if (r.kind == GsaLightRecord::kShadowSpot) {
    if (m_uiShadowSlotsUsed >= static_cast<uint32_t>(kShadowSlots)) return;
    ShadowSlot& slot = m_akShadowSlots[m_uiShadowSlotsUsed++];
    light = slot.light.Get();
    slot.casting = r.castShadows != 0;
    // Without shadow maps the dorm spots would wash the rooms out.
    DisplaySettings display;
    // Settings that cannot be read count as shadow maps off.
    const bool noShadowMaps = !GetDisplaySettings(&display) || display.SHA == 0;
    if (noShadowMaps && svc::Peds().PlayerPedEntity()) {
      if (m_iCurrentArea == kDormArea) {
        cap = 0.4f;
        capped = true;
      } else if (m_iCurrentArea == kGirlsDormArea) {
        cap = svc::Story().CutsceneRunning() ? 0.2f : 1.27f;
        capped = true;
      }
    }
  } else if (r.kind == GsaLightRecord::kPoint) {
    if (m_uiPointLightsUsed >= static_cast<uint32_t>(kPointLights)) return;
    light = m_aspPointLights[m_uiPointLightsUsed++].Get();
  } else {
    return;
  }
  // Comes after the room caps and replaces them: during cutscene lighting a spot capped at 0.2
  // above is held to 2.5 instead.
  if (m_bCutsceneLighting) {
    cap = kCutsceneLightingCap;
    capped = true;
  }
  if (!light) return;
  light->SetSwitch(true);
  NiLightColor ambient = Colour(r.ambient), diffuse = Colour(r.diffuse),
               specular = Colour(r.specular);
  // Outdoors a light takes the time cycle's light colour (its light level in
  // every channel) unless its name marks it as keeping its own.
  if (!entry.ownColour && svc::World().IsExteriorArea(m_iCurrentArea)) {
    const float level = svc::Gameplay().TimeCycleLightLevel();
    diffuse = NiLightColor{level, level, level};
  }
  light->SetConstantAttenuation(r.constantAttenuation);
  light->SetLinearAttenuation(r.linearAttenuation);
  light->SetQuadraticAttenuation(r.quadraticAttenuation);
  light->SetRotate(Rotation(r));
  light->SetTranslate(ToPoint(r.translation));
  light->SetScale(1.0f);
  // The lights made here are point or spot lights: known by their exact type.
  if (auto* spot = typeid(*light) == typeid(NiPointLight)
                       ? nullptr
                       : NiDX9CastLikely<NiSpotLight, NiSpotLight>(light)) {
    spot->SetSpotAngle(r.outerSpotAngle);
    spot->SetInnerSpotAngle(r.innerSpotAngle);
    spot->SetSpotExponent(r.spotExponent);
    if (NiShadowGenerator* generator = spot->GetShadowGenerator())
      SetUpShadowGenerator(*generator, r);
  }

  // After 19:00 a day light shows its night variant, blended in over the
  // first 30 seconds.
  const int32_t hour = CGameClock::GetHours();
  // Night runs from 19:00 up to 7:00, when the day values return at once without a blend. The
  // night record gives colours and dimmer only; place, attenuation and angles stay the day
  // light's. The partner index is valid here because pairs are made within one area.
  if (entry.partner >= 0 && (hour >= 19 || hour < 7)) {
    const LightArea& area = m_akAreas[m_iCurrentArea];
    const LightEntry& night = area.lights[static_cast<size_t>(entry.partner)];
    if (night.record) {
      const GsaLightRecord& n = *night.record;
      const float nightDimmer = n.dimmer * fade;
      // At 19:00:15 the weight is 15/30 = 0.5, so a day value of 2 and a night value of 1 give
      // 1.5.
      if (hour == 19 && CGameClock::GetMinutes() == 0 && CGameClock::GetSeconds() < 30) {
        const float w = static_cast<float>(CGameClock::GetSeconds()) / 30.0f;
        ambient = Blend(ambient, Colour(n.ambient), w);
        diffuse = Blend(diffuse, Colour(n.diffuse), w);
        specular = Blend(specular, Colour(n.specular), w);
        value = nightDimmer * w + (1.0f - w) * value;
      } else {
        ambient = Colour(n.ambient);
        diffuse = Colour(n.diffuse);
        specular = Colour(n.specular);
        value = nightDimmer;
      }
    }
  }
  light->SetAmbientColor(ambient);
  light->SetDiffuseColor(diffuse);
  light->SetSpecularColor(specular);
  // The cap is applied last, so it also holds the night value.
  light->SetDimmer(capped ? std::min(value, cap) : value);
  // Its world data follow with the "Lights" root's update this frame.
  if (NiNode* root = GetSceneRoot(SceneRoot::kLights)) root->AttachChild(light, true);
  ++m_uiLightsAttached;
}

// Slots pass from one light to another between frames, so the generator is set afresh from the
// record each time.
void LightManager::SetUpShadowGenerator(NiShadowGenerator& generator, const GsaLightRecord& r) {
  generator.SetBit(NiShadowGenerator::STATIC, r.staticShadows != 0);
  generator.SetSizeHint(r.sizeHint);
  generator.SetBit(NiShadowGenerator::STRICT_SIZE, r.strictlyObserveSizeHint != 0);
  generator.SetBit(NiShadowGenerator::BIAS_TRIPLE_A, r.renderBackfaces != 0);
  float bias = r.depthBias;
  // Without a technique the record's own bias stays. The default is asked for with 0 when back
  // faces are rendered and 1 when not.
  if (r.useDefaultDepthBias)
    if (NiShadowTechnique* technique = generator.GetShadowTechnique())
      bias = technique->GetDefaultDepthBias(r.renderBackfaces ? 0 : 1, NiShadowTechnique::SPOT);
  generator.SetDepthBias(bias);
  generator.SetBit(NiShadowGenerator::AUTO_NEAR, true);
  generator.SetBit(NiShadowGenerator::AUTO_FAR, true);
}

// Builds six planes with normals pointing inward from the spot's matrix: column 0 is its
// direction, 1 up and 2 right. A side normal is dir * t - up, with t the tangent of the spot
// angle, taken from the axis to the edge. At 45 degrees t is 1, so a point 10 ahead and 4 up gives
// 10 - 4 = 6, inside, and one 12 up gives -2, outside.
void LightManager::BuildShadowFrustum(ShadowSlot& slot) {
  NiSpotLight* light = slot.light.Get();
  if (!light) return;
  const NiPoint3 apex = light->GetTranslate();
  const NiMatrix3& rotation = light->GetRotate();
  const NiPoint3 dir = rotation.GetColumn(0), up = rotation.GetColumn(1),
                 right = rotation.GetColumn(2);
  const float t = std::tan(light->GetSpotAngle() * kDegreesToRadians);
  // The generator's clipping distances once its first map has placed them.
  float near = kShadowNear, far = kShadowFar;
  if (const NiShadowGenerator* generator = slot.generator.Get())
    if (generator->GetFarClippingDist() > generator->GetNearClippingDist()) {
      near = generator->GetNearClippingDist();
      far = std::min(generator->GetFarClippingDist(), kShadowFar);
    }
  auto side = [&](const NiPoint3& n) {
    NiPoint3 unit = n;
    const float length = unit.Length();
    if (length > 0.0f) unit = unit * (1.0f / length);
    // The side planes pass through the apex, so its projection on the normal is the plane's
    // distance.
    return Plane{unit, unit.Dot(apex)};
  };
  slot.planes[0] = Plane{dir, dir.Dot(apex) + near};
  slot.planes[1] = Plane{dir * -1.0f, -(dir.Dot(apex) + far)};
  slot.planes[2] = side(dir * t - up);
  slot.planes[3] = side(dir * t + up);
  slot.planes[4] = side(dir * t - right);
  slot.planes[5] = side(dir * t + right);
  // Six bits, one for each plane; IsBoundInShadowFrustum accepts a slot only with all six set.
  slot.planeMask = 63;
}

bool LightManager::IsBoundInShadowFrustum(const NiBound& bound) const {
  for (uint32_t i = 0; i < m_uiShadowSlotsUsed; ++i) {
    const ShadowSlot& slot = m_akShadowSlots[i];
    bool inside = slot.planeMask == 63;
    // A sphere is outside a plane when its centre lies a full radius or more behind it, so one
    // that crosses the plane still counts as inside: at -3 a radius of 4 passes and a radius of 3
    // does not.
    for (const Plane& p : slot.planes)
      if (inside && !(bound.m_kCenter.Dot(p.normal) - p.distance > -bound.m_fRadius))
        inside = false;
    if (inside) return true;
  }
  return false;
}

// Works on the direct children of the lit root, each taken whole by its bound. The lights must
// already have their transforms and the used spots their planes.
void LightManager::AttachAffectedObjects() {
  NiNode* lit = GetSceneRoot(SceneRoot::kLitObjects);
  if (!lit) return;
  for (uint32_t c = 0; c < lit->GetArrayCount(); ++c) {
    auto* node = NiDX9CastLikely<NiNode, NiNode>(lit->GetAt(c));
    if (!node) continue;
    const NiBound& bound = node->GetWorldBound();
    for (uint32_t i = 0; i < m_uiShadowSlotsUsed; ++i) {
      const ShadowSlot& slot = m_akShadowSlots[i];
      bool inside = true;
      for (const Plane& p : slot.planes)
        if (bound.m_kCenter.Dot(p.normal) - p.distance <= -bound.m_fRadius) inside = false;
      if (inside) slot.light->AttachAffectedNode(node);
    }
    for (uint32_t i = 0; i < m_uiPointLightsUsed; ++i) {
      NiPointLight* light = m_aspPointLights[i].Get();
      const float linear = light->GetLinearAttenuation();
      // The reach is taken from the linear attenuation: 0.5 gives 40, and 0, which would divide by
      // zero, gives 10000.
      const float radius = linear != 0.0f ? 20.0f / linear : 10000.0f;
      // Reads the light's own translation, since its world transform is not updated until later in
      // the frame.
      const float d = (light->GetTranslate() - node->GetWorldTranslate()).Length();
      if (d < bound.m_fRadius + radius) light->AttachAffectedNode(node);
    }
  }
}

void LightManager::RemoveLights() {
  if (NiNode* root = GetSceneRoot(SceneRoot::kLights)) {
    // Runs backwards, so taking a child out cannot shift one still to be visited. The pool's own
    // references keep the lights alive for the next selection.
    for (uint32_t i = root->GetArrayCount(); i-- > 0;) {
      auto* light = NiDX9CastLikely<NiDynamicEffect, NiPointLight, NiSpotLight>(root->GetAt(i));
      if (!light) continue;
      light->SetSwitch(false);
      light->DetachAllAffectedNodes();
      root->DetachChildAt(i);
    }
  }
  m_uiPointLightsUsed = 0;
}
