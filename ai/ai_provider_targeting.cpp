/*
 * Answers the questions a ped's targeting asks of its AI: the tuning values of the AI butes, the
 * focus, and the kind and entity of the current objective. The lookups go through FindPedAI, and a
 * ped with no AI record gets false, -1 or null. Asking for the objective's entity is not a pure
 * read, since it can take a finished ball order out of the queue. StepTargeting goes the other way
 * and drives the ped's targeting system.
 */
#include "acttree/nodes/butes_tree.h"
#include "ai/ai_provider.h"
#include "ai/objectives/ball_objectives.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "peds/ped_targets.h"
#include "weapons/targeting_system.h"

namespace {
// The AI set's reaction-delay bounds (seconds) and punishment threshold.
constexpr uint32_t kReactionMinOffset = 120;
constexpr uint32_t kReactionMaxOffset = 124;
constexpr uint32_t kPunishThresholdOffset = 144;
// What a target names when its objective gives no mode.
constexpr int32_t kDefaultObjectiveTargetKind = 3;

const Objective* Current(const CPed* ped) {
  PedAI* ai = FindPedAI(ped);
  return ai ? ai->queue.GetCurrentObjective() : nullptr;
}
}  // namespace

void AIProvider::TargetButes(const CPed*, PedTargetButes& out) {
  Butes* b = GetDefaultButes(ButesType::AIButes);
  if (!b) return;
  const auto& i = b->Image();
  // One check of 8 bytes from offset 120 covers both floats, 120 to 123 and 124 to 127. A value
  // the image does not hold leaves the caller's own in `out`.
  if (i.Holds(kReactionMinOffset, 8)) {
    out.reactionMin = i.Get<float>(kReactionMinOffset);
    out.reactionMax = i.Get<float>(kReactionMaxOffset);
  }
  if (i.Holds(kPunishThresholdOffset, 4))
    out.punishThreshold = i.Get<int32_t>(kPunishThresholdOffset);
}

// True says only that the ped has an AI record; on false `*focus` is not written.
bool AIProvider::TargetFocus(const CPed* ped, CEntity** focus) {
  PedAI* ai = FindPedAI(ped);
  if (!ai) return false;
  *focus = ai->state.GetFocus();
  return true;
}

int32_t AIProvider::TargetObjectiveKind(const CPed* ped) {
  const Objective* o = Current(ped);
  return o ? o->kind : -1;
}

CEntity* AIProvider::TargetObjectiveEntity(CPed* ped, int32_t* kind) {
  // Set before the first return, so a caller reads 3 even when there is no objective. Only the
  // attack, cover and break-prop cases replace it.
  if (kind) *kind = kDefaultObjectiveTargetKind;
  PedAI* ai = FindPedAI(ped);
  Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o) return nullptr;
  switch (o->kind) {
    case kObjectiveAttackPed:
    case kObjectiveCover: {
      auto* a = static_cast<AttackPedObjective*>(o);
      if (kind) *kind = a->attackLevel;
      return a->target.Get();
    }
    case kObjectiveBreakProp: {
      auto* b = static_cast<BreakPropObjective*>(o);
      if (kind) *kind = b->attackLevel;
      return b->prop.Get();
    }
    case kObjectiveAttackVehicle:
      return static_cast<AttackVehicleObjective*>(o)->vehicle.Get();
    case kObjectiveFaceEntity:
      return static_cast<FaceEntityObjective*>(o)->target.Get();
    case kObjectiveFlee:
      return static_cast<FleeObjective*>(o)->entity.Get();
    case kObjectivePlayCatch:
    case kObjectivePassBall:
    case kObjectiveReceiveBall: {
      auto* ball = static_cast<BallObjective*>(o);
      // A game of catch whose time ran out is over: it goes.
      if (ball->TimeRunOut()) {
        // `ball` must not be used after the removal. The order behind it in the queue is not
        // looked at until the next call.
        ai->queue.RemoveCurrent();
        return nullptr;
      }
      return ball->partner.Get();
    }
    default:
      return nullptr;
  }
}

// A cheap ped's control step leaves its targeting out.
void AIProvider::StepTargeting(CPed* ped) {
  if (!ped || ped->cheap) return;
  if (TargetingSystem* t = TargetingSystemOf(ped->AsEntity())) t->Update(false);
}
