/*
 * Turns the active shadow generators into render clicks that draw shadow maps from each light's
 * point of view. GenerateRenderClicks first settles which generators are active, then sends each
 * to the setup for its light type. A setup obtains a map, fits the map camera to the light and its
 * casters, queues the click through the shadow manager and ends in FinishMap. Two flags steer it:
 * one asks for casters and frustum to be rebuilt, the other for the map to be drawn this frame.
 * Scratch lists and pooled clicks are members reused between frames, so their contents do not
 * outlast the next use.
 */
#include "engine/core/ni_shadow_click_generator.h"

#include "engine/core/ni_directional_light.h"

#include <cmath>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_screen_filling_render_view.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_texturing_property.h"

NiClassRecord NiShadowClickGenerator::ms_RTTI("NiShadowClickGenerator", nullptr);
NiClassRecord NiDefaultShadowClickGenerator::ms_RTTI("NiDefaultShadowClickGenerator",
                                                     &NiShadowClickGenerator::ms_RTTI);

namespace {
// A null generator or one without a light yields NO_TYPE, which none of the three tests below
// accept.
uint8_t EffectType(const NiShadowGenerator* g) {
  const NiDynamicEffect* e = g ? g->GetAssignedDynamicEffect() : nullptr;
  return e ? e->GetEffectType() : uint8_t(NiDynamicEffect::NO_TYPE);
}
bool IsSpot(uint8_t t) {
  return t == NiDynamicEffect::SPOT_LIGHT || t == NiDynamicEffect::SHADOWSPOT_LIGHT;
}
bool IsPoint(uint8_t t) {
  return t == NiDynamicEffect::POINT_LIGHT || t == NiDynamicEffect::SHADOWPOINT_LIGHT;
}
bool IsDirectional(uint8_t t) {
  return t == NiDynamicEffect::DIR_LIGHT || t == NiDynamicEffect::SHADOWDIR_LIGHT;
}

// The cast relies on a shadow map's click holding a Ni3DRenderView in its first place.
Ni3DRenderView* FirstView(NiShadowRenderClick* click) {
  return click ? static_cast<Ni3DRenderView*>(click->GetRenderViews().GetAt(0)) : nullptr;
}

// A mirrored light has a negative scale, so the size alone is taken: -2 gives the camera 2. The
// update at the end matters because StoreWorldToShadowMap reads the camera's world vectors.
void PlaceCamera(NiCamera* camera, const NiAVObject* light, bool withTranslation) {
  if (withTranslation) camera->SetTranslate(light->GetWorldTranslate());
  camera->SetRotate(light->GetWorldRotate());
  camera->SetScale(std::fabs(light->GetWorldScale()));
  camera->Update(0.0f, true);
}

constexpr float kPi = 3.14159265358979f;

float Dot(const NiPoint3& a, const NiPoint3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The receivers look a point up in the map by the map camera's world-to-clip
// transform: the view and projection the renderers build for that camera,
// kept in row layout (column vectors).
void StoreWorldToShadowMap(NiShadowMap* map) {
  Ni3DRenderView* view = FirstView(map->GetClick(0));
  const NiCamera* camera = view ? view->GetCamera() : nullptr;
  if (!camera) return;
  const NiPoint3 L = camera->GetWorldTranslate(), D = camera->GetWorldDirection(),
                 U = camera->GetWorldUpVector(), R = camera->GetWorldRightVector();
  const NiFrustum& f = camera->GetViewFrustum();
  const float rl = f.m_fRight - f.m_fLeft, tb = f.m_fTop - f.m_fBottom, fn = f.m_fFar - f.m_fNear;
  // A frustum with no width, height or depth would divide by zero below. The map then keeps the
  // matrix it had.
  if (rl == 0.0f || tb == 0.0f || fn == 0.0f) return;
  // Scale and offset take left..right to -1..1. With left -1 and right 3, sx is 0.5 and ox is
  // -0.5, so x = 3 gives 1 and x = -1 gives -1.
  const float sx = 2.0f / rl, ox = -(f.m_fRight + f.m_fLeft) / rl;
  const float sy = 2.0f / tb, oy = -(f.m_fTop + f.m_fBottom) / tb;
  const float q = 1.0f / fn;
  // Camera space: x right, y up, z along the view.
  const float cam[3][4] = {
      {R.x, R.y, R.z, -Dot(L, R)}, {U.x, U.y, U.z, -Dot(L, U)}, {D.x, D.y, D.z, -Dot(L, D)}};
  float m[16];
  for (int c = 0; c < 4; ++c) {
    // Here w is the bottom row of the view matrix, 0 0 0 1. Each pass multiplies one column by the
    // projection and writes it into the four rows of m.
    const float x = cam[0][c], y = cam[1][c], z = cam[2][c], w = c == 3 ? 1.0f : 0.0f;
    if (f.m_bOrtho) {
      // Depth runs linearly from 0 at near to 1 at far. With near 1 and far 5, q is 0.25 and z = 3
      // gives 0.75 - 0.25 = 0.5. Clip w stays 1.
      m[c] = sx * x + ox * w;
      m[4 + c] = sy * y + oy * w;
      m[8 + c] = q * z - f.m_fNear * q * w;
      m[12 + c] = w;
    } else {
      // Clip w is z, so the offsets are scaled by z to survive the later divide. With near 1 and
      // far 5, z = 1 gives depth 0, and z = 5 gives 5, which is 1 after dividing by w.
      m[c] = sx * x + ox * z;
      m[4 + c] = sy * y + oy * z;
      m[8 + c] = f.m_fFar * q * z - f.m_fFar * f.m_fNear * q * w;
      m[12 + c] = z;
    }
  }
  map->SetWorldToShadowMap(m);
}
}  // namespace

// A generator with no light, or with an effect of another type, needs no preparation and counts as
// success.
bool NiShadowClickGenerator::PrepareShadowGenerator(NiShadowGenerator* generator) {
  const uint8_t type = EffectType(generator);
  if (IsSpot(type)) return PrepareSpotShadowGenerator(generator);
  if (IsPoint(type)) return PreparePointShadowGenerator(generator);
  if (IsDirectional(type)) return PrepareDirectionalShadowGenerator(generator);
  return true;
}

bool NiShadowClickGenerator::PrepareShadowGenerators(const GeneratorList& generators) {
  bool result = true;
  for (NiShadowGenerator* generator : generators) {
    const uint8_t type = EffectType(generator);
    if (IsSpot(type) || IsPoint(type) || IsDirectional(type))
      result = PrepareShadowGenerator(generator);
  }
  return result;
}

// Hands out the next click of a pool that grows on demand. A frame that asks for three leaves
// three in the pool, and the next frame gets the same three again once GenerateRenderClicks has
// reset the index. A caller must therefore not count on its click keeping its settings past the
// frame.
NiViewRenderClick* NiShadowClickGenerator::GetScreenFillingClick(NiTexture* texture,
                                                                 NiRenderTargetGroup* group,
                                                                 NiMaterial* material) {
  if (m_uiNextPooledClick >= m_kScreenFillingClicks.size()) {
    NiViewRenderClickPtr click = new NiViewRenderClick;
    auto* view = new NiScreenFillingRenderView;
    auto* texturing = new NiTexturingProperty;
    // The empty base map is made once, so that later uses only have to swap its texture.
    texturing->SetBaseMap(new NiTexturingProperty::Map);
    view->AttachProperty(texturing);
    click->AppendRenderView(view);
    click->SetClearFlags(7);
    m_kScreenFillingClicks.push_back(click);
  }
  NiViewRenderClick* click = m_kScreenFillingClicks[m_uiNextPooledClick++];
  auto* view = static_cast<NiScreenFillingRenderView*>(click->GetRenderViews().GetAt(0));
  NiScreenElements* quad = view->GetScreenFillingQuad();
  // Material, texture and target are set on each call because a reused click still carries those
  // of its last user.
  quad->ApplyAndSetActiveMaterial(material);
  auto* texturing = static_cast<NiTexturingProperty*>(quad->GetProperty(NiProperty::TEXTURING));
  if (texturing && texturing->GetBaseMap()) texturing->GetBaseMap()->SetTexture(texture);
  click->SetRenderTargetGroup(group);
  return click;
}

NiDefaultShadowClickGenerator::NiDefaultShadowClickGenerator()
    : NiShadowClickGenerator("NiDefaultShadowClickGenerator") {}

// Preparing installs the callbacks and nothing more; the map and its camera wait until
// GenerateRenderClicks reaches the generator.
bool NiDefaultShadowClickGenerator::PrepareSpotShadowGenerator(NiShadowGenerator* generator) {
  generator->InstallDefaultCallbacks();
  return true;
}

bool NiDefaultShadowClickGenerator::PreparePointShadowGenerator(NiShadowGenerator* generator) {
  generator->InstallDefaultCallbacks();
  return true;
}

bool NiDefaultShadowClickGenerator::PrepareDirectionalShadowGenerator(
    NiShadowGenerator* generator) {
  generator->InstallDefaultCallbacks();
  return true;
}

bool NiDefaultShadowClickGenerator::GenerateRenderClicks(GeneratorList& active) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  if (!manager) return false;
  // The reset comes before any setup runs, so clicks taken during this pass start from the front
  // of the pool.
  m_uiNextPooledClick = 0;
  // Copies into kept room: the lists' nodes are reused frame after frame.
  m_kAll.assign(manager->GetShadowGenerators().begin(), manager->GetShadowGenerators().end());
  ReorganizeActiveShadowGenerators(active, m_kAll);
  // Switching a generator off edits the active list, so walk a copy.
  m_kWalk.assign(active.begin(), active.end());
  for (NiShadowGenerator* g : m_kWalk) {
    NiDynamicEffect* light = g ? g->GetAssignedDynamicEffect() : nullptr;
    // A light that is switched off is passed over, but its generator stays active and resumes when
    // the light comes back on.
    if (!light || !g->GetActive() || !light->GetSwitch()) continue;
    const bool update = (g->GetFlags() & NiShadowGenerator::UPDATE_REQUESTED) != 0;
    bool addToList = true;
    // A static generator is drawn only when a render is needed. With an update request alone, its
    // camera and casters are rebuilt but no click is queued; with neither, it is skipped. Others
    // are queued on each pass.
    if (g->GetStatic()) {
      addToList = g->IsRenderNeeded();
      if (!update && !addToList) continue;
    }
    const uint8_t type = light->GetEffectType();
    bool made = false;
    if (IsSpot(type))
      made = SetupSpotLightClicks(g, static_cast<NiSpotLight*>(light), update, addToList);
    else if (IsPoint(type))
      made = SetupPointLightClicks(g, static_cast<NiPointLight*>(light), update, addToList);
    else if (IsDirectional(type))
      made = SetupDirectionalLightClicks(g, static_cast<NiDirectionalLight*>(light), update,
                                         addToList);
    // Setup fails when no map or no camera can be had, and the generator is then switched off.
    if (!made) g->SetActive(false, true, false);
  }
  return true;
}

