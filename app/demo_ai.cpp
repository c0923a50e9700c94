#include "app/demo_ai.h"

#include <cstdio>

#include "ai/objectives/movement_objectives.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"

namespace {
// A weapon swung; its type entry comes from the demo tree's "Stimuli" sets.
constexpr int32_t kSwingStimulus = 14;
constexpr uint32_t kSwingEveryFrames = 50;
constexpr float kDefaultWanderSpeed = 0.3f;

struct DemoAI {
  uint32_t frames = 0;
  int32_t objectiveKind = -1;
  int32_t stimulusType = -1;
} g;
}  // namespace

void StartDemoPedAI() {
  CPed* civilian = DemoCivilian(0);
  PedAI* ai = GetPedAI(civilian);
  if (!ai) return;
  ai->queue.SetDefaultObjective(new WanderObjective(civilian, kDefaultWanderSpeed));
}

void StepDemoPedAI() {
  CPed* civilian = DemoCivilian(0);
  PedAI* ai = FindPedAI(civilian);
  if (!ai) return;
  if (CPlayerPed* player = FindPlayerPed(); player && g.frames++ % kSwingEveryFrames == 0)
    CBroadcastStimulusManager::AddStimulus(kSwingStimulus, player->AsEntity(), nullptr, nullptr,
                                           -1.0f, -1.0f);
  const Objective* current = ai->queue.GetCurrentObjective();
  g.objectiveKind = current ? current->kind : -1;
  // The reaction: the civilian turns its attention to whoever caused it.
  if (const CStimulus* s = GetPedCurrentStimulus(civilian)) {
    g.stimulusType = s->type;
    ai->state.SetSensedEntity(s->source.Get());
  }
}

std::string DemoPedAISummary() {
  if (g.objectiveKind < 0) return "none";
  char text[48];
  std::snprintf(text, sizeof text, "%s/%d", GetObjectiveKindName(g.objectiveKind),
                static_cast<int>(g.stimulusType));
  return text;
}

void ResetDemoPedAIState() { g = DemoAI{}; }
