// The bike's pre-render step (its rear wheel's marks, exhaust smoke and, on the police bike and
// the scooter, its lamps) and its drawing.
#include <cmath>

#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "engine/core/ni_transform.h"
#include "fx/motion_blur_trails.h"
#include "render/objects/rw_objects.h"
#include "render/ground_lights.h"
#include "render/point_lights.h"
#include "render/shadows.h"
#include "render/skidmarks.h"
#include "services/render_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "vehicles/bike.h"
#include "vehicles/vehicle_lamps.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr int32_t kPoliceBikeType = 3;
constexpr uint32_t kHandlingBlueWhiteLamps = 0x8000;
constexpr uint32_t kHandlingNoExhaust = 0x100000;
// About 1/180: dividing a per-step speed by it gives km/h, so 0.5 a step reads as 90.
constexpr float kKmhPerStep = 0.0055556f;
constexpr int32_t kParticleExhaust = 4;
// The ground a bike never skids on.
constexpr uint8_t kSurfaceNoSkid = 30;
constexpr int32_t kTexStar = 0;
constexpr int32_t kTexHeadlightLine = 3;
constexpr int32_t kTexStreak = 7;
// The lamps' numbers beside the bike's key, and its skid mark's owner.
constexpr int32_t kLampHead = 0;
constexpr int32_t kLampFlare = 6;
constexpr int32_t kLampRear = 14;
// The pool numbers go to StoreShadowForVehicle together with the bike itself, not through LampKey,
// so they are a separate set from the lamp numbers above.
constexpr int32_t kPoolHead = 22;
constexpr int32_t kPoolRear = 25;
constexpr int32_t kSkidOwner = 0x101;
constexpr int32_t kScooterType = 8;
// The bike's lamps go off an hour later in the morning than a car's.
constexpr int32_t kBikeMorningHour = 7;

// A lamp on a socket of the bike's animated model: the socket's world transform and the y of its
// own offset; false when the bike has no such model or socket.
bool LampSocket(const CBike& bike, const char* name, CMatrix& at, float& offsetY) {
  // Every failing path returns before at or offsetY is written, so the caller's defaults survive a
  // miss. UpdateLamps relies on this for the headlight's axes.
  AM_RenObj* model = bike.animModel;
  if (!model || !model->model) return false;
  int32_t index = -1;
  AM_Socket* socket = FindModelSocket(model->model, ComputeNameHash(name), &index);
  if (!socket || index < 0) return false;
  NiTransform t;
  if (AM_Manager::GetSocketTransform(model, index, &t, socket) != 0) return false;
  at.SetFromFrameTransform(t);
  offsetY = socket->GetOffsetPosition().y;
  return true;
}

// The ground light's kind: the lamp's light type, plus 4 ahead (white) or 8 behind (red).
uint8_t GroundKind(const HandlingRecord* handling, bool front) {
  // Without a handling record the type counts as 0. A front type of 1 gives 5, and a rear type of
  // 1 gives 9.
  const uint8_t type = handling ? (front ? handling->frontLightType : handling->rearLightType) : 0;
  return static_cast<uint8_t>(type + (front ? 4 : 8));
}
}  // namespace

// Runs the effects in a fixed order: brake and wheel effects first, then, once a matrix is known
// to exist, trails, wheel marks, exhaust and lamps. An invisible bike gets none of them.
void CBike::PreRender() {
  if (GetFlag(kEfInvisible)) return;
  UpdateBrakeEffect();
  UpdateWheelEffects();
  // The steps below read the bike's matrix for direction and position, so they must stay behind
  // this check.
  if (!HasMatrix()) return;
  // An airborne bike under the rider's control draws its wheels' trails.
  // Air yaw and pitch control are the bike handling's tokens 19 and 20.
  if (trailsOn && (BikeValue(19) != 0.0f || BikeValue(20) != 0.0f)) {
    // The order must match trailKeys: front wheel at 0, back wheel at 1. A key of -1 means that
    // wheel has no trail to add to.
    const char* sockets[2] = {"frontwheel", "backwheel"};
    for (int32_t i = 0; i < 2; ++i) {
      CVector at;
      if (trailKeys[i] != -1 && GetSocketPosition(sockets[i], at))
        g_motionBlurTrails.AddPoint(trailKeys[i], at, 0.05f);
    }
  }
  UpdateRearWheelMarks();
  UpdateExhaust();
  const int32_t type = GetVehicleType();
  if (type != kPoliceBikeType && type != kScooterType) return;
  GameplayService& g = svc::Gameplay();
  CVector camera;
  const bool haveCamera = svc::Camera().CameraPosition(camera);
  // The lights are decided before UpdateLamps, which reads the lights-on flag. Both calls get a
  // null camera when no camera position is available.
  DecideLights(WantsLights(g.ClockHour(), g.ClockMinute(), randomSeed, kBikeMorningHour,
                           g.WeatherFogAmount(), g.WeatherWetness()),
               haveCamera ? &camera : nullptr);
  UpdateLamps(haveCamera ? &camera : nullptr);
}