void NiDefaultShadowClickGenerator::ReorganizeActiveShadowGenerators(GeneratorList& active,
                                                                     GeneratorList& all) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  // Equal sizes are taken to mean that every generator is already active, which leaves nothing to
  // choose.
  if (!manager || active.size() == all.size()) return;
  const uint32_t max = manager->GetMaxActiveShadowGenerators();
  // There is room for all, so no ranking is needed. The loop runs over a copy because SetActive
  // may edit the manager's lists.
  if (max >= all.size()) {
    m_kGenerators.assign(all.begin(), all.end());
    for (NiShadowGenerator* g : m_kGenerators) g->SetActive(true, false, false);
    return;
  }
  NiCamera* camera = manager->GetSceneCamera();
  // Without a scene camera there is no distance to rank by, and the active set stays as it is.
  if (!camera) return;
  m_kGenerators.assign(all.begin(), all.end());
  m_kDistances.assign(m_kGenerators.size(), 0.0f);
  for (size_t i = 0; i < m_kGenerators.size(); ++i) {
    NiDynamicEffect* light = m_kGenerators[i]->GetAssignedDynamicEffect();
    // The distance stays 0 here, so directional lights sort to the front and are kept ahead of
    // lights farther from the camera.
    if (!light || IsDirectional(light->GetEffectType())) continue;
    // The squared length gives the same order without a root: 3 and 5 compare as 9 and 25.
    m_kDistances[i] = (light->GetWorldTranslate() - camera->GetWorldTranslate()).SqrLength();
  }
  // Bubble sort: equal keys keep their order.
  for (size_t n = m_kGenerators.size(); n > 1; --n)
    for (size_t i = 0; i + 1 < n; ++i)
      if (m_kDistances[i] > m_kDistances[i + 1]) {
        // Both lists are swapped together so that index i still pairs a generator with its own
        // distance.
        std::swap(m_kDistances[i], m_kDistances[i + 1]);
        std::swap(m_kGenerators[i], m_kGenerators[i + 1]);
      }
  // With max 2 and sorted keys 0, 9 and 25, the third generator goes off and the first two go on.
  // Switching off comes first so that places are free before others are taken.
  for (size_t i = max; i < m_kGenerators.size(); ++i)
    m_kGenerators[i]->SetActive(false, true, false);
  for (size_t i = 0; i < max && i < m_kGenerators.size(); ++i)
    m_kGenerators[i]->SetActive(true, true, false);
}

