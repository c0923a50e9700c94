#pragma once
// What the ped stand-in keeps that its test controls steer: the player, the
// peds bound to the game controllers and the player-control flag.
#include "peds/ped_services.h"

struct PedServicesState {
  CPed* controllerPeds[2] = {nullptr, nullptr};
  bool playerControl = true;
  bool playerExists = false;
  CPlayerPed player;
};
extern PedServicesState g_pedServices;
// No player, an unhidden one when it comes back.
void ClearStandInPlayer();
