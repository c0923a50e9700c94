// The sample layer: construction defaults and names, Initialize's creation
// order, the UI switch, the shader system's directories, parsers and
// libraries, and the system pointer shown while a message is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/ni_sample.h"
#include "engine/core/ni_shader_factory.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/engine_scope.h"

namespace {

// Drives the sample application layer through small substitutes and compares what they recorded. A
// subclass whose creation steps only log their names shows the sequence Initialize follows, while
// other tests call single creation steps on a plain sample. Recording parsers, loaders and a
// message callback do the same for the shader system. The records are globals because the
// callbacks are plain functions, so each fixture empties the ones its tests compare before a test
// starts. Application and sample state is process-wide too, and is reset on both sides of each
// test.
std::vector<std::string> g_steps;

// Records every creation step; the one named in failAt fails.
class RecordingSample : public NiSample {
 public:
  RecordingSample() : NiSample("t", 64, 48, true) {}
  std::string failAt;

  // The name is recorded before the answer is given, so a failing step still appears as the last
  // entry of g_steps. The comparison is by text, and an empty failAt matches no step.
  bool Step(const char* name) {
    g_steps.push_back(name);
    return failAt != name;
  }
  // None of these overrides calls its base version, so nothing real is created and the outcome
  // depends only on how Initialize orders the steps and reacts to their answers.
  bool CreateRenderer() override { return Step("Renderer"); }
  bool CreateCamera() override { return Step("Camera"); }
  bool CreateShaderSystem() override { return Step("ShaderSystem"); }
  bool CreateInputSystem() override { return Step("InputSystem"); }
  bool CreateCursor() override { return Step("Cursor"); }
  bool CreateScene() override { return Step("Scene"); }
  bool CreateFrame() override { return Step("Frame"); }
  bool CreateUISystem() override { return Step("UISystem"); }
  bool CreateNavigationControllers() override { return Step("Navigation"); }
  bool CreateLogWindow() override { return Step("LogWindow"); }
  bool FinishUISetup() override { return Step("FinishUI"); }
  bool CreateVisualTrackers() override { return Step("Trackers"); }
};

// The renderer comes from a recording device system.
class SampleTest : public dx9_test::Dx9Test {
 protected:
  // The base fixture comes first because the renderer depends on its device system. The message
  // callback is cleared so that one installed by an earlier test cannot be called here.
  void SetUp() override {
    Dx9Test::SetUp();
    plat::window::Reset();
    ResetEngineApplicationState();
    ResetEngineSampleState();
    SetEngineMessageCallback(nullptr);
    g_steps.clear();
  }
  // Undoes SetUp in reverse, with the base fixture last, so the resets still run while the device
  // system is in place.
  void TearDown() override {
    SetEngineMessageCallback(nullptr);
    ResetEngineSampleState();
    ResetEngineApplicationState();
    plat::window::Reset();
    Dx9Test::TearDown();
  }
};

TEST_F(SampleTest, ConstructionDefaultsAndNames) {
  NiSample sample("t", 64, 48);
  EXPECT_TRUE(sample.GetExclusiveMouse());
  EXPECT_TRUE(sample.GetUIEnabled());
  EXPECT_EQ(sample.GetLogLineCount(), 3u);
  EXPECT_EQ(sample.GetNavigationLine(), -1);
  EXPECT_FLOAT_EQ(sample.GetNavigationScale(), 300.0f);
  EXPECT_EQ(sample.GetShaderParserCount(), 0u);
  EXPECT_EQ(sample.GetShaderLibraryLoaderCount(), 0u);
  const char* names[] = {"NiSample UI Manager Render Step", "NiSample UI Manager Render Click",
                         "NiSample Cursor Render Step", "NiSample Cursor Render Click"};
  // The index is part of the contract: the two UI names come first, then the two cursor names,
  // with the render step before the click in each pair.
  for (int i = 0; i < NiSample::kSampleNameCount; ++i)
    EXPECT_STREQ(sample.GetSampleName(i).c_str(), names[i]) << i;
  ASSERT_NE(sample.GetCursorClick(), nullptr);
  EXPECT_STREQ(sample.GetCursorClick()->GetName().c_str(), "NiSample Cursor Render Click");
  // Construction alone makes the sample the current application; Initialize has not been called.
  EXPECT_EQ(NiApplication::GetApplication(), &sample);
}

// One run of Initialize. The steps list includes the step that fails, since it is recorded before
// it answers.
struct OrderCase {
  const char* name;
  const char* failAt;  // "" for none
  bool renderFrame;
  std::vector<std::string> steps;
  bool result;
};

class SampleOrderTest : public SampleTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SampleOrderTest, InitializeRunsTheStepsInOrderAndStopsAtAFailure) {
  const OrderCase& c = GetParam();
  RecordingSample sample;
  sample.failAt = c.failAt;
  // The switch is set after construction and before Initialize, which reads it to decide whether
  // the Frame step runs.
  sample.m_bUseRenderFrame = c.renderFrame;
  EXPECT_EQ(sample.Initialize(), c.result);
  EXPECT_EQ(g_steps, c.steps);
  // Runs after failed cases as well, so Terminate has to cope with a sample that stopped part of
  // the way through.
  sample.Terminate();
}

