#pragma once
// What the cameras ask of the world and of the peds: sphere sweeps and
// sphere contacts with the camera collision filter, and the followed ped's
// state (the peds' service answers it). The collision questions go to the
// world's queries unless a test puts its own shapes in their place.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class LaidOutButes;

struct CameraContact {
  CVector point;
  CVector normal;
  // The distance of the sphere's centre from the surface.
  float separation = 0.0f;
  int32_t model = -1;
};

// A capsule's contact: the normal points out of the surface towards the
// capsule's axis and the depth is how far the capsule reaches into it; a
// depth of 0 marks the axis itself crossing the surface at `point`.
struct CameraCapsuleContact {
  CVector point;
  CVector normal;
  float depth = 0.0f;
};

constexpr int32_t kCameraContactMax = 32;
constexpr int32_t kCameraIgnoreMax = 4;

// The entities a query must not see.
struct CameraIgnoreList {
  const CEntity* entities[kCameraIgnoreMax] = {};
  int32_t count = 0;
  void Add(const CEntity* e) {
    if (e && count < kCameraIgnoreMax) entities[count++] = e;
  }
  bool Has(const CEntity* e) const {
    for (int32_t i = 0; i < count; ++i)
      if (entities[i] == e) return true;
    return false;
  }
};

struct CameraCollisionQueries {
  // A sphere swept from start to end: true and the hit fraction (0..1).
  bool (*sweepSphere)(const CVector& start, const CVector& end, float radius,
                      const CameraIgnoreList& ignore, float* fraction) = nullptr;
  // The contacts of a sphere at a point, at most `max`: the world's and then
  // the entities' near it (the second count).
  int32_t (*sphereContacts)(const CVector& centre, float radius, const CameraIgnoreList& ignore,
                            CameraContact* out, int32_t max, int32_t* entityContacts) = nullptr;
  // The contacts of a capsule from start to end, at most `max`.
  int32_t (*capsuleContacts)(const CVector& start, const CVector& end, float radius,
                             const CameraIgnoreList& ignore, CameraCapsuleContact* out,
                             int32_t max) = nullptr;
  // A line test: true and the hit point when something lies on it.
  bool (*lineHit)(const CVector& start, const CVector& end, const CameraIgnoreList& ignore,
                  CVector* hit) = nullptr;
};
// Empty entries ask the world.
void SetCameraCollisionQueries(const CameraCollisionQueries& queries);
const CameraCollisionQueries& GetCameraCollisionQueries();

bool CameraSweepSphere(const CVector& start, const CVector& end, float radius,
                       const CameraIgnoreList& ignore, float* fraction);
// While one lives, the world's sphere contacts asked again with the same
// centre, radius, ignore list and room are answered from the first asking
// (the query stamp still steps as the walk would step it): nothing a camera's
// update does moves what the probe sees, and a settled camera asks from one
// point in each of its substeps. Scopes do not nest.
class CameraContactsScope {
 public:
  CameraContactsScope();
  ~CameraContactsScope();
  CameraContactsScope(const CameraContactsScope&) = delete;
  CameraContactsScope& operator=(const CameraContactsScope&) = delete;
};
int32_t CameraSphereContacts(const CVector& centre, float radius, const CameraIgnoreList& ignore,
                             CameraContact* out, int32_t max, int32_t* entityContacts);
// Buildings and objects only, the query-skippable ones left out.
int32_t CameraCapsuleContacts(const CVector& start, const CVector& end, float radius,
                              const CameraIgnoreList& ignore, CameraCapsuleContact* out,
                              int32_t max);
bool CameraLineHit(const CVector& start, const CVector& end, const CameraIgnoreList& ignore,
                   CVector* hit);

// The followed ped as the cameras read it.
struct CameraPedState {
  bool crouching = false;
  bool lowStance = false;
  bool attacking = false;
  bool climbing = false;
  bool hanging = false;
  bool grabbed = false;
  bool onSkateboard = false;
  bool reversedStance = false;
  bool animatedRoot = false;
  bool rootHeight = false;
  bool inWater = false;
  bool playerFlag = false;
  bool inCombat = false;
  bool lockedOn = false;
  bool ducking = false;
  bool busy = false;
  CVector rootPosition;
  float headHeight = 0.0f;
  float headFactor = 1.0f;
  CEntity* attachedTo = nullptr;
  CEntity* vehicle = nullptr;
  bool seated = false;
  bool vehicleIsBike = false;
  CEntity* target = nullptr;
  bool holdsRangedWeapon = false;
  // The ped's tree plays "HitTree" or a node inside it.
  bool playingHitTree = false;
};

// True and the state when the peds read the entity as a ped (their
// service's ReadCameraPedState, then ReadCameraPedBody).
bool ReadCameraPed(const CEntity* entity, CameraPedState* out);
// As ReadCameraPed, for a ped whose target is `target`: false, without the
// body's read, for any other entity.
bool ReadCameraPedTargeting(const CEntity* entity, const CEntity* target, CameraPedState* out);
// While one lives, ReadCameraPed answers for its entity from the first read
// in the scope: a follow camera's update asks after its ped a dozen times
// and changes nothing the answer holds. Scopes do not nest.
class CameraPedReadScope {
 public:
  explicit CameraPedReadScope(const CEntity* entity);
  ~CameraPedReadScope();
  CameraPedReadScope(const CameraPedReadScope&) = delete;
  CameraPedReadScope& operator=(const CameraPedReadScope&) = delete;
};
// The lock: the target input (10) of the primary pad is held.
bool CameraTargetInputHeld();
CEntity* CameraPlayer();

// The crosshair the cameras ask the weapons' service to show.
struct CameraCrosshair {
  const LaidOutButes* record = nullptr;  // a "CrosshairButes" set
  int32_t image = 0;
  float values[5] = {};
  bool atPoint = false;  // drawn at a world point (the lock-on) or centred
  CVector point;
  float size = 1.0f;
};
// The reticle's settings cleared: off, type -1, no socket.
void ClearCameraReticle();
void HideCameraCrosshair();

// Whether the current area is outdoors, as the shell says.
bool CameraAreaIsExterior();
