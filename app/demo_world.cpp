#include "app/demo_world.h"

#include <cmath>
#include <new>

#include "app/core/memory_heap.h"
#include "audio/audio_manager.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/object.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/entities/world_collision.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/streaming/streaming.h"

namespace {
struct Mover {
  float x, y, z, heading;
  float vx, vy, spin;
};
// Drifting props without gravity: the last slows to rest and turns static.
constexpr Mover kMovers[] = {{-10.0f, -10.0f, 1.0f, 0.0f, 0.30f, 0.10f, 0.02f},
                             {48.0f, 3.0f, 1.0f, 1.0f, -0.05f, 0.25f, 0.0f},
                             {200.0f, -200.0f, 1.0f, 2.0f, 0.0f, -0.40f, 0.05f},
                             {-300.0f, 120.0f, 1.0f, 0.3f, 0.002f, 0.0f, 0.0f}};

struct Place {
  float x, y, z, heading;
};

// A ground slab beside the walker's way out and balls dropped onto it: they
// fall, land through the drop sweep, stop and turn static, within earshot.
constexpr Place kGround = {270.0f, -40.0f, 0.0f, 0.0f};
constexpr Place kDrops[] = {
    {270.0f, -40.0f, 6.0f, 0.0f}, {272.0f, -41.0f, 9.0f, 0.7f}, {267.5f, -37.5f, 4.0f, 1.4f}};

// A dropped ball: lands dead on the ground (no bounce) and smashes a
// breakable object it falls on.
class DroppedBall : public CObject {
 public:
  void ProcessCollision(int32_t pass) override {
    const float speed = moveSpeed.Magnitude();
    CObject::ProcessCollision(pass);
    if ((physFlagsB & kPhysBResting) && speed > 0.05f) {
      // The landing thuds, louder the faster it came down.
      cSNDAudioManager::PlayImpactSFX(cSNDAudioManager::GetSoundId("DemoBounce"), GetPosition(), 0,
                                      0, speed > 0.2f ? 0 : 2);
      CEntity* near[8];
      int32_t count = 0;
      CWorld::FindEntitiesInRange(GetPosition(), 1.5f, false, &count, 8, near, kWorldListObjects);
      bool broke = false;
      for (int32_t i = 0; i < count; ++i)
        if (near[i] != this && near[i]->IsDestructible() && !near[i]->IsDestroyed())
          broke |= near[i]->ApplyDamage(1000.0f * mass * speed, this) && near[i]->IsDestroyed();
      if (broke) {  // nothing holds it up any more: fall on
        physFlagsB &= static_cast<uint8_t>(~kPhysBResting);
        moveSpeed = CVector(0.0f, 0.0f, -0.01f);
        return;
      }
    }
    if (physFlagsB & kPhysBResting) {
      moveSpeed = CVector();
      turnSpeed = CVector();
    }
  }
};

// A ball let go above a civilian's head: the first body part it touches
// takes the hit, and the ball comes to rest there.
class BallOnCivilian : public CObject {
 public:
  explicit BallOnCivilian(CPed* ped) : target_(ped) {}
  void ProcessCollision(int32_t pass) override {
    CObject::ProcessCollision(pass);
    if (!target_ || done_) return;
    for (int32_t i = 0; i < 6; ++i) {
      CSphere s;
      if (!svc::Peds().BodyPartSphere(target_, i, s)) continue;
      if ((s.centre - GetPosition()).Magnitude() > s.radius + kRadius) continue;
      const float speed = moveSpeed.Magnitude();
      const CVector at = GetPosition();
      const CVector down = moveSpeed;
      EntityDamage hit;
      hit.amount = static_cast<float>(static_cast<int32_t>(20.0f * mass * speed));
      hit.attacker = this;
      hit.hitPosition = &at;
      hit.hitDirection = &down;
      hit.bodyPart = i;
      target_->ApplyDamage(hit);
      done_ = true;
      moveSpeed = CVector();
      turnSpeed = CVector();
      physFlagsA = static_cast<uint8_t>(physFlagsA & ~kPhysAGravity);
      return;
    }
  }
  static constexpr float kRadius = 0.5f;