// The full sequence with the render frame on. Each string must match the one its override passes
// to Step.
const std::vector<std::string> kAllSteps = {
    "Renderer", "Camera",   "ShaderSystem", "InputSystem", "Cursor",   "Scene",
    "Frame",    "UISystem", "Navigation",   "LogWindow",   "FinishUI", "Trackers"};

// ShaderSystemFails expects three entries, the third being the failure itself, and nothing from
// InputSystem on. TrackersDecide lists all twelve steps yet expects false, which shows that the
// last step's answer becomes the result of Initialize. Case names turn into test names, so they
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleOrderTest,
    ::testing::Values(OrderCase{"AllSucceed", "", true, kAllSteps, true},
                      OrderCase{
                          "NoRenderFrameSkipsTheFrame",
                          "",
                          false,
                          {"Renderer", "Camera", "ShaderSystem", "InputSystem", "Cursor", "Scene",
                           "UISystem", "Navigation", "LogWindow", "FinishUI", "Trackers"},
                          true},
                      OrderCase{"ShaderSystemFails",
                                "ShaderSystem",
                                true,
                                {"Renderer", "Camera", "ShaderSystem"},
                                false},
                      OrderCase{"CursorFails",
                                "Cursor",
                                true,
                                {"Renderer", "Camera", "ShaderSystem", "InputSystem", "Cursor"},
                                false},
                      OrderCase{"NavigationFails",
                                "Navigation",
                                true,
                                {"Renderer", "Camera", "ShaderSystem", "InputSystem", "Cursor",
                                 "Scene", "Frame", "UISystem", "Navigation"},
                                false},
                      OrderCase{"TrackersDecide", "Trackers", true, kAllSteps, false}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(SampleTest, WithTheUIDisabledNavigationSucceedsAndCyclingDoesNothing) {
  NiSample sample("t", 64, 48);
  EXPECT_FALSE(sample.CreateNavigationControllers()) << "no navigation manager";
  // The first toggle, with the UI on, turns the help on. That gives the later toggle a true value
  // to leave alone; starting from false would not tell an ignored toggle from one that clears the
  // flag.
  sample.ToggleNavigationHelp();
  EXPECT_TRUE(sample.GetNavigationHelpShown());
  sample.SetUIEnabled(false);
  EXPECT_FALSE(sample.GetUIEnabled());
  EXPECT_TRUE(sample.CreateNavigationControllers());
  EXPECT_TRUE(sample.SetNavigationTarget(nullptr, nullptr, NiPoint3{0, 0, 1}, 0.0f));
  sample.ToggleNavigationHelp();
  EXPECT_TRUE(sample.GetNavigationHelpShown()) << "the help toggle is off with the UI";
  // There is no result to check here: the call only has to return without a navigation manager.
  sample.CycleNavigationController();
}

// Compared character for character with the sample's own text, so the two must change together.
const std::string kHelpLine =
    "To hide the log and all UI elements, press 'Z' on a keyboard or left analog stick press on a "
    "Gamepad.";

// The log window's lines: the help line, then with the UI a navigation line;
// the joined text ends each line with a line feed but the last.
TEST_F(SampleTest, TheLogWindowJoinsItsLinesAndCountsTheirLength) {
  NiSample sample("t", 64, 48);
  ASSERT_TRUE(sample.CreateLogWindow());
  ASSERT_EQ(sample.GetLogLineTotal(), 2u);
  EXPECT_EQ(sample.GetNavigationLine(), 1);
  // The navigation line exists but is still empty, so the text ends with the line feed that
  // separates it from the help line.
  EXPECT_EQ(sample.GetLogText(), kHelpLine + "\n");
  EXPECT_EQ(sample.GetTotalLogLength(), int32_t(kHelpLine.size()) + 2 + 2);
  EXPECT_FALSE(sample.SetLogLine(2, "past the end")) << "an index equal to the count";
  EXPECT_EQ(sample.GetLogLineTotal(), 2u);
  ASSERT_TRUE(sample.SetLogLine(1, "two\nrows"));
  EXPECT_EQ(sample.GetLogText(), kHelpLine + "\ntwo\nrows");
  // The line feed inside "two\nrows" is an ordinary character of one line, which makes 8
  // characters plus two, and the line total stays at two.
  EXPECT_EQ(sample.GetTotalLogLength(), int32_t(kHelpLine.size()) + 2 + 8 + 2);
  // AddLogLine returns the index of the new line: two lines were there, so the third gets 2.
  EXPECT_EQ(sample.AddLogLine("third"), 2);
  EXPECT_EQ(sample.GetLogText(), kHelpLine + "\ntwo\nrows\nthird");
  sample.Terminate();
  EXPECT_EQ(sample.GetLogLineTotal(), 0u);
  EXPECT_EQ(sample.GetTotalLogLength(), 0);
  EXPECT_EQ(sample.GetLogText(), "");
}

TEST_F(SampleTest, WithTheUIDisabledTheLogHasOnlyTheHelpLine) {
  NiSample sample("t", 64, 48);
  sample.SetUIEnabled(false);
  ASSERT_TRUE(sample.CreateLogWindow());
  ASSERT_EQ(sample.GetLogLineTotal(), 1u);
  // With no navigation line the index stays at -1, so ShowNavigationControllerType below has no
  // line to write to and must leave the text as it is.
  EXPECT_EQ(sample.GetNavigationLine(), -1);
  EXPECT_EQ(sample.GetLogText(), kHelpLine);
  sample.ShowNavigationControllerType(nullptr);
  EXPECT_EQ(sample.GetLogText(), kHelpLine);
}

// More than the label's 1,023 characters: the text stops there, while the
// total length still counts every line with its two extra characters.
TEST_F(SampleTest, ALogLongerThanItsBufferIsCutOff) {
  NiSample sample("t", 64, 48);
  const std::string line(100, 'x');
  // Twenty lines of 100 characters with 19 line feeds between them would join to 2,019 characters,
  // well past the limit.
  for (int i = 0; i < 20; ++i) sample.AddLogLine(line.c_str());
  EXPECT_EQ(sample.GetLogText().size(), NiSample::kLogTextCapacity - 1);
  EXPECT_EQ(sample.GetLogText().substr(0, 102), line + "\nx");
  // Each line counts 100 + 2, so the total is 2,040 even though the text itself was cut.
  EXPECT_EQ(sample.GetTotalLogLength(), 20 * 102);
}

TEST_F(SampleTest, WithoutItsAtlasTheCursorAndSoInitializeFail) {
  NiSample sample("t", 64, 48);
  EXPECT_FALSE(sample.CreateCursor());
  EXPECT_FALSE(sample.Initialize());
  EXPECT_NE(sample.GetRenderer(), nullptr) << "the steps before the cursor succeeded";
  EXPECT_NE(sample.GetCamera(), nullptr);
  // Terminate must also release what a failed Initialize left behind; the cursor's click, present
  // since construction, is gone afterwards.
  sample.Terminate();
  EXPECT_EQ(sample.GetCursorClick(), nullptr);
}

// Parsers and loaders the tests register, with what they were called with.
std::vector<std::string> g_calls;
// What LoaderB answers. SetUp puts it back to true because one test turns it off.
bool g_loaderAnswer = true;

// Marks a recursive call with " r". ParserA returns 2 and ParserB 0, and shader creation succeeds
// with both, so a zero from a parser does not count as a failure.
uint32_t ParserA(const char* directory, bool recurse) {
  g_calls.push_back(std::string("A ") + directory + (recurse ? " r" : ""));
  return 2;
}
uint32_t ParserB(const char* directory, bool) {
  g_calls.push_back(std::string("B ") + directory);
  return 0;
}
// Hands a new library back through out. It reads directories[0] without looking at count, so the
// caller must pass at least one directory.
bool LoaderA(NiRenderer*, int count, char* directories[], bool recurse, NiShaderLibrary** out) {
  g_calls.push_back("LA " + std::to_string(count) + " " + directories[0] + (recurse ? " r" : ""));
  *out = new NiShaderLibrary("LibA");
  return true;
}
// Records whether the out pointer still holds a value on entry. "LB clear" shows that the library
// from LoaderA was not carried over, and answering true with no library set adds none.
bool LoaderB(NiRenderer*, int, char*[], bool, NiShaderLibrary** out) {
  g_calls.push_back(std::string("LB ") + (*out ? "set" : "clear"));
  return g_loaderAnswer;
}

// Puts a null between two real entries in both lists. The nulls must be passed over without a call
// and without disturbing the order of the others.
class ShaderSample : public NiSample {
 public:
  ShaderSample() : NiSample("t", 64, 48) {}
  bool RegisterShaderParsers() override {
    AddShaderParser(&ParserA);
    AddShaderParser(nullptr);
    AddShaderParser(&ParserB);
    return true;
  }
  bool RegisterShaderLibraries() override {
    AddShaderLibraryLoader(&LoaderA);
    AddShaderLibraryLoader(nullptr);
    AddShaderLibraryLoader(&LoaderB);
    return true;
  }
};

std::vector<std::string> g_messages;
void RecordMessage(const char* text, const char* caption, void*) {
  g_messages.push_back(std::string(caption) + ": " + text);
}

class SampleShaderTest : public SampleTest {
 protected:
  void SetUp() override {
    SampleTest::SetUp();
    // The sample is never given this factory, yet the tests find its directories and libraries
    // here, so it must exist before CreateShaderSystem runs.
    factory_ = new NiShaderFactory;
    g_calls.clear();
    g_messages.clear();
    g_loaderAnswer = true;
    NiApplication::SetMediaPath("Data/");
    // Has to follow SampleTest::SetUp, which clears the callback.
    SetEngineMessageCallback(&RecordMessage);
  }
  void TearDown() override {
    // Drops the fixture's reference before the base fixture takes down the state beneath it.
    factory_ = nullptr;
    SampleTest::TearDown();
  }
  NiPointer<NiShaderFactory> factory_;
};

TEST_F(SampleShaderTest, WithNothingRegisteredTheTwoDirectoriesAreAdded) {
  NiSample sample("t", 64, 48);
  EXPECT_TRUE(sample.CreateShaderSystem());
  ASSERT_EQ(factory_->GetSearchDirectoryCount(), 2u);
  // The media path was set as "Data/", but the directory comes out with backslashes throughout.
  EXPECT_STREQ(factory_->GetSearchDirectory(0).c_str(), "Data\\Shaders\\Common");
  EXPECT_STREQ(factory_->GetSearchDirectory(1).c_str(), "Data\\Shaders\\DX9");
  EXPECT_EQ(factory_->GetLibraryCount(), 0u);

  // Removes libraries only. The search directories survive, so the second call finds Common
  // already there and adds just D3D10: 2 + 1 = 3.
  NiShaderFactory::RemoveAllLibraries();
  sample.m_bD3D10 = true;
  EXPECT_TRUE(sample.CreateShaderSystem());
  ASSERT_EQ(factory_->GetSearchDirectoryCount(), 3u) << "a folder already known is not added again";
  EXPECT_STREQ(factory_->GetSearchDirectory(2).c_str(), "Data\\Shaders\\D3D10");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(SampleShaderTest, ParsersAndLoadersRunInOrderOverTheMediaPath) {
  ShaderSample sample;
  EXPECT_TRUE(sample.CreateShaderSystem());
  // All parsers run before the first loader. Each gets the Shaders folder under the media path,
  // and the loader gets a list of one directory.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"A Data\\Shaders r", "B Data\\Shaders",
                                               "LA 1 Data\\Shaders r", "LB clear"}));
  ASSERT_EQ(factory_->GetLibraryCount(), 1u);
  EXPECT_STREQ(factory_->GetLibraryAt(0)->GetName(), "LibA");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(SampleShaderTest, AFailingLoaderStopsWithTwoMessages) {
  ShaderSample sample;
  g_loaderAnswer = false;
  EXPECT_FALSE(sample.CreateShaderSystem());
  // The first message is about the single loader that failed, the second about the whole loading
  // step, and CreateShaderSystem then returns false.
  EXPECT_EQ(g_messages, (std::vector<std::string>{"ERROR: Failed to load shader library!",
                                                  "ERROR: Failed to load shader libraries!"}));
}

