// The first renderer's device dialog on scripted choices: its template, the
// cascading lists, the choice it returns, the creation loop around it and the
// two format conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/ni_dx9_device_dialog.h"
#include "platform/dialog_control.h"
#include "tests/engine/app/dialog_script.h"
#include "platform/faults.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/engine/app/card_system.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace dlg = plat::dialog;

namespace {

using Step = dlg::Step;
using dialog_test::LastList;
using dialog_test::Press;
using dialog_test::Select;
// The third field carries the box's new state as 1 or 0. In Select the same field is a list index,
// and in Press it is -1.
Step Check(int id, bool on) { return {Step::kCheck, id, on ? 1 : 0}; }
// Sends a bare notification code and selects nothing, so a test can deliver codes other than a
// change of selection.
Step Notify(int id, int code) { return {Step::kNotify, id, code}; }

// These ids have to agree with the template, whose test spells them out as literals: 1003 is the
// check box and the other four are combo boxes. The 1 and 2 given to Press are OK and CANCEL.
constexpr int kAdapters = 1000, kModes = 1001, kResolutions = 1002, kZBuffer = 1003,
              kSamples = 1004;

// SetSystemLoader takes a plain function without arguments, so what the cards can do has to be
// fixed in here and in the two loaders below.
std::unique_ptr<plat::gpu::System> LoadTwoCards() {
  return std::make_unique<card_test::CardSystem>(true, "Second card", false);
}
std::unique_ptr<plat::gpu::System> LoadCard() {
  return std::make_unique<card_test::CardSystem>(false);
}
std::unique_ptr<plat::gpu::System> LoadPerfHud() {
  return std::make_unique<card_test::CardSystem>(true);
}

// Runs the dialog without a user. A test queues steps, the dialog takes them in order, and the
// calls it recorded are read back, mostly through LastList. Script and record are global to the
// platform layer, so they are reset on both sides of a test; otherwise one test's steps or lists
// would show up in the next.
class DX9DeviceDialog : public dx9_test::Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    dlg::Reset();
    plat::window::Reset();
  }
  // The base fixture came up first and goes down last, so the dialog and window records are
  // cleared while it is still in place.
  void TearDown() override {
    dlg::Reset();
    plat::window::Reset();
    Dx9Test::TearDown();
  }
  // The size is the one asked of the dialog, which preselects the matching resolution when full
  // screen is chosen. The result is the dialog's answer, 0 for OK and 2 for cancel, and the
  // selections come back through choice.
  int Run(std::vector<Step> steps, NiDX9DeviceChoice& choice, uint32_t width = 800,
          uint32_t height = 600) {
    dlg::SetScript(std::move(steps));
    return RunDX9DeviceDialog(1, width, height, choice);
  }
};

