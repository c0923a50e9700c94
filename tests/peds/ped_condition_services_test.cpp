// The peds answer the conditions from their own records: entities of a
// kind, the pool in slot order, identity, water, the grapple link and the
// player's punishment points; and a vehicle-finding ped's condition uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "acttree/conditions/social_condition_hooks.h"
#include "gameplay/player_items.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/ped_stats.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/crand.h"
#include "render/objects/rw_objects.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/pickup_facts.h"
#include "tests/support/scoped_service.h"
#include "world/entities/building.h"
#include "world/entities/pools.h"
#include "world/models/model_indices.h"

namespace {
class PedConditionServicesTest : public ::testing::Test {
 protected:
  // Peds draw their salt from the shared random stream; later tests expect
  // the stream as they would find it without these peds.
  void SetUp() override {
    randomState_ = plat::CRandState();
    CPools::Initialise();
  }
  void TearDown() override {
    for (CPed* p : made) delete p;
    CPools::ShutDown();
    plat::CSRand(randomState_);
  }
  CPed* Make(uint8_t createdBy = kPedCreatedAmbient) {
    CPed* p = new CPed(-1, createdBy);
    if (p) made.push_back(p);
    return p;
  }
  std::vector<CPed*> made;
  uint32_t randomState_ = 0;
};

// A fallen ambient ped is deleted unless it is of the player's type.
TEST_F(PedConditionServicesTest, OnlyAnAmbientPedNotOfThePlayersTypeCountsAsAmbientNonPlayer) {
  CPed* a = Make();
  CPed* b = Make(kPedCreatedMission);
  CPed* c = Make();
  ASSERT_TRUE(a && b && c);
  c->facts.Faction = kPedTypePlayer1;
  PedProvider h;
  EXPECT_TRUE(h.IsAmbientNonPlayerPed(a->AsEntity()));
  EXPECT_FALSE(h.IsAmbientNonPlayerPed(b->AsEntity()));
  EXPECT_FALSE(h.IsAmbientNonPlayerPed(c->AsEntity()));
  EXPECT_FALSE(h.IsAmbientNonPlayerPed(nullptr));
}

// The fight crowd reads a live ped's cheering flag; no ped has a crowd voice yet.
TEST_F(PedConditionServicesTest, CrowdFactsReadTheCheeringFlagOfALivePed) {
  CPed* a = Make();
  ASSERT_TRUE(a);
  PedProvider h;
  PedCrowdFacts f;
  ASSERT_TRUE(h.CrowdFacts(a, &f));
  EXPECT_EQ(f.entity, a->AsEntity());
  EXPECT_FALSE(f.cheering);
  a->SetPedFlag(kPedFlagCheering, 1);
  ASSERT_TRUE(h.CrowdFacts(a, &f));
  EXPECT_TRUE(f.cheering);
  EXPECT_FALSE(f.crowdVoice);
  EXPECT_FALSE(h.CrowdFacts(nullptr, &f));
  EXPECT_FALSE(h.CrowdFacts(a, nullptr));
}

TEST_F(PedConditionServicesTest, RecordsAnswer) {
  CPed* a = Make();
  CPed* b = Make(kPedCreatedMission);
  ASSERT_TRUE(a && b);
  PedProvider h;
  a->SetTarget(b);
  a->focusEntity = b;
  EXPECT_EQ(h.EntityOfKind(a, 0), b->AsEntity());
  EXPECT_EQ(h.EntityOfKind(a, 2), b->AsEntity());
  EXPECT_EQ(h.EntityOfKind(a, 9), nullptr);
  EXPECT_EQ(h.PedOfKind(a, 0), b);
  EXPECT_EQ(h.PedOf(b->AsEntity()), b);
  uint8_t kind = 0;
  ASSERT_TRUE(h.CreatedBy(b, &kind));
  EXPECT_EQ(kind, kPedCreatedMission);
  EXPECT_TRUE(h.IsAmbient(a));
  EXPECT_FALSE(h.IsAmbient(b));

  // The pool in slot order; the grapple link both ways.
  ASSERT_GE(h.PedSlotCount(), 2);
  std::vector<CPed*> live;
  for (int32_t i = 0; i < h.PedSlotCount(); ++i)
    if (CPed* p = h.PedInSlot(i)) live.push_back(p);
  EXPECT_EQ(live, (std::vector<CPed*>{a, b}));
  EXPECT_EQ(h.PedInSlot(-1), nullptr);
  h.SetGrappleTarget(a, b);
  EXPECT_EQ(a->grapplePartner, b);
  EXPECT_EQ(a->facts.GrappleTarget, b->AsEntity());

  float z = 0.0f;
  int32_t type = 0;
  EXPECT_FALSE(h.PedLiquid(a, &z, &type));
  a->inWater = 1;
  a->waterLevel = 2.5f;
  ASSERT_TRUE(h.PedLiquid(a, &z, &type));
  EXPECT_FLOAT_EQ(z, 2.5f);
  EXPECT_EQ(type, 1);
  a->SetTarget(nullptr);
  a->focusEntity = nullptr;
  a->grapplePartner = nullptr;
  a->facts.GrappleTarget = nullptr;
}

// A deleted ped leaves no target or grapple link behind, so a new ped in
// its pool slot is never taken for it; and no ped grapples itself.
TEST_F(PedConditionServicesTest, LinksToADeletedPedGoAndAPedIsNotItsOwnPartner) {
  PedProvider h;
  CPed* a = Make();
  CPed* b = Make();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->target = b;
  h.SetGrappleTarget(a, b);
  made.erase(std::remove(made.begin(), made.end(), b), made.end());
  delete b;
  CPed* c = Make();  // takes the slot b left
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(a->grapplePartner, nullptr);
  EXPECT_EQ(a->facts.GrappleTarget, nullptr);

  h.SetGrappleTarget(a, a);
  EXPECT_EQ(a->grapplePartner, nullptr);
  EXPECT_EQ(a->facts.GrappleTarget, nullptr);
}

// The grapple tracks' kind lands in the ped's grapple-kind flag, which letting go clears.
TEST_F(PedConditionServicesTest, TheGrappleKindIsThePedsFlag) {
  PedProvider h;
  CPed* a = Make();
  ASSERT_NE(a, nullptr);
  h.SetGrappleKind(a, 3);
  EXPECT_EQ(a->GetPedFlag(kPedFlagGrappleKind), 3);
  h.SetGrappleKind(a, 255);
  EXPECT_EQ(a->GetPedFlag(kPedFlagGrappleKind), 255);
  a->DetachAll();
  EXPECT_EQ(a->GetPedFlag(kPedFlagGrappleKind), 0);
  h.SetGrappleKind(nullptr, 2);
}

TEST_F(PedConditionServicesTest, PlayerPunishmentPoints) {
  PedProvider peds;
  int32_t points = 0;
  SetInterimPlayerExists(false);
  EXPECT_FALSE(peds.PlayerPunishmentPoints(&points));
  SetInterimPlayerExists(true);
  FindPlayerPed()->punishmentPoints = 35;
  ASSERT_TRUE(peds.PlayerPunishmentPoints(&points));
  EXPECT_EQ(points, 35);
  SetInterimPlayerExists(false);
}

// Gifts: kinds 0-20 by the items' types and counts, 21 the teddy bear held, 22-24 money.
TEST_F(PedConditionServicesTest, ThePlayersGiftsComeFromItemsTheTeddyBearAndMoney) {
  struct ItemTypes : ActionTreeService {
    bool PickupModel(int32_t model, PickupModelFacts* out) override {
      out->itemType = model == 702 ? 2 : 9;  // the third item is flowers
      return true;
    }
    int32_t MaxCarried(int32_t) override { return 10; }
  } trees;
  ScopedService<ActionTreeService> guard(&trees);
  CPlayerItems::ClearItemCounts();
  CPlayerItems::SetItemRange(700, 709);
  PedProvider peds;
  SetInterimPlayerExists(false);
  EXPECT_FALSE(peds.PlayerHasGiftItem(22, 1));
  SetInterimPlayerExists(true);
  EXPECT_FALSE(peds.PlayerHasGiftItem(2, 1));
  EXPECT_FALSE(peds.PlayerHasItemOfType(2));
  CPlayerItems::SetItemCount(702, 2);
  EXPECT_TRUE(peds.PlayerHasItemOfType(2));
  EXPECT_TRUE(peds.PlayerHasGiftItem(2, 2));
  EXPECT_FALSE(peds.PlayerHasGiftItem(2, 3));
  EXPECT_FALSE(peds.PlayerHasGiftItem(3, 1));
  CPed* player = FindPlayerPed();
  const int32_t savedTeddy = MI_teddybear;
  MI_teddybear = 660;
  EXPECT_FALSE(peds.PlayerHasGiftItem(21, 1));
  player->heldWeapon = 660;
  EXPECT_TRUE(peds.PlayerHasGiftItem(21, 1));
  player->heldWeapon = -1;
  MI_teddybear = savedTeddy;
  player->money = 499;
  EXPECT_TRUE(peds.PlayerHasGiftItem(22, 0));
  EXPECT_FALSE(peds.PlayerHasGiftItem(23, 0));
  player->money = 500;
  EXPECT_TRUE(peds.PlayerHasGiftItem(23, 0));
  EXPECT_FALSE(peds.PlayerHasGiftItem(24, 0));
  EXPECT_FALSE(peds.PlayerHasGiftItem(25, 0));
  player->money = 0;
  ResetPlayerItemsState();
  SetInterimPlayerExists(false);
}

// Footsteps carry as far as the AI's player noise; silence carries nowhere.
TEST_F(PedConditionServicesTest, FootstepsCarryAsFarAsThePlayersNoise) {
  struct NoisyAI : AIService {
    float PlayerNoise() override { return noise; }
    float noise = 0.0f;
  } ai;
  ScopedService<AIService> guard(&ai);
  PedProvider peds;
  for (float noise : {0.0f, 0.4f, 2.5f}) {
    ai.noise = noise;
    float radius = -1.0f;
    ASSERT_TRUE(peds.FootstepNoiseRadius(&radius));
    EXPECT_EQ(radius, noise);
  }
  EXPECT_FALSE(peds.FootstepNoiseRadius(nullptr));
}

// The social record the conditions read is the AI's.
TEST_F(PedConditionServicesTest, SocialFactsComeFromTheAI) {
  static PedSocialFacts facts;
  struct SocialAI : AIService {
    PedSocialFacts* SocialFactsOf(CPed* p) override { return p ? &facts : nullptr; }
  } ai;
  ScopedService<AIService> guard(&ai);
  PedProvider peds;
  EXPECT_EQ(peds.SocialFacts(Make()), &facts);
  EXPECT_EQ(peds.SocialFacts(nullptr), nullptr);
}
}  // namespace