NiShadowMap* NiDefaultShadowClickGenerator::ObtainShadowMap(NiShadowGenerator* generator,
                                                            uint32_t index, bool flag) {
  return Obtain(generator, index, flag, false);
}

NiShadowMap* NiDefaultShadowClickGenerator::ObtainShadowCubeMap(NiShadowGenerator* generator,
                                                                uint32_t index, bool flag) {
  return Obtain(generator, index, flag, true);
}

NiShadowMap* NiDefaultShadowClickGenerator::Obtain(NiShadowGenerator* generator, uint32_t index,
                                                   bool flag, bool cube) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  if (!manager) return nullptr;
  NiShadowMap* existing = generator->GetShadowMap(index);
  // A map assigned earlier is reused without looking at the size hint or format again.
  if (existing && (!cube || existing->IsCubeMap())) return existing;
  const uint32_t size = generator->GetSizeHint();
  const NiTexture::FormatPrefs prefs =
      generator->GetShadowTechnique() ? generator->GetShadowTechnique()->GetTextureFormatPrefs()
                                      : NiTexture::FormatPrefs{9, 3, 0};
  const bool strict = (generator->GetFlags() & NiShadowGenerator::STRICT_SIZE) != 0;
  auto find = [&](bool exact) {
    return cube ? manager->FindAvailableShadowCubeMap(size, prefs, exact)
                : manager->FindAvailableShadowMap(size, size, prefs, exact);
  };
  // An exact match among the available maps comes first, before a new one is requested.
  NiShadowMap* map = find(true);
  if (!map) {
    const bool made = cube ? manager->RequestShadowCubeMap(size, prefs, 0, 3) != nullptr
                           : manager->RequestShadowMap(size, size, prefs, 0, 3) != nullptr;
    // With STRICT_SIZE a failed request ends the search. Otherwise the second search also accepts
    // an inexact map, so a generator can still get one when no new map could be made.
    if (!made && strict) return nullptr;
    map = find(strict);
    if (!map) return nullptr;
  }
  // The assignment is what lets the next call return early with this map.
  generator->AssignShadowMap(map, flag);
  return map;
}

