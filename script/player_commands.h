#pragma once
// What the player commands ask of owners not built yet (vehicles and bikes,
// the conversation manager's participants, the pending HUD kinds, the weapon
// inventory and the item store), and the button lock the commands own. Empty members: nothing
// happens and a question answers none (no vehicle, no weapon, 0).
#include <cstdint>

class CEntity;
class CPed;

struct PlayerCommandHooks {
  // Vehicles: the player's last vehicle; the driver's seat; bikes.
  CEntity* (*lastVehicle)(const CPed* player) = nullptr;
  void (*clearLastVehicle)(CPed* player) = nullptr;
  void (*removeDriver)(CEntity* vehicle, CPed* driver) = nullptr;
  void (*putOnBike)(CPed* ped, CEntity* bike) = nullptr;
  // While a conversation runs, the ped leaves its participant slots.
  void (*leaveConversation)(CPed* ped) = nullptr;
  // The Entity_Health component's ignore-targeting flag; the weapon HUD's
  // selection.
  void (*setIgnoreTargeting)(bool on) = nullptr;
  void (*hudSelectWeapon)(int32_t weapon) = nullptr;
  // The weapon inventory.
  bool (*holdsWeapon)(const CPed* ped, int32_t weapon) = nullptr;
  void (*setAmmo)(CPed* ped, int32_t weapon, int32_t amount, bool select) = nullptr;
  void (*addAmmo)(CPed* ped, int32_t weapon, int32_t amount, bool select) = nullptr;
  int32_t (*ammoCount)(const CPed* ped, int32_t weapon) = nullptr;
  // Items: whether a model is in the item range, and how many the player has.
  bool (*isItemModel)(int32_t model) = nullptr;
  int32_t (*itemCount)(int32_t model) = nullptr;
  // The maximum carried count of a model's object record.
  int32_t (*maxCarried)(int32_t model) = nullptr;
};
void SetPlayerCommandHooks(const PlayerCommandHooks& hooks);
const PlayerCommandHooks& GetPlayerCommandHooks();

// The button lock: while it is on only the allowed buttons (0-24) reach the
// game.
constexpr int32_t kLockableButtons = 25;
bool IsPlayerButtonLockOn();
bool IsPlayerButtonAllowed(int32_t button);
// A button the lock holds back from the game.
bool IsPlayerButtonLocked(int32_t button);
void ResetPlayerCommandState();
// Folds the button lock into a running FNV-1a hash.
uint64_t HashPlayerCommandState(uint64_t h);
// The lock's answer for the pads.
void InstallPlayerCommandHooks();
