/*
 * Paints the sky behind the scene and works out how far night has come. DrawAll runs the order: a
 * gradient down to the horizon, the dome layers, the moon and stars, then a band below the
 * horizon, mostly with depth testing off so that later parts cover earlier ones. DrawGradient
 * leaves the horizon height, tilt and colours in shared statics, and DrawHorizonBand continues
 * from them, so the gradient must come first. Colours, cloud, fog and sun hours come from the
 * gameplay service's time cycle, while layers, moon settings and stars are prepared beforehand.
 */
#include "render/sky.h"

#include <algorithm>
#include <cmath>

#include "app/core/text_archive.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_value_extra_data.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/coronas.h"
#include "render/draw_2d.h"
#include "render/model_builder.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/rw_camera.h"
#include "render/zelko_material.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"

// Each filled entry holds a reference to its layer. The index matters beyond storage: DrawDome
// picks colour, turning speed and blending by it.
NiAVObject* CSky::ms_apLayers[kMaxLayers] = {};
// The transforms as loaded. Each frame starts from these, so turning and shrinking do not pile up
// in the layers.
NiTransform CSky::ms_akLayerBase[kMaxLayers];
int CSky::ms_iLayerCount = 0;
uint64_t CSky::ms_uiLayersDrawn = 0;
float CSky::ms_fTurnAngle = 0.0f;
float CSky::ms_fDriftPhase = 0.0f;
float CSky::ms_fNightFactor = 0.0f;
bool CSky::ms_bNightForced = false;
float CSky::ms_fForcedNightFactor = 0.0f;
float CSky::ms_fHorizonY = 240.0f;
float CSky::ms_fTilt = 0.0f;
CColourRGBA CSky::ms_kTop;
CColourRGBA CSky::ms_kHorizon;
CSkyMoonSettings CSky::ms_kMoon;
CSkyStar CSky::ms_akStars[kStarCount];
NiTexture* CSky::ms_pMoonMask = nullptr;

namespace {
constexpr float kPi = 3.14159265358979f;
// The dome's blending and depth properties, brought up to date from the
// render states before each of its geometries draws; held while layers are.
RwRenderStateProperties* g_domeStates = nullptr;
void ReleaseDomeStates() {
  if (g_domeStates) g_domeStates->DecRefCount();
  g_domeStates = nullptr;
}
constexpr CColourRGBA kGroundColour{50, 30, 30, 128};

float Random01() { return float(plat::CRand()) / 32767.0f; }

// Looking steeply down: the view direction's world z.
bool LookingDown() { return g_pMainCamera && RwCamera::GetViewMatrix(g_pMainCamera)->w.z < -0.9f; }

void SetSmoothShading() { RwSetRenderState(kRsState7, 2); }

// The moon and the stars borrow two of the corona textures.
RwRasterImage* CoronaRaster(int i) {
  NiTexture* texture = CCoronas::Texture(i);
  return texture ? RwGetTextureRaster(texture) : nullptr;
}

// Clamps before the cast, since converting a float outside the range of a byte is undefined.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }
}  // namespace

// Saves and restores the current texture dictionary around the look-up, so the caller's choice
// survives. Making the stars takes numbers from the shared random stream.
void CSky::Init() {
  CTxdStore::SaveCurrent();
  const int slot = CTxdStore::FindSlot("particle");
  if (slot >= 0) CTxdStore::MakeCurrent(slot);
  RwReleaseTexture(ms_pMoonMask);
  ms_pMoonMask = RwFindTexture("MoonMask");
  CTxdStore::RestoreCurrent();
  LoadMoonSettings();
  GenerateStars();
}

