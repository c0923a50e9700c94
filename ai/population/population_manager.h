#pragma once
// The one population manager: the 64 area sets read from PedPop.dat and the
// population triggers each area keeps, the twelve faction model lists with
// their live counts, the distance settings and the switches missions and
// scripts turn. Reached through one global pointer (null before Create and
// after Shutdown). Main thread only; fixed arrays throughout.
#include <cstdint>

#include "ai/population/population_info.h"
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"
#include "app/core/name_hash.h"
#include "world/models/model_number_lists.h"

class CDummy;
class CEntity;
class CObject;
class CPathNode;
class CPed;
class CPOIGroup;
class Trigger;

constexpr int32_t kPopulationAreaCount = 64;
constexpr int32_t kPopulationTriggersPerArea = 40;
constexpr int32_t kPopulationFactionSlots = 15;
constexpr int32_t kNoDeteriorationFaction = 15;
constexpr int32_t kSpawnNodeCacheSize = 40;
constexpr int32_t kDoorFollowerCount = 21;
constexpr int32_t kPopulationPOIGroups = 60;
constexpr int32_t kDoorFollowersRecreated = 4;

// Flag bits.
constexpr uint8_t kPopFastCulling = 0x01;
constexpr uint8_t kPopMalesAllowed = 0x02;
constexpr uint8_t kPopFemalesAllowed = 0x04;
constexpr uint8_t kPopRingToggle = 0x08;
constexpr uint8_t kPopPOIGroups = 0x10;
constexpr uint8_t kPopTriggers3D = 0x20;

// Indices of the distance sets.
enum PopulationDistance : int32_t {
  kCullInView = 0,
  kSpawnMinInView,
  kSpawnMaxInView,
  kCullOutOfView,
  kSpawnMinOutOfView,
  kSpawnMaxOutOfView,
};

// A ped (model 0 the player) that went through a door to another area.
struct DoorFollowerEntry {
  int32_t model = 0;
  SafeEntityRef door;  // none: the entry is empty
  int32_t time = 0;
};

struct PopulationTriggerEntry {
  int32_t deteriorationFaction = kNoDeteriorationFaction;
  Trigger* trigger = nullptr;
  CAreaPopulationInfo* set = nullptr;
};

struct PopulationArea {
  CAreaPopulationInfo defaults;
  PopulationTriggerEntry triggers[kPopulationTriggersPerArea];
  int32_t triggerCount = 0;
};

class CPopulationManager {
 public:
  static void Create();
  static void Initialise();
  static void Reset();
  static void ResetAfterRespawn();
  static void Shutdown();
  // The frame step; creationAllowed is false after a slow streaming frame.
  static void Update(bool creationAllowed);
  static bool Exists();
  static void LoadPedPop();

  static CPopulationInfo* GetActiveRecord();
  static CPopulationInfo* SelectActiveRecord(const CVector& point);
  static CPopulationInfo* RecordAt(const CVector& point);
  static void SetOverride(const int32_t (&values)[13]);
  static void ClearOverride();
  static bool HasOverride();

  // A trigger with a population set joins the list of its area.
  static void AddTrigger(Trigger* trigger, CAreaPopulationInfo* set);
  static void RemoveTrigger(const Trigger* trigger);
  static void SetTriggerDeteriorationFaction(const Trigger* trigger, int32_t faction);
  static int32_t TriggerCount(int32_t area);

  static void DisableFaction(int32_t faction, bool on);
  static void ClearDisabledFactions();
  static bool IsFactionDisabled(int32_t faction);
  static void SetSexGeneration(bool femalesAllowed, bool malesAllowed);
  static void SetFastCulling(bool on);
  static void SetPOIGroupsEnabled(bool on);
  static void SetTriggersIn3D(bool on);
  static bool GetTriggersIn3D();
  static uint8_t Flags();

  static float GetCullDistance() { return Distance(kCullInView); }
  static float Distance(int32_t which);
  static float InteriorHeightBand();
  static int32_t SamplesPerLink();
  static int32_t GetFactionCount(int32_t faction);
  static int32_t CountAmbientPeds();
  static CPedModelsInfo* FactionList(int32_t faction);

