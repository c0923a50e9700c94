// The application's own frame: the clock with its rate cap and fixed step,
// the phases of OnIdle on both paths, screenshots' names and counts, the
// render frame's layout, the default trackers, the immediate drawing
// functions and the accumulator processor.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "engine/app/ni_application.h"
#include "engine/app/ni_frame_rate.h"
#include "engine/app/ni_sample.h"
#include "engine/app/ni_visual_tracker.h"
#include "engine/core/ni_alpha_accumulator.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_screen_elements_data.h"
#include "platform/clock_control.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

// An application over the headless renderer, its scene holding the shapes
// a test adds.
class HeadlessApp : public NiApplication {
 public:
  // renderFrame picks the path that OnIdle takes: false culls, draws and presents directly, true
  // goes through a render frame and its steps.
  explicit HeadlessApp(bool renderFrame = false) : NiApplication("Demo", 640, 480, renderFrame) {}
  bool CreateRenderer() override {
    // The plain pointer lies beside the owning m_spRenderer, so that tests reach the recording
    // calls without a cast. It is good only as long as the application keeps this renderer.
    m_spRenderer = headless = new NiHeadlessRenderer(640, 480);
    return true;
  }
  // Set up before its window exists: the input system (which needs the
  // window) is left out.
  bool CreateInputSystem() override { return true; }
  // Records the name where an image would be written. The count has to go up here, because the
  // next name is built from it: Demo_0, then Demo_1.
  bool SaveScreenshot() override {
    char name[260];
    MakeScreenshotName(name, sizeof name, ".png");
    shots.push_back(name);
    ++m_iScreenshotCount;
    return true;
  }
  // Names a drawn shape by its x translation, which AddBox sets to the depth, so the draw order
  // reads as a list of depths. The cast drops fractions, so tests use whole, positive depths that
  // differ.
  std::vector<uint32_t> DrawnShapes() const {
    std::vector<uint32_t> out;
    for (const NiHeadlessRenderer::Call& c : headless->GetCalls())
      if (c.kind == NiHeadlessRenderer::CALL_DRAW_SHAPE)
        out.push_back(uint32_t(static_cast<const NiAVObject*>(c.object)->GetTranslate().x));
    return out;
  }
  NiHeadlessRenderer* headless = nullptr;
  std::vector<std::string> shots;
};

class FrameStepTest : public EngineTest {
 protected:
  // Clock, window record and application state are shared beyond a single HeadlessApp, so they are
  // put back before the test makes one.
  void SetUp() override {
    EngineTest::SetUp();
    plat::window::Reset();
    plat::clock::Reset();
    ResetEngineApplicationState();
  }
  void TearDown() override {
    // Clears the sorter here as well as in the test that installs one, since a failed ASSERT
    // leaves that test before its own clean-up.
    NiSetRendererSorter(nullptr);
    ResetEngineApplicationState();
    plat::window::Reset();
    EngineTest::TearDown();
  }
  // Cuts off to whole microseconds. 0.02f lies slightly under 0.02 and advances the clock by
  // 19999, which is why frame times are compared with a tolerance.
  static void Advance(float seconds) { plat::clock::AdvanceMicroseconds(int64_t(seconds * 1e6)); }
  // A box in front of the default camera (which looks along +x), at depth x.
  static void AddBox(NiNode& scene, float x) {
    // Only the local translation is set here. The caller has to run Update on the scene before the
    // box is culled or drawn at its new place.
    NiTriShapePtr box = MakeBoxShape({}, 0.5f);
    box->SetTranslate({x, 0, 0});
    scene.AttachChild(box);
  }
};

