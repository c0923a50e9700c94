#include "app/demo_ai.h"

#include <cmath>
#include <cstdio>

#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/ped_steering.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/paths/path_manager.h"
#include "ai/population/patrol_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/ai_service.h"
#include "world/entities/points_of_interest.h"

namespace {
// A weapon swung; its type entry comes from the demo tree's "Stimuli" sets.
constexpr int32_t kSwingStimulus = 14;
constexpr uint32_t kSwingEveryFrames = 50;
constexpr float kDefaultWanderSpeed = 0.3f;
// The second civilian crosses the walkable yard, past the east end of its
// wall, once the yard's mesh is in: north of where it starts.
const CVector kYardGoal(-3.0f, 8.5f, 1.0f);
// The orders' walking speed: the peds' walking tree makes it a stroll of
// about 5 units a second.
constexpr float kYardWalkSpeed = 0.3f;
constexpr const char* kAITree = "/Global/AI";
constexpr const char* kAITreeFile = "Act/AI.act";
// The prefects' patrol round the open side of the yard, walked once.
constexpr const char* kErrandPath = "YardPatrol";
constexpr int32_t kOnceThrough = 0;
// The stored counter the area script waits on before it sets the yard's
// patrol going.
constexpr int32_t kPatrolSignal = 7;

struct DemoAI {
  uint32_t frames = 0;
  int32_t objectiveKind = -1;
  int32_t stimulusType = -1;
  bool walkOrdered = false;
  bool walkDone = false;
  bool planned = false;
  float routeLength = 0.0f;
  bool pathOrdered = false;
  bool pathDone = false;
  int32_t pointsAtOrder = 0;
  bool reachedPOI = false;
  int32_t patrolPeds = 0;
  // The closest the two civilians came, between their edges; none yet.
  float closestPass = 0.0f;
  bool passSeen = false;
} g;

// Within the move-to-POI track's arrival radius of the point it uses.
constexpr float kAtPOIRadius = 0.3f;

// The two civilians' clearance this frame: the distance between them less
// both their radii.
void WatchCivilianPass() {
  CPed* a = DemoCivilian(0);
  CPed* b = DemoCivilian(1);
  if (!a || !b) return;
  const CVector d = a->GetPosition() - b->GetPosition();
  const float gap = std::sqrt(d.x * d.x + d.y * d.y) - a->GetRadius() - b->GetRadius();
  if (!g.passSeen || gap < g.closestPass) g.closestPass = gap;
  g.passSeen = true;
}

// The walker's move-to-position order, given once the walkable yard is in.
void OrderYardWalk() {
  CPed* walker = DemoCivilian(1);
  if (!walker || g.walkOrdered || g.walkDone) return;
  PedAI* ai = GetPedAI(walker);
  if (!ai || CWalkableMeshQueryService::RegisteredCount() == 0) return;
  ai->queue.AddObjective(
      new MoveToPosObjective(walker, kYardGoal, kYardWalkSpeed, 0.3f, false, false));
  // The AI tree beside its walk carries the order out.
  walker->actionTree.SetOverrideTree(kAITree, kAITreeFile);
  g.walkOrdered = true;
}

// The walk is done once the walker's move order has left its queue (the AI
// tree's move track takes it out on arrival).
void WatchYardWalk() {
  CPed* walker = DemoCivilian(1);
  PedAI* ai = FindPedAI(walker);
  if (!ai || !g.walkOrdered || g.walkDone) return;
  if (const PedNavigator* nav = FindPedNavigator(walker); nav && nav->plans > 0 && !g.planned) {
    g.routeLength = nav->lastRouteLength;
    g.planned = true;
  }
  if (!ai->queue.FindObjectiveOfKind(kObjectiveMoveToPos)) g.walkDone = true;
}
}  // namespace

void WatchErrandPath() {
  PedAI* ai = FindPedAI(DemoCivilian(1));
  if (ai && g.pathOrdered && !g.pathDone && !ai->queue.FindFollowPathObjective()) g.pathDone = true;
}

void StartDemoPedAI() {
  CPed* civilian = DemoCivilian(0);
  PedAI* ai = GetPedAI(civilian);
  if (!ai) return;
  ai->queue.SetDefaultObjective(new WanderObjective(civilian, kDefaultWanderSpeed));
}

// The walker stands at the point of interest its tree walked it to.
void WatchPOIArrival() {
  CPed* walker = DemoCivilian(1);
  const CPOI* poi = walker ? GetPedPOI(walker->AsEntity()) : nullptr;
  if (!poi || g.reachedPOI) return;
  const CVector d = walker->GetPosition() - poi->GetPosition();
  if (d.x * d.x + d.y * d.y <= kAtPOIRadius * kAtPOIRadius) g.reachedPOI = true;
}

void StepDemoPedAI() {
  OrderYardWalk();
  WatchYardWalk();
  WatchErrandPath();
  WatchPOIArrival();
  if (const int32_t n = CPatrolPathManager::CountPatrollingPeds(); n > g.patrolPeds)
    g.patrolPeds = n;
  WatchCivilianPass();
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

std::string DemoRouteSummary() {
  if (!g.walkOrdered) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f/%s", static_cast<double>(g.routeLength),
                g.walkDone ? "arrived" : "walking");
  return text;
}

std::string DemoPedAISummary() {
  if (g.objectiveKind < 0) return "none";
  char text[48];
  std::snprintf(text, sizeof text, "%s/%d", GetObjectiveKindName(g.objectiveKind),
                static_cast<int>(g.stimulusType));
  return text;
}

void StepDemoErrands() {
  CPed* walker = DemoCivilian(1);
  PedAI* ai = FindPedAI(walker);
  PathManager* paths = PathManager::Get();
  if (g.pathOrdered || !ai || !paths || !g.walkOrdered) return;
  const int32_t path = paths->FindPathIndexByName(kErrandPath);
  if (path <= 0) return;
  auto* order = new FollowPathObjective(walker);
  order->pathIndex = path;
  order->mode = kOnceThrough;
  order->speed = kYardWalkSpeed;
  if (!ai->queue.AddObjective(order)) return;
  g.pointsAtOrder = svc::AI().PathPointsReached();
  g.pathOrdered = true;
}

std::string DemoErrandSummary() {
  const int served = (g.walkDone ? 1 : 0) + (g.pathDone ? 1 : 0);
  const int reached = g.pathOrdered ? svc::AI().PathPointsReached() - g.pointsAtOrder : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%d/%d/%d", served, reached, 0);
  return text;
}

int32_t DemoPOIArrivals() { return g.reachedPOI ? 1 : 0; }
void StartDemoYardPatrol() {
  if (CPlayerSlot::GetStoredCounter(kPatrolSignal) == 0)
    CPlayerSlot::SetStoredCounter(kPatrolSignal, 1);
}

std::string DemoPatrolSummary() { return std::to_string(g.patrolPeds); }

std::string DemoSteerSummary() {
  char text[48];
  if (g.passSeen)
    std::snprintf(text, sizeof text, "%u/%d", static_cast<unsigned>(SteeringSideChoicesMade()),
                  static_cast<int>(std::lround(g.closestPass * 100.0f)));
  else
    std::snprintf(text, sizeof text, "%u/none", static_cast<unsigned>(SteeringSideChoicesMade()));
  return text;
}

void ResetDemoPedAIState() { g = DemoAI{}; }
