/*
 * Sets a bike up from its model and handling record, seats riders, puts it on the ground and turns
 * wheel contacts into tyre impulses. Construction runs SetModelIndex before Initialise, because
 * the suspension lines are built from the wheel positions and size that the model supplies. A
 * compression of 1 stands for no contact, and ResetWheelCompression restores it after use. Tuning
 * values sit in one shared set, gBikeButes, refilled by SyncBikeButes when the butes tree changes.
 * Tyre forces are worked out for one wheel per call, which records the outcome in gripState.
 */
#include "vehicles/bike.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acttree/nodes/butes_sets.h"
#include "app/core/general_maths.h"
#include "fx/motion_blur_trails.h"
#include "acttree/nodes/butes_tree.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "render/objects/rw_objects.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/models/vehicle_model_info.h"
#include "world/collision/col_model.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"

BikeButes gBikeButes;

namespace {
int32_t g_bikeTypeId = 0;
// The component ids of the two wheel frames.
constexpr int32_t kBikeWheelFront = 4;
constexpr int32_t kBikeWheelRear = 5;

constexpr float kDegree = 3.14159265f / 180.0f;

// Where each value sits in the 140-byte record; the others belong to the
// riding tracks and the race.
struct BikeButesSlot {
  // Pairs a byte offset in the record with the member that receives the float found there, so a
  // new value needs only a new row.
  uint32_t offset;
  float BikeButes::*field;
};
constexpr BikeButesSlot kBikeButesSlots[] = {
    {36, &BikeButes::SprintDecay},       {40, &BikeButes::CoastPowerFraction},
    {44, &BikeButes::AISprintRate},      {56, &BikeButes::SteerRateOut},
    {60, &BikeButes::SteerRateReturn},   {64, &BikeButes::LeanPerSteer},
    {68, &BikeButes::ShoveSpeed},        {84, &BikeButes::MaxLean},
    {88, &BikeButes::RiderlessDrag},     {92, &BikeButes::TopSpeedFactor},
    {96, &BikeButes::SteerDeadZone},     {100, &BikeButes::PitchDeadZone},
    {104, &BikeButes::YawControl},       {108, &BikeButes::YawDamping},
    {112, &BikeButes::PitchControl},     {116, &BikeButes::PitchDamping},
    {120, &BikeButes::SlideMinSpeed},    {124, &BikeButes::SmashSpeedLow},
    {128, &BikeButes::SmashStrengthLow}, {132, &BikeButes::SmashStrengthHigh},
    {136, &BikeButes::SmashSpeedHigh}};
}  // namespace

// Copies the tuning record again only when the tree's generation has changed. If the record is
// missing the generation is not noted, so the next call tries again and the old values stay
// meanwhile.
void SyncBikeButes() {
  static uint32_t taken = 0;
  const uint32_t generation = ButesTreeGeneration();
  if (generation == taken) return;
  const auto* record = dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::BikeButes));
  if (!record) return;
  taken = generation;
  for (const BikeButesSlot& s : kBikeButesSlots) gBikeButes.*s.field = record->F32(s.offset);
}

// The id is drawn on first use, 0 meaning none yet, so its number depends on which type asks first
// and must not be stored as a constant.
int32_t CBike::TypeId() {
  if (!g_bikeTypeId) g_bikeTypeId = NextEntityTypeId();
  return g_bikeTypeId;
}

bool CBike::IsA(int32_t typeId) const { return typeId == TypeId() || typeId == CVehicle::TypeId(); }

CBike::CBike(int32_t modelIndex, uint8_t createdByKind) : CVehicle(modelIndex, createdByKind) {
  gear = 0;
  groundNormal = CVector(0.0f, 0.0f, 0.0f);
  InitEffectIds();
  // Without a model the caller gives the wheels and the handling itself.
  const auto* info = modelIndex >= 0 ? VehicleModelOf(modelIndex) : nullptr;
  if (!info) return;
  // The model has to come first: it fills wheelSize and wheelModelPosition, which
  // SetupSuspensionLines reads inside Initialise.
  SetModelIndex(modelIndex, true);
  Initialise(info->handlingIndex);
}

