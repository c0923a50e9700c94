// The game's hold on the renderer's frame: which operations run in which
// frame state, what they ask of the renderer, and the screen target's copy,
// binding and state preset.
#include "render/renderer_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/ni_sample.h"
#include "engine/core/ni_headless_renderer.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using Call = NiHeadlessRenderer::CallKind;

// An application holding a recording renderer, as the game's holds its own.
class FrameApp : public NiSample {
 public:
  // Storing the renderer in the application is what puts it within reach of the frame functions,
  // which take no renderer argument.
  explicit FrameApp(NiRenderer* renderer) : NiSample("frame", 64, 64) { m_spRenderer = renderer; }
};

class RendererFrameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetRendererFrameState();
    // Quads another test left batched would reach this test's target as it
    // ends.
    ResetIm2D();
    renderer_ = new NiHeadlessRenderer(64, 64);
    app_ = new FrameApp(renderer_);
  }
  void TearDown() override {
    // The frame state is reset while the application and its renderer still exist.
    ResetRendererFrameState();
    delete app_;
    EngineTest::TearDown();
  }
  // Gives the recorded calls in order, without their objects or values, since the last ClearCalls.
  std::vector<Call> Kinds() const {
    std::vector<Call> kinds;
    for (const auto& c : renderer_->GetCalls()) kinds.push_back(c.kind);
    return kinds;
  }
  size_t CountOf(Call kind) const {
    size_t n = 0;
    for (const auto& c : renderer_->GetCalls()) n += c.kind == kind;
    return n;
  }
  NiHeadlessRenderer* renderer_ = nullptr;
  FrameApp* app_ = nullptr;
};

// One row of the table: the state set beforehand, the operation run, and the state expected after
// it. As the rows use them, 0 is no frame, 1 a begun frame, 2 an offscreen frame and 3 an ended
// frame waiting for display.
struct StateCase {
  const char* name;
  int32_t from;
  std::function<void()> op;
  int32_t to;
};

class FrameStateTest : public RendererFrameTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(FrameStateTest, MovesAsTheTableSays) {
  const StateCase& c = GetParam();
  // The state is set directly on the renderer, so a row can start in any state without running the
  // operations that normally lead there.
  renderer_->SetFrameState(uint32_t(c.from));
  c.op();
  EXPECT_EQ(GetRendererFrameState(), c.to);
}

// Rows where the state stays the same check that an operation in the wrong state leaves it alone.
// EndAndDisplayFrame takes 1 to 0 by ending and then displaying, but leaves an offscreen frame at
// 2.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameStateTest,
    ::testing::Values(
        StateCase{"BeginFromNone", 0, [] { BeginRendererFrame(); }, 1},
        StateCase{"BeginInsideStays", 1, [] { BeginRendererFrame(); }, 1},
        StateCase{"OffscreenFromNone", 0, [] { BeginRendererOffscreenFrame(); }, 2},
        StateCase{"EndFromBegun", 1, [] { EndRendererFrame(); }, 3},
        StateCase{"EndOffscreenWrongState", 1, [] { EndRendererOffscreenFrame(); }, 1},
        StateCase{"EndOffscreen", 2, [] { EndRendererOffscreenFrame(); }, 0},
        StateCase{"DisplayWaiting", 3, [] { DisplayRendererFrame(); }, 0},
        StateCase{"DisplayOutsideDoesNothing", 1, [] { DisplayRendererFrame(); }, 1},
        StateCase{"EndAndDisplayFromBegun", 1, [] { EndAndDisplayFrame(); }, 0},
        StateCase{"EndAndDisplayOffscreenKeepsIt", 2, [] { EndAndDisplayFrame(); }, 2},
        StateCase{"BackBufferBeginsAFrame", 0, [] { BeginFrameAndBackBuffer(); }, 1}),
    CaseName());

TEST_F(RendererFrameTest, DisplayOutsideTheWaitingStatePresentsNothing) {
  // The return value is the same whether or not a frame was presented, so the recorded calls and
  // the frame count have to tell the two apart.
  EXPECT_EQ(DisplayRendererFrame(), kFrameWaitingForDisplay);
  EXPECT_EQ(CountOf(Call::CALL_DISPLAY_FRAME), 0u);
  EXPECT_EQ(GetRendererFrameCount(), 0u);
  ASSERT_TRUE(BeginRendererFrame());
  ASSERT_TRUE(EndRendererFrame());
  EXPECT_EQ(DisplayRendererFrame(), kFrameWaitingForDisplay);
  EXPECT_EQ(CountOf(Call::CALL_DISPLAY_FRAME), 1u);
  EXPECT_EQ(GetRendererFrameCount(), 1u);
}

TEST_F(RendererFrameTest, ARefusedBeginLeavesNoFrame) {
  renderer_->SetBeginFrameResult(false);
  EXPECT_FALSE(BeginRendererFrame());
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
  // With no frame begun, a target cannot be bound either, and the renderer is not even asked.
  EXPECT_FALSE(BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL));
  EXPECT_EQ(CountOf(Call::CALL_BIND_GROUP), 0u);
}

