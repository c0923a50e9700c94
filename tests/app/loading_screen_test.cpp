/*
 * Checks the loading screen, the fade overlay, the pictures both can show, the frame and clip
 * helpers, the error boxes and the frames presented during start-up. Drawing goes to a recorded
 * list, so a test makes a request, moves the platform clock and then looks at the quads and
 * sprites that were added. Much of the behaviour depends on time: requests are throttled, pictures
 * change after an interval and a started fade holds the overlay back. The fixture provides a 640
 * by 480 camera and puts back the demo files that a test hides or replaces.
 */
#include "tests/support/case_names.h"
#include "render/render_services_test_control.h"
#include "app/loading_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "frontend/font.h"
#include "tests/support/test_gamepad.h"
#include "app/core/preferences.h"
#include "app/win_main.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "hud/hud_tutorial.h"
#include "platform/system_control.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/system.h"
#include "render/colour_rgba.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "render/screen_sprite.h"
#include "render/screen_device.h"
#include "render/renderer_frame.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "app/core/pad_buttons.h"
#include "shell_harness.h"
#include "platform/paths.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "world/models/panim_model_info.h"
#include "app/shell_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/log_lines.h"

namespace {
using shelltest::CountOf;

// Counts lines, not occurrences: a line that holds the text twice adds one. The retry test needs
// the number, where a plain yes or no would not show a second attempt.
size_t LogLinesMentioning(std::string_view text) {
  size_t n = 0;
  for (const std::string& line : plat::RecentLogLines())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// Copies the matching draws in the order they were made. The list grows through a test until
// ClearInterimDrawList, so the counts in the tests are running totals unless they clear it.
std::vector<RecordedDraw> Draws(RecordedDraw::Kind kind) {
  std::vector<RecordedDraw> out;
  for (const RecordedDraw& d : InterimDrawList())
    if (d.kind == kind) out.push_back(d);
  return out;
}
std::vector<RecordedDraw> Quads() { return Draws(RecordedDraw::Kind::Quad); }
std::vector<RecordedDraw> Sprites() { return Draws(RecordedDraw::Kind::Sprite); }

// Makes five textures of 512 by 256 named with two digits, so the prefix wfade gives wfade01 to
// wfade05.
std::vector<DictionaryTextureSpec> FadeTextures(const char* prefix) {
  std::vector<DictionaryTextureSpec> out;
  for (int i = 1; i <= 5; ++i)
    out.push_back({prefix + std::string(i < 10 ? "0" : "") + std::to_string(i), 512, 256, true});
  return out;
}

class LoadingScreenTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    // The size matters to the tests: the expected quads, captions and sprites are worked out for
    // 640 by 480.
    g_pMainCamera = CreateMainCamera(640, 480, true);
    g_bWidescreen = 0;
    // Full brightness adds no dimming, so a test gets an overlay for dimming only if it lowers
    // this value itself.
    CPreferences::s_record.brightness = 255;
    // Start well away from counter 0, as a running machine would be.
    plat::clock::AdvanceMs(100000.0);
    CFrameTimer::Initialise();
    // The demo tree's English text archive.
    CreateTextDirectory();
    // Last in the set-up, so that the order checks in the tests do not meet calls made by the
    // set-up.
    plat::ClearRecordedCalls();
  }
  // The shared demo tree gets the test's dictionaries for the test alone: a
  // demo file the test replaces or hides is put back afterwards.
  void TearDown() override {
    // The test's own files must go first. A hidden original has the same path as its replacement,
    // so restoring it before this loop would get it deleted.
    for (const std::string& file : written_)
      if (const auto path = plat::ResolveDataPath(file)) std::remove(path->c_str());
    for (const std::string& path : hidden_) std::rename((path + ".kept").c_str(), path.c_str());
    shelltest::ShellTest::TearDown();
  }
  // Moves a demo file aside under the added ending .kept. A file that does not exist or cannot be
  // renamed is not noted, so TearDown does not try to bring back something that never moved.
  void HideFile(const char* file) {
    const auto path = plat::ResolveDataPath(file);
    if (!path || std::rename(path->c_str(), (*path + ".kept").c_str()) != 0) return;
    hidden_.push_back(*path);
  }
  // Hides the demo file before writing, so the original is not overwritten. The name is noted
  // after a successful write, and that note is what makes TearDown delete the file.
  void WriteDictionary(const char* file, const std::vector<DictionaryTextureSpec>& specs) {
    HideFile(file);
    ASSERT_TRUE(WriteTextureDictionary(file, specs));
    written_.push_back(file);
  }
  // Holds the data names as the test gave them, which TearDown resolves again; hidden_ holds paths
  // that were already resolved.
  std::vector<std::string> written_;
  std::vector<std::string> hidden_;
  static void Wait(double ms) { plat::clock::AdvanceMs(ms); }
  // Fully faded to black at once.
  static void FadeOut() {
    TheCamera.SetFadeColour(0, 0, 0, 255);
    TheCamera.Fade(0.0f, 1, 0);
  }
};

// --- Loading screen -----------------------------------------------------------------------

TEST_F(LoadingScreenTest, RequestsCloserThan40MsDrawOnce) {
  ShowLoadingScreen("Loading the Game", "", "loadscam");
  Wait(10);
  ShowLoadingScreen("Loading the Game", "", "loadscam");
  EXPECT_EQ(Sprites().size(), 1u);
  Wait(29);
  ShowLoadingScreen("Loading the Game", "", "loadscam");
  EXPECT_EQ(Sprites().size(), 1u);
  Wait(1);
  ShowLoadingScreen("Loading the Game", "", "loadscam");
  EXPECT_EQ(Sprites().size(), 2u);
}

