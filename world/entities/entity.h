#pragma once
// What every world object has: a model, a render object, a type/status byte,
// the numbered flag words, safe references, and the virtual interface through
// which the world and every subsystem add, remove, process and draw it.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/rect.h"
#include "app/core/vector.h"
#include "world/entities/placeable.h"

class CBaseModelInfo;
class CColModel;
class RwBaseObject;
class RwTransformFrame;
class CEntity;
struct AM_RenObj;
struct SafeRefNode;
struct RwTransform;

// One hit as the damage slot receives it. The short form fills amount and
// attacker only.
struct EntityDamage {
  float amount = 0.0f;
  float value = 0.0f;
  CEntity* attacker = nullptr;
  int32_t weapon = -1;  // weapon model, -1 none
  const CVector* hitPosition = nullptr;
  const CVector* hitDirection = nullptr;
  bool flag = false;
  HashID weaponName = 0;
  int32_t bodyPart = -1;
};

// Flag words by number (only those the world gives a meaning to).
enum EntityFlag : int32_t {
  kEfUsesCollision = 0,
  kEfCollidable = 1,
  kEfStatic = 3,
  kEfContact4 = 4,
  kEfPedNoRest = 5,
  kEfNoRest = 6,
  kEfCollisionDone = 7,
  kEfRecordTouching = 8,
  kEfContactThisStep = 9,
  kEfBlastProof = 10,
  kEfFlag11 = 11,
  kEfCollided = 12,
  kEfBackground = 15,
  kEfBackground16 = 16,
  kEfCollidedWithAlt = 17,
  kEfBackground22 = 22,
  kEfToBeRemoved = 23,
  kEfHitFixed = 24,
  kEfInRender = 25,
  kEfNotDrawnAsObject = 30,
  kEfOffScreen = 34,
  kEfKeepLastPosition = 35,
  kEfFixed = 36,
  kEfSkipCollisionOnce = 37,
  kEfLit = 40,
  kEfBuilding41 = 41,
  kEfProjectile = 42,
  kEfDestroyed = 44,
  kEfInvisible = 45,
  kEfKeepAnimating = 46,
  // A player's car drawn without its head lamps' light on the ground; a burnt body that no
  // longer glints in the sun.
  kEfInvisiblePlayerCar = 47,
  kEfRenderScorched = 48,
  kEfAlwaysPose = 50,
  kEfAlphaDrawn = 51,
  kEfCutsceneObject = 52,
  kEfPhysical = 53,
  kEfSharedEmptyCol = 54,
  kEfFlag55 = 55,
  kEfAlwaysCollidedWith = 57,
  // Set by scripts to take an entity out of every target search.
  kEfIgnoredByTargetSystem = 58,
  // Read and written by the world scan and the back-to-front lists.
  kEfDistanceFade = 59,
  kEfDrawLast = 60,
  kEfUnderwater = 61,
  kEfWasOffscreenNowOnscreen = 62,
};
constexpr int32_t kEntityFlagWords = 63;

enum EntityType : uint8_t {
  kEntityTypeNone = 0,
  kEntityTypeBuilding = 1,
  kEntityTypeVehicle = 2,
  kEntityTypePed = 3,
  kEntityTypeObject = 4,
  kEntityTypeDummy = 5,
  kEntityTypePropAnim = 6,
  kEntityTypeAccessory = 7,
};

// The collision-model figures the entity layer reads.
struct ColModelBounds {
  CVector boxMin;
  CVector boxMax;
  CVector sphereCentre;
  float sphereRadius = 0.0f;
};

// What the camera offers the box test: its matrix (right, forward = view
// direction, up), clip distances and the tangents of its half angles.
struct EntityCameraView {
  CMatrix matrix;
  float nearClip = 0.0f;
  float farClip = 0.0f;
  float tanHalfWidth = 0.0f;
  float tanHalfHeight = 0.0f;
};