TEST_F(FrameStepTest, TwoIdleCallsWithinTheFramePeriodRunOneFrame) {
  HeadlessApp app;
  ASSERT_TRUE(app.Initialize());
  Advance(0.5f);
  app.OnIdle();  // starts the clock: no time has passed yet
  EXPECT_EQ(app.m_iFrameCount, 0);
  Advance(0.02f);
  app.OnIdle();
  EXPECT_EQ(app.m_iFrameCount, 1);
  // 0.004 s is under the cap and gives no frame. The next 0.007 s bring the time since the last
  // frame to 0.011 s, which is over it, and that whole span becomes the frame time.
  Advance(0.004f);
  app.OnIdle();
  EXPECT_EQ(app.m_iFrameCount, 1) << "skipped: under the 0.01 s cap";
  Advance(0.007f);
  app.OnIdle();
  EXPECT_EQ(app.m_iFrameCount, 2);
  EXPECT_NEAR(app.m_fFrameTime, 0.011f, 1e-5f) << "the skipped time counts in the next frame";
  EXPECT_NEAR(app.m_fFrameRate, 1.0f / 0.011f, 0.5f);
  app.Terminate();
}

TEST_F(FrameStepTest, TheTestOptionStepsFixedTimeTakesShotsEveryTwoSecondsAndQuitsAtTen) {
  // The order counts: the command line is set first and parsed before Initialize, so that the
  // option is already in force when the application starts.
  NiApplication::SetCommandLine("-test");
  HeadlessApp app;
  NiApplication::ParseCommandLine();
  ASSERT_TRUE(app.Initialize());
  plat::window::SetWindowProc(&EngineWindowProc);
  app.CreateMainWindow(0);
  int frames = 0;
  // The quit after ten seconds arrives as a false from ProcessMessage. The limit of 1000 only
  // keeps the test from hanging if it does not come.
  while (app.ProcessMessage() && frames < 1000) {
    Advance(0.5f);  // real time does not matter
    ++frames;
  }
  // Ten seconds at 60 steps a second. The half second that real time moves per pass would have
  // given far fewer frames.
  EXPECT_EQ(app.m_iFrameCount, 600);
  EXPECT_FLOAT_EQ(app.m_fAccumTime, 600.0f / 60.0f);
  EXPECT_NEAR(app.m_fFrameTime, 1.0f / 60.0f, 1e-5f);
  // One shot after the first frame and one each at 2, 4, 6 and 8 s; the run ends at 10 s without a
  // sixth.
  ASSERT_EQ(app.shots.size(), 5u) << "after the first frame, then every 2 s";
  EXPECT_EQ(app.shots[0], "Screenshots/Demo_0.png");
  EXPECT_EQ(app.shots[4], "Screenshots/Demo_4.png");
  app.Terminate();
}