TEST_F(LoadingScreenTest, PropModelsLoadingTheirTreesRefreshTheScreen) {
  // Puts the shell's own provider behind the service for this test, so the call takes the route
  // that the prop model code uses.
  ScopedProvider<ShellService, ShellProvider> shell;
  ShellService& show = svc::Shell();
  ASSERT_TRUE(ServiceSlot<ShellService>::HasProvider());
  show.ShowLoadingScreen("CModelInfo::LoadDefaultPropActFiles()",
                         "CStreaming::LoadAllRequestedModels()");
  EXPECT_EQ(Sprites().size(), 1u);
  show.ShowLoadingScreen("CModelInfo::LoadDefaultPropActFiles()",
                         "CStreaming::LoadAllRequestedModels()");
  EXPECT_EQ(Sprites().size(), 1u);  // within 40 ms: once
}

// The loaders' progress, region streaming, the collision store and the scripts
// refresh the loading screen through the shell, each at most every 40 ms.
TEST_F(LoadingScreenTest, LoadProgressHooksRefreshTheScreen) {
  ScopedProvider<ShellService, ShellProvider> shell;
  const std::pair<const char*, void (*)()> hooks[] = {
      {"loader message", [] { svc::Shell().ShowLoadingMessage("Loading the Game", "file"); }},
      {"tree step", [] { svc::Shell().ShowLoadingStep("Loading the Game", "Loading x.act"); }},
      {"restart step", [] { svc::Shell().DrawLoadingScreen(); }},
      {"collision", [] { svc::Shell().ShowLoadingCollisionMessage(); }},
  };
  for (const auto& [name, hook] : hooks) {
    // Each hook starts afresh: the list is emptied so that one sprite means one draw, and 50 ms
    // pass so that the hook before it cannot throttle this one.
    ClearInterimDrawList();
    ForceNextLoadingPicture();
    Wait(50);
    hook();
    EXPECT_EQ(Sprites().size(), 1u) << name;
    // The clock has not moved since the call before, so this one must be swallowed and the count
    // stays at 1.
    hook();
    EXPECT_EQ(Sprites().size(), 1u) << name << ": within 40 ms, once";
  }
  SetLoadingScreenDrawn(true);
  EXPECT_TRUE(svc::Shell().LoadingScreenUp());
  SetLoadingScreenDrawn(false);
  EXPECT_FALSE(svc::Shell().LoadingScreenUp());
}

// One row: screen shape, picture name, dictionary file, and the width the picture spans before the
// horizontal scale is applied.
struct PictureCase {
  bool widescreen;
  const char* name;
  const char* file;
  float width;
};
class LoadingPictureTest : public LoadingScreenTest,
                           public ::testing::WithParamInterface<PictureCase> {};

TEST_P(LoadingPictureTest, DrawsThePictureAndTheCaption) {
  const PictureCase& c = GetParam();
  g_bWidescreen = c.widescreen ? 1 : 0;
  CurrentFrontEnd().fontsLoaded = 1;
  // The scale affects horizontal positions alone in the checks below: the wide picture ends at 853
  // * 0.75 = 639.75 and the caption starts at 70 * 0.75 = 52.5, while the bottom stays 480 and the
  // caption's height 430.
  CPreferences::s_scale2D[kScale2DX] = 0.75f;
  WriteDictionary(c.file, {{c.name, 1024, 512, true}});
  // Starts the count of printed strings at zero, so the 1 expected below is the caption and
  // nothing else.
  CTextFont::ResetForFrame();
  ShowLoadingScreen("Loading the Game", "label not drawn", c.name);

  const auto sprites = Sprites();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].texture, c.name);
  EXPECT_EQ(sprites[0].colour, (CColourRGBA{255, 255, 255, 255}));
  EXPECT_FLOAT_EQ(sprites[0].left, 0.0f);
  EXPECT_FLOAT_EQ(sprites[0].top, 0.0f);
  EXPECT_FLOAT_EQ(sprites[0].right, c.width * 0.75f);
  EXPECT_FLOAT_EQ(sprites[0].bottom, 480.0f);
  EXPECT_STREQ(CurrentLoadingPictureName(), c.name);
  EXPECT_TRUE(IsLoadingPictureHeld());

  // The caption is the demo archive's "loading" text only, left-justified;
  // the label is never drawn.
  const TextLayout& caption = CTextFont::LastLayout();
  ASSERT_EQ(caption.count, 1);
  EXPECT_FLOAT_EQ(caption.x, 70.0f * 0.75f);
  EXPECT_FLOAT_EQ(caption.y, 480.0f - 50.0f);
  EXPECT_FLOAT_EQ(caption.lines[0].x, 70.0f * 0.75f);
  EXPECT_EQ(caption.lines[0].end - caption.lines[0].start, 10);  // "Loading..."
  EXPECT_EQ(CTextFont::State().justify, kJustifyLeft);
  EXPECT_EQ(CTextFont::StringsPrintedThisFrame(), 1u);

  // The picture's dictionary is loaded into its slot, held once and made current for the
  // sprite before the frame draws.
  const int slot = GetLoadingPictureSlot();
  EXPECT_TRUE(CTxdStore::IsLoaded(slot));
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);
  EXPECT_EQ(CTxdStore::GetCurrentSlot(), slot);
  const auto calls = plat::RecordedCalls();
  // The texture is loaded before the frame begins, and the sprite is drawn between the beginning
  // and the end of rendering. The 2D pass is ended after the rendering.
  EXPECT_IN_ORDER(calls, {"CScreenSprite::LoadTexture", "PumpMessages", "SetProjection",
                          "PrepareCamera", "RwCamera::BeginRendering", "CScreenSprite::DrawRect",
                          "RwCamera::EndRendering", "End2DPass"});
  // The frame was ended and shown, with no target left bound.
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
  EXPECT_FALSE(IsRenderTargetInUse());
  EXPECT_EQ(GetRendererFrameCount(), 1u);
}
// The two shapes differ in folder, name and width: normal pictures lie under ls and span 640, wide
// ones under lsw and span 853.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadingPictureTest,
    ::testing::Values(PictureCase{false, "loadscam", "TXD\\ls\\loadscam.nft", 640.0f},
                      PictureCase{true, "wloadscn", "TXD\\lsw\\wloadscn.nft", 853.0f}),
    CaseName());

