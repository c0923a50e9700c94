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

// The ground probe of the line tests when the world service leaves it: the
// vertical line from `from` down to `toZ` against buildings (world/queries).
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
