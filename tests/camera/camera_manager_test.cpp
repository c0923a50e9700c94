#include <cmath>
#include <cstring>
#include <memory>

#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "tests/camera/camera_fixture.h"
#include "app/core/user_input.h"
#include "tests/support/engine_scope.h"
#include "tests/support/render_camera.h"

namespace {

using CameraManagerTest = CameraTest;

// A controller that parks the camera at a fixed place and counts its calls.
class FixedController : public CameraController {
 public:
  FixedController(const CVector& at, const CVector& look, float fov)
      : at_(at), look_(look), fov_(fov) {}
  void InitFromDefaults() override { ++starts; }
  void Process() override {
    ++updates;
    TheCamera.SetLookAt(at_, look_);
    TheCamera.fieldOfView = fov_;
  }
  bool SetButesKey(HashID shot) override {
    lastShot = shot;
    return true;
  }
  int32_t starts = 0, updates = 0;
  HashID lastShot = 0;

 private:
  CVector at_, look_;
  float fov_;
};

class BlendTest : public CameraManagerTest {
 protected:
  void SetUp() override {
    CameraManagerTest::SetUp();
    auto a = std::make_unique<FixedController>(CVector(0, 0, 0), CVector(0, 10, 0), 60.0f);
    auto b = std::make_unique<FixedController>(CVector(10, 0, 0), CVector(10, 0, 10), 80.0f);
    a_ = a.get();
    b_ = b.get();
    TheCamera.SetController(5, std::move(a));
    TheCamera.SetController(6, std::move(b));
    TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
    Frame();
  }
  FixedController* a_ = nullptr;
  FixedController* b_ = nullptr;
};

TEST_F(BlendTest, ABlendEasesPositionElevationAndFieldOfView) {
  TheCamera.SetDesiredController(6, 400, true, nullptr, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 6);
  EXPECT_EQ(TheCamera.blend.active, 1);
  for (int32_t i = 0; i < 10; ++i) Frame();  // 200 ms: halfway, eased 0.5
  EXPECT_NEAR(TheCamera.blend.weight, 0.5f, 1e-6f);
  EXPECT_NEAR(CameraAt().x, 5.0f, 1e-4f);
  EXPECT_NEAR(TheCamera.fieldOfView, 70.0f, 1e-4f);
  // Half of the 90-degree rise from level to straight up.
  EXPECT_NEAR(GetElevationAngle(TheCamera.GetCameraTransform().forward), 0.7853982f, 1e-3f);
  EXPECT_NEAR(TheCamera.GetControllerBlendWeight(5), 0.5f, 1e-6f);
  EXPECT_EQ(TheCamera.GetControllerBlendWeight(1), 0.0f);
  // Both controllers ran on every blended update.
  EXPECT_EQ(a_->updates, 11);
  EXPECT_EQ(b_->updates, 10);
  for (int32_t i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(TheCamera.blend.active, 0);
  EXPECT_NEAR(CameraAt().x, 10.0f, 1e-4f);
}

TEST_F(BlendTest, AskingForTheLeftControllerReversesTheBlendWithoutAJump) {
  TheCamera.SetDesiredController(6, 400, true, nullptr, 0);
  for (int32_t i = 0; i < 5; ++i) Frame();  // 100 ms: weight 0.25
  const float before = TheCamera.blend.weight;
  EXPECT_NEAR(before, 0.25f, 1e-6f);
  TheCamera.SetDesiredController(5, 200, true, nullptr, 0);
  EXPECT_EQ(TheCamera.blend.active, 1);
  EXPECT_EQ(TheCamera.blend.forward, 0);
  EXPECT_NEAR(TheCamera.blend.GetWeight(), before, 1e-6f);
  // The way back takes 0.25 of the new 200 ms.
  Frame();
  Frame();
  EXPECT_EQ(TheCamera.blend.active, 1);
  Frame();
  EXPECT_EQ(TheCamera.blend.active, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 5);
}

TEST_F(BlendTest, AThirdControllerCutsAtOnceAndFirstPersonNeverBlends) {
  TheCamera.SetDesiredController(6, 400, true, nullptr, 0);
  Frame();
  TheCamera.SetDesiredController(1, 400, true, nullptr, 0);
  EXPECT_EQ(TheCamera.blend.active, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1);
  TheCamera.SetDesiredController(2, 1000, true, nullptr, 0);
  EXPECT_EQ(TheCamera.blend.active, 0);
}

TEST_F(BlendTest, RequestsForTheActiveSlotAndLockedCameras) {
  const int32_t starts = a_->starts;
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);  // fresh, no shot: unchanged
  EXPECT_EQ(a_->starts, starts);
  TheCamera.SetDesiredController(5, 0, true, "Close", 0);  // shot and restart
  EXPECT_EQ(a_->lastShot, ComputeNameHash("Close"));
  EXPECT_EQ(a_->starts, starts + 1);
  TheCamera.allowChange = 0;
  TheCamera.SetDesiredController(6, 0, true, nullptr, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 5);
  EXPECT_EQ(TheCamera.desired.controller, 0);
  TheCamera.allowScriptedChange = 1;
  TheCamera.SetDesiredController(6, 0, true, nullptr, 2);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 6);
}

