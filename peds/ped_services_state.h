#pragma once
// What the peds' provider keeps: the player, the peds bound to the game
// controllers, the player-control flag and what the run's summary reads.
// The provider holds it; the registration adopts it, so a reset starts from
// a fresh one.
#include "peds/player_ped.h"
#include "services/provider_state.h"

#include <optional>

class ActionNode;
class CEntity;

struct PedServicesState {
  CPed* controllerPeds[2] = {nullptr, nullptr};
  bool playerControl = true;
  // The stand-in player, made when a test asks for one.
  std::optional<CPlayerPed> player;
  // The player from the ped pool, once the game has spawned one.
  CPlayerPed* spawnedPlayer = nullptr;
  CPed* civilians[2] = {nullptr, nullptr};

  // What the player and the first civilian did, kept past their release
  // for the run's summary.
  struct DemoPedRecord {
    uint32_t animMs = 0;  // the player's cycle time
  } demoRecord;
  struct PlayerRecord {
    CVector position;
    uint32_t nodeKey = 0;
  } playerRecord;
  struct CivilianRecord {
    float health = 0.0f;
    uint32_t reactions = 0;  // hit reactions played
    const ActionNode* lastNode = nullptr;
    // The scripts' first counter in the player slot, which the shutdown for
    // restart empties.
    int32_t scriptCounter = 0;
  } civilianRecord;
  // The player's and the civilians' bodies: how many have a model, and how
  // many of their body-part spheres were found, after the latest frame.
  struct BodyRecord {
    uint32_t withModel = 0;
    uint32_t partsFound = 0;
  } bodyRecord;
};
inline PedServicesState& PedServices() { return ProviderState<PedServicesState>::Current(); }
// No player, an unhidden one when it comes back.
void ClearStandInPlayer();
// The live ped an entity is, null when none.
CPed* LivePed(CEntity* entity);
// The player slot's counters back to 0.
void ClearStoredCounters();
