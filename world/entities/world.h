#pragma once
// The world: the sector grid, the global list of background entities, the
// moving list with its process cursor, the query settings, the per-frame
// process and the range queries. Global data and free operations.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/ptr_node.h"

class CEntity;
class CPhysical;
class CMatrix;
class CColModel;
class CDummy;
struct CColContact;
struct CColTriangleHit;

// What the world process and its sweeps ask of the subsystems above it: one
// table per owner, each filled wholly by its owner's install function. An
// empty table means its owner is not built: its steps are recorded as calls
// (platform/call_record.h) and its questions answer "no".

// The cutscenes (`story/cutscenes`).
struct WorldCutsceneHooks {
  bool (*isCutsceneRunning)() = nullptr;
  // Fills up to `max` entities of the cutscene's 30 slots; returns the count.
  int32_t (*getCutsceneEntities)(CEntity** out, int32_t max) = nullptr;
  int32_t (*getCutsceneObjects)(CEntity** out, int32_t max) = nullptr;
  // Binds the cutscene object as action context and steps its controller.
  void (*stepCutsceneObjectController)(CEntity* object, float seconds) = nullptr;
  void (*deleteCutsceneData)() = nullptr;  // restart
};
void SetWorldCutsceneHooks(const WorldCutsceneHooks& hooks);
const WorldCutsceneHooks& GetWorldCutsceneHooks();

// The peds and the player (`peds`).
struct WorldPedHooks {
  CEntity* (*findPlayerPed)() = nullptr;
  void (*storePedLastPosition)(CEntity* ped) = nullptr;
  // True for a ped in a vehicle, or the player with an attachment target.
  bool (*pedRides)(CEntity* ped) = nullptr;
  void (*updatePedFromRide)(CEntity* ped) = nullptr;
  void (*pedPostCollision)(CEntity* ped) = nullptr;
  void (*processPlayerSlot)() = nullptr;
  void (*resetPlayerRailState)() = nullptr;
  // Ambient peds that are not the player (ped type 13).
  bool (*isAmbientNonPlayerPed)(CEntity* ped) = nullptr;
  // ClearArea: ambient peds without their never-clear flag.
  bool (*isClearablePed)(CEntity* ped) = nullptr;
};
void SetWorldPedHooks(const WorldPedHooks& hooks);
const WorldPedHooks& GetWorldPedHooks();

// The vehicles (`vehicles`).
struct WorldVehicleHooks {
  // 1 rescue (teleport), 2 remove and delete, 0 leave.
  int32_t (*fallenVehicleAction)(CEntity* vehicle) = nullptr;
  bool (*skipsGroundProbe)(const CEntity* physical) = nullptr;
  // ClearArea: vehicles that CVehicle::CanBeCleared and lack their
  // never-clear bit.
  bool (*isClearableVehicle)(CEntity* vehicle) = nullptr;
};
void SetWorldVehicleHooks(const WorldVehicleHooks& hooks);
const WorldVehicleHooks& GetWorldVehicleHooks();

// The path network and the stimuli (`ai/paths`).
struct WorldPathHooks {
  bool (*findNearestPedNode)(const CVector& from, CVector* nodeOut) = nullptr;
  bool (*findNearestRoadNode)(const CVector& from, CVector* nodeOut) = nullptr;
  void (*processPaths)() = nullptr;
  void (*clearStimuli)() = nullptr;  // restart
};
void SetWorldPathHooks(const WorldPathHooks& hooks);
const WorldPathHooks& GetWorldPathHooks();

// The population (`ai/population`).
struct WorldPopulationHooks {
  void (*clearPopulation)() = nullptr;  // restart
};
void SetWorldPopulationHooks(const WorldPopulationHooks& hooks);
const WorldPopulationHooks& GetWorldPopulationHooks();

// The projectiles (`weapons`).
struct WorldProjectileHooks {
  void (*processProjectiles)() = nullptr;
  void (*removeProjectilesInRange)(const CVector& centre, float radius) = nullptr;
  void (*removeAllProjectiles)() = nullptr;
};
void SetWorldProjectileHooks(const WorldProjectileHooks& hooks);
const WorldProjectileHooks& GetWorldProjectileHooks();

// The camera (`camera`): where prop-anims run near. Empty: the origin.
struct WorldCameraHooks {
  bool (*getCameraPosition)(CVector* out) = nullptr;
};
void SetWorldCameraHooks(const WorldCameraHooks& hooks);
const WorldCameraHooks& GetWorldCameraHooks();

// The animation manager (`anim`).
struct WorldAnimationHooks {
  void (*clearFrozenAnimFlags)() = nullptr;
};
void SetWorldAnimationHooks(const WorldAnimationHooks& hooks);
const WorldAnimationHooks& GetWorldAnimationHooks();

// The radar (`hud`).
struct WorldRadarHooks {
  void (*clearBlips)() = nullptr;  // restart
};
void SetWorldRadarHooks(const WorldRadarHooks& hooks);
const WorldRadarHooks& GetWorldRadarHooks();

// The collision line tests (`world/queries`).
struct WorldQueryHooks {
  // Ground probe: true when the vertical line from `from` down to `toZ` hits
  // something. Empty: WorldProbeGround.
  bool (*testVerticalLine)(const CVector& from, float toZ) = nullptr;
  // Line test against one entity's collision model. Empty: no hit.
  bool (*testLineAgainstEntity)(const CVector& from, const CVector& to, CEntity* entity) = nullptr;
};
void SetWorldQueryHooks(const WorldQueryHooks& hooks);
const WorldQueryHooks& GetWorldQueryHooks();

