#pragma once
// The points-of-interest manager: the lists the placement and world data
// files load (world/entities/poi_lists.h), up to 20 dynamic POIs made round
// spots the AI picks, and the scripted POI, a copy of a scenario handed to the
// scripts. Event POIs (types 3-15) are switched on near the player and off
// once the player has gone. Peds, groups and the population are asked through
// the AI service; the distances come from the population.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class CPOI;
class CStaticPOI;
class CDynamicPOI;

class CPOIManager {
 public:
  static constexpr int32_t kDynamicCapacity = 20;
  static constexpr int32_t kScriptedIndex = -2;

  // Made on first use; every call sets enabled and allowed and frees the
  // scripted POI (the game's initialise and re-initialise).
  static void Create();
  // The dynamic POIs and the manager go.
  static void Destroy();
  static bool Exists();
  // Destroy, and every ped's POI link dropped (a fresh process state).
  static void ResetState();

  // The frame step: `elapsed` seconds of game time.
  static void Update(float elapsed);

  // The POI of a store index, the scripted POI for -2, null for a free slot.
  static CPOI* GetPOI(int32_t index);
  // The store index, -2 for the scripted POI, -1 for anything else.
  static int32_t IndexOf(const CPOI* poi);
  // A POI of the store, the scripted one or a live dynamic one.
  static bool IsValidPOI(const CPOI* poi);

  // A random walk over the lists for a POI near the ped that it may use; the
  // ped takes a slot of the first one found.
  static bool FindPOIForPed(CEntity* ped, float radius);
  // An event POI of the type (16 any) near the player switched on: its store
  // index, -2 when the scripted POI took a scenario's place, -1 when none.
  static int32_t ActivateScriptedPOINear(int32_t type);

  static bool CanActivate(const CStaticPOI& poi, const CVector& at);
  static bool ShouldDeactivate(const CStaticPOI& poi, const CVector& at);
  static bool CanActivateForScript(const CStaticPOI& poi, const CVector& at);
  static bool CanActivateForPopulation(const CStaticPOI& poi, const CVector& at);

  // A dynamic POI with a group of two gathered round it, switched on; null
  // when all 20 are in use.
  static CDynamicPOI* CreateDynamicPOI(float lifetime, const CVector& at, float heading);
  // The scripted POI becomes a copy of `poi` with a group of its own; refused
  // while the scripted POI is in use. Null only lets the old copy go.
  static bool SetScriptedPOI(const CStaticPOI* poi);
  static CStaticPOI* ScriptedPOI();
  static bool IsScriptedPOIInUse();
  static void SetScriptedPOIInUse(bool inUse);

  // The store index of the first POI (lists searched from the last) whose
  // list or own name key matches; -1 when none.
  static int32_t FindPOIByName(HashID key);
  static CDynamicPOI* FindDynamicPOIWithGroupMember(const CEntity* ped);

  static void SetEnabled(bool on);
  static bool IsEnabled();
  static bool IsAllowed();
  static int32_t CountDynamic();
  // Event POIs of the store switched on.
  static int32_t CountActive();
};
