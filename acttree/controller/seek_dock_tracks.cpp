/*
 * Walks a ped to a place by repeating a move order on each update: through a dock's door, to an
 * entity's spot, to a pickup or to a found surface. MoveTo's answer steers the tracks. While it is
 * true the walk goes on, and once it is false a track checks for arrival, presses a request or
 * ends. Docks, pickups and surfaces are looked up afresh on each update, so one that has gone ends
 * the walk, while the entity is chosen in Start and kept by reference. Flags, speeds and timers
 * that must last between updates are kept in the track's image.
 */
#include "acttree/controller/seek_dock_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/surface_search.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "gameplay/pickups.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/door_manager.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {
using Img = DockTrackImage;
constexpr uint32_t kDockMoveFlags = 0x1C;
// Used both for the move order and for the arrival test, so the two agree on what counts as there.
constexpr float kDockRadius = 0.75f;
constexpr float kHurrySpeed = 1.5f;
constexpr float kStrollSpeed = 0.3f;
constexpr float kRunSpeed = 0.7f;
constexpr float kClosingSpeed = 1.0f;

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

bool Hurry(const Track& t) { return t.Image().Get<uint8_t>(offsetof(Img, hurry)) != 0; }

// The docker's pace, first match wins.
float DockSpeed(const Track& t, CPed* ped, const PedDockFacts& dock) {
  if (Hurry(t)) return kHurrySpeed;
  const int32_t held = svc::Peds().HeldWeaponModel(ped);
  // The umbrella is tested before closing time, so a ped holding one strolls even to a dock that
  // closes soon. The test for zero or more keeps a negative held value from matching a negative
  // index.
  if (held >= 0 && held == CModelInfo::GetWeaponModelIndex("Umbrella")) return kStrollSpeed;
  if (dock.closingSoon) return kRunSpeed;
  // The roll is 0 to 99, so a percentage of 30 runs on 0 to 29. A percentage of zero skips the
  // roll and leaves the random sequence where it was.
  if (dock.runPercentage != 0 && plat::CRand() % 100 < dock.runPercentage) return kRunSpeed;
  return kStrollSpeed;
}

// The ped walks on along its own forward vector: through the door, out of sight.
void WalkStraightOn(CPed* ped, float speed) {
  const CEntity* e = svc::Peds().PedEntity(ped);
  if (!e) return;
  CVector forward;
  e->GetForward(forward);
  svc::Peds().SetMotionDirections(ped, forward);
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = speed;
}

bool WithinDockRadius(CPed* ped, const CVector& point) {
  const CEntity* e = svc::Peds().PedEntity(ped);
  if (!e) return false;
  CVector d = point - e->GetPosition();
  // Height is dropped, so only the distance along the ground counts. A point 0.6 by 0.4 away gives
  // 0.52 against a limit of 0.5625 and is inside.
  d.z = 0.0f;
  return d.MagnitudeSqr() < kDockRadius * kDockRadius;
}

void DropDock(CPed* ped) { svc::AI().AssignDock(ped, nullptr); }
}  // namespace

DockTrack::DockTrack() : ContextTrack(sizeof(Img)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

float DockTrack::Speed() const { return Image().Get<float>(offsetof(Img, speed)); }
bool DockTrack::Docked() const { return Image().Get<uint8_t>(offsetof(Img, docked)) != 0; }

bool DockTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  PedDockFacts dock;
  if (!ped || !svc::AI().PedDock(ped, &dock)) return false;
  svc::Peds().StopFollowingLeader(ped);
  // The pace is picked once and stored; rolling again on each update would make the ped switch
  // between strolling and running on the way.
  Image().Set<float>(offsetof(Img, speed), DockSpeed(*this, ped, dock));
  Image().Set<uint8_t>(offsetof(Img, docked), 0);
  return true;
}