// A picture that cannot be found does not stop the screen: the sprite is drawn without a texture,
// and the log names the picture.
TEST_F(LoadingScreenTest, MissingPictureStillDrawsTheScreen) {
  ShowLoadingScreen("Loading the Game", "", "nosuchpic");
  const auto sprites = Sprites();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].texture, "");
  EXPECT_TRUE(LogMentions("nosuchpic"));
}

TEST_F(LoadingScreenTest, SamePictureLoadsOnceAndANewOneReplacesIt) {
  // Both dictionaries hold one texture of the same size, so their total sizes can be compared
  // further down.
  WriteDictionary("TXD\\ls\\loadsc01.nft", {{"loadsc01", 640, 480, true}});
  WriteDictionary("TXD\\ls\\loadsc02.nft", {{"loadsc02", 640, 480, true}});
  LoadLoadingPicture("loadsc01");
  const uint32_t oneDictionary = CTxdStore::GetTotalSize();
  // Once loaded, the file is not read again: without it the picture stays.
  if (const auto path = plat::ResolveDataPath("TXD\\ls\\loadsc01.nft")) std::remove(path->c_str());
  LoadLoadingPicture("loadsc01");
  // Forgetting the name alone finds the picture already in the dictionary.
  LoadLoadingPicture(nullptr);
  // The name was forgotten by the call before, so this request cannot stop at an equal name. It
  // must find the texture in the loaded dictionary, as the file is already gone.
  LoadLoadingPicture("loadsc01");
  EXPECT_FALSE(LogMentions("could not be read"));
  ASSERT_NE(GetLoadingSprite().texture, nullptr);
  EXPECT_EQ(TextureName(GetLoadingSprite().texture), std::string("loadsc01"));
  const int slot = GetLoadingPictureSlot();
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);
  LoadLoadingPicture("loadsc02");
  // The old picture's dictionary went before the new one came: one dictionary's worth.
  EXPECT_EQ(CTxdStore::GetTotalSize(), oneDictionary);
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);
  ASSERT_NE(GetLoadingSprite().texture, nullptr);
  EXPECT_EQ(TextureName(GetLoadingSprite().texture), std::string("loadsc02"));
  // The slot is reused for the new picture, so a caller that kept the slot number still has the
  // right one.
  EXPECT_EQ(GetLoadingPictureSlot(), slot);
}

TEST_F(LoadingScreenTest, ReleasedPictureLeavesLaterRequestsWithoutNameUndrawn) {
  ShowLoadingScreen(nullptr, nullptr, "loadscam");
  ASSERT_TRUE(IsLoadingPictureHeld());
  const int slot = GetLoadingPictureSlot();
  // Releasing drops the dictionary and the sprite's texture together, so the sprite is not left
  // pointing into an unloaded dictionary.
  ReleaseLoadingPicture();
  EXPECT_FALSE(IsLoadingPictureHeld());
  EXPECT_TRUE(IsLoadingScreenDrawn());
  EXPECT_EQ(CTxdStore::GetDictionary(slot), nullptr);
  EXPECT_EQ(GetLoadingSprite().texture, nullptr);

  ClearInterimDrawList();
  // The wait passes the 40 ms throttle, so the missing draw below is due to there being no picture
  // and not to the time.
  Wait(50);
  ShowLoadingScreen(nullptr, nullptr, nullptr);
  EXPECT_TRUE(Sprites().empty());
  Wait(50);
  // A request that names a picture loads it again and draws, which ends the state left by the
  // release. The flag that read true after the release reads false from then on.
  ShowLoadingScreen(nullptr, nullptr, "loadscfr");
  EXPECT_EQ(Sprites().size(), 1u);
  EXPECT_FALSE(IsLoadingScreenDrawn());
}

// While the flag is set, a loading request draws the fade overlay instead of the picture and does
// not present the frame.
TEST_F(LoadingScreenTest, LoadingFadeFlagDrawsTheOverlayInstead) {
  SetLoadingFadeFlag(true);
  // Dimming at 150 would by itself give an alpha of 255 - 150 = 105, so the 255 expected below
  // shows that the full fade decides.
  CPreferences::s_record.brightness = 150;
  FadeOut();
  plat::ClearRecordedCalls();
  ShowLoadingScreen(nullptr, nullptr, "loadscam");
  EXPECT_TRUE(Sprites().empty());
  EXPECT_EQ(GetRendererFrameCount(), 0u);  // not presenting
  ASSERT_EQ(Quads().size(), 1u);
  EXPECT_EQ(Quads()[0].colour.a, 255);
}

TEST_F(LoadingScreenTest, NoCameraNoDraw) {
  DestroyCamera(g_pMainCamera);
  // The global is cleared after the camera is destroyed, so the request finds no camera instead of
  // a dangling pointer. The picture's name is still noted although nothing is drawn.
  g_pMainCamera = nullptr;
  ShowLoadingScreen(nullptr, nullptr, "loadscam");
  EXPECT_TRUE(Sprites().empty());
  EXPECT_STREQ(CurrentLoadingPictureName(), "loadscam");
}

// --- Picture cycle --------------------------------------------------------------------------

TEST_F(LoadingScreenTest, PictureCycleChangesAfterThreeSeconds) {
  const std::string first = ChooseLoadingPicture(nullptr);
  EXPECT_EQ(first, "");  // the first call only starts the clock
  // Exactly 3000 ms is not enough, since the change needs more than that. The further 10 ms bring
  // the first picture, and an immediate second request keeps it.
  Wait(3000);
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "");
  Wait(10);
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "loadsc01");
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "loadsc01");
  std::vector<std::string> names;
  // Nine more changes go from loadsc02 to loadsc09 and then wrap round to loadsc01.
  for (int i = 0; i < 9; ++i) {
    Wait(3010);
    names.push_back(ChooseLoadingPicture(nullptr));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"loadsc02", "loadsc03", "loadsc04", "loadsc05", "loadsc06",
                                      "loadsc07", "loadsc08", "loadsc09", "loadsc01"}));
  // The position in the cycle is shared between the screen shapes: after loadsc01 the wide screen
  // goes on with wloads02 and does not start at 01.
  g_bWidescreen = 1;
  Wait(3010);
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "wloads02");
}

