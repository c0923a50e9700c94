#pragma once
// The population manager's record, shared by its creation and removal files.
#include <cstdint>
#include <memory>

#include "ai/population/population_manager.h"

class CPOIGroup;

struct PopulationManagerState {
  PopulationArea areas[kPopulationAreaCount];
  CPedModelsInfo factions[kPopulationFactionCount];
  CPopulationInfo* active = nullptr;
  std::unique_ptr<CPopulationInfo> override;
  bool disabled[kPopulationFactionSlots] = {};
  int32_t cooldowns[kPopulationFactionSlots] = {};
  CPathNode* cache[kSpawnNodeCacheSize] = {};
  int32_t cacheCount = 0;
  CVector cacheCentre{1.0e9f, 1.0e9f, 0.0f};
  float current[6] = {};
  PedPopSettings settings;
  int32_t chosenModel = -1, chosenFaction = -1, attempts = 0;
  int32_t vehicleModel = -1, vehicleAttempts = 0;
  int32_t lastStatus = 0;
  uint8_t flags = 0;
  int32_t copDelay = 0;
  int32_t ring[6] = {-1, -1, -1, -1, -1, -1};
  int32_t ringWrite = 0;
  int32_t created = 0, removed = 0;
  CPOIGroup* poiGroups[kPopulationPOIGroups] = {};
  int32_t poiGroupCount = 0;
  DoorFollowerEntry doorFollowers[kDoorFollowerCount];
  int32_t doorFollowerWrite = 0;
};

// Null before Create and after Shutdown.
extern PopulationManagerState* g_popManager;
extern bool g_popProductionStopped;

// The faction of a ped model, -1 for none.
int32_t PedModelFaction(int32_t model);
// The current area code, 0 outside 0..63.
int32_t CurrentArea();
// The player's position, or that of the vehicle it is in; false without a player.
bool PopulationCentre(CVector& out, bool* inVehicle = nullptr);