void CSky::LoadMoonSettings() {
  // A missing file leaves the moon settings as they are.
  TextFileArchive* archive = OpenFileArchive("Config\\hdt\\moon.hdt", 0);
  if (!archive) return;
  CSkyMoonSettings& m = ms_kMoon;
  archive->ReadFloat(&m.moonSize, "Moon Size");
  archive->ReadFloat(&m.shadowSize, "Shadow Size");
  archive->ReadFloat(&m.shadowLeft, "Shadow Left");
  archive->ReadFloat(&m.shadowRight, "Shadow Right");
  archive->ReadInt(&m.cycleDays, "Moon Cycle Days");
  archive->ReadFloat(&m.red, "Red Value");
  archive->ReadFloat(&m.green, "Green Value");
  archive->ReadFloat(&m.blue, "Blue Value");
  archive->ReadFloat(&m.moonPos.x, "Moon Pos X");
  archive->ReadFloat(&m.moonPos.y, "Moon Pos Y");
  archive->ReadFloat(&m.moonPos.z, "Moon Pos Z");
  archive->ReadFloat(&m.northStarPos.x, "North Star Pos X");
  archive->ReadFloat(&m.northStarPos.y, "North Star Pos Y");
  archive->ReadFloat(&m.northStarPos.z, "North Star Pos Z");
  CloseFileArchive(archive);
}

void CSky::GenerateStars() {
  for (CSkyStar& star : ms_akStars) {
    // One draw per line, in this order: the stream is shared.
    const float x = Random01() * 200.0f - 100.0f;
    const float y = Random01() * 200.0f - 100.0f;
    const float z = Random01() * 100.0f;
    const float size = Random01() * 0.3f + 0.2f;
    star.offset = CVector(x, y, z);
    // A star closer than 20 units (400 squared) would sit almost on the camera, so it is pushed
    // out by 50 along each axis: (0, 0, 10) becomes (50, 50, 60).
    if (x * x + y * y + z * z < 400.0f) star.offset += CVector(50.0f, 50.0f, 50.0f);
    star.size = size;
  }
}

// Loads one file and appends its first object as the next layer. A failure returns before the
// count goes up, so the next file that loads takes the same index, with the colour and motion that
// belong to it.
bool CSky::AddDomeLayer(const char* path) {
  // The table has room for five; more would run past it.
  if (!path || ms_iLayerCount >= kMaxLayers) {
    if (path) plat::Log("sky: no room for the dome layer '%s'", path);
    return false;
  }
  // Data names are found under the data root, which stands for the media folder.
  const char* name = path;
  while (*name == '\\' || *name == '/') ++name;
  NiStream stream;
  if (!stream.Load(name)) {
    plat::Log("sky: the dome layer '%s' does not load", path);
    return false;
  }
  NiObject* first = stream.GetObjectCount() ? stream.GetObjectAt(0) : nullptr;
  auto* object =
      first && first->IsKindOf(&NiAVObject::ms_RTTI) ? static_cast<NiAVObject*>(first) : nullptr;
  if (!object) {
    plat::Log("sky: the dome layer '%s' holds no scene object", path);
    return false;
  }
  NiAVObject*& slot = ms_apLayers[ms_iLayerCount];
  // The reference is taken while the local stream still exists, so the object outlives it, and
  // before the old entry is released, in case both are the same object.
  object->IncRefCount();
  if (slot) slot->DecRefCount();
  slot = object;
  ms_akLayerBase[ms_iLayerCount] = object->GetLocalTransform();
  PrepareModelMaterials(object, nullptr, false, false);
  // Brings transforms, properties and effects up to date once, before the layer is first drawn.
  object->Update(0.0f);
  object->UpdateProperties();
  object->UpdateEffects();
  ++ms_iLayerCount;
  return true;
}

// The count goes with the layers: a game started again in the same run
// reads its level's dome lines into an empty table.
void CSky::ReleaseDomeLayers() {
  for (NiAVObject*& layer : ms_apLayers) {
    if (layer) layer->DecRefCount();
    layer = nullptr;
  }
  ms_iLayerCount = 0;
  ReleaseDomeStates();
}