TEST_F(RendererFrameTest, TheScreenTargetCopiesTheBackBufferThenBindsAndPresets) {
  // This group is separate from the renderer's default one though it uses the same back buffer, so
  // the object recorded with the bind shows which of the two was bound.
  NiRenderTargetGroupPtr screen =
      NiRenderTargetGroup::Create(renderer_->GetDefaultBackBuffer(), renderer_, true, false);
  ASSERT_TRUE(screen);
  NiRenderedTexturePtr copy = NiRenderedTexture::Create(64, 64, renderer_);
  ASSERT_TRUE(copy);
  SetScreenTargets(copy, screen);
  ASSERT_TRUE(BeginRendererFrame());
  // Drops the calls made by the setup, so that indexes 0 and 1 below belong to the screen target's
  // begin.
  renderer_->ClearCalls();
  ASSERT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  EXPECT_TRUE(IsRenderTargetInUse());
  ASSERT_GE(renderer_->GetCalls().size(), 2u);
  // The copy has to come before the bind: the bind carries CLEAR_ALL, and copying after it would
  // pick up the cleared buffer.
  EXPECT_EQ(renderer_->GetCalls()[0].kind, Call::CALL_FAST_COPY);
  EXPECT_EQ(renderer_->GetCalls()[0].object,
            renderer_->GetDefaultRenderTargetGroup()->GetBuffer(0));
  EXPECT_EQ(renderer_->GetCalls()[1].kind, Call::CALL_BIND_GROUP);
  EXPECT_EQ(renderer_->GetCalls()[1].object, screen.Get());
  EXPECT_EQ(renderer_->GetCalls()[1].value, NiRenderer::CLEAR_ALL);
  // The variables start at -1, which none of the checks expects, so a state that was not read back
  // fails the test.
  int z = -1, write = -1, cull = -1;
  RwGetRenderState(kRsZTest, &z);
  RwGetRenderState(kRsZWrite, &write);
  RwGetRenderState(kRsCullMode, &cull);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(write, 0);
  EXPECT_EQ(cull, 1);

  // Bound already: a second begin does nothing.
  renderer_->ClearCalls();
  EXPECT_FALSE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  EXPECT_TRUE(renderer_->GetCalls().empty());

  // Kept contents: bound without clearing.
  ASSERT_TRUE(EndScreenRenderTarget());
  // With this set, the begin still asks for CLEAR_ALL, but the bind must reach the renderer with
  // 0.
  SetKeepScreenContents(true);
  renderer_->ClearCalls();
  ASSERT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  ASSERT_EQ(CountOf(Call::CALL_BIND_GROUP), 1u);
  for (const auto& c : renderer_->GetCalls())
    if (c.kind == Call::CALL_BIND_GROUP) EXPECT_EQ(c.value, 0u);
  EXPECT_EQ(GetBackBufferRenderTargetGroup().Get(), screen.Get());
  // The last begin left the target bound, so the frame is ended first and the screen targets are
  // dropped after it.
  EndAndDisplayFrame();
  SetScreenTargets(nullptr, nullptr);
}

TEST_F(RendererFrameTest, EndAndDisplayUnbindsEndsAndPresents) {
  ASSERT_TRUE(BeginFrameAndBackBuffer());
  EXPECT_TRUE(IsRenderTargetInUse());
  renderer_->ClearCalls();
  EndAndDisplayFrame();
  // The whole list is compared, so a missing, extra or reordered call fails. The target is unbound
  // before the frame ends, and the frame ends before it is displayed.
  EXPECT_EQ(Kinds(), (std::vector<Call>{Call::CALL_UNBIND_GROUP, Call::CALL_END_FRAME,
                                        Call::CALL_DISPLAY_FRAME}));
  EXPECT_FALSE(IsRenderTargetInUse());
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
}

TEST_F(RendererFrameTest, TargetOperationsNeedABoundGroupOrTheInternalState) {
  ASSERT_TRUE(BeginRendererFrame());
  renderer_->ClearCalls();
  // A frame is begun but no group is bound: both operations return false and send nothing to the
  // renderer.
  EXPECT_FALSE(ClearRenderTarget(NiRenderer::CLEAR_ZBUFFER));
  EXPECT_FALSE(SetScreenSpaceCamera());
  EXPECT_TRUE(renderer_->GetCalls().empty());
  // The internal state lets a clear through without a bound group, and the caller's flags reach
  // the renderer unchanged.
  renderer_->SetFrameState(kFrameInternal);
  EXPECT_TRUE(ClearRenderTarget(NiRenderer::CLEAR_ZBUFFER));
  ASSERT_EQ(CountOf(Call::CALL_CLEAR), 1u);
  EXPECT_EQ(renderer_->GetCalls()[0].value, NiRenderer::CLEAR_ZBUFFER);
  // The internal state was set by hand, so no end call takes it back.
  renderer_->SetFrameState(kFrameNone);
}

TEST_F(RendererFrameTest, ANullGroupIsRefusedAndLeavesNothingBound) {
  // A frame is begun first, so the refusal below comes from the null group and not from the frame
  // state.
  ASSERT_TRUE(BeginRendererFrame());
  EXPECT_FALSE(BeginRenderTarget(nullptr, NiRenderer::CLEAR_ALL));
  EXPECT_FALSE(IsRenderTargetInUse());
  EXPECT_EQ(CountOf(Call::CALL_BIND_GROUP), 0u);
  // Nothing was left half bound: the default group binds.
  EXPECT_TRUE(BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL));
  EndAndDisplayFrame();
}

// Uses no fixture, so no application or renderer is made. Beginning, binding and ending still
// succeed, and the frame is still counted.
TEST(RendererFrameWithoutRendererTest, TheStatesRunWithNothingDrawn) {
  // Clears what earlier tests left, since the count of 1 below needs to start from zero.
  ResetRendererFrameState();
  EXPECT_EQ(GetFrameRenderer(), nullptr);
  EXPECT_TRUE(BeginRendererFrame());
  EXPECT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  EXPECT_TRUE(IsRenderTargetInUse());
  EndAndDisplayFrame();
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
  EXPECT_FALSE(IsRenderTargetInUse());
  EXPECT_EQ(GetRendererFrameCount(), 1u);
  ResetRendererFrameState();
}

}  // namespace
