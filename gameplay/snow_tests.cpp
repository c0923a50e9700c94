/*
 * Decides whether ground counts as snow and tries a random spot near a ped as a place to go. A
 * probe straight down yields a surface number that is matched against a list, and the named
 * triggers are asked when the surface does not match. The two Find functions follow the same path:
 * sample a point, check the tether, check the straight walk, then test the ground. One call tests
 * one point, so false says nothing about the rest of the radius.
 */
#include "gameplay/snow_tests.h"

#include <cmath>

#include "gameplay/chapter_info.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/region/triggers.h"

namespace {
constexpr int32_t kSnowSurfaces[] = {2, 3, 4, 5, 27, 29};
constexpr const char* kSnowyPlaces[] = {"SCHOOL_BASKETBALL_COURT", "RICH_AREA_CORNER_COURTYARD"};
constexpr uint32_t kProbeFlags = 31;
constexpr float kTwoPi = 6.28318531f;

// The surface a vertical probe from above to below the point hits first; -1 for none.
int32_t ProbeSurface(const CVector& at, float above, float below, CPed* ped) {
  // The ignored entity is global to the world's probes, so the old value goes back right after
  // this one. Without the ped in it, a probe that starts above the ped could hit its body before
  // the ground.
  CEntity* const saved = CWorld::ms_ignoredEntity;
  CWorld::ms_ignoredEntity = ped ? svc::Peds().PedEntity(ped) : nullptr;
  CColContact contact;
  CEntity* hit = nullptr;
  // The start is a point but the end is a bare height: at z 10 with 2 above and 2 below, the line
  // runs from 12 down to 8.
  const bool found = CWorld::TestVerticalLine(CVector(at.x, at.y, at.z + above), at.z - below,
                                              contact, hit, kProbeFlags, nullptr);
  CWorld::ms_ignoredEntity = saved;
  return found ? contact.surfaceB : -1;
}

// The ped's position plus r towards a random heading, r up to the radius.
bool SamplePoint(CPed* ped, float radius, CVector* out) {
  CVector at;
  if (!svc::Peds().PedPosition(ped, at)) return false;
  // The distance is drawn evenly, not the area, so points gather towards the ped. A draw of 16384
  // with radius 10 gives about 5.
  const float r = static_cast<float>(plat::CRand()) / 32767.0f * radius;
  const float heading = static_cast<float>(plat::CRand()) / 32767.0f * kTwoPi;
  // The forward direction of a heading: -sin, cos.
  *out = CVector(at.x - std::sin(heading) * r, at.y + std::cos(heading) * r, at.z);
  return true;
}
}  // namespace

bool IsSnowSurface(int32_t surface) {
  for (int32_t s : kSnowSurfaces)
    if (s == surface) return true;
  return false;
}

bool IsInSnowyTrigger(const CVector& position) {
  for (const char* name : kSnowyPlaces) {
    const Trigger* t = GetTriggerByIndex(FindTriggerIndexByName(name));
    if (t && t->IsPointInside(position)) return true;
  }
  return false;
}

bool IsSnowAt(const CVector& position, CPed* ped) {
  return IsSnowSurface(ProbeSurface(position, 2.0f, 2.0f, ped));
}

bool IsSnowPossible() {
  WorldService& world = svc::World();
  return world.IsExteriorArea(world.CurrentArea()) &&
         CChapterInfo::GetSeason() == CChapterInfo::kWinter;
}

bool IsPedOnSnow(CPed* ped) {
  if (!ped || !IsSnowPossible()) return false;
  int32_t surface = -1;
  if (svc::Peds().SurfaceType(ped, &surface) && IsSnowSurface(surface)) return true;
  CVector at;
  return svc::Peds().PedPosition(ped, at) && IsInSnowyTrigger(at);
}

bool FindSnowNear(CPed* ped, float radius, CVector* out) {
  // SamplePoint stands last in this test so that no random numbers are drawn when snow is
  // impossible.
  if (!ped || !out || !IsSnowPossible() || !SamplePoint(ped, radius, out)) return false;
  if (!svc::AI().TetherContains(ped, *out)) return false;
  CVector from;
  if (!svc::Peds().PedPosition(ped, from) || !svc::AI().StraightWalkClear(ped, from, *out))
    return false;
  return IsSnowAt(*out, ped) || IsInSnowyTrigger(*out);
}

bool FindSurfaceNear(CPed* ped, int32_t surface, float radius, CVector* out,
                     bool needStraightPath) {
  if (!ped || !out || !SamplePoint(ped, radius, out)) return false;
  if (!svc::AI().TetherContains(ped, *out)) return false;
  if (needStraightPath) {
    CVector from;
    if (!svc::Peds().PedPosition(ped, from) || !svc::AI().StraightWalkClear(ped, from, *out))
      return false;
  }
  // The long probe allows for slopes, but the first surface from above counts, so a roof hides the
  // ground beneath it.
  return ProbeSurface(*out, 15.0f, 15.0f, ped) == surface;
}
