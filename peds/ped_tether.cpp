/*
 * Decides whether a position lies in the area a ped is tied to and outside the one it is barred
 * from. A TetherArea is a sphere at a point, a sphere that follows an entity, or a world trigger;
 * PedTether holds a primary and an anti area. Its setters clear an area, fill it and then refresh
 * both. Tests on an entity area use the stored centre, so Refresh must be repeated as the anchor
 * moves.
 */
#include "peds/ped_tether.h"

#include <algorithm>

#include "peds/ped.h"
#include "app/core/matrix.h"
#include "services/world_service.h"
#include "world/entities/entity.h"

namespace {
CVector PositionOf(const CEntity* e) { return e->GetPosition(); }
}  // namespace

// --- TetherArea ---

bool TetherArea::Contains(const CVector& point, float margin) const {
  switch (kind) {
    case kPoint:
    case kEntity: {
      // Both sides are squared to avoid a root: radius 10 and margin 2 accept squared distances up
      // to 144.
      const float r = radius + margin;
      return (point - centre).MagnitudeSqr() <= r * r;
    }
    case kTrigger:
      // A trigger that is not there holds everything.
      if (!svc::World().TriggerExists(trigger)) return true;
      return svc::World().TriggerContains(trigger, point, margin);
    default:
      return true;
  }
}

bool TetherArea::Clamp(CVector& point, float margin) const {
  if (Contains(point, margin)) return true;
  if (kind == kPoint || kind == kEntity) {
    CVector d = point - centre;
    d.Normalise();
    // Moves the point straight towards the centre onto the widened border: 15 units away with
    // radius 10 and margin 2, it ends at 12. The floor of 0 stops a negative sum from sending it
    // to the far side.
    point = centre + d * std::max(0.0f, radius + margin);
    return true;
  }
  if (kind == kTrigger) {
    if (trigger == -1) return false;
    if (!svc::World().TriggerExists(trigger)) return true;
    return svc::World().ClampIntoTrigger(trigger, point, margin);
  }
  return true;
}

CVector TetherArea::GetCentre() const {
  // Without an area, the owner's position serves as the centre.
  if (kind != kNone) return centre;
  return owner ? PositionOf(owner) : CVector();
}

CPed* TetherArea::GetAnchorPed() const {
  CEntity* e = anchor.Get();
  return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr;
}

void TetherArea::Refresh() {
  if (kind == kEntity) {
    CEntity* a = anchor.Get();
    if (!a) {
      // When the anchor is gone the area becomes none, which contains every point, and it stays so
      // until set again.
      kind = kNone;
      return;
    }
    // The offset is in the anchor's own space, so the centre turns with it.
    centre = TransformPoint(a->GetMatrix(), offset);
  } else if (kind == kTrigger && owner && svc::World().TriggerExists(trigger)) {
    svc::World().PullInsideTrigger(trigger, PositionOf(owner), 0.3f, centre);
  }
}

// The owner is kept, because GetCentre still needs it.
void TetherArea::Clear() {
  kind = kNone;
  radius = 0.0f;
  centre = CVector();
  anchor.Set(nullptr);
  offset = CVector();
  trigger = -1;
}

// --- PedTether ---

PedTether::PedTether(CPed* ped) : owner(ped) {
  primary.owner = ped;
  antiTether.owner = ped;
}

// Each change of the primary area ends here; the anti setters only refresh and leave these two
// flags alone.
void PedTether::PrimaryChanged() {
  tetherChanged = 1;
  moveToCentre = 0;
  Refresh();
}

namespace {
void SetPoint(TetherArea& a, const CVector& point, float radius) {
  a.Clear();
  a.kind = TetherArea::kPoint;
  a.centre = point;
  a.radius = radius;
}
void SetEntity(TetherArea& a, CEntity* entity, float radius, const CVector& offset) {
  a.Clear();
  // A null entity leaves the area cleared.
  if (!entity) return;
  a.kind = TetherArea::kEntity;
  a.anchor.Set(entity);
  a.radius = radius;
  a.offset = offset;
}
void SetTrigger(TetherArea& a, int32_t trigger) {
  a.Clear();
  a.kind = TetherArea::kTrigger;
  a.trigger = trigger;
  a.radius = 0.0f;
}
}  // namespace

void PedTether::SetToPoint(const CVector& point, float radius) {
  SetPoint(primary, point, radius);
  PrimaryChanged();
}
void PedTether::SetToEntity(CEntity* entity, float radius, const CVector& offset) {
  SetEntity(primary, entity, radius, offset);
  PrimaryChanged();
}
void PedTether::SetToTrigger(int32_t trigger) {
  SetTrigger(primary, trigger);
  PrimaryChanged();
}
void PedTether::Clear() {
  primary.Clear();
  PrimaryChanged();
}
void PedTether::SetAntiToPoint(const CVector& point, float radius) {
  SetPoint(antiTether, point, radius);
  Refresh();
}
void PedTether::SetAntiToEntity(CEntity* entity, float radius, const CVector& offset) {
  SetEntity(antiTether, entity, radius, offset);
  Refresh();
}
void PedTether::SetAntiToTrigger(int32_t trigger) {
  SetTrigger(antiTether, trigger);
  Refresh();
}
void PedTether::ClearAnti() {
  antiTether.Clear();
  Refresh();
}

bool PedTether::Contains(const CVector& point, float margin) const {
  // The kind is tested first because an area of kind none contains every point and would bar them
  // all. The margin widens only the primary area.
  if (antiTether.kind != TetherArea::kNone && antiTether.Contains(point, 0.0f)) return false;
  return primary.Contains(point, margin);
}

bool PedTether::IsEntityInside(const CEntity* entity, float margin) const {
  return entity && Contains(PositionOf(entity), margin);
}

bool PedTether::IsPedInside(float margin) const {
  if (!primary.owner) return false;
  return Contains(PositionOf(primary.owner), margin);
}

// The anti area is not consulted, so the resulting point may lie inside it.
bool PedTether::ClampToPrimary(CVector& point, float margin) const {
  return primary.Clamp(point, margin);
}

void PedTether::Refresh() {
  primary.Refresh();
  antiTether.Refresh();
}