// The stars, the horizon height and the tilt keep their values; Init makes new stars and
// DrawGradient sets the other two.
void CSky::Reset() {
  ReleaseDomeLayers();
  ms_iLayerCount = 0;
  ms_uiLayersDrawn = 0;
  ms_fTurnAngle = ms_fDriftPhase = ms_fNightFactor = ms_fForcedNightFactor = 0.0f;
  ms_bNightForced = false;
  ms_kMoon = CSkyMoonSettings{};
  ReleaseMoonMask();
}

void CSky::ReleaseMoonMask() {
  RwReleaseTexture(ms_pMoonMask);
  ms_pMoonMask = nullptr;
}

// Moves the shadow from shadowLeft towards shadowRight over the cycle. With -1, 1 and 28 days, day
// 14 gives 0, the shadow centred on the moon, and day 27 about 0.93; day 28 starts again at -1.
float CSky::GetMoonPhaseOffset(int32_t day) {
  const CSkyMoonSettings& m = ms_kMoon;
  if (m.cycleDays < 1) return 0.0f;
  // The second remainder brings negative days into range: day -1 of 28 becomes 27.
  const int32_t d = ((day % m.cycleDays) + m.cycleDays) % m.cycleDays;
  return m.shadowLeft + (m.shadowRight - m.shadowLeft) * (float(d) / float(m.cycleDays));
}

// Turns the camera's roll into the number of pixels the horizon shifts at the screen edges, 320
// from the middle. A roll of 10 degrees gives about 56, positive while the right vector points up.
// The clamp keeps rounding above 1 out of acos.
float CSky::TiltFor(const CVector& right) {
  const float h =
      std::clamp(std::sqrt(std::fabs(right.x * right.x + right.y * right.y)), 0.0f, 1.0f);
  float angle = std::acos(h);
  if (right.z < 0.0f) angle = -angle;
  return std::tan(angle) * 320.0f;
}

NiTransform CSky::LayerTransform(const NiTransform& base, float angleDegrees, const NiPoint3& at) {
  NiTransform turn;
  turn.MakeIdentity();
  turn.m_Rotate.MakeZRotation(-angleDegrees * kPi / 180.0f);
  NiTransform squash;
  squash.MakeIdentity();
  // The shrinking sits in the rotation matrix because the transform has only one scale for all
  // axes, and here z must stay as it is.
  squash.m_Rotate = NiMatrix3(NiPoint3(0.94f, 0, 0), NiPoint3(0, 0.94f, 0), NiPoint3(0, 0, 1));
  NiTransform place;
  place.MakeIdentity();
  place.m_Translate = at;
  // Applied from the right: the loaded transform, the turn, the shrinking, then the move to the
  // given place.
  NiTransform local = place * (squash * (turn * base));
  local.m_fScale = std::fabs(local.m_fScale);
  return local;
}

