#pragma once
// What the ped stand-in keeps that its test controls steer: the player, the
// peds bound to the game controllers and the player-control flag; shared by
// the stand-in's files.
#include "peds/player_ped.h"

#include <optional>

class CEntity;

struct PedServicesState {
  CPed* controllerPeds[2] = {nullptr, nullptr};
  bool playerControl = true;
  // The stand-in player, made when a test asks for one.
  std::optional<CPlayerPed> player;
  // The player from the ped pool, once the game has spawned one.
  CPlayerPed* spawnedPlayer = nullptr;
  CPed* civilians[2] = {nullptr, nullptr};
};
extern PedServicesState g_pedServices;
// No player, an unhidden one when it comes back.
void ClearStandInPlayer();
// The live ped an entity is, null when none.
CPed* LivePed(CEntity* entity);
// The player slot's counters back to 0.
void ClearStoredCounters();
