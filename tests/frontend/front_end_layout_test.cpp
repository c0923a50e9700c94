/*
 * Follows the front end from input to draw list: held buttons become timed moves and sounds,
 * layout text becomes anchored records and screen settings, and the drawing helpers are judged by
 * the quads and glyphs they record. Layout tests write a file under the temporary root, create the
 * screens and then load the file into them. Pads, preferences and the front-end record are globals
 * shared by these steps, so the fixtures reset the state around a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"
#include "frontend/menu_input.h"
#include "frontend/menu_state.h"
#include "frontend/screens/inventory_screen.h"
#include "frontend/screens/options_screen.h"
#include "frontend/screens/photo_album_screen.h"
#include "frontend/screens/save_screens.h"
#include "frontend/screens/stats_screen.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/demo_front_end.h"
#include "tools/lib/text_archive_writer.h"

namespace {

// Starts a test from reset state, then the preference defaults, then the installed screens. The
// drawing fixture further down builds on this one and adds fonts and colours.
class FrontEndLayoutTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    CPreferences::SetDefaults();
    InstallFrontEndScreens();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
};

// The keyboard-and-mouse record's logical button, as the key map leaves it.
void HoldButton(int button, bool held) { g_pads[0].current.actions[button] = held ? 1.0f : 0.0f; }

// Keeps the front-end sounds played.
struct SoundLog : AudioService {
  // Kept in the order played, so a test can check the sequence as well as the choice.
  std::vector<int> sounds;
  void PlayFrontEndSound(int32_t kind) override { sounds.push_back(kind); }
};

TEST_F(FrontEndLayoutTest, HoldingDownMovesAtOnceThenAfterTheFirstDelayThenEveryRepeat) {
  g_FrontEndRecord.inputDelayFirstMs = 400;
  g_FrontEndRecord.inputDelayMs = 100;
  std::vector<uint32_t> moves;
  // One frame of a menu: set the clock, read the pads, and move only if down is held and its wait
  // is over. The wait restarts only on a move, so it is measured from the last move and not from
  // the last frame.
  const auto frame = [&moves](uint32_t t) {
    CFrameTimer::m_gameTimeMs = t;
    ReadMenuInput();
    if (GetMenuPadInput(0).nav[kMenuDown] && IsMenuInputRepeatDue(0)) {
      moves.push_back(t);
      StartMenuInputRepeat(0);
    }
  };
  HoldButton(kPadDpadDown, true);
  // Frames come 50 ms apart. The press moves at 1000, the frames from 1050 to 1350 are held back
  // by the 400 ms delay, and from 1400 on a move is due after 100 ms.
  for (uint32_t t = 1000; t <= 1700; t += 50) frame(t);
  EXPECT_EQ(moves, (std::vector<uint32_t>{1000, 1400, 1500, 1600, 1700}));
  // Released and pressed again: at once, then the first delay again.
  HoldButton(kPadDpadDown, false);
  // A frame has to see the button up, or the next press would look like the same hold going on.
  frame(1750);
  moves.clear();
  HoldButton(kPadDpadDown, true);
  for (uint32_t t = 1800; t <= 2250; t += 50) frame(t);
  // 1800 + 400 = 2200, and the following move would fall at 2300, past the last frame. Had the old
  // hold carried on, 1900 would be in the list too.
  EXPECT_EQ(moves, (std::vector<uint32_t>{1800, 2200}));
}

TEST_F(FrontEndLayoutTest, TheNavigationSoundFollowsTheDirection) {
  SoundLog audio;
  ScopedService<AudioService> guard{&audio};
  HoldButton(kPadDpadUp, true);
  ReadMenuInput();
  StartMenuInputRepeat(0);
  PlayMenuInputSound();
  // A requested code takes the place of the direction's sound: up is still held, yet the second
  // call plays 24 for code 11 and adds no further 12.
  RequestMenuSound(11);
  PlayMenuInputSound();
  EXPECT_EQ(audio.sounds, (std::vector<int>{12, 24}));
  // Sound 0 is a real answer, which is why a code without a sound gives -1.
  EXPECT_EQ(MenuSoundForCode(13), 0);
  EXPECT_EQ(MenuSoundForCode(15), -1);
}

TEST_F(FrontEndLayoutTest, AnchoredRecordsResolveAgainstTheScreen) {
  CPreferences::s_scale2D[kScale2DX] = 0.75f;
  FEAnchoredRect r;
  ASSERT_TRUE(r.Parse("BOTTOMRIGHT 0 0 100 40 WIDTH"));
  float left, top, w, h;
  r.Resolve(&left, &top, &w, &h);
  // WIDTH scales the width alone: 100 x 0.75 = 75 comes off the right edge at 640, while the
  // height of 40 comes off 480 unscaled and gives 440.
  EXPECT_FLOAT_EQ(left, 640.0f - 75.0f);
  EXPECT_FLOAT_EQ(top, 440.0f);
  EXPECT_EQ(r.scaleMode, 0);
  // Anchor words are matched without regard to case, and a last word other than WIDTH still
  // parses, here into scale mode 1.
  ASSERT_TRUE(r.Parse("center 10 0 100 40 ODD"));
  EXPECT_EQ(r.anchor, 4);
  EXPECT_EQ(r.scaleMode, 1);
  FEPosInfo p;
  ASSERT_TRUE(p.Parse("NOWHERE 40 20"));
  EXPECT_EQ(p.anchor, 3);  // an unknown anchor is LEFT
  // The offset of 40 is scaled to 30 from the left edge. Vertically a LEFT anchor sits at
  // mid-screen, so 240 + 20 = 260.
  EXPECT_FLOAT_EQ(p.ResolvedX(), 30.0f);
  EXPECT_FLOAT_EQ(p.ResolvedY(), 260.0f);
  // A missing number fails the parse, whereas an unknown word only falls back to a default.
  EXPECT_FALSE(p.Parse("TOP 1"));
  FETextStyle s;
  ASSERT_TRUE(s.Parse("Center Large 1 2 3 Yellow"));
  EXPECT_EQ(s.justification, 2);
  EXPECT_EQ(s.size, 4);
  EXPECT_EQ(s.colour, kFeYellow);
  EXPECT_TRUE(s.Shadow());
  // Unknown words leave -1 in their own field and the record is still accepted, so code that
  // indexes by size or colour can meet -1.
  ASSERT_TRUE(s.Parse("Middle Huge 1 2 3 Pink"));
  EXPECT_EQ(s.justification, -1);
  EXPECT_EQ(s.size, -1);
  EXPECT_EQ(s.colour, -1);
  EXPECT_EQ(FrontEndMenuTypeIndex("OtherMenu"), 4);
  EXPECT_EQ(FrontEndSeparatorIndex("ZelkoCrest"), 1);
  CColourRGBA out;
  // Halfway on each channel, alpha included: 255 and 55 meet at 155.
  LerpColour(&out, CColourRGBA{0, 100, 200, 255}, CColourRGBA{100, 0, 200, 55}, 0.5f);
  EXPECT_EQ(out, (CColourRGBA{50, 50, 200, 155}));
}

TEST_F(FrontEndLayoutTest, TheLayoutFileFillsTheRecordAndTheScreens) {
  TextArchiveWriter w;
  w.BeginBlock("FrontEnd")
      .String("Black", "(0, 0, 0, 255)")
      .String("Yellow", "(250, 200, 10, 255)")
      .Float("Large", 0.9f)
      .Int("TimeInputDelayedFirst", 400)
      .Int("TimeInputDelayed", 100)
      .EndBlock();
  w.BeginBlock("Load")
      .String("Description", "FE_LOAD")
      .String("Screen Type", "OtherMenu")
      .EndBlock();
  std::filesystem::create_directories(root_ + "/Config/hdt");
  ASSERT_TRUE(w.WriteTo(root_ + "/Config/hdt/Frontend.HDT"));
  // The screens must exist before the layouts load, since the Load block is written into screen 0.
  CreateFrontEndScreens();
  LoadFrontEndLayouts();
  EXPECT_EQ(g_FrontEndRecord.colours[kFeYellow], (CColourRGBA{250, 200, 10, 255}));
  // Index 4 is the same one that the word Large parses to in a text style.
  EXPECT_FLOAT_EQ(g_FrontEndRecord.sizes[4], 0.9f);
  EXPECT_EQ(g_FrontEndRecord.inputDelayFirstMs, 400);
  EXPECT_EQ(g_FrontEndRecord.inputDelayMs, 100);
  EXPECT_EQ(GetFrontEndScreen(0)->screenType, kScreenOtherMenu);
  // With no screen switched to yet, the description is 0 and not a key's hash. The refused switch
  // to -1 changes nothing, and the switch to 0 brings in the hash of the block's description.
  EXPECT_EQ(GetCurrentScreenDescription(), 0u);
  EXPECT_FALSE(SwitchFrontEndScreen(-1));
  EXPECT_TRUE(SwitchFrontEndScreen(0));
  EXPECT_EQ(GetCurrentScreenDescription(), ComputeNameHash("FE_LOAD"));
  // A screen whose block is absent from the file keeps the type -1.
  EXPECT_EQ(GetFrontEndScreen(1)->screenType, -1);
}

TEST_F(FrontEndLayoutTest, TheFactoryMakesTwentyFourScreensInOrder) {
  EXPECT_STREQ(GetFrontEndScreenName(9), "Background");
  EXPECT_STREQ(GetFrontEndScreenName(15), "Story");
  EXPECT_STREQ(GetFrontEndScreenName(23), "DisplaySettings");
  EXPECT_STREQ(GetFrontEndScreenName(24), "INVALID");
  EXPECT_EQ(CreateFrontEndScreen(24), nullptr);
  for (int i = 0; i < kFrontEndScreenCount; ++i) {
    // The factory hands over a new object that the caller must delete. Valid indices run from 0 to
    // 23, and 24 gives null.
    FrontEndScreen* s = CreateFrontEndScreen(i);
    EXPECT_NE(s, nullptr);
    delete s;
  }
}

}  // namespace

#include "frontend/front_end_draw.h"
#include "render/render_services_test_control.h"
#include "tests/support/text_fixture.h"

namespace {

// Loads the fonts once the base class has made the data root they are written to. Black is set to
// 1, 1, 1, so a shadow taken from the record can be told from a plain zero black, and the draw
// list is emptied last.
class FrontEndDrawTest : public FrontEndLayoutTest {
 protected:
  void SetUp() override {
    FrontEndLayoutTest::SetUp();
    textfixture::LoadFonts(root_);
    g_FrontEndRecord.colours[kFeBlack] = CColourRGBA{1, 1, 1, 255};
    g_FrontEndRecord.colours[kFeYellow] = CColourRGBA{250, 200, 10, 255};
    ClearInterimDrawList();
  }
};

TEST_F(FrontEndDrawTest, TextPrintsInTheFrontEndColourWithItsShadowBeneath) {
  PrintFrontEndText(100.0f, 50.0f, u"ab", kFeYellow, 0, 3, true);
  std::u16string main, shadow;
  // Text and shadow land in the same list, so the glyphs are sorted by colour to read each one
  // back on its own.
  for (const RecordedDraw& d : InterimDrawList()) {
    if (d.kind != RecordedDraw::Kind::Glyph) continue;
    if (d.colour == CColourRGBA{250, 200, 10, 255}) main.push_back(char16_t(d.glyph));
    if (d.colour == CColourRGBA{1, 1, 1, 255}) shadow.push_back(char16_t(d.glyph));
  }
  EXPECT_EQ(main, u"ab");
  EXPECT_EQ(shadow, u"ab");
  const TextBox box = GetLastFrontEndTextBox();
  // The box reaches 4 units beyond the print position: 100 - 4 = 96 and 50 - 4 = 46.
  EXPECT_FLOAT_EQ(box.left, 96.0f);
  EXPECT_FLOAT_EQ(box.top, 46.0f);
  // Measuring must agree with printing for equal arguments, or boxes sized beforehand would not
  // fit their text.
  const TextBox measured = MeasureFrontEndText(100.0f, 50.0f, u"ab", kFeYellow, 0, 3, true);
  EXPECT_FLOAT_EQ(measured.right, box.right);
}

TEST_F(FrontEndDrawTest, ABorderedBoxIsAFillAndFourStrips) {
  DrawBorderedBox(10.0f, 20.0f, 110.0f, 70.0f, 2.0f, CColourRGBA{15, 15, 15, 240},
                  CColourRGBA{249, 207, 94, 255});
  const auto& draws = InterimDrawList();
  // The fill comes first and the four strips follow. They lie outside the box by the thickness of
  // 2, so its left edge 10 becomes 8, its top 20 becomes 18 and its right edge 110 becomes 112.
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[0].colour, (CColourRGBA{15, 15, 15, 240}));
  EXPECT_FLOAT_EQ(draws[1].left, 8.0f);
  EXPECT_FLOAT_EQ(draws[1].top, 18.0f);
  EXPECT_FLOAT_EQ(draws[4].right, 112.0f);
  ClearInterimDrawList();
  // A thickness of zero leaves the strips out altogether and records the fill alone.
  DrawBorderedBox(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, CColourRGBA{}, CColourRGBA{});
  EXPECT_EQ(InterimDrawList().size(), 1u);
  ClearInterimDrawList();
  DrawCentredBar(320.0f, 100.0f, 40.0f, CColourRGBA{1, 2, 3, 4}, 2.0f);
  ASSERT_EQ(InterimDrawList().size(), 1u);
  // The bar is centred on its x: 320 - 100 / 2 = 270. Its y is the top edge, so the bottom is 40 +
  // 2 = 42.
  EXPECT_FLOAT_EQ(InterimDrawList()[0].left, 270.0f);
  EXPECT_FLOAT_EQ(InterimDrawList()[0].bottom, 42.0f);
}

}  // namespace

#include "frontend/question_box.h"

namespace {

TEST_F(FrontEndDrawTest, AQuestionBoxWrapsItsSelectionAndHighlightsIt) {
  CQuestionBox box;
  box.SetTitle("TITLE_KEY_LONGER_THAN_FIFTEEN");
  // The title keeps 15 characters and drops the rest, so a longer text key would be cut and no
  // longer match its entry.
  EXPECT_STREQ(box.title, "TITLE_KEY_LONGE");
  for (const char* o : {"YES", "NO", "MAYBE"}) EXPECT_TRUE(box.AddOption(o));
  // Index 2 is the last of three options, so one step forward wraps to 0 and one step back returns
  // to 2.
  box.selected = 2;
  box.Next();
  EXPECT_EQ(box.selected, 0);
  box.Previous();
  EXPECT_EQ(box.selected, 2);
  box.Draw();
  const auto& draws = InterimDrawList();
  // At least a fill and four strips; the text adds further draws, so only the lower bound is
  // checked.
  ASSERT_GE(draws.size(), 5u);
  EXPECT_EQ(draws[0].colour, (CColourRGBA{15, 15, 15, 240}));
  EXPECT_FLOAT_EQ((draws[0].top + draws[0].bottom) / 2.0f, 190.0f);
  EXPECT_EQ(draws[1].colour, (CColourRGBA{249, 207, 94, 255}));
}

TEST_F(FrontEndDrawTest, TheTitleLogoFollowsTheLanguage) {
  EXPECT_STREQ(FrontEndLogoName(kLanguageGerman), "Zelko_Logo_Ger");
  EXPECT_STREQ(FrontEndLogoName(kLanguageJapanese), "Zelko_Logo_JP");
  // French has no logo of its own and gets the plain name.
  EXPECT_STREQ(FrontEndLogoName(kLanguageFrench), "Zelko_Logo");
}

}  // namespace

#include "frontend/front_end_keys.h"

namespace {

TEST_F(FrontEndLayoutTest, TheScreensFixedKeysAreHashedOnce) {
  EXPECT_EQ(kFrontEndKeyCount, 32);
  // The hashes are filled in here and looked up by key index afterwards, so this has to run before
  // the lookups.
  ComputeFrontEndKeys();
  EXPECT_EQ(FrontEndKeyHash(kKey_FE_NOOBJECTIVES), ComputeNameHash("FE_NOOBJECTIVES"));
  EXPECT_EQ(FrontEndKeyHash(kKey_FEM_ON), ComputeNameHash("FEM_ON"));
}

}  // namespace

namespace {

// The demo's layout file, read back through the screens that read it: every
// section's keys in the order its reader takes them.
TEST_F(FrontEndLayoutTest, TheDemoLayoutReachesTheMenusListsAndTheScreens) {
  std::filesystem::create_directories(root_ + "/Config/hdt");
  ASSERT_TRUE(WriteDemoFrontEndLayout(root_));
  CreateFrontEndScreens();
  LoadFrontEndLayouts();
  EXPECT_EQ(g_FrontEndRecord.colours[kFeWhite], (CColourRGBA{240, 240, 240, 255}));
  EXPECT_EQ(g_FrontEndRecord.colours[kFeLightBlue2], (CColourRGBA{128, 176, 232, 255}));
  // The background screen's section: the pause menu's column, then the start
  // menu's and the select menu's rows.
  EXPECT_FLOAT_EQ(GetPauseMenuList().listX, 220.0f);
  EXPECT_FLOAT_EQ(GetPauseMenuList().listHeight, 250.0f);
  EXPECT_FLOAT_EQ(GetPauseMenuList().scrollThreshold, 0.2f);
  EXPECT_EQ(GetStartMenuList().numItemsDisplayed, 3);
  EXPECT_EQ(GetStartMenuList().position.anchor, 7) << "BOTTOM";
  EXPECT_EQ(GetStartMenuList().highlightedColour, kFeYellow);
  EXPECT_EQ(GetSelectMenuList().numItemsDisplayed, 3);
  EXPECT_EQ(GetSelectMenuList().itemStyle.size, 1) << "Small";
  // The cast checks that index 5 really holds this screen class. The assertion after it ends the
  // test before a null pointer is read.
  const auto* options = dynamic_cast<FEOptions*>(GetFrontEndScreen(5));
  ASSERT_NE(options, nullptr);
  EXPECT_FLOAT_EQ(options->textX, 130.0f);
  EXPECT_FLOAT_EQ(options->spacing, 26.0f);
  EXPECT_EQ(options->categories.numItemsDisplayed, 4);
  const auto* stats = dynamic_cast<FEStats*>(GetFrontEndScreen(2));
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->statStyle.colour, kFeWhite);
  EXPECT_FLOAT_EQ(stats->list.listWidth, 420.0f);
  const auto* inventory = dynamic_cast<FEInventory*>(GetFrontEndScreen(1));
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(inventory->perRow, 5);
  EXPECT_EQ(inventory->headingStyle.justification, 2);
  const auto* album = dynamic_cast<FEPhotoAlbum*>(GetFrontEndScreen(6));
  ASSERT_NE(album, nullptr);
  EXPECT_FLOAT_EQ(album->filmRect.width, 440.0f);
  EXPECT_EQ(album->noPicturesPos.anchor, 1) << "TOP";
  const auto* load = dynamic_cast<FELoad*>(GetFrontEndScreen(0));
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->tableSpacing, 40);
  EXPECT_EQ(GetFrontEndScreen(9)->screenType, kScreenBackgroundMenu);
  // The screen keeps the description's key as text, while the current screen's description is
  // handed out as a hash.
  EXPECT_STREQ(GetFrontEndScreen(13)->descriptionName, "FE_STATUS");
}

}  // namespace