void CSky::DrawGradient(uint8_t topR, uint8_t topG, uint8_t topB, uint8_t horizonR,
                        uint8_t horizonG, uint8_t horizonB, uint8_t alpha) {
  if (!g_pMainCamera) return;
  ms_fTilt = TiltFor(MainCameraRight());
  const float tilt = ms_fTilt;
  // Looking steeply down there is no horizon to draw, so one flat grey fills the screen. The
  // stored horizon height and horizon colour keep their earlier values.
  if (LookingDown()) {
    ms_kTop = CColourRGBA(50, 50, 50, 255);
    const float screen[4] = {0.0f, 480.0f, 640.0f, 0.0f};
    DrawColouredRect(screen, ms_kTop);
    return;
  }
  SetSmoothShading();
  const float y0 = ms_fHorizonY = GetGroundPointScreenY();
  ms_kTop = CColourRGBA(topR, topG, topB, alpha);
  ms_kHorizon = CColourRGBA(horizonR, horizonG, horizonB, alpha);
  const CColourRGBA top = ms_kTop, horizon = ms_kHorizon;
  // Works on a 640 by 480 screen with y growing downwards. At horizon 300 without tilt the
  // gradient covers 60 to 300, a strip of plain horizon colour 300 to 304, and the top colour
  // fills what is above 60.
  DrawGradientQuad(0, y0 + tilt - 240.0f, 640, y0 - tilt - 240.0f, 0, y0 + tilt, 640, y0 - tilt,
                   top, top, horizon, horizon);
  DrawGradientQuad(0, y0 + tilt, 640, y0 - tilt, 0, y0 + tilt + 4.0f, 640, y0 - tilt + 4.0f,
                   horizon, horizon, horizon, horizon);
  if (y0 + tilt - 240.0f > 0.0f || y0 - tilt - 240.0f > 0.0f) {
    // Even the higher end of the gradient's upper edge lies below the screen, so the top colour
    // fills all of it.
    if (y0 - std::fabs(tilt) - 240.0f > 480.0f) {
      const float screen[4] = {0.0f, 480.0f, 640.0f, 0.0f};
      DrawColouredRect(screen, top);
    } else {
      DrawGradientQuad(0, std::min(0.0f, y0 + tilt - 960.0f), 640,
                       std::min(0.0f, y0 - tilt - 960.0f), 0, y0 + tilt - 240.0f, 640,
                       y0 - tilt - 240.0f, top, top, top, top);
    }
  }
  // The quads above used copies, so they are unaffected. From here the stored top colour equals
  // the horizon colour, and DrawHorizonBand therefore starts from the horizon colour alone.
  ms_kTop.r = ms_kHorizon.r, ms_kTop.g = ms_kHorizon.g, ms_kTop.b = ms_kHorizon.b;
}

void CSky::SetDomeGeometryColour(NiGeometry* geometry, bool textured, const CColourRGBA& colour) {
  const float k = 1.0f / 255.0f;
  // The colour is kept on the geometry as extra data, made on the first draw and overwritten on
  // later ones. Bytes become fractions: 125 is stored as about 0.49.
  auto* extra = NiDynamicCast<NiColorExtraData>(geometry->GetExtraData("cMaterial"));
  if (!extra) {
    extra = new NiColorExtraData;
    geometry->AddExtraData("cMaterial", extra);
  }
  extra->SetValue(float(colour.r) * k, float(colour.g) * k, float(colour.b) * k,
                  float(colour.a) * k);
  int value = 0;
  for (int state : {kRsZTest, kRsZWrite, kRsVertexAlpha, kRsSrcBlend, kRsDestBlend,
                    kRsAlphaTestFunction, kRsAlphaTestRef})
    RwGetRenderState(state, &value);
  // The states read become the geometry's: the engine draws it by its own
  // properties, not by the device states the immediate layer last set, and
  // leaves the device as the sky found it (no culling, depth off) for the
  // band drawn after it.
  if (!g_domeStates) {
    g_domeStates = RwRenderStateProperties::Create(nullptr);
    g_domeStates->IncRefCount();
  }
  g_domeStates->Update();
  // One set of properties is shared by the dome's geometries. It is attached on a geometry's first
  // draw; after that, the Update above changes it in place.
  if (geometry->GetProperty(NiProperty::ALPHA) != g_domeStates->GetAlpha()) {
    g_domeStates->AttachKeepingTexturing(geometry);
    geometry->UpdateProperties();
  }
  if (QmZelkoMaterialLibrary* library = GetZelkoMaterialLibrary())
    if (NiMaterial* material = library->CreateMaterial(textured ? "ZelkoSky" : "ZelkoSkyNoTex"))
      geometry->ApplyAndSetActiveMaterial(material);
}