void CBike::SetModelIndex(int32_t index, bool create) {
  CVehicle::SetModelIndex(index, create);
  // Cleared before anything can fail, so an index without a model or clump leaves no frames of the
  // previous one behind.
  for (RwTransformFrame*& c : components) c = nullptr;
  BindAnimatedModel();
  CVehicleModelInfo* info = VehicleModelOf(index);
  if (!info) return;
  if (info->wheelScale > 0.0f) wheelSize = info->wheelScale;
  RwTransformFrame* root = info->clump ? RwBaseObject::GetFrame(info->clump) : nullptr;
  if (!root) return;
  for (int32_t i = 0; i < 8; ++i) components[i] = CClumpModelInfo::GetFrameFromId(info->clump, i);
  for (int32_t i = 0; i < 2; ++i) {
    const RwTransformFrame* frame =
        CClumpModelInfo::GetFrameFromId(info->clump, i == 0 ? kBikeWheelFront : kBikeWheelRear);
    if (frame) wheelModelPosition[i] = CVehicleModelInfo::PositionBelowRoot(frame, root);
  }
}

CBike::~CBike() {
  for (int32_t key : trailKeys)
    if (key != -1) g_motionBlurTrails.ReleaseTrail(key);
  UnbindAnimatedModel();
  CPed* r = GetOccupant(0);
  if (r && !r->IsPlayer()) {
    // The rider is taken off the seat before a possible delete. A player is neither taken off here
    // nor deleted.
    RemoveDriver();
    // An ambient rider goes with its bike.
    if (r->createdBy == kPedCreatedAmbient) CWorld::RemoveAndDelete(r);
  }
  // The references are dropped while the fields holding them still exist.
  SetEntitySafeReference(&rider, nullptr);
  for (CEntity*& e : groundEntity) SetEntitySafeReference(&e, nullptr);
}

void CBike::Initialise(int32_t handlingId) {
  vehicleKind = kVehicleKindBike;
  handling = gHandlingManager.GetRecord(handlingId);
  if (handling) {
    mass = handling->mass;
    turnMass = handling->turnMass;
    centreOfMass =
        CVector(handling->centreOfMass[0], handling->centreOfMass[1], handling->centreOfMass[2]);
  }
  airResistance = 0.001f;
  if (CVehicleModelInfo* info = modelIndex >= 0 ? VehicleModelOf(modelIndex) : nullptr)
    info->ChooseVehicleColour(&primaryColour, &secondaryColour);
  SetSteerAngle(0.0f);
  gasPedal = 0.0f;
  handlebarAngle = leanAngle = leanTarget = 0.0f;
  wobblePhase = 0.0f;
  // A set-up bike is controlled and off its stand; bits not named here survive.
  bikeFlags =
      static_cast<uint8_t>((bikeFlags & ~(kBikeMounting | kBikeOnStand | 0x04)) | kBikeControlled);
  for (int32_t i = 0; i < 2; ++i) {
    wheelAngle[i] = wheelSpin[i] = 0.0f;
    gripState[i] = kGripGripping;
    tyreState[i] = 0;
    groundMemory[i] = 0.0f;
    compression[i] = previousCompression[i] = 1.0f;
  }
  groundedWheels = rearGrounded = 0;
  SetupSuspensionLines();
  SetStatus(kStatusAISteered);
  rootMotionTranslation = CVector();
  rootMotionRotation[0] = rootMotionRotation[1] = rootMotionRotation[2] = 0.0f;
  rootMotionRotation[3] = 1.0f;
  PlayBaseAnim();
  VehicleSeatList::Initialise(this);
  storedSteerLock = 1.0f;
  sprintAmount = hopRequest = 0.0f;
  lastPedalTime = previousPedalTime = 0;
  supported = 0;
  bikeFlags &= static_cast<uint8_t>(~kBikePadlocked);
}

