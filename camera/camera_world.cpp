#include "camera/camera_world.h"

#include <cfloat>

#include "app/core/pad.h"
#include "camera/camera_manager.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/weapon_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/entities/sphere_probe.h"

namespace {

CameraCollisionQueries g_queries;

// The camera's sweeps and contacts look at buildings, vehicles and objects.
constexpr uint32_t kCameraLists = kWorldListBuildings | kWorldListVehicles | kWorldListObjects;

// The world's single ignored entity stands for the first of the list; the
// rest are checked on the results.
struct IgnoreScope {
  CEntity* saved;
  explicit IgnoreScope(const CameraIgnoreList& ignore) : saved(CWorld::ms_ignoredEntity) {
    CWorld::ms_ignoredEntity =
        ignore.count ? const_cast<CEntity*>(ignore.entities[0]) : CWorld::ms_ignoredEntity;
  }
  ~IgnoreScope() { CWorld::ms_ignoredEntity = saved; }
};

bool WorldSweep(const CVector& start, const CVector& end, float radius,
                const CameraIgnoreList& ignore, float* fraction) {
  IgnoreScope scope(ignore);
  CColContact contact;
  CEntity* hit = nullptr;
  if (!CWorld::TestSweptSphere(start, end, radius, contact, hit, kCameraLists, 0, 0)) return false;
  if (ignore.Has(hit)) return false;
  *fraction = contact.depth;
  return true;
}

int32_t WorldContacts(const CVector& centre, float radius, const CameraIgnoreList& ignore,
                      CameraContact* out, int32_t max, int32_t* entityContacts) {
  CColContact found[kCameraContactMax];
  CSphereProbe probe;
  probe.Set(centre, radius, static_cast<uint8_t>(kCameraLists), found, kCameraContactMax);
  const int32_t n = probe.Run();
  int32_t count = 0;
  for (int32_t i = 0; i < n && count < max; ++i) {
    if (ignore.Has(found[i].entity)) continue;
    CameraContact& c = out[count++];
    c.point = found[i].point;
    c.normal = found[i].normal;
    c.separation = radius - found[i].depth;
    c.model = found[i].entity ? found[i].entity->modelIndex : -1;
  }
  if (entityContacts) *entityContacts = 0;
  return count;
}

bool WorldLine(const CVector& start, const CVector& end, const CameraIgnoreList& ignore,
               CVector* hit) {
  IgnoreScope scope(ignore);
  CColContact contact;
  CEntity* entity = nullptr;
  if (!CWorld::FindFirstLineHit(start, end, contact, entity, kCameraLists, false, 0)) return false;
  if (ignore.Has(entity)) return false;
  if (hit) *hit = contact.point;
  return true;
}

}  // namespace

void SetCameraCollisionQueries(const CameraCollisionQueries& queries) { g_queries = queries; }
const CameraCollisionQueries& GetCameraCollisionQueries() { return g_queries; }

bool CameraSweepSphere(const CVector& start, const CVector& end, float radius,
                       const CameraIgnoreList& ignore, float* fraction) {
  float f = 1.0f;
  const bool hit = g_queries.sweepSphere ? g_queries.sweepSphere(start, end, radius, ignore, &f)
                                         : WorldSweep(start, end, radius, ignore, &f);
  if (!hit) return false;
  *fraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  return true;
}

int32_t CameraSphereContacts(const CVector& centre, float radius, const CameraIgnoreList& ignore,
                             CameraContact* out, int32_t max, int32_t* entityContacts) {
  if (max > kCameraContactMax) max = kCameraContactMax;
  int32_t second = 0;
  int32_t n = g_queries.sphereContacts
                  ? g_queries.sphereContacts(centre, radius, ignore, out, max, &second)
                  : WorldContacts(centre, radius, ignore, out, max, &second);
  if (n < 0) n = 0;
  if (n > max) n = max;
  if (second < 0) second = 0;
  if (second > n) second = n;
  if (entityContacts) *entityContacts = second;
  return n;
}

bool CameraLineHit(const CVector& start, const CVector& end, const CameraIgnoreList& ignore,
                   CVector* hit) {
  return g_queries.lineHit ? g_queries.lineHit(start, end, ignore, hit)
                           : WorldLine(start, end, ignore, hit);
}

bool ReadCameraPed(const CEntity* entity, CameraPedState* out) {
  *out = CameraPedState{};
  if (!entity || !entity->IsPed() || !svc::Peds().ReadCameraPedState(entity, *out)) return false;
  svc::Peds().ReadCameraPedBody(entity, *out);
  return true;
}

CEntity* CameraPlayer() { return svc::Peds().PlayerPedEntity(); }

void ClearCameraReticle() { svc::Weapons().SetReticle(false, -1, nullptr); }

void HideCameraCrosshair() { svc::Weapons().HideCrosshair(); }

bool CameraAreaIsExterior() { return svc::Shell().IsCurrentAreaExterior(); }

bool CameraTargetInputHeld() {
  return GetPadButtonValue(kCamInputTarget, GetPrimaryPadIndex()) != 0.0f;
}
