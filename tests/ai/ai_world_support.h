#pragma once
// A world with hand-made collision (a wall model) and real peds for the
// sight and stimulus tests; the AI's records and stimuli start and end
// empty.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "tests/world/entities/world_col_support.h"

class AiWorldTest : public WorldColTest {
 protected:
  static constexpr int32_t kWallModel = 32;
  static constexpr float kPi = 3.14159265f;

  void SetUp() override {
    WorldColTest::SetUp();
    ReleaseStimulusManager();
    // A wall across x: 1 thick, 10 long in y, 5 high.
    BoxModel(kWallModel, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 5));
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override {
    ReleaseStimulusManager();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    WorldColTest::TearDown();
  }
  // A ped at `at` facing `heading` (0 faces +y, pi/2 faces -x) with a 90
  // degree field of view and a sight range of 20.
  CPed* MakePed(const CVector& at, float heading, int32_t faction = 6) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    p->facts.Faction = faction;
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetHeading(heading);
    p->coneAngle = 90.0f * kPi / 180.0f;
    p->visionRange = 20.0f;
    peds_.push_back(p);
    return p;
  }
  std::vector<CPed*> peds_;
};
