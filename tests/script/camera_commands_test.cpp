// The camera commands over the camera manager and the demo camera tree.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/preferences.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/camera_commands.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "camera/camera_provider.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/scoped_service.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

// An argument as the scripts give it: a number, a boolean, a string or nil.
struct Arg {
  enum Kind { kNumber, kBool, kString, kNil } kind = kNumber;
  double number = 0.0;
  bool flag = false;
  const char* text = nullptr;
  Arg(double v) : number(v) {}                    // NOLINT: the table reads as a script call
  Arg(int v) : number(v) {}                       // NOLINT
  Arg(bool v) : kind(kBool), flag(v) {}           // NOLINT
  Arg(const char* v) : kind(kString), text(v) {}  // NOLINT
  static Arg Nil() {
    Arg a(0);
    a.kind = kNil;
    return a;
  }
};

struct Hooked {
  std::vector<std::string> calls;
  CVector point;
  int32_t handle = 0, kind = 0;
  bool snap = false;
  float value = 0.0f;
  std::string splash;
  ConvCamRequest conversation;
};
Hooked& Seen() {
  static Hooked h;
  return h;
}

// The camera manager's own answers, with the script and conversation cameras and the named
// paths seen; the shell's end splash seen.
struct ScriptCameraSeen : CameraProvider {
  void ScriptCameraLookAt(const CVector& p, bool snap) override {
    Seen().calls.push_back("LookAt");
    Seen().point = p;
    Seen().snap = snap;
  }
  void ScriptCameraLookAtEntity(int32_t handle, int32_t kind, bool snap, float value) override {
    Seen().calls.push_back("LookAtEntity");
    Seen().handle = handle, Seen().kind = kind, Seen().snap = snap, Seen().value = value;
  }
  void SetScriptCameraPath(int32_t path, bool) override {
    Seen().calls.push_back("SetPath");
    Seen().handle = path;
  }
  bool CameraPathExists(int32_t path) override { return path == 7; }
  void StartConversationCamera(const ConvCamRequest& r) override { Seen().conversation = r; }
};
struct SplashSeen : ShellService {
  void LoadSplash(const char* name) override { Seen().splash = name; }
};

CPed* g_resolvable = nullptr;
constexpr int32_t kResolvableHandle = 0x305;

// The camera fixture's peds, with the script host's look-up answering one
// handle.
struct ResolvingPeds : CameraTestPeds {
  CPed* PedFromScriptHandle(int32_t handle, int32_t) override {
    return handle == kResolvableHandle ? g_resolvable : nullptr;
  }
};

class CameraCommandsTest : public CameraTest {
 protected:
  ScriptCameraSeen scriptCamera_;
  SplashSeen splash_;
  ScopedService<CameraService> scriptCameraGuard_{&scriptCamera_};
  ScopedService<ShellService> splashGuard_{&splash_};
  ResolvingPeds resolvingPeds_;
  ScopedService<PedService> resolvingPedsGuard_{&resolvingPeds_};
  void SetUp() override {
    CameraTest::SetUp();
    Seen() = Hooked{};
    ResetCameraCommandState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    delete g_resolvable;
    g_resolvable = nullptr;
    ResetCameraCommandState();
    CPreferences::s_record.wideDisplay = 0;
    CameraTest::TearDown();
  }
  // Runs a command with the arguments; the number of results.
  int Run(int (*command)(lua_State*), std::initializer_list<Arg> args = {}) {
    lua_settop(L, 0);
    for (const Arg& a : args) {
      switch (a.kind) {
        case Arg::kNumber:
          lua_pushnumber(L, a.number);
          break;
        case Arg::kBool:
          lua_pushboolean(L, a.flag);
          break;
        case Arg::kString:
          lua_pushstring(L, a.text);
          break;
        case Arg::kNil:
          lua_pushnil(L);
          break;
      }
    }
    const int before = lua_gettop(L);
    const int n = command(L);
    EXPECT_EQ(lua_gettop(L) - before, n) << "the count matches what was pushed";
    return n;
  }
  double Number(int from_top = -1) const { return lua_tonumber(L, from_top); }
  bool Bool(int from_top = -1) const { return lua_toboolean(L, from_top) != 0; }
  // A real ped the script host's look-up answers for kResolvableHandle.
  CPed* MakeResolvablePed() {
    g_resolvable = new CPed;
    return g_resolvable;
  }

