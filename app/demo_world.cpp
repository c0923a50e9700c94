#include "app/demo_world.h"

#include <cmath>
#include <vector>

#include "app/core/file_mgr.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "world/collision/col_store.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/object.h"
#include "world/entities/world.h"
#include "world/loading/ipl_file.h"

namespace {
// Every instance of the file becomes an entity of one family.
template <class Entity>
class PlaceAll : public IplFileFormat::IplLoader,
                 public IplFileFormat::SectionLoader,
                 public IplFileFormat::ObjectInstanceLoader {
 public:
  SectionLoader* GetSectionLoader(uint32_t) override { return this; }
  ObjectInstanceLoader* GetInstanceLoader(uint32_t) override { return this; }
  void LoadInstance(const IplFileFormat::Instance& r) override {
    auto* e = new Entity;
    if (!e) return;
    e->placement.position = CVector(r.x, r.y, r.z);
    e->placement.heading = 2.0f * std::atan2(r.qz, r.qw);
    CWorld::Add(e);
  }
};

template <class Entity>
void PlaceFile(const char* name) {
  const int64_t size = FileGetSize(name);
  if (size < 0 || size > (1 << 20)) {
    plat::Log("demo world: no placement file \"%s\"", name);
    return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
  const int32_t got = FileLoadWhole(name, bytes.data(), static_cast<uint32_t>(bytes.size()), "r");
  if (got < 0) return;
  PlaceAll<Entity> loader;
  IplLoadContext context;
  context.wholeLoad = true;
  ReadBinaryIpl(loader, bytes.data(), static_cast<size_t>(got), context);
}

struct Mover {
  float x, y, z, heading;
  float vx, vy, spin;
};
// Drifting props without gravity: the last slows to rest and turns static.
constexpr Mover kMovers[] = {{-10.0f, -10.0f, 1.0f, 0.0f, 0.30f, 0.10f, 0.02f},
                             {48.0f, 3.0f, 1.0f, 1.0f, -0.05f, 0.25f, 0.0f},
                             {200.0f, -200.0f, 1.0f, 2.0f, 0.0f, -0.40f, 0.05f},
                             {-300.0f, 120.0f, 1.0f, 0.3f, 0.002f, 0.0f, 0.0f}};
}  // namespace

void PlaceDemoWorldEntities() {
  plat::RecordCall("PlaceDemoWorldEntities");
  PlaceFile<CBuilding>("Config\\Dat\\demo_yard.ipb");
  PlaceFile<CDummyObject>("Config\\Dat\\demo_props.ipb");
  for (const Mover& m : kMovers) {
    auto* o = new CObject;
    if (!o) return;
    o->SetPositionXYZ(m.x, m.y, m.z);
    o->SetOrientation(0.0f, 0.0f, m.heading);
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
