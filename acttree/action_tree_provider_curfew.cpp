#include "acttree/action_tree_provider.h"
#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "platform/log.h"
#include "services/ped_service.h"
#include "services/shell_service.h"

namespace {
constexpr const char* kLadderFallNode = "/Global/Ladder/Ladder_Damage/Fall/Into_Fall";
constexpr const char* kLadderTree = "Act/Props/Ladder.act";
constexpr const char* kCollapseNode =
    "/Global/Player/Default_KEY/Locomotion/GlobalLoco/Locomotion/LocomotionExecutes/"
    "Exhausted_Collapse/Exhausted_Collapse_LoadCheck";
constexpr const char* kPlayerTree = "Act/Player.act";
// How long each fall plays before the pass-out.
constexpr int32_t kLadderFallMs = 400;
constexpr int32_t kCollapseMs = 1400;

// The tree is loaded the first time one of its nodes is asked for.
bool PlayOn(ActionController* controller, const char* path, const char* file) {
  ActionNode* node = FindActionNode(path, nullptr);
  if (!node) {
    LoadActionTreeFile(file, nullptr);
    node = FindActionNode(path, nullptr);
  }
  if (!node) {
    plat::Log("curfew: no node '%s' in '%s'; nothing played", path, file);
    return false;
  }
  if (ActionNode* playable = node->SelectPlayable(controller->Context)) {
    controller->PlayNode(playable);
    return true;
  }
  return false;
}

// The player slot names its ped by its own class; the peds' service knows it as the player.
CPed* PlayerAsPed(CPlayerPed* player) { return player ? svc::Peds().PlayerPed() : nullptr; }
}  // namespace

// A climber falls off the ladder; anyone else on foot collapses where they stand.
int32_t ActionTreeProvider::CurfewCollapse(CPlayerPed* player) {
  CPed* ped = PlayerAsPed(player);
  if (!ped) return 0;
  CPed* partner = svc::Peds().GrapplePartner(ped);
  svc::Peds().DetachAll(ped);
  if (partner) svc::Peds().DetachAll(partner);
  ActionController* main = svc::Peds().PedController(ped, 0);
  if (!main) return 0;
  const bool climbing = main->IsPlayingName("Climb_ON_BOT", true, true);
  main->Stop();
  if (climbing) return PlayOn(main, kLadderFallNode, kLadderTree) ? kLadderFallMs : 0;
  if (svc::Peds().PlayerInVehicle() || svc::Peds().PlayerInStealthProp()) return 0;
  return PlayOn(main, kCollapseNode, kPlayerTree) ? kCollapseMs : 0;
}

void ActionTreeProvider::CurfewPassOut(CPlayerPed* player) {
  if (PlayerAsPed(player)) svc::Shell().SetPlayerInputControl(false);
}