TEST_F(DX9DeviceDialog, TemplateHoldsElevenItemsInOrder) {
  const dlg::Template t = NiDX9DeviceDialogTemplate();
  EXPECT_EQ(t.style, 0x90C80BC4u);
  EXPECT_EQ(t.width, 200);
  EXPECT_EQ(t.height, 140);
  EXPECT_EQ(t.title, "Select Desired DirectX9 Device");
  EXPECT_EQ(t.font, "Arial");
  EXPECT_EQ(t.pointSize, 8);
  struct Row {
    int id;
    const char* cls;
    const char* text;
    int x, y, w, h;
    uint32_t style;
  };
  // Order matters, because the loop below compares by index. The labels share the id -1, so only
  // position and text tell them apart. The combo boxes are 45 units high but start 22 apart, since
  // a drop-down's height in a template includes its opened list.
  const Row rows[] = {
      {1001, "COMBOBOX", "", 55, 5, 133, 45, 0x50210003},
      {-1, "STATIC", "Mode:", 5, 5, 41, 13, 0x50000000},
      {1000, "COMBOBOX", "", 55, 27, 133, 45, 0x50210003},
      {-1, "STATIC", "Adapter:", 5, 27, 41, 13, 0x50000000},
      {1002, "COMBOBOX", "", 55, 49, 133, 45, 0x50210003},
      {-1, "STATIC", "Resolution:", 5, 49, 41, 13, 0x50000000},
      {1003, "BUTTON", "Use 24/32-bit ZBuffer if available", 40, 66, 120, 14, 0x50010003},
      {1004, "COMBOBOX", "", 55, 88, 133, 45, 0x50210003},
      {-1, "STATIC", "MultiSample:", 5, 88, 41, 13, 0x50000000},
      {2, "BUTTON", "CANCEL", 123, 110, 51, 14, 0x50010000},
      {1, "BUTTON", "OK", 40, 110, 51, 14, 0x50010000}};
  // Has to stop the test on a mismatch: the loop runs to the template's count and would read past
  // the end of rows if there were more items.
  ASSERT_EQ(t.items.size(), std::size(rows));
  for (size_t i = 0; i < t.items.size(); ++i) {
    const dlg::Item& item = t.items[i];
    EXPECT_EQ(item.id, rows[i].id) << i;
    EXPECT_EQ(item.className, rows[i].cls) << i;
    EXPECT_EQ(item.text, rows[i].text) << i;
    EXPECT_EQ(item.x, rows[i].x) << i;
    EXPECT_EQ(item.y, rows[i].y) << i;
    EXPECT_EQ(item.width, rows[i].w) << i;
    EXPECT_EQ(item.height, rows[i].h) << i;
    EXPECT_EQ(item.style, rows[i].style) << i;
  }
}

TEST_F(DX9DeviceDialog, UnscriptedTakesTheFirstWindowedChoice) {
  NiDX9DeviceChoice choice;
  // Calls the dialog directly because Run would install a script. With no script at all the dialog
  // is accepted as it opens, while an empty script answers 2, as CancelAndFailureToOpenAnswerTwo
  // shows.
  EXPECT_EQ(RunDX9DeviceDialog(1, 800, 600, choice), 0);
  EXPECT_FALSE(choice.fullscreen);
  EXPECT_TRUE(choice.zbuffer32);
  ASSERT_NE(choice.adapter, nullptr);
  EXPECT_EQ(choice.adapter->GetAdapter(), 0u);
  EXPECT_EQ(choice.device, choice.adapter->GetHAL());
  EXPECT_EQ(choice.mode, nullptr);
  EXPECT_EQ(choice.multisample, 0u);
  const std::vector<std::string> calls = dlg::Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "open:Select Desired DirectX9 Device");
  EXPECT_EQ(calls[1], "title:Select DX9 Display Device");
  // A recorded list is its entries joined by bars, then an equals sign and the selected index. An
  // empty list with nothing selected is therefore just "=-1".
  EXPECT_EQ(LastList(kModes), "Windowed|Fullscreen=0");
  EXPECT_EQ(LastList(kResolutions), "=-1") << "no resolutions when windowed";
  // The recording card: four non-maskable levels, two and four samples.
  EXPECT_EQ(LastList(kSamples),
            "No Multisampling|Nonmaskable Level 0|Nonmaskable Level 1|Nonmaskable Level 2|"
            "Nonmaskable Level 3|2 Multisamples|4 Multisamples=0");
}

