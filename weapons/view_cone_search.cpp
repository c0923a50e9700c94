/*
 * Picks one ped or vehicle for a seeking entity by scoring pool entries on flat distance and on
 * the angle off its heading. The order of calls is fixed: Start clears the shared state and
 * records the seeker's position and heading, Test runs once per candidate and keeps the highest
 * score, Best gives the winner or null. The two finders walk a pool and apply the filters Test
 * lacks, such as sight, water and occupancy.
 */
#include "weapons/view_cone_search.h"

#include <cmath>

#include "app/core/general_maths.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "weapons/targeting_system.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"

namespace {

struct SearchState {
  CVector origin;
  float heading = 0.0f;
  float maxDistance = 0.0f;
  CEntity* seeker = nullptr;
  float bestScore = -10000.0f;
  CEntity* best = nullptr;
  bool heightCheck = false;
  bool allowBehind = false;
};
SearchState g_search;

float WrapPi(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace

void ViewConeSearch::Start(CEntity* seeker, float maxDistance, bool heightCheck, bool allowBehind) {
  g_search = SearchState{};
  if (!seeker) return;
  g_search.origin = seeker->GetPosition();
  CVector forward;
  seeker->GetForward(forward);
  g_search.heading = AngleOfXY(forward.x, forward.y);
  g_search.maxDistance = maxDistance;
  g_search.seeker = seeker;
  g_search.heightCheck = heightCheck;
  g_search.allowBehind = allowBehind;
}

void ViewConeSearch::Test(CEntity* c) {
  if (!c || c->GetFlag(kEfIgnoredByTargetSystem)) return;
  if (c->IsPed() && svc::Peds().IsPedDead(c)) return;
  const CVector d = c->GetPosition() - g_search.origin;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y);
  if (distance > g_search.maxDistance) return;
  if (g_search.heightCheck && std::fabs(d.z) > kHeightTolerance) return;
  // Two wrapped angles can still differ by nearly a full turn, hence the outer wrap: 170 and -170
  // degrees differ by 340, which wraps to -20 and counts as 20.
  const float delta = std::fabs(WrapPi(WrapPi(g_search.heading) - WrapPi(AngleOfXY(d.x, d.y))));
  const float r = delta / kConeHalfWidth;
  // Without allowBehind the limit is 180 - 70 = 110 degrees off the heading, even within
  // kCloseRange; only the 160-degree limit below gives way to closeness.
  if (!g_search.allowBehind && delta > kPi - kBehindLimit) return;
  if (r > 1.0f && !(distance < kCloseRange)) return;
  // Both terms are penalties: 10 units straight ahead scores -1, while 2 units away at 80 degrees
  // scores -0.2 - 2.25 = -2.45 and loses.
  const float score = -0.1f * distance - 0.9f * 5.0f * r;
  if (score > g_search.bestScore) {
    g_search.bestScore = score;
    g_search.best = c;
  }
}

CEntity* ViewConeSearch::Best() { return g_search.best; }

CEntity* FindBestVisiblePed(CPed* seeker, float maxDistance) {
  auto* self = reinterpret_cast<CEntity*>(seeker);
  ViewConeSearch::Start(self, maxDistance, false, false);
  CPool* pool = CPools::GetPedPool();
  if (!pool || !seeker) return nullptr;
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
    if (pool->IsFreeSlot(i)) continue;
    auto* ped = static_cast<CEntity*>(pool->GetAt(i));
    if (!ped || ped == self || svc::Peds().IsPedDead(ped)) continue;
    if (!svc::AI().CanSee(seeker, ped)) continue;
    ViewConeSearch::Test(ped);
  }
  return ViewConeSearch::Best();
}

CEntity* FindNearestVehicle(CEntity* seeker, float maxDistance, int32_t kind, bool emptyOnly,
                            bool allowBehind) {
  ViewConeSearch::Start(seeker, maxDistance, true, allowBehind);
  CPool* pool = CPools::GetVehiclePool();
  if (!pool || !seeker) return nullptr;
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
    if (pool->IsFreeSlot(i)) continue;
    auto* v = static_cast<CEntity*>(pool->GetAt(i));
    if (!v || svc::Vehicles().InWater(v)) continue;
    if (kind != -1 && static_cast<int32_t>(v->IsBike()) != kind) continue;
    if (emptyOnly && svc::Vehicles().HasOccupant(v)) continue;
    ViewConeSearch::Test(v);
  }
  return ViewConeSearch::Best();
}
