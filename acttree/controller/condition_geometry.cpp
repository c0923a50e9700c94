/*
 * Answers where a ped or entity stands, which way it faces and what a ped's facts say, so that
 * callers get a defined answer for a null pointer. Peds are first turned into entities or facts
 * through the ped service. A missing one yields null, false, the origin or -1, and a false result
 * leaves the out parameters untouched.
 */
#include "acttree/controller/condition_geometry.h"

#include <cmath>

#include "acttree/controller/ped_hooks.h"
#include "app/core/general_maths.h"
#include "world/entities/entity.h"
#include "services/ped_service.h"
#include "app/core/frame_timer.h"

namespace cond {
CEntity* EntityOf(CPed* ped) { return ped ? svc::Peds().PedEntity(ped) : nullptr; }
CPed* PedOf(CEntity* e) { return e && e->IsPed() ? svc::Peds().PedOf(e) : nullptr; }
PedConditionFacts* FactsOf(CPed* ped) { return ped ? svc::Peds().ConditionFacts(ped) : nullptr; }
bool PositionOf(CEntity* e, CVector* out) {
  if (!e) return false;
  *out = e->GetPosition();
  return true;
}
bool PositionOf(CPed* ped, CVector* out) { return PositionOf(EntityOf(ped), out); }
CVector PositionOf(CEntity* e) { return e ? e->GetPosition() : CVector(); }
CVector Unit2D(CVector v) {
  v.z = 0.0f;
  // A vertical or zero v has no length once flattened, and normalising it would divide by zero.
  if (v.MagnitudeSqr() > 0.0f) v.Normalise();
  return v;
}

bool AxesOf(CEntity* e, CVector* right, CVector* forward, CVector* up) {
  if (!e) return false;
  e->GetRight(*right);
  e->GetForward(*forward);
  *up = e->HasMatrix() ? e->GetMatrix().up : CVector(0.0f, 0.0f, 1.0f);
  return true;
}
bool MatrixOf(CEntity* e, CMatrix* out) {
  if (!e) return false;
  *out = e->GetMatrix();
  return true;
}
float Distance2D(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
float Distance3D(const CVector& a, const CVector& b) { return (a - b).Magnitude(); }
float Bearing(const CVector& forward, const CVector& right, const CVector& u) {
  float b = SafeAcos(DotProduct(forward, u));
  // The arccosine covers 0 to pi and is the same on both sides. For u straight to the left it
  // gives pi/2, and the negative dot with right turns that into 3 pi/2.
  if (DotProduct(right, u) < 0.0f) b = kTwoPi - b;
  return b;
}
bool PedFlag(CPed* ped, int32_t flag) {
  const PedConditionFacts* f = FactsOf(ped);
  return f && flag >= 0 && flag < PedConditionFacts::kFlagCount && f->PedFlags[flag] != 0;
}
int32_t FactionOf(CPed* ped) {
  const PedConditionFacts* f = FactsOf(ped);
  return f ? f->Faction : -1;
}
uint32_t NowMs() { return CFrameTimer::m_gameTimeMs; }
}  // namespace cond