TEST_F(DX9DeviceDialog, FullscreenListsTheModesAndPicksTheRequestedSize) {
  NiDX9DeviceChoice choice;
  // Full screen has to be chosen first, since the resolution list is empty when windowed. Sample
  // entry 5 is "2 Multisamples": entry 0 is no multisampling and entries 1 to 4 are the
  // nonmaskable levels.
  ASSERT_EQ(Run({Select(kModes, 1), Select(kSamples, 5), Check(kZBuffer, false), Press(1)}, choice),
            0);
  const std::string modes = LastList(kResolutions);
  // Looks for a fragment, so that modes listed before or after these two do not break the test.
  EXPECT_NE(modes.find("640 x 480 x 32 bpp|800 x 600 x 32 bpp"), std::string::npos) << modes;
  EXPECT_TRUE(choice.fullscreen);
  EXPECT_FALSE(choice.zbuffer32);
  ASSERT_NE(choice.mode, nullptr);
  EXPECT_EQ(choice.mode->GetWidth(), 800u);
  EXPECT_EQ(choice.mode->GetHeight(), 600u);
  EXPECT_EQ(choice.mode->GetBitDepth(), 32);
  // Two halves packed into one number: the 1 in the upper 16 bits goes with two samples and the
  // lower 16 bits hold the level, giving 65536.
  EXPECT_EQ(choice.multisample, (1u << 16) | 0u) << "two samples, level 0";
  EXPECT_NE(std::find(dlg::Calls().begin(), dlg::Calls().end(), "check:1003=0"),
            dlg::Calls().end());
}

TEST_F(DX9DeviceDialog, ASizeNoModeHasLeavesNoResolutionSelected) {
  NiDX9DeviceChoice choice;
  // The card has no 333 x 222 mode. The dialog still answers 0 with full screen set, so a caller
  // has to cope with a null mode; AFullscreenChoiceWithoutAModeMakesTheSmallFallback shows what
  // the creation loop does then.
  ASSERT_EQ(Run({Select(kModes, 1), Press(1)}, choice, 333, 222), 0);
  EXPECT_TRUE(choice.fullscreen);
  EXPECT_EQ(choice.mode, nullptr);
  const std::string modes = LastList(kResolutions);
  // Only the tail is compared, because the list still has its entries and just lacks a selection.
  EXPECT_EQ(modes.substr(modes.size() - 3), "=-1");
}

TEST_F(DX9DeviceDialog, WindowedListsOnlyAdaptersThatDrawInAWindow) {
  // The system in use has to go first, so that the next one is brought up through the new loader.
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadTwoCards);
  NiDX9DeviceChoice choice;
  // The second card can only be picked while full screen is selected, hence the detour. Going back
  // to windowed rebuilds the adapter list without it, and the selection falls back to adapter 0.
  ASSERT_EQ(Run({Select(kModes, 1), Select(kAdapters, 1), Select(kModes, 0), Press(1)}, choice), 0);
  bool sawBoth = false;
  const std::string prefix = "list:" + std::to_string(kAdapters) + ":";
  // Searches the whole record, since LastList would return only the final, windowed list.
  for (const std::string& call : dlg::Calls())
    if (call.rfind(prefix, 0) == 0 && call.find("|Second card") != std::string::npos)
      sawBoth = true;
  EXPECT_TRUE(sawBoth) << "full screen lists both cards";
  EXPECT_EQ(LastList(kAdapters).find("Second card"), std::string::npos)
      << "windowed again: the second card is gone";
  EXPECT_EQ(LastList(kResolutions), "=-1");
  ASSERT_NE(choice.adapter, nullptr);
  EXPECT_EQ(choice.adapter->GetAdapter(), 0u);
}

TEST_F(DX9DeviceDialog, NotificationsThatChangeNothingRebuildNothing) {
  NiDX9DeviceChoice choice;
  // 800 x 600 is preselected and entry 0, 640 wide, is picked by hand. If the focus or drop-down
  // notification refilled the list, the selection would jump back to 800, so a width of 640 proves
  // that neither did.
  ASSERT_EQ(Run({Select(kModes, 1), Select(kResolutions, 0), Notify(kModes, dlg::kFocus),
                 Notify(kAdapters, dlg::kDropDown), Press(1)},
                choice),
            0);
  ASSERT_NE(choice.mode, nullptr);
  EXPECT_EQ(choice.mode->GetWidth(), 640u) << "the picked resolution survives";
}

TEST_F(DX9DeviceDialog, CancelAndFailureToOpenAnswerTwo) {
  NiDX9DeviceChoice choice;
  EXPECT_EQ(Run({Select(kModes, 1), Press(2)}, choice), 2);
  // A script that runs out before OK or CANCEL counts as a cancel.
  EXPECT_EQ(Run({}, choice), 2);
  // A dialog that cannot open gives the same 2, so a caller cannot tell it from a cancel.
  dlg::FailNextOpen();
  EXPECT_EQ(RunDX9DeviceDialog(1, 800, 600, choice), 2);
}

