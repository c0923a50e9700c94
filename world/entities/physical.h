#pragma once
// An entity that moves under its own physics: speeds, mass, damping, the
// rest test that turns quiet things static, its sector nodes (re-linked in
// place as it moves) and its node on the world's moving list.
#include <cstdint>

#include "world/entities/entity.h"

struct EntryInfoNode;
struct PtrNode;
struct CColContact;
class CSector;
class CColModel;
class CQuaternion;

// Physics flags A.
constexpr uint8_t kPhysASofterFriction = 0x01;
constexpr uint8_t kPhysAGravity = 0x02;
constexpr uint8_t kPhysAImpulsesOnly = 0x04;
constexpr uint8_t kPhysANoGroundProbe = 0x10;
// Physics flags B.
constexpr uint8_t kPhysBFixed = 0x01;
constexpr uint8_t kPhysBResting = 0x10;

class CPhysical : public CEntity {
 public:
  uint32_t lastCollisionTime = 0;
  CVector moveSpeed;
  CVector turnSpeed;
  CVector averageMoveSpeed;
  CVector averageTurnSpeed;
  float stepScale = 1.0f;
  float mass = 0.0f;
  float turnMass = 0.0f;
  float airResistance = 0.0f;
  float elasticity = 0.0f;
  float subclassFloat = 0.0f;
  CVector centreOfMass;
  EntryInfoNode* sectorNodes = nullptr;
  PtrNode* movingListNode = nullptr;
  uint8_t restCounter = 0;
  uint8_t touchingCount = 0;
  CEntity* touching[6] = {};
  float distanceMoved = 0.0f;
  float lastImpactImpulse = 0.0f;
  CEntity* lastImpactEntity = nullptr;
  CVector lastImpactDirection;
  uint16_t lastImpactPiece = 0;
  // Told (OnPhysicalDestroyed) when the physical is destroyed.
  struct CollisionListener {
    virtual ~CollisionListener() = default;
    virtual void OnPhysicalDestroyed(CPhysical* physical) = 0;
  };
  CollisionListener* collisionListener = nullptr;
  uint8_t physFlagsA = kPhysAGravity;
  uint8_t physFlagsB = kPhysBResting;

  CPhysical();
  ~CPhysical() override;

  static int32_t TypeId();
  bool IsA(int32_t typeId) const override;
  void Add() override;
  void Remove() override;
  void GetBoundRect(CRect& out) const override;
  void ProcessControl() override;
  void ProcessCollision(int32_t pass) override;
  void SetupLighting() override {}

  virtual bool IsDriven() const { return false; }
  // Collision step (world/queries/physical_collision.cpp).
  virtual int32_t ProcessEntityCollision(const CMatrix& before, CEntity* other,
                                         CColContact& contact, bool flag);
  bool SweepAgainstPedPose(const CMatrix& before, const CMatrix& now, const CColModel& own,
                           const CMatrix& pedMatrix, const CColModel& pedPose,
                           CColContact& contact) const;
  bool ProcessCollisionSectorList(const CMatrix& before, PtrNode* list, CColContact& best,
                                  bool flag);
  void ProcessCollisionSector(const CMatrix& before, CSector* sector, CColContact& best, bool flag,
                              bool allLists);
  void ResolveCollisionWith(CEntity* other, CColContact& contact, float hitAngle);
  static void ApplyCollisionEffects(CEntity* a, CEntity* b, CColContact& contact, float hitAngle);
  // The entity's light effects break and it is marked destroyed.
  static void BreakLights(CEntity* entity);
  static bool IsOwnVehicleProjectile(const CEntity* vehicle, const CEntity* projectile);
  bool ApplyCollisionImpulse(const CColContact& contact, float& impulse, float moveScale,
                             float turnScale, const CVector& pointOffset);
  bool ApplyCollisionImpulseWith(CPhysical* other, const CColContact& contact, float& impulseA,
                                 float& impulseB, bool noDownward, float moveScale,
                                 float turnScale);
  bool ApplyFrictionImpulse(float factor, const CVector& normal, const CVector& point,
                            float surfaceFriction, float scale);
  bool ApplyFrictionAlong(float factor, const CVector& normal, const CVector& point,
                          float surfaceFriction, float scale, CVector direction);
  bool ApplySpringFriction(float factor, const CVector& direction, const CVector& point,
                           const CVector& referenceVelocity);
  virtual float GetGravity() const { return 0.008f; }
  virtual void ApplyGravity();
  virtual void ApplyMoveSpeed();
  virtual void ApplyTurnSpeed();
  virtual void OnMatrixChanged(const CMatrix&) {}
  virtual void GetMatrixCopy(CMatrix& out) const;

  void ApplyImpulse(const CVector& impulse) {
    if (mass > 0.0f) moveSpeed += (1.0f / mass) * impulse;  // massless: no speed, not NaN
  }
  void SetMoveSpeed(const CVector& v) { moveSpeed = v; }
  void ApplyTurnImpulse(const CVector& impulse, const CVector& point);
  // Moves by an animation's root step: the offset's x and y in the entity's
  // own axes, z upwards; the rotation turns it in its own frame.
  void ApplyRootMotion(const CQuaternion& rotation, const CVector& offset);
  void GetSpeedAtPoint(CVector& out, const CVector& point) const;
  void ClearLastImpact();
  bool IsTouching(const CEntity* entity) const;
  int32_t RemoveTouching(const CEntity* entity);
  // Forgets the touching entities it no longer meets: those on their way out of the world and
  // those whose bounding spheres have come apart from its own.
  void PruneCollisionRecords();
  // Whether the entity is among those it touches now.
  bool IsCollidingWith(const CEntity* entity) const { return IsTouching(entity); }
  void AddToMovingList();
  void RemoveFromMovingList();
  // Units per second; the unscaled speed while the step is 0.
  float GetHorizontalSpeed() const;
  void GetSweptBoundRect(CRect& out) const;
  void UpdateSectorLists();
  void ApplyAirResistance();
  bool IsInSectors() const { return sectorNodes != nullptr; }
  int32_t CountSectorNodes() const;
};

// |move.x| + |move.y| + |move.z| of a physical (0 for anything else).
float PhysicalMoveSpeedSum(const CEntity* entity);
void ApplyImpulseVector(CPhysical* p, float x, float y, float z);
void ApplyTurnImpulseVector(CPhysical* p, float x, float y, float z, float px, float py, float pz);