  // Room for one more ambient ped: fewer counted than the active record's
  // total and fewer than 19 ped-pool slots in use.
  static bool HasRoomForMorePeds();
  // A faction 0-11 by how far each is below its target at the point, never a
  // disabled one, the excluded one or a cop before the cop delay; -1 none.
  static int32_t ChooseFaction(const CVector& point, int32_t excluded);
  static int32_t ChooseModelForFaction(int32_t faction);
  static void SetCopDelay(int32_t gameMs);

  // Every ped's construction and destruction: a counted ped (ambient or path
  // follower) of a ped model of faction 0-11 moves its model's live count.
  static void OnPedCreated(int32_t model, bool counted);
  static void OnPedDestroyed(int32_t model, bool counted);

  // The current distances from the base set for the area; outdoors a
  // vehicle's speed (units a 20 ms step) stretches them up to 70 %.
  static void UpdateDistances(int32_t area, bool inVehicle, float speed);
  // The frame's first steps: the record at the player and the distances.
  static void UpdateRecordAndDistances(CVector& centre);

  // --- Ambient creation (ai/population/population_creation.cpp) ---
  // Fewer than 4 free ped slots: one ambient ped culled by force; true when
  // none could be.
  static bool NeedsCull();
  // The chosen model streams in (and the ring's models); false while it loads.
  static bool KeepChosenModelStreamed();
  // Up to 40 sidewalk nodes round the player, once the player has moved 10.
  static void RefreshSpawnNodeCache(const CVector& player);
  static int32_t SpawnNodeCount();
  // The camera's fade state stands for its view mode: 0 normal play.
  static int32_t CameraViewMode();
  static bool IsPointVisible(const CVector& point);
  // The spawn test (forRemoval false) and the removal test (true) against
  // the player or the vehicle the player is in.
  static bool IsSpotSuitable(const CVector& point, bool forRemoval, bool useMinimum, float minimum);
  static bool FindSpawnPoint(const CVector& centre, CVector& out, bool requireWalkable,
                             CPathNode** node, float minimumInView, float maximumInView);
  static CPed* TryCreateAmbientPed(bool requireWalkable);
  static CPed* CreateAmbientPed(int32_t model, const CVector& position, uint8_t createdBy,
                                CPathNode* node);
  // A ped of the faction at the position (patrols make path followers so):
  // null while its model streams in, when none is chosen or the pool is full.
  static CPed* CreatePedAt(int32_t faction, const CVector& position, uint8_t createdBy);
  static bool IsSpaceFree(const CVector& point, const CEntity* ignored);
  // The point lies in a population trigger of the area whose deterioration
  // faction is `faction`; while the faction's cool-down runs none is made there.
  static bool IsInDeteriorationZone(const CVector& at, int32_t faction);
  static bool IsFactionCoolingDown(int32_t faction);
  // A ped made inside a deterioration zone: its attitudes to the other kids'
  // factions drop a step and it is marked deteriorated.
  static void Deteriorate(CPed* ped);
  // The first live ped from the top of the pool that matches (-1 any; sex 1
  // male, 2 female); within maxDistance of `near` when it is given.
  static CPed* FindRandomPed(int32_t faction, int32_t sex, int32_t group, const CPed* near,
                             float maxDistance, bool excludePlayer);
  static bool IsSchoolAreaStudent(const CPed* ped);
  // Living peds whose model has the name key, counted from the pool's top until `stopAt`.
  static int32_t CountPedsOfModel(HashID nameKey, int32_t stopAt);
  // A deteriorated ped's death keeps its faction out of the deterioration zones for a minute.
  static void OnPedDied(CPed* ped);
  static bool GiveCarriedProp(CPed* ped, int32_t weaponModel);
  // Before a scene streams in: the chosen and pending models and their
  // attempts, the last status and the deterioration cool-downs are
  // forgotten, and up to three models for the factions wanted round the
  // player go into the ring and stream in with the scene.
  static void PrepareForSceneLoad();
  // --- Groups at points of interest (ai/population/poi_groups.cpp) ---
  // Spectator and hang-out points round the player get a group of their
  // own (at most 60); a point that should switch off is switched off.
  static void ProcessPOIs();
  static void RemovePOIGroup(const CPOIGroup* group);
  static int32_t POIGroupCount();
  // One ped for each group that is not full, from a random group on; false
  // as soon as one is refused room or a model or a clear spot.
  static bool TryCreatePOIGroupPed();
  // A model of the faction (-1: drawn 0-10, 11 only on the top draw) by sex
  // filter (0 any, 1 male, 2 female) and body group (5 any); -1 none.
  static int32_t RandomModel(int32_t faction, int32_t sexFilter, int32_t group);