bool DockTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  PedDockFacts dock;
  if (!ped || !svc::AI().PedDock(ped, &dock)) return false;
  const CVector point(dock.point[0], dock.point[1], dock.point[2]);
  if (dock.door) {
    auto* door = dock.door->IsPropAnim() ? static_cast<CPropAnim*>(dock.door) : nullptr;
    // Tested ahead of the docked branch, so a door that locks while the ped is already walking
    // through still ends the dock. A door that is not a prop anim has no such flag to read and
    // passes.
    if (door && door->propFlags[kPropLockedToPeds]) {
      DropDock(ped);
      return false;
    }
    CDoorManager::AddDoorUser(svc::Peds().PedEntity(ped), dock.door);
    // A door out of the main world: the docker may be met again inside.
    svc::AI().RecordDoorFollower(svc::Peds().PedEntity(ped), dock.door);
  } else if (!dock.hasPoint) {
    return false;
  }
  float speed = Speed();
  // A hurrying ped skips both tests, so it heads for the dock even when it is not open.
  if (!Hurry(*this)) {
    if (!dock.open) {
      DropDock(ped);
      return false;
    }
    if (dock.closingSoon) {
      // Storing the speed keeps the ped at 1.0 for the rest of the walk, even if closingSoon is
      // clear on a later update.
      speed = kClosingSpeed;
      Image().Set<float>(offsetof(Img, speed), speed);
    }
  }
  // Once docked, the ped gets no more move orders and the track returns true until one of the dock
  // checks above fails. The flag is cleared again in Start.
  if (Docked()) {
    WalkStraightOn(ped, speed);
    // Faded out through the door: the world stops animating it.
    if (CEntity* e = svc::Peds().PedEntity(ped); e && svc::Peds().PedAlpha(ped) == 0)
      e->deactivated = 1;
    return true;
  }
  const bool moving = svc::Peds().MoveTo(ped, point, kDockMoveFlags, speed, kDockRadius);
  // A partial route would leave the ped standing short of the point, so the dock is given up
  // instead.
  if (svc::AI().IsRoutePartial(ped)) {
    DropDock(ped);
    return false;
  }
  // False from MoveTo is not enough to mean arrival, so the distance must agree. If it does not,
  // the track keeps running and orders the move again next update.
  if (!moving && WithinDockRadius(ped, point)) {
    WalkStraightOn(ped, speed);
    svc::Peds().StartFadingOut(ped);
    Image().Set<uint8_t>(offsetof(Img, docked), 1);
  }
  return true;
}

// --- Seek an entity's spot ----------------------------------------------------------------------

namespace {
using SeekImg = SeekEntityPositionTrackImage;
constexpr float kPiF = 3.14159265358979f;
constexpr uint32_t kSeekMoveFlags = 0x1011C;
constexpr int32_t kKindVehicle = 3;
constexpr int32_t kKindProp = 4;
constexpr int32_t kKindAnchor = 11;
constexpr int32_t kKindPOI = 14;
constexpr int32_t kObjectiveWithEntity = 31;
constexpr int32_t kAutomobileClass = 0;
constexpr uint32_t kPlayerAttackBackMs = 5000;
constexpr float kStillThere = 0.02f;
constexpr float kNoSpeed = 0.00001f;

CVector Flat(CVector v) {
  v.z = 0.0f;
  // A zero vector has no direction and comes back as it is; normalising it would divide by zero.
  if (v.MagnitudeSqr() > 0.0f) v.Normalise();
  return v;
}
}  // namespace

#define SEEK_FIELD(name) Image().Get<decltype(SeekImg::name)>(offsetof(SeekImg, name))
#define SET_SEEK_FIELD(name, v) Image().Set<decltype(SeekImg::name)>(offsetof(SeekImg, name), (v))

SeekEntityPositionTrack::SeekEntityPositionTrack() : ContextTrack(sizeof(SeekImg)) {
  SET_SEEK_FIELD(targetKind, kKindVehicle);
  SET_SEEK_FIELD(speed, 1.0f);
  SET_SEEK_FIELD(arrivalRadius, 1.0f);
  // A negative tolerance switches off the facing test in Step.
  SET_SEEK_FIELD(facingTolerance, -kPiF);
  // Negative means that no speed has been saved; Update puts back only values of zero or more.
  SET_SEEK_FIELD(savedSpeed, -1.0f);
}

bool SeekEntityPositionTrack::Arrived() const { return SEEK_FIELD(arrived) != 0; }
bool SeekEntityPositionTrack::Near() const { return SEEK_FIELD(near) != 0; }
CPed* SeekEntityPositionTrack::Ped() const { return PedOf(m_context); }