// Starts at a value the test never expects, so a callback that was not called cannot pass for a
// correct reading.
int32_t g_counterSeen = 99;
void SeeCounter(const char*, const char*, void*) {
  g_counterSeen = NiSample::GetSystemCursorCounter();
}

TEST_F(SampleTest, AMessageWhileTheMouseIsExclusiveShowsThePointerForItsDuration) {
  // Installed before CreateInputSystem, because that call wraps the callback it finds in place.
  SetEngineMessageCallback(&SeeCounter);
  NiSample sample("t", 64, 48);
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"Zuridoze Application"}));
  ASSERT_NE(sample.CreateMainWindow(1), 0u);
  // Takes the counter from 0 to -1. The message should raise it to 0 for its duration and then
  // bring it back to -1.
  NiSample::ShowSystemCursor(false);  // the engine cursor hides the pointer
  EXPECT_TRUE(sample.CreateInputSystem());
  EXPECT_TRUE(sample.CreateInputSystem()) << "a second call does not wrap twice";
  ReportEngineMessage("text", "caption");
  EXPECT_EQ(g_counterSeen, 0) << "shown while the message is up";
  EXPECT_EQ(NiSample::GetSystemCursorCounter(), -1) << "hidden again after";

  // Cleared after the callback was wrapped, so the flag must be looked at for each message. The
  // last reading was 0, so seeing -1 also proves that the callback ran again.
  sample.m_bExclusiveMouse = false;
  ReportEngineMessage("text", "caption");
  EXPECT_EQ(g_counterSeen, -1);
}

}  // namespace