namespace {

// The statistic and player-state conditions hear the ped's statistics and
// the player slot's physical state.
TEST_F(PedConditionServicesTest, StatisticsAndThePlayersPhysicalStateAnswer) {
  CPed* a = Make();
  ASSERT_TRUE(a);
  PedProvider h;
  a->SetStat(4, 150);
  float v = 0.0f;
  ASSERT_TRUE(h.StatValue(a, 4, &v));
  EXPECT_FLOAT_EQ(v, 150.0f);
  ASSERT_TRUE(h.StatValue(a, 64, &v)) << "an index past the table reads 0";
  EXPECT_FLOAT_EQ(v, 0.0f);
  EXPECT_FALSE(h.StatValue(nullptr, 4, &v));

  CPlayerSlot::Clear();
  EXPECT_EQ(h.PlayerPhysicalState(), 0);
  for (uint8_t state : {1, 2}) {
    CPlayerSlot::Get().physicalState = state;
    EXPECT_EQ(h.PlayerPhysicalState(), state);
  }
  CPlayerSlot::Clear();
}

}  // namespace

namespace {

// The cameras' fade of the ped is its entity's draw alpha, kept to 0-255.
TEST_F(PedConditionServicesTest, TheCamerasFadeThePedThroughItsEntityAlpha) {
  CPed* a = Make();
  ASSERT_TRUE(a);
  RwMeshInstance* atomic = RwMeshInstance::Create();
  a->rwObject = atomic;
  PedProvider h;
  const struct {
    int32_t asked;
    uint8_t drawn;
  } cases[] = {{100, 100}, {300, 255}, {-5, 0}, {255, 255}};
  for (const auto& c : cases) {
    h.SetCameraPedAlpha(a->AsEntity(), c.asked);
    EXPECT_EQ(atomic->alpha, c.drawn) << c.asked;
  }
  h.SetCameraPedAlpha(nullptr, 10);
  a->rwObject = nullptr;
  RwMeshInstance::Destroy(atomic);
}

}  // namespace