TEST_F(CameraManagerTest, APlainControllerHandsBackToTheFollowCamera) {
  TheCamera.SetDesiredController(11, 0, true, nullptr, 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 11);
  Frame();
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1);
}

TEST_F(CameraManagerTest, TheCameraStaysInsideTheWorldSquare) {
  auto far = std::make_unique<FixedController>(CVector(905, -950, 3), CVector(905, 0, 3), 70.0f);
  TheCamera.SetController(5, std::move(far));
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  Frame();
  EXPECT_EQ(CameraAt().x, 899.0f);
  EXPECT_EQ(CameraAt().y, -899.0f);
  EXPECT_EQ(CameraAt().z, 3.0f);
}

// Fades: (seconds, to black, alpha before) -> state at once, alpha at once.
struct FadeCase {
  const char* name;
  float seconds;
  bool toBlack;
  float alphaBefore;
  int32_t stateAfter;
  float alphaAfter;
};

class FadeTest : public CameraManagerTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeTest, StartsOrCompletesAtOnce) {
  const FadeCase& c = GetParam();
  TheCamera.fadeAlpha = c.alphaBefore;
  TheCamera.fadeState = TheCamera.fadeTarget = c.toBlack ? 0 : 1;
  TheCamera.Fade(c.seconds, c.toBlack);
  EXPECT_EQ(TheCamera.GetFadeState(), c.stateAfter);
  EXPECT_EQ(TheCamera.fadeAlpha, c.alphaAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FadeTest,
    ::testing::Values(FadeCase{"ImmediateToBlack", 0.0f, true, 0.0f, 1, 255.0f},
                      FadeCase{"ImmediateToClear", 0.0f, false, 255.0f, 0, 0.0f},
                      FadeCase{"NearlyBlackCompletes", 1.0f, true, 236.0f, 1, 255.0f},
                      FadeCase{"FarFromBlackRuns", 1.0f, true, 200.0f, 2, 200.0f},
                      FadeCase{"NearlyClearCompletes", 1.0f, false, 20.0f, 0, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraManagerTest, AFadeRunsOnTheGameClockAndIgnoresItsOwnTarget) {
  TheCamera.Fade(0.533f, true);  // 500 ms
  EXPECT_EQ(TheCamera.GetFadeState(), 2);
  TheCamera.Fade(5.0f, true);  // ignored: the duration stays
  EXPECT_NEAR(TheCamera.fadeDuration, 0.5f, 1e-6f);
  CFrameTimer::m_gameTimeMs += 250;
  TheCamera.UpdateFade();
  EXPECT_NEAR(TheCamera.fadeAlpha, 127.5f, 0.5f);
  CFrameTimer::m_gameTimeMs += 260;
  TheCamera.UpdateFade();
  EXPECT_EQ(TheCamera.GetFadeState(), 1);
  EXPECT_EQ(TheCamera.fadeAlpha, 255.0f);
}

TEST_F(CameraManagerTest, ZoomsEaseAndTheFactorFollows) {
  EXPECT_FLOAT_EQ(TheCamera.GetZoomFactor(), 1.0f);
  TheCamera.ZoomTo(42.5f, 0, 3, 0.1f, 128);  // no time: done in the call
  EXPECT_EQ(TheCamera.zoomMode, 1);
  EXPECT_FLOAT_EQ(TheCamera.GetCurrentFOV(), 42.5f);
  EXPECT_FLOAT_EQ(TheCamera.GetZoomFactor(), 2.0f);
  TheCamera.ZoomTo(0.0f, 400, 2, 0.1f, 128);
  CFrameTimer::m_gameTimeMs += 200;
  TheCamera.UpdateZoom();
  EXPECT_NEAR(TheCamera.GetCurrentFOV(), 63.75f, 1e-4f);
  EXPECT_EQ(TheCamera.GetZoomOverlayAlpha(), 64);
  CFrameTimer::m_gameTimeMs += 200;
  TheCamera.UpdateZoom();
  EXPECT_EQ(TheCamera.zoomMode, 0);
  EXPECT_FLOAT_EQ(TheCamera.GetCurrentFOV(), TheCamera.fieldOfView);
}

TEST_F(CameraManagerTest, WidescreenBarsGrowAndLeave) {
  TheCamera.SetWidescreen(true, true);
  TheCamera.DrawWidescreenBars();
  EXPECT_NEAR(TheCamera.GetBarHeight(), 7.5f, 1e-5f);
  for (int32_t i = 0; i < 7; ++i) TheCamera.DrawWidescreenBars();
  EXPECT_EQ(TheCamera.letterboxState, 1);
  TheCamera.SetWidescreen(false, false);
  TheCamera.DrawWidescreenBars();
  EXPECT_EQ(TheCamera.GetBarHeight(), 0.0f);
}

TEST_F(CameraManagerTest, VisibilityUsesTheFrustumAndTheClipPlanes) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0, 0, 0), CVector(0, 1, 0)));
  TheCamera.fieldOfView = 90.0f;
  TheCamera.UpdateFrustumPlanes();
  EXPECT_TRUE(TheCamera.IsPointVisible(CVector(0, 10, 0), 0.5f));
  EXPECT_TRUE(TheCamera.IsPointVisible(CVector(9, 10, 0), 0.5f));
  EXPECT_FALSE(TheCamera.IsPointVisible(CVector(12, 10, 0), 0.5f));
  EXPECT_FALSE(TheCamera.IsPointVisible(CVector(0, -5, 0), 0.5f));
  // Just inside the near clip by its radius: visible.
  EXPECT_TRUE(TheCamera.IsPointVisible(CVector(0, 0.05f, 0), 0.1f));
}

