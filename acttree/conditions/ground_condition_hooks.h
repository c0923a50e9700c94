#pragma once
// What the ground, surface, motion, vehicle-control and mounting conditions
// ask of the world's queries, the peds, the camera and the snow finders,
// filled by those owners. An empty hook answers none, and the condition that
// needs it is false.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// One swept-sphere query with the world's query options for its duration.
struct ConditionSweep {
  CVector start;
  CVector end;
  float radius = 0.0f;
  uint32_t lists = 0;  // 1 buildings, 2 vehicles, 4 peds, 8 objects
  CEntity* ignored = nullptr;
  bool includeDeadPeds = false;
  bool skipMarkedObjects = false;
};

// The world's line, ground and sphere queries and entity sockets.
struct ConditionQueryHooks {
  // True when the sweep hits; the options are back to none afterwards.
  bool (*sweptSphere)(const ConditionSweep& sweep) = nullptr;
  // True when the segment hits something of the lists.
  bool (*lineHit)(const CVector& a, const CVector& b, uint32_t lists) = nullptr;
  // The contact height of a vertical line down to bottomZ; false for no hit.
  bool (*verticalLine)(const CVector& from, float bottomZ, uint32_t lists, float* hitZ) = nullptr;
  bool (*groundHeightBelow)(const CVector& at, uint32_t lists, float* height) = nullptr;
  // The world transform of a named socket of the entity.
  bool (*socket)(CEntity* e, HashID key, CMatrix* out) = nullptr;
  // The move speed of a physical entity (units per time step).
  bool (*moveSpeed)(CEntity* e, CVector* out) = nullptr;
};

// A ped's last snow or surface search.
struct ConditionSurfaceSearch {
  bool found = false;
  CVector point;
};

// The beam state the player keeps.
struct ConditionBeamState {
  bool hold = false;
  bool onBeam = false;
  CVector safePosition;
  float safeHeading = 0.0f;
  CVector recorded;
};

struct ConditionGroundHooks {
  // The normal of the ground the ped last stood on.
  bool (*groundNormal)(CPed* ped, CVector* normal) = nullptr;
  // A joint of the ped's pose hierarchy in the world.
  bool (*jointPosition)(CPed* ped, int32_t joint, CVector* at) = nullptr;
  // The follow camera's target height above the ground, only while the
  // camera manager's mode is 1.
  bool (*cameraGroundHeight)(float* height) = nullptr;
  bool (*worldAnchor)(CPed* ped, CMatrix* out) = nullptr;
  void (*setWorldAnchor)(CPed* ped, const CMatrix& anchor) = nullptr;
  bool (*isOnSnow)(CPed* ped) = nullptr;
  bool (*findSnowNear)(CPed* ped, float radius, CVector* point) = nullptr;
  bool (*findSurfaceNear)(CPed* ped, int32_t surface, float radius, CVector* point,
                          bool requireRoute) = nullptr;
  ConditionSurfaceSearch* (*surfaceSearch)(CPed* ped) = nullptr;
  // The on-foot power slide, set and decayed by the locomotion track.
  bool (*powerSlide)(CPed* ped, float* amount) = nullptr;
  bool (*balanceMeter)(float* offset, float* width) = nullptr;
  // Mounting and body position.
  bool (*seatOffsets)(CEntity* car, int32_t seat, CVector* entry, CVector* seatOffset) = nullptr;
  bool (*beamState)(CPed* player, ConditionBeamState* out) = nullptr;
  // The ledge probe's frame (third axis the ledge normal, position the
  // ledge point) for the four option bytes.
  bool (*ledgeProbe)(CPed* ped, const uint8_t options[4], CMatrix* frame) = nullptr;
  // The active mirror (false for none): its facing value and box.
  bool (*mirror)(float* facing, CVector* boxMin, CVector* boxMax) = nullptr;
  bool (*eyePosition)(CPed* ped, CVector* at) = nullptr;
};

void SetConditionQueryHooks(const ConditionQueryHooks& hooks);
const ConditionQueryHooks& GetConditionQueryHooks();
void SetConditionGroundHooks(const ConditionGroundHooks& hooks);
const ConditionGroundHooks& GetConditionGroundHooks();