// Fills the view with the casters and measures how near and far their bounding spheres reach from
// a point. A centre 10 away with radius 2 gives 8 and 12. The nearest value is negative when the
// point lies inside a sphere: distance 1 and radius 3 give -2. Without casters both are 0 and the
// result is false.
bool NiDefaultShadowClickGenerator::GatherCasters(NiShadowGenerator* generator,
                                                  Ni3DRenderView* view, const NiPoint3& from,
                                                  float& nearest, float& farthest) {
  // Scenes of the previous update must go first, or casters would pile up in the view.
  view->RemoveAllScenes();
  NiShadowGenerator::GeometryList& casters = m_kCasters;
  casters.clear();
  generator->GetCasterGeometryList(casters);
  nearest = farthest = 0.0f;
  bool first = true;
  for (NiGeometry* caster : casters) {
    view->AppendScene(caster);
    const NiBound& b = caster->GetWorldBound();
    const float d = (b.m_kCenter - from).Length();
    // The first caster sets both values outright; otherwise the starting 0 would win as nearest
    // over casters farther out.
    if (first || d - b.m_fRadius < nearest) nearest = d - b.m_fRadius;
    if (first || d + b.m_fRadius > farthest) farthest = d + b.m_fRadius;
    first = false;
  }
  return !casters.empty();
}

