// The game's application object: the renderer's size and multisample code,
// the scene roots it makes, fills, empties and updates, and the window
// messages it keeps from the window layer.
#include "render/zelko_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/frame_timer.h"
#include "engine/core/ni_shader_factory.h"
#include "platform/window.h"
#include "engine/core/ni_render_frame.h"
#include "render/main_view_click.h"
#include "render/rw_camera.h"
#include "render/render_services.h"
#include "tests/support/engine_scope.h"

namespace {

// Exercises the application object without asking it for a renderer. Pure helpers for the back
// buffer size and the multisample code are checked as tables, then scenes, frames, shader
// constants and window messages through a ZelkoMain local to each test. CreateScene has to run
// before a root is filled or a frame is made, and Terminate sets the roots back to null. Roots and
// constants are reached through free functions instead of the object, so they are shared state
// that the fixture resets around each test.
struct SizeCase {
  const char* name;
  uint32_t width, height;
  bool widescreen;
  uint32_t wantWidth, wantHeight;
};

class RendererSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Both outputs start at zero, so a size that was left unwritten fails the comparison.
TEST_P(RendererSizeTest, FollowsTheWidescreenFlag) {
  const SizeCase& c = GetParam();
  uint32_t w = 0, h = 0;
  RendererSize(c.width, c.height, c.widescreen, &w, &h);
  EXPECT_EQ(w, c.wantWidth);
  EXPECT_EQ(h, c.wantHeight);
}

// In the two rows without the flag the height is three quarters of the width, not the height
// given: 1280 gives 960, and 1023 gives 767.25, which is cut to 767. With the flag both numbers
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, RendererSizeTest,
    ::testing::Values(SizeCase{"NarrowFourThirds", 1280, 1024, false, 1280, 960},
                      SizeCase{"WideKeepsItsHeight", 1280, 720, true, 1280, 720},
                      SizeCase{"OddWidthRoundsDown", 1023, 768, false, 1023, 767}),
    [](const auto& info) { return std::string(info.param.name); });

// Above one, the count stays in the low bits under the top bit: 16 is 0x10 and becomes 0x80000010.
// Zero and one share the plain 0.
TEST(MultisampleCodeTest, NoneForZeroAndOneElseTheTopBit) {
  EXPECT_EQ(MultisampleCode(0), 0u);
  EXPECT_EQ(MultisampleCode(1), 0u);
  EXPECT_EQ(MultisampleCode(4), 0x80000004u);
  EXPECT_EQ(MultisampleCode(16), 0x80000010u);
}

class ZelkoMainTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetZelkoMainState();
  }
  void TearDown() override {
    // Runs before the base class takes the engine down, so that whatever a test left behind, for
    // instance when a failed ASSERT skipped Terminate, is let go while the engine still stands.
    ResetZelkoMainState();
    EngineTest::TearDown();
  }
};

// Indexed by the value of SceneRoot, so the order here has to follow the enumerators. The scene's
// own "Zelko Root" is the seventh root and is not in this table.
const char* const kRootNames[kSceneRootCount] = {"Lights",         "Clouds",      "Lit Objects",
                                                 "Un-lit Objects", "Render Last", "Render Close"};

TEST_F(ZelkoMainTest, CreateSceneMakesTheSevenRootsAndTheCamera) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  ASSERT_NE(app.GetScene(), nullptr);
  EXPECT_STREQ(app.GetScene()->GetName().c_str(), "Zelko Root");
  EXPECT_NE(app.GetCamera(), nullptr);
  // Lights, Lit Objects and Un-lit Objects hang below the scene; Clouds, Render Last and Render
  // Close have no parent, so updating or culling the scene alone does not reach them.
  EXPECT_EQ(app.GetScene()->GetChildCount(), 3u);
  for (int i = 0; i < kSceneRootCount; ++i) {
    const SceneRoot which = SceneRoot(i);
    NiNode* root = GetSceneRoot(which);
    ASSERT_NE(root, nullptr) << kRootNames[i];
    EXPECT_STREQ(root->GetName().c_str(), kRootNames[i]);
    const bool below = which == SceneRoot::kLights || which == SceneRoot::kLitObjects ||
                       which == SceneRoot::kUnlitObjects;
    EXPECT_EQ(root->GetParent(), below ? app.GetScene() : nullptr) << kRootNames[i];
  }
  app.Terminate();
  // The application object still exists here, so it is Terminate and not the destructor that
  // clears the roots.
  for (int i = 0; i < kSceneRootCount; ++i) EXPECT_EQ(GetSceneRoot(SceneRoot(i)), nullptr);
}