// Runs in Start and again in each Step, so the spot follows a target that moves. If the target is
// gone, the last spot stays.
void SeekEntityPositionTrack::ComputeSpot() {
  const int32_t kind = SEEK_FIELD(targetKind);
  // The ped's own anchor and point of interest keep the spot they had: neither is kept here.
  if (kind == kKindAnchor || kind == kKindPOI) return;
  CEntity* target = m_target.Get();
  if (!target) return;
  const CMatrix& own = target->GetMatrix();
  m_spot = own;
  const HashID socket = SEEK_FIELD(socketInUse);
  CMatrix socketSpot;
  // A socket found on the target settles the spot, for a car as for other kinds. Without one the
  // target's own matrix is the spot, and only automobiles go on to the door offsets.
  if (socket && target->GetSocketPosition(socket, socketSpot, false)) {
    m_spot = socketSpot;
    return;
  }
  if (kind != kKindVehicle || svc::Vehicles().VehicleClass(target) != kAutomobileClass) return;
  // A car without the socket: its door, left-hand unless the right-hand one is asked for.
  const bool rightHand = SEEK_FIELD(socket) == ComputeNameHash("GetOnRHS");
  CVector entry, seat;
  if (!svc::Vehicles().SeatOffsets(target, rightHand ? 1 : 0, &entry, &seat)) return;
  // An entry offset of zero counts as not given, and the seat's offset stands in for it.
  const CVector offset = entry.MagnitudeSqr() == 0.0f ? seat : entry;
  CVector at;
  TransformPointCopy(at, own, offset);
  m_spot = own;
  // The two sides turn opposite ways, a quarter turn for the right and three quarters for the
  // left. The position is set afterwards, so it stays at the door whatever the rotation does to
  // it.
  m_spot.RotateZ(rightHand ? kPiF / 2.0f : 4.712389f);
  m_spot.position = at;
}

// Tells the ped service only when the ped crosses the near distance, once going in and once coming
// out, so the calls stay paired. End makes the closing call if the track stops while the ped is
// near.
void SeekEntityPositionTrack::NearTest(CPed* ped) {
  const CEntity* e = svc::Peds().PedEntity(ped);
  if (!e) return;
  const float d = (m_spot.position - e->GetPosition()).Magnitude();
  if (d < SEEK_FIELD(nearDistance)) {
    if (!Near()) svc::Peds().SetMovingOutOfWay(ped, true);
    SET_SEEK_FIELD(near, 1);
  } else if (Near()) {
    svc::Peds().SetMovingOutOfWay(ped, false);
    SET_SEEK_FIELD(near, 0);
  }
}

// A point of interest is faced along its right axis and a socket along its forward axis. With
// neither there is no direction to face, and Step then never sets the arrived flag.
bool SeekEntityPositionTrack::FacingAxis(CVector& axis) const {
  const int32_t kind = SEEK_FIELD(targetKind);
  if (kind == kKindPOI) {
    axis = m_spot.right;
    return true;
  }
  if (SEEK_FIELD(socketInUse) != 0) {
    axis = m_spot.forward;
    return true;
  }
  return false;
}

bool SeekEntityPositionTrack::Start(ActionContext* context) {
  m_context = context;
  SET_SEEK_FIELD(savedSpeed, -1.0f);
  SET_SEEK_FIELD(socketInUse, SEEK_FIELD(socket));
  SET_SEEK_FIELD(near, 0);
  SET_SEEK_FIELD(arrived, 0);
  CPed* ped = Ped();
  if (!ped) return false;
  const int32_t kind = SEEK_FIELD(targetKind);
  CEntity* target = svc::Peds().TargetOfKind(ped, kind);
  if (kind == kKindProp) SET_SEEK_FIELD(socketInUse, svc::Peds().TargetPropSocket(ped));
  // A socket named in the image comes last, so it wins over the one the prop offers.
  if (SEEK_FIELD(socket) != 0) SET_SEEK_FIELD(socketInUse, SEEK_FIELD(socket));
  m_target.Set(target);
  if (ped == svc::Peds().PlayerPed()) {
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    // Dates the action five seconds back. Early in the game the unsigned subtraction would wrap
    // round, so it stops at zero: 12000 stores 7000, 3000 stores 0.
    svc::Peds().MarkActionTime(ped, 0, now > kPlayerAttackBackMs ? now - kPlayerAttackBackMs : 0);
  }
  if (!target) {
    int32_t objective = -1;
    CEntity* entity = nullptr;
    // The objective's entity is made the ped's target here, but this Start still fails; a later
    // one can then find it through TargetOfKind.
    if (svc::AI().CurrentObjective(ped, &objective, &entity) && objective == kObjectiveWithEntity &&
        entity) {
      svc::Peds().SetPedTarget(ped, entity, 3);
      svc::Peds().SetTargetProp(ped, entity, 0);
    }
    return false;
  }
  ComputeSpot();
  NearTest(ped);
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped))
    SET_SEEK_FIELD(savedSpeed, r->IntentionSpeed);
  // Gives the first move order within Start, without waiting for an update. Step does not use the
  // time passed to it.
  Step(0.02f * CFrameTimer::m_timeStep);
  return true;
}

