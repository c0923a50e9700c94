// The player's and the peds' answers about social exchanges, talking, the player's outfit,
// doors, rails and the ledge probe, on a real player in a world of hand-made boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "app/core/name_hash.h"
#include "peds/clothing_inventory.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/support/scoped_service.h"
#include "tests/world/entities/world_col_support.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"

namespace {

HashID Key(const char* name) { return ComputeNameHash(name); }

struct Minds : AIService {
  CEntity* partner = nullptr;
  const CPed* socialising = nullptr;
  bool sees = true;
  const CEntity* seen = nullptr;
  CEntity* SocialPartner(const CPed* ped) override {
    return ped == socialising ? partner : nullptr;
  }
  bool CanSee(CPed*, CEntity* other) override {
    seen = other;
    return sees;
  }
};

// Only the "Outside" socket exists, on any description.
struct Sockets : AnimationService {
  bool outside = true;
  bool DescriptionSocket(const AM_Model*, HashID key, PropSocket* out) override {
    if (!outside || key != ComputeNameHash("Outside")) return false;
    *out = PropSocket{};
    return true;
  }
};

constexpr int32_t kDoorModel = 71;
constexpr int32_t kWallModel = 31;

class PedProviderSocialTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    CClothingInventory::ResetState();
    CPlayerSlot::Clear();
    player = new CPlayerPed;
    ASSERT_NE(player, nullptr);
    PedServices().spawnedPlayer = player;
    player->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    other = new CPed(-1, kPedCreatedAmbient);
  }
  void TearDown() override {
    if (CPAnimModelInfo* info = DoorInfo()) info->amModel = nullptr;
    PedServices().spawnedPlayer = nullptr;
    delete other;
    delete player;
    CClothingInventory::ResetState();
    CPlayerSlot::Clear();
    WorldColTest::TearDown();
  }
  static CPAnimModelInfo* DoorInfo() {
    CBaseModelInfo* mi = CModelInfo::GetModelInfo(kDoorModel);
    return mi && mi->kind == kModelInfoPAnim ? static_cast<CPAnimModelInfo*>(mi) : nullptr;
  }
  void Wear(int32_t slot, const char* name, int8_t style, uint8_t flags = 0) {
    CClothingInventory::Get().worn[slot].Set(name, static_cast<uint8_t>(slot), style, 0, flags);
  }

  Minds minds;
  ScopedService<AIService> mindsGuard{&minds};
  Sockets sockets;
  ScopedService<AnimationService> socketsGuard{&sockets};
  PedProvider peds;
  CPlayerPed* player = nullptr;
  CPed* other = nullptr;
};

// A ped is in a social exchange while the AI names its partner.
TEST_F(PedProviderSocialTest, APedIsInASocialExchangeWhileItHasAPartner) {
  EXPECT_FALSE(peds.InSocialExchange(other));
  minds.socialising = other;
  minds.partner = player;
  EXPECT_TRUE(peds.InSocialExchange(other));
  EXPECT_FALSE(peds.InSocialExchange(player)) << "only the socialising ped";
  minds.partner = nullptr;
  EXPECT_FALSE(peds.InSocialExchange(other)) << "no partner, no exchange";
  EXPECT_FALSE(peds.InSocialExchange(nullptr));
}

// The player may talk to a ped it can see; without a player or a ped it may not.
TEST_F(PedProviderSocialTest, ThePlayerMayTalkOnlyToAPedItSees) {
  const struct {
    bool sees, ped, mayTalk;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    minds.sees = c.sees;
    minds.seen = nullptr;
    EXPECT_EQ(peds.PlayerMayTalkTo(c.ped ? other : nullptr), c.mayTalk) << c.sees << c.ped;
    if (c.ped) EXPECT_EQ(minds.seen, other->AsEntity());
  }
  // On the ground or in a grapple the player talks to no one, whatever it sees.
  minds.sees = true;
  ActionController& main = player->actionTree.controllers[0];
  for (const char* busy : {"OnGround", "Grapples"}) {
    ActionNodeBank node;
    node.SetName(Key(busy));
    main.CurrentNode = &node;
    EXPECT_FALSE(peds.PlayerMayTalkTo(other)) << busy;
    main.CurrentNode = nullptr;
  }
  ActionNodeBank idle;
  idle.SetName(Key("Idle"));
  main.CurrentNode = &idle;
  EXPECT_TRUE(peds.PlayerMayTalkTo(other)) << "standing idle";
  main.CurrentNode = nullptr;
  PedServices().spawnedPlayer = nullptr;
  EXPECT_FALSE(peds.PlayerMayTalkTo(other)) << "no player";
}