// Walks the tree depth first. A geometry is coloured and drawn at once, a node passes the same
// colour to its children, and empty child entries end at the null test.
void CSky::DrawDomeObject(NiAVObject* object, const CColourRGBA& colour) {
  if (!object) return;
  if (auto* geometry = NiDynamicCast<NiGeometry>(object)) {
    auto* texturing =
        static_cast<NiTexturingProperty*>(geometry->GetProperty(NiProperty::TEXTURING));
    SetDomeGeometryColour(geometry, texturing && texturing->GetBaseTexture(), colour);
    if (NiRenderer* renderer = NiRenderer::GetRenderer()) geometry->RenderImmediate(renderer);
    return;
  }
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) DrawDomeObject(node->GetAt(i), colour);
}

void CSky::DrawDome(NiCamera* camera) {
  // Without a dome the frame's own states (its fog among them) stay as they are.
  if (!camera || ms_iLayerCount == 0) return;
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsFog, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 2);
  RwSetRenderState(kRsDestBlend, 2);
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  const CColourRGBA colours[3] = {
      CColourRGBA(cycle.dome[0][0], cycle.dome[0][1], cycle.dome[0][2], 255),
      CColourRGBA(cycle.dome[1][0], cycle.dome[1][1], cycle.dome[1][2], 255),
      CColourRGBA(255, 255, 255, 125)};
  // Advances per call and not by elapsed time, so the turning speed follows the frame rate. The
  // result is used as degrees: a rate of 1 turns the first layer by about 0.31 a frame.
  ms_fTurnAngle -= cycle.domeTurnRate * kPi / 10.0f;
  const NiPoint3 eye = camera->GetWorldTranslate();
  // Past the third, layers have no colour of their own: they take the last.
  for (int i = 0; i < ms_iLayerCount; ++i) {
    NiAVObject* layer = ms_apLayers[i];
    if (!layer) continue;
    float angle;
    NiPoint3 offset(0, 0, 0);
    // The third layer drifts instead of turning. The blending it sets also holds for the layers
    // after it.
    if (i == 2) {
      RwSetRenderState(kRsSrcBlend, 5);
      RwSetRenderState(kRsDestBlend, 6);
      angle = 0.0f;
      ms_fDriftPhase += 0.04f;
      if (ms_fDriftPhase > 180.0f) ms_fDriftPhase = -180.0f;
      // x swings from 0 at phase -180 to -110 at phase 0 and back to 0 at 180, while y runs
      // steadily from 180 to -180. At 0.04 a frame one pass takes about 9000 frames.
      offset = NiPoint3(std::cos(ms_fDriftPhase * 0.5f * kPi / 180.0f) * -110.0f, -ms_fDriftPhase,
                        20.0f);
    } else {
      // Later layers turn more slowly: the first at full speed, the second at 0.7, the fourth at
      // 0.1, and the fifth at -0.2, against the others.
      angle = (1.0f - 0.3f * float(i)) * ms_fTurnAngle;
    }
    // The layer follows the camera in x and y but not in height, so the viewer stays at its centre
    // and still sees it shift when climbing.
    layer->SetLocalTransform(
        LayerTransform(ms_akLayerBase[i], angle, NiPoint3(eye.x, eye.y, 0.0f) + offset));
    // The new local transform reaches the world transforms of the layer's parts here, so it must
    // come before the drawing.
    layer->Update(0.0f);
    if (NiRenderer* renderer = NiRenderer::GetRenderer()) renderer->SetCameraData(camera);
    DrawDomeObject(layer, colours[std::min(i, 2)]);
    ++ms_uiLayersDrawn;
  }
  // Fog and blending are set back; depth test and depth write stay off, and DrawAll sets them
  // itself.
  RwSetRenderState(kRsFog, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

void CSky::DrawMoonAndStars() {
  const int32_t area = svc::World().CurrentArea();
  if (!g_pMainCamera || (!svc::World().IsExteriorArea(area) && area != 32)) return;
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 2);
  RwSetRenderState(kRsDestBlend, 2);
  const CVector eye = MainCameraPosition();
  const int32_t hour = svc::Gameplay().ClockHour();
  const int32_t minute = svc::Gameplay().ClockMinute();
  const float t = float(hour * 60 + minute) + float(svc::Gameplay().ClockSecond()) / 60.0f;
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  // The denser of cloud and fog dims the moon and stars; at 1 they go dark.
  const float k = std::max(cycle.cloudCover, cycle.fogAmount);
  CVector p;
  float sx = 0.0f, sy = 0.0f;
  // The moon shows between midnight and 6:00 and is strongest at 3:00, minute 180. At 2:00 with k
  // = 0.25, d is 60 and b is 120 * 0.75 = 90.
  const float d = std::fabs(t - 180.0f);
  if (d < 180.0f) {
    const float b = (180.0f - d) * (1.0f - k);
    if (b > 0.0f && ProjectToScreen(eye + ms_kMoon.moonPos, &p, &sx, &sy, false, 0, 0, true)) {
      const CSkyMoonSettings& m = ms_kMoon;
      const uint8_t alpha = Byte(1.0f / p.z);
      RwSetRenderStateRaster(nullptr);
      RwSetRenderState(kRsSrcBlend, 5);
      // The order of the three sprites matters: a black square, the mask shifted by the phase,
      // then the moon itself under another source blend. The first two carry no colour of their
      // own.
      DrawScreenSpriteAtDepth(p.x, p.y, p.z, m.moonSize * sx, m.moonSize * sy, 0, 0, 0, 255, 255);
      RwSetRenderStateRaster(RwGetTextureRaster(ms_pMoonMask));
      const float phase = GetMoonPhaseOffset(svc::Gameplay().ClockDays());
      DrawScreenSpriteAtDepth(p.x + phase * m.shadowSize * sx, p.y, p.z, m.shadowSize * sx,
                              m.shadowSize * sy, 0, 0, 0, 0, 255);
      RwSetRenderState(kRsSrcBlend, 7);
      RwSetRenderStateRaster(CoronaRaster(2));
      DrawScreenSpriteAtDepth(p.x, p.y, p.z, m.moonSize * sx, m.moonSize * sy, Byte(b * m.red),
                              Byte(b * m.green), Byte(b * m.blue), 255, alpha);
      // Back to the blending the stars expect.
      RwSetRenderState(kRsSrcBlend, 2);
    }
  }
  if (hour < 6 || hour > 19) {
    int f = 255;
    // The stars fade in during hour 20 and out during hour 5: 20:30 gives 127 and 5:15 gives 191.
    // At 20:00 sharp the factor is 0 and the loop is skipped.
    if (hour == 20) f = minute * 255 / 60;
    if (hour == 5) f = (60 - minute) * 255 / 60;
    if (f != 0) {
      const float light = float(int((1.0f - k) * float(f)));
      RwSetRenderStateRaster(CoronaRaster(0));
      for (const CSkyStar& star : ms_akStars) {
        if (!ProjectToScreen(eye + star.offset, &p, &sx, &sy, false, 0, 0, true)) continue;
        // Twinkling: a new random number for each star and frame takes away up to 0.465 of its
        // light.
        const uint8_t grey = Byte(float(int((1.0f - float(plat::CRand() & 31) * 0.015f) * light)));
        DrawScreenSpriteAtDepth(p.x, p.y, p.z, 0.8f * star.size * sx, 0.8f * star.size * sy, grey,
                                grey, grey, 255, Byte(1.0f / p.z));
      }
      const CVector north = eye + CVector(ms_kMoon.northStarPos.x, ms_kMoon.northStarPos.y - 90.0f,
                                          ms_kMoon.northStarPos.z);
      if (ProjectToScreen(north, &p, &sx, &sy, false, 0, 0, true)) {
        // The north star flickers less, between 0.5 and about 0.7 of the light, and has a fixed
        // size.
        const uint8_t grey =
            Byte(float(int((0.5f + float(plat::CRand() & 127) * 0.0015625f) * light)));
        DrawScreenSpriteAtDepth(p.x, p.y, p.z, 5.0f * sx, 5.0f * sy, grey, grey, grey, 255,
                                Byte(1.0f / p.z));
      }
    }
  }
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsZWrite, 1);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
}