// One step of an entity's animated model as the entity decides it: the
// step in seconds and whether the pose is computed, plus what some kinds
// add. Rhythm-mode objects first set their first `timedTracks` tracks (those
// present) to `trackTime`; bikes move their root by `rootOffset`; prop-anims
// other than the rides hand over their bounding sphere.
struct EntityAnimStep {
  float stepSeconds = 0.0f;
  bool forced = false;
  int32_t timedTracks = 0;
  float trackTime = 0.0f;
  bool hasRootOffset = false;
  CVector rootOffset;
  bool hasBoundSphere = false;
  CVector sphereCentre;
  float sphereRadius = 0.0f;
};

// The audio clock in seconds.
float GetAudioTimeSeconds();
// The time rhythm-mode objects last set their tracks to, in seconds.
float GetRhythmAnimTime();

class CEntity : public CPlaceable {
 public:
  RwBaseObject* rwObject = nullptr;
  uint64_t flags = 0;  // one bit per flag word
  uint8_t typeStatus = 4 << 3;
  uint16_t scanStamp = 0;
  uint16_t salt = 0;
  int16_t modelIndex = -1;
  uint8_t iplIndex = 255;
  uint8_t areaCode = 0;
  uint16_t renderStamp = 0;
  // Nearer than this the scan fades the entity's model out (0: never; no
  // placement this world reads sets it).
  float fadeNearDistance = 0.0f;
  AM_RenObj* animModel = nullptr;
  SafeRefNode* safeRefs = nullptr;
  uint32_t creationValue = 0;
  // Set when a walk ends at the entity's last node: its animation is left alone and the
  // scripts' area searches pass it by.
  uint32_t deactivated = 0;

  CEntity();
  ~CEntity() override;

  bool GetFlag(int32_t word) const { return (flags >> word) & 1u; }
  void SetFlag(int32_t word, bool on) {
    if (on)
      flags |= uint64_t{1} << word;
    else
      flags &= ~(uint64_t{1} << word);
  }
  uint8_t GetType() const { return typeStatus & 7; }
  void SetType(uint8_t type) { typeStatus = static_cast<uint8_t>((typeStatus & ~7) | (type & 7)); }
  uint8_t GetStatus() const { return typeStatus >> 3; }
  bool IsBuilding() const { return GetType() == kEntityTypeBuilding; }
  bool IsVehicle() const { return GetType() == kEntityTypeVehicle; }
  bool IsPed() const { return GetType() == kEntityTypePed; }
  bool IsObject() const { return GetType() == kEntityTypeObject; }
  bool IsDummy() const { return GetType() == kEntityTypeDummy; }
  bool IsPropAnim() const { return GetType() == kEntityTypePropAnim; }

  // --- Virtual slots -----------------------------------------------------------------
  virtual bool IsA(int32_t typeId) const;
  virtual void Add();
  virtual void Remove();
  virtual bool IsBike() const { return false; }
  virtual bool IsAutomobile() const { return false; }
  virtual void SetStatus(uint8_t status) {
    typeStatus = static_cast<uint8_t>((typeStatus & 7) | (status << 3));
  }
  virtual void SetIsStatic(bool on) { SetFlag(kEfStatic, on); }
  virtual void SetModelIndex(int32_t index, bool create);
  virtual void SetModelIndexNoCreate(int32_t index);
  virtual void CreateRwObject(int32_t flag);
  virtual void GetBoundRect(CRect& out) const;
  virtual void ProcessControl() {}
  virtual void ProcessCollision(int32_t /*pass*/) {}
  virtual void Teleport(float, float, float) {}
  virtual bool ApplyDamage(const EntityDamage& /*hit*/) { return false; }
  bool ApplyDamage(float amount, CEntity* attacker) {
    EntityDamage hit;
    hit.amount = amount;
    hit.attacker = attacker;
    return ApplyDamage(hit);
  }
  virtual void* GetActionContext() { return nullptr; }
  virtual void PreRender();
  virtual void Render();
  virtual void UpdateAnim();
  virtual void UpdateAnimPose();
  virtual bool NeedsLateProcess() const { return false; }
  virtual bool IsAnimPoseNeeded() const { return !GetFlag(kEfOffScreen) || GetFlag(kEfAlwaysPose); }
  // A ped's walk has ended where it leaves the world (only peds answer).
  virtual void OnVehicleNotify() {}
  virtual void SetupLighting() = 0;
  virtual void FlagToRemove() {}
  virtual void GetNearestBoundPoint(CVector& out, const CVector& point) const;
  virtual float GetDistanceFromPoint(const CVector& point) const;
  virtual float GetHeight() const { return 2.0f * GetBoundRadius(); }
  virtual float GetWidth() const { return 2.0f * GetBoundRadius(); }
  virtual float GetRadius() const { return GetBoundRadius(); }
  virtual bool IsDestroyed() const { return GetFlag(kEfDestroyed); }
  virtual bool IsDestructible() const { return false; }
  virtual float GetDestructionThreshold() const { return 10000.0f; }
  virtual bool IsPathObstacle() const;

