// The second renderer's device dialog on scripted choices: its template, the
// cascading lists, the choice it returns and the creation loop around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/ni_d3d10_device_dialog.h"
#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"
#include "platform/dialog_control.h"
#include "tests/engine/app/dialog_script.h"
#include "platform/gpu_runtime_control.h"

namespace dlg = plat::dialog;
namespace rec = plat::gpu::rt::record;

namespace {

using Step = dlg::Step;
using dialog_test::LastList;
using dialog_test::Press;
using dialog_test::Select;

// Every supported count, the largest included.
std::string Counts(const NiD3D10DeviceDesc* device) {
  // Builds the text the sample count list should show, in the form LastList gives. A count of 1 is
  // listed without asking; larger ones appear only if the device reports quality levels for them,
  // which leaves gaps such as the missing 3 in "1|2|4".
  std::string text = "1";
  for (uint32_t count = 2; count <= device->GetMaxSampleCount(); ++count) {
    uint32_t levels = 0;
    if (device->GetQualityLevels(count, levels)) text += "|" + std::to_string(count);
  }
  return text;
}

class D3D10DeviceDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NiInit(nullptr); }
  static void TearDownTestSuite() { NiShutdown(); }
  // The recorded adapters and the dialog script are shared by the whole process, so they are reset
  // on both sides of a test; otherwise adapters set by one test would show up in the next one's
  // lists.
  void SetUp() override {
    rec::Reset();
    dlg::Reset();
    NiD3D10CreateErrorRecord();
  }
  void TearDown() override {
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
    dlg::Reset();
    rec::Reset();
  }
  // Scripts the next dialog and runs it. The answer is 0 when button 1 is pressed and 2 for a
  // cancel, not the pressed id. The default size, 1024 x 768, decides which resolution is selected
  // at first.
  int Run(std::vector<Step> steps, NiD3D10DeviceChoice& choice, bool reference = false,
          uint32_t width = 1024, uint32_t height = 768) {
    dlg::SetScript(std::move(steps));
    return RunD3D10DeviceDialog(1, width, height, reference, choice);
  }
};

TEST_F(D3D10DeviceDialog, TemplateHoldsSixteenItemsInOrder) {
  const dlg::Template t = NiD3D10DeviceDialogTemplate();
  EXPECT_EQ(t.style, 0x90C80BC4u);
  EXPECT_EQ(t.width, 224);
  EXPECT_EQ(t.height, 160);
  EXPECT_EQ(t.title, "Select Desired Direct3D 10 Device");
  EXPECT_EQ(t.font, "Arial");
  ASSERT_EQ(t.items.size(), 16u);
  // Ids 1000 to 1006 are the lists that the other tests select from and read, -1 marks items that
  // no step addresses, and 2 and 1 are the buttons given to Press.
  const int ids[] = {1000, -1, 1001, -1, 1002, -1, 1003, -1, 1004, -1, 1005, -1, 1006, -1, 2, 1};
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(t.items[i].id, ids[i]) << i;
    // The mask checks two bits common to all items and lets the others differ, as they do between
    // items 0 and 15.
    EXPECT_EQ(t.items[i].style & 0x50000000u, 0x50000000u) << i;
  }
  EXPECT_EQ(t.items[11].text, "MultiSample    Count:");
  EXPECT_EQ(t.items[0].style, 0x50210003u);
  EXPECT_EQ(t.items[15].style, 0x50010000u);
  EXPECT_EQ(t.items[10].x, 85);
}

TEST_F(D3D10DeviceDialog, UnscriptedTakesTheFirstWindowedChoice) {
  NiD3D10DeviceChoice choice;
  // SetUp's Reset left no script, and in that state the dialog answers itself with the first
  // choices.
  ASSERT_TRUE(dlg::TakesFirstChoices());
  ASSERT_EQ(RunD3D10DeviceDialog(1, 800, 600, false, choice), 0);
  EXPECT_FALSE(choice.fullscreen);
  ASSERT_NE(choice.adapter, nullptr);
  EXPECT_EQ(choice.adapter->GetIndex(), 0);
  EXPECT_EQ(choice.device, choice.adapter->GetHardwareDeviceDesc());
  ASSERT_NE(choice.output, nullptr);
  EXPECT_EQ(choice.mode, nullptr);
  EXPECT_EQ(choice.format, 0u);
  EXPECT_EQ(choice.sampleCount, 1u);
  EXPECT_EQ(choice.quality, 0u);
  // LastList gives the entries divided by bars, then an equals sign and the selected index; an
  // empty list with nothing selected is therefore "=-1".
  EXPECT_EQ(LastList(1000), "Windowed|Fullscreen=0");
  EXPECT_EQ(LastList(1001), "Recording adapter   [0]=0");
  EXPECT_EQ(LastList(1002), "Recording output=0");
  EXPECT_EQ(LastList(1003), "=-1");  // windowed: no resolutions
  EXPECT_EQ(LastList(1005), Counts(choice.device) + "=0");
  // The dialog ends with the id of the accepting button, 1, while the function around it returns
  // 0.
  EXPECT_EQ(dlg::Calls().back(), "end:1");
}