TEST_F(DX9DeviceDialog, TheLoopMakesWhatWasChosen) {
  bool perfHud = false, fullscreen = false;
  dlg::SetScript({Select(kModes, 1), Press(1)});
  // 11 is the focus window and 22 the render window. The first flag shows up below as USE_STENCIL,
  // and in the second creation the second flag shows up as USE_MULTITHREADED. The last two
  // arguments are written back by the loop.
  NiDX9Renderer* renderer = CreateDX9RendererThroughDialog(11, 22, 800, 600, true, false, false,
                                                           false, perfHud, fullscreen);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  // Holds a reference, so that clearing it further down gives the renderer up before Direct3D is
  // released and another card loaded.
  NiPointer<NiRenderer> hold(renderer);
  EXPECT_TRUE(fullscreen);
  EXPECT_FALSE(perfHud);
  EXPECT_EQ(renderer->GetCreationArg(0), 800u);
  EXPECT_EQ(renderer->GetCreationArg(1), 600u);
  EXPECT_EQ(renderer->GetCreationArg(2),
            uint32_t(NiDX9Renderer::USE_STENCIL | NiDX9Renderer::USE_FULLSCREEN));
  // Full screen, the device draws into the focus window 11; the windowed creation below uses the
  // render window 22.
  EXPECT_EQ(renderer->GetDeviceWindow(), 11u);
  EXPECT_NE(renderer->GetCreationArg(7), 0u) << "the mode's format as an engine code";
  hold = nullptr;
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadCard);
  // Windowed without the Z-buffer box: 16-bit buffers on the render window
  // (a card that draws into 16-bit targets).
  dlg::SetScript({Check(kZBuffer, false), Press(1)});
  renderer = CreateDX9RendererThroughDialog(11, 22, 800, 600, false, true, false, true, perfHud,
                                            fullscreen);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  hold = renderer;
  EXPECT_FALSE(fullscreen);
  // Windowed, the requested 800 is not passed on as the width.
  EXPECT_EQ(renderer->GetCreationArg(0), 0u);
  EXPECT_EQ(renderer->GetCreationArg(2),
            uint32_t(NiDX9Renderer::USE_MULTITHREADED | NiDX9Renderer::USE_16BITBUFFERS));
  EXPECT_EQ(renderer->GetDeviceWindow(), 22u);
  EXPECT_EQ(renderer->GetFocusWindow(), 11u);
  EXPECT_EQ(renderer->GetCreationArg(6), 3u) << "software vertex processing";
  hold = nullptr;
  // A cancel ends the loop with a null renderer and no second dialog.
  dlg::SetScript({Press(2)});
  EXPECT_EQ(CreateDX9RendererThroughDialog(11, 22, 800, 600, false, false, false, false, perfHud,
                                           fullscreen),
            nullptr);
}

TEST_F(DX9DeviceDialog, AFullscreenChoiceWithoutAModeMakesTheSmallFallback) {
  bool perfHud = false, fullscreen = false;
  dlg::SetScript({Select(kModes, 1), Press(1)});
  // With no mode of 333 x 222 the choice comes back full screen but without a mode, and the loop
  // creates at 640 x 480 instead of the size asked for.
  NiPointer<NiRenderer> renderer(CreateDX9RendererThroughDialog(11, 22, 333, 222, false, false,
                                                                false, false, perfHud, fullscreen));
  auto* dx9 = NiDynamicCast<NiDX9Renderer>(renderer);
  ASSERT_NE(dx9, nullptr) << NiDX9Renderer::GetLastErrorString();
  EXPECT_EQ(dx9->GetCreationArg(0), 640u);
  EXPECT_EQ(dx9->GetCreationArg(1), 480u);
  EXPECT_EQ(dx9->GetCreationArg(9), 1u) << "presentation interval on";
}

