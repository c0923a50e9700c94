/*
 * Brings the player to a fixed spot, starts the "Tagged" node on a matching prop and counts the
 * frames it plays. The row's frame number decides each step. The saved position and the figures
 * share one state, cleared on frame 0.
 */
#include "app/demo_tag.h"

#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_indices.h"
#include "world/region/area_transitions.h"

namespace {
// Four units south of the wall, facing it.
const CVector kStart(-31.0f, -16.0f, 1.0f);
// The spot is sprayed once the player stands and its tree has streamed in.
constexpr int64_t kSprayFrame = 30;

struct State {
  CVector playerFrom;
  DemoTagFigures figures;
} g;

CPropAnim* FindSpot() {
  CPool* pool = CPools::GetPropAnimPool();
  if (!pool || MI_pxTagSML < 0) return nullptr;
  for (int32_t i = 0; i < pool->GetSize(); ++i) {
    auto* prop = static_cast<CPropAnim*>(pool->GetAt(i));
    if (prop && prop->modelIndex == MI_pxTagSML) return prop;
  }
  return nullptr;
}
}  // namespace

DemoTagFigures GetDemoTagFigures() { return g.figures; }

void StepDemoTag() {
  const int64_t f = DemoRowFrame(StepDemoTag);
  CPlayerPed* player = FindPlayerPed();
  if (f < 0 || !player) return;
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoTag);
  // Frames count from 0, so a row of 60 ends on 59.
  const int64_t last = row ? static_cast<int64_t>(row->frames) - 1 : 0;
  if (f == 0) {
    g = State{};
    g.playerFrom = player->GetPosition();
  }
  ReleaseDemoWalkStick();
  CPropAnim* spot = FindSpot();
  if (f < kSprayFrame) {
    const CVector off = player->GetPosition() - kStart;
    // Compares squared distance in the plane: 2 units off gives 4, which is over 1. The request is
    // repeated on later frames before the spray while the player is still away, but not during a
    // transition.
    if (off.x * off.x + off.y * off.y > 1.0f && !AreaTransitionManager::IsTransitionInProgress())
      AreaTransitionManager::RequestTeleport(kStart, 0.0f, 0, false);
    return;
  }
  // Sprayed as a ped's use of the spot would play it.
  if (f == kSprayFrame && spot && spot->bank) {
    const HashID key = ComputeNameHash("Tagged");
    if (ActionNode* tagged = spot->bank->FindByName(&key)) {
      spot->PlayActionNode(tagged);
      g.figures.sprayed = true;
    }
  }
  if (spot && svc::ActionTrees().PropIsPlaying(spot, "Tagged")) {
    ++g.figures.framesTagged;
    g.figures.progress = spot->tagProgress;
  }
  if (f == last) player->Teleport(g.playerFrom.x, g.playerFrom.y, g.playerFrom.z);
}
