#pragma once
// The area a ped must stay in, with an optional area inside it that it must
// keep out of: a circle round a point, a circle carried by an entity, or a
// trigger area.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

class TetherArea {
 public:
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kPoint = 1;
  static constexpr int32_t kEntity = 2;
  static constexpr int32_t kTrigger = 3;

  bool Contains(const CVector& point, float margin) const;
  // True when the point is (or was moved) inside.
  bool Clamp(CVector& point, float margin) const;
  CVector GetCentre() const;
  CEntity* GetAnchorEntity() const { return anchor.Get(); }
  CPed* GetAnchorPed() const;
  // The centre follows its anchor or trigger; a vanished anchor turns the
  // area off.
  void Refresh();
  void Clear();

  CPed* owner = nullptr;
  int32_t kind = kNone;
  float radius = 0.0f;
  CVector centre;
  SafeEntityRef anchor;
  CVector offset;  // in the anchor's frame
  int32_t trigger = -1;
};

class PedTether {
 public:
  static constexpr float kDefaultReturnMargin = 1.5f;

  explicit PedTether(CPed* ped);

  void SetToPoint(const CVector& point, float radius);
  void SetToEntity(CEntity* entity, float radius, const CVector& offset);
  void SetToTrigger(int32_t trigger);
  void Clear();
  void SetAntiToPoint(const CVector& point, float radius);
  void SetAntiToEntity(CEntity* entity, float radius, const CVector& offset);
  void SetAntiToTrigger(int32_t trigger);
  void ClearAnti();

  // False inside an active anti-tether area, else the primary area's answer.
  bool Contains(const CVector& point, float margin) const;
  bool IsEntityInside(const CEntity* entity, float margin) const;
  bool IsPedInside(float margin) const;
  bool ClampToPrimary(CVector& point, float margin) const;
  void Refresh();

  CPed* owner = nullptr;
  TetherArea primary;
  TetherArea antiTether;
  uint8_t tetherChanged = 0;
  uint8_t moveToCentre = 0;
  float tetherReturnMargin = kDefaultReturnMargin;
  // Set by the scripts for the movement code: head for the tether's target,
  // and the speed to return at.
  uint8_t moveToTarget = 0;
  float speed = 0.3f;

 private:
  void PrimaryChanged();
};