// The side planes are made again only when their angles move or their normals were written
// over: after each change they hold what the plain formulas give.
TEST_F(CameraManagerTest, TheSidePlanesFollowEveryChangeOfTheirAngles) {
  auto expectPlain = [](const CameraManager& m, const char* what) {
    const float h = m.fieldOfView * kPi / 180.0f * 0.5f;
    const float v = h * m.GetAspectFactor();
    const CVector want[4] = {
        CVector(std::cos(h), -std::sin(h), 0.0f), CVector(-std::cos(h), -std::sin(h), 0.0f),
        CVector(0.0f, -std::sin(v), -std::cos(v)), CVector(0.0f, -std::sin(v), std::cos(v))};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(std::memcmp(&m.planes[i].normal, &want[i], sizeof want[i]), 0)
          << what << ", plane " << i;
    }
  };
  const bool wide = CPreferences::s_record.wideDisplay;
  TheCamera.fieldOfView = 70.0f;
  TheCamera.UpdateFrustumPlanes();
  expectPlain(TheCamera, "first");
  TheCamera.UpdateFrustumPlanes();
  expectPlain(TheCamera, "again");
  TheCamera.fieldOfView = 71.0f;
  TheCamera.UpdateFrustumPlanes();
  expectPlain(TheCamera, "a new field of view");
  CPreferences::s_record.wideDisplay = !wide;
  TheCamera.UpdateFrustumPlanes();
  expectPlain(TheCamera, "a new display shape");
  CPreferences::s_record.wideDisplay = wide;
  TheCamera.UpdateFrustumPlanes();
  TheCamera.planes[2].normal = CVector(1.0f, 2.0f, 3.0f);
  TheCamera.UpdateFrustumPlanes();
  expectPlain(TheCamera, "a plane written over");
  // Another manager with the same angles still gets its own planes.
  auto other = std::make_unique<CameraManager>();
  other->fieldOfView = TheCamera.fieldOfView;
  other->UpdateFrustumPlanes();
  expectPlain(*other, "another manager");
}

