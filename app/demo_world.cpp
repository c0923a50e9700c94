#include "app/demo_world.h"

#include "platform/call_record.h"
#include "world/collision/col_store.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/object.h"
#include "world/entities/world.h"

namespace {
struct Place {
  float x, y, z, heading;
};
constexpr Place kBuildings[] = {{-120.0f, 40.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.5f},
                                {310.0f, -75.0f, 2.0f, 1.5f}, {-860.0f, 880.0f, 0.0f, 3.0f}};
constexpr Place kDummies[] = {{25.0f, 25.0f, 0.0f, 0.0f}, {-50.0f, 75.0f, 1.0f, 2.0f},
                              {600.0f, 600.0f, 0.0f, 1.0f}};
struct Mover {
  Place at;
  float vx, vy, spin;
};
// Drifting props without gravity: the last slows to rest and turns static.
constexpr Mover kMovers[] = {{{-10.0f, -10.0f, 1.0f, 0.0f}, 0.30f, 0.10f, 0.02f},
                             {{48.0f, 3.0f, 1.0f, 1.0f}, -0.05f, 0.25f, 0.0f},
                             {{200.0f, -200.0f, 1.0f, 2.0f}, 0.0f, -0.40f, 0.05f},
                             {{-300.0f, 120.0f, 1.0f, 0.3f}, 0.002f, 0.0f, 0.0f}};
}  // namespace

void PlaceDemoWorldEntities() {
  plat::RecordCall("PlaceDemoWorldEntities");
  for (const Place& p : kBuildings) {
    auto* b = new CBuilding;
    if (!b) return;
    b->placement.position = CVector(p.x, p.y, p.z);
    b->placement.heading = p.heading;
    CWorld::Add(b);
  }
  for (const Place& p : kDummies) {
    auto* d = new CDummyObject;
    if (!d) return;
    d->placement.position = CVector(p.x, p.y, p.z);
    d->placement.heading = p.heading;
    CWorld::Add(d);
  }
  for (const Mover& m : kMovers) {
    auto* o = new CObject;
    if (!o) return;
    o->SetPositionXYZ(m.at.x, m.at.y, m.at.z);
    o->SetOrientation(0.0f, 0.0f, m.at.heading);
    o->physFlagsA = 0;
    o->mass = o->turnMass = 1.0f;
    o->airResistance = m.vx == 0.002f ? 0.9f : 0.0f;
    o->moveSpeed = CVector(m.vx, m.vy, 0.0f);
    o->turnSpeed = CVector(0.0f, 0.0f, m.spin);
    CWorld::Add(o);
  }
  // The placement files would grow the collision slots' rectangles; the demo's
  // fixed buildings stand in for them: the yard round the origin and the shed.
  CColStore::IncludeRect(CColStore::FindColSlot("demo_yard"), CRect(-20.0f, 20.0f, 20.0f, -20.0f));
  CColStore::IncludeRect(CColStore::FindColSlot("demo_far"), CRect(307.0f, -73.0f, 313.0f, -77.0f));
}