TEST_F(LoadingScreenTest, GivenNameWinsAndForceChangesAtOnce) {
  EXPECT_STREQ(ChooseLoadingPicture("loadscde"), "loadscde");
  // A given name sets the last change to time 0, so the cycle resumes at the
  // next request once 3 s of real time have passed since start.
  Wait(3010);
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "loadsc01");
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "loadsc01");
  // The force counts for one change: the next request moves on without waiting, and the one after
  // it keeps the same picture.
  ForceNextLoadingPicture();
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "loadsc02");
  EXPECT_STREQ(ChooseLoadingPicture(nullptr), "loadsc02");
}

// Choosing and loading cut a name of 400 characters at the same place, 255, so the chosen and the
// noted name stay comparable.
TEST_F(LoadingScreenTest, OverlongNameIsCutSafely) {
  const std::string longName(400, 'x');
  EXPECT_EQ(std::string(ChooseLoadingPicture(longName.c_str())), std::string(255, 'x'));
  LoadLoadingPicture(longName.c_str());
  EXPECT_EQ(std::string(CurrentLoadingPictureName()), std::string(255, 'x'));
}

// --- Fade overlay ---------------------------------------------------------------------------

struct OverlayCase {
  const char* name;
  int brightness;
  float fadeAlpha;
  bool menu;
  bool throttled;
  uint8_t fade[3];
  bool drawn;
  CColourRGBA colour;
};

class OverlayTest : public LoadingScreenTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayTest, DrawsTheExpectedQuad) {
  const OverlayCase& c = GetParam();
  CPreferences::s_record.brightness = c.brightness;
  TheCamera.fadeAlpha = c.fadeAlpha;
  TheCamera.SetFadeColour(c.fade[0], c.fade[1], c.fade[2], 255);
  // The menu flag is written for every row, so a row without a menu does not depend on what the
  // front end held before.
  CurrentFrontEnd().menu[1] = c.menu ? 1 : 0;
  DrawFadeOverlay(c.throttled, false);
  const auto quads = Quads();
  // A row that expects no quad ends here, because the render state checks below apply to a drawn
  // overlay.
  if (!c.drawn) {
    EXPECT_TRUE(quads.empty());
    return;
  }
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].colour, c.colour);
  EXPECT_EQ(quads[0].texture, "");
  EXPECT_FLOAT_EQ(quads[0].right, 640.0f);
  EXPECT_FLOAT_EQ(quads[0].bottom, 480.0f);
  // None of the expected values is -1, so a state that the getter leaves unwritten fails its
  // check.
  int zTest = -1, zWrite = -1, vertexAlpha = -1, src = -1, dest = -1;
  RwGetRenderState(6, &zTest);
  RwGetRenderState(8, &zWrite);
  RwGetRenderState(12, &vertexAlpha);
  RwGetRenderState(10, &src);
  RwGetRenderState(11, &dest);
  EXPECT_EQ(zTest, 0);
  EXPECT_EQ(zWrite, 0);
  EXPECT_EQ(vertexAlpha, 1);
  EXPECT_EQ(src, 5);
  EXPECT_EQ(dest, 6);
}

// Brightness is held between 150 and 255 and dims by the rest, so 90 counts as 150 and gives alpha
// 105. Dimming alone is not drawn under a menu or when throttled. A fade above 250 becomes fully
// opaque, so 251 gives 255 while 250 stays 250. Under a menu a partial fade is ignored but the
// quad is still drawn: at brightness 215 it has alpha 40, and at 255 it has alpha 0.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayTest,
    ::testing::Values(
        OverlayCase{"full_brightness_clear", 255, 0.0f, false, false, {0, 0, 0}, false, {}},
        OverlayCase{"dim_150", 150, 0.0f, false, false, {0, 0, 0}, true, {0, 0, 0, 105}},
        OverlayCase{"dim_215", 215, 0.0f, false, false, {0, 0, 0}, true, {0, 0, 0, 40}},
        OverlayCase{"dim_clamped_at_150", 90, 0.0f, false, false, {0, 0, 0}, true, {0, 0, 0, 105}},
        OverlayCase{"above_255_reads_255", 280, 0.0f, false, false, {0, 0, 0}, false, {}},
        OverlayCase{"dim_hidden_by_menu", 150, 0.0f, true, false, {0, 0, 0}, false, {}},
        OverlayCase{"dim_not_throttled_only", 150, 0.0f, false, true, {0, 0, 0}, false, {}},
        OverlayCase{"full_fade_under_menu_opaque",
                    215,
                    255.0f,
                    true,
                    false,
                    {0, 0, 0},
                    true,
                    {0, 0, 0, 255}},
        OverlayCase{"part_fade_under_menu_dims_only",
                    215,
                    200.0f,
                    true,
                    false,
                    {0, 0, 0},
                    true,
                    {0, 0, 0, 40}},
        OverlayCase{"part_fade_under_menu_full_brightness",
                    255,
                    200.0f,
                    true,
                    false,
                    {9, 9, 9},
                    true,
                    {0, 0, 0, 0}},
        OverlayCase{"coloured_part_fade",
                    215,
                    200.0f,
                    false,
                    false,
                    {255, 128, 0},
                    true,
                    {212, 106, 0, 209}},
        OverlayCase{"alpha_above_250_is_opaque",
                    255,
                    251.0f,
                    false,
                    false,
                    {0, 0, 0},
                    true,
                    {0, 0, 0, 255}},
        OverlayCase{"alpha_250_kept", 255, 250.0f, false, false, {0, 0, 0}, true, {0, 0, 0, 250}},
        OverlayCase{"white_full_fade",
                    255,
                    255.0f,
                    false,
                    true,
                    {255, 255, 255},
                    true,
                    {255, 255, 255, 255}}),
    CaseName());