// Depends on the height, tilt and colours DrawGradient stored for this frame. At horizon 300
// without tilt it repeats the strip from 300 to 304, blends to the top colour by about 338 and
// ends in the ground colour at 480.
void CSky::DrawHorizonBand() {
  if (!g_pMainCamera || LookingDown()) return;
  ms_kTop.a = 255;
  ms_kHorizon.a = 255;
  SetSmoothShading();
  const float y0 = ms_fHorizonY, tilt = ms_fTilt;
  const CColourRGBA top = ms_kTop, horizon = ms_kHorizon;
  DrawGradientQuad(0, y0 + tilt, 640, y0 - tilt, 0, y0 + tilt + 4.0f, 640, y0 - tilt + 4.0f,
                   horizon, horizon, horizon, horizon);
  const float band = 240.0f / 7.0f;
  const float a = y0 + 4.0f, b = a + band;
  DrawGradientQuad(0, a + tilt, 640, a - tilt, 0, b + tilt, 640, b - tilt, horizon, horizon, top,
                   top);
  // Skipped when the band already reaches past the bottom edge on both sides.
  if (b + tilt < 480.0f || b - tilt < 480.0f)
    DrawGradientQuad(0, b + tilt, 640, b - tilt, 0, 480, 640, 480, top, top, kGroundColour,
                     kGroundColour);
}

