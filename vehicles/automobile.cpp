/*
 * Sets up the car's lasting state from its handling record and model, and places the car in the
 * world. The constructor's order matters: the handling record is found first, then the model's
 * frames, then doors and masses, and the suspension lines last. Those lines give heightAboveRoad,
 * which PlaceAt needs to stand the car on the ground, and the collision pass tests them for the
 * ground under each wheel. Teleport and SetIsStatic also keep the world's lists in step with the
 * car.
 */
#include "vehicles/automobile.h"

#include <algorithm>
#include <cmath>

#include "app/core/general_maths.h"
#include "render/objects/rw_objects.h"
#include "world/collision/col_model.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {
// 0 means no id has been taken yet; TypeId draws one on its first call and keeps it.
int32_t g_automobileTypeId = 0;
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kTypeMower = 6;
constexpr uint32_t kGroundQueryFlags = 0x1;

// Opening angles in radians: 90, 72 and 54 degrees.
constexpr float kBootUpAngle = 1.5707964f;
constexpr float kTwoFifthsPi = 1.2566371f;
constexpr float kThreeTenthsPi = 0.9424779f;

// Leaves the door shut and at rest. `open` is signed, so its sign carries the direction of the
// swing.
void SetDoor(CarDoorState& d, uint8_t axis, uint8_t side, float open) {
  d.axis = axis;
  d.side = side;
  d.angles[0] = 0.0f;
  d.angles[1] = open;
  d.angle = d.previousAngle = d.angularSpeed = 0.0f;
  d.fullyOpen = 0;
  d.reserved[0] = d.reserved[1] = d.reserved[2] = 0.0f;
}
}  // namespace

bool CAutomobile::sWheelTests = true;
uint64_t CAutomobile::sLineTests = 0;

int32_t CAutomobile::TypeId() {
  if (!g_automobileTypeId) g_automobileTypeId = NextEntityTypeId();
  return g_automobileTypeId;
}

bool CAutomobile::IsA(int32_t typeId) const {
  return typeId == TypeId() || typeId == CVehicle::TypeId();
}

CAutomobile::CAutomobile(int32_t modelIndex, uint8_t createdByKind)
    : CVehicle(modelIndex, createdByKind) {
  vehicleKind = kVehicleKindCar;
  for (CColContact& c : wheelContact) c.depth = FLT_MAX;
  CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  if (info) {
    handling = gHandlingManager.GetRecord(info->handlingIndex);
    // Inside this constructor the call reaches this class's override, so the component frames are
    // found as well; made from the base constructor it would reach the base version alone.
    SetModelIndex(modelIndex, true);
    info->ChooseVehicleColour(&primaryColour, &secondaryColour);
  }
  for (CEntity*& e : groundEntity) e = nullptr;
  SetUpFromHandling();
  SetupSuspensionLines();
  const CColModel* col = GetColModel();
  // A known model with no collision spheres follows the roads without physics. This comes after
  // SetupSuspensionLines, which builds the collision of a go-kart or mower.
  if (info && (!col || !col->data || col->data->numSpheres <= 0)) SetStatus(kStatusAIRoads);
  reservedBytes[0] = reservedBytes[1] = 0;
  reservedFloat = 0.0f;
  lastHornTime = 0;
  reservedByte = 0;
  VehicleSeatList::Initialise(this);
}

void CAutomobile::SetUpFromHandling() {
  const uint32_t hf = handling ? handling->flags : 0;
  SetDoor(doors[kCarDoorBonnet], 0, 1,
          (hf & kHandlingBonnetSwingsBack) ? -kThreeTenthsPi : kThreeTenthsPi);
  // The sideways flag is tested first, so it wins when both boot flags are set.
  if (hf & kHandlingBootSideways)
    SetDoor(doors[kCarDoorBoot], 0, 0, -kTwoFifthsPi);
  else
    SetDoor(doors[kCarDoorBoot], 0, 1, (hf & kHandlingBootUp) ? kBootUpAngle : -kThreeTenthsPi);
  SetDoor(doors[kCarDoorFrontLeft], 2, 0, -kTwoFifthsPi);
  SetDoor(doors[kCarDoorFrontRight], 2, 1, kTwoFifthsPi);
  SetDoor(doors[kCarDoorRearLeft], 2, 0, -kTwoFifthsPi);
  SetDoor(doors[kCarDoorRearRight], 2, 1, kTwoFifthsPi);
  // The loop relies on the four side doors having consecutive numbers, 2 to 5.
  if (hf & kHandlingNoSideDoors)
    for (int32_t d = kCarDoorFrontLeft; d <= kCarDoorRearRight; ++d) damage.SetDoorState(d, 3);

  // Without a handling record the mass, turning mass, centre of mass and drag keep the values they
  // had.
  if (handling) {
    mass = handling->mass;
    turnMass = handling->turnMass;
    centreOfMass =
        CVector(handling->centreOfMass[0], handling->centreOfMass[1], handling->centreOfMass[2]);
    // Drag is frontal area over mass: 2 wide, 1.5 high and a mass of 1500 give 0.002. A mass of 0
    // gives no drag instead of a division by zero.
    airResistance = mass > 0.0f ? handling->width * handling->height / mass : 0.0f;
  }
  elasticity = 0.05f;
  physFlagsA &= static_cast<uint8_t>(~kPhysASofterFriction);
  steerAngle = 0.0f;
  gasPedal = brakePedal = 0.0f;

  for (int32_t i = 0; i < 4; ++i) {
    // 1 is a suspension line at full extension with no ground found; a hit brings it below 1.
    compression[i] = previousCompression[i] = 1.0f;
    groundTimer[i] = wheelSpin[i] = wheelRotation[i] = 0.0f;
    tyreState[i] = kTyreGripping;
    wheelSurfaceState[i] = 0;
    wheelEffectIds[i] = 0xffff;
    groundContactOffset[i] = CVector();
  }
  wheelsOnGround = drivenWheelsOnGround = 0;
  rearGripFactor = 1.0f;
}