// The speech reads the four counted pieces' styles, the plain head, the tattoos, the torso's
// flags and the outfit's ruling style.
TEST_F(PedProviderSocialTest, TheOutfitForSpeechIsTheWornSet) {
  Wear(kClothingHead, "hair", -1);
  Wear(kClothingTorso, "SP_Vest", kClothingStylePrep, kClothingShortSleeve);
  Wear(kClothingLegs, "SP_Pants", kClothingStyleJock);
  Wear(kClothingFeet, "SP_Shoes", kClothingStylePrep);
  CClothingInventory::Get().tattooCount = 2;
  SpeechOutfitFacts f;
  ASSERT_TRUE(peds.PlayerOutfitForSpeech(&f));
  EXPECT_EQ(f.headStyle, -1);
  EXPECT_EQ(f.torsoStyle, kClothingStylePrep);
  EXPECT_EQ(f.legsStyle, kClothingStyleJock);
  EXPECT_EQ(f.feetStyle, kClothingStylePrep);
  EXPECT_TRUE(f.plainHead);
  EXPECT_EQ(f.tattoos, 2);
  EXPECT_EQ(f.torsoFlags, kClothingShortSleeve);
  EXPECT_EQ(f.dominantStyle, kClothingStylePrep);
  Wear(kClothingHead, "SP_Cap", kClothingStyleJock);
  ASSERT_TRUE(peds.PlayerOutfitForSpeech(&f));
  EXPECT_FALSE(f.plainHead) << "a hat";
  EXPECT_EQ(f.dominantStyle, kClothingStyleJock) << "a tie goes to the later style";
  EXPECT_FALSE(peds.PlayerOutfitForSpeech(nullptr));
}

// Only the two sock pieces on the player's feet make sock feet.
TEST_F(PedProviderSocialTest, ThePlayerWalksInSocksInTheTwoSockPieces) {
  const struct {
    const char* feet;
    bool socks;
  } cases[] = {{"SP_PJ_ft", true}, {"SP_Socks", true}, {"SP_Shoes", false}, {"none", false}};
  for (const auto& c : cases) {
    Wear(kClothingFeet, c.feet, -1);
    EXPECT_EQ(peds.PlayerInSockFeet(player), c.socks) << c.feet;
    EXPECT_FALSE(peds.PlayerInSockFeet(other)) << "not the player: " << c.feet;
  }
  EXPECT_FALSE(peds.PlayerInSockFeet(nullptr));
}

// The second-winter value lives in the player slot and goes with it.
TEST_F(PedProviderSocialTest, TheSecondWinterIsThePlayerSlotsValue) {
  EXPECT_EQ(peds.PlayerSecondWinter(), 0);
  CPlayerSlot::Get().secondWinter = 1;
  EXPECT_EQ(peds.PlayerSecondWinter(), 1);
  CPlayerSlot::Clear();
  EXPECT_EQ(peds.PlayerSecondWinter(), 0);
}

// The rail's attach frame becomes the player's world anchor.
TEST_F(PedProviderSocialTest, TheRailsAttachFrameIsThePlayersWorldAnchor) {
  CMatrix m;
  m.SetIdentity();
  m.position = CVector(3.0f, 4.0f, 5.0f);
  CMatrix anchor;
  EXPECT_FALSE(peds.WorldAnchor(player, &anchor));
  peds.SetPlayerAttachMatrix(m);
  ASSERT_TRUE(peds.WorldAnchor(player, &anchor));
  EXPECT_EQ(anchor.position.x, 3.0f);
  EXPECT_EQ(anchor.position.z, 5.0f);
  EXPECT_FALSE(peds.WorldAnchor(other, &anchor)) << "only the player";
}

// A door with an "Outside" socket becomes the player's used prop, targeted at that socket.
TEST_F(PedProviderSocialTest, ThePlayerUsesADoorThroughItsOutsideSocket) {
  CPAnimModelInfo* info = CModelInfo::AddPAnimModel(kDoorModel, "door_test");
  ASSERT_NE(info, nullptr);
  int32_t description = 0;
  info->amModel = reinterpret_cast<AM_Model*>(&description);
  for (bool outside : {false, true}) {
    sockets.outside = outside;
    auto* door = new CPropAnim(kDoorModel, nullptr);
    door->SetModelIndexNoCreate(kDoorModel);
    peds.PlayerUsesDoor(door);
    EXPECT_EQ(player->propInUse, outside ? door : nullptr) << outside;
    EXPECT_EQ(player->propTarget.Get(), outside ? door : nullptr) << outside;
    EXPECT_EQ(player->propTargetSocket, outside ? static_cast<int32_t>(Key("Outside")) : -1);
    player->propInUse = nullptr;
    player->propTarget.Set(nullptr);
    player->propTargetSocket = -1;
    delete door;
  }
  // While the player already plays the door's ped actions, a push changes nothing.
  ActionNodeBank using_;
  using_.SetName(Key("PedPropsActions"));
  player->actionTree.controllers[0].CurrentNode = &using_;
  auto* door = new CPropAnim(kDoorModel, nullptr);
  door->SetModelIndexNoCreate(kDoorModel);
  peds.PlayerUsesDoor(door);
  EXPECT_EQ(player->propInUse, nullptr);
  EXPECT_EQ(player->propTarget.Get(), nullptr);
  player->actionTree.controllers[0].CurrentNode = nullptr;
  delete door;
  peds.PlayerUsesDoor(nullptr);
  EXPECT_EQ(player->propInUse, nullptr);
}