  // --- Ambient traffic's drivers (ai/population/traffic_drivers.cpp) ---
  // Ped production runs and there is room for one more ambient ped.
  static bool CanCreatePed();
  // The one pending vehicle model: returned once it has streamed in, else -1. The police car
  // and the bike cop take the slot over; another model takes it only when it is empty or has
  // failed more than twice.
  static int32_t RequestVehicleModel(int32_t model);
  // A model of the faction (-1: drawn as RandomModel draws) to drive a vehicle of the model
  // class (1 any car, 2 a town car) from the body group (5 any); -1 none.
  static int32_t ChooseDriverModel(int32_t faction, int32_t modelClass, int32_t group);
  // A ped of the faction and model (-1: one of the ring's of the faction), added to the world
  // unplaced; null without room or while its model streams in.
  static CPed* CreatePedOfFaction(int32_t faction, int32_t model);
  // A rider for a vehicle of the model at the point, of the faction the point's record draws
  // (the bike cop's rider is a cop); null without room or while its model streams in.
  static CPed* CreateDriver(const CVector& point, int32_t vehicleModel);

  // --- Door followers (ai/population/door_followers.cpp) ---
  // A ped (or the player, as model 0) went through a door of the main world
  // that leads to another area: its model and the door are noted.
  static void RecordDoorFollower(const CPed* ped, CEntity* door);
  // At the scene load: only followers through the player's own door stay
  // (their models stream in with the scene); the rest are forgotten.
  static void KeepDoorFollowersOfPlayerDoor();
  // In another area: up to the four newest followers appear at the
  // transition's entry point; the list then empties. How many were made.
  static int32_t RecreateDoorFollowers();
  static const DoorFollowerEntry* DoorFollowerAt(int32_t i);
  // The model the next ambient ped is made from; -1 none chosen.
  static int32_t ChosenModel();
  static void SetPedProductionStopped(bool stopped);
  static bool IsPedProductionStopped();
  static int32_t LastStatus();

  // --- Removal and tidying (ai/population/population_removal.cpp) ---
  static void PedRemovalPass(const CVector& player);
  static void ObjectPass(const CVector& player);
  static void DummyPass(const CVector& player);
  static bool CullOnePed(bool force);
  static bool IsExemptFromRemoval(const CPed* ped);
  // Whether the removal pass keeps the ped whatever its distance.
  static bool IsKeptByRemoval(const CPed* ped);
  static bool ConvertObjectToDummy(CObject* object);
  static bool ConvertDummyToObject(CDummy* dummy);
  static bool IsObjectClear(const CObject* object);
  static bool IsDummyPlaceClear(CDummy* dummy);
  static void ConvertAllObjectsToDummies();
  static void RemovePedsInRadius(const CVector& centre, float radius);
  // The pass is fading the ped out, or a removal is under way.
  static bool IsBeingRemoved(const CPed* ped);

  // Ambient peds made and taken away since the last reset.
  static int32_t CreatedCount();
  static int32_t RemovedCount();

  // The argument of the latest Update (1 creation allowed, 0 not), -1 before.
  static int s_lastUpdateFlag;
  static uint64_t Hash(uint64_t h);
};

void ShutdownPopulation();
void CreateAreaPopulationPool();
void ResetPopulationState();
