/*
 * Exercises the groups that peds form around a point: how large a group may be, where its members
 * stand, who may join or leave, and how a member is walked to its place. The tests build groups
 * directly, put peds from the fixture into them and read the result from the group, from the
 * lookup by ped, or through the AI service. Groups are kept in a shared registry, so the fixture
 * empties it before and after each test, and it releases the groups before it deletes their peds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ai_provider.h"
#include "ai/population/ped_group.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "tests/ai/navigation/nav_mesh_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/points_of_interest.h"

namespace {

class PedGroupTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    ReleasePOIGroups();
    // A fixed seed makes random draws, such as the ring's random start, the same on each run.
    plat::CSRand(3);
  }
  void TearDown() override {
    ReleasePOIGroups();
    for (CPed* p : peds_) delete p;
    peds_.clear();
    NavMeshTest::TearDown();
  }
  // The fixture owns the ped. A test that deletes one itself must also take it out of peds_, or
  // TearDown deletes it again.
  CPed* Ped(const CVector& at = CVector(0, 0, 0)) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    p->SetPositionXYZ(at.x, at.y, at.z);
    peds_.push_back(p);
    return p;
  }
  std::vector<CPed*> peds_;
};

TEST_F(PedGroupTest, CapacityIsAtMostTenWithAStandPositionEach) {
  auto* g = new CPOIGroup(CVector(0, 0, 0), 0.5f, 12, 3, 0, 0.0f);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->capacity, 10);
  EXPECT_EQ(g->slotCount, 10u);
  EXPECT_EQ(g->standCount, 10);
  delete g;
}

TEST_F(PedGroupTest, FourMembersStandOnARingOf1Point3QuarterTurnsApart) {
  auto* g = new CPOIGroup(CVector(2, 3, 0), 0.25f, 4, 3, 0, 0.0f);
  ASSERT_EQ(g->standCount, 4);
  for (int32_t i = 0; i < 4; ++i) {
    const CVector& s = g->standPositions[i];
    EXPECT_NEAR(std::hypot(s.x - 2, s.y - 3), 1.3f, 1e-5f) << i;
    const float angle = std::atan2(s.y - 3, s.x - 2);
    // The remainder takes out whole turns, because atan2 answers within -pi..pi. Member 3 is
    // expected at 0.25 + 4.71 = 4.96 but reads as -1.32, exactly one turn less.
    EXPECT_NEAR(std::remainder(angle - 0.25f - i * 1.5707964f, 6.2831855f), 0.0f, 1e-5f) << i;
  }
  // With a start angle of 0 the ring starts somewhere at random, still round the centre.
  auto* r = new CPOIGroup(CVector(0, 0, 0), 0.0f, 4, 3, 0, 2.0f);
  EXPECT_NEAR(std::hypot(r->standPositions[0].x, r->standPositions[0].y), 2.0f, 1e-5f);
  delete g;
  delete r;
}

TEST_F(PedGroupTest, MembershipRules) {
  auto* g = new CPOIGroup(CVector(0, 0, 0), 1.0f, 3, 3, 0, 0.0f);
  auto* other = new CPOIGroup(CVector(9, 9, 0), 1.0f, 10, 3, 0, 0.0f);
  CPed* a = Ped();
  CPed* b = Ped();
  CPed* c = Ped();
  CPed* d = Ped();
  g->AddMember(a);
  g->AddMember(a);  // already in
  EXPECT_EQ(g->CountMembers(), 1);
  g->AddMember(b);
  g->AddMember(c);
  EXPECT_TRUE(g->IsFull());
  g->AddMember(d);  // full
  EXPECT_EQ(g->CountMembers(), 3);
  EXPECT_EQ(FindPedGroupOf(d), nullptr);
  // Moving to another group leaves the first.
  other->AddMember(b);
  EXPECT_EQ(g->CountMembers(), 2);
  EXPECT_EQ(FindPedGroupOf(b), other);
  // Slots (a, null, c): the member at index 1 is c.
  EXPECT_EQ(g->GetMember(1), c);
  EXPECT_EQ(g->GetSlot(1), nullptr);
  // A closed group is full with room left.
  g->RemoveMember(c);
  EXPECT_FALSE(g->IsFull());
  g->closed = 1;
  EXPECT_TRUE(g->IsFull());
  // A deleted ped leaves its slot.
  delete a;
  // The ped a was made first, so it is the front entry.
  peds_.erase(peds_.begin());
  // By now b has moved to the other group and c was removed, so a was the last one counted.
  EXPECT_EQ(g->CountMembers(), 0);
  // The group's faction is its first member's, else its own.
  EXPECT_EQ(g->GetFaction(), 3);
  delete g;
  EXPECT_EQ(FindPedGroupOf(c), nullptr);
  // b is still a member at this point, so the lookup after it shows that deleting a group ends the
  // membership.
  delete other;
  EXPECT_EQ(FindPedGroupOf(b), nullptr);
}

TEST_F(PedGroupTest, TheAIServiceAnswersForTheGroups) {
  ScopedProvider<AIService, AIProvider> ai;
  auto* g = new CPOIGroup(CVector(0, 0, 0), 1.0f, 4, 3, 0, 0.0f);
  CPed* a = Ped();
  CPed* b = Ped();
  CPed* loner = Ped();
  g->AddMember(a);
  g->AddMember(b);
  g->RemoveMember(a);
  EXPECT_TRUE(svc::AI().HasPedGroup(b));
  EXPECT_FALSE(svc::AI().HasPedGroup(loner));
  EXPECT_EQ(svc::AI().GroupMemberCount(b), 1);
  // This is the group's full size of 4, not its one member, so a caller that goes through the
  // slots must expect null, as in slot 0 after a has left.
  EXPECT_EQ(svc::AI().GroupSlotsInUse(b), 4);
  EXPECT_EQ(svc::AI().GroupMember(b, 0), nullptr);
  EXPECT_EQ(svc::AI().GroupMember(b, 1), b);
  EXPECT_EQ(svc::AI().CountPOIGroupMembers(g), 1);
  CStaticPOI poi;
  g->poi = &poi;
  svc::AI().ReleasePOIGroup(g, &poi);
  EXPECT_EQ(CountPOIGroups(), 0);
  EXPECT_FALSE(svc::AI().HasPedGroup(b));
}

TEST_F(PedGroupTest, AMemberWalksToItsPlaceThenFacesTheCentre) {
  // A start angle of a quarter turn and a radius of 1 put the first place at (0, 1), with the
  // centre towards -y.
  auto* g = new CPOIGroup(CVector(0, 0, 0), 1.5707964f, 4, 3, 0, 1.0f);
  CPed* far = Ped(CVector(5, 5, 0));
  g->AddMember(far);
  CVector stand, in;
  ASSERT_TRUE(g->GetStandPosition(far, stand, in));
  EXPECT_NEAR(stand.y, 1.0f, 1e-5f);
  EXPECT_NEAR(in.y, -1.0f, 1e-5f);
  EXPECT_TRUE(g->UpdateMember(far));
  EXPECT_FALSE(g->IsInPlace(far));
  EXPECT_GT(far->Requests()->IntentionSpeed, 0.0f);
  // Standing on its spot, facing in: in place, told to face the centre and stand.
  far->SetPositionXYZ(stand.x, stand.y, stand.z);
  far->SetHeading(3.14159265f);  // facing -y
  EXPECT_TRUE(g->UpdateMember(far));
  EXPECT_TRUE(g->IsInPlace(far));
  EXPECT_EQ(far->Requests()->IntentionSpeed, 0.0f);
  EXPECT_NEAR(far->Requests()->FaceDirection[1], -1.0f, 1e-5f);
  EXPECT_FALSE(g->UpdateMember(Ped()));
  delete g;
}

}  // namespace
