/*
 * Checks that a ped holds animation groups through counted references, kept in four slots of its
 * own. The fixture loads a package of five groups and hangs it on the ped's model; the tests then
 * add, release, age, hit or delete, and compare the slot ids with the reference counts in the
 * package. The two must agree after each step, since a slot cleared without its reference would
 * keep the group held.
 */
#include <gtest/gtest.h>

#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/peds/hit_services.h"
#include "tests/support/anim_records.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"

namespace {

// Five groups in the package of the ped's model.
class PedAnimGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPools::Initialise();
    ResetAnimationState();
    AM_Manager::Initialise();
    package = LoadTestHierarchy("P", {"g0", "g1", "g2", "g3", "g4"});
    ASSERT_NE(package, nullptr);
    model.hierarchy = package;
    ped = new CPed(-1, kPedCreatedAmbient);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(ped->animModel, nullptr);
    ped->animModel->model = &model;
  }
  void TearDown() override {
    // The model is a member of the fixture, so the ped lets go of it first. The ped may already be
    // gone, as one test deletes it itself.
    if (ped) ped->animModel->model = nullptr;
    delete ped;
    ResetAnimationState();
    CPools::ShutDown();
  }
  uint32_t Refs(int32_t local) const { return package->groups[local].refCount; }
  static int32_t Id(int32_t local) { return local; }

  AM_Model model;
  ScopedProvider<PedService, PedProvider> peds_;
  NeutralHitServices neutral_;
  AM_Hierarchy* package = nullptr;
  CPed* ped = nullptr;
};

TEST_F(PedAnimGroupsTest, FourSlotsOneReferenceEach) {
  // The result is the slot taken, not the group's id; the two agree here only because the slots
  // fill in order.
  for (int32_t g = 0; g < 4; ++g) EXPECT_EQ(ped->AddAnimGroupRef(Id(g)), g);
  EXPECT_EQ(ped->AddAnimGroupRef(Id(1)), 1);   // already held: no second reference
  EXPECT_EQ(ped->AddAnimGroupRef(Id(4)), -1);  // a fifth is not added
  for (int32_t g = 0; g < 4; ++g) EXPECT_EQ(Refs(g), 1u) << g;
  EXPECT_EQ(Refs(4), 0u);
  EXPECT_FLOAT_EQ(ped->animGroupSlots[0].delay, 20.0f);
  ped->ReleaseAnimGroupRef(Id(2));
  EXPECT_EQ(Refs(2), 0u);
  EXPECT_EQ(ped->animGroupSlots[2].id, -1);
  // Group 4 lands in slot 2, the one just freed, which shows that a hole is used again.
  EXPECT_EQ(ped->AddAnimGroupRef(Id(4)), 2);
}

TEST_F(PedAnimGroupsTest, AgeingOutDropsTheReference) {
  ped->AddAnimGroupRef(Id(0));
  ped->AgeAnimGroups(990.0f);  // 19.8 s: still held
  EXPECT_EQ(Refs(0), 1u);
  // Time is counted in steps of a fiftieth of a second: 990 steps are 19.8 s and 20 more make 20.2
  // s, past the 20 s a slot starts with.
  ped->AgeAnimGroups(20.0f);
  EXPECT_EQ(Refs(0), 0u);
  EXPECT_EQ(ped->animGroupSlots[0].id, -1);
}

TEST_F(PedAnimGroupsTest, AHitAndTheEndOfThePedDropEveryReference) {
  ped->AddAnimGroupRef(Id(0));
  ped->AddAnimGroupRef(Id(1));
  PedHitArgs hit;
  hit.damage = 1.0f;
  EXPECT_TRUE(ped->ApplyDamage(hit));
  EXPECT_EQ(Refs(0), 0u);
  EXPECT_EQ(Refs(1), 0u);
  EXPECT_EQ(ped->animGroupSlots[0].id, -1);
  ped->AddAnimGroupRef(Id(3));
  delete ped;
  // Cleared so that TearDown does not delete the ped a second time.
  ped = nullptr;
  EXPECT_EQ(Refs(3), 0u);
}

}  // namespace

namespace {

// The animated models' hold on a group lands in the ped's own slots.
TEST_F(PedAnimGroupsTest, TheProvidersHoldTakesASlotOnlyOnce) {
  svc::Peds().HoldPedAnimGroup(ped, Id(3));
  svc::Peds().HoldPedAnimGroup(ped, Id(3));
  EXPECT_EQ(ped->animGroupSlots[0].id, Id(3));
  EXPECT_EQ(ped->animGroupSlots[1].id, -1);
  EXPECT_EQ(Refs(3), 1u);
  // Without a ped there is no slot to fill, so the group's count must stay at zero.
  svc::Peds().HoldPedAnimGroup(nullptr, Id(2));
  EXPECT_EQ(Refs(2), 0u);
}

}  // namespace