TEST_F(FrameStepTest, TheImmediatePathCullsDrawsAndPresentsEachFrame) {
  HeadlessApp app;
  ASSERT_TRUE(app.Initialize());
  AddBox(*app.GetScene(), 5);
  AddBox(*app.GetScene(), 9);
  app.GetScene()->Update(0.0f);
  // With a fixed step a frame runs although the test's clock stands still; otherwise the rate cap
  // would skip it.
  app.m_bFixedStep = true;
  app.OnIdle();
  EXPECT_EQ(app.DrawnShapes(), std::vector<uint32_t>({5, 9})) << "no sorter: array order";
  EXPECT_EQ(app.GetVisibleArray().GetCount(), 2u);
  EXPECT_EQ(app.headless->GetDisplayedFrames(), 1u);
  EXPECT_EQ(app.GetRenderer()->GetFrameState(), NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  // With a sorter the same frame draws farthest first.
  app.headless->ClearCalls();
  // The sorter is set for the engine and not for this application, so it has to be cleared again
  // before the test ends.
  NiSetRendererSorter(new NiBackToFrontAccumulator);
  app.OnIdle();
  EXPECT_EQ(app.DrawnShapes(), std::vector<uint32_t>({9, 5}));
  // A failing begin-frame draws and presents nothing.
  app.headless->ClearCalls();
  app.headless->SetBeginFrameResult(false);
  app.OnIdle();
  EXPECT_TRUE(app.DrawnShapes().empty());
  // Still the two frames from before: ClearCalls drops the recorded calls but not this count, and
  // the failed frame added nothing.
  EXPECT_EQ(app.headless->GetDisplayedFrames(), 2u);
  NiSetRendererSorter(nullptr);
  app.Terminate();
}

TEST_F(FrameStepTest, TheRenderFrameHasItsStepsClicksAndNamesInOrder) {
  HeadlessApp app(true);
  ASSERT_TRUE(app.Initialize());
  NiRenderFrame* frame = app.GetRenderFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->GetName(), "NiApplication Render Frame");
  NiRefList<NiRenderStep>& steps = frame->GetRenderSteps();
  ASSERT_EQ(steps.GetSize(), 3u);
  const std::vector<std::string> stepNames = {"NiApplication Shadow Render Step",
                                              "NiApplication Main Scene Render Step",
                                              "NiApplication Screen Space Render Step"};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(stepNames[i], steps.GetAt(i)->GetName().c_str());
  // The casts here and below are unchecked and rely on the application having built these steps
  // and clicks as exactly these types.
  auto* screen = static_cast<NiDefaultClickRenderStep*>(steps.GetAt(2));
  ASSERT_EQ(screen->GetRenderClicks().GetSize(), 3u);
  EXPECT_STREQ(screen->GetRenderClicks().GetAt(0)->GetName(),
               "NiApplication Screen Elements Render Click");
  // Compares the pointer instead of a name, which ties the click in the frame to the one the
  // application hands out.
  EXPECT_EQ(screen->GetRenderClicks().GetAt(1), app.GetScreenTextureClick());
  EXPECT_STREQ(screen->GetRenderClicks().GetAt(2)->GetName(),
               "NiApplication Visual Tracker Render Click");
  auto* mainStep = static_cast<NiDefaultClickRenderStep*>(steps.GetAt(1));
  auto* mainClick = static_cast<NiViewRenderClick*>(mainStep->GetRenderClicks().GetAt(0));
  EXPECT_STREQ(mainClick->GetName(), "NiApplication Main Scene Render Click");
  EXPECT_EQ(mainClick->GetClearAllBuffers(), 7u);
  EXPECT_STREQ(app.GetMainSceneView()->GetName(), "NiApplication Main Scene Render View");

  // One frame draws the scene and presents; the trackers' count follows it.
  AddBox(*app.GetScene(), 4);
  // The new box takes up its place only through this Update; the frame then culls it through the
  // main scene view.
  app.GetScene()->Update(0.0f);
  app.m_bFixedStep = true;
  app.OnIdle();
  EXPECT_EQ(app.DrawnShapes(), std::vector<uint32_t>({4}));
  EXPECT_EQ(app.m_uiObjectsDrawn, 1u);
  EXPECT_EQ(app.headless->GetDisplayedFrames(), 1u);
  app.Terminate();
}

TEST_F(FrameStepTest, TheSampleAddsTheUIStepThenTheCursorStepLast) {
  struct Sample : NiSample {
    // Turns the UI off, yet its render step is still expected in the frame below: the setting does
    // not change the list of steps.
    Sample() : NiSample("s", 64, 48, true) { SetUIEnabled(false); }
    bool CreateRenderer() override {
      m_spRenderer = new NiHeadlessRenderer(64, 48);
      return true;
    }
    // These overrides report success without making anything, so Initialize runs through to the
    // building of the steps.
    bool CreateInputSystem() override { return true; }
    bool CreateCursor() override { return true; }
    // The UI's own set-up has its tests; the frame's steps are the point here.
    bool CreateUISystem() override { return true; }
  } app;
  ASSERT_TRUE(app.Initialize());
  NiRefList<NiRenderStep>& steps = app.GetRenderFrame()->GetRenderSteps();
  // The application's own three steps come first, followed by the sample's two. The cursor's step
  // is last, so that the cursor ends up on top of the UI.
  ASSERT_EQ(steps.GetSize(), 5u);
  EXPECT_STREQ(steps.GetAt(3)->GetName(), "NiSample UI Manager Render Step");
  NiRenderClick* ui =
      static_cast<NiDefaultClickRenderStep*>(steps.GetAt(3))->GetRenderClicks().GetAt(0);
  ASSERT_TRUE(ui);
  EXPECT_STREQ(ui->GetClassRecord()->GetName(), "NiUIManagerRenderClick");
  EXPECT_STREQ(ui->GetName(), "NiSample UI Manager Render Click");
  EXPECT_STREQ(steps.GetAt(4)->GetName(), "NiSample Cursor Render Step");
  EXPECT_EQ(static_cast<NiDefaultClickRenderStep*>(steps.GetAt(4))->GetRenderClicks().GetAt(0),
            app.GetCursorClick());
  app.Terminate();
}