void CSky::DrawAll(NiCamera* camera) {
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  DrawGradient(cycle.top[0], cycle.top[1], cycle.top[2], cycle.horizon[0], cycle.horizon[1],
               cycle.horizon[2], 255);
  DrawDome(camera);
  // Without the main camera nothing more of the sky draws, and the frame's
  // states stay as they are.
  if (!g_pMainCamera) return;
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsFog, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  DrawMoonAndStars();
  // The moon and stars end with depth on again: the band below the horizon
  // draws without it, like the rest of the sky.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  DrawHorizonBand();
}

// Gives 1 at night and 0 by day, with a straight ramp over the hour before sunrise and the hour
// before sunset. With sunrise 6 and sunset 20, 5:15 gives 0.75, noon 0, 19:30 gives 0.5 and 20:00
// gives 1.
float CSky::NightFactorFor(int32_t hour, int32_t minute, int32_t sunrise, int32_t sunset) {
  const float t = float(hour) + float(minute) / 60.0f;
  const float dawn = float(sunrise), dusk = float(sunset);
  if (t < dawn - 1.0f) return 1.0f;
  if (t < dawn) return dawn - t;
  if (t < dusk - 1.0f) return 0.0f;
  if (t < dusk) return t - (dusk - 1.0f);
  return 1.0f;
}

// The factor is stored, not worked out on reading, so it follows the clock only as often as this
// is called.
void CSky::RecomputeNightFactor() {
  if (ms_bNightForced) {
    ms_fNightFactor = ms_fForcedNightFactor;
    return;
  }
  SkyTimeCycle cycle;
  svc::Gameplay().TimeCycleSky(cycle);
  ms_fNightFactor = NightFactorFor(svc::Gameplay().ClockHour(), svc::Gameplay().ClockMinute(),
                                   cycle.sunriseHour, cycle.sunsetHour);
}

// Takes effect at once. Switching it off brings back the clock's value in the same call; the given
// factor is not clamped.
void CSky::SetNightFactorOverride(bool on, float factor) {
  ms_bNightForced = on;
  ms_fForcedNightFactor = on ? factor : 0.0f;
  RecomputeNightFactor();
}