// The processor is set even when the click is not queued. Callers check the manager for null
// beforehand, as this does not.
void NiDefaultShadowClickGenerator::UseClick(NiShadowRenderClick* click, uint32_t kind,
                                             bool addToList) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  click->SetProcessor(manager->GetMaterialSwapProcessor(kind));
  click->SetProcessorData(nullptr);
  if (addToList) manager->AddRenderClick(click, true);
}

bool NiDefaultShadowClickGenerator::FinishMap(NiShadowGenerator* generator, NiShadowMap* map,
                                              bool addToList) {
  // The filter and the technique's own preparation are for a map that is drawn this frame, so an
  // update alone skips them.
  if (addToList)
    if (NiShadowTechnique* technique = generator->GetShadowTechnique()) {
      technique->SetShadowMapFilter(map);
      technique->PrepareShadowMap(map, this);
    }
  // One matrix describes one camera, so a cube map with its six gets none. The camera must be
  // placed and updated by now.
  if (!map->IsCubeMap()) StoreWorldToShadowMap(map);
  // The request is cleared only here, at the end of a successful setup; a setup that returned
  // early leaves it pending.
  generator->SetBit(NiShadowGenerator::UPDATE_REQUESTED, false);
  return true;
}

bool NiDefaultShadowClickGenerator::SetupSpotLightClicks(NiShadowGenerator* generator,
                                                         NiSpotLight* light, bool update,
                                                         bool addToList) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  NiShadowMap* map = ObtainShadowMap(generator, 0, false);
  if (!map || !manager) return false;
  NiShadowRenderClick* click = map->GetClick(0);
  Ni3DRenderView* view = FirstView(click);
  NiCamera* camera = view ? view->GetCamera() : nullptr;
  if (!camera) return false;
  // Without an update the casters and frustum of the last one stay, and only the camera follows
  // the light below.
  if (update) {
    float nearDist = generator->GetNearClippingDist(), farDist = generator->GetFarClippingDist();
    const uint16_t flags = generator->GetFlags();
    float nearest = 0.0f, farthest = 0.0f;
    const bool any = GatherCasters(generator, view, light->GetWorldTranslate(), nearest, farthest);
    if (flags & (NiShadowGenerator::AUTO_NEAR | NiShadowGenerator::AUTO_FAR)) {
      // A light inside or close to a caster's sphere would give a tiny or negative near distance.
      // A nearest of -2 becomes 1, and AUTO_NEAR then yields 0.85.
      if (any && nearest < 1.0f) nearest = 1.0f;
      if (flags & NiShadowGenerator::AUTO_NEAR) {
        // The margins keep casters off the clipping planes: nearest 10 and farthest 40 give 8.5
        // and 44. Both results are also written back to the generator.
        nearDist = nearest * 0.85f;
        generator->SetNearClippingDist(nearDist);
      }
      if (flags & NiShadowGenerator::AUTO_FAR) {
        farDist = farthest * 1.1f;
        generator->SetFarClippingDist(farDist);
      }
    }
    // The angle is used as degrees from the axis to the edge. At 45, t is 1 and the sides run from
    // -1 to 1 at unit distance.
    const float t = std::tan(light->GetSpotAngle() * kPi / 180.0f);
    camera->SetViewFrustum(NiFrustum(-t, t, t, -t, nearDist, farDist, false));
  }
  PlaceCamera(camera, light, true);
  UseClick(click, NiShadowTechnique::SPOT, addToList);
  return FinishMap(generator, map, addToList);
}