TEST_F(FrameStepTest, TheDefaultTrackersStartHiddenWithTheirGraphs) {
  HeadlessApp app;
  ASSERT_TRUE(app.Initialize());
  NiRefList<NiVisualTracker>& trackers = app.GetVisualTrackerClick()->GetTrackers();
  ASSERT_EQ(trackers.GetSize(), 2u);
  EXPECT_STREQ(trackers.GetAt(0)->GetName(), "Performance");
  EXPECT_STREQ(trackers.GetAt(1)->GetName(), "Time (ms)");
  EXPECT_EQ(trackers.GetAt(0)->GetGraphCount(), 2u);
  EXPECT_EQ(trackers.GetAt(1)->GetGraphCount(), 3u);
  EXPECT_EQ(trackers.GetAt(1)->GetGraph(2).m_kName, "Render");
  EXPECT_FALSE(trackers.GetAt(0)->GetShown());
  // One call switches the trackers together; the second one stands for both here.
  app.SetVisualTrackersVisible(true);
  EXPECT_TRUE(trackers.GetAt(1)->GetShown());
  // On the immediate path "Vis Objects" reads the visible array's count.
  AddBox(*app.GetScene(), 3);
  app.GetScene()->Update(0.0f);
  app.m_bFixedStep = true;
  app.OnIdle();
  const NiVisualTracker::Graph& visible = trackers.GetAt(0)->GetGraph(1);
  // A graph keeps a source object that is asked for the value when needed. Reading it directly
  // avoids waiting for the tracker to take a sample.
  EXPECT_FLOAT_EQ(visible.m_pkSource->GetValue(), 1.0f);
  app.Terminate();
}

TEST_F(FrameStepTest, TheStatusRateIsWrittenAtTheFirstCallThenEveryPeriod) {
  HeadlessApp app;
  // Initialize is left out, because the status rate needs only a window to be written to.
  app.CreateMainWindow(0);
  app.m_iFrameCount = 50;
  app.m_fAccumTime = 2.0f;
  // The first call writes at once, 50 frames / 2 s = 25, and sets the countdown to 30.
  app.UpdateStatusFrameRate();
  EXPECT_FLOAT_EQ(app.m_fFrameRate, 25.0f);
  EXPECT_EQ(app.m_iStatusFrameRateCountdown, 30);
  // The rate covers only the span since the last write: (80 - 50) frames / (3 - 2) s = 30. Over
  // the whole run it would be 80 / 3, about 26.7.
  app.m_iFrameCount = 80;
  app.m_fAccumTime = 3.0f;
  // 29 calls leave one to go on the countdown, so the old rate has to stand until the next call.
  for (int i = 0; i < 29; ++i) app.UpdateStatusFrameRate();
  EXPECT_FLOAT_EQ(app.m_fFrameRate, 25.0f) << "not yet";
  app.UpdateStatusFrameRate();
  EXPECT_FLOAT_EQ(app.m_fFrameRate, 30.0f);
}

