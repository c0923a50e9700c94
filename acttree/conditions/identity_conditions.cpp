/*
 * Answers questions about who a ped is and what it is attached to: faction, origin, point of
 * interest, group, objective, dive side and dock. The conditions put the question to the ped and
 * AI services and compare the answer with a constant or with a parameter. A missing context or ped
 * gives false throughout. The two dock conditions also act: when they pick a dock they assign it
 * to the ped, so evaluating them can change later results.
 */
#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/identity_conditions.h"
#include "platform/crand.h"
#include "services/ped_service.h"
#include "services/ai_service.h"

namespace {

// Byte offsets into the condition's data image, shared by integer, float and byte parameters, so
// they must keep matching the image layouts.
constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;
constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kFlagCompletedScenario = 57;
constexpr int32_t kFlagScenarioPed = 110;

bool IsAuthorityFaction(int32_t f) { return f == 0 || f == 7 || f == 8; }
bool CreatedBy(CPed* ped, uint8_t kind) {
  uint8_t v = 0;
  // v is compared only after the service reports success, so an unknown origin matches no kind.
  return ped && svc::Peds().CreatedBy(ped, &v) && v == kind;
}
bool POIType(CPed* ped, int32_t* type) { return ped && svc::AI().CurrentPOIType(ped, type); }
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionPedType) { SetParam<int32_t>(kA, 12); }
bool ConditionPedType::Evaluate(ActionContext* c) {
  return c && c->Ped && cond::FactionOf(c->Ped) == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionIsPlayer) {}
bool ConditionIsPlayer::Evaluate(ActionContext* c) {
  return c && c->Ped && cond::FactionOf(c->Ped) == kPlayerFaction;
}

ACT_DEFAULTS(ConditionIsAuthority) {}
bool ConditionIsAuthority::Evaluate(ActionContext* c) {
  return c && c->Ped && IsAuthorityFaction(cond::FactionOf(c->Ped));
}

ACT_DEFAULTS(ConditionIsFemale) {}
bool ConditionIsFemale::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().IsFemale(c->Ped);
}

ACT_DEFAULTS(ConditionIsMissionSpecific) {}
bool ConditionIsMissionSpecific::Evaluate(ActionContext* c) { return c && CreatedBy(c->Ped, 2); }

ACT_DEFAULTS(ConditionIsPatrolPed) {}
bool ConditionIsPatrolPed::Evaluate(ActionContext* c) { return c && CreatedBy(c->Ped, 4); }

ACT_DEFAULTS(ConditionIsScenarioPed) {}
bool ConditionIsScenarioPed::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Peds().IsScenarioPed(c->Ped);
}

ACT_DEFAULTS(ConditionHasCompletedScenarioObj) {}
bool ConditionHasCompletedScenarioObj::Evaluate(ActionContext* c) {
  // The completed flag is required in every case; being a scenario ped may then be shown either by
  // its own flag or by the service.
  if (!c || !c->Ped || !cond::PedFlag(c->Ped, kFlagCompletedScenario)) return false;
  return cond::PedFlag(c->Ped, kFlagScenarioPed) || (c->Ped && svc::Peds().IsScenarioPed(c->Ped));
}

ACT_DEFAULTS(ConditionIsHangingOut) {}
bool ConditionIsHangingOut::Evaluate(ActionContext* c) {
  int32_t t = -1;
  return c && POIType(c->Ped, &t) && t == 2;
}

ACT_DEFAULTS(ConditionIsSpectator) {}
bool ConditionIsSpectator::Evaluate(ActionContext* c) {
  int32_t t = -1;
  return c && POIType(c->Ped, &t) && t == 1;
}

ACT_DEFAULTS(ConditionIsScriptedAmbient) {}
bool ConditionIsScriptedAmbient::Evaluate(ActionContext* c) {
  int32_t t = -1;
  // Starts just above types 1 and 2, which ConditionIsSpectator and ConditionIsHangingOut test, so
  // the three conditions do not overlap.
  return c && POIType(c->Ped, &t) && t >= 3 && t <= 15;
}

ACT_DEFAULTS(ConditionHavePOI) {}
bool ConditionHavePOI::Evaluate(ActionContext* c) {
  int32_t t = -1;
  // Belonging to a ped group is enough even when the ped has no current point of interest.
  return c && (POIType(c->Ped, &t) || (c->Ped && svc::AI().HasPedGroup(c->Ped)));
}

ACT_DEFAULTS(ConditionHavePOIOfType) { SetParam<int32_t>(kA, 16); }
bool ConditionHavePOIOfType::Evaluate(ActionContext* c) {
  int32_t t = -1;
  return c && POIType(c->Ped, &t) && t == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionHaveDynamicPOI) {}
bool ConditionHaveDynamicPOI::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().HasDynamicPOI(c->Ped);
}

ACT_DEFAULTS(ConditionAcquirePOI) { SetParam<float>(kA, 12.0f); }
bool ConditionAcquirePOI::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().AcquirePOI(c->Ped, Param<float>(kA));
}

// The first parameter is the count to compare with, the second the comparison operator's code.
ACT_DEFAULTS(ConditionSizeOfGroup) {
  SetParam<int32_t>(kA, 1);
  SetParam<int32_t>(kB, 5);
}
bool ConditionSizeOfGroup::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  const int32_t n = svc::AI().GroupMemberCount(c->Ped);
  return CompareIntsByOperator(n, Param<int32_t>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionObjectiveOfType) { SetParam<int32_t>(kA, 34); }
bool ConditionObjectiveOfType::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().HasObjectiveOfKind(c->Ped, Param<int32_t>(kA));
}

ACT_DEFAULTS(ConditionNeedsToDive) {}
bool ConditionNeedsToDive::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  const int32_t side = svc::Peds().DiveSide(c->Ped);
  // A negative side means there is no dive to make, so neither setting of the parameter passes.
  if (side < 0) return false;
  // The parameter runs opposite to the side value: 0 asks for side 1, and anything else asks for
  // side 0.
  const bool wantLeft = Param<uint8_t>(kA) == 0;
  return wantLeft ? side == 1 : side == 0;
}

ACT_DEFAULTS(ConditionNearbyDockLocation) {}
bool ConditionNearbyDockLocation::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // A ped that already has a dock passes without a new search or draw, so the chance below applies
  // only until one is assigned.
  if (svc::AI().HasDock(c->Ped)) return true;
  int32_t percent = 0;
  void* dock = svc::AI().FindDock(c->Ped, &percent);
  if (!dock) return false;
  // Scales a draw of 0 to 32767 down to 0 to 99 by integer division; 16384 gives 49. The
  // comparison below includes equality, so 49 passes at 49 percent, and even 0 percent passes for
  // draws up to 330.
  const int32_t r = plat::CRand() * 99 / 32767;
  if (r > static_cast<int8_t>(percent)) return false;
  svc::AI().AssignDock(c->Ped, dock);
  return true;
}

ACT_DEFAULTS(ConditionNearbyFleeDockLocation) {}
bool ConditionNearbyFleeDockLocation::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  float d = 0.0f;
  void* dock = svc::AI().NearestFleeDock(c->Ped, &d);
  // No chance is involved here: the nearest flee dock is taken whenever it is strictly closer than
  // the parameter.
  if (!dock || !(Param<float>(kA) > d)) return false;
  svc::AI().AssignDock(c->Ped, dock);
  return true;
}
#undef ACT_DEFAULTS
