#include <cmath>

#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "platform/log.h"

// A heading that is no number would keep the ped turning for ever: refused.
bool AIProvider::QueueFaceHeadingObjective(CPed* ped, float heading) {
  if (!std::isfinite(heading)) {
    plat::Log("QueueFaceHeadingObjective: the heading is no number; nothing queued");
    return false;
  }
  PedAI* ai = GetPedAI(ped);
  return ai && ai->queue.AddObjectiveAtFront(new FaceHeadingObjective(ped, heading));
}