TEST_F(FrameStepTest, TheFrameRateDisplayCountsAfterTwentyUpdatesAndShowsBlanks) {
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 1, 3, 1, 12, 4, 6, 2);
  // One element of four vertices for each of the three places that the display can show.
  for (int i = 0; i < 3; ++i) data->Insert(4);
  NiFrameRate display(new NiScreenElements(data), nullptr, 8, 16, 200);
  display.UpdateFrameRateCounter();  // the first only starts it
  // Together with the starting call this makes twenty calls but only nineteen timed updates, so no
  // rate has been worked out yet.
  for (int i = 0; i < 19; ++i) {
    Advance(0.02f);
    display.UpdateFrameRateCounter();
  }
  EXPECT_EQ(display.GetFrameRate(), 0);
  Advance(0.02f);
  display.UpdateFrameRateCounter();
  EXPECT_EQ(display.GetFrameRate(), 50);
  // An update of 0.02 s, cut to 19999 microseconds, can land on 50 or its neighbour 49 depending
  // on rounding. The sum shows that the twenty timed updates were counted either way.
  EXPECT_EQ(display.GetHistogram()[50] + display.GetHistogram()[49], 20u);
  display.DrawFrameRateCounter();
  // The rate of 50 is set to the right in three places: a blank, then 5, then 0.
  EXPECT_EQ(display.GetShownGlyph(0), NiFrameRate::kBlankGlyph);
  EXPECT_EQ(display.GetShownGlyph(1), 5u);
  EXPECT_EQ(display.GetShownGlyph(2), 0u);
}

TEST_F(FrameStepTest, ShowingTheFrameRateAddsItsElementToTheScreenElementsView) {
  HeadlessApp app;
  NiPointer<NiScreenElementsData> data =
      new NiScreenElementsData(false, false, 1, 3, 1, 12, 4, 6, 2);
  // The plain pointer is kept for the lookups only; the display made on the next line holds the
  // element.
  auto* element = new NiScreenElements(data);
  app.SetFrameRate(new NiFrameRate(element, nullptr, 8, 16, 0));
  Ni2DRenderView* view = app.GetScreenElementsView();
  EXPECT_FALSE(view->HasScreenElement(element));
  app.SetShowFrameRate(true);
  // Showing it a second time must not add the element again, hence the size of 1 below.
  app.SetShowFrameRate(true);
  EXPECT_EQ(view->GetScreenElements().GetSize(), 1u);
  app.SetShowFrameRate(false);
  EXPECT_FALSE(view->HasScreenElement(element));
  // Shown once more, so that taking the display away has an element to remove. The check after it
  // uses the view's size and not the element, which may be gone along with the display.
  app.SetShowFrameRate(true);
  app.SetFrameRate(nullptr);
  EXPECT_EQ(view->GetScreenElements().GetSize(), 0u) << "the display's element goes with it";
}

// --- Immediate drawing and the accumulator processor ----------------------------

TEST_F(FrameStepTest, CullingWithoutResetCountsOnlyTheAdded) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiCameraPtr camera = new NiCamera;
  camera->SetViewFrustum(NiFrustum(-1, 1, 1, -1, 1, 1000, false));
  camera->Update(0.0f);
  NiNodePtr scene = new NiNode;
  AddBox(*scene, 5);
  AddBox(*scene, 6);
  scene->Update(0.0f);
  NiVisibleArray visible;
  NiCullingProcess culler(&visible);
  // The result is what this call added, not what the array holds. Three more calls without a reset
  // bring the array to 2 + 3 * 2 = 8, and the one after that still returns 2.
  EXPECT_EQ(CullSceneIntoArray(camera, scene, culler, visible, true), 2u);
  for (int i = 0; i < 3; ++i) CullSceneIntoArray(camera, scene, culler, visible, false);
  EXPECT_EQ(visible.GetCount(), 8u);
  EXPECT_EQ(CullSceneIntoArray(camera, scene, culler, visible, false), 2u);
  // Without a camera nothing is culled or drawn, and both functions answer 0.
  EXPECT_EQ(CullSceneIntoArray(nullptr, scene, culler, visible, true), 0u);
  EXPECT_EQ(DrawVisibleObjects(nullptr, visible), 0u);
}