// Without a render camera the manager's own view projects through its field of view: a point
// 40 degrees off the axis lies outside a 70-degree view, though inside a 90-degree one.
TEST_F(CameraManagerTest, AProjectedPointKeepsToTheFieldOfView) {
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0, 0, 0), CVector(0, 1, 0)));
  const float tan35 = std::tan(35.0f / 57.29578f);
  struct Case {
    float fov;
    CVector point;
    bool seen;
    float x, y;
  } cases[] = {{70.0f, {0, 10, 0}, true, 0.5f, 0.5f},
               {70.0f, {5.0f * tan35, 10, 0}, true, 0.75f, 0.5f},
               {70.0f, {0, 10, -7.5f * tan35 / 2.0f}, true, 0.5f, 0.75f},
               {70.0f, {10.0f * std::tan(40.0f / 57.29578f), 10, 0}, false, 0, 0},
               {90.0f, {10.0f * std::tan(40.0f / 57.29578f), 10, 0}, true, 0.919f, 0.5f},
               {70.0f, {0, -10, 0}, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fov + c.point.x + c.point.z);
    TheCamera.fieldOfView = c.fov;
    CVector at;
    ASSERT_EQ(TheCamera.ProjectToScreen(c.point, &at, true), c.seen);
    if (!c.seen) continue;
    EXPECT_NEAR(at.x, c.x, 1e-3f);
    EXPECT_NEAR(at.y, c.y, 1e-3f);
  }
}

// With a render camera its view matrix projects: its view window, not the manager's field of
// view, sets the spread, and its raster the pixels.
class CameraProjectTest : public EngineTest {};

TEST_F(CameraProjectTest, TheRenderCamerasViewProjectsThePoint) {
  // 10 units up the y axis looking along +x, up +z: its left is +y.
  RwCamera* camera = MakeTestRenderCamera(CVector(0, 1, 0), CVector(0, 0, 1), CVector(1, 0, 0),
                                          CVector(0, 10, 0), 1.0f, 100.0f, 0.5f, 0.5f);
  ASSERT_NE(camera, nullptr);
  TheCamera.SetCamera(camera);
  TheCamera.fieldOfView = 120.0f;  // not read while the render camera stands
  CVector at;
  ASSERT_TRUE(TheCamera.ProjectToScreen(CVector(20, 10, 0), &at, true));
  EXPECT_NEAR(at.x, 0.5f, 1e-4f);
  EXPECT_NEAR(at.y, 0.5f, 1e-4f);
  // Half the window to the right (-y) and up: a quarter of the screen from the middle.
  ASSERT_TRUE(TheCamera.ProjectToScreen(CVector(20, 5, 5), &at, true));
  EXPECT_NEAR(at.x, 0.75f, 1e-4f);
  EXPECT_NEAR(at.y, 0.25f, 1e-4f);
  // Past the window's edge, and nearer than the near clip.
  EXPECT_FALSE(TheCamera.ProjectToScreen(CVector(20, 10 - 12.0f, 0), &at, true));
  EXPECT_FALSE(TheCamera.ProjectToScreen(CVector(0.5f, 10, 0), &at, true));
  TheCamera.SetCamera(nullptr);
  DestroyTestRenderCamera(camera);
}

// The service's sphere test is the manager's, and sees everything until the
// camera is first placed.
TEST_F(CameraManagerTest, TheServiceAnswersSphereVisibilityFromTheFrustum) {
  CameraProvider provider;
  ASSERT_FALSE(TheCamera.HasCameraPose());
  EXPECT_TRUE(provider.IsSphereVisible(CVector(0, -50, 0), 1.0f));
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0, 0, 0), CVector(0, 1, 0)));
  TheCamera.fieldOfView = 90.0f;
  TheCamera.UpdateFrustumPlanes();
  struct Case {
    CVector centre;
    float radius;
    bool seen;
  } cases[] = {{{0, 10, 0}, 2.0f, true},    {{0, -50, 0}, 1.0f, false},
               {{11, 10, 0}, 2.0f, true},   {{14, 10, 0}, 2.0f, false},
               {{0, -1.5f, 0}, 2.0f, true}, {{0, 5000, 0}, 2.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre.x + c.centre.y);
    EXPECT_EQ(provider.IsSphereVisible(c.centre, c.radius), c.seen);
  }
}

// The service's view direction is the placed camera's; none before.
TEST_F(CameraManagerTest, TheServiceAnswersTheCamerasDirectionOnceItIsPlaced) {
  CameraProvider provider;
  CVector view(9, 9, 9);
  ASSERT_FALSE(TheCamera.HasCameraPose());
  EXPECT_FALSE(provider.CameraDirection(view));
  ASSERT_TRUE(TheCamera.PlaceCamera(CVector(0, 0, 0), CVector(3, 4, 0)));
  ASSERT_TRUE(provider.CameraDirection(view));
  EXPECT_NEAR(view.x, 0.6f, 1e-5f);
  EXPECT_NEAR(view.y, 0.8f, 1e-5f);
  EXPECT_NEAR(view.z, 0.0f, 1e-5f);
}

