// A visit to the walk-in shop as its frame steps run it: the display objects
// on the shelves, the store camera, the pad's browsing, the clerk's
// conversation nodes, the callbacks and the way back out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/controller/shop_tracks.h"
#include "app/core/user_input.h"
#include "gameplay/shops.h"
#include "services/action_tree_service.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/object.h"
#include "world/models/model_info.h"

namespace {

constexpr int32_t kGoods = 40;

// Counts takes and releases and keeps the focus targets in order, so a test can tell a camera
// taken once from one taken again on a later frame.
struct TestCamera : CameraService {
  int32_t taken = 0, released = 0;
  std::vector<CEntity*> focused;
  CVector eye;
  void TakeStoreCamera(const CVector& e, float, float) override {
    ++taken;
    eye = e;
  }
  void FocusStoreCamera(CEntity* target, bool) override { focused.push_back(target); }
  void ReleaseStoreCamera() override { ++released; }
};

struct TestScript : ScriptService {
  std::vector<std::pair<int32_t, int32_t>> calls;
  int32_t released = 0;
  void CallShopCallback(int32_t slot, int32_t model) override { calls.push_back({slot, model}); }
  void ReleaseShopCallbacks() override { ++released; }
};

struct TestStory : StoryService {
  std::vector<std::string> paths;
  bool StartConversation(const char*, const char* path, CPed* const*, int32_t) override {
    paths.push_back(path);
    return true;
  }
};

// The same limit of 99 for any model keeps carrying room from blocking the single-unit purchases
// made here.
struct TestTrees : ActionTreeService {
  int32_t MaxCarried(int32_t) override { return 99; }
};

struct TestPeds : PedService {
  int32_t money = 0;
  // The comma stores the balance and then yields true, so in these tests a player is always
  // present, even with no money.
  bool PlayerMoney(int32_t* m) override { return (*m = money, true); }
  // Tests the balance before touching it, so a refused payment leaves the money as it was.
  bool SpendPlayerMoney(int32_t amount) override {
    if (money < amount) return false;
    money -= amount;
    return true;
  }
};

class ShopVisitTest : public WorldTest {
 protected:
  TestCamera camera_;
  TestScript script_;
  TestStory story_;
  TestPeds peds_;
  TestTrees trees_;
  // Each guard holds a pointer to a fake declared above it. Members are destroyed in reverse
  // order, so the guards go while their fakes still exist; keep the fakes first.
  ScopedService<ActionTreeService> treesGuard_{&trees_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<ScriptService> scriptGuard_{&script_};
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<PedService> pedsGuard_{&peds_};

  // The base set-up comes first because the model is added to the world it prepares. The manager's
  // state is static, so it is cleared before the tree, node names and camera position are set.
  void SetUp() override {
    WorldTest::SetUp();
    CShopManager::ResetState();
    AddModel(kGoods, CVector(-0.2f, -0.2f, 0.0f), CVector(0.2f, 0.2f, 0.4f));
    const char* const nodes[kShopNodeCount] = {"Shop", "Bye", "Buy", "Broke", "Full", "Gone"};
    CShopManager::SetConversationTree("ShopTree", nodes);
    CShopManager::SetCameraPosition(CVector(1, 2, 3));
  }
  // Ends the shop while the fake services are still in place, since the guards last until the
  // fixture is destroyed. Control is handed back by hand because a test that stops while browsing
  // would leave the static flag at 0 for the next one.
  void TearDown() override {
    CShopManager::End();
    CShopManager::ResetState();
    UserInputManager::SetShopControl(true);
    WorldTest::TearDown();
  }
};

TEST_F(ShopVisitTest, EveryItemGetsADisplayObjectThatGoesWithTheShop) {
  // After the shelf, model, position and heading in degrees come stock, price and quantity: here 2
  // in stock at a price of 10, sold singly.
  ASSERT_TRUE(CShopManager::AddItem(0, kGoods, CVector(4, 5, 1), 180.0f, 2, 10, 1));
  ASSERT_TRUE(CShopManager::AddItem(1, kGoods, CVector(6, 5, 1), 90.0f, 2, 10, 1));
  EXPECT_EQ(CShopManager::DisplayObject(0), nullptr);  // none before the shop starts
  CShopManager::Start(kShopMoney);
  CEntity* first = CShopManager::DisplayObject(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(CShopManager::DisplayObject(1), nullptr);
  EXPECT_FLOAT_EQ(first->GetPosition().x, 4.0f);
  // Degrees go in and radians come out: 180 less 90 is 90 degrees, or 1.5707964.
  EXPECT_NEAR(first->GetHeading(), 1.5707964f, 1e-4f);  // its heading less a quarter turn
  EXPECT_FALSE(first->GetFlag(kEfUsesCollision));
  EXPECT_EQ(CPools::GetObjectPool()->GetNoOfUsedSpaces(), 2);
  CShopManager::End();
  // Ending the shop must return both objects to the pool, release the script callbacks once and
  // empty the item list.
  EXPECT_EQ(CPools::GetObjectPool()->GetNoOfUsedSpaces(), 0);
  EXPECT_EQ(script_.released, 1);
  EXPECT_EQ(CShopManager::ItemCount(), 0);
}

TEST_F(ShopVisitTest, BrowsingTakesTheStoreCameraAndLeavingGivesEverythingBack) {
  ASSERT_TRUE(CShopManager::AddItem(0, kGoods, CVector(4, 5, 1), 90.0f, 2, 10, 1));
  CShopManager::Start(kShopMoney);
  // Setting the state is followed by an Update, and the camera, focus, control flag and money
  // display are checked after that frame step.
  CShopManager::SetState(kShopBrowsing);
  CShopManager::Update();
  EXPECT_EQ(camera_.taken, 1);
  EXPECT_FLOAT_EQ(camera_.eye.z, 3.0f);
  ASSERT_EQ(camera_.focused.size(), 1u);
  EXPECT_EQ(camera_.focused[0], CShopManager::DisplayObject(0));
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlShop], 0);
  EXPECT_TRUE(CShopManager::MoneyDisplayFlag());