TEST_F(FrameStepTest, TheProcessorWithoutFinishingLeavesTheAccumulatorAccumulating) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiCameraPtr camera = new NiCamera;
  camera->Update(0.0f);
  NiTriShapePtr box = MakeBoxShape({}, 0.5f);
  box->Update(0.0f);
  NiVisibleArray input, output;
  input.Add(*box);
  NiPointer<NiBackToFrontAccumulator> acc = new NiBackToFrontAccumulator;
  // The false leaves finishing off: the processor hands its shapes to the accumulator and keeps it
  // open, so the sorted drawing can wait for a later call.
  NiAccumulatorProcessorPtr processor = new NiAccumulatorProcessor(acc, false);
  processor->SetCamera(camera);
  processor->PreProcessList(&input, output, nullptr);
  EXPECT_TRUE(acc->IsAccumulating());
  EXPECT_EQ(acc->GetHeldCount(), 1u);
  EXPECT_EQ(output.GetCount(), 0u) << "the click draws nothing itself";
  // With finishing on, the next call meets the accumulator still open from before and closes it.
  processor->SetFinish(true);
  processor->PreProcessList(&input, output, nullptr);
  EXPECT_FALSE(acc->IsAccumulating());
  // A null input list has to be accepted; coming back from the call is the whole check.
  processor->PreProcessList(nullptr, output, nullptr);
  EXPECT_STREQ(processor->GetClassRecord()->GetName(), "NiAccumulatorProcessor");
}

TEST_F(FrameStepTest, TheScreenTextureClickCountsItsTexturesAndTheTwoDViewGathersElements) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiScreenTextureRenderClickPtr click = new NiScreenTextureRenderClick;
  click->AppendScreenTexture(new NiScreenTexture);
  click->AppendScreenTexture(new NiScreenTexture);
  click->PerformRendering(0);
  // Counts textures, not rectangles: no rectangle was added to either, and the count is still 2.
  EXPECT_EQ(click->GetNumObjectsDrawn(), 2u);
  EXPECT_EQ(click->GetCullTime(), 0.0f);
  Ni2DRenderViewPtr view = new Ni2DRenderView;
  NiTriShapePtr a = MakeBoxShape({}, 1), b = MakeBoxShape({}, 2);
  view->AppendScreenElement(a);
  view->AppendScreenElement(b);
  // The view hands back the gathered array by reference. The address checks below show that it
  // holds the appended elements themselves, in the order they were added.
  NiVisibleArray& gathered = view->GetPVGeometry(7);
  ASSERT_EQ(gathered.GetCount(), 2u);
  EXPECT_EQ(&gathered.GetAt(0), a.Get());
  EXPECT_EQ(&gathered.GetAt(1), b.Get());
}

TEST(ExpandCompactValues, MapsTheSixteenBitRangeOntoTheHalfRange) {
  const int16_t values[4] = {32767, -32767, -32768, 0};
  float out[4];
  // A value v becomes 10 + v / 32767 * 2, so 32767 gives 12 and -32767 gives 8. Dividing by 32767
  // puts -32768 just outside the range, at about 7.99994, which is why that entry is checked
  // between two bounds.
  ExpandCompactValues(values, 0, 10.0f, 2.0f, out, 4);
  EXPECT_FLOAT_EQ(out[0], 12.0f);
  EXPECT_FLOAT_EQ(out[1], 8.0f);
  EXPECT_LT(out[2], 8.0f);
  EXPECT_GT(out[2], 7.999f);
  EXPECT_FLOAT_EQ(out[3], 10.0f);
}

// --- Trackers -------------------------------------------------------------------