struct LedgeCase {
  const char* what;
  float wallTop;
  float heading;
  uint8_t options[4];
  bool found;
};

// The probe sweeps down just ahead of the ped: a box's top within reach is a ledge facing the
// wall; the first option leaves boxes out; a wall behind or below reach is none.
TEST_F(PedProviderSocialTest, TheLedgeProbeFindsTheTopOfAWallAhead) {
  const LedgeCase cases[] = {
      {"a wall top at chest height", 1.2f, 0.0f, {0, 0, 0, 0}, true},
      {"a wall top above the head", 2.2f, 0.0f, {0, 1, 0, 0}, true},
      {"boxes left out", 1.2f, 0.0f, {1, 0, 0, 0}, false},
      {"the wall behind", 1.2f, 3.14159265f, {0, 0, 0, 0}, false},
      {"a wall top below reach", -1.0f, 0.0f, {0, 0, 0, 0}, false},
  };
  int32_t model = kWallModel;
  for (const LedgeCase& c : cases) {
    BoxModel(model, CVector(-2.0f, 0.3f, -2.0f), CVector(2.0f, 3.0f, c.wallTop));
    CBuilding* wall = Building(model++, CVector());
    player->SetHeadingNow(c.heading);
    CMatrix frame;
    ASSERT_EQ(peds.LedgeProbe(player, c.options, &frame), c.found) << c.what;
    if (c.found) {
      EXPECT_NEAR(frame.position.z, c.wallTop, 1e-3f) << c.what;
      EXPECT_NEAR(frame.position.y, 0.45f, 1e-3f) << c.what;
      EXPECT_NEAR(frame.up.z, 1.0f, 1e-4f) << c.what;
      EXPECT_NEAR(frame.forward.y, 1.0f, 1e-4f) << "faces the wall: " << c.what;
      EXPECT_NEAR(frame.right.x, 1.0f, 1e-4f) << c.what;
    }
    CWorld::Remove(wall);
    delete wall;
  }
  const uint8_t none[4] = {};
  CMatrix frame;
  EXPECT_FALSE(peds.LedgeProbe(player, none, &frame)) << "no wall";
  EXPECT_FALSE(peds.LedgeProbe(nullptr, none, &frame));
  EXPECT_FALSE(peds.LedgeProbe(player, nullptr, &frame));
}

// The grappling-hook condition climbs to the wall's top the probe finds and anchors the
// player there upright; a ledge higher than the condition asks is not taken.
TEST_F(PedProviderSocialTest, TheLedgeConditionAnchorsThePlayerAtTheWallTop) {
  ScopedService<PedService> pedsGuard(&peds);
  cond_test::EnsureRegistered();
  using cond_test::F;
  using cond_test::Words;
  BoxModel(kWallModel, CVector(-2.0f, 0.3f, -2.0f), CVector(2.0f, 3.0f, 1.2f));
  CBuilding* wall = Building(kWallModel, CVector());
  ActionContext c;
  c.Ped = player;
  const uint32_t kLess = 2;
  cond_test::Stored high("GrapplingHookAnchord", Words({F(1.0f), kLess, 0}));
  EXPECT_FALSE(high.Evaluate(&c)) << "the top is 1.2 up";
  CMatrix anchor;
  EXPECT_FALSE(peds.WorldAnchor(player, &anchor));
  cond_test::Stored reach("GrapplingHookAnchord", Words({F(1.5f), kLess, 0}));
  EXPECT_TRUE(reach.Evaluate(&c));
  ASSERT_TRUE(peds.WorldAnchor(player, &anchor));
  EXPECT_NEAR(anchor.position.z, 1.2f, 1e-3f);
  EXPECT_NEAR(anchor.position.y, 0.45f, 1e-3f);
  EXPECT_NEAR(anchor.up.z, 1.0f, 1e-4f);
  EXPECT_NEAR(anchor.forward.y, 1.0f, 1e-4f);
  CWorld::Remove(wall);
  delete wall;
}

}  // namespace
