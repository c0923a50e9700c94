/*
 * Answers geometric questions about the world: ground heights, lines against one entity or many,
 * the nearest object of a model. The methods are thin layers over CWorld and the collision queries
 * that choose which entity lists are searched and reduce the contact to a plain result.
 */
#include "world/collision/col_model.h"
#include "world/collision/col_model_queries.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/region/world_provider.h"

// The ground under a prop or a falling pickup: the buildings' collision.
bool WorldProvider::TestVerticalLine(const CVector& from, float toZ, CVector& hitPoint,
                                     CVector& hitNormal) {
  CColContact contact;
  CEntity* entity = nullptr;
  // The out parameters are written only after a hit; on false the caller's point and normal keep
  // their old values.
  if (!CWorld::TestVerticalLine(from, toZ, contact, entity, kWorldListBuildings, nullptr))
    return false;
  hitPoint = contact.point;
  hitNormal = contact.normal;
  return true;
}

bool WorldProvider::ProbeGround(const CVector& from, float toZ, bool& hit) {
  // The return value is true whatever the probe finds; whether there is ground is told by hit
  // alone.
  hit = WorldProbeGround(from, toZ);
  return true;
}

bool WorldProvider::LineHitsEntity(const CVector& from, const CVector& to, CEntity* entity) {
  if (!entity) return false;
  CColModel* model = entity->GetColModel();
  if (!model) return false;
  CColContact contact;
  float fraction = 1.0f;
  return ProcessLineOfSightModel(CColLine(from, to), entity->GetMatrix(), *model, contact, fraction,
                                 0, false);
}

// The world shell is the underwater geometry's four models.
bool WorldProvider::ShellGroundBelow(float x, float y, float z) {
  return CWorld::IsOverUnderwaterGeometry(CVector(x, y, z));
}

CEntity* WorldProvider::NearestOfModel(int32_t model, const CVector& at, float radius) {
  return CWorld::FindNearestEntityOfModel(model, at, radius, kWorldListObjects);
}

// The weather's roof: anything solid over the camera but the player.
bool WorldProvider::LineHitIgnoringPlayer(const CVector& from, const CVector& to) {
  // The ignored entity is shared world state, so the earlier one is kept and put back; otherwise
  // the player would stay the ignored entity after this test.
  CEntity* const kept = CWorld::ms_ignoredEntity;
  CWorld::ms_ignoredEntity = CWorld::FindPlayerPed();
  const bool clear = CWorld::IsLineOfSightClear(
      from, to, kWorldListBuildings | kWorldListVehicles | kWorldListPeds | kWorldListObjects);
  CWorld::ms_ignoredEntity = kept;
  return !clear;
}

CEntity* WorldProvider::FirstPedOnLine(const CVector& a, const CVector& b) {
  CColContact contact;
  CEntity* entity = nullptr;
  if (!CWorld::FindFirstLineHit(a, b, contact, entity, kWorldListPeds, false, 0)) return nullptr;
  return entity;
}
