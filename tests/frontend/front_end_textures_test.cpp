/*
 * Checks which textures the front end holds at a given moment, what a reset closes, and what the
 * drawing helpers record. The title set and the in-game set share one table of textures and one
 * loaded flag, so a set must be unloaded or reset before the other can load; the colour ramps have
 * a flag and a dictionary of their own. The drawing tests add fonts and known colours to these
 * dictionaries, then pick their results out of the draw list by kind, colour or texture name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_screen.h"
#include "frontend/front_end_textures.h"
#include "frontend/menu_input.h"
#include "frontend/question_box.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "platform/input_control.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/render_services_test_control.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"

namespace in = plat::input;

namespace {

// Gives an empty string for a null texture, so a missing picture shows as a failed comparison
// instead of a crash.
std::string Name(const NiTexture* t) { return t ? TextureName(t) : ""; }

// Writes small dictionaries for both texture sets and the ramps. The backgrounds are in both sets,
// but the logos are only in the first and Period only in the second, so those names tell which set
// is loaded.
class FrontEndTexturesTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    CPreferences::SetDefaults();
    WriteTextureDictionary("TXD/fe1.TXD", {{"Zelko_Logo", 8, 8},
                                           {"Zelko_Logo_Ger", 8, 8},
                                           {"Background01", 8, 8},
                                           {"Background02", 8, 8},
                                           {"Background03", 8, 8},
                                           {"Background04", 8, 8}});
    WriteTextureDictionary("TXD/fe2.TXD", {{"HUD_checkmark", 8, 8},
                                           {"Period", 8, 8},
                                           {"Background01", 8, 8},
                                           {"Background02", 8, 8},
                                           {"Background03", 8, 8},
                                           {"Background04", 8, 8}});
    WriteTextureDictionary("TXD/colramp.TXD", {{"FE_colramps", 8, 8}, {"FE_startramps", 8, 8}});
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
};

TEST_F(FrontEndTexturesTest, TheTitleSetHoldsTheLanguagesLogoAndTheBackgrounds) {
  // The language has to be set before the load, because the logo is chosen while loading.
  CPreferences::s_record.textLanguage = kLanguageGerman;
  LoadFrontEndTitleTextures();
  EXPECT_EQ(CurrentFrontEnd().texturesLoaded, 1);
  EXPECT_EQ(Name(GetFrontEndTexture(kFrontEndLogoTexture)), "Zelko_Logo_Ger");
  EXPECT_EQ(Name(GetFrontEndTexture(9)), "Background01");
  // Entries 11 and 12 hold Background04 and Background03 in that order, which is also how the
  // lower two quadrants are drawn, left then right.
  EXPECT_EQ(Name(GetFrontEndTexture(11)), "Background04");
  EXPECT_EQ(Name(GetFrontEndTexture(12)), "Background03");
  EXPECT_EQ(GetFrontEndTexture(0), nullptr);  // the in-game pictures are not in it
  EXPECT_EQ(GetFrontEndTexture(14), nullptr);
  EXPECT_EQ(GetFrontEndTexture(-1), nullptr);
  // A second load while one is loaded changes nothing.
  LoadFrontEndGameTextures();
  // Period stays empty because the loaded flag is already set: the second call returns without
  // touching the title set.
  EXPECT_EQ(GetFrontEndTexture(kFrontEndPeriodTexture), nullptr);

  const int slot = CTxdStore::FindSlot("FrontEnd1");
  ASSERT_GE(slot, 0);
  UnloadFrontEndTextures();
  EXPECT_EQ(CurrentFrontEnd().texturesLoaded, 0);
  EXPECT_EQ(GetFrontEndTexture(9), nullptr);
  // Unloading clears the flag and the table and removes the dictionary as well, which leaves the
  // way open for the other set.
  EXPECT_EQ(CTxdStore::FindSlot("FrontEnd1"), -1);

  LoadFrontEndGameTextures();
  EXPECT_EQ(Name(GetFrontEndTexture(0)), "HUD_checkmark");
  EXPECT_EQ(Name(GetFrontEndTexture(kFrontEndPeriodTexture)), "Period");
  EXPECT_EQ(GetFrontEndTexture(1), nullptr);  // a name the dictionary lacks stays empty
  EXPECT_EQ(GetFrontEndTexture(kFrontEndLogoTexture), nullptr);
}

TEST_F(FrontEndTexturesTest, AMissingSetFileLeavesItsTexturesEmpty) {
  // The fixture has just written this file, so it is taken away again to make the load find
  // nothing.
  std::filesystem::remove(root_ + "/TXD/fe2.TXD");
  LoadFrontEndGameTextures();
  for (int i = 0; i < kFrontEndTextureCount; ++i) EXPECT_EQ(GetFrontEndTexture(i), nullptr);
  // Unloading after a failed load must still work and leave the flag at 0, so that a later load is
  // not turned away.
  UnloadFrontEndTextures();
  EXPECT_EQ(CurrentFrontEnd().texturesLoaded, 0);
}

TEST_F(FrontEndTexturesTest, TheColourRampsLoadOnce) {
  LoadColourRamps();
  EXPECT_EQ(CurrentFrontEnd().colourRampsLoaded, 1);
  EXPECT_EQ(Name(GetColourRamp(0)), "FE_colramps");
  // The dictionary has no picture for ramp 1, so that entry is empty while its neighbours load.
  // Index 3 is past the last ramp.
  EXPECT_EQ(GetColourRamp(1), nullptr);
  EXPECT_EQ(Name(GetColourRamp(2)), "FE_startramps");
  EXPECT_EQ(GetColourRamp(3), nullptr);
  const NiTexture* first = GetColourRamp(0);
  LoadColourRamps();
  // The same pointer as before: the second call kept the texture and did not read the dictionary
  // again.
  EXPECT_EQ(GetColourRamp(0), first);
}

// At the game's shutdown the ramps let go of their textures and dictionary
// while the engine stands; the next start loads them again.
TEST_F(FrontEndTexturesTest, ReleasedColourRampsGoWithTheirDictionaryAndLoadAgain) {
  LoadColourRamps();
  // Confirms that the dictionary is there first, so that the -1 after the release means something.
  ASSERT_GE(CTxdStore::FindSlot("ColorRamp"), 0);
  ReleaseColourRamps();
  EXPECT_EQ(CurrentFrontEnd().colourRampsLoaded, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetColourRamp(i), nullptr) << i;
  EXPECT_EQ(CTxdStore::FindSlot("ColorRamp"), -1);
  ReleaseColourRamps();  // nothing left to release
  LoadColourRamps();
  EXPECT_EQ(Name(GetColourRamp(0)), "FE_colramps");
}

TEST_F(FrontEndTexturesTest, ResetClosesTheMenusAndDropsThePauseMenusTextures) {
  // Menu down held on the keyboard-and-mouse record.
  g_pads[0].current.actions[kPadDpadDown] = 1.0f;
  ReadMenuInput();
  // The first read after the press reports new input. The same check after the reset shows that
  // the memory of held directions was wiped.
  ASSERT_TRUE(GetMenuPadInput(0).newInput);
  LoadFrontEndGameTextures();
  // Raises the menu flags together, the pause menu's among them; with that one set the reset also
  // drops the in-game dictionary.
  CurrentFrontEnd().pauseMenuActive = CurrentFrontEnd().selectMenuActive =
      CurrentFrontEnd().startMenuActive = 1;
  CurrentFrontEnd().screenOpen = CurrentFrontEnd().menuChanged = 1;
  SetResumeFlag();
  CurrentFrontEnd().menuPage = kMenuPageSave;
  g_QuestionBox.AddOption("YES");
  ASSERT_TRUE(IsMenuHoldingPrompts());

  ResetFrontEnd();
  EXPECT_EQ(GetFrontEndTexture(kFrontEndPeriodTexture), nullptr);
  EXPECT_EQ(CTxdStore::FindSlot("FrontEnd2"), -1);
  // The flags are added up so that a single one left standing makes the sum differ from 0.
  EXPECT_EQ(CurrentFrontEnd().pauseMenuActive + CurrentFrontEnd().selectMenuActive +
                CurrentFrontEnd().startMenuActive + CurrentFrontEnd().screenOpen +
                CurrentFrontEnd().texturesLoaded + CurrentFrontEnd().menuChanged +
                CurrentFrontEnd().resumeRequested,
            0);
  EXPECT_EQ(CurrentFrontEnd().menuPage, kMenuPageNone);
  // A reset leaves the front end enabled, so this field returns to 1 and not to 0.
  EXPECT_EQ(CurrentFrontEnd().enabled, 1);
  EXPECT_EQ(g_QuestionBox.optionCount, 0);
  EXPECT_FALSE(GetMenuPadInput(0).newInput);
  EXPECT_FALSE(IsMenuHoldingPrompts());
  // With the previous directions cleared, the held one counts as new again.
  ReadMenuInput();
  EXPECT_TRUE(GetMenuPadInput(0).newInput);
  EXPECT_TRUE(GetMenuPadInput(0).nav[kMenuDown]);
}

TEST_F(FrontEndTexturesTest, MenusReadThePadsMenuInputs) {
  in::ResetInput();
  in::ConnectGamepad(0, in::GamepadCaps{});
  // The controllers are enumerated after the pad is connected, since there is nothing to find
  // before that.
  EnumerateGameControllers();
  in::GamepadState st;
  st.buttons = 512;  // the right shoulder reads as menu down
  in::SetGamepadState(0, st);
  // The dispatch carries the platform's pad state into the game's pads, which is where the menu
  // input is read from. It therefore has to come between setting the state and reading it.
  DispatchAllPadEvents();
  ReadMenuInput();
  EXPECT_TRUE(GetMenuPadInput(0).nav[kMenuDown]);
  EXPECT_FALSE(GetMenuPadInput(0).nav[kMenuUp]);
  EXPECT_TRUE(GetMenuPadInput(0).newInput);
  in::ResetInput();
}

TEST_F(FrontEndTexturesTest, ResetOutsideThePauseMenuKeepsTheTitleSetsDictionary) {
  LoadFrontEndTitleTextures();
  ResetFrontEnd();
  // The flag drops although the dictionary stays. That is enough for the next load to go ahead,
  // and the logo entry must then be empty, not left over from the title set.
  EXPECT_EQ(CurrentFrontEnd().texturesLoaded, 0);
  EXPECT_GE(CTxdStore::FindSlot("FrontEnd1"), 0);
  // The in-game set taken next holds none of the title set's textures.
  LoadFrontEndGameTextures();
  EXPECT_EQ(GetFrontEndTexture(kFrontEndLogoTexture), nullptr);
  EXPECT_EQ(Name(GetFrontEndTexture(9)), "Background01");
}

// ---- drawing ----

class FrontEndScreenDrawTest : public FrontEndTexturesTest {
 protected:
  // Gives each record colour used here its own value, so that a draw's colour tells which entry it
  // came from. The text sizes are all 1, and the list is cleared last so that a test sees only its
  // own draws.
  void SetUp() override {
    FrontEndTexturesTest::SetUp();
    textfixture::LoadFonts(root_);
    g_FrontEndRecord.colours[kFeBlack] = CColourRGBA{1, 1, 1, 255};
    g_FrontEndRecord.colours[kFeWhite] = CColourRGBA{250, 250, 250, 255};
    g_FrontEndRecord.colours[kFeYellow] = CColourRGBA{250, 200, 10, 255};
    g_FrontEndRecord.colours[kFeLightBlue2] = CColourRGBA{90, 90, 250, 255};
    for (float& s : g_FrontEndRecord.sizes) s = 1.0f;
    ClearInterimDrawList();
  }
  // Picks draws of one kind in the order recorded. Glyph 0 is skipped, so a text made of spaces
  // counts as nothing drawn.
  static std::vector<RecordedDraw> Draws(RecordedDraw::Kind kind) {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : InterimDrawList())
      if (d.kind == kind && (kind != RecordedDraw::Kind::Glyph || d.glyph != 0)) out.push_back(d);
    return out;
  }
  // Joins the glyphs of one colour into a string. Spaces are missing from it because Draws leaves
  // them out.
  static std::u16string Text(const CColourRGBA& colour) {
    std::u16string s;
    for (const RecordedDraw& d : Draws(RecordedDraw::Kind::Glyph))
      if (d.colour == colour) s.push_back(char16_t(d.glyph));
    return s;
  }
  static std::vector<RecordedDraw> Textured(const char* name) {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : InterimDrawList())
      if (d.texture == name) out.push_back(d);
    return out;
  }
};

TEST_F(FrontEndScreenDrawTest, APositionedTextStartsAtTheWholeUnitOfItsAnchor) {
  FEPosInfo pos;
  ASSERT_TRUE(pos.Parse("CENTER 10.7 5.6"));
  FETextStyle style;
  ASSERT_TRUE(style.Parse("Left Small 4 2 0 Yellow"));
  PrintFrontEndTextAtPos(pos, u"ab", style);
  const TextBox atPos = GetLastFrontEndTextBox();
  // The position works out by hand as 320 + 10.7 + 4 and 240 + 5.6 + 2, cut to 334 and 247; the 4
  // and 2 are the style's first two numbers.
  PrintFrontEndText(334.0f, 247.0f, u"ab", kFeYellow, 0, style.size, true);
  const TextBox direct = GetLastFrontEndTextBox();
  EXPECT_FLOAT_EQ(atPos.left, direct.left);
  EXPECT_FLOAT_EQ(atPos.top, direct.top);
  // The list was not cleared between the two prints, so the text appears twice.
  EXPECT_EQ(Text(CColourRGBA{250, 200, 10, 255}), u"abab");
}

TEST_F(FrontEndScreenDrawTest, AHighlightedRowIsYellowOverADimBarWithARuleBeneath) {
  FETextStyle style;
  ASSERT_TRUE(style.Parse("Left Small 0 0 0 White"));
  style.flags[0] = 0;
  // The style asks for white, but a highlighted row is printed in yellow whatever its style says.
  PrintHighlightedRow(100.0f, 50.0f, u"ok", style);
  const auto quads = Draws(RecordedDraw::Kind::Quad);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].colour, (CColourRGBA{64, 64, 64, 32}));
  // The bar starts 6 units left of the text, and 546 = 640 - 94 gives it the same margin on the
  // right, so it is centred on the screen.
  EXPECT_FLOAT_EQ(quads[0].left, 94.0f);
  EXPECT_FLOAT_EQ(quads[0].right, 546.0f);
  EXPECT_FLOAT_EQ(quads[0].top, 50.0f);
  EXPECT_EQ(quads[1].colour, (CColourRGBA{90, 90, 250, 255}));
  // The rule starts exactly where the bar ends, 2 units high, with no gap or overlap.
  EXPECT_FLOAT_EQ(quads[1].top, quads[0].bottom);
  EXPECT_FLOAT_EQ(quads[1].bottom - quads[1].top, 2.0f);
  EXPECT_EQ(Text(CColourRGBA{250, 200, 10, 255}), u"ok");
  EXPECT_EQ(Text(CColourRGBA{1, 1, 1, 255}), u"ok");  // with its shadow
}

TEST_F(FrontEndScreenDrawTest, TitleHelpAndMessageLinesTakeTheirColours) {
  DrawScreenTitle("NO_SUCH_KEY");  // the blank text: spaces only
  DrawHelpLine(nullptr);
  EXPECT_TRUE(Draws(RecordedDraw::Kind::Glyph).empty());
  ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                               {{"general.bin", textfixture::Table({{"T_KEY", u"Hi"}})}}));
  // The text table is loaded only now, so the first title above was drawn with no entry to find.
  // The directory is built before the general table is read from it.
  CTextDatabase::CreateArchiveDirectory();
  CTextDatabase::LoadGeneral();
  DrawScreenTitle("T_KEY");
  EXPECT_EQ(Text(CColourRGBA{250, 200, 10, 255}), u"Hi");
  // The helpers read the whole list, so the title's glyphs must go before the help line is
  // checked.
  ClearInterimDrawList();
  DrawHelpLine("T_KEY");
  const auto help = Draws(RecordedDraw::Kind::Glyph);
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].colour, (CColourRGBA{90, 90, 250, 255}));
  EXPECT_NE(help[0].slant, 0.0f);  // italic
  EXPECT_LT(help[0].bottom, 450.0f);
  ClearInterimDrawList();
  DrawCentredMessage("T_KEY");
  EXPECT_EQ(Text(CColourRGBA{250, 250, 250, 255}), u"Hi");
  EXPECT_EQ(Text(CColourRGBA{1, 1, 1, 255}), u"Hi");
}

// One leader to draw from x0 to x1, with the edges it should come out with. A right edge of 0
// stands for no leader at all.
struct LeaderCase {
  const char* name;
  float x0, x1;
  float left, right;  // 0, 0: nothing drawn
};

// Joins the drawing fixture to the table of cases, so that set-up runs anew for each case.
class DottedLeaderTest : public FrontEndScreenDrawTest,
                         public ::testing::WithParamInterface<LeaderCase> {};

TEST_P(DottedLeaderTest, TheLeaderSnapsToTenUnitSteps) {
  const LeaderCase& c = GetParam();
  // The dot picture is in the in-game set alone, so that set has to be loaded before a leader can
  // be drawn.
  LoadFrontEndGameTextures();
  DrawDottedLeader(c.x0, c.x1, 100.0f);
  const auto dots = Textured("Period");
  if (c.right == 0.0f) {
    EXPECT_TRUE(dots.empty());
    return;
  }
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_FLOAT_EQ(dots[0].left, c.left);
  EXPECT_FLOAT_EQ(dots[0].right, c.right);
  // The dots sit 11 units below the given y of 100 and are 4 units high.
  EXPECT_FLOAT_EQ(dots[0].top, 111.0f);
  EXPECT_FLOAT_EQ(dots[0].bottom, 115.0f);
  // The picture repeats once per 10 units, so a leader from 20 to 50 runs to 3. Edges on whole
  // steps keep the dots uncut.
  EXPECT_FLOAT_EQ(dots[0].u1, (c.right - c.left) / 10.0f);
  EXPECT_EQ(dots[0].colour, (CColourRGBA{250, 250, 250, 255}));
}

// Both ends move inwards to a multiple of 10: 13 goes up to 20 and 58 down to 50. From 41 to 49
// they would become 50 and 40, which leaves nothing to draw, and ends given backwards also draw
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DottedLeaderTest,
                         ::testing::Values(LeaderCase{"inside", 13.0f, 58.0f, 20.0f, 50.0f},
                                           LeaderCase{"on_steps", 20.0f, 60.0f, 20.0f, 60.0f},
                                           LeaderCase{"too_short", 41.0f, 49.0f, 0.0f, 0.0f},
                                           LeaderCase{"backwards", 80.0f, 20.0f, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontEndScreenDrawTest, TheBackgroundIsFourQuadrantsOverTheBackgroundScreen) {
  LoadFrontEndTitleTextures();
  CPreferences::s_record.wideDisplay = 1;
  CPreferences::s_scale2D[kScale2DX] = 0.75f;
  CurrentFrontEnd().startMenuActive = 1;
  DrawFrontEndBackground();
  // Upper left, upper right, lower left, lower right: the numbering runs clockwise, so 04 comes
  // before 03 here.
  const char* names[4] = {"Background01", "Background02", "Background04", "Background03"};
  // 853 wide scaled by 0.75, centred.
  const float half = 853.0f * 0.75f / 2.0f;
  // Half the width is 319.875, which puts the left edge at 0.125; the two halves meet at 320.
  const float lefts[4] = {320.0f - half, 320.0f, 320.0f - half, 320.0f};
  const float tops[4] = {0.0f, 0.0f, 240.0f, 240.0f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    const auto d = Textured(names[i]);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].left, lefts[i]);
    EXPECT_FLOAT_EQ(d[0].top, tops[i]);
    EXPECT_FLOAT_EQ(d[0].right - d[0].left, half);
    EXPECT_FLOAT_EQ(d[0].bottom - d[0].top, 240.0f);
  }
  int cull = 0;
  // Drawing the background has to leave this render state at 1. The variable starts at 0, so the
  // value must come from the call.
  RwGetRenderState(20, &cull);
  EXPECT_EQ(cull, 1);
}

TEST_F(FrontEndScreenDrawTest, ASaveSlotSummaryFillsItsFourCorners) {
  // The templates show how the values are printed: ~a~ takes a text, ~i~ a plain number and ~z~ a
  // number padded to two digits, as in 07m09s.
  ASSERT_TRUE(
      WriteTextArchive(root_, "AMERICAN",
                       {{"general.bin", textfixture::Table({{"FESL_TL", u"Slot~i~ ~a~"},
                                                            {"FESL_TL5", u"Auto ~a~"},
                                                            {"CHAPTER2", u"Two"},
                                                            {"FESL_TR", u"~i~d~i~h~z~m~z~s"},
                                                            {"TIME24", u"~z~:~z~"},
                                                            {"YYYYMMDD", u"~i~/~z~/~z~"},
                                                            {"FESL_BL", u"~a~"},
                                                            {"SCHOOL", u"Yard"},
                                                            {"FESL_BR", u"~a~ ~a~"}})}}));
  CTextDatabase::CreateArchiveDirectory();
  CTextDatabase::LoadGeneral();
  LoadFrontEndGameTextures();
  // The summary asks this function for the area's text key. Code 5 gives SCHOOL, which the table
  // above turns into Yard.
  SetSaveSlotAreaNames([](int32_t code) { return code == 5 ? "SCHOOL" : "INVALID"; });
  SaveSlotEntry e;
  // Chapters count from 0 in the entry and from 1 in the text keys, so 1 picks CHAPTER2.
  e.chapter = 1;
  e.areaCode = 5;
  // 26 hours are split into days and hours and shown as 1d2h.
  e.playHours = 26;
  e.playMinutes = 7;
  e.playSeconds = 9;
  e.year = 6;
  e.month = 3;
  e.day = 4;
  e.hour = 9;
  e.minute = 5;
  SaveSlotSummaryStyle style;
  style.colour = kFeYellow;
  style.shadow = true;
  DrawSaveSlotSummary(e, 2, 60.0f, 580.0f, 100.0f, style);
  std::u16string shown = Text(CColourRGBA{250, 200, 10, 255});
  // Top left, top right, bottom left, then bottom right, with spaces left out. Slot index 2 is
  // shown as 3, and the year 6 is printed without padding.
  EXPECT_EQ(shown, u"Slot3Two1d2h07m09sYard6/03/0409:05");
  EXPECT_EQ(Text(CColourRGBA{1, 1, 1, 255}), shown);
  const auto dots = Textured("Period");
  // One dotted leader for each of the two rows, 15 units apart.
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_FLOAT_EQ(dots[1].top - dots[0].top, 15.0f);
  const auto glyphs = Draws(RecordedDraw::Kind::Glyph);
  EXPECT_LE(glyphs.back().right, 580.0f);  // right-justified at the right edge

  ClearInterimDrawList();
  // Index 6 takes the automatic save's template, which has no place for a number, so the chapter's
  // name follows at once.
  DrawSaveSlotSummary(e, 6, 60.0f, 580.0f, 100.0f, style);
  shown = Text(CColourRGBA{250, 200, 10, 255});
  EXPECT_EQ(shown.substr(0, 7), u"AutoTwo");
}

}  // namespace