  // --- Model, bounds and collision -----------------------------------------------------
  // Collidable in the world's queries: collidable, using collision, shown in
  // the current chapter and not on the shared empty model.
  bool IsCollidable() const;
  CBaseModelInfo* GetModelInfo() const;
  CColModel* GetColModel() const;
  // Bounds of the collision model; false (zero bounds) without one.
  bool GetColBounds(ColModelBounds& out) const;
  float GetBoundRadius() const;
  void TransformBoundCentre(CVector& out, const ColModelBounds& bounds) const;
  void ComputeBoundCentre(CVector& out) const;
  void GetBoundCentre(CVector& out) const;
  float GetDepthBelowOrigin() const;
  bool IsPointNearBounds(const CVector& point, float margin) const;
  bool IsPointInBoundSphere(const CVector& point, float margin) const;
  bool GetDistanceIfInBoundSphere(const CVector& point, float margin, float& outDistance) const;
  bool IsNearBoundCentre(const CVector& point, float margin) const;
  void SetupCollision();
  bool IsFrameSliceDue(uint32_t interval) const;
  bool IsLitModel() const;
  void SetupAsBackground();
  void SetPositionFromVector(const CVector& v) { SetPositionXYZ(v.x, v.y, v.z); }

  // --- Render object -----------------------------------------------------------------------
  void AttachRwObject(RwBaseObject* object);
  void DetachRwObject();
  void DeleteRwObject();
  void SetAlpha(uint8_t alpha);
  RwTransformFrame* GetRwFrame() const;
  const RwTransform* GetRwFrameMatrix() const;
  RwTransformFrame* UpdateRwFrame();
  void UpdateFromRwFrame();
  RwTransformFrame* MarkRwFrameDirty();
  // UpdateRwFrame and MarkRwFrameDirty.
  void SyncRwFrame();

  // --- Visibility -------------------------------------------------------------------------
  bool IsVisibleInCamera() const;
  bool IsVisibleInCameraLoose() const;
  bool IsOnScreen() const;
  bool IsBoxInCameraFrustum() const;
  bool GetSocketPosition(HashID key, CMatrix& out, bool skipWhenOffScreen);
  HashID GetObjectClassKey() const;

  // --- Safe references (safe_ref.cpp) --------------------------------------------------------
  // False (logged, the slot nulled) when the node store is full.
  bool AddSafeReference(CEntity** slot);
  void RemoveSafeReference(CEntity** slot);
  // Moves the registration of `from` to `to`; false when `from` held none.
  bool MoveSafeReference(CEntity** from, CEntity** to);
  void ClearSafeReferences();
  void PurgeStaleSafeReferences();
  int32_t CountSafeReferences() const;

  static int32_t s_drawCount;  // entity draws since start-up
};

// True when flag word 3 (static) or 36 (fixed) is set.
inline bool IsEntityStatic(const CEntity* e) {
  return e->GetFlag(kEfStatic) || e->GetFlag(kEfFixed);
}
bool IsEntityPointerValid(const CEntity* entity);
CEntity* EntityAsPed(CEntity* entity);

// Type numbers of the entity class family, drawn from one counter the first
// time each class is asked.
int32_t NextEntityTypeId();
int32_t EntityTypeId();

// Two global oscillators the rendering layer reads, stepped once a frame.
struct WorldOscillators {
  float rate[2] = {};
  float value[2] = {};
  float phase[2] = {};
  float previousPhase[2] = {};
  float accumulated[2] = {};
};
extern WorldOscillators g_worldOscillators;
void UpdateWorldOscillators();