// Each line runs from the upper travel limit down past the lower one by half a wheel, so its end
// is the tyre's lowest point. With a travel of 0.3 and a wheelSize of 0.6 it is 0.6 long. Without
// a handling record the old lines stay.
void CBike::SetupSuspensionLines() {
  if (!handling) return;
  const float upper = handling->wheelTravelUpper;
  const float travel = upper - handling->wheelTravelLower;
  for (int32_t i = 0; i < 2; ++i) {
    lineTopY[i] = wheelModelPosition[i].y;
    lineTopZ[i] = wheelModelPosition[i].z + upper;
    lineBottomZ[i] = lineTopZ[i] - (travel + 0.5f * wheelSize);
    suspensionTravel[i] = travel;
    suspensionLineLength[i] = lineTopZ[i] - lineBottomZ[i];
    suspensionDirection[i] = CVector(0.0f, 0.0f, -1.0f);
  }
  // The rest position of a spring of the record's force level.
  const float level = handling->value21 > 0.0f ? handling->value21 : 1.0f;
  // A force level of 1 rests at half the travel, a level of 2 at 0.75 of it. With lineTopZ 0.1,
  // travel 0.3 and wheelSize 0.6 the height is 0.3 + 0.15 - 0.1 = 0.35, and the displayed
  // suspension starts at -0.05, the same spot UpdateSuspensionDisplay would settle on.
  heightAboveRoad = 0.5f * wheelSize + (1.0f - 1.0f / (2.0f * level)) * travel - lineTopZ[0];
  for (float& d : displayedSuspension) d = 0.5f * wheelSize - heightAboveRoad;
}

// Spheres 0 and 2 sit at the front and rear wheel, 1, 4 and 3 between them, and 5 to 7 above. w
// scales only the first five radii. PlaceAt reads 0 and 2 of the model's collision as the wheels,
// so the numbering matters.
void CBike::ComputePoseSpheres(const CVector& front, const CVector& rear, float w, CSphere out[8]) {
  const CVector s0 = front + CVector(0.0f, 0.0f, 0.1f);
  const CVector s2 = rear + CVector(0.0f, 0.1f, 0.1f);
  const CVector d = s2 - s0;
  const CVector lift(0.0f, 0.0f, 0.21f);
  out[0].Set(0.22f * w, s0);
  out[2].Set(0.22f * w, s2);
  out[1].Set(0.38f * w, s0 + 0.25f * d + lift);
  out[3].Set(0.38f * w, s0 + 0.75f * d + lift);
  out[4].Set(0.38f * w, s0 + 0.5f * d + lift);
  out[5].Set(0.38f, s0 + CVector(0.0f, -0.15f, 0.75f));
  out[6].Set(0.38f, s2 + CVector(0.0f, 0.15f, 0.75f));
  // Uses the centres of 1 and 3, so those must be set first.
  out[7].Set(0.38f, 0.5f * (out[1].centre + out[3].centre) + CVector(0.0f, 0.0f, 0.95f));
}

void CBike::SetIsStatic(bool on) {
  CVehicle::SetIsStatic(on);
  restCounter = on ? 10 : 0;
  // The world drops a static bike from its moving list; woken, it must step again.
  if (!on && IsInSectors()) AddToMovingList();
}

namespace {
constexpr int32_t kBikeTakenStimulus = 20;
constexpr int32_t kPelvisSocket = 4;

int32_t RiderSocketOf(const CPed* ped) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(ped->modelIndex);
  // The kind is checked before the cast, since only a ped model has these sockets; anything else
  // gives -1.
  return info && info->kind == kModelInfoPed
             ? static_cast<const CPedModelInfo*>(info)->sockets[kPelvisSocket]
             : -1;
}

int32_t SeatSocketOf(const CEntity* bike) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(bike->modelIndex);
  return info && info->kind == kModelInfoVehicle
             ? static_cast<const CVehicleModelInfo*>(info)->seatSocket
             : -1;
}
}  // namespace