bool SeekEntityPositionTrack::Update(float dt) {
  const bool running = Step(dt);
  CPed* ped = Ped();
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  // Acts only on a step that ends the walk, and after Step, which may itself have set the speed to
  // zero on arrival.
  if (!running && r && SEEK_FIELD(restoreSpeed) && SEEK_FIELD(savedSpeed) >= 0.0f)
    r->IntentionSpeed = SEEK_FIELD(savedSpeed);
  return running;
}

bool SeekEntityPositionTrack::Step(float) {
  CPed* ped = Ped();
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  const CEntity* body = ped ? svc::Peds().PedEntity(ped) : nullptr;
  if (!r || !body) return false;
  const int32_t kind = SEEK_FIELD(targetKind);
  CEntity* target = m_target.Get();
  const bool automobile =
      target && kind == kKindVehicle && svc::Vehicles().VehicleClass(target) == kAutomobileClass;
  // An anchor or point of interest can do without an entity because ComputeSpot leaves its spot
  // alone; other kinds need one.
  if (!target && kind != kKindAnchor && kind != kKindPOI) return false;
  if (target && !target->IsPropAnim() && !target->rwObject && !automobile) return false;
  const float asked = SEEK_FIELD(speed);
  // If 1.0 is asked and the ped already intends 1.5, s becomes 1.5; at 0.5 it stays 1.0.
  float s = asked;
  // The track never slows a ped that already moves faster.
  if (r->IntentionSpeed >= 0.0f && !(r->IntentionSpeed < s)) s = r->IntentionSpeed;
  ComputeSpot();
  // Read before the order, since MoveTo may change IntentionSpeed.
  const float before = r->IntentionSpeed;
  const bool ordered =
      svc::Peds().MoveTo(ped, m_spot.position, kSeekMoveFlags, s, SEEK_FIELD(arrivalRadius));
  if (ordered) {
    if (ped == svc::Peds().PlayerPed()) r->IntentionSpeed = s > before ? s : before;
    // Replaces the speed saved in Start, so what Update puts back is the speed of the latest move
    // order.
    SET_SEEK_FIELD(savedSpeed, r->IntentionSpeed);
  }
  NearTest(ped);
  bool turning = false;
  CVector axis;
  if (Near() && FacingAxis(axis)) {
    const CVector faceAxis = Flat(axis);
    r->FaceDirection[0] = faceAxis.x;
    r->FaceDirection[1] = faceAxis.y;
    // With no order standing, the last stretch is steered by hand. A ped more than 0.02 away heads
    // straight for the spot; a nearer one, or one asked to move at about zero speed, counts as
    // arrived and takes the facing axis as its direction.
    if (!ordered) {
      const CVector to = m_spot.position - body->GetPosition();
      if (to.Magnitude() > kStillThere && std::fabs(asked) > kNoSpeed) {
        const CVector dir = Flat(to);
        r->IntentionDirection[0] = dir.x;
        r->IntentionDirection[1] = dir.y;
        r->IntentionDirection[2] = 0.0f;
        r->IntentionSpeed = s;
      } else {
        r->IntentionDirection[0] = faceAxis.x;
        r->IntentionDirection[1] = faceAxis.y;
        r->IntentionDirection[2] = 0.0f;
        SET_SEEK_FIELD(arrived, 1);
      }
      const float tolerance = SEEK_FIELD(facingTolerance);
      // Keeps the track running while the ped still has to turn. With a tolerance of 0.2, a dot of
      // 0.9 is an angle of about 0.45 and keeps turning, while 0.99 is about 0.14 and is enough.
      if (tolerance >= 0.0f) {
        CVector forward;
        body->GetForward(forward);
        forward = Flat(forward);
        const float dot = forward.x * faceAxis.x + forward.y * faceAxis.y;
        // Rounding can push the dot of two unit vectors just past 1 or -1, where acos returns NaN,
        // so the ends are handled apart.
        const float a = dot >= 1.0f ? 0.0f : (dot <= -1.0f ? kPiF : std::acos(dot));
        if (a <= tolerance)
          SET_SEEK_FIELD(arrived, 1);
        else
          turning = true;
      }
    }
  }
  if (Arrived()) {
    // The flag stays set until the next Start, so a ped that has arrived but is still turning is
    // held at zero speed on each step.
    r->IntentionSpeed = 0.0f;
    if (SEEK_FIELD(snap) && ped)
      if (CEntity* e = svc::Peds().PedEntity(ped))
        e->SetPositionXYZ(m_spot.position.x, m_spot.position.y, m_spot.position.z);
  }
  return ordered || turning;
}