bool NiDefaultShadowClickGenerator::SetupPointLightClicks(NiShadowGenerator* generator,
                                                          NiPointLight* light, bool update,
                                                          bool addToList) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  NiShadowMap* cube = ObtainShadowCubeMap(generator, 0, false);
  if (!cube || !manager) return false;
  // Directions and up vectors share the face index, so the two tables must be changed together.
  // Each up is at right angles to its direction, which fixes the camera's roll. Face 4 looks down
  // -z and face 5 along +z.
  static const NiPoint3 kOffsets[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                       {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
  static const NiPoint3 kUps[6] = {{0, 1, 0},  {0, 1, 0}, {0, 0, 1},
                                   {0, 0, -1}, {0, 1, 0}, {0, 1, 0}};
  float nearDist = generator->GetNearClippingDist(), farDist = generator->GetFarClippingDist();
  const uint16_t flags = generator->GetFlags();
  const bool autoNear = (flags & NiShadowGenerator::AUTO_NEAR) != 0;
  const bool autoFar = (flags & NiShadowGenerator::AUTO_FAR) != 0;
  const NiPoint3 position = light->GetWorldTranslate();
  for (uint32_t face = 0; face < NiShadowMap::CUBE_FACES; ++face) {
    NiShadowRenderClick* click = cube->GetClick(face);
    Ni3DRenderView* view = FirstView(click);
    NiCamera* camera = view ? view->GetCamera() : nullptr;
    if (!camera) return false;
    if (update) {
      click->SetBackgroundColor({0.0f, 0.0f, 0.0f, 0.0f});
      float nearest = 0.0f, farthest = 0.0f;
      // Each face gets the full caster list; nothing is sorted out by direction here.
      GatherCasters(generator, view, position, nearest, farthest);
      if (autoNear || autoFar) {
        // The first face replaces the stored distances, so an old far value cannot linger. With
        // 100 stored and casters reaching 40, far becomes 44; the later faces can only raise it.
        if (face == 0) {
          if (autoNear) nearDist = 1.0f;
          if (autoFar) farDist = farthest * 1.1f;
        } else if (autoFar) {
          farDist = std::max(farDist, farthest * 1.1f);
        }
      }
    }
    camera->SetTranslate(position);
    // This update brings the new position into the world transform before the camera is aimed. The
    // second one does the same for the rotation and scale set afterwards.
    camera->Update(0.0f, true);
    camera->LookAtWorldPoint(position + kOffsets[face], kUps[face]);
    camera->SetScale(std::fabs(light->GetWorldScale()));
    camera->Update(0.0f, true);
    UseClick(click, NiShadowTechnique::POINT, addToList);
  }
  if (update) {
    if (autoNear) generator->SetNearClippingDist(nearDist);
    if (autoFar) generator->SetFarClippingDist(farDist);
    // The frusta wait until the loop is over because the far distance is final only then. Sides of
    // -1 to 1 at unit distance make a 90 degree view, so six faces cover all directions.
    for (uint32_t face = 0; face < NiShadowMap::CUBE_FACES; ++face)
      FirstView(cube->GetClick(face))
          ->GetCamera()
          ->SetViewFrustum(NiFrustum(-1.0f, 1.0f, 1.0f, -1.0f, nearDist, farDist, false));
  }
  return FinishMap(generator, cube, addToList);
}

bool NiDefaultShadowClickGenerator::SetupDirectionalLightClicks(NiShadowGenerator* generator,
                                                                NiDirectionalLight* light,
                                                                bool update, bool addToList) {
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  NiShadowMap* map = ObtainShadowMap(generator, 0, false);
  if (!map || !manager) return false;
  NiShadowRenderClick* click = map->GetClick(0);
  Ni3DRenderView* view = FirstView(click);
  NiCamera* camera = view ? view->GetCamera() : nullptr;
  if (!camera) return false;
  float nearDist = generator->GetNearClippingDist(), farDist = generator->GetFarClippingDist();
  float size = generator->GetDirLightFrustumWidth();
  NiPoint3 position = light->GetWorldTranslate();
  const uint16_t flags = generator->GetFlags();
  const uint16_t autoBits = NiShadowGenerator::AUTO_NEAR | NiShadowGenerator::AUTO_FAR |
                            NiShadowGenerator::AUTO_DIR_SIZE | NiShadowGenerator::AUTO_DIR_POSITION;
  const NiPoint3 direction = light->GetWorldDirection();
  // Returns one sphere around the scenes in the view, with the first bound replacing the default
  // one. It reads the list left by the last GatherCasters, so that must run first on an update.
  auto mergedScenes = [view]() {
    NiBound b;
    bool first = true;
    const NiRefList<NiAVObject>& scenes = view->GetScenes();
    for (uint32_t i = 0; i < scenes.GetSize(); ++i) {
      const NiBound& s = scenes.GetAt(i)->GetWorldBound();
      if (first)
        b = s, first = false;
      else
        b.Merge(s);
    }
    return b;
  };
  // Fits the automatic values to a sphere. For radius 10 it gives near 5, far 480, size 10 and a
  // camera 20 back from the centre against the light's direction. The sphere then lies 10 to 30
  // ahead, within the planes. Values without their flag keep the generator's setting, and the
  // position falls back to the light's.
  auto apply = [&](const NiBound& b) {
    const float r = b.m_fRadius;
    if (flags & NiShadowGenerator::AUTO_NEAR) generator->SetNearClippingDist(nearDist = 0.5f * r);
    if (flags & NiShadowGenerator::AUTO_FAR)
      generator->SetFarClippingDist(farDist = r * 3.0f * 16.0f);
    if (flags & NiShadowGenerator::AUTO_DIR_SIZE) generator->SetDirLightFrustumWidth(size = r);
    position = (flags & NiShadowGenerator::AUTO_DIR_POSITION) ? b.m_kCenter - direction * (2.0f * r)
                                                              : light->GetWorldTranslate();
  };
  auto setBox = [&] {
    // The size goes to both sides of the axis, so the box is twice as wide as the value and a
    // radius just fits.
    camera->SetViewFrustum(NiFrustum(-size, size, size, -size, nearDist, farDist, true));
    camera->SetTranslate(position);
  };
  if (update) {
    float nearest = 0.0f, farthest = 0.0f;
    GatherCasters(generator, view, light->GetWorldTranslate(), nearest, farthest);
    if (flags & autoBits) apply(mergedScenes());
    setBox();
  } else if (flags & autoBits) {
    // Packs the direction into one number to notice when the light turns: (1, 0, 0) gives 3 and
    // (0, 0, -1) gives -0.5. The box is refitted for a light not seen here before or when the
    // number moves by more than 0.000001. Otherwise frustum and position stay.
    const float key = 3.0f * direction.x + 2.0f * direction.y + 0.5f * direction.z;
    auto at = m_kDirectionKeys.find(light);
    if (at == m_kDirectionKeys.end() || std::fabs(at->second - key) > 0.000001f) {
      m_kDirectionKeys[light] = key;
      apply(mergedScenes());
      setBox();
    }
  } else {
    // With nothing automatic, the camera simply follows the light and the frustum stays as last
    // set.
    camera->SetTranslate(light->GetWorldTranslate());
  }
  // Passing false keeps the position chosen above, which may differ from the light's. The call
  // still sets the rotation and scale and updates the camera before FinishMap reads it.
  PlaceCamera(camera, light, false);
  UseClick(click, NiShadowTechnique::DIRECTIONAL, addToList);
  return FinishMap(generator, map, addToList);
}