CAutomobile::~CAutomobile() {
  ClearWheelEffects();
  for (int32_t i = 3; i >= 0; --i) wheelContact[i].Clear();
  for (CEntity*& e : groundEntity) SetEntitySafeReference(&e, nullptr);
}

void CAutomobile::SetModelIndex(int32_t index, bool create) {
  // The base call comes first because the frames are read from the model object it leaves in
  // rwObject.
  CVehicle::SetModelIndex(index, create);
  FindComponentFrames();
  ClearWheelEffects();
}

void CAutomobile::FindComponentFrames() {
  // Cleared before the type check, so a car with no clump holds no frames of a former model.
  for (RwTransformFrame*& f : components) f = nullptr;
  if (!rwObject || rwObject->type != RwObjectType::Clump) return;
  CClumpModelInfo::FillFrameArray(static_cast<RwClumpModel*>(rwObject), components,
                                  kCarComponentCount);
  components[0] = nullptr;
}

bool CAutomobile::IsWheelDriven(int32_t wheel) const {
  if (!handling) return false;
  switch (handling->gearTable.driveType) {
    case '4':
      return true;
    case 'F':
      return wheel == kCarWheelLeftFront || wheel == kCarWheelRightFront;
    case 'R':
      return wheel == kCarWheelLeftRear || wheel == kCarWheelRightRear;
    default:
      return false;
  }
}

void CAutomobile::SetupSuspensionLines() {
  hasSuspensionLines = 0;
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  if (!handling || !info) return;
  CVector wheel[4];
  for (int32_t i = 0; i < 4; ++i)
    if (!info->GetWheelPosition(i, &wheel[i])) wheel[i] = CVector();
  SetupSuspensionLinesFrom(wheel, info->wheelScale);
  const int32_t type = GetVehicleType();
  if (type == kTypeGoKart || type == kTypeMower) BuildPoseCollision(nullptr);
}

// With U 0.2, L -0.2, a tyre size D of 0.6 and the wheel at height 0, a line runs from 0.2 down to
// -0.5. The travel is then 0.4, the line's length 0.7 and heightAboveRoad 0.5, which is the depth
// of the left front line's end below the origin.
void CAutomobile::SetupSuspensionLinesFrom(const CVector dummies[4], float D) {
  hasSuspensionLines = 0;
  if (!handling) return;
  const float U = handling->wheelTravelUpper;
  const float L = handling->wheelTravelLower;
  const bool kart = GetVehicleType() == kTypeGoKart;
  CVector wheel[4];
  for (int32_t i = 0; i < 4; ++i) {
    wheel[i] = dummies[i];
    if (kart) {
      wheel[i].x *= 1.04f;
      wheel[i].y *= 1.04f;
    }
  }
  // The car is symmetric: every wheel takes its side from the left front wheel.
  wheel[1].x = wheel[0].x;
  wheel[2].x = -wheel[0].x;
  wheel[3].x = -wheel[0].x;
  for (int32_t i = 0; i < 4; ++i) {
    lineStart[i] = CVector(wheel[i].x, wheel[i].y, wheel[i].z + U);
    lineEnd[i] = CVector(wheel[i].x, wheel[i].y, wheel[i].z + L - 0.5f * D);
    suspensionTravel[i] = U - L;
    suspensionLineLength[i] = lineStart[i].z - lineEnd[i].z;
  }
  hasSuspensionLines = 1;
  heightAboveRoad = 0.5f * D - L - wheel[0].z;
  for (float& h : wheelHeight) h = wheel[0].z + L;

  CColModel* col = GetColModel();
  if (!col) return;
  // The bounds can only grow here: the box goes down to the left front line's end, and the sphere
  // out to the farther of the box's two stored corners.
  if (col->boundingMin.z > lineEnd[0].z) col->boundingMin.z = lineEnd[0].z;
  const float reach = std::max(col->boundingMin.Magnitude(), col->boundingMax.Magnitude());
  if (reach > col->boundingSphere.radius) col->boundingSphere.radius = reach;
}