TEST_F(D3D10DeviceDialog, FullscreenListsCascade) {
  // Select takes a list and an index into it, not a value. Index 2 of the counts "1|2|4" is 4
  // samples, and index 1 of the formats is 29.
  NiD3D10DeviceChoice choice;
  ASSERT_EQ(
      Run({Select(1000, 1), Select(1004, 1), Select(1005, 2), Select(1006, 1), Press(1)}, choice),
      0);
  const std::string f28 = NiD3D10GetFormatName(28, false), f29 = NiD3D10GetFormatName(29, false);
  // No step touches this list: index 2 is selected because Run asked for 1024 x 768.
  EXPECT_EQ(LastList(1003), "640 x 480|800 x 600|1024 x 768|1280 x 720=2");
  EXPECT_EQ(LastList(1004), f28 + "|" + f29 + "=1");
  EXPECT_EQ(LastList(1005), Counts(choice.device) + "=2");
  EXPECT_EQ(Counts(choice.device).substr(0, 5), "1|2|4");
  EXPECT_EQ(LastList(1006), "0|1=1");
  EXPECT_TRUE(choice.fullscreen);
  ASSERT_NE(choice.mode, nullptr);
  EXPECT_EQ(choice.mode->width, 1024u);
  EXPECT_EQ(choice.mode->height, 768u);
  // The mode follows the chosen format.
  EXPECT_EQ(choice.mode->format, 29u);
  EXPECT_EQ(choice.format, 29u);
  EXPECT_EQ(choice.sampleCount, 4u);
  EXPECT_EQ(choice.quality, 1u);
}

TEST_F(D3D10DeviceDialog, SizesAndFormatsFallBackToTheFirst) {
  rec::OutputSetup output;
  // Format 29 is the one format offered and 1600 x 1200 matches no mode, so both lists have to
  // settle on their first entry.
  output.modeFormats = {29};
  rec::AdapterSetup adapter;
  adapter.outputs = {output};
  rec::SetAdapters({adapter});
  NiD3D10DeviceChoice choice;
  ASSERT_EQ(Run({Select(1000, 1), Press(1)}, choice, false, 1600, 1200), 0);
  // Only the selected index is compared, so the entries of the list may change without breaking
  // this.
  EXPECT_EQ(LastList(1003).substr(LastList(1003).size() - 2), "=0");
  EXPECT_EQ(choice.mode->width, 640u);
  EXPECT_EQ(choice.format, 29u);
  EXPECT_EQ(choice.mode->format, 29u);
}

TEST_F(D3D10DeviceDialog, OtherNotificationsRebuildNothing) {
  NiD3D10DeviceChoice choice;
  ASSERT_EQ(Run({Select(1000, 1), Select(1004, 1), Step{Step::kNotify, 1003, dlg::kFocus},
                 Step{Step::kNotify, 1000, dlg::kDropDown}, Press(1)},
                choice),
            0);
  // Lists rebuilt from their first entries would have gone back to format 28.
  EXPECT_EQ(choice.format, 29u);
  EXPECT_TRUE(choice.fullscreen);
}

TEST_F(D3D10DeviceDialog, AdaptersOfTheDeviceKindInUse) {
  // The adapter without hardware comes first, so index and list position differ: "Hard adapter"
  // has index 1 but is entry 0 when it stands alone. The number in brackets is the adapter's
  // index.
  rec::AdapterSetup soft;
  soft.description = "Soft adapter";
  soft.hardware = false;
  rec::AdapterSetup hard;
  hard.description = "Hard adapter";
  rec::SetAdapters({soft, hard});
  NiD3D10DeviceChoice choice;
  ASSERT_EQ(Run({Press(1)}, choice), 0);
  EXPECT_EQ(LastList(1001), "Hard adapter   [1]=0");
  EXPECT_EQ(choice.adapter->GetIndex(), 1);
  // Resets the dialog alone; the two adapters stay set for the second run, where the reference
  // device is allowed and both are listed.
  dlg::Reset();
  ASSERT_EQ(Run({Select(1001, 1), Press(1)}, choice, true), 0);
  EXPECT_EQ(LastList(1001), "Soft adapter   [0]|Hard adapter   [1]=1");
  EXPECT_EQ(choice.adapter->GetIndex(), 1);
  EXPECT_EQ(choice.device, choice.adapter->GetReferenceDeviceDesc());
}

TEST_F(D3D10DeviceDialog, CancelAndFailureToOpenAnswerTwo) {
  NiD3D10DeviceChoice choice;
  EXPECT_EQ(Run({Select(1000, 1), Press(2)}, choice), 2);
  EXPECT_EQ(Run({}, choice), 2);  // steps run out: cancelled
  dlg::FailNextOpen();
  EXPECT_EQ(RunD3D10DeviceDialog(1, 800, 600, false, choice), 2);
}

TEST_F(D3D10DeviceDialog, CreationLoopMakesTheChosenRenderer) {
  bool fullscreen = false;
  dlg::SetScript({Select(1000, 1), Press(1)});
  NiD3D10RendererPtr renderer =
      CreateD3D10RendererThroughDialog(1, 800, 600, false, true, fullscreen);
  ASSERT_NE(renderer, nullptr);
  EXPECT_TRUE(fullscreen);
  // Releases the first renderer, so none is held here while the next dialogs run.
  renderer = nullptr;
  dlg::SetScript({Press(2)});
  EXPECT_EQ(CreateD3D10RendererThroughDialog(1, 800, 600, false, true, fullscreen), nullptr);
  // Unanswered, the first windowed choice is made at once.
  dlg::Reset();
  renderer = CreateD3D10RendererThroughDialog(1, 800, 600, false, true, fullscreen);
  ASSERT_NE(renderer, nullptr);
  // The first creation had set this to true, so false shows that it has been written again since.
  EXPECT_FALSE(fullscreen);
}

}  // namespace