bool SeekEntityPositionTrack::End() {
  if (CPed* ped = Ped(); ped && Near()) svc::Peds().SetMovingOutOfWay(ped, false);
  // Cleared so that a second End does not make the closing call again.
  SET_SEEK_FIELD(near, 0);
  return true;
}

#undef SEEK_FIELD
#undef SET_SEEK_FIELD

namespace {
constexpr uint32_t kSeekToFlags = 0x1C;
constexpr float kSeekToSpeed = 1.0f;
constexpr float kSeekToRadius = 0.3f;
constexpr float kGroundProbeRise = 1.0f;
constexpr uint32_t kSnowPressMs = 1000;
constexpr int32_t kRequestKindPress = 1;
}  // namespace

SeekToPickupTrack::SeekToPickupTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool SeekToPickupTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SeekToPickupTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  int32_t handle = -1;
  if (!ped || !svc::AI().PickupObjective(ped, &handle)) return false;
  const CPickup* pickup = CPickups::Record(CPickups::IndexFromHandle(handle));
  // Only a pickup still lying there is worth the walk.
  if (!pickup || !pickup->InUse() || pickup->present != 1) return false;
  // The move order's answer is the track's answer, so the track ends when the walk does; taking
  // the pickup is not done here.
  return svc::Peds().MoveTo(ped, pickup->position, kSeekToFlags, kSeekToSpeed, kSeekToRadius);
}

SeekToSurfaceTrack::SeekToSurfaceTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool SeekToSurfaceTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SeekToSurfaceTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  ConditionSurfaceSearch* search = ped ? svc::Peds().SurfaceSearch(ped) : nullptr;
  if (!search || !search->found) return false;
  CVector target = search->point;
  bool found = false;
  // The probe starts 1.0 above the point, so ground slightly higher than the point can still be
  // found. It looks at buildings only, and without a hit the search's own height is kept.
  const float ground = CWorld::GetPedGroundHeight(target.x, target.y, target.z + kGroundProbeRise,
                                                  &found, kWorldListBuildings);
  if (found) target.z = ground;
  if (svc::Peds().MoveTo(ped, target, kSeekToFlags, kSeekToSpeed, kSeekToRadius)) return true;
  // Somewhere it cannot walk to: the next search starts afresh.
  search->found = false;
  return false;
}

namespace {
using SnowImg = SeekToSnowTrackImage;
}  // namespace

SeekToSnowTrack::SeekToSnowTrack() : ContextTrack(sizeof(SnowImg)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // The request pressed at the end of the walk, unless the image names another.
  Image().Set<int32_t>(offsetof(SnowImg, request), 3);
}

bool SeekToSnowTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool SeekToSnowTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  ConditionSurfaceSearch* search = ped ? svc::Peds().SurfaceSearch(ped) : nullptr;
  if (!search || !search->found) return false;
  // The timer is kept in the image as three plain fields. It is rebuilt here on each update and
  // written back after a change, because this local copy is lost on return.
  CCountdownTimer timer;
  timer.running = Image().Get<uint8_t>(offsetof(SnowImg, timerRunning));
  timer.start = Image().Get<uint32_t>(offsetof(SnowImg, timerStart));
  timer.duration = Image().Get<uint32_t>(offsetof(SnowImg, timerMs));
  if (!svc::Peds().MoveTo(ped, search->point, kSeekToFlags, kSeekToSpeed, kSeekToRadius)) {
    if (PedActionRequests* r = svc::Peds().ActionRequests(ped))
      r->SetActionRequest(Image().Get<int32_t>(offsetof(SnowImg, request)), kRequestKindPress,
                          0.0f);
    // A timer already running is left alone, so the request is set again on each update until 1000
    // ms have passed since the first press.
    timer.StartIfIdle(kSnowPressMs);
    Image().Set<uint8_t>(offsetof(SnowImg, timerRunning), timer.running);
    Image().Set<uint32_t>(offsetof(SnowImg, timerStart), timer.start);
    Image().Set<uint32_t>(offsetof(SnowImg, timerMs), timer.duration);
  }
  // The timer is not started during the walk, so the walking time does not count toward the second
  // of pressing.
  return !timer.HasExpired();
}
