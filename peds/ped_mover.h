#pragma once
// Movement orders: the one way behaviour code tells a ped where to go this
// frame. Orders write the ped's navigator order and the motion intention of
// its action-tree record; a ped steps aside for peds it gives way to.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

// What an order leaves for the navigator.
struct PedNavigatorOrder {
  CVector destination;
  SafeEntityRef targetEntity;
  float desiredSpeed = 0.0f;
  float arrivalRadius = 0.3f;
  float fleeNearDistance = 0.0f;
  float fleeFarDistance = 0.0f;
  bool fleeing = false;
  uint8_t trackTargetEntity = 0;
  uint8_t ignoreTether = 0;
  uint8_t routeOptionFlags = 0;
  uint8_t routeAreaCode = 0;
  uint8_t routeKeepOption = 0;
  uint8_t steerOption = 0;
};

// Order flag bits.
constexpr uint32_t kMoveNoStepAsideMask = 0x8 | 0x4000 | 0x8000;
constexpr uint32_t kMoveSmoothStepAside = 0x20;
constexpr uint32_t kMoveFixedPoint = 0x80;
constexpr uint32_t kMovePredicted = 0x400;
constexpr uint32_t kMoveIgnoreTether = 0x800;
constexpr uint32_t kMoveNoRouteKeep = 0x10000;
constexpr uint32_t kMoveRouteOption = 0x20000;
constexpr uint32_t kMoveSteerOption = 0x40000;

class PedMover {
 public:
  explicit PedMover(CPed* ped) : m_ped(ped) {}

  bool MoveTo(const CVector& point, uint32_t flags, float speed, float arrivalRadius,
              CEntity* target, int32_t areaCode);
  bool MoveAwayFrom(const CVector& point, const CVector& ignored, uint32_t flags, float speed,
                    float arrivalRadius, float fleeNearDistance, float fleeFarDistance);
  bool MoveToPed(CPed* target, uint32_t flags, float speed, float arrivalRadius);
  bool MoveToEntity(CEntity* entity, uint32_t flags, float speed, float arrivalRadius);
  void Stop();
  bool IsWithinRadius(const CVector& point, float radius) const;
  CVector OffsetTo(const CVector& point) const;
  static CVector HeadingToForward(float heading);
  bool IsRoutePartial() const;
  bool MoveOutOfWay(uint32_t flags);
  bool ShouldGiveWay(CPed* other) const;
  static int32_t GetRightOfWayRank(CPed* ped);

 private:
  bool Steer();
  CPed* m_ped;
};