struct ColourCase {
  float a;
  int c;
  bool menu;
  uint8_t fade[3];
  CColourRGBA expected;
};
// Uses the plain GoogleTest base: the colour is computed from the arguments alone, so neither
// camera nor shell is needed.
class FadeColourTest : public ::testing::TestWithParam<ColourCase> {};
TEST_P(FadeColourTest, Computes) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(FadeOverlayColour(c.a, c.c, c.menu, c.fade), c.expected);
}
// The expected numbers fit a sum of the first value and 255 less the second. In the third row that
// is 255 + 105 = 360, and 200 * 255 / 360 = 141.67 is cut to 141. In the fourth it is 128 + 55 =
// 183, the colour is 255 * 128 / 183 = 178, and the alpha is 183 less the whole part of 128 * 55 /
// 255, so 183 - 27 = 156. A first value of 300 counts as 255, and one that is not a number counts
// as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FadeColourTest,
    ::testing::Values(
        ColourCase{0.0f, 255, false, {200, 100, 50}, {0, 0, 0, 0}},  // d = 0
        ColourCase{100.0f, 255, true, {200, 100, 50}, {0, 0, 0, 0}},
        ColourCase{255.0f, 150, false, {200, 100, 50}, {141, 70, 35, 255}},
        ColourCase{128.0f, 200, false, {255, 255, 255}, {178, 178, 178, 156}},
        ColourCase{300.0f, 255, false, {10, 20, 30}, {10, 20, 30, 255}},
        ColourCase{std::numeric_limits<float>::quiet_NaN(), 255, false, {1, 1, 1}, {0, 0, 0, 0}}),
    CaseName());

TEST_F(LoadingScreenTest, ThrottledOverlayRedrawsEvery40Ms) {
  FadeOut();
  // Inside a frame, which the presenting overlay ends and shows.
  ASSERT_TRUE(BeginRendererFrame());
  DrawFadeOverlay(true, true);
  // At 39 ms the throttled request is refused. The unthrottled one that follows draws at the same
  // moment and starts the 40 ms anew, so the next throttled one has to wait 39 + 1 ms from there.
  Wait(39);
  DrawFadeOverlay(true, true);
  EXPECT_EQ(Quads().size(), 1u);
  // An unthrottled request always draws and notes the time.
  DrawFadeOverlay(false, false);
  EXPECT_EQ(Quads().size(), 2u);
  Wait(39);
  DrawFadeOverlay(true, false);
  EXPECT_EQ(Quads().size(), 2u);
  Wait(1);
  // A drawn overlay stops the pads: a rumble must not outlast the game's view.
  AttachTestGamepad();
  // Vibration is allowed and started first, and the assertion makes sure it runs; otherwise the
  // stop checked after the overlay would show nothing.
  CPreferences::s_record.vibration = 1;
  StartPadVibration(0, 1000, 200, true);
  ASSERT_TRUE(IsPadZeroVibrating());
  DrawFadeOverlay(true, false);
  EXPECT_EQ(Quads().size(), 3u);
  EXPECT_FALSE(IsPadZeroVibrating());
  EXPECT_EQ(GetRendererFrameCount(), 1u);  // the first, presenting
}

// The two switches differ in how long they last: a skip uses itself up on the next overlay, while
// a block holds until it is cleared.
TEST_F(LoadingScreenTest, SkippedAndBlockedOverlaysDrawNothing) {
  FadeOut();
  SetSkipNextFadeOverlay();
  DrawFadeOverlay(false, false);
  EXPECT_TRUE(Quads().empty());
  DrawFadeOverlay(false, false);
  EXPECT_EQ(Quads().size(), 1u);
  SetFadeOverlayBlocked(true);
  DrawFadeOverlay(false, false);
  EXPECT_EQ(Quads().size(), 1u);
  SetFadeOverlayBlocked(false);
  DrawFadeOverlay(false, false);
  EXPECT_EQ(Quads().size(), 2u);
}

struct StartFadeCase {
  float alpha;
  bool started;
};
class StartFadeTest : public LoadingScreenTest,
                      public ::testing::WithParamInterface<StartFadeCase> {};
TEST_P(StartFadeTest, OnlyFromClear) {
  TheCamera.fadeAlpha = GetParam().alpha;
  // A colour that is not black and an alpha other than 255 make it visible whether the call
  // touched the camera's fade.
  TheCamera.SetFadeColour(10, 20, 30, 40);
  // Read before the call, so the rows that must not start a fade can compare against the camera's
  // own earlier values.
  const int32_t state = TheCamera.fadeState, target = TheCamera.fadeTarget;
  EXPECT_EQ(StartFadeToBlack(), GetParam().started);
  // Only a started fade asks the camera for black; otherwise its fade is left as it was.
  EXPECT_EQ(TheCamera.fadeTarget, GetParam().started ? 1 : target);
  EXPECT_EQ(TheCamera.fadeState, GetParam().started ? 1 : state);
  if (GetParam().started) {
    // A started fade is at full strength at once and does not build up over later frames.
    EXPECT_EQ(TheCamera.fadeAlpha, 255.0f);
    EXPECT_EQ(TheCamera.fadeColour[0] + TheCamera.fadeColour[1] + TheCamera.fadeColour[2], 0);
    EXPECT_EQ(TheCamera.fadeColourAlpha, 255);
  } else {
    EXPECT_EQ(TheCamera.fadeAlpha, GetParam().alpha);
    EXPECT_EQ(TheCamera.fadeColour[0], 10);
  }
}
// The limit for counting as clear is 0.0001: 0.00009 still starts a fade, 0.0001 does not.
INSTANTIATE_TEST_SUITE_P(Table, StartFadeTest,
                         ::testing::Values(StartFadeCase{0.0f, true}, StartFadeCase{0.00009f, true},
                                           StartFadeCase{0.0001f, false},
                                           StartFadeCase{1.0f, false},
                                           StartFadeCase{255.0f, false}),
                         CaseName());

