#include "app/demo_props.h"

#include "ai/perception/ped_ai.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "gameplay/pickups.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/ped_service.h"
#include "world/entities/object.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "weapons/projectile_slots.h"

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
// The first civilian stands east of the player with a ball at its feet, which it picks up, holds
// and throws once the ball's object is in the world: a lob aimed four units on to the east.
constexpr const char* kHandlingNode = "/Global/PedLoco/Props/PickUpAndThrow";
constexpr const char* kCivilianNode = "/Global/PedLoco";
const CVector kCivilianAt(-41.0f, -13.0f, 1.0f);
const CVector kThrowTo(-37.0f, -13.0f, 0.1f);
constexpr const char* kBallModel = "demo_handball";
// The yard's ground has no collision there: a slab east of the civilian, its top at the ground,
// catches the ball, which lands and lies on it for the rest of the row.
const CVector kLandingCentre(-36.5f, -13.0f, 0.0f);
constexpr float kLandingHalfX = 3.5f, kLandingHalfY = 2.5f;

struct State {
  int32_t pickup = -1;
  bool handling = false;
  CEntity* landing = nullptr;
  // Where the row found the two, so the rows after start as they would without it.
  CVector playerFrom;
  CVector civilianFrom;
  bool civilianKnown = false;
} g;

void StepCivilian(int64_t f) {
  CPed* civilian = DemoCivilian(0);
  if (!civilian) return;
  if (f == kWalkFrom) {
    g.civilianFrom = civilian->GetPosition();
    g.civilianKnown = true;
    civilian->Teleport(kCivilianAt.x, kCivilianAt.y, kCivilianAt.z);
    const int32_t model = CModelInfo::GetModelIndexByName(kBallModel);
    if (model >= 0)
      g.pickup = CPickups::CreatePickupAt(kCivilianAt.x, kCivilianAt.y, kCivilianAt.z - 0.9f, model,
                                          false, nullptr, nullptr, 0.0f);
    return;
  }
  if (g.handling || g.pickup < 0) return;
  const CPickup* r = CPickups::Record(CPickups::IndexFromHandle(g.pickup));
  if (!r || !r->object) return;
  g.handling = true;
  g.landing = MakeDemoGroundSlab("demo_props_ground", kLandingHalfX, kLandingHalfY);
  PlaceDemoGroundSlab(g.landing, kLandingCentre.x, kLandingCentre.y, kLandingCentre.z);
  svc::Peds().SetTargetProp(civilian, r->object, 0);
  // Where the throw is aimed, as a script would queue it.
  if (PedAI* ai = GetPedAI(civilian))
    ai->state.AddProjectileDestination(kThrowTo.x, kThrowTo.y, kThrowTo.z);
  civilian->actionTree.PlayMainNode(kHandlingNode, kTreeFile);
}
}  // namespace

void StepDemoProps() {
  const int64_t f = DemoRowFrame(StepDemoProps);
  CPlayerPed* player = FindPlayerPed();
  if (f < 0 || !player) return;
  if (f == 0) {
    RemoveDemoGroundSlab(g.landing);
    g = State{};
    g.playerFrom = player->GetPosition();
    player->actionTree.PlayMainNode(kPropsNode, kTreeFile);
  }
  if (f >= kWalkFrom) StepCivilian(f);
  // The row before may still be taking the player somewhere: asked again until it lands here.
  if (f < kWalkFrom) {
    ReleaseDemoWalkStick();
    const CVector off = player->GetPosition() - kStart;
    if (off.x * off.x + off.y * off.y > 1.0f && !AreaTransitionManager::IsTransitionInProgress()) {
      // The row before's own move has landed by now.
      g.playerFrom = player->GetPosition();
      AreaTransitionManager::RequestTeleport(kStart, 0.0f, 0, false);
    }
    return;
  }
  if (IsDemoRowLastFrame(StepDemoProps)) {
    // Its own walk looks for no props: the bin it last saw is forgotten with the prompt.
    ReleaseDemoWalkStick();
    player->actionTree.PlayMainNode(kWalkNode, kTreeFile);
    svc::Peds().SetTargetProp(player, nullptr, 0);
    player->Teleport(g.playerFrom.x, g.playerFrom.y, g.playerFrom.z);
    if (CPed* civilian = DemoCivilian(0)) {
      svc::Peds().SetTargetProp(civilian, nullptr, 0);
      civilian->actionTree.PlayMainNode(kCivilianNode, kTreeFile);
      if (g.civilianKnown) civilian->Teleport(g.civilianFrom.x, g.civilianFrom.y, g.civilianFrom.z);
    }
    // The ball that lies there and its slab go with the row.
    const int32_t ball = CModelInfo::GetModelIndexByName(kBallModel);
    if (ball >= 0) CProjectileSlots::RemoveAllOfModel(ball);
    RemoveDemoGroundSlab(g.landing);
    return;
  }
  if (GetDemoWalkPosition().y < kStopY)
    HoldDemoWalkStick(CVector(0.0f, 1.0f, 0.0f), kStroll);
  else
    ReleaseDemoWalkStick();
}
