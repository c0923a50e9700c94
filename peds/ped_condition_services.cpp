/*
 * Supplies the player's punishment points to conditions, returning false with the output untouched
 * when no player exists.
 */
#include "peds/ped_condition_services.h"

#include "acttree/conditions/condition_hooks.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"

void InstallPedConditionHooks() {
  ConditionPlayerHooks player = GetConditionPlayerHooks();
  player.punishmentPoints = [](int32_t* points) {
    const CPlayerPed* p = FindPlayerPed();
    return p && (*points = p->punishmentPoints, true);
  };
  // Starting from the current hooks keeps the others as they were.
  SetConditionPlayerHooks(player);
}
