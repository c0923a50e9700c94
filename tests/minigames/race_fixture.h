/*
 * Sets up the world a race needs, creates the race as the current minigame and takes it all down
 * again. SetUp's order counts: the path manager has to exist before AddPath, and the race is made
 * last, over the finished course. Tests add the AI racers with SetUpRace, seat a ped with Kart and
 * reach a racer's state through RecordOf. The race and the ped service keep pointers to the
 * fixture's own peds, so TearDown lets go of them while the peds still exist.
 */
#pragma once
// A race on a straight course of five nodes 20 units apart along +x (ids
// 9, 1, 2, 1, 0), the player and three AI racers on the stack, ground
// under every point and clear sight everywhere.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/paths/path_manager.h"
#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/minigame_provider.h"
#include "minigames/sports/race.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/ped_stats.h"
#include "peds/player_ped.h"
#include "tests/vehicles/test_vehicle.h"
#include "vehicles/handling_manager.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

class RaceTest : public ::testing::Test {
 public:
  struct Node {
    float x, y;
    int32_t id;
  };

 protected:
  static constexpr int32_t kArcModel = 702;

  void SetUp() override {
    ResetAllGameState();
    CPools::Initialise();
    PathManager::Create();
    InstallMinigameMakers();
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
    oldArc_ = MI_Arc_1;
    // Makes the karts built below count as the arcade's model; TearDown restores the old index,
    // since it is a global.
    MI_Arc_1 = kArcModel;
    CFrameTimer::m_gameTimeMs = 100000;
    CFrameTimer::m_timeStep = 1.0f;
    // Captures nothing and reads its answer from a static flag, so a test can take the ground
    // away; SetUp sets the flag again for the next one. z and n may be null.
    RaceWorldProbes().ground = [](const CVector&, float, float* z, CVector* n) {
      if (z) *z = 0.0f;
      if (n) *n = CVector(0.0f, 0.0f, 1.0f);
      return groundEverywhere;
    };
    RaceWorldProbes().sightClear = [](const CVector&, const CVector&) { return true; };
    groundEverywhere = true;
    path_ = AddPath("course", {{0, 0, 9}, {20, 0, 1}, {40, 0, 2}, {60, 0, 1}, {80, 0, 0}});
    player_.facts.Faction = kPedTypePlayer1;
    PedServices().spawnedPlayer = &player_;
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameRace));
    race_ = CurrentRace();
    ASSERT_NE(race_, nullptr);
  }
  void TearDown() override {
    // Peds let go of their karts before these are deleted, or they would be left pointing at freed
    // memory.
    for (CPed* p : {static_cast<CPed*>(&player_), &ai_[0], &ai_[1], &ai_[2]}) {
      p->vehicle = nullptr;
      p->seated = 0;
    }
    for (CVehicle* v : vehicles_) delete v;
    vehicles_.clear();
    PedServices().spawnedPlayer = nullptr;
    ResetAllGameState();
    PathManager::Delete();
    MI_Arc_1 = oldArc_;
    CPools::ShutDown();
  }

  // A named path of the nodes, at height 0; its index.
  static int32_t AddPath(const char* name, std::initializer_list<Node> nodes) {
    return AddPath(name, std::vector<Node>(nodes));
  }
  static int32_t AddPath(const char* name, const std::vector<Node>& nodes) {
    PathManager* m = PathManager::Get();
    // The points carry no path name, so they must be added right after their own path. A refusal
    // midway gives -1 but leaves the points already added.
    if (!m->AddPlacementPath(3, ComputeNameHash(name), 1, 255)) return -1;
    for (const Node& n : nodes) {
      PathPoint pt;
      pt.position = CVector(n.x, n.y, 0.0f);
      pt.unid = n.id;
      if (!m->AddPlacementPoint(pt)) return -1;
    }
    return m->FindPathIndexByName(name);
  }

  // 21 nodes 50 units apart along +x.
  static int32_t LongCourse() {
    std::vector<Node> nodes;
    for (int32_t i = 0; i <= 20; ++i) nodes.push_back({50.0f * float(i), 0.0f, i});
    return AddPath("long", nodes);
  }
  // The race set up with the three AI racers, laps as given.
  void SetUpRace(int32_t laps) {
    ASSERT_TRUE(race_->SetupRace(path_, laps, 3, false));
    for (CPed& p : ai_) race_->AddRacer(&p);
  }
  // A kart (the arcade's type 10) seating the ped at `at`.
  TestVehicle* Kart(CPed& ped, const CVector& at) {
    auto* v = new TestVehicle(kVehicleKindCar, &record_);
    if (!v) return nullptr;
    // The fixture owns the kart and deletes it in TearDown; a test must not.
    vehicles_.push_back(v);
    v->modelIndex = kArcModel;
    v->SetPosition(at);
    v->SetStatus(kStatusPlayer);
    ped.vehicle = v;
    ped.seated = 1;
    ped.SetPosition(at);
    return v;
  }
  // The ped must already be a racer, since the result of FindRacer is dereferenced as it is.
  CRaceRacer& RecordOf(const CPed& p) { return *race_->FindRacer(&p); }

  static inline bool groundEverywhere = true;
  int32_t path_ = -1;
  CPlayerPed player_;
  CPed ai_[3];
  CRace* race_ = nullptr;
  HandlingRecord record_;
  std::vector<CVehicle*> vehicles_;
  int32_t oldArc_ = -1;
};