// Leaves a mark in two cases: the rear wheel skids, which also plays the skid sound, or it grips
// on loose ground, which is silent. Index 1 is the rear wheel in all the arrays here.
void CBike::UpdateRearWheelMarks() {
  const CColContact& rear = wheelContact[1];
  // A gripping wheel still counts as skidding when it slides by more than 0.1 while the bike moves
  // forward faster than 0.005, so a bike at rest does not qualify that way.
  const bool skids =
      (gripState[1] != kGripGripping || (slideAmount > 0.1f && forwardSpeed > 0.005f)) &&
      rear.surfaceB != kSurfaceNoSkid;
  if (skids) {
    // A skidding wheel with no ground memory left returns here, so it makes neither sound nor
    // mark, even over loose ground.
    if (groundMemory[1] <= 0.0f) return;
    svc::Audio().PlayVehicleSkidSound(this, rear.surfaceB, -1.0f);
  } else if (!wheelLooseSurface[1]) {
    return;
  }
  // Sand and snow take the wheel's track even while it grips.
  const CMatrix& m = GetMatrix();
  // The owner is a key cast to a pointer, used as an identity rather than the address of an
  // object. Its number differs from those of the lamps, which use LampKey too.
  CSkidmarks::RegisterOne(reinterpret_cast<const void*>(LampKey(kSkidOwner)), rear.point,
                          m.forward.x, m.forward.y, wheelTrackKind[1], 0);
}

// Puffs smoke from one or two exhaust sockets of an occupied bike below 130 km/h, by a random draw
// that favours an open throttle.
void CBike::UpdateExhaust() {
  if (!(flags1 & kVehFlags1Occupied) || !handling || (handling->flags & kHandlingNoExhaust)) return;
  const CMatrix& m = GetMatrix();
  const float kmh = DotProduct(moveSpeed, m.forward) / kKmhPerStep;
  if (kmh >= 130.0f) return;
  CVector first = GetPosition();
  // The result is ignored on purpose of the default above: the first puff needs no left socket,
  // while the second appears only if the right one is found.
  GetSocketPosition("Exhaust_left", first);
  CVector second;
  const bool twin = GetSocketPosition("Exhaust_right", second);
  const CVector v = ExhaustVelocity(m, steerAngle, kmh, moveSpeed);
  // At full gas 2.1 times the lowest draw already passes 2, so smoke comes every time. At zero gas
  // the draw must exceed about 1.82, and below about -0.43 none can pass. One draw serves both
  // pipes.
  if (!((gasPedal + 1.1f) * RandomFloatInRange(1.0f, 3.0f) > 2.0f)) return;
  RenderService& render = svc::Render();
  render.AddParticle(kParticleExhaust, first, v, 0.0f, 0, 0, 0);
  ++sExhaustPuffs;
  if (twin) {
    render.AddParticle(kParticleExhaust, second, v, 0.0f, 0, 0, 0);
    ++sExhaustPuffs;
  }
}