// Stops the bike and seats the ped, linking both ways. A null ped only stops it.
void CBike::SetRider(CPed* ped) {
  moveSpeed = CVector();
  turnSpeed = CVector();
  if (!ped) return;
  // A rider already on the seat is taken off first: left linked, it kept the bike as its
  // vehicle for good once the new rider had the seat.
  if (CPed* previous = GetDriver(); previous && previous != ped) RemoveDriver();
  SetStatus(ped->IsPlayer() ? kStatusPlayer : kStatusAISteered);
  // Someone else's bike taken: the peds around hear of it.
  if (ped != owner && ped->vehicle != this)
    svc::AI().BroadcastStimulus(ped, kBikeTakenStimulus, owner);
  // The old owner is replaced only now, because the stimulus above compares against it and passes
  // it on.
  SetEntitySafeReference(&owner, ped);
  SetEntitySafeReference(&rider, ped);
  if (ped->vehicle != this) ped->SetVehicle(this, 0);
  SetDriver(ped);
  flags1 |= kVehFlags1Occupied;
  // The rider hangs from the bike's "Seat" socket by its hips.
  AttachRider(RiderSocketOf(ped), SeatSocketOf(this));
  // A bike at rest may have left the moving list; waking it here lets the new rider's input take
  // effect.
  SetIsStatic(false);
}

void CBike::Teleport(float x, float y, float z) {
  const bool inWorld = IsInSectors();
  // The bike leaves the world before it moves and joins it again afterwards, so it is filed under
  // its new position.
  if (inWorld) CWorld::Remove(this);
  SetOrientation(0.0f, 0.0f, 0.0f);
  SetPositionXYZ(x, y, z);
  moveSpeed = CVector();
  turnSpeed = CVector();
  for (int32_t i = 0; i < 2; ++i) {
    wheelAngle[i] = 0.0f;
    gripState[i] = kGripGripping;
    groundMemory[i] = 0.0f;
    compression[i] = 1.0f;
  }
  if (inWorld) CWorld::Add(this);
}

void CBike::RemoveReferencesTo(CEntity* entity) {
  for (CEntity*& e : groundEntity)
    if (e == entity) SetEntitySafeReference(&e, nullptr);
}

// Stands the bike on the ground under both wheels, tilted to the slope. If the collision has too
// few spheres or either wheel finds no ground, it is put upright at the given point instead.
void CBike::PlaceAt(float x, float y, float z, float heading) {
  const float a = WrapAngle(heading);
  CMatrix M;
  M.SetIdentity();
  M.RotateZ(a);
  M.position = CVector(x, y, z);
  const CColModel* col = GetColModel();
  if (col && col->data && col->data->spheres && col->data->numSpheres > 2) {
    // The wheel spheres, the front one first.
    CVector front = col->data->spheres[0].centre, rear = col->data->spheres[2].centre;
    if (rear.y > front.y) std::swap(front, rear);
    const CVector f = TransformPoint(M, front), r = TransformPoint(M, rear);
    bool foundFront = false, foundRear = false;
    const float gf = CWorld::GetGroundHeightBelow(f.x, f.y, z + 1.0f, &foundFront, 0x1);
    const float gr = CWorld::GetGroundHeightBelow(r.x, r.y, z + 1.0f, &foundRear, 0x1);
    if (foundFront && foundRear) {
      const CVector groundFront(f.x, f.y, gf);
      // The line from the rear ground point to the front one becomes forward; right is kept level,
      // and up follows from both. On flat ground with heading 0 this gives the plain x, y and z
      // axes.
      CVector F = groundFront - CVector(r.x, r.y, gr);
      F.Normalise();
      CVector R = CrossProduct(F, CVector(0.0f, 0.0f, 1.0f));
      R.Normalise();
      CVector U = CrossProduct(R, F);
      U.Normalise();
      CMatrix placed;
      placed.SetIdentity();
      placed.right = R;
      placed.forward = F;
      placed.up = U;
      // The tyre's bottom under the front wheel stands on the front ground point.
      const float drop = 0.1f + 0.5f * wheelSize;
      // Solves for the position at which the front sphere's centre, lowered by drop along the
      // bike's up, lands exactly on the ground point. Rotation must be settled before this.
      placed.position = groundFront - (front.x * R + front.y * F + (front.z - drop) * U);
      SetMatrix(placed, true);
      return;
    }
  }
  SetPositionXYZ(x, y, z);
  SetHeading(a);
}

void CBike::SoundHorn() {
  if (hornCounter) return;
  if (hornWait > 0) --hornWait;
  if (hornWait != 0) return;
  const int32_t r = plat::CRand();
  // The result is kept in a byte, so a negative one wraps: remainders 0 to 105 give waits of 150
  // to 255, and 106 to 127 give 0 to 21. Half of the draws also sound the horn.
  hornWait = static_cast<uint8_t>((r % 128) - 106);
  if (r % 8 < 4) hornCounter = 45;
}