// The story (`story`): the current chapter (0-7). Empty: chapter 0.
struct WorldStoryHooks {
  int32_t (*currentChapter)() = nullptr;
};
void SetWorldStoryHooks(const WorldStoryHooks& hooks);
const WorldStoryHooks& GetWorldStoryHooks();

// The ground probe of the line tests when no hook is set: the vertical line
// from `from` down to `toZ` against buildings (world/queries).
bool WorldProbeGround(const CVector& from, float toZ);

class CWorld {
 public:
  static PtrNode* ms_globalList;
  static PtrNode* ms_movingList;
  static PtrNode* ms_processCursor;

  // Query settings.
  static CEntity* ms_ignoredEntity;
  static uint8_t ms_skipProjectiles;
  static uint8_t ms_includePeds1;
  static uint8_t ms_includePeds2;
  static uint8_t ms_skipAllPropAnims;
  static uint8_t ms_skipNonSolidPropAnims;
  static uint8_t ms_collisionTestOption;
  static uint8_t ms_processing;
  static uint8_t ms_secondPass;
  static uint8_t ms_frozen;
  static int32_t ms_excludedModels[7];
  static int32_t ms_excludedModelCount;

  static void Initialise();
  // The node that holds the entity (moving-list node for a non-static
  // physical), or null.
  static PtrNode* Add(CEntity* entity);
  static void Remove(CEntity* entity);
  static void RemoveAndDelete(CEntity* entity);
  static void ClearQueryStamps();
  static void ClearRenderStamps();
  static void RemoveFromCollisionLists(CEntity* entity);
  static void ClearExcludedModels() { ms_excludedModelCount = 0; }
  static void AddExcludedModel(int32_t model);
  static bool IsInWorldBounds(float x, float y) {
    return x > -900.0f && x < 900.0f && y > -900.0f && y < 900.0f;
  }
  static void ShutDownForRestart();
  static void ShutDown();

  static void Process();
  static void RescueFallenPeds();
  static void RescueFallenVehicles();

  // Range queries; never write beyond `max`.
  static void CollectEntitiesOfModel(int32_t model, const CVector& centre, float radius,
                                     int32_t* count, int32_t max, CEntity** out,
                                     uint32_t listFlags);
  static void FindEntitiesInRange(const CVector& centre, float radius, bool planar, int32_t* count,
                                  int32_t max, CEntity** out, uint32_t listFlags);
  static CEntity* FindNearestEntityOfModel(int32_t model, const CVector& centre, float radius,
                                           uint32_t listFlags);
  static CEntity* FindNearestBuildingOrObjectOfModel(int32_t model, float radius,
                                                     const CVector& centre);

  static void SetGeometryInstanceState(int32_t model, const CVector& centre, bool hidden,
                                       bool enabled);
  static void ClearArea(const CVector& centre, float radius, bool allProjectiles);
  static bool IsOverUnderwaterGeometry(const CVector& point);

  // Line, ground and sphere queries over the sectors (world/queries).
  static bool IsQuerySkippable(const CEntity* entity);
  static bool IsLineOfSightClear(const CVector& start, const CVector& end, uint32_t flags);
  static bool FindFirstLineHit(const CVector& start, const CVector& end, CColContact& contact,
                               CEntity*& entity, uint32_t flags, bool posePeds, uint8_t testOption);
  static bool TestVerticalLine(const CVector& point, float bottomZ, CColContact& contact,
                               CEntity*& entity, uint32_t flags, CColTriangleHit* triangleHit);
  static bool TestVerticalLineWithSlope(const CVector& point, float bottomZ, CColContact& contact,
                                        CEntity*& entity, uint32_t flags,
                                        CColTriangleHit* triangleHit);
  static float GetGroundHeight(float x, float y, uint32_t flags);
  static float GetGroundHeightBelow(float x, float y, float z, bool* found, uint32_t flags);
  static float GetPedGroundHeight(float x, float y, float z, bool* found, uint32_t flags);
  static bool TestSweptSphere(const CVector& start, const CVector& end, float radius,
                              CColContact& contact, CEntity*& entity, uint32_t flags,
                              uint32_t testFlags, uint8_t testOption);
  static CEntity* FindFirstSphereHit(const CVector& centre, float radius, CEntity* excluded,
                                     uint32_t flags);
  static void PedSphereTest(CEntity* entity, const CMatrix& entityMatrix, const CMatrix& target);
  static void ShutDownQueries();
  // Blasts and ground placement.
  static bool ApplyBlast(int32_t weaponModel, const CVector& centre, float radius,
                         float innerRadius, float force, float damage, CEntity* source,
                         bool hitSource);
  static bool ApplyBlastToList(int32_t weaponModel, PtrNode* list, const CVector& centre,
                               float radius, float innerRadius, float force, float damage,
                               CEntity* source, bool hitSource);
  static void PlaceDummiesOnGround();
  static void PlaceDummyOnGround(CDummy* dummy);

  // Seams of the line tests and the vehicle layer.
  static bool TestVerticalLine(const CVector& from, float toZ);
  static bool SkipsGroundProbe(const CEntity* physical);
  // The player ped as an entity, or null.
  static CEntity* FindPlayerPed();
  // Folds every pooled entity (pool, slot, type, position, heading), the
  // moving list, each sector list's length, the query settings and the
  // query stamp into an FNV-1a hash.
  static uint64_t HashState(uint64_t h);
  // The world as before Initialise: every list empty, settings cleared, no
  // shut-down hash. The nodes belong to the pools, which keep their own
  // lifetime: a reset with live pools forgets the lists without freeing them.
  static void ResetState();
  // Entities in the global list plus the sector lists (a node each).
  static int32_t CountListNodes();
};