TEST_F(FrameStepTest, GraphsClampAtTheTopDropBelowForNegativesAndSampleFirstAtOnce) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer(640, 480);
  float value = 250.0f;
  NiVisualTrackerPtr tracker =
      new NiVisualTracker(100.0f, 0, 0.05f, 0.95f, 0.15f, 0.4f, "T", true, 1);
  tracker->AddGraph(new NiFloatSource(&value), "v", NiColor{1, 0, 0}, 4, 0.1f, true);
  const NiVisualTracker::Graph& graph = tracker->GetGraph(0);
  // Points into the graph's own vertices, so what a later Update writes is seen through p without
  // fetching it again. The graph has four points, with the newest sample in p[3].
  const NiPoint3* p = graph.m_spLines->GetModelData()->GetVertices();
  const float height = tracker->GetAreaBottom() - tracker->GetAreaTop();
  // The first sample is taken at once, whatever the time. 250 is above the tracker's maximum of
  // 100 and is held at the top, where y is 0.
  tracker->Update(5.0f);
  EXPECT_FLOAT_EQ(p[3].y, 0.0f) << "the top line";
  value = -50.0f;
  // Only 0.05 s after the last sample, less than the graph's interval of 0.1 s, so the new value
  // is not read yet.
  tracker->Update(5.05f);
  EXPECT_FLOAT_EQ(p[3].y, 0.0f) << "too soon: no sample";
  tracker->Update(5.2f);
  // y grows downwards, so -50 on a scale of 0 to 100 lies at 1 + 50 / 100 = 1.5 heights. Values
  // under zero are not held at the edge as those above the maximum are.
  EXPECT_FLOAT_EQ(p[3].y, height * 1.5f) << "below the area";
  EXPECT_FLOAT_EQ(p[2].y, 0.0f) << "the older sample moved left";
  const float width = tracker->GetAreaRight() - tracker->GetAreaLeft();
  EXPECT_FLOAT_EQ(p[2].x, width * 2.0f / 4.0f);
  EXPECT_FLOAT_EQ(p[3].x, width);
}

TEST_F(FrameStepTest, TrackerTextLeavesGapsAndWideNamesStartAtThePanelEdge) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer(640, 480);
  NiVisualTrackerPtr tracker = new NiVisualTracker(100.0f, 1, 0.1f, 0.2f, 0.1f, 0.5f,
                                                   "A name far wider than the panel", true, 0);
  EXPECT_EQ(tracker->GetTitle().GetX(), 64) << "0.1 x 640";
  // The five labels run from the maximum at index 0 down to zero at index 4, so index 2 shows
  // half.
  EXPECT_STREQ(tracker->GetLabel(0).GetText(), "100.0");
  EXPECT_STREQ(tracker->GetLabel(2).GetText(), "50.0");
  EXPECT_STREQ(tracker->GetLabel(4).GetText(), "0.0");
  // "A name": the blank takes a column and draws nothing.
  NiScreenTexture* title = tracker->GetTitle().GetScreenTexture();
  ASSERT_EQ(title->GetNumScreenRects(), 25u) << "31 characters, 6 of them blanks";
  // Rectangle 1 is the "n". The blank before it used up column 1 without a rectangle, so the
  // letter starts two columns of 11 pixels after 64, at 86.
  EXPECT_EQ(title->GetScreenRects()[1].m_sPixLeft, 64 + 2 * 11);
  // The glyphs start at character 33, the one after the blank, and lie 23 to a row in cells of 11
  // x 21. "n" is 110, so g is 77: column 8 and row 3, at 88 and 63 in the texture.
  const uint16_t g = uint16_t('n' - 33);
  EXPECT_EQ(title->GetScreenRects()[1].m_usTexLeft, (g % 23) * 11);
  EXPECT_EQ(title->GetScreenRects()[1].m_usTexTop, (g / 23) * 21);
  EXPECT_EQ(tracker->GetScreenTextures().size(), 6u) << "title and five labels";
  // Letting go of the tracker has to free its title and labels too; a live count of 0 shows that
  // no text outlives it.
  tracker = nullptr;
  EXPECT_EQ(NiTrackerText::GetLiveCount(), 0u);
}

}  // namespace
