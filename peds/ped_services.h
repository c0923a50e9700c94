// Stands in for the ped subsystem until it is built: records each call from
// start-up, the game update and shutdown, and the player's action requests
// that input sets or clears; no player unless a test makes one. A ped keeps
// what the action-tree conditions read and answers them through the action
// trees' ped hooks.
#pragma once
#include <cstdint>

#include "acttree/controller/action_context.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_controllers.h"
#include "acttree/controller/ped_hooks.h"

class CEntity;

class CPed {
 public:
  CPed();
  ~CPed();
  CPed(const CPed&) = delete;
  CPed& operator=(const CPed&) = delete;

  static void Initialise();
  static void ResetActionTree(CPed*);
  static void ResetActionState(CPed*);

  // The ped where an entity is expected (attackers, grapple partners).
  CEntity* AsEntity() { return reinterpret_cast<CEntity*>(this); }

  // The request slots: the ped's action-tree record's when it has one.
  PedActionRequests* Requests() { return trees ? &trees->requests : &requests; }

  PedConditionFacts facts;
  PedActionRequests requests;
  PedActionControllers* trees = nullptr;
  PedActionState actionState;
  ActionContext* context = nullptr;  // context 0, when the ped has one
  CPed* target = nullptr;
};

class CPlayerPed : public CPed {
 public:
  static void FirstPersonUpdate(CPlayerPed*);
  uint8_t alpha = 255;
  uint8_t carriesHudItem = 0;
};

class CPlayerSlot {
 public:
  static void Clear();
  // The 29 counters scripts keep in the player slot (0-28); other numbers
  // change nothing and read -1.
  static void SetStoredCounter(int counter, int32_t value);
  static int32_t GetStoredCounter(int counter);
};

class CClothingManager {
 public:
  static void Reset();
  static void Update();
};

void CreatePedTypeData();
void LoadPedStats();
void ReleasePedTypeData();
void ReleasePedStatsBuffer();
void ShutdownClothing();

// The player, when one exists (none until the world can create peds).
CPlayerPed* FindPlayerPed();
// The player's (or the player's vehicle's) position as x, y, z; the origin
// while there is no player.
void FindPlayerCoors(float* xyz);

// The peds' action trees, once a frame: the stand-in runs one demo ped whose
// main controller plays the demo striker tree ("/Global/N_Striker_A") while
// its health, sprint energy and action requests change by a fixed rule.
void ProcessPedActionTrees(float dt);
// The name key of the node the demo ped was playing after its latest frame (0
// when idle or never made), and how many nodes it has played; both outlive the
// ped's release at shutdown so the run's summary can take them.
uint32_t DemoPedNodeKey();
uint32_t DemoPedNodesPlayed();

// Back to no player and no demo ped.
void ResetPedState();
// What the action trees ask of peds, and the pads' questions about the player.
void InstallPedHooks();
uint64_t HashPedState(uint64_t h);
