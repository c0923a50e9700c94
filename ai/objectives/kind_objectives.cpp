/*
 * Builds the move, face, attack, cover, prop and path orders and decides when some of them are
 * done. Targets are kept as entity references and looked up again on each test, so an entity that
 * disappears is handled at that moment. Script callbacks are owned by the order that holds them:
 * the destructors release them, and the arrival test releases its own early once it has been
 * called. Completion tests also act on the world, finishing ambient orders or clearing a tandem
 * partner, so calling one is not a plain query.
 */
#include <cmath>

#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/ped_targets.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {
// Clearing the callback makes a second release do nothing, so the arrival test can release a slot
// that the destructor visits again.
void ReleaseSlot(ObjectiveCallbackSlot& slot) {
  if (!slot.callback) return;
  svc::Script().ReleaseObjectiveCallback(slot);
  slot.callback = nullptr;
}

bool IsLive(const ObjectiveCallbackSlot& slot) {
  return slot.callback && svc::Script().ObjectiveCallbackLive(slot);
}

CVector OwnerPosition(const CPed* ped) { return ped ? ped->GetPosition() : CVector(); }
}  // namespace

float HeadingToward(const CVector& from, const CVector& to) {
  CVector d(to.x - from.x, to.y - from.y, 0.0f);
  d.Normalise();
  float h = AngleOfXY(d.x, d.y) - kHalfPi;
  // An angle of pi/2 gives heading 0; an angle of 0 gives -pi/2, which wraps to 3 pi/2.
  if (h < 0.0f) h += kTwoPi;
  return h;
}

TypeId MoveObjective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}
// Matches its own id first, then asks the base, so a move order still answers to the base class's
// number.
bool MoveObjective::IsA(TypeId t) const { return t == GetTypeId() || Objective::IsA(t); }

TypeId FaceObjective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}
bool FaceObjective::IsA(TypeId t) const { return t == GetTypeId() || Objective::IsA(t); }

// The one radius fills both moveRadius and arrivalRadius. IsComplete reads only arrivalRadius, so
// changing moveRadius later does not alter when the order counts as arrived.
ArrivalObjective::ArrivalObjective(CPed* ownerPed, int32_t objectiveKind, float moveSpeed,
                                   float radius, bool finishAmbient, bool extraFlag)
    : MoveObjective(ownerPed, objectiveKind),
      speed(moveSpeed),
      moveRadius(radius),
      extraMoveFlag(extraFlag ? 1 : 0),
      arrivalRadius(radius),
      finishWhenAmbient(finishAmbient ? 1 : 0) {}

ArrivalObjective::~ArrivalObjective() { ReleaseSlot(arrivalCallback); }

bool ArrivalObjective::IsComplete() {
  const bool live = IsLive(arrivalCallback);
  // With no live callback and no ambient finish, arriving would have no effect, so the distance is
  // not worked out.
  if (!live && !finishWhenAmbient) return false;
  const CVector at = OwnerPosition(owner), to = GetTargetPosition();
  const float d = std::hypot(at.x - to.x, at.y - to.y);
  // Height is ignored and half a unit of slack is added: with arrivalRadius 1, a distance of 1.4
  // has arrived and 1.5 has not. The negated test also rejects a NaN distance.
  if (!(d < arrivalRadius + 0.5f)) return false;
  // The script is told only once the ped has no intended speed left, and only once, because the
  // slot is released straight after the call. This alone does not complete the order, which stays
  // unless the ambient case below applies.
  if (live && owner && owner->Requests()->IntentionSpeed == 0.0f) {
    svc::Script().CallObjectiveCallback(arrivalCallback, owner);
    ReleaseSlot(arrivalCallback);
  }
  if (finishWhenAmbient && owner && owner->createdBy == kPedCreatedAmbient) {
    svc::Peds().FinishAmbientOrder(owner);
    return true;
  }
  return false;
}

MoveToPosObjective::MoveToPosObjective(CPed* ownerPed, const CVector& position, float moveSpeed,
                                       float radius, bool finishAmbient, bool extraFlag)
    : ArrivalObjective(ownerPed, kObjectiveMoveToPos, moveSpeed, radius, finishAmbient, extraFlag),
      target(position) {}

MoveToEntityObjective::MoveToEntityObjective(CPed* ownerPed, CEntity* entity, float moveSpeed,
                                             float radius, bool finishAmbient, bool extraFlag)
    : ArrivalObjective(ownerPed, kObjectiveMoveToEntity, moveSpeed, radius, finishAmbient,
                       extraFlag) {
  target.Set(entity);
}

CVector MoveToEntityObjective::GetTargetPosition() const {
  const CEntity* e = target.Get();
  // Falling back to the owner's position makes the distance in the arrival test 0, so a vanished
  // target counts as reached for any radius of zero or more.
  return e ? e->GetPosition() : OwnerPosition(owner);
}

FollowEntityObjective::FollowEntityObjective(CPed* ownerPed, CEntity* entity, float followDistance)
    : Objective(ownerPed, kObjectiveFollowEntity), distance(followDistance) {
  target.Set(entity);
}