float CBike::GetSmashStrength() const {
  // Times 50 and 3.6, a speed of 0.1 becomes 18. Between the two limits the strength rises in a
  // straight line, and outside them it is constant; equal limits never reach the division, as one
  // of the early returns catches them.
  const float s = 3.6f * moveSpeed.Magnitude2D() * 50.0f;
  const BikeButes& b = gBikeButes;
  if (s <= b.SmashSpeedLow) return b.SmashStrengthLow;
  if (s >= b.SmashSpeedHigh) return b.SmashStrengthHigh;
  const float t = (s - b.SmashSpeedLow) / (b.SmashSpeedHigh - b.SmashSpeedLow);
  return b.SmashStrengthLow + t * (b.SmashStrengthHigh - b.SmashStrengthLow);
}

// --- Wheels and tyres --------------------------------------------------------------------------

float CBike::GetTargetSpeed() const {
  float top = handling ? handling->gearTable.topSpeed : 0.0f;
  if (GetStatus() == kStatusPlayer && IsDriven()) top = playerTargetSpeed;
  const float c = gBikeButes.CoastPowerFraction;
  // Without sprinting the bike aims at the coasting fraction of its top speed, and a full sprint
  // brings it to all of it: a fraction of 0.6 with half a sprint gives 0.8.
  return (c + (1.0f - c) * sprintAmount) * top;
}

bool CBike::IsWheelUpright(int32_t wheel) const {
  // The suspension must point against the ground normal, which allows a tilt of about 67 degrees.
  // With the normal still zero from construction the test fails, and only a driven bike counts as
  // upright.
  if (DotProduct(suspensionDirection[wheel], groundNormal) < -0.3926991f) return true;
  return IsDriven();
}

// On its stand the bike's handlebar swings out by 1.5 degrees per time unit until past 20.
// Otherwise it follows the steering directly, except that at a standstill without steering it
// eases back to the middle.
void CBike::UpdateHandlebarAngle(float dt) {
  const bool onStand =
      (bikeFlags & kBikeOnStand) && !(bikeFlags & kBikeMounting) && GetStatus() != kStatusPlayer;
  if (!onStand) {
    if (std::fabs(moveSpeed.x) < 0.01f && std::fabs(moveSpeed.y) < 0.01f && steerAngle == 0.0f)
      handlebarAngle *= std::pow(0.96f, dt);
    else
      handlebarAngle = steerAngle;
    return;
  }
  if (handlebarAngle < 20.0f * kDegree) handlebarAngle += 1.5f * kDegree * dt;
}

void CBike::UpdateSuspensionDisplay() {
  for (int32_t i = 0; i < 2; ++i) {
    float a = lineTopZ[i];
    // A negative compression is a wheel pushed past its upper limit; it is shown at the top of the
    // travel.
    if (compression[i] > 0.0f) a -= compression[i] * suspensionTravel[i];
    displayedSuspension[i] += (a - displayedSuspension[i]) * 0.75f;
  }
}

void CBike::ResetWheelCompression() {
  for (int32_t i = 0; i < 2; ++i) {
    // The old value must be saved before the reset, and both only after everything that reads this
    // step's compression.
    previousCompression[i] = compression[i];
    compression[i] = 1.0f;
  }
}