// Finds the head and tail lamp positions, then picks what to show by where the camera stands: the
// headlight from ahead, the rear lamp from behind. Ground lights, pools and point lights of a lit
// bike do not depend on the camera.
void CBike::UpdateLamps(const CVector* camera) {
  const uint8_t status = GetStatus();
  const bool lit = (flags1 & (kVehFlags1Occupied | kVehFlags1LightsOn)) ==
                   (kVehFlags1Occupied | kVehFlags1LightsOn);
  // An abandoned or wrecked bike with its lamps off shows none.
  if (!lit && (status == kStatusAbandoned || status == kStatusWrecked)) return;
  // Must run before leanMatrix is read. The upright matrix stands in when the lean one is not
  // valid.
  UpdateLeanMatrix();
  const CMatrix& lean = leanMatrixValid ? leanMatrix : GetMatrix();
  const CMatrix& m = GetMatrix();
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  // The lamps at the model's sockets, else at its lamp positions on the leaning body; h and t,
  // how far ahead of the bike's middle each sits, place the light pools.
  CMatrix headAxes = lean;
  float h = 0.0f;
  if (!LampSocket(*this, "Headlight", headAxes, h)) {
    CVector p = info ? info->dummyPositions[0] : CVector();
    // An all-zero model position counts as unset and is replaced by a point half a unit ahead of
    // the middle.
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) p = CVector(0.0f, 0.5f, 0.0f);
    headAxes.position = TransformPoint(lean, p);
    h = p.y;
  }
  const CVector head = headAxes.position;
  CMatrix tailAt;
  float t = 0.0f;
  CVector tail;
  if (LampSocket(*this, "Taillight", tailAt, t)) {
    tail = tailAt.position;
  } else {
    CVector p = info ? info->dummyPositions[1] : CVector();
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) p = CVector(0.0f, -0.7f, 0.0f);
    tail = TransformPoint(lean, p);
    t = p.y;
  }
  const bool braking = brakePedal > 0.0f;
  const bool reversing = gasPedal < 0.0f;
  // With no camera the eye falls on the bike itself, so the direction becomes the fixed fallback
  // and u means nothing. That is why the tests on u below also ask for a camera.
  const CVector eye = camera ? *camera : m.position;
  const CVector toBike = m.position - eye;
  const CVector d = UnitOr(toBike, CVector(1.0f, 0.0f, 0.0f));
  // The cosine between the line of sight and the bike's heading: 1 seen from straight behind, 0
  // from the side, -1 from straight ahead.
  const float u = DotProduct(d, m.forward);
  if (!lit) {
    // With the lights off only a brake lamp can show, and only from behind. Otherwise the lamp is
    // just moved along with the bike.
    if ((!braking && !reversing) || !camera || u <= 0.0f) {
      MoveVehicleLamp(LampKey(kLampRear), tail, 50.0f, 0.0f);
      return;
    }
    if (reversing) return;
    const VehicleLamp brake{120, 0, 0, 255, 0.4f, 50.0f, kTexStar, true, 0.0f, false, true, 1.0f};
    ShowVehicleLamp(LampKey(kLampRear), tail, brake);
    CGroundLights::Add(tail, lean.up, lean.right, lean.forward, GroundKind(handling, false));
    return;
  }
  // The angle off the bike's long axis, from 0 in line with it to a quarter turn at the side. The
  // cap at 1 keeps rounding from pushing acos out of its range.
  const float a = std::fabs(std::acos(std::fmin(std::fabs(u), 1.0f)));
  if (u < 0.0f && camera) {
    // Brightness grows as the camera comes round to the front: 0.8 head-on, so a non-blue lamp's
    // 210 becomes 168, falling towards 0.3 at the side.
    const float f = 0.3f - 0.5f * u;
    const bool blue = handling && (handling->flags & kHandlingBlueWhiteLamps);
    // Within about 14 degrees of head-on and 30 units away, a flare is added. It has its own key,
    // so it shows along with the beam.
    if (u < -0.97f && toBike.Magnitude() < 30.0f) {
      const uint8_t fw = blue ? 150 : 160;
      const VehicleLamp flare{fw,
                              fw,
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
      ShowVehicleLamp(LampKey(kLampFlare), head, flare);
    }
    const uint8_t rg = CutLampColour((blue ? 190.0f : 210.0f) * f);
    const VehicleLamp beam{rg,
                           rg,
                           CutLampColour((blue ? 255.0f : 195.0f) * f),
                           255,
                           0.7f * (1.0f - u),
                           50.0f,
                           kTexStreak,
                           true,
                           a,
                           false,
                           true,
                           1.5f};
    ShowVehicleLamp(LampKey(kLampHead), head, beam);
  } else {
    MoveVehicleLamp(LampKey(kLampHead), head, 50.0f, a);
  }
  CGroundLights::Add(head, headAxes.up, headAxes.right, headAxes.forward,
                     GroundKind(handling, true));
  if (u > 0.0f && camera) {
    if (!reversing) {
      // From straight behind q is 0.8, a red of about 102 at size 0.25. Braking raises that to
      // 1.2, about 153, at size 0.3.
      float q = 0.4f * (u + 1.0f);
      float size = 0.2f + 0.05f * u;
      if (braking) {
        q += 0.4f;
        size += 0.05f;
      }
      const VehicleLamp rear{CutLampColour(128.0f * q),
                             0,
                             0,
                             255,
                             size,
                             50.0f,
                             kTexStreak,
                             true,
                             a,
                             false,
                             true,
                             1.5f};
      ShowVehicleLamp(LampKey(kLampRear), tail, rear);
    }
  } else {
    MoveVehicleLamp(LampKey(kLampRear), tail, 50.0f, a);
  }
  CGroundLights::Add(tail, lean.up, lean.right, lean.forward, GroundKind(handling, false));
  // Pools of light ahead and a faint red one behind.
  const float len = std::sqrt(m.forward.x * m.forward.x + m.forward.y * m.forward.y);
  // The heading is flattened to the ground plane and made unit length. A bike pointing straight up
  // has no such heading and gets zeros instead of a division by zero.
  const float nx = len > 0.0f ? m.forward.x / len : 0.0f;
  const float ny = len > 0.0f ? m.forward.y / len : 0.0f;
  const CVector ahead = m.position + CVector((h + 6.0f) * nx, (h + 6.0f) * ny, 2.0f);
  CShadows::StoreShadowForVehicle(this, kPoolHead, CShadows::VehicleTexture(), ahead, 7.0f * nx,
                                  7.0f * ny, 3.5f * ny, -3.5f * nx, 45, 45, 45);
  // Measured from the front pool's centre, which lies h + 6 ahead, so h cancels out and the red
  // pool lands 2.5 behind the tail lamp.
  const float back = t - h - 8.5f;
  CShadows::StoreShadowForVehicle(this, kPoolRear, CShadows::VehicleTexture(),
                                  ahead + CVector(back * nx, back * ny, 0.0f), 3.0f, 0.0f, 0.0f,
                                  -3.0f, 8, 0, 0);
  // White light ahead (lighting the air in fog only while nearly still), red behind.
  const float slow = moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y;
  // The speed is compared squared: 0.2025 is 0.45 a step, about 81 km/h on the exhaust's scale.
  CPointLights::AddLight(1, m.position, m.forward, 10.0f, 1.0f, 1.0f, 1.0f, slow < 0.2025f ? 1 : 0,
                         0);
  CPointLights::AddLight(0, tail, m.forward * -1.0f, braking ? 5.0f : 3.5f, braking ? 0.4f : 0.2f,
                         0.0f, 0.0f, 0, 0);
}

void CBike::Render() {
  if (GetFlag(kEfInvisible)) return;
  // During a cutscene a riderless bike is left out, unless an action is holding it.
  if (!rider && GetStatus() != kStatusHeldByAction && svc::Story().CutsceneRunning()) return;
  // The colours go through the model info that the model index selects, so they are set again for
  // this bike right before it is drawn.
  if (CVehicleModelInfo* info = VehicleModelOf(modelIndex))
    info->SetVehicleColour(primaryColour, secondaryColour, rwObject);
  // While the flag is set, every mesh of the clump takes the whole bike's bounding sphere before
  // drawing. The type check must come first, since the cast below does not test it.
  if ((renderFlags & kBikeRenderRefreshSpheres) && rwObject &&
      rwObject->type == RwObjectType::Clump) {
    CVector centre;
    GetBoundCentre(centre);
    const float radius = GetBoundRadius();
    for (RwMeshInstance* a : static_cast<RwClumpModel*>(rwObject)->atomics) {
      a->sphereCentre = centre;
      a->sphereRadius = radius;
    }
  }
  CEntity::Render();
}
