#include "app/demo_props.h"

#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/ped_service.h"
#include "world/region/area_transitions.h"

namespace {
constexpr const char* kPropsNode = "/Global/PedLoco/Player/Props";
constexpr const char* kWalkNode = "/Global/PedLoco/Player";
constexpr const char* kTreeFile = "Act/PedLoco.act";
// Five units south of the bin, facing it; the walk stops a unit and a half short.
const CVector kStart(-45.0f, -17.0f, 1.0f);
constexpr float kStopY = -13.5f;
// The teleport lands before the walk starts.
constexpr int64_t kWalkFrom = 10;
constexpr float kStroll = 0.01f;
}  // namespace

void StepDemoProps() {
  const int64_t f = DemoRowFrame(StepDemoProps);
  CPlayerPed* player = FindPlayerPed();
  if (f < 0 || !player) return;
  if (f == 0) player->actionTree.PlayMainNode(kPropsNode, kTreeFile);
  // The row before may still be taking the player somewhere: asked again until it lands here.
  if (f < kWalkFrom) {
    ReleaseDemoWalkStick();
    const CVector off = player->GetPosition() - kStart;
    if (off.x * off.x + off.y * off.y > 1.0f && !AreaTransitionManager::IsTransitionInProgress())
      AreaTransitionManager::RequestTeleport(kStart, 0.0f, 0, false);
    return;
  }
  if (IsDemoRowLastFrame(StepDemoProps)) {
    // Its own walk looks for no props: the bin it last saw is forgotten with the prompt.
    ReleaseDemoWalkStick();
    player->actionTree.PlayMainNode(kWalkNode, kTreeFile);
    svc::Peds().SetTargetProp(player, nullptr, 0);
    return;
  }
  if (GetDemoWalkPosition().y < kStopY)
    HoldDemoWalkStick(CVector(0.0f, 1.0f, 0.0f), kStroll);
  else
    ReleaseDemoWalkStick();
}
