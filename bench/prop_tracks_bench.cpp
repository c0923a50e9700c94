// A weapon swing's socket-path sweep: one frame of the swing's segment
// against the peds the ped service offers (16 of 24 nearby, six body spheres
// each) and the world's touched-object query over 25, 50 and 100 objects; beside it a
// plain loop of as many segment-to-sphere distances. Nothing is hit, so
// every frame does the same work. Then the player's prop-target search over
// 25, 50 and 100 prop-anims in the sectors round it, beside a plain scan of
// the same props' positions for the nearest one in front within reach.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "acttree/controller/collision_track.h"
#include "acttree/controller/weapon_collision_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "app/core/matrix.h"
#include "peds/ped_prop_target.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/ped_service.h"
#include "services/service_slot.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/region/world_provider.h"

namespace {

// Times two game queries, a weapon swing's sweep and the player's prop search, each against a
// plain loop over matching geometry. The sweep runs on a Scene of fixed positions, which ScenePeds
// and SceneWorld serve to the track through the service slots. The prop search needs pools, models
// and a world, which SetUpPropScene starts and TearDownPropScene takes down. Both queries swap
// shared services and put the former ones back, so setup and restore must stay paired around the
// timed loop.
constexpr int32_t kPeds = 24;
constexpr int32_t kObjects = 100;
constexpr int32_t kParts = 6;
constexpr float kPartRadius = 0.15f;
constexpr float kObjectRadius = 0.25f;

struct Sphere {
  CVector centre;
  float radius;
};

float Distance(const CVector& a, const CVector& b) {
  const CVector d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The swinging ped, its neighbours in a ring just out of reach and objects
// around them: positions fixed, so every run is the same.
struct Scene {
  CPhysical attacker;
  CPhysical peds[kPeds];
  std::vector<Sphere> objects;
  CVector to{0.6f, 0.6f, 1.0f};  // the socket's end this frame; it starts at the ped

  explicit Scene(int32_t objectCount) {
    attacker.SetPosition(CVector(0.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < kPeds; ++i) {
      // The 24 peds stand 15 degrees apart. Ped 3 is at 45 degrees, right in the swing's
      // direction, and even there the gap is about 0.75 (1.6 less the segment's horizontal reach
      // of 0.85), more than the 0.45 at which the plain loop counts a touch.
      const float a = 6.2831853f * static_cast<float>(i) / kPeds;
      peds[i].SetPosition(CVector(1.6f * std::cos(a), 1.6f * std::sin(a), 1.0f));
    }
    for (int32_t i = 0; i < objectCount; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(objectCount);
      // The radius depends on the index alone, from 2.0 for object 0 to 4.97 for object 99, so a
      // larger count adds objects farther out.
      const float r = 2.0f + 0.03f * static_cast<float>(i);
      objects.push_back({CVector(r * std::cos(a), r * std::sin(a), 1.0f), kObjectRadius});
    }
  }
  // Stacks a ped's spheres 0.2 apart in height: with the ped at z 1.0, part 0 is centred at 0.5
  // and part 5 at 1.5.
  CVector Part(int32_t ped, int32_t part) const {
    return peds[ped].GetPosition() + CVector(0.0f, 0.0f, 0.2f * static_cast<float>(part) - 0.5f);
  }
};

// The CPed pointers given out here are addresses of CPhysical objects, used as handles: they must
// come back through this service and not be read as peds. The scene pointer starts null and is not
// checked, so it must be set before the first call.
struct ScenePeds : PedService {
  Scene* scene = nullptr;
  CPed* Tag(int32_t i) { return reinterpret_cast<CPed*>(&scene->peds[i]); }
  CEntity* PedEntity(CPed* p) override {
    return p == reinterpret_cast<CPed*>(&scene->attacker) ? &scene->attacker
                                                          : reinterpret_cast<CPhysical*>(p);
  }
  // Fills the list in index order without looking at distance, so the caller's max decides how
  // many peds are swept: a max of 16 gives peds 0 to 15.
  bool NearbyPeds(CPed*, CPed** out, int32_t max, int32_t* count) override {
    int32_t n = 0;
    for (int32_t i = 0; i < kPeds && n < max; ++i) out[n++] = Tag(i);
    *count = n;
    return true;
  }
  bool BodyPartSphere(CPed* p, int32_t part, CVector* centre, float* radius) override {
    const auto* e = reinterpret_cast<CPhysical*>(p);
    // The index is the pointer's offset in the peds array, so p must be a handle made by Tag; the
    // attacker lies outside that array.
    const int32_t i = static_cast<int32_t>(e - scene->peds);
    *centre = scene->Part(i, part);
    *radius = kPartRadius;
    return true;
  }
};

struct SceneWorld : WorldService {
  Scene* scene = nullptr;
  int32_t TouchedObjects(const CVector& bone, const CVector& start, float radius, float, CEntity**,
                         int32_t) override {
    int32_t touched = 0;
    for (const Sphere& s : scene->objects)
      if (Distance(ClosestOnSegment(start, bone, s.centre), s.centre) < s.radius + radius)
        ++touched;
    // Without this the count would go unused and the compiler could drop the loop that is being
    // timed.
    benchmark::DoNotOptimize(touched);
    return 0;  // the scene's objects stand clear
  }
};

void BM_WeaponSwingSweep(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  ScenePeds peds;
  SceneWorld world;
  peds.scene = world.scene = &scene;
  // The former services are kept by reference to be put back below, because the replacements are
  // locals and must not stay in the slots after the return.
  PedService& oldPeds = ServiceSlot<PedService>::Get();
  WorldService& oldWorld = ServiceSlot<WorldService>::Get();
  ServiceSlot<PedService>::Set(&peds);
  ServiceSlot<WorldService>::Set(&world);
  {
    ActionContext context;
    context.Ped = reinterpret_cast<CPed*>(&scene.attacker);
    // The track and its context live in an inner scope, so they are destroyed while the scene's
    // services are still installed.
    WeaponCollisionTrack swing;
    swing.Start(&context);
    for (auto _ : state) {
      const bool hit = swing.SweepHits(scene.attacker.GetPosition(), scene.to, false, scene.to);
      benchmark::DoNotOptimize(hit);
    }
  }
  ServiceSlot<PedService>::Set(&oldPeds);
  ServiceSlot<WorldService>::Set(&oldWorld);
  // Counts one item per sphere or object: 16 * 6 + 25 = 121 for the smallest run. The plain loop
  // uses the same formula, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * (16 * kParts + state.range(0)));
}
BENCHMARK(BM_WeaponSwingSweep)->Arg(25)->Arg(50)->Arg(kObjects);

void BM_PlainSegmentSphereLoop(benchmark::State& state) {
  Scene scene(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    int32_t near = 0;
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t p = 0; p < kParts; ++p) {
        const CVector c = scene.Part(i, p);
        near += Distance(ClosestOnSegment(scene.attacker.GetPosition(), scene.to, c), c) <
                kPartRadius + 0.3f;
      }
    for (const Sphere& s : scene.objects)
      near += Distance(ClosestOnSegment(scene.attacker.GetPosition(), scene.to, s.centre),
                       s.centre) < s.radius + 0.3f;
    benchmark::DoNotOptimize(near);
  }
  state.SetItemsProcessed(state.iterations() * (16 * kParts + state.range(0)));
}
BENCHMARK(BM_PlainSegmentSphereLoop)->Arg(25)->Arg(50)->Arg(kObjects);

// --- The prop-target search ---------------------------------------------------------

constexpr int32_t kPropModel = 11103;
// Few props lie this close: of 100, props 0 to 3 do (prop 3 is at 1.44, prop 4 at 1.52); of 25,
// just prop 0.
constexpr float kPropReach = 1.5f;

// No prop plays anything: every one is usable.
struct QuietTrees : ActionTreeService {};

// The props stand on a spiral round the player, most out of reach or behind it.
CVector SpiralPoint(int32_t i, int32_t count) {
  // Three full turns whatever the count, with the radius going from 1.2 to just under 9.2, so more
  // props make the spiral denser, not wider.
  const float a = 6.2831853f * 3.0f * static_cast<float>(i) / static_cast<float>(count);
  const float r = 1.2f + 8.0f * static_cast<float>(i) / static_cast<float>(count);
  return CVector(r * std::cos(a), r * std::sin(a), 0.0f);
}

// The service slot and the props hold addresses of trees and controllerTag, so a scene must stay
// in place from setup to teardown.
struct PropScene {
  CPlayerPed* player = nullptr;
  std::vector<CPropAnim*> props;
  std::vector<CVector> points;
  int controllerTag = 0;
  WorldService* oldWorld = nullptr;
  ActionTreeService* oldTrees = nullptr;
  QuietTrees trees;
};

void SetUpPropScene(PropScene& scene, int32_t count) {
  // Static, so one provider serves the setup for each count.
  static WorldProvider world;
  scene.oldWorld = &ServiceSlot<WorldService>::Get();
  scene.oldTrees = &ServiceSlot<ActionTreeService>::Get();
  ServiceSlot<WorldService>::Set(&world);
  ServiceSlot<ActionTreeService>::Set(&scene.trees);
  plat::SetLogMuted(true);
  CPools::Initialise();
  CMatrixLinkList::Init();
  InitSafeReferences();
  CModelInfo::Initialise();
  CWorld::Initialise();
  CFrameTimer::m_timeStep = CFrameTimer::m_timeStepUnclamped = 1.0f;
  auto* col = new CColModel;
  col->SetBoundingBox(CVector(-0.4f, -0.4f, 0.0f), CVector(0.4f, 0.4f, 2.0f));
  col->boundingSphere.Set(1.0f, CVector(0.0f, 0.0f, 1.0f));
  // The model and its collision box are registered before any prop takes the model's index.
  CModelInfo::AddPAnimModel(kPropModel, "benchprop")->SetColModel(col, true);
  scene.player = new CPlayerPed;
  PedServices().spawnedPlayer = scene.player;
  for (int32_t i = 0; i < count; ++i) {
    auto* p = new CPropAnim(kPropModel, nullptr);
    // Stopping here keeps props and points equal in length, with no null among the props for the
    // teardown to meet.
    if (!p) break;
    p->SetModelIndexNoCreate(kPropModel);
    const CVector at = SpiralPoint(i, count);
    p->SetPositionXYZ(at.x, at.y, at.z);
    // The search asks only that a prop has a controller.
    p->controller = reinterpret_cast<ActionController*>(&scene.controllerTag);
    CWorld::Add(p);
    scene.props.push_back(p);
    scene.points.push_back(at);
  }
}

void TearDownPropScene(PropScene& scene) {
  for (CPropAnim* p : scene.props) {
    // The controller is really the address of an int, so it is cleared before Remove and the
    // destructor could use it as an ActionController.
    p->controller = nullptr;
    CWorld::Remove(p);
    delete p;
  }
  PedServices().spawnedPlayer = nullptr;
  delete scene.player;
  CWorld::ShutDown();
  CModelInfo::ShutDown();
  CPools::ShutDown();
  // The services go back last, so the shutdowns above still run against the ones the scene was set
  // up with.
  ServiceSlot<WorldService>::Set(scene.oldWorld);
  ServiceSlot<ActionTreeService>::Set(scene.oldTrees);
}

void BM_PlayerPropTargetSearch(benchmark::State& state) {
  PropScene scene;
  SetUpPropScene(scene, static_cast<int32_t>(state.range(0)));
  int64_t found = 0;
  for (auto _ : state) found += scene.player->UpdatePropTarget(kPropReach, 0.0f, false, false);
  benchmark::DoNotOptimize(found);
  // Uses the number of props made, which is below the argument if the setup stopped early.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.props.size()));
  TearDownPropScene(scene);
}
BENCHMARK(BM_PlayerPropTargetSearch)->Arg(25)->Arg(50)->Arg(kObjects);

void BM_PlainPropScan(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<CVector> points;
  for (int32_t i = 0; i < count; ++i) points.push_back(SpiralPoint(i, count));
  const CVector at(0.0f, 0.0f, 0.0f), forward(0.0f, 1.0f, 0.0f);
  for (auto _ : state) {
    // Starts from the search's own limit; chosen stays -1 when no point passes both the angle and
    // the reach test, and on equal distances the lower index wins.
    float best = kPropSearchStartDistance;
    int32_t chosen = -1;
    for (int32_t i = 0; i < count; ++i) {
      const CVector d = points[static_cast<size_t>(i)] - at;
      if (!IsWithinUseAngle(d, forward, kPropUseAngleDegrees, false)) continue;
      const float distance = d.Magnitude();
      if (distance <= kPropReach && distance < best) {
        best = distance;
        chosen = i;
      }
    }
    benchmark::DoNotOptimize(chosen);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainPropScan)->Arg(25)->Arg(50)->Arg(kObjects);

}  // namespace