 private:
  CPed* target_;
  bool done_ = false;
};

template <typename T>
T* Parts(int32_t count) {
  T* p = static_cast<T*>(MemAllocate(sizeof(T) * static_cast<size_t>(count)));
  for (int32_t i = 0; p && i < count; ++i) new (p + i) T();
  return p;
}

// A collision model of one box or one sphere; null when none could be made.
CColModel* MakeDemoColModel(bool box, const CVector& min, const CVector& max) {
  auto* col = new CColModel;
  if (!col) return nullptr;
  col->data = new CColData;
  col->hasParts = 1;
  col->SetBoundingBox(min, max);
  col->boundingSphere.Set(0.5f * (max - min).Magnitude(), 0.5f * (min + max));
  if (box) {
    col->data->boxes = Parts<CColBox>(1);
    if (col->data->boxes) {
      col->data->boxes[0].Set(min, max);
      col->data->numBoxes = 1;
    }
  } else {
    col->data->spheres = Parts<CColSphere>(1);
    if (col->data->spheres) {
      col->data->spheres[0].Set(0.5f * (max.x - min.x), 0.5f * (min + max));
      col->data->numSpheres = 1;
    }
  }
  return col;
}

// A simple model at the highest free index with a collision model of one
// box or one sphere; -1 when none could be made.
int32_t AddDemoModel(const char* name, bool box, const CVector& min, const CVector& max) {
  int32_t index = CModelInfo::GetModelIndexByName(name);
  if (index >= 0) return index;
  for (index = kNumModelInfos - 1; index > 0 && CModelInfo::GetModelInfo(index); --index) {
  }
  CSimpleModelInfo* info = index > 0 ? CModelInfo::AddSimpleModel(index, name) : nullptr;
  CColModel* col = info ? MakeDemoColModel(box, min, max) : nullptr;
  if (!col) return -1;
  info->SetColModel(col, true);
  return index;
}

// Far blocks on the skyline, north of the yard and south-east past the
// tower: the world's big buildings, listed apart from the sectors and drawn
// by their far draw distance. Their model streams in when first in view.
constexpr Place kFarBlocks[] = {{-20.0f, 430.0f, 0.0f, 0.0f}, {333.0f, -190.0f, 0.0f, 0.5f}};

void PlaceDemoBigBuildings() {
  const int32_t model = CModelInfo::GetModelIndexByName("demo_far_block");
  CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  if (!info) return;
  if (!info->colModel) {
    CColModel* col = MakeDemoColModel(true, CVector(-30, -30, 0), CVector(30, 30, 60));
    if (!col) return;
    info->SetColModel(col, true);
  }
  // Each entity draws its seed from the shared random numbers: the stream is
  // put back after, so the rest of the demo draws what it drew without them.
  const uint32_t random = plat::CRandState();
  for (const Place& p : kFarBlocks) {
    auto* b = new CBuilding;
    if (!b) break;
    b->SetModelIndexNoCreate(model);
    b->SetPositionXYZ(p.x, p.y, p.z);
    b->SetOrientation(0.0f, 0.0f, p.heading);
    b->SetupAsBackground();
    CWorld::Add(b);
  }
  plat::CSRand(random);
}

// The demo's own models are built in memory, with no item in the streaming
// image: their entities carry the flag by which the streaming scene asks no
// model for them.
constexpr int32_t kEfNoModelRequests = 38;
// The demo owns its loose objects: the population's tidying never puts them to sleep as dummies.
void KeepFromTidying(CObject* o) { o->creatorKind = kObjectCreatorOther; }

void AddInMemory(CEntity* e) {
  e->SetFlag(kEfNoModelRequests, true);
  CWorld::Add(e);
}

void DropObjectsOnTheGround() {
  const int32_t ground =
      AddDemoModel("demo_ground", true, CVector(-30, -30, -1), CVector(30, 30, 0));
  const int32_t ball =
      AddDemoModel("demo_ball", false, CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
  if (ground < 0 || ball < 0) return;
  auto* slab = new CBuilding;
  if (!slab) return;
  slab->SetModelIndexNoCreate(ground);
  slab->SetPositionXYZ(kGround.x, kGround.y, kGround.z);
  AddInMemory(slab);
  // A crate under the second ball, breakable as the box's object data says.
  const int32_t crate =
      AddDemoModel("demo_crate", true, CVector(-0.6f, -0.6f, 0.0f), CVector(0.6f, 0.6f, 1.2f));
  const CBaseModelInfo* box = CModelInfo::GetModelInfo(CModelInfo::GetModelIndexByName("demo_box"));
  if (crate >= 0 && box) {
    CModelInfo::GetModelInfo(crate)->objectDataIndex = box->objectDataIndex;
    if (auto* o = new CObject(crate, false)) {
      o->SetPositionXYZ(kDrops[1].x, kDrops[1].y, kGround.z);
      KeepFromTidying(o);
      AddInMemory(o);
    }
  }
  for (const Place& p : kDrops) {
    auto* o = new DroppedBall;
    if (!o) return;
    o->SetModelIndexNoCreate(ball);
    o->SetPositionXYZ(p.x, p.y, p.z);
    o->SetOrientation(0.0f, 0.0f, p.heading);
    o->SetFlag(kEfCollidable, true);
    o->SetFlag(kEfRecordTouching, true);
    o->mass = o->turnMass = 5.0f;
    o->elasticity = 0.2f;
    o->moveSpeed = CVector(0.0f, 0.0f, -0.01f);  // let go: gravity takes over
    KeepFromTidying(o);
    AddInMemory(o);
  }
}
}  // namespace

int32_t MakeDemoBallModel(const char* name, float radius) {
  const CVector r(radius, radius, radius);
  return AddDemoModel(name, false, CVector() - r, r);
}

CEntity* MakeDemoGroundSlab(const char* name, float halfX, float halfY, uint8_t surface) {
  const int32_t model =
      AddDemoModel(name, true, CVector(-halfX, -halfY, -1.0f), CVector(halfX, halfY, 0.0f));
  auto* slab = model >= 0 ? new CBuilding : nullptr;
  if (!slab) return nullptr;
  CColModel* col = CModelInfo::GetModelInfo(model)->colModel;
  if (col && col->data && col->data->numBoxes > 0) col->data->boxes[0].surface = surface;
  slab->SetModelIndexNoCreate(model);
  return slab;
}

float DemoGroundBelow(const CVector& at) {
  bool found = false;
  const float ground = CWorld::GetGroundHeightBelow(at.x, at.y, at.z, &found, 0x1);
  return found ? ground : at.z - 1.0f;
}

void PlaceDemoGroundSlab(CEntity* slab, float x, float y, float z) {
  if (!slab) return;
  slab->SetPositionXYZ(x, y, z);
  AddInMemory(slab);
}

void RemoveDemoGroundSlab(CEntity*& slab) {
  if (!slab) return;
  CWorld::Remove(slab);
  delete static_cast<CBuilding*>(slab);
  slab = nullptr;
}

void DropBallOnCivilian() {
  CPed* ped = DemoCivilian(0);
  const int32_t ball = CModelInfo::GetModelIndexByName("demo_ball");
  if (!ped || ball < 0) return;
  // A small pad of ground under the civilian gives the ball its gravity.
  CEntity* slab = MakeDemoGroundSlab("demo_pad", 1.5f, 1.5f);
  if (!slab) return;
  PlaceDemoGroundSlab(slab, ped->GetPosition().x, ped->GetPosition().y, ped->GetPosition().z);
  auto* o = new BallOnCivilian(ped);
  if (!o) return;
  o->SetModelIndexNoCreate(ball);
  const CVector& at = ped->GetPosition();
  o->SetPositionXYZ(at.x, at.y, at.z + 4.0f);
  o->SetFlag(kEfCollidable, true);
  o->mass = o->turnMass = 5.0f;
  o->moveSpeed = CVector(0.0f, 0.0f, -0.01f);
  KeepFromTidying(o);
  AddInMemory(o);
}

void LoadDemoCarriedProps() {
  const int32_t ball = CModelInfo::GetModelIndexByName("demo_handball");
  if (ball < 0 || svc::Weapons().RequestWeaponModels(ball, 0)) return;
  CStreaming::LoadAllRequestedModels(false);
}

void PlaceDemoWorldEntities() {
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
    KeepFromTidying(o);
    CWorld::Add(o);
  }
  DropObjectsOnTheGround();
  PlaceDemoBigBuildings();
}
