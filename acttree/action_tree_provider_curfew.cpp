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

// The tree is loaded the first time one of its nodes is asked for.
void PlayOn(ActionController* controller, const char* path, const char* file) {
  ActionNode* node = FindActionNode(path, nullptr);
  if (!node) {
    LoadActionTreeFile(file, nullptr);
    node = FindActionNode(path, nullptr);
  }
  if (!node) {
    plat::Log("curfew: no node '%s' in '%s'; nothing played", path, file);
    return;
  }
  if (ActionNode* playable = node->SelectPlayable(controller->Context))
    controller->PlayNode(playable);
}

// The player slot names its ped by its own class; the peds' service knows it as the player.
CPed* PlayerAsPed(CPlayerPed* player) { return player ? svc::Peds().PlayerPed() : nullptr; }
}  // namespace

// A climber falls off the ladder; anyone else on foot collapses where they stand.
void ActionTreeProvider::CurfewCollapse(CPlayerPed* player) {
  CPed* ped = PlayerAsPed(player);
  if (!ped) return;
  CPed* partner = svc::Peds().GrapplePartner(ped);
  svc::Peds().DetachAll(ped);
  if (partner) svc::Peds().DetachAll(partner);
  ActionController* main = svc::Peds().PedController(ped, 0);
  if (!main) return;
  const bool climbing = main->IsPlayingName("Climb_ON_BOT", true, true);
  main->Stop();
  if (climbing)
    PlayOn(main, kLadderFallNode, kLadderTree);
  else if (!svc::Peds().PlayerInVehicle() && !svc::Peds().PlayerInStealthProp())
    PlayOn(main, kCollapseNode, kPlayerTree);
}

void ActionTreeProvider::CurfewPassOut(CPlayerPed* player) {
  if (PlayerAsPed(player)) svc::Shell().SetPlayerInputControl(false);
}