// The frame's steps, in drawing order, and the main click carry the names
// the shadow and light parts find them by.
TEST_F(ZelkoMainTest, CreateFrameNamesTheFrameItsStepsAndTheMainClick) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());
  NiRenderFrame* frame = app.GetRenderFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->GetName().c_str(), "Zelko Render Frame");
  // Fatal on a wrong count, because the two lookups below index the steps directly.
  ASSERT_EQ(frame->GetRenderSteps().GetSize(), 2u);
  EXPECT_STREQ(frame->GetRenderSteps().GetAt(0)->GetName().c_str(), "Zelko Shadow Render Step");
  EXPECT_STREQ(frame->GetRenderSteps().GetAt(1)->GetName().c_str(), "Zelko Main Render Step");
  ASSERT_NE(app.GetMainViewClick(), nullptr);
  EXPECT_STREQ(app.GetMainViewClick()->GetName().c_str(), "Zelko Main Render Click");
  app.Terminate();
}

struct UnlitCase {
  const char* name;
  bool renderLast, renderClose;
  SceneRoot root;
};

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class UnlitObjectTest : public ZelkoMainTest, public ::testing::WithParamInterface<UnlitCase> {};

TEST_P(UnlitObjectTest, GoesToItsRootAndIsEmptiedAtTheFrameEnd) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  // Held by a raw pointer only: once attached, the root's reference keeps the node alive, so after
  // EmptySceneRoots it must not be touched again.
  NiNode* object = new NiNode(0);
  AddUnlitObject(object, GetParam().renderLast, GetParam().renderClose);
  NiNode* root = GetSceneRoot(GetParam().root);
  ASSERT_EQ(root->GetChildCount(), 1u);
  EXPECT_EQ(root->GetAt(0), object);
  EmptySceneRoots();
  EXPECT_EQ(root->GetChildCount(), 0u);
  app.Terminate();
}

// The close flag is decisive: with both flags set the object lands in Render Close and not in
// Render Last.
INSTANTIATE_TEST_SUITE_P(
    Table, UnlitObjectTest,
    ::testing::Values(UnlitCase{"Plain", false, false, SceneRoot::kUnlitObjects},
                      UnlitCase{"Last", true, false, SceneRoot::kRenderLast},
                      UnlitCase{"CloseWinsOverLast", true, true, SceneRoot::kRenderClose},
                      UnlitCase{"Close", false, true, SceneRoot::kRenderClose}),
    [](const auto& info) { return std::string(info.param.name); });

// "Lights" keeps its children across frames; the others let theirs go and
// clear their parent links.
TEST_F(ZelkoMainTest, EmptyingKeepsTheLights) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  // These pointers keep the nodes alive past the emptying, which is what allows their parent links
  // and reference count to be read afterwards.
  NiPointer<NiNode> light = new NiNode(0), lit = new NiNode(0), cloud = new NiNode(0);
  GetSceneRoot(SceneRoot::kLights)->AttachChild(light);
  AddLitObject(lit);
  GetSceneRoot(SceneRoot::kClouds)->AttachChild(cloud);
  EmptySceneRoots();
  EXPECT_EQ(GetSceneRoot(SceneRoot::kLights)->GetChildCount(), 1u);
  EXPECT_EQ(light->GetParent(), GetSceneRoot(SceneRoot::kLights));
  EXPECT_EQ(GetSceneRoot(SceneRoot::kLitObjects)->GetChildCount(), 0u);
  EXPECT_EQ(lit->GetParent(), nullptr);
  EXPECT_EQ(cloud->GetParent(), nullptr);
  EXPECT_EQ(lit->GetRefCount(), 1u) << "only this test holds it now";
  app.Terminate();
}

// The frame routine's second completion step empties the roots.
TEST_F(ZelkoMainTest, TheFramesSecondCompletionStepEmptiesTheRoots) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  AddUnlitObject(new NiNode(0), true, false);
  ApplicationPostRender2();
  EXPECT_EQ(GetSceneRoot(SceneRoot::kRenderLast)->GetChildCount(), 0u);
  app.Terminate();
  ApplicationPostRender2();  // no application: nothing to empty
}

// Every used slot of a root is updated and null slots are skipped; a root
// without children starts nothing.
TEST_F(ZelkoMainTest, UpdateFrameUpdatesEveryUsedSlot) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  NiNode* root = GetSceneRoot(SceneRoot::kRenderLast);
  NiPointer<NiNode> a = new NiNode(0), gap = new NiNode(0), b = new NiNode(0);
  for (NiNode* n : {a.Get(), gap.Get(), b.Get()}) root->AttachChild(n);
  // Detaching leaves a hole in slot 1 and does not move b down, which the next line confirms
  // before the test relies on it.
  root->DetachChild(gap);
  ASSERT_EQ(root->GetAt(1), nullptr);
  a->SetTranslate(NiPoint3{1, 2, 3});
  b->SetTranslate(NiPoint3{4, 5, 6});
  app.UpdateFrame();
  EXPECT_FLOAT_EQ(a->GetWorldTranslate().z, 3.0f);
  // b sits in slot 2, behind the hole, so a walk that stopped at the null slot or after two slots
  // would leave its world position at the old value.
  EXPECT_FLOAT_EQ(b->GetWorldTranslate().x, 4.0f);
  app.Terminate();
}