TEST_F(LoadingScreenTest, StartedFadeHoldsThrottledOverlaysForOneSecond) {
  Wait(10);  // a start time of 0 would read as none
  ASSERT_TRUE(StartFadeToBlack());
  DrawFadeOverlay(true, false);
  Wait(999);
  DrawFadeOverlay(true, false);
  EXPECT_TRUE(Quads().empty());
  DrawFadeOverlay(false, false);  // the frame's own overlay is not held
  EXPECT_EQ(Quads().size(), 1u);
  // Together with the 999 ms above this is 2000 ms after the start, beyond the one second hold,
  // and also well past the 40 ms throttle of the last overlay.
  Wait(1001);
  DrawFadeOverlay(true, false);
  EXPECT_EQ(Quads().size(), 2u);
  // Clearing the start time ends the hold at once.
  TheCamera.fadeAlpha = 0.0f;
  // A fade starts from clear alone, so the camera's fade is reset by hand before the second start.
  TheCamera.fadeState = TheCamera.fadeTarget = 0;
  ASSERT_TRUE(StartFadeToBlack());
  // Long enough to pass the 40 ms throttle but far inside the one second hold, so the overlay
  // below can appear only because the hold was ended. With false the camera's fade is left alone,
  // and its alpha stays 255.
  Wait(50);
  ClearFadeNow(false);
  DrawFadeOverlay(true, false);
  EXPECT_EQ(Quads().size(), 3u);
  EXPECT_EQ(TheCamera.fadeAlpha, 255.0f);
}

// --- Fade pictures --------------------------------------------------------------------------

struct FadePictureCase {
  bool widescreen;
  const char* file;
  const char* prefix;
};
class FadePictureTest : public LoadingScreenTest,
                        public ::testing::WithParamInterface<FadePictureCase> {};

TEST_P(FadePictureTest, CycleStartsAfterFiveSecondsFullyFaded) {
  const FadePictureCase& c = GetParam();
  g_bWidescreen = c.widescreen ? 1 : 0;
  CurrentFrontEnd().fontsLoaded = 1;
  WriteDictionary(c.file, FadeTextures(c.prefix));
  FadeOut();

  // The first fully faded overlay arms the cycle and starts its five seconds. No picture and no
  // hint are shown yet.
  DrawFadeOverlay(false, false);
  EXPECT_TRUE(IsFadePictureCycleArmed());
  EXPECT_EQ(GetCurrentFadePicture(), nullptr);
  EXPECT_EQ(CountOf(plat::RecordedCalls(), "CTextFont::PrintString"), 0u);  // no hint yet
  Wait(4999);
  DrawFadeOverlay(false, false);
  EXPECT_EQ(GetCurrentFadePicture(), nullptr);
  EXPECT_EQ(Quads().back().texture, "");
  EXPECT_EQ(Quads().back().colour, (CColourRGBA{0, 0, 0, 255}));

  std::vector<std::string> shown;
  for (int i = 0; i < 6; ++i) {
    // The first pass adds 1 ms to the 4999 and reaches the 5 s exactly. Later passes add 2500 to
    // the 2500 at the end of the pass before, so each one lands on a change and has a check
    // halfway to the next.
    Wait(i == 0 ? 1 : 2500);
    DrawFadeOverlay(false, false);
    shown.push_back(Quads().back().texture);
    Wait(2500);  // between changes the picture stays
    DrawFadeOverlay(false, false);
    EXPECT_EQ(Quads().back().texture, shown.back());
  }
  // The cycle begins with the third picture, runs to the fifth and wraps to the first: 03, 04, 05,
  // 01, 02, 03.
  const std::string p = c.prefix;
  EXPECT_EQ(shown,
            (std::vector<std::string>{p + "03", p + "04", p + "05", p + "01", p + "02", p + "03"}));
  // A picture turns the quad white, keeps the alpha and clips to the picture.
  EXPECT_EQ(Quads().back().colour, (CColourRGBA{255, 255, 255, 255}));
  // The clip edges are inclusive, so a picture of 512 by 256 gives 511 and 255.
  const ClipRect2D clip = GetImmediateClipRect();
  EXPECT_EQ(clip.left, 0);
  EXPECT_EQ(clip.top, 0);
  EXPECT_EQ(clip.right, 511);
  EXPECT_EQ(clip.bottom, 255);
  // The hint comes from the hint box's table.
  const std::string hint = GetFadeHintKey();
  EXPECT_TRUE(std::find(kTutorialKeys, kTutorialKeys + kTutorialKeyCount, hint) !=
              kTutorialKeys + kTutorialKeyCount)
      << hint;
  // The caption shows once a hint is picked, centred above the bottom.
  ASSERT_GT(CTextFont::StringsPrintedThisFrame(), 0u);
  const TextLayout& caption = CTextFont::LastLayout();
  ASSERT_EQ(caption.count, 1);
  EXPECT_FLOAT_EQ(caption.x, 320.0f);
  EXPECT_FLOAT_EQ(caption.y, 480.0f - 160.0f);
  EXPECT_EQ(CTextFont::State().justify, kJustifyCentre);
  EXPECT_FLOAT_EQ(CTextFont::State().scaleY, CTextFont::GetFontSize(2));
  // Centred: the line sits half its width left of x.
  EXPECT_FLOAT_EQ(caption.lines[0].x, 320.0f - caption.widest / 2.0f);
  // The dictionary loads once, with one reference.
  const int slot = CTxdStore::FindOrAddSlot("fade");
  EXPECT_TRUE(CTxdStore::IsLoaded(slot));
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);

  // A fade that leaves the quad translucent releases the picture and
  // disarms the cycle (above 250 the quad still counts as opaque).
  TheCamera.fadeAlpha = 254.0f;
  DrawFadeOverlay(false, false);
  EXPECT_NE(GetCurrentFadePicture(), nullptr);
  // At 200 the quad lets the scene through, unlike at 254, which still counts as opaque and kept
  // the picture.
  TheCamera.fadeAlpha = 200.0f;
  DrawFadeOverlay(false, false);
  EXPECT_EQ(GetCurrentFadePicture(), nullptr);
  EXPECT_FALSE(IsFadePictureCycleArmed());
  EXPECT_EQ(Quads().back().texture, "");
}
INSTANTIATE_TEST_SUITE_P(Table, FadePictureTest,
                         ::testing::Values(FadePictureCase{false, "TXD\\ls\\fade.nft", "fade"},
                                           FadePictureCase{true, "TXD\\lsw\\fade.nft", "wfade"}),
                         CaseName());