TEST_F(DX9DeviceDialog, ThePerformanceAdapterFullScreenSetsTheFlag) {
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadPerfHud);
  bool perfHud = false, fullscreen = false;
  // Entry 1 of the full-screen adapter list is the performance adapter; choosing it is what sets
  // perfHud.
  dlg::SetScript({Select(kModes, 1), Select(kAdapters, 1), Press(1)});
  NiPointer<NiRenderer> renderer(CreateDX9RendererThroughDialog(11, 22, 800, 600, false, false,
                                                                false, false, perfHud, fullscreen));
  auto* dx9 = NiDynamicCast<NiDX9Renderer>(renderer);
  ASSERT_NE(dx9, nullptr) << NiDX9Renderer::GetLastErrorString();
  EXPECT_TRUE(perfHud);
  EXPECT_EQ(dx9->GetCreationArg(5), 1u);
  EXPECT_EQ(dx9->GetCreationArg(6), 5u);
}

TEST_F(DX9DeviceDialog, AFailedCreationMovesTheWindowBackAndAsksAgain) {
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"dialog test"}));
  const plat::WindowHandle main =
      plat::window::Create("dialog test", "dialog test", 320, 200, false, 1);
  // Gives the window a known place, so that the move back after the failed creation can be
  // recognised.
  ASSERT_TRUE(plat::window::Place(main, 30, 40, 320, 200));
  bool perfHud = false, fullscreen = false;
  // The first creation fails; the second dialog is cancelled.
  plat::ArmFault(plat::Fault::kGpuOutOfMemory);
  // Both dialogs draw on this one script. The first OK runs into the armed fault, and the cancel
  // in the second ends the loop.
  dlg::SetScript({Press(1), Press(2)});
  EXPECT_EQ(CreateDX9RendererThroughDialog(main, main, 800, 600, false, false, false, false,
                                           perfHud, fullscreen),
            nullptr);
  plat::DisarmFault(plat::Fault::kGpuOutOfMemory);
  int opened = 0;
  // rfind from position 0 is a prefix test, and its result adds 0 or 1 to the count.
  for (const std::string& call : dlg::Calls()) opened += call.rfind("open:", 0) == 0;
  EXPECT_EQ(opened, 2);
  const std::vector<std::string> calls = plat::window::Calls();
  EXPECT_EQ(calls.back(), "place:30,40:320x200");
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(plat::window::GetPlace(main, &x, &y, &w, &h));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

struct FormatCase {
  uint32_t code, d3d;
};
TEST(DX9FormatConversion, FollowsTheTableBothWays) {
  // Two runs with fixed offsets: 1 to 11 map to 20 to 30 (add 19), and 12 to 17 map to 111 to 116
  // (add 99). So 11 gives 30, but 12 jumps to 111.
  const FormatCase table[] = {{1, 20},   {2, 21},   {3, 22},   {4, 23},   {5, 24},  {6, 25},
                              {7, 26},   {8, 27},   {9, 28},   {10, 29},  {11, 30}, {12, 111},
                              {13, 112}, {14, 113}, {15, 114}, {16, 115}, {17, 116}};
  for (const FormatCase& c : table) {
    EXPECT_EQ(FormatToD3D9(c.code), c.d3d) << c.code;
    EXPECT_EQ(D3D9ToFormat(c.d3d), c.code) << c.d3d;
  }
  // Values at the edges of both ranges: 18 is just past the engine codes, while 19, 31, 110 and
  // 117 lie just outside the two Direct3D runs. None is valid in either direction, so one list
  // serves both functions, and 0 is the answer for no match.
  for (uint32_t other : {0u, 18u, 19u, 31u, 110u, 117u, 0xFFFFFFFFu}) {
    EXPECT_EQ(D3D9ToFormat(other), 0u) << other;
    EXPECT_EQ(FormatToD3D9(other), 0u) << other;
  }
}

}  // namespace