  // The selected item turns while it is browsed.
  CEntity* shown = CShopManager::DisplayObject(0);
  const float before = shown->GetHeading();
  CShopManager::Update();
  CShopManager::Update();
  // Two more frames turn the object but must not take the camera a second time.
  EXPECT_EQ(camera_.taken, 1);
  EXPECT_NE(shown->GetHeading(), before);

  CShopManager::SetState(kShopLeaving);
  CShopManager::Update();
  // One Update carries the shop from leaving to off. The display object outlives this, as its
  // heading is still read below; it goes with End.
  EXPECT_EQ(CShopManager::GetState(), kShopOff);
  EXPECT_EQ(camera_.released, 1);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlShop], 1);
  EXPECT_FALSE(CShopManager::MoneyDisplayFlag());
  // The item was added at 90 degrees, and less the quarter turn that is 0.
  EXPECT_NEAR(shown->GetHeading(), 0.0f, 1e-5f);  // back to its start angle
  ASSERT_EQ(script_.calls.size(), 1u);
  EXPECT_EQ(script_.calls[0].first, kShopStopShoppingCallback);
}

TEST_F(ShopVisitTest, APurchaseCallsTheItemsCallbackWithItsModel) {
  peds_.money = 25;
  ASSERT_TRUE(CShopManager::AddItem(0, kGoods, CVector(), 90.0f, 1, 20, 1));
  ASSERT_TRUE(CShopManager::AddItem(0, kGoods, CVector(), 90.0f, 1, 20, 1));
  CShopManager::Start(kShopMoney);
  // Moves to the second item, so the callback's slot must be 1 rather than 0. The price of 20
  // leaves 5 of the 25.
  CShopManager::MoveDown();
  ASSERT_TRUE(CShopManager::Purchase());
  ASSERT_EQ(script_.calls.size(), 1u);
  EXPECT_EQ(script_.calls[0], std::make_pair(1, kGoods));
  EXPECT_EQ(peds_.money, 5);
  EXPECT_FALSE(CShopManager::Purchase());  // out of stock: no second call
  EXPECT_EQ(script_.calls.size(), 1u);
}

TEST_F(ShopVisitTest, TheSetUpIsKeptAndNamesAreCut) {
  CShopManager::SetShopkeeperInfo(kGoods, CVector(7, 8, 9), 45.0f);
  EXPECT_EQ(CShopManager::ShopkeeperModel(), kGoods);
  EXPECT_FLOAT_EQ(CShopManager::ShopkeeperPosition().y, 8.0f);
  EXPECT_FLOAT_EQ(CShopManager::ShopkeeperHeading(), 45.0f);
  // The 80 characters exceed both limits: the tree name keeps 47 and a node name 23, while short
  // names stay whole. An index past the nodes gives an empty string, not null.
  const std::string longName(80, 'n');
  const char* const nodes[kShopNodeCount] = {longName.c_str(), "b", "c", "d", "e", "f"};
  CShopManager::SetConversationTree(longName.c_str(), nodes);
  EXPECT_EQ(std::string(CShopManager::ConversationTree()).size(), 47u);
  EXPECT_EQ(std::string(CShopManager::NodeName(kShopNodeGreeting)).size(), 23u);
  EXPECT_STREQ(CShopManager::NodeName(kShopNodeOutOfStock), "f");
  EXPECT_STREQ(CShopManager::NodeName(9), "");
  EXPECT_EQ(CShopManager::MakeDialogPath("Shop", "Buy"), "\\Global\\Shop\\Buy");
}

TEST_F(ShopVisitTest, TheConversationsTracksSetTheStateAndBuy) {
  peds_.money = 50;
  ASSERT_TRUE(CShopManager::AddItem(0, kGoods, CVector(), 90.0f, 3, 20, 1));
  CShopManager::Start(kShopMoney);
  ShopSetStateTrack state;
  EXPECT_TRUE(state.KeepAlive());
  // The track reads the new state from offset 24 of its image, so the value must be written there
  // before Start.
  state.Image().Set<int32_t>(24, kShopQuestion);
  // Start returns false although the state has been set: the work is done within the call. The
  // purchase track behaves the same way, taking 20 from 50 and counting one purchase.
  EXPECT_FALSE(state.Start(nullptr));
  EXPECT_EQ(CShopManager::GetState(), kShopQuestion);
  PurchaseItemTrack buy;
  EXPECT_TRUE(buy.KeepAlive());
  EXPECT_FALSE(buy.Start(nullptr));
  EXPECT_EQ(peds_.money, 30);
  EXPECT_EQ(CShopManager::PurchaseCount(), 1);
}

}  // namespace