TEST_F(LoadingScreenTest, MissingFadeDictionaryLeavesTheScreenBlack) {
  HideFile("TXD\\ls\\fade.nft");
  FadeOut();
  DrawFadeOverlay(false, false);
  Wait(5000);
  DrawFadeOverlay(false, false);
  EXPECT_EQ(GetCurrentFadePicture(), nullptr);
  EXPECT_EQ(Quads().back().colour, (CColourRGBA{0, 0, 0, 255}));
  EXPECT_EQ(CTxdStore::GetNumRefs(CTxdStore::FindOrAddSlot("fade")), 0);
  // Still armed: it tries again 5 s later.
  Wait(5000);
  DrawFadeOverlay(false, false);
  // One line for the attempt at 5 s and one for the attempt at 10 s: the failure is not
  // remembered, and the file is not tried in between.
  EXPECT_EQ(LogLinesMentioning("fade.nft' could not be read"), 2u);
}

// With true the call also clears the camera's fade, besides releasing the picture and disarming
// the cycle.
TEST_F(LoadingScreenTest, ClearFadeNowReleasesThePicture) {
  WriteDictionary("TXD\\ls\\fade.nft", FadeTextures("fade"));
  FadeOut();
  DrawFadeOverlay(false, false);
  Wait(5000);
  DrawFadeOverlay(false, false);
  ASSERT_NE(GetCurrentFadePicture(), nullptr);
  ASSERT_EQ(TheCamera.GetFadeState(), 1);
  ClearFadeNow(true);
  EXPECT_EQ(GetCurrentFadePicture(), nullptr);
  EXPECT_FALSE(IsFadePictureCycleArmed());
  EXPECT_EQ(TheCamera.fadeAlpha, 0.0f);
  // The camera was told to clear and has stepped there.
  EXPECT_EQ(TheCamera.fadeTarget, 0);
  EXPECT_EQ(TheCamera.GetFadeState(), 0);
}

// A step back of the clock counts as the interval having passed: the picture comes 50 ms after
// arming instead of after 5 s. It is still the third one, as in the normal cycle.
TEST_F(LoadingScreenTest, TimeGoingBackwardsBringsThePictureForward) {
  WriteDictionary("TXD\\ls\\fade.nft", FadeTextures("fade"));
  FadeOut();
  DrawFadeOverlay(false, false);
  Wait(100);
  DrawFadeOverlay(false, false);
  EXPECT_EQ(GetCurrentFadePicture(), nullptr);
  plat::clock::AdvanceMs(-50.0);
  DrawFadeOverlay(false, false);
  ASSERT_NE(GetCurrentFadePicture(), nullptr);
  EXPECT_EQ(TextureName(GetCurrentFadePicture()), std::string("fade03"));
}

// --- Frame and clip -------------------------------------------------------------------------

TEST_F(LoadingScreenTest, BeginFrameCameraSetsTheProjection) {
  // Half of 90 degrees has a tangent of 1, which keeps the numbers simple. With true the height is
  // 0.75, that is 1 over 4/3, whatever the aspect ratio set here; with false it is 1 / 1.7777778 =
  // 0.5625.
  TheCamera.fieldOfView = 90.0f;
  TheCamera.aspectRatio = 1.7777778f;
  EXPECT_TRUE(BeginFrameCamera(true));
  // The view window is the half angle's tangent across and that over the aspect down.
  EXPECT_NEAR(RwCamera::GetViewWindow(g_pMainCamera)[0], 1.0f, 1e-6f);
  EXPECT_NEAR(RwCamera::GetViewWindow(g_pMainCamera)[1], 0.75f, 1e-6f);
  EXPECT_TRUE(BeginFrameCamera(false));
  EXPECT_NEAR(RwCamera::GetViewWindow(g_pMainCamera)[1], 1.0f / 1.7777778f, 1e-6f);
  EXPECT_IN_ORDER(plat::RecordedCalls(),
                  {"SetProjection", "PrepareCamera", "RwCamera::BeginRendering"});
  // The last frame was shown and a new one begun.
  EXPECT_EQ(GetRendererFrameState(), kFrameBegun);
  EXPECT_EQ(GetRendererFrameCount(), 1u);
  // A begin callback that returns null makes the camera refuse to render, and BeginFrameCamera
  // must pass that on as false.
  g_pMainCamera->beginCallback = [](RwCamera*) -> RwCamera* { return nullptr; };
  EXPECT_FALSE(BeginFrameCamera(false));
}

