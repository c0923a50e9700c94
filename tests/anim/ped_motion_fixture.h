#pragma once
// A ped's motion state over a two-joint instance with its controller, the
// manager's pools made; no entity. Motion tests derive from it.
#include <gtest/gtest.h>

#include "anim/am_manager.h"
#include "anim/am_motion_controller.h"
#include "anim/am_ped_motion.h"

struct PedMotionFixture : testing::Test {
  AM_Hierarchy* h = nullptr;
  AM_Model* model = nullptr;
  AM_RenObj r;
  AM_PedMotion ped;
  MotionController* c = nullptr;
  void SetUp() override {
    ResetAnimationState();
    AM_Manager::Initialise();
    h = AM_Manager::TakeHierarchy();
    h->jointCount = 2;
    model = AM_Manager::TakeModel();
    model->hierarchy = h;
    ASSERT_EQ(AM_Manager::CreateRenObj(&r, -1, model, false, false), 0);
    c = new MotionController;
    ASSERT_NE(c, nullptr);
    ped.instance = &r;
    ped.controller = c;
    c->SetOwner(&r, &ped);
  }
  void TearDown() override {
    delete c;
    AM_Manager::ReleaseRenObj(&r, false);
    ResetAnimationState();
  }
};