// The board's sounds read the board flag, the ped's type and its body's motion; the travel
// across the facing gives a cosine of 0, a ped at rest keeps 1.
TEST_F(PedConditionServicesTest, SkateFactsReadTheBoardFlagAndTheBodysMotion) {
  CPed* a = Make();
  ASSERT_TRUE(a);
  PedProvider h;
  SkateSoundFacts f;
  ASSERT_TRUE(h.SkateFacts(a, f));
  EXPECT_FALSE(f.boardActive);
  EXPECT_FLOAT_EQ(f.speed2D, 0.0f);
  EXPECT_FLOAT_EQ(f.travelFacingCos, 1.0f);
  a->SetPedFlag(kPedFlagOnSkateboard, 1);
  a->facts.Faction = kPedTypePlayer1;
  a->SetHeading(0.0f);
  a->moveSpeed = CVector(0.03f, 0.0f, 0.5f);  // sideways; the fall is not counted
  a->turnSpeed = CVector(0.0f, 0.0f, -0.02f);
  ASSERT_TRUE(h.SkateFacts(a, f));
  EXPECT_TRUE(f.boardActive);
  EXPECT_EQ(f.pedType, kPedTypePlayer1);
  EXPECT_FLOAT_EQ(f.turnRate, -0.02f);
  EXPECT_FLOAT_EQ(f.speed2D, 0.03f);
  EXPECT_NEAR(f.travelFacingCos, 0.0f, 1e-6f);
  a->moveSpeed = CVector(0.0f, 0.04f, 0.0f);
  ASSERT_TRUE(h.SkateFacts(a, f));
  EXPECT_NEAR(f.travelFacingCos, 1.0f, 1e-6f);
  EXPECT_FALSE(h.SkateFacts(nullptr, f));
}

// Only a ped living in the ped pool is a valid ped: the speech and the world's pointer checks
// ask it.
TEST_F(PedConditionServicesTest, OnlyALivePedOfThePoolIsAValidPed) {
  CPed* pooled = Make();
  ASSERT_NE(pooled, nullptr);
  CPed standing(-1, kPedCreatedAmbient);
  CBuilding building;
  PedProvider h;
  EXPECT_TRUE(h.IsValidPed(pooled->AsEntity()));
  EXPECT_FALSE(h.IsValidPed(standing.AsEntity())) << "not in the pool";
  EXPECT_FALSE(h.IsValidPed(&building));
  EXPECT_FALSE(h.IsValidPed(nullptr));
  const CEntity* gone = pooled->AsEntity();
  made.clear();
  delete pooled;
  EXPECT_FALSE(h.IsValidPed(gone)) << "its slot freed";
}