struct ScissorCase {
  float l, t, r, b;
  ClipRect2D expected;
};
class ScissorTest : public LoadingScreenTest, public ::testing::WithParamInterface<ScissorCase> {};
TEST_P(ScissorTest, RoundsInwardAndClampsAtZero) {
  const ScissorCase& c = GetParam();
  SetScissorRect(c.l, c.t, c.r, c.b);
  const ClipRect2D got = GetImmediateClipRect();
  EXPECT_EQ(got.left, c.expected.left);
  EXPECT_EQ(got.top, c.expected.top);
  EXPECT_EQ(got.right, c.expected.right);
  EXPECT_EQ(got.bottom, c.expected.bottom);
}
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The first two edges go to the nearest whole number, so 2.6 gives 3, 0.4 gives 0 and 0.5 gives 1.
// The last two also lose 1, because the rectangle includes its edges: 512 gives 511 and 10.2 gives
// 9. Negative results and values that are not numbers become 0, and 1e30 is held at 2147483520,
// the largest float that still fits a signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Table, ScissorTest,
                         ::testing::Values(ScissorCase{0, 0, 512, 256, {0, 0, 511, 255}},
                                           ScissorCase{-3.0f, 2.6f, 10.2f, -1.0f, {0, 3, 9, 0}},
                                           ScissorCase{0.4f, 0.5f, 0.4f, 0.5f, {0, 1, 0, 0}},
                                           ScissorCase{
                                               kNaN, 1e30f, -1e30f, kNaN, {0, 2147483520, 0, 0}}),
                         CaseName());

// --- Error box ------------------------------------------------------------------------------

TEST_F(LoadingScreenTest, ErrorBoxForAKeyTheArchiveLacksShowsTheBlankText) {
  // An arbitrary handle, which must come back as the box's owner.
  g_hMainWindow = 77;
  EXPECT_EQ(ShowErrorBox("SYS_DEVICE_LOST"), 1);
  const auto boxes = plat::ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(boxes[0].text), "  ");
  EXPECT_EQ(plat::ToUtf8(boxes[0].title), "Error");
  EXPECT_EQ(boxes[0].owner, 77u);
  EXPECT_EQ(boxes[0].flags, plat::kMbOk);
}

TEST_F(LoadingScreenTest, ErrorBoxesShowTheArchiveTexts) {
  ShowErrorBox("SYS_INIT_FAILED");
  // A key of 700 characters and a null key both end as the same blank text of two spaces, so a box
  // still appears.
  ShowErrorBox(std::string(700, 'K').c_str());  // no such key
  ShowErrorBox(nullptr);
  const auto boxes = plat::ErrorBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"The game could not start.");
  EXPECT_EQ(boxes[0].title, u"Error");
  EXPECT_EQ(boxes[1].text, u"  ");
  EXPECT_EQ(boxes[2].text, u"  ");
}

TEST_F(LoadingScreenTest, SystemErrorLooksTheKeyUpByItsNameKey) {
  ShowSystemError("SYS_INIT_FAILED");
  const auto boxes = plat::ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The game could not start.");
  EXPECT_EQ(plat::ToUtf8(boxes[0].title), "Error");
}

// --- The start-up load's frame -------------------------------------------------------------

TEST_F(LoadingScreenTest, EachStartUpStepsDrawingIsPresentedByTheNextFrame) {
  ShellProvider shell;
  AttachTestGamepad();
  // The button is held before the first frame, so its value afterwards shows that the start-up
  // frame reads the pads.
  HoldTestGamepad({kPadDpadDown});
  shell.OpenFrontEndDrawing();
  EXPECT_TRUE(shell.RendererReady()) << "without a screen renderer nothing waits";
  // Begins a frame and leaves its target bound, so that the loading step that follows can draw
  // into it. The next call ends and shows that frame before it begins another.
  shell.StartupFrame();
  EXPECT_EQ(GetPadButtonValue(kPadDpadDown, kPrimaryPad), 1.0f) << "the pads were read";
  EXPECT_EQ(GetRendererFrameCount(), 0u) << "the first frame waits for the step's drawing";
  EXPECT_TRUE(IsRenderTargetInUse());
  shell.StartupFrame();
  EXPECT_EQ(GetRendererFrameCount(), 1u);
  EXPECT_TRUE(IsRenderTargetInUse());
  shell.CloseFrontEndDrawing();
  EXPECT_EQ(GetRendererFrameCount(), 2u) << "closing shows the last step";
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
  EXPECT_FALSE(IsRenderTargetInUse());
  // A second close finds nothing open, so the frame count stays at 2.
  shell.CloseFrontEndDrawing();
  EXPECT_EQ(GetRendererFrameCount(), 2u);
  EXPECT_IN_ORDER(
      plat::RecordedCalls(),
      {"Begin2DFrontEndPass", "PrepareCamera", "RwCamera::BeginRendering", "RwCamera::EndRendering",
       "End2DPass", "PrepareCamera", "RwCamera::BeginRendering", "RwCamera::EndRendering",
       "End2DPass", "End2DFrontEndPass"});
}

TEST_F(LoadingScreenTest, TheStartUpLoadWaitsForALostScreenDeviceWithThePadsRead) {
  // Without a screen renderer the shell reports ready at once, so a renderer on the recording back
  // end is set up to have a device that can be lost.
  InstallScreenDeviceSystem();
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  NiPointer<NiDX9Renderer> renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_TRUE(renderer);
  SetScreenRenderer(renderer);
  ShellProvider shell;
  EXPECT_TRUE(shell.RendererReady());
  plat::ArmFault(plat::Fault::kGpuDeviceLost);
  EXPECT_FALSE(shell.RendererReady());
  AttachTestGamepad();
  HoldTestGamepad({kPadDpadDown});
  // The pads are still read while the device is lost, but the frame itself is left out.
  shell.StartupFrame();
  EXPECT_EQ(GetPadButtonValue(kPadDpadDown, kPrimaryPad), 1.0f);
  EXPECT_FALSE(IsRenderTargetInUse()) << "no frame is begun on a lost device";
  // Ending the fault is not enough: the shell stays not ready until the renderer has reset its
  // device.
  plat::DisarmFault(plat::Fault::kGpuDeviceLost);
  EXPECT_FALSE(shell.RendererReady()) << "the device waits for its reset";
  renderer->ResetDevice();
  EXPECT_TRUE(shell.RendererReady()) << "ready again once the device is back";
  // The screen renderer is global, so it is detached and the device reset before the test ends;
  // otherwise later tests would find them in place.
  SetScreenRenderer(nullptr);
  ResetScreenDevice();
}

}  // namespace