void ExpectConstant(const char* name, const float (&want)[4]) {
  uint32_t size = 0;
  const void* data = nullptr;
  // An ASSERT leaves this helper only, not the calling test; it is here so that data is not read
  // when the lookup failed or the size is not four floats.
  ASSERT_TRUE(NiShaderFactory::GetGlobalShaderConstant(NiFixedString(name), size, data)) << name;
  ASSERT_EQ(size, 16u) << name;
  const float* got = static_cast<const float*>(data);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << name << " " << i;
}

// 125.5 s into the run under a camera fogging from 50 with its far clip at
// 100; registered once however many frames set them.
TEST_F(ZelkoMainTest, TheFrameConstantsFollowTheTimerAndTheCamera) {
  NiPointer<NiShaderFactory> factory = new NiShaderFactory;  // the renderer's, once it is there
  // The timer's counters are static and shared with other tests, so they are saved here and put
  // back once the constants are written.
  const int64_t frequency = CFrameTimer::m_frequency, start = CFrameTimer::m_startCounter,
                current = CFrameTimer::m_currentCounter;
  CFrameTimer::m_frequency = 1000;
  CFrameTimer::m_startCounter = 500;
  // (126000 - 500) / 1000 gives the 125.5 seconds expected below.
  CFrameTimer::m_currentCounter = 126000;
  RwCamera camera;
  camera.farClip = 100.0f;
  camera.fogDistance = 50.0f;
  UpdateFrameConstants(&camera);
  // The second call is there for the registration count at the end: setting an existing constant
  // must not register it again.
  UpdateFrameConstants(&camera);
  CFrameTimer::m_frequency = frequency;
  CFrameTimer::m_startCounter = start;
  CFrameTimer::m_currentCounter = current;
  // Fog start and far clip come first; the last value is the reciprocal of the far clip, 1 / 100.
  ExpectConstant("vFogNearFar", {50.0f, 100.0f, 100.0f, 0.01f});
  // 0.5 is what remains beyond whole seconds, and 5.5 is what remains of 125.5 after 120 are taken
  // off.
  ExpectConstant("vTime", {125.5f, 0.5f, 5.5f, 125.5f});
  const float s = std::sin(125.5f), c = std::cos(125.5f);
  // Halving and adding one moves the sine and cosine from -1..1 to 0.5..1.5.
  ExpectConstant("vTimeSinCos", {s, c, 0.5f * s + 1.0f, 0.5f * c + 1.0f});
  EXPECT_EQ(NiShaderFactory::GetGlobalShaderConstantRegistrations(NiFixedString("vTime")), 1u);
}

// Everything below the five emptied roots is never culled while the bounds
// are reset; "Lights" keeps its own.
TEST_F(ZelkoMainTest, ResettingTheBoundsReachesEveryNodeBelowTheEmptiedRoots) {
  ZelkoMain app;
  ASSERT_TRUE(app.CreateScene());
  NiNode* outer = new NiNode(0);
  NiNode* inner = new NiNode(0);
  outer->AttachChild(inner);
  AddLitObject(outer);
  NiNode* light = new NiNode(0);
  GetSceneRoot(SceneRoot::kLights)->AttachChild(light);
  ResetSceneRootBounds();
  // The casts give the list a single element type. It covers a filled root, its child, its
  // grandchild and a root with no children.
  for (NiAVObject* o : {static_cast<NiAVObject*>(GetSceneRoot(SceneRoot::kLitObjects)),
                        static_cast<NiAVObject*>(outer), static_cast<NiAVObject*>(inner),
                        static_cast<NiAVObject*>(GetSceneRoot(SceneRoot::kClouds))})
    EXPECT_FLOAT_EQ(o->GetWorldBound().m_fRadius, 10000.0f);
  EXPECT_FLOAT_EQ(light->GetWorldBound().m_fRadius, 0.0f);
  app.Terminate();
}

struct MessageCase {
  const char* name;
  uint32_t id;
  bool handled;
};

class ZelkoMessageTest : public ZelkoMainTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ZelkoMessageTest, KeepsActivationAndCloseFromTheWindowLayer) {
  // No scene is made: answering a window message does not depend on one.
  ZelkoMain app;
  plat::Message msg;
  msg.id = GetParam().id;
  msg.wparam = 1;
  // True means the message stops here, which for the close message is how it gets ignored; false
  // hands it on to the window layer.
  EXPECT_EQ(app.OnWindowMessage(msg), GetParam().handled);
}

INSTANTIATE_TEST_SUITE_P(Table, ZelkoMessageTest,
                         ::testing::Values(MessageCase{"Activate", plat::kMsgActivateApp, true},
                                           MessageCase{"CloseIsIgnored", plat::kMsgClose, true},
                                           MessageCase{"KeyGoesOn", plat::kMsgKeyDown, false},
                                           MessageCase{"SizeGoesOn", plat::kMsgSize, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