void CAutomobile::ResetWheelState() {
  for (int32_t i = 0; i < 4; ++i) {
    compression[i] = 1.0f;
    groundTimer[i] = 0.0f;
    wheelRotation[i] = 0.0f;
    tyreState[i] = kTyreGripping;
  }
  if (handling)
    centreOfMass =
        CVector(handling->centreOfMass[0], handling->centreOfMass[1], handling->centreOfMass[2]);
  slideAmount = 0.0f;
}

void CAutomobile::Teleport(float x, float y, float z) {
  const bool inWorld = IsInSectors();
  // Taken out before the move and added after it, because the sectors are chosen by position. A
  // car that was outside the world stays outside. The heading is reset to 0, so a caller that
  // wants another sets it afterwards.
  if (inWorld) CWorld::Remove(this);
  SetPositionXYZ(x, y, z);
  SetOrientation(0.0f, 0.0f, 0.0f);
  moveSpeed = CVector();
  turnSpeed = CVector();
  ResetWheelState();
  if (inWorld) CWorld::Add(this);
}

void CAutomobile::SetIsStatic(bool on) {
  CVehicle::SetIsStatic(on);
  restCounter = on ? 10 : 0;
  // The world drops a static car from its moving list; woken, it must step again.
  if (!on && IsInSectors()) AddToMovingList();
}

bool CAutomobile::HasComponent(int32_t component) const {
  return component > 0 && component < kCarComponentCount && components[component] != nullptr;
}

void CAutomobile::RemoveReferencesTo(CEntity* entity) {
  // The loop does not stop at the first match, since one entity can be under several wheels.
  for (CEntity*& e : groundEntity)
    if (e == entity) SetEntitySafeReference(&e, nullptr);
}

// Anything but an occupied go-kart moving downwards gets the plain 0.008. Such a kart gets 0.0108,
// or 1.35 times that, while a wheel is nearly or fully extended, it slides, it is slow or its nose
// is not clearly down.
float CAutomobile::GetGravity() const {
  constexpr float g = 0.008f;
  if (GetVehicleType() != kTypeGoKart || !IsSeatOccupied(0) || moveSpeed.z >= 0.0f) return g;
  for (float c : previousCompression)
    if (c > 0.9f) return 0.0108f;
  if (slideAmount > 0.001f) return 0.0108f;
  const CMatrix& m = GetMatrix();
  const float v2 = moveSpeed.MagnitudeSqr();
  if (m.forward.z > -0.08f || v2 < 0.02f) return 0.0108f;
  // The kart is pressed onto downhill slopes.
  return std::min(4.0f, v2 * 65.0f + 2.0f - m.forward.z * 6.0f) * g;
}

void CAutomobile::PlaceAt(float x, float y, float z, float heading) {
  const float a = WrapAngle(heading);
  CMatrix M;
  M.SetIdentity();
  M.RotateZ(a);
  M.position = CVector(x, y, 0.0f);
  const float g = CWorld::GetGroundHeight(x, y, kGroundQueryFlags);
  const CVehicleModelInfo* info = VehicleModelOf(modelIndex);
  // A ground height of exactly 20 is taken as no ground found.
  if (g != 20.0f && info) {
    CVector ground[4];
    bool all = true;
    for (int32_t i = 0; i < 4 && all; ++i) {
      CVector w;
      if (!info->GetWheelPosition(i, &w)) w = CVector();
      const CVector p = TransformPoint(M, w);
      bool found = false;
      // Each probe starts 1 unit above the given z, and one wheel without ground sends the car to
      // the plain placement at the end.
      const float h = CWorld::GetGroundHeightBelow(p.x, p.y, z + 1.0f, &found, kGroundQueryFlags);
      all = found;
      ground[i] = CVector(p.x, p.y, h);
    }
    if (all) {
      // The pitch comes from the two left wheels, while the right axis is kept level, so the car
      // tilts along a slope but does not roll. On flat ground at heading 0, F is (0, 1, 0), R is
      // (1, 0, 0) and U is (0, 0, 1).
      CVector F = ground[kCarWheelLeftFront] - ground[kCarWheelLeftRear];
      F.Normalise();
      CVector R(F.y, -F.x, 0.0f);
      R.Normalise();
      CVector U = CrossProduct(R, F);
      U.Normalise();
      CMatrix placed;
      placed.SetIdentity();
      placed.right = R;
      placed.forward = F;
      placed.up = U;
      placed.position = CVector(x, y, g + heightAboveRoad);
      SetMatrix(placed, true);
      return;
    }
  }
  SetPositionXYZ(x, y, z);
  SetHeading(a);
}

uint64_t CAutomobile::MixOwnState(uint64_t h, HashMixer mix) const {
  h = mix(h, previousCompression, sizeof(previousCompression));
  h = mix(h, wheelRotation, sizeof(wheelRotation));
  h = mix(h, damage.wheelStates, sizeof(damage.wheelStates));
  h = mix(h, damage.doorStates, sizeof(damage.doorStates));
  // Copied side by side so that both go in as one block, whatever their places in the damage
  // record. Each mix feeds the next, so the order is part of the result.
  const uint32_t parts[2] = {damage.lightStates, damage.panelStates};
  h = mix(h, parts, sizeof(parts));
  return mix(h, &health, sizeof(health));
}