  lua_State* L = nullptr;
};

// --- Fades, splash, letterbox ------------------------------------------------

struct FadeCase {
  const char* name;
  float ms;
  int direction;
  int32_t target;  // the fade's target afterwards
  float duration;  // its length in seconds (less the frame)
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class CameraFadeTest : public CameraCommandsTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(CameraFadeTest, DirectionAndTime) {
  const FadeCase& c = GetParam();
  if (c.direction == 1) TheCamera.Fade(0.0f, true);  // fading in needs black first
  TheCamera.fadeDuration = -1.0f;
  EXPECT_EQ(Run(ScriptCmd_CameraFade, {c.ms, c.direction}), 0);
  EXPECT_EQ(TheCamera.fadeTarget, c.target);
  EXPECT_FLOAT_EQ(TheCamera.fadeDuration, c.duration);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraFadeTest,
                         ::testing::Values(FadeCase{"DefaultOut", -1.0f, 0, 1, 1.0f - 0.033f},
                                           FadeCase{"DefaultIn", -1.0f, 1, 0, 1.5f - 0.033f},
                                           FadeCase{"HalfSecondOut", 500.0f, 0, 1, 0.5f - 0.033f},
                                           // At once: no length is kept.
                                           FadeCase{"ImmediateOut", 0.0f, 0, 1, -1.0f},
                                           FadeCase{"OtherDirection", 500.0f, 2, 0, -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraCommandsTest, ImmediateFadeIsBlackAtOnce) {
  Run(ScriptCmd_CameraFade, {0, 0});
  EXPECT_EQ(TheCamera.GetFadeState(), 1);
  Run(ScriptCmd_CameraHoldFadeout, {true});
  EXPECT_EQ(TheCamera.holdFadeOut, 1);
}

TEST_F(CameraCommandsTest, WidescreenJumpsOnlyWhenAskedNotToAnimate) {
  Run(ScriptCmd_CameraSetWidescreen, {true, false});
  EXPECT_EQ(TheCamera.letterboxMode, 1);
  EXPECT_EQ(TheCamera.letterboxState, 1) << "shown at once";
  Run(ScriptCmd_CameraSetWidescreen, {false});
  EXPECT_EQ(TheCamera.letterboxMode, 0);
  EXPECT_EQ(TheCamera.letterboxState, 1) << "animates away";
}

TEST_F(CameraCommandsTest, SplashFollowsTheDisplayShape) {
  Run(ScriptCmd_CameraFadeToSplashSetup);
  EXPECT_EQ(Seen().splash, "end_nt");
  CPreferences::s_record.wideDisplay = 1;
  Run(ScriptCmd_CameraFadeToSplashSetup);
  EXPECT_EQ(Seen().splash, "end_ntw");
  EXPECT_EQ(Run(ScriptCmd_CameraGet169Mode), 1);
  EXPECT_TRUE(Bool());
  const uint64_t before = HashCameraCommandState(1);
  Run(ScriptCmd_CameraFadeToSplashStart);
  EXPECT_NE(HashCameraCommandState(1), before) << "the switches are in the state hash";
  for (uint8_t mode : GetCameraScriptSwitches().splashMode) EXPECT_EQ(mode, 2);
  Run(ScriptCmd_CameraFadeToSplashEnd);
  for (uint8_t mode : GetCameraScriptSwitches().splashMode) EXPECT_EQ(mode, 0);
  EXPECT_EQ(GetCameraScriptSwitches().splashLevel, 255);
}

// --- Controllers and shots ---------------------------------------------------

TEST_F(CameraCommandsTest, SetActiveSwitchesUnlessTheCameraIsLocked) {
  Run(ScriptCmd_CameraSetActive, {2});
  EXPECT_EQ(Run(ScriptCmd_CameraGetActive), 1);
  EXPECT_EQ(Number(), 2.0);
  Run(ScriptCmd_CameraSetActive, {1});
  Run(ScriptCmd_CameraAllowChange, {false});
  Run(ScriptCmd_CameraSetActive, {2});
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1) << "a locked camera refuses";
  EXPECT_EQ(TheCamera.desired.controller, 0);
  Run(ScriptCmd_CameraAllowChange, {true});
  Run(ScriptCmd_CameraSetActive, {2, 1e12, true});  // a huge blend time is held
  EXPECT_EQ(TheCamera.GetActiveSlot(), 2);
  EXPECT_EQ(Run(ScriptCmd_CameraDebugActive), 1);
  EXPECT_FALSE(Bool());
}

TEST_F(CameraCommandsTest, SetShotOnTheActiveControllerDoesNotSwitch) {
  Run(ScriptCmd_CameraSetActive, {4});
  ASSERT_EQ(TheCamera.GetActiveSlot(), 4);
  Run(ScriptCmd_CameraSetShot, {4, 0});
  EXPECT_EQ(TheCamera.GetActiveSlot(), 4);
  Run(ScriptCmd_CameraSetShot, {1, Arg::Nil(), true});
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1) << "another controller becomes the active one";
}

struct ReturnCase {
  const char* name;
  int32_t startSlot;
  std::vector<double> args;  // two flags, then numbers
  bool fovReset;             // the active controller was reset or placed
  bool placed;               // placed at (5, 6, 7)
};
void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

// Stands in the follow camera's slot: notes where it is placed and leaves
// the field of view alone, so only the manager's resets change it.
struct PlacedAt {
  int count = 0;
  CVector at;
};
PlacedAt& Placed() {
  static PlacedAt p;
  return p;
}
class NotingController : public CameraController {
 public:
  void ResetToPosition(float x, float y, float z, bool) override {
    ++Placed().count;
    Placed().at = CVector(x, y, z);
  }
  void Process() override {}
};

class CameraReturnTest : public CameraCommandsTest,
                         public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(CameraReturnTest, BackToTheFollowCamera) {
  const ReturnCase& c = GetParam();
  Placed() = PlacedAt{};
  TheCamera.SetController(1, std::make_unique<NotingController>());
  Run(ScriptCmd_CameraSetActive, {c.startSlot});
  ASSERT_EQ(TheCamera.GetActiveSlot(), c.startSlot);
  TheCamera.fieldOfView = 30.0f;
  lua_settop(L, 0);
  for (size_t i = 0; i < c.args.size(); ++i) {
    if (i < 2)
      lua_pushboolean(L, c.args[i] != 0.0);
    else
      lua_pushnumber(L, c.args[i]);
  }
  EXPECT_EQ(ScriptCmd_CameraReturnToPlayer(L), 0);
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, c.fovReset ? kDefaultFieldOfView : 30.0f);
  EXPECT_EQ(Placed().count, c.placed ? 1 : 0);
  if (c.placed) EXPECT_EQ(Placed().at.y, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraReturnTest,
    ::testing::Values(ReturnCase{"NoArgumentsFollowActive", 1, {}, true, false},
                      ReturnCase{"ZeroPositionIsNoPosition", 1, {1, 0, 0, 0, 0}, true, false},
                      ReturnCase{"NoResetKeepsTheView", 1, {0}, false, false},
                      ReturnCase{"FromTheScriptCameraNoReset", 4, {}, false, false},
                      ReturnCase{"AGivenPositionPlacesIt", 4, {1, 0, 5, 6, 7}, true, true},
                      // Three numbers but not five arguments: no position.
                      ReturnCase{"FourArgumentsNoPosition", 4, {1, 0, 5, 6}, false, false},
                      // Without a stored view the stored-position form falls back.
                      ReturnCase{"NoStoredView", 4, {1, 1}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraCommandsTest, FollowPedTakesOnlyAPedThatResolves) {
  CEntity* before = TheCamera.GetTarget();
  Run(ScriptCmd_CameraFollowPed, {kResolvableHandle});
  EXPECT_EQ(TheCamera.GetTarget(), before) << "no such ped yet";
  CPed* ped = MakeResolvablePed();
  ASSERT_NE(ped, nullptr);
  Run(ScriptCmd_CameraFollowPed, {kResolvableHandle});
  EXPECT_EQ(TheCamera.GetTarget(), ped);
}

TEST_F(CameraCommandsTest, FollowEntityTakesTheCutscenesObjectsWhileOneRuns) {
  CEntity* before = TheCamera.GetTarget();
  CPed* actor = MakeResolvablePed();
  ASSERT_NE(actor, nullptr);
  struct CutsceneObjects : StoryService {
    CEntity* CutsceneObject(int32_t index) override { return index == 2 ? g_resolvable : nullptr; }
  } story;
  ScopedService<StoryService> guard{&story};
  Run(ScriptCmd_CameraFollowEntity, {2});
  EXPECT_EQ(TheCamera.GetTarget(), before) << "no cutscene: the object pool's slot, empty";
  CCutsceneMgr::s_running = 1;
  Run(ScriptCmd_CameraFollowEntity, {3});
  EXPECT_EQ(TheCamera.GetTarget(), before);
  Run(ScriptCmd_CameraFollowEntity, {2});
  EXPECT_EQ(TheCamera.GetTarget(), actor);
  CCutsceneMgr::s_running = 0;
}

TEST_F(CameraCommandsTest, SecondTargetKeepsTheOldOneForAHandleThatDoesNotResolve) {
  CPed* ped = MakeResolvablePed();
  ASSERT_NE(ped, nullptr);
  Run(ScriptCmd_CameraSetSecondTarget, {kResolvableHandle});
  EXPECT_EQ(TheCamera.secondTarget.Get(), ped);
  Run(ScriptCmd_CameraSetSecondTarget, {0x999});
  EXPECT_EQ(TheCamera.secondTarget.Get(), ped) << "kept";
  Run(ScriptCmd_CameraSetSecondTarget, {-1});
  EXPECT_EQ(TheCamera.secondTarget.Get(), nullptr) << "released";
  Run(ScriptCmd_CameraSetSecondTarget, {kResolvableHandle});
  delete g_resolvable;
  g_resolvable = nullptr;
  EXPECT_EQ(TheCamera.secondTarget.Get(), nullptr) << "a safe reference";
}

// --- The script camera --------------------------------------------------------

TEST_F(CameraCommandsTest, ScriptCameraCommandsSwitchToItFirst) {
  Run(ScriptCmd_CameraLookAtXYZ, {1.0, 2.0, 3.0, true});
  EXPECT_EQ(TheCamera.GetActiveSlot(), 4);
  ASSERT_EQ(Seen().calls, std::vector<std::string>{"LookAt"});
  EXPECT_EQ(Seen().point.z, 3.0f);
  EXPECT_TRUE(Seen().snap);
  Run(ScriptCmd_CameraLookAtPlayer, {false});
  EXPECT_EQ(Seen().kind, 3);
  EXPECT_EQ(Seen().handle, 0);
  EXPECT_EQ(Seen().value, 0.0f) << "the optional time defaults to 0";
}

TEST_F(CameraCommandsTest, PathCommandsDoNothingForAPathThatDoesNotExist) {
  Run(ScriptCmd_CameraSetPath, {3, true});
  EXPECT_TRUE(Seen().calls.empty());
  EXPECT_EQ(TheCamera.GetActiveSlot(), 1) << "no switch either";
  Run(ScriptCmd_CameraSetPath, {7, true});
  EXPECT_EQ(Seen().calls, std::vector<std::string>{"SetPath"});
  EXPECT_EQ(TheCamera.GetActiveSlot(), 4);
}

TEST_F(CameraCommandsTest, ConversationRequestDefaultsBothPedsToThePlayer) {
  CPlayerPed* player = CPlayerPed::Create();
  ASSERT_NE(player, nullptr);
  CPed* ped = MakeResolvablePed();
  Run(ScriptCmd_CameraSetConvCam, {"Shot", 250, 0, 0, kResolvableHandle, 1});
  const ConvCamRequest& r = Seen().conversation;
  EXPECT_STREQ(r.shot, "Shot");
  EXPECT_EQ(r.blendTime, 250);
  EXPECT_EQ(r.secondShot, nullptr) << "a number names no shot";
  EXPECT_EQ(r.peds[0], player);
  EXPECT_EQ(r.peds[1], ped);
  EXPECT_TRUE(r.flag);
  delete player;
}

// --- Field of view, rotation limit ---------------------------------------------

TEST_F(CameraCommandsTest, FieldOfViewFromScriptsAndBack) {
  Run(ScriptCmd_CameraSetFOV, {40.0});
  EXPECT_EQ(TheCamera.fovOverride, 1);
  Run(ScriptCmd_CameraGetFOV);
  EXPECT_FLOAT_EQ(static_cast<float>(Number()), 40.0f);
  TheCamera.zoomMode = 1;
  TheCamera.zoomFieldOfView = 20.0f;
  Run(ScriptCmd_CameraGetFOV);
  EXPECT_FLOAT_EQ(static_cast<float>(Number()), 20.0f) << "the zoom while it is in use";
  Run(ScriptCmd_CameraDefaultFOV);
  EXPECT_EQ(TheCamera.fovOverride, 0);
  EXPECT_FLOAT_EQ(TheCamera.fieldOfView, kDefaultFieldOfView);
}

TEST_F(CameraCommandsTest, RotationLimitWithoutAnAxisTakesTheCamerasForward) {
  TheCamera.Frame().forward = CVector(0.0f, 0.0f, 1.0f);
  Run(ScriptCmd_CameraSetRotationLimit, {45, 10, 0, 0, 0});
  const CameraRotationLimit& l = TheCamera.rotationLimit;
  EXPECT_EQ(l.active, 1);
  EXPECT_EQ(l.centre.z, 1.0f);
  EXPECT_FLOAT_EQ(l.maxHeading, 45.0f * 3.1415927f / 180.0f);
  EXPECT_FLOAT_EQ(l.minElevation, -10.0f * 3.1415927f / 180.0f);
  Run(ScriptCmd_CameraSetRotationLimit, {45, 10, 1, 0, 0});
  EXPECT_EQ(l.centre.x, 1.0f);
  // A ped gives no reference entity, even one that resolves.
  MakeResolvablePed();
  Run(ScriptCmd_CameraSetRotationLimitRel, {45, 10, 1, 0, 0, kResolvableHandle, 2});
  EXPECT_EQ(l.relative.Get(), nullptr);
  Run(ScriptCmd_CameraClearRotationLimit);
  EXPECT_EQ(l.active, 0);
}

TEST_F(CameraCommandsTest, PointVisibilityOfAListThatDoesNotExistIsFalse) {
  EXPECT_EQ(Run(ScriptCmd_CameraIsPointVisible, {0, 12345}), 1);
  EXPECT_FALSE(Bool());
}

TEST_F(CameraCommandsTest, PointVisibilityLooksAlongTheView) {
  DATManager::Initialise();
  Frame();
  const CameraTransform& view = TheCamera.GetCameraTransform();
  auto* list = new PointList(-2);
  ASSERT_NE(list, nullptr);
  Point* p = list->AppendPoint();
  ASSERT_NE(p, nullptr);
  const int32_t index = DATManager::PointListPool()->GetIndex(list);
  struct Case {
    float along;
    bool visible;
  };
  // Ahead and in an empty world: seen; behind: not.
  for (const Case& c : {Case{10.0f, true}, Case{-10.0f, false}}) {
    p->position = view.position + c.along * view.forward;
    Run(ScriptCmd_CameraIsPointVisible, {0, index});
    EXPECT_EQ(Bool(), c.visible) << c.along;
  }
  DATManager::Shutdown();
}

}  // namespace