float FacePositionObjective::GetTargetHeading() const {
  return HeadingToward(OwnerPosition(owner), position);
}

FaceEntityObjective::FaceEntityObjective(CPed* ownerPed, CEntity* entity, bool done)
    : FaceObjective(ownerPed, kObjectiveFaceEntity), doneWhenFacing(done ? 1 : 0) {
  target.Set(entity);
}

float FaceEntityObjective::GetTargetHeading() const {
  const CEntity* e = target.Get();
  // With the target gone, the owner's present heading is returned, so there is nothing left to
  // turn toward.
  if (!e) return owner ? owner->GetHeading() : 0.0f;
  return HeadingToward(OwnerPosition(owner), e->GetPosition());
}

EnterVehicleObjective::EnterVehicleObjective(CPed* ownerPed, CEntity* v)
    : Objective(ownerPed, kObjectiveEnterVehicle) {
  vehicle.Set(v);
}

FPPassengerObjective::FPPassengerObjective(CPed* ownerPed, CEntity* v)
    : Objective(ownerPed, kObjectiveFPPassenger) {
  vehicle.Set(v);
}

FollowPathObjective::~FollowPathObjective() {
  for (ObjectiveCallbackSlot& slot : callbacks) ReleaseSlot(slot);
}

FollowFocusObjective::FollowFocusObjective(CPed* ownerPed, CEntity* entity)
    : Objective(ownerPed, kObjectiveFollowFocus) {
  focus.Set(entity);
}

TypeId WanderObjective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}
bool WanderObjective::IsA(TypeId t) const { return t == GetTypeId() || Objective::IsA(t); }

AttackPedObjective::AttackPedObjective(CPed* ownerPed, CEntity* targetPed, int32_t level)
    : AttackPedObjective(ownerPed, targetPed, level, kObjectiveAttackPed) {}

// hadTarget records whether a target was given, because an empty reference alone cannot tell a
// vanished target from one that was never set.
AttackPedObjective::AttackPedObjective(CPed* ownerPed, CEntity* targetPed, int32_t level,
                                       int32_t kind)
    : Objective(ownerPed, kind), attackLevel(level), hadTarget(targetPed ? 1 : 0) {
  target.Set(targetPed);
}

// Passes attack level 3 and its own kind; completion is the inherited attack test.
CoverObjective::CoverObjective(CPed* ownerPed, CEntity* targetPed, int32_t list)
    : AttackPedObjective(ownerPed, targetPed, 3, kObjectiveCover), pointList(list) {}

CoverObjective::~CoverObjective() { ReleaseSlot(onCoverCallback); }

// The owner targets the prop at once, at its feet-sync spot when the prop is
// an animated one.
UsePropObjective::UsePropObjective(CPed* ownerPed, CEntity* entity)
    : Objective(ownerPed, kObjectiveUseProp) {
  prop.Set(entity);
  // A null entity leaves prop empty, which IsComplete reports as done at its first test, unlike an
  // attack order given no target.
  if (!ownerPed || !entity) return;
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(entity->modelIndex);
  const bool animated = mi && mi->kind == kModelInfoPAnim;
  svc::Peds().SetTargetProp(ownerPed, entity,
                            animated ? CPAnimModelInfo::GetFeetSyncSocketKey(0) : 0);
}

bool UsePropObjective::IsComplete() {
  const CEntity* e = prop.Get();
  return !e || e->IsDestroyed();
}

bool AttackPedObjective::IsComplete() {
  if (!hadTarget) return false;
  CEntity* e = target.Get();
  if (!e) return true;
  CPed* t = e->IsPed() ? static_cast<CPed*>(e) : nullptr;
  // A target that is not a ped keeps the order open for as long as it exists.
  if (!t) return false;
  if (t->isDead || t->IsScenarioPed()) return true;
  // The comparison is strict: with an alert level of 10, a target at 9 points ends the order and
  // one at 10 does not.
  if (owner && IsAuthorityType(owner->facts.Faction) &&
      t->punishmentPoints < svc::AI().PunishmentAlertLevel())
    return true;
  if (owner && svc::Script().NisActive() && owner->IsAmbient() &&
      t->createdBy == kPedCreatedMission)
    return true;
  // Reached only while the attack goes on; an owner still attacking loses its tandem partner here,
  // whereas the returns above leave the pairing alone.
  if (owner && svc::AI().TandemPartner(owner)) svc::AI().ClearTandemPartner(owner);
  return false;
}

// finishWhenOutOfAmmo and noReachTest keep their default 0; a creator that wants either must set
// it after construction.
BreakPropObjective::BreakPropObjective(CPed* ownerPed, CEntity* breakProp, int32_t level,
                                       const CVector& at)
    : Objective(ownerPed, kObjectiveBreakProp), offset(at), attackLevel(level) {
  prop.Set(breakProp);
}

TypeId BreakPropObjective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}
bool BreakPropObjective::IsA(TypeId t) const { return t == GetTypeId() || Objective::IsA(t); }
