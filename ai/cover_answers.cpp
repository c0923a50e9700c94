// The AI provider's answers to the cover track: the current cover order, the
// cover points it takes, the peds taking cover from a threat, and the attack
// a ped leaves cover for.
#include <algorithm>

#include "ai/ai_provider.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/cover_manager.h"
#include "peds/ped.h"
#include "world/region/point_lists.h"

namespace {
// Where the cover settings sit among a profile block's seven values.
constexpr int32_t kThreatRadius = 2;
constexpr int32_t kMinHide = 3;
constexpr int32_t kMaxHide = 4;
constexpr int32_t kAimDelay = 5;
constexpr int32_t kFireTime = 6;
constexpr uint32_t kCoverUseMs = 1000;
// Every cover order is made at this attack level.
constexpr int32_t kCoverAttackLevel = 3;

// Fills the settings alone; the kind and the two positions of `out` stay as they were. An order, a
// cover point and the default profile share this layout of values.
void PutSettings(const float* values, int32_t flag, CoverFacts* out) {
  out->threatRadius = values[kThreatRadius];
  out->minHide = values[kMinHide];
  out->maxHide = values[kMaxHide];
  out->aimDelay = values[kAimDelay];
  out->fireTime = values[kFireTime];
  out->noMelee = flag != 0;
}

void Put(float* to, const CVector& v) {
  to[0] = v.x;
  to[1] = v.y;
  to[2] = v.z;
}

// Takes a null `ai`, so callers can pass on what FindPedAI gave them.
CoverObjective* CurrentCover(PedAI* ai) {
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  return o && o->kind == kObjectiveCover ? static_cast<CoverObjective*>(o) : nullptr;
}
}  // namespace

// kNone leaves `out` untouched. kCoverPoint fills in the settings but no positions, since the
// order names no point list; UseCoverPoint supplies those once a point is chosen. Only kPointList
// fills in everything.
CoverOrderSource AIProvider::CurrentCoverOrder(CPed* ped, CoverFacts* out) {
  PedAI* ai = FindPedAI(ped);
  CoverObjective* cover = CurrentCover(ai);
  if (!cover || !out) return CoverOrderSource::kNone;
  PutSettings(cover->values, cover->flag, out);
  if (cover->pointList < 0) return CoverOrderSource::kCoverPoint;
  PointList* list = GetPointListByIndex(cover->pointList);
  const Point* first = list ? list->GetFirstPoint() : nullptr;
  // A list that is gone or empty can never give a place to hide, so the order is dropped here.
  // `cover` must not be used after that.
  if (!first) {
    ai->queue.RemoveCurrent();
    return CoverOrderSource::kRemoved;
  }
  // Copied by value before the list is stepped on to its next point.
  const CVector at = first->position;
  const Point* second = list->GetNextPoint();
  // Two points mean hide at the first and fire from the second, kind 1. With one point both
  // positions are the same and the kind is 0, matching the kinds UseCoverPoint gives.
  out->kind = second ? 1 : 0;
  Put(out->cover, at);
  Put(out->firing, second ? second->position : at);
  return CoverOrderSource::kPointList;
}

void AIProvider::DefaultCoverSettings(CoverFacts* out) {
  if (!out) return;
  const CoverProfile defaults = CoverProfile::Defaults();
  PutSettings(defaults.values, defaults.flag, out);
}

// The result is an opaque handle, to be given back to IsCoverListed or UseCoverPoint.
const void* AIProvider::FindCoverFor(CPed* ped) { return CCoverManager::ChooseCover(ped); }

bool AIProvider::IsCoverListed(const void* point) {
  return CCoverManager::IsCoverPoint(static_cast<const CoverPoint*>(point));
}

bool AIProvider::UseCoverPoint(const void* handle, CPed* ped, CoverFacts* out) {
  auto* point = const_cast<CoverPoint*>(static_cast<const CoverPoint*>(handle));
  // The handle is looked up among the manager's points before any of its fields is read, so one
  // that is no longer listed is refused.
  if (!ped || !out || !CCoverManager::IsCoverPoint(point)) return false;
  PutSettings(point->params.values, point->params.flag, out);
  point->user.Set(ped->AsEntity());
  // Each call that gets this far starts the 1000 ms hold anew.
  point->holdTimer.Start(kCoverUseMs);
  if (point->kind == CoverPoint::kSinglePoint)
    out->kind = 0;
  else if (point->kind == CoverPoint::kWithAimPoint)
    out->kind = 1;
  else
    return false;
  Put(out->cover, point->position);
  Put(out->firing, point->aimPoint);
  return true;
}

void AIProvider::AddCoverTaker(CPed* threat, int32_t delta) {
  // The count stops at zero: 1 taker with a delta of -2 gives 0, not -1. With no AI record nothing
  // is counted.
  if (PedAI* ai = delta > 0 ? GetPedAI(threat) : FindPedAI(threat))
    ai->combat.coverTakerCount = std::max(0, ai->combat.coverTakerCount + delta);
}

// A null point clears the focus point.
void AIProvider::SetCoverFocusPoint(CPed* ped, const CVector* point) {
  PedAI* ai = point ? GetPedAI(ped) : FindPedAI(ped);
  if (!ai) return;
  if (point)
    ai->vision.SetFocusPoint(*point);
  else
    ai->vision.ClearFocusPoint();
}

// The cover order makes way; a cover taken in place leaves the queue as it was.
void AIProvider::LeaveCoverToAttack(CPed* ped, CEntity* threat) {
  PedAI* ai = threat ? GetPedAI(ped) : nullptr;
  if (!ai) return;
  int32_t level = kCoverAttackLevel;
  if (CoverObjective* cover = CurrentCover(ai)) {
    // The level is read before the removal, after which `cover` must not be used. A ped with no
    // current cover order attacks at level 3.
    level = cover->attackLevel;
    ai->queue.RemoveCurrent();
  }
  ai->queue.AddObjectiveAtFront(new AttackPedObjective(ped, threat, level));
}
