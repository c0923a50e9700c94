#pragma once
// A fresh world per test: pools, matrices, safe references, an empty model
// table and sector grid, and collision models given by hand (a box and a
// sphere per model index) through the entity layer's collision hooks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/region/world_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "world/collision/col_model.h"
#include "world/entities/building.h"
#include "world/entities/dummy.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/physical.h"
#include "world/entities/placeable.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

// Stand-in collision models: one record per model, known to the hooks by
// address.
struct TestColModel {
  ColModelBounds bounds;
  bool collides = true;
  CEntity* owner = nullptr;
};

inline std::map<const CColModel*, TestColModel>& TestColModels() {
  static std::map<const CColModel*, TestColModel> models;
  return models;
}

// The world's answers about collision models, read from the stand-ins.
struct TestColWorld : WorldService {
  bool ColModelBoundsOf(const CColModel* m, ColModelBounds& out) override {
    auto it = TestColModels().find(m);
    if (it == TestColModels().end()) return false;
    out = it->second.bounds;
    return true;
  }
  bool ColModelCollides(const CColModel* m) override {
    auto it = TestColModels().find(m);
    return it != TestColModels().end() && it->second.collides;
  }
  CEntity* ColModelEntity(const CColModel* m) override {
    auto it = TestColModels().find(m);
    return it == TestColModels().end() ? nullptr : it->second.owner;
  }
  void SetColModelEntity(CColModel* m, CEntity* e) override {
    auto it = TestColModels().find(m);
    if (it != TestColModels().end()) it->second.owner = e;
  }
  // The streaming core's questions get region streaming's own answers.
  void DeleteModelsFromSectors(uint32_t bytes, int32_t id, bool force) override {
    region_.DeleteModelsFromSectors(bytes, id, force);
  }
  void UpdateWorldStreaming() override { region_.UpdateWorldStreaming(); }
  void MeasurePlacementFile(const char* name, const uint8_t* bytes, uint32_t size) override {
    region_.MeasurePlacementFile(name, bytes, size);
  }

 private:
  WorldProvider region_;
};

// A test physical in the ped pool (type 3).
class TestPed : public CPhysical {
 public:
  TestPed() { SetType(kEntityTypePed); }
  static void* operator new(size_t size) noexcept {
    CPool* pool = CPools::GetPedPool();
    return pool && size <= static_cast<size_t>(pool->GetObjectSize()) ? pool->New() : nullptr;
  }
  static void operator delete(void* p) {
    if (p && CPools::GetPedPool()) CPools::GetPedPool()->Delete(p);
  }
  void Teleport(float x, float y, float z) override {
    CWorld::Remove(this);
    SetPositionXYZ(x, y, z);
    CWorld::Add(this);
  }
};

class WorldTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    plat::CSRand(1);
    plat::ClearRecordedCalls();
    CPools::Initialise();
    CMatrixLinkList::Init();
    InitSafeReferences();
    CModelInfo::Initialise();
    CWorld::Initialise();
    TestColModels().clear();
    SetQueryStamp(0);
    CFrameTimer::m_timeStep = 1.0f;
    CFrameTimer::m_timeStepUnclamped = 1.0f;
    CFrameTimer::m_frameCounter = 1;
    plat::ClearLog();
  }
  void TearDown() override {
    CWorld::ShutDown();
    CModelInfo::ShutDown();
    CPools::ShutDown();
    CMatrixLinkList::Init();
    TestColModels().clear();
    TempDataRootTest::TearDown();
  }

  // The subsystems the entities ask give their neutral answers; the
  // collision models are the test's own.
  ScopedService<AIService> aiNone_;
  ScopedService<AnimationService> animationNone_;
  ScopedService<CameraService> cameraNone_;
  ScopedService<PedService> pedsNone_;
  ScopedService<VehicleService> vehiclesNone_;
  ScopedService<RenderService> renderNone_;
  ScopedService<ActionTreeService> actionTreesNone_;
  ScopedService<StoryService> storyNone_;
  ScopedService<MinigameService> minigamesNone_;
  ScopedService<AudioService> audioNone_;
  ScopedService<GameplayService> gameplayNone_;
  ScopedService<HudService> hudNone_;
  ScopedService<WeaponService> weaponsNone_;
  ScopedService<ScriptService> scriptNone_;
  ScopedService<EffectService> effectsNone_;
  TestColWorld testColWorld_;
  ScopedService<WorldService> colWorldGuard_{&testColWorld_};

  // A simple model whose collision box spans min..max (the sphere encloses
  // it).
  int32_t AddModel(int32_t index, const CVector& min, const CVector& max) {
    CSimpleModelInfo* info =
        CModelInfo::AddSimpleModel(index, ("m" + std::to_string(index)).c_str());
    EXPECT_NE(info, nullptr);
    // A real model without parts: the collision tests never hit it.
    auto* key = new CColModel;
    key->SetBoundingBox(min, max);
    key->boundingSphere.Set(0.5f * (max - min).Magnitude(), 0.5f * (min + max));
    TestColModel& col = TestColModels()[key];
    col.bounds.boxMin = min;
    col.bounds.boxMax = max;
    col.bounds.sphereCentre = 0.5f * (min + max);
    col.bounds.sphereRadius = 0.5f * (max - min).Magnitude();
    info->SetColModel(key, true);
    return index;
  }
  // A model with a sphere of `radius` about the origin.
  int32_t AddSphereModel(int32_t index, float radius) {
    AddModel(index, CVector(-radius, -radius, -radius), CVector(radius, radius, radius));
    TestColModels()[CModelInfo::GetModelInfo(index)->colModel].bounds.sphereRadius = radius;
    return index;
  }

  static CBuilding* MakeBuilding(int32_t model, float x, float y) {
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(model);
    b->SetPositionXYZ(x, y, 0.0f);
    CWorld::Add(b);
    return b;
  }
  static CObject* MakeObject(int32_t model, const CVector& at) {
    auto* o = new CObject;
    o->SetModelIndexNoCreate(model);
    o->SetPositionXYZ(at.x, at.y, at.z);
    o->physFlagsA = 0;  // no gravity
    o->mass = o->turnMass = 1.0f;
    CWorld::Add(o);
    return o;
  }

  static int32_t Used(CPool* pool) { return pool->GetNoOfUsedSpaces(); }
};
