// Camera navigation: scripted keys, mouse drags and wheel turned into the
// camera's transform frame by frame, switching controllers and the upright
// rule. Steps worked out by hand from the step table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/ui/ni_navigation_controller.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_node.h"
#include "tests/engine/app/ui/ui_test_scene.h"

namespace in = plat::input;

namespace {

class Navigation : public UIScene {
 protected:
  void StartNavigation(bool gamepad = false) {
    Start(640, 480, 0, gamepad);
    ASSERT_TRUE(NiNavigationManager::Create());
    navigation_ = NiNavigationManager::Get();
    camera_ = new NiNode;
    // Upright: looking along x, up z, right -y.
    camera_->SetRotate(NiMatrix3(NiPoint3(1, 0, 0), NiPoint3(0, 0, 1), NiPoint3(0, -1, 0)));
    camera_->Update(0.0f);
  }
  void TearDown() override {
    NiNavigationManager::Shutdown();
    camera_ = nullptr;
    UIScene::TearDown();
  }
  // A frame as the sample runs it: 20 ms, the devices, the UI's input, the
  // navigation step, then the camera's world transform.
  void NavFrame() {
    plat::clock::AdvanceMs(20.0);
    input_->UpdateAllDevices();
    manager_->UpdateInput();
    navigation_->Update();
    camera_->Update(0.0f);
  }
  NiFlyNavigationController* AddFly(float distance) {
    auto* fly = new NiFlyNavigationController(camera_, camera_, "\"Flying\" Mode", distance,
                                              NiPoint3(0, 0, 1), false, false);
    const int32_t index = navigation_->AddController(fly);
    EXPECT_EQ(index, int32_t(navigation_->GetControllerCount()) - 1);
    return fly;
  }
  NiOrbitNavigationController* AddOrbit(float radius) {
    auto* orbit =
        new NiOrbitNavigationController(camera_, "\"Orbiting\" Mode", radius, NiPoint3(0, 0, 2));
    navigation_->AddController(orbit);
    return orbit;
  }
  NiNavigationManager* navigation_ = nullptr;
  NiPointer<NiNode> camera_;
};

// Keys held frame by frame: a press frame, held frames, a release frame.
struct KeyScript {
  const char* name;
  bool orbit;
  int key;
  int frames;  // frames the key is down
  NiPoint3 moved;
};
void PrintTo(const KeyScript& c, std::ostream* os) { *os << c.name; }

class NavigationKeys : public Navigation, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(NavigationKeys, MoveTheCameraByTheirSteps) {
  StartNavigation();
  const KeyScript& c = GetParam();
  if (c.orbit)
    AddOrbit(100.0f);
  else
    AddFly(300.0f);
  NavFrame();  // the first frame time
  const NiPoint3 start = camera_->GetWorldTranslate();
  in::SetKey(c.key, true);
  for (int i = 0; i < c.frames; ++i) NavFrame();
  in::SetKey(c.key, false);
  NavFrame();
  NavFrame();
  const NiPoint3 d = camera_->GetWorldTranslate() - start;
  EXPECT_NEAR(d.x, c.moved.x, 1e-3);
  EXPECT_NEAR(d.y, c.moved.y, 1e-3);
  EXPECT_NEAR(d.z, c.moved.z, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, NavigationKeys,
    ::testing::Values(
        // Press, two held frames and the release: 4 x 1.5 x 300 x 0.02 = 36 forward.
        KeyScript{"FlyForward", false, 17, 3, NiPoint3(36, 0, 0)},
        KeyScript{"FlyBack", false, 31, 1, NiPoint3(-18, 0, 0)},
        // D moves along the right axis (-y); R and F up and down z.
        KeyScript{"FlyRight", false, 32, 1, NiPoint3(0, -18, 0)},
        KeyScript{"FlyUp", false, 19, 2, NiPoint3(0, 0, 27)},
        // The orbit's centre moves by 1.5 x 100 x 0.02 = 3 a step, the camera with it.
        KeyScript{"OrbitForward", true, 17, 3, NiPoint3(12, 0, 0)},
        KeyScript{"OrbitPanDown", true, 33, 1, NiPoint3(0, 0, -6)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, EqualsWidensTheFlyDistanceByItsScale) {
  StartNavigation();
  NiFlyNavigationController* fly = AddFly(300.0f);
  NavFrame();
  in::SetKey(13, true);
  NavFrame();
  in::SetKey(13, false);
  NavFrame();
  // Two steps (press, release), each for its own frame: 300 / 0.7^0.02 twice.
  EXPECT_NEAR(fly->m_fDistance, 300.0f / std::pow(0.7f, 0.04f), 0.01f);
}

float AngleBetween(const NiPoint3& a, const NiPoint3& b) {
  return std::acos(std::min(1.0f, a.Dot(b) / (a.Length() * b.Length())));
}

TEST_F(Navigation, AMouseDragOutsideTheUIOrbitsTheCameraAroundItsCentre) {
  StartNavigation();
  NiOrbitNavigationController* orbit = AddOrbit(100.0f);
  NavFrame();
  const NiPoint3 centre = orbit->GetCentre();
  EXPECT_NEAR((centre - NiPoint3(100, 0, 0)).Length(), 0.0f, 1e-4);
  // Without the button the mouse turns nothing.
  in::AddMouseMove(10, 0, 0);
  NavFrame();
  EXPECT_NEAR(AngleBetween(camera_->GetWorldRotate().GetColumn(0), NiPoint3(1, 0, 0)), 0.0f, 1e-6);
  in::SetMouseButton(0, true);
  NavFrame();
  EXPECT_TRUE(orbit->IsMouseLook());
  for (int i = 0; i < 3; ++i) {
    in::AddMouseMove(10, 0, 0);
    NavFrame();
  }
  in::SetMouseButton(0, false);
  NavFrame();
  EXPECT_FALSE(orbit->IsMouseLook());
  // Each move: v = 0.0008 x 10 / 0.02 = 0.4, shaped (0.4 + 0.16) x 0.5 = 0.28,
  // a turn of 2 x 0.28 x 0.02 = 0.0112 about the up axis.
  const NiPoint3 c0 = camera_->GetWorldRotate().GetColumn(0);
  EXPECT_NEAR(AngleBetween(c0, NiPoint3(1, 0, 0)), 3 * 0.0112f, 1e-4);
  EXPECT_NEAR(c0.z, 0.0f, 1e-5);
  EXPECT_NEAR((camera_->GetWorldTranslate() - orbit->GetCentre()).Length(), 100.0f, 1e-3);
  // The wheel scales the radius at any time: 0.6 ^ (13.92 x 0.02).
  in::AddMouseMove(0, 0, 120);
  NavFrame();
  EXPECT_NEAR(orbit->m_fRadius, 100.0f * std::pow(0.6f, 13.92f * 0.02f), 0.01f);
}

TEST_F(Navigation, ThePitchOverTheTopIsDroppedAndTheYawKept) {
  StartNavigation();
  NiFlyNavigationController* fly = AddFly(300.0f);
  NavFrame();
  // A turn of 2 x v x t: 0.1 about the up axis, 2.0 (past vertical) about the right.
  fly->HandleStickAxis(1, 0.1f / (2 * navigation_->GetFrameTime()));
  fly->HandleStickAxis(2, 2.0f / (2 * navigation_->GetFrameTime()));
  fly->Update();
  camera_->Update(0.0f);
  const NiMatrix3& r = camera_->GetWorldRotate();
  EXPECT_NEAR(AngleBetween(r.GetColumn(0), NiPoint3(1, 0, 0)), 0.1f, 1e-4);
  EXPECT_NEAR(r.GetColumn(0).z, 0.0f, 1e-5);
  EXPECT_NEAR(r.GetColumn(1).z, 1.0f, 1e-5);
  // A small pitch is kept, and the columns stay unit length.
  fly->HandleStickAxis(2, 0.2f / (2 * navigation_->GetFrameTime()));
  fly->Update();
  camera_->Update(0.0f);
  const NiMatrix3& p = camera_->GetWorldRotate();
  EXPECT_NEAR(std::fabs(p.GetColumn(0).z), std::sin(0.2f), 1e-4);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.GetColumn(c).Length(), 1.0f, 1e-5) << c;
}

TEST_F(Navigation, SwitchingPassesTheDistanceAndTheBindings) {
  StartNavigation();
  NiFlyNavigationController* fly = AddFly(120.0f);
  NiOrbitNavigationController* orbit = AddOrbit(50.0f);
  EXPECT_EQ(navigation_->AddController(orbit), -1);
  EXPECT_EQ(navigation_->AddController(nullptr), -1);
  EXPECT_TRUE(fly->IsActive());
  EXPECT_FALSE(orbit->IsActive());
  EXPECT_TRUE(fly->IsWheelRegistered());
  // Only the active controller's keys are bound: W is taken once.
  NiUIMemberSlot1<NiNavigationController, uint8_t> probe;
  EXPECT_FALSE(manager_->AddKeyboardHotkey(17, &probe, 7, 0));
  std::vector<std::string> names;
  struct Names {
    std::vector<std::string>* out;
    void Take(NiNavigationController* c) { out->push_back(c->GetName()); }
  } sink{&names};
  NiUIMemberSlot1<Names, NiNavigationController*> slot(&sink, &Names::Take);
  navigation_->ControllerChangedSignal().Connect(&slot);
  navigation_->NextController();
  EXPECT_EQ(navigation_->GetCurrentController(), orbit);
  EXPECT_FLOAT_EQ(orbit->m_fRadius, 120.0f);
  EXPECT_FALSE(fly->IsActive());
  navigation_->NextController();
  EXPECT_EQ(names, (std::vector<std::string>{"\"Orbiting\" Mode", "\"Flying\" Mode"}));
  EXPECT_STREQ(fly->GetAxisName(3), "Fly Horizontally");
  EXPECT_STREQ(orbit->GetAxisName(3), "Pan Horizontally");
  EXPECT_STREQ(orbit->GetAxisName(9), "");
}

TEST_F(Navigation, AStickAtItsMinimumPansAFullStepAndAtItsMiddleNothing) {
  StartNavigation(true);
  NiFlyNavigationController* fly = AddFly(300.0f);
  EXPECT_TRUE(fly->IsStickRegistered(0));
  NavFrame();
  const NiPoint3 start = camera_->GetWorldTranslate();
  NavFrame();  // centred: nothing
  EXPECT_NEAR((camera_->GetWorldTranslate() - start).Length(), 0.0f, 1e-5);
  plat::input::GamepadState left;
  left.thumbLX = -32768;
  plat::input::SetGamepadState(0, left);
  NavFrame();
  // -1 before shaping and after: 1.5 x 300 x -1 x 0.02 = -9 along the right
  // axis (-y), so 9 towards +y.
  const NiPoint3 d = camera_->GetWorldTranslate() - start;
  EXPECT_NEAR(d.x, 0.0f, 1e-3);
  EXPECT_NEAR(d.y, 9.0f, 1e-3);
}

TEST_F(Navigation, WithoutAUIManagerThereIsNoNavigation) {
  StartNavigation();
  NiNavigationManager::Shutdown();
  NiUIManager::Shutdown();
  EXPECT_FALSE(NiNavigationManager::Create());
  NiNavigationTransferState state;
  NiPointer<NiFlyNavigationController> fly =
      new NiFlyNavigationController(camera_, camera_, "f", 0.0f, NiPoint3(0, 0, 1), false, false);
  EXPECT_FLOAT_EQ(fly->m_fDistance, 0.25f);
  EXPECT_FALSE(fly->SetActive(true, state));
}

}  // namespace
