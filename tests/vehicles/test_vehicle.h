#pragma once
// A plain vehicle for the base's tests, and a fixture that makes vehicles and peds in the pools.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "peds/ped.h"
#include "services/story_service.h"
#include "vehicles/vehicle.h"
#include "world/entities/pools.h"

class TestVehicle : public CVehicle {
 public:
  TestVehicle(int32_t kind, HandlingRecord* record) : CVehicle(-1, kCreatedByAmbient) {
    vehicleKind = kind;
    handling = record;
    Initialise(this);
  }
  void RemoveReferencesTo(CEntity*) override {}
  void PlaceAt(float, float, float, float) override {}
  void ApplyAIControls(float, float, float) override {}
  bool riderForgotten = false;
  void OnLastOccupantGone() override { riderForgotten = true; }
};

// The bike handling record the bike tests start from: a fresh table, the bike's mass and its
// wheel travel.
inline HandlingRecord& SetUpTestBikeHandling() {
  ResetHandlingManager();
  HandlingRecord& h = *gHandlingManager.GetRecord(kFirstBikeHandlingId);
  h.mass = 100.0f;
  h.turnMass = 40.0f;
  h.wheelTravelUpper = 0.1f;
  h.wheelTravelLower = -0.1f;
  return h;
}

// A story whose cutscene the test switches on and off.
struct CutsceneStory : StoryService {
  bool running = false;
  bool CutsceneRunning() override { return running; }
};

class VehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    std::memset(static_cast<void*>(&record_), 0, sizeof(record_));
  }
  void TearDown() override {
    // Peds first: a bike deleted under an ambient rider takes the rider along.
    for (CPed* p : peds_) delete p;
    for (CVehicle* v : vehicles_) delete v;
    CPools::ShutDown();
  }
  TestVehicle* Make(int32_t kind) {
    auto* v = new TestVehicle(kind, &record_);
    if (v) vehicles_.push_back(v);
    return v;
  }
  CPed* Ped(uint8_t createdBy = 1) {
    CPed* p = new CPed(-1, createdBy);
    if (p) peds_.push_back(p);
    return p;
  }
  HandlingRecord record_;
  std::vector<CPed*> peds_;
  std::vector<CVehicle*> vehicles_;
};