// Turns one wheel's slip into an impulse, with q along the wheel and r across it as changes of
// speed under the limit L. n divides the slip among the grounded wheels and must not be zero.
int32_t CBike::ApplyTyreForces(const CVector& F, const CVector& S, const CVector& V,
                               const CVector& O, float n, float D, float B, float G, float e,
                               int32_t wheel, int32_t incomingGrip, int32_t kind, uint8_t tyre,
                               float dt, float random) {
  const float vf = DotProduct(F, V);
  const bool braking = B != 0.0f;
  if (braking) {
    tyreBraking = 1;
    tyreDriving = tyreDrivingBackwards = 0;
  } else {
    tyreBraking = 0;
    tyreDriving = D != 0.0f;
    tyreDrivingBackwards = D < 0.0f;
  }
  // This is raised here but not lowered, so a slip carried in by one wheel also lowers the limit
  // in later calls until it is cleared.
  if (incomingGrip != kGripGripping) tyreGripReduced = 1;
  int32_t p = kGripGripping;
  const float token10 = handling ? handling->traction : 1.0f;
  float L = dt * G;
  if (tyreGripReduced) L *= token10;

  float r = 0.0f;
  // Kinds 2 and 3 give no sideways hold at all and count as sliding from the start.
  if (kind == 2 || kind == 3) {
    p = kGripSliding;
  } else {
    const float vs = DotProduct(S, V);
    if (vs != 0.0f) {
      r = -vs / n;
      if (tyre == 1) r += random * std::min(vf, 0.12f);
    }
  }
  float q = 0.0f;
  if (tyreDriving && !braking) {
    q = D;
    r = std::clamp(r, -L, L);
  } else if (vf != 0.0f) {
    q = -vf / n;
    float l = 0.0f;
    if (braking) {
      l = B;
    } else if (gasPedal < 0.01f && handling) {
      // Resistance when coasting; the 200 added to the mass keeps a light bike from being slowed
      // too sharply.
      l = gHandlingManager.tyreForceConstant * 0.014f / (handling->mass + 200.0f);
      const int32_t type = GetVehicleType();
      if (type == 3 || type == 8) l *= 100.0f;
    }
    // A limit above the grip locks the wheel, and q keeps its full stopping value for the circle
    // below to cut down.
    if (L >= l)
      q = std::clamp(q, -l, l);
    else if (std::fabs(vf) > 0.005f)
      p = kGripLocked;
  }
  const float sum = q * q + r * r;
  if (sum > L * L) {
    if (p != kGripLocked) p = (tyreDriving && vf < 0.2f) ? kGripWheelspin : kGripSliding;
    // A wheel slipping for the first time loses the traction factor here; otherwise L already
    // contains it.
    const float c = tyreGripReduced ? 1.0f : token10;
    const float k = L / std::sqrt(sum) * c;
    q *= k;
    r *= k;
    if (e < 1.0f) r *= e;
  } else if (e < 1.0f) {
    const float E = tyreGripReduced ? e : e * token10;
    if (sum > (L * E) * (L * E)) r *= L * E / std::sqrt(sum);
  }
  // Stored before the early return, so a wheel that produces no force still reports its state.
  gripState[wheel] = p;
  if (q == 0.0f && r == 0.0f) return p;

  const CVector I = q * F + r * S;
  CVector turning = I;
  const float A = handling ? handling->traction29 : 0.0f;
  if (A > 0.0001f && braking)
    turning = I - (A * q) * F;
  else if (A > 0.0001f && tyreDriving)
    turning = I - (0.5f * A * q) * F;
  const bool upright = IsWheelUpright(1);
  // A bike that lies over without a driver gets no push along its path, only the sideways turn at
  // the end.
  if (upright) ApplyImpulse(mass * I);
  const float tl = turning.Magnitude();
  if (tl <= 0.0f || mass <= 0.0f || turnMass <= 0.0f) return p;
  CVector iu = I;
  iu.Normalise();
  const float arm = CrossProduct(O, iu).MagnitudeSqr();
  const float k = tl / (arm / turnMass + 1.0f / mass);
  CVector J = turning;
  J.Normalise();
  J *= k;
  const CMatrix& m = GetMatrix();
  const CVector& right = m.right;
  const float jr = DotProduct(J, right);
  if (upright && !(wheel == 1 && (braking || tyreDrivingBackwards))) {
    // The part of the impulse in the bike's own plane acts at an arm without its sideways share,
    // so it pitches the bike and does not twist it. A rear wheel that brakes or drives backwards
    // skips it, so it cannot lift or drop the nose.
    const CVector Oflat = O - DotProduct(O, right) * right;
    ApplyTurnImpulse(J - jr * right, Oflat);
  }
  CVector side(S.x, S.y, 0.0f);
  side.Normalise();
  // The sideways part is made level and acts at the wheel's distance along the bike, with the
  // arm's height left out. It steers the bike round without tipping it over.
  ApplyTurnImpulse(jr * side, DotProduct(O, m.forward) * F);
  return p;
}