TEST_F(CameraManagerTest, TheRotationLimitHoldsTheViewInItsCone) {
  auto look = std::make_unique<FixedController>(CVector(0, 0, 0), CVector(10, 10, 0), 70.0f);
  TheCamera.SetController(5, std::move(look));
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  TheCamera.SetRotationLimit(10.0f, 20.0f, CVector(0, 1, 0), nullptr);
  Frame();
  const CVector d = TheCamera.GetCameraTransform().forward;
  // 45 degrees to the right is held at 20.
  EXPECT_NEAR(std::atan2(d.x, d.y), 20.0f * 0.017453292f, 1e-4f);
  EXPECT_EQ(TheCamera.rotationLimit.headingClamped, 1);
  EXPECT_EQ(TheCamera.rotationLimit.elevationClamped, 0);
}

TEST_F(CameraManagerTest, AShakeNeverStaysInTheCamera) {
  auto fixed = std::make_unique<FixedController>(CVector(1, 2, 3), CVector(1, 12, 3), 70.0f);
  TheCamera.SetController(5, std::move(fixed));
  TheCamera.SetDesiredController(5, 0, true, nullptr, 0);
  Frame();
  TheCamera.shake.Start(1);
  TheCamera.shake.SetOffset(0.0f, 0.5f, 0.0f);
  TheCamera.shake.SetAngles(5.0f, 0.0f, 0.0f);
  Frame();
  // The offset is in the camera's own axes, after the turn: 0.5 along its
  // up, tipped 5 degrees about its side.
  EXPECT_NEAR(CameraAt().z, 3.0f + 0.5f * std::cos(5.0f * 0.017453292f), 1e-5f);
  TheCamera.shake.Start(0);
  Frame();
  EXPECT_NEAR(CameraAt().z, 3.0f, 1e-6f);
  EXPECT_NEAR(TheCamera.GetCameraTransform().forward.z, 0.0f, 1e-6f);
}

// ApplyStickDeadZone: value, dead zone -> result.
struct DeadZoneCase {
  float value, deadZone, result;
};

TEST(CameraStickTest, DeadZoneTable) {
  const DeadZoneCase cases[] = {{0.25f, 0.25f, 0.0f}, {-0.25f, 0.25f, 0.0f}, {1.0f, 0.25f, 1.0f},
                                {-1.0f, 0.6f, -1.0f}, {0.5f, 0.0f, 0.5f},    {0.625f, 0.25f, 0.5f}};
  for (const DeadZoneCase& c : cases)
    EXPECT_NEAR(ApplyStickDeadZone(c.value, c.deadZone), c.result, 1e-6f)
        << c.value << " " << c.deadZone;
}

// With the second record playing, the camera reads that record's stick, not record 0's.
TEST_F(CameraManagerTest, TheStickIsReadFromThePrimaryPadWhateverItsRecord) {
  const CPad saved[2] = {g_pads[0], g_pads[1]};
  g_pads[1].isXInput = 1;
  SetXInputPlayingPad(1, true);
  ASSERT_EQ(GetPrimaryPadIndex(), 1);
  g_pads[1].current.values[kCamInputRightX] = 0.75f;
  g_pads[0].current.values[kCamInputRightX] = -0.5f;
  TheCamera.stickScheme = 1;
  TheCamera.stickDeadX = 0.0f;
  TheCamera.stickSpeedX = 1.0f;
  EXPECT_FLOAT_EQ(TheCamera.GetStickX(), 0.75f);
  SetXInputPlayingPad(1, false);
  g_pads[0] = saved[0];
  g_pads[1] = saved[1];
}

TEST_F(CameraManagerTest, UnheardEventsAreConsumedOnlyWhenReleased) {
  UserInput press;
  press.value = 1.0f;
  UserInput release;
  EXPECT_EQ(TheCamera.HandleInput(press), 0);
  EXPECT_EQ(TheCamera.HandleInput(release), 1);
  ResetCameraState();
  EXPECT_EQ(TheCamera.HandleInput(release), 0);  // not constructed
  ConstructCameraManager();
}

}  // namespace
