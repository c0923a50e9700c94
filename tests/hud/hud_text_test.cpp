/*
 * Checks the texts the HUD prints: the board of numbered lines, the timed big and small script
 * texts, the generic text lines, and the subtitles and prompts. Each test posts a text, sets the
 * clock, draws the HUD and reads back the recorded glyphs. A board line lasts for one draw, so the
 * timed texts post theirs again in each frame until their time is past. The recorded glyphs pile
 * up over several draws until ClearInterimDrawList, which is why it comes before a fresh check.
 * The fixture's clock stands at 10000 ms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/core/frame_timer.h"
#include "frontend/front_end.h"
#include "frontend/message_lines.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_provider.h"
#include "hud/hud_script_text.h"
#include "hud/hud_text.h"
#include "services/minigame_service.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scoped_service.h"

namespace {

using hudfixture::HudTest;

class HudTextTest : public HudTest {
 protected:
  HUDText* Board() { return HUDManager::Get<HUDText>(kHudText); }
};

TEST_F(HudTextTest, TheFirstKeyPostedToALineInAFrameIsPrinted) {
  Board()->SetLine(4, "HELLO");
  Board()->SetLine(4, "OTHER");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"Hi");
  EXPECT_FLOAT_EQ(Glyphs()[0].left, 60.0f);
  EXPECT_FLOAT_EQ(Glyphs()[0].top, hudfixture::StyleY(4));
  EXPECT_EQ(Glyphs()[0].colour, hudfixture::StyleColour(4));
  // Not posted again: nothing the next frame.
  ClearInterimDrawList();
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
}

TEST_F(HudTextTest, ArgumentsCountOnlyBeforeTheKeyAndOnlyThree) {
  Board()->AddNumberArg(5, 7.0f);
  Board()->AddNumberArg(5, 8.0f);
  Board()->AddNumberArg(5, 9.0f);
  // A fourth argument is dropped, and so is one added after the key. COUNT has room for a single
  // number, so only the first, 7, is printed.
  Board()->AddNumberArg(5, 6.0f);
  EXPECT_EQ(Board()->Line(5).argCount, 3);
  Board()->SetLine(5, "COUNT");
  Board()->AddNumberArg(5, 1.0f);
  EXPECT_EQ(Board()->Line(5).argCount, 3);
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"N7");
}

TEST_F(HudTextTest, AWideStringArgumentPrintsRedOnceThenTheStyleColourComesBack) {
  Board()->AddStringArg(6, u"Bo");
  Board()->SetLine(6, "NAME");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"<Bo>");
  // Glyph 0 is the opening bracket from the key's own text, so the red covers the whole line and
  // not just the argument.
  EXPECT_EQ(Glyphs()[0].colour, (CColourRGBA{160, 48, 48, 255}));
  ClearInterimDrawList();
  // A key argument is looked up, so WORD prints as ok, where a string argument prints its
  // characters as given. The red of the frame before does not carry over.
  Board()->AddKeyArg(6, "WORD");
  Board()->SetLine(6, "NAME");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"<ok>");
  EXPECT_EQ(Glyphs()[0].colour, hudfixture::StyleColour(6));
}

TEST_F(HudTextTest, LineZeroSitsOnTheSubtitleBaseline) {
  Board()->SetLine(0, "HELLO");
  HUDManager::Draw();
  ASSERT_EQ(Drawn(), u"Hi");
  // The extent is measured in the current style, so style 0 has to be applied first. The text is
  // placed by its bottom edge: the top is 430 less the height.
  CTextFont::ApplyStyle(*CTextFont::GetFixedStyle(0));
  const TextBox box = CTextFont::GetStringExtent(20.0f, hudfixture::StyleY(0), u"Hi");
  EXPECT_FLOAT_EQ(Glyphs()[0].top, 430.0f - (box.bottom - box.top));
  // The struggle button hides it.
  ClearInterimDrawList();
  HUDManager::GetComponent(kHudStruggleButton)->SetVisible(true);
  Board()->SetLine(0, "HELLO");
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
}

TEST_F(HudTextTest, ACompletionMessageHoldsLinesOneAndThree) {
  struct ShowingCompletion : MinigameService {
    bool ShowingCompletionMessage() override { return true; }
  } minigames;
  ScopedService<MinigameService> guard{&minigames};
  Board()->SetLine(1, "HELLO");
  Board()->SetLine(3, "TALK");
  Board()->SetLine(2, "WORD");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"ok");
}

TEST_F(HudTextTest, ABigTextShowsForItsSecondsOnLineOne) {
  // The number goes in before the print. Added afterwards, it would clear the text and start a new
  // one.
  HUDManager::AddBigScriptTextNumber(4.0f);
  PrintBigScriptText("COUNT", 2.0f);
  EXPECT_TRUE(HUDManager::IsBigScriptTextShowing());
  HUDManager::Draw();
  // Line 1 prints with a drop shadow under the text.
  EXPECT_EQ(Drawn(), u"N4N4");
  EXPECT_EQ(DrawnIn(hudfixture::StyleColour(1)), u"N4");
  EXPECT_FLOAT_EQ(Glyphs().back().top, hudfixture::StyleY(1));
  // Two seconds from 10000 end at 12000, so this is the first millisecond past the text. IsShowing
  // goes by the clock, the visible flag by the next draw.
  CFrameTimer::m_gameTimeMs = 12001;
  EXPECT_FALSE(HUDManager::IsBigScriptTextShowing());
  // Still marked visible until its next render hides and clears it.
  EXPECT_TRUE(HUDManager::GetComponent(kHudBigScriptText)->IsVisible());
  ClearInterimDrawList();
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
  EXPECT_FALSE(HUDManager::GetComponent(kHudBigScriptText)->IsVisible());
}

TEST_F(HudTextTest, AnAddAfterAPrintStartsOver) {
  PrintBigScriptText("HELLO", 2.0f);
  CFrameTimer::m_gameTimeMs = 11000;
  // An argument added after a print belongs to the next text, so the one on screen is hidden, its
  // key emptied and the count begun again at 1.
  HUDManager::AddBigScriptTextNumber(5.0f);
  const auto* big = HUDManager::Get<HUDScriptText>(kHudBigScriptText);
  EXPECT_FALSE(big->IsVisible());
  EXPECT_STREQ(big->GetKey(), "");
  EXPECT_EQ(big->GetArgCount(), 1);
  // One argument is already in, so the third of these would be the fourth and is dropped.
  for (int i = 0; i < 3; ++i) HUDManager::AddBigScriptTextNumber(float(i));
  EXPECT_EQ(big->GetArgCount(), 3);
}

TEST_F(HudTextTest, ZeroSecondsShowNothing) {
  PrintSmallScriptText("HELLO", 0.0f);
  // With zero seconds the end is the moment of printing, so one millisecond later the first draw
  // hides the text without printing it.
  CFrameTimer::m_gameTimeMs += 1;
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
  EXPECT_FALSE(HUDManager::GetComponent(kHudSmallScriptText)->IsVisible());
}

TEST_F(HudTextTest, BigAndSmallTextsKeepTheirOwnLines) {
  PrintBigScriptText("HELLO", 2.0f);
  HUDManager::AddSmallScriptTextString(u"Al");
  PrintSmallScriptText("NAME", 2.0f);
  HUDManager::Draw();
  // The small text draws first in the order, on line 0; the big one on 1.
  EXPECT_EQ(Drawn(), u"<Al>HiHi");
  // Someone else took line 1 this frame: the big text waits.
  ClearInterimDrawList();
  Board()->SetLine(1, "WORD");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"<Al>okok");
}

// The collectibles' message carries its two counts even over a text still shown;
// the story tracks' line is the small text alone.
TEST_F(HudTextTest, TheServicesSmallTextsCarryTheirCounts) {
  HudProvider provider;
  const auto* small = HUDManager::Get<HUDScriptText>(kHudSmallScriptText);
  // The second round prints over a text still shown. If the old counts were kept, there would be
  // more than two arguments.
  for (int round = 0; round < 2; ++round) {
    provider.PrintSmallScriptText("GNOMES", 2.0f, 3, 7);
    EXPECT_STREQ(small->GetKey(), "GNOMES");
    EXPECT_EQ(small->GetArgCount(), 2);
    EXPECT_TRUE(small->IsShowing());
  }
  // The two counts of GNOMES must not reach this text, so its argument count is 0.
  provider.ShowScriptTextLine("LINE", 1.0f);
  EXPECT_STREQ(small->GetKey(), "LINE");
  EXPECT_EQ(small->GetArgCount(), 0);
  EXPECT_TRUE(small->IsShowing());
}

class GenericTextTest : public HudTest {
 protected:
  HUDGenericText* G() { return HUDManager::Get<HUDGenericText>(kHudGenericText); }
};

TEST_F(GenericTextTest, AnyDurationGivesAnExpiryInRange) {
  CFrameTimer::m_gameTimeMs = 1000;
  // The expiry is the clock plus the seconds in milliseconds, held within int32: 1000 + 5000 =
  // 6000, while 1e7 seconds are 1e10 ms and stop at the maximum. A NaN counts as no time at all
  // and gives 1000.
  struct Case {
    float seconds;
    int32_t expiry;
  } cases[] = {
      {5.0f, 6000},
      {1e7f, INT32_MAX},
      {-1e10f, INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 1000},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
  };
  for (const Case& c : cases) {
    G()->Reset();
    ASSERT_EQ(G()->AddText(u"a", c.seconds, -1), 0);
    EXPECT_EQ(G()->Line(0).expiry, c.expiry) << c.seconds;
  }
  CFrameTimer::m_gameTimeMs = 0;
}

TEST_F(GenericTextTest, FiveLinesAtMostAndAFreedLineIsTakenAgainInPlace) {
  G()->SetVisible(true);
  G()->lineSpacing = 30;
  const char16_t* texts[5] = {u"a", u"b", u"c", u"d", u"e"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(G()->AddText(texts[i], 5.0f, -1), i);
  EXPECT_EQ(G()->AddText(u"f", 5.0f, -1), -1);
  G()->ClearLine(1);
  G()->ClearLine(9);
  EXPECT_EQ(G()->AddText(u"x", 5.0f, -1), 1);
  HUDManager::Draw();
  const CColourRGBA red{160, 48, 48, 255};
  EXPECT_EQ(DrawnIn(red), u"axcde");
  std::vector<float> tops;
  for (const RecordedDraw& d : Glyphs())
    if (d.colour == red) tops.push_back(d.top);
  EXPECT_FLOAT_EQ(tops[1] - tops[0], 30.0f);
}

TEST_F(GenericTextTest, ATextOfNoSecondsDrawsOnceThenGoes) {
  G()->SetVisible(true);
  EXPECT_EQ(G()->AddText(u"z", 0.0f, -1), 0);
  HUDManager::Draw();
  const CColourRGBA red{160, 48, 48, 255};
  EXPECT_EQ(DrawnIn(red), u"z");
  CFrameTimer::m_gameTimeMs += 1;
  HUDManager::Draw();
  // The list was not cleared, so the second z is from this draw: a line past its time is printed
  // once more in the frame that frees it, and the next draw is empty.
  EXPECT_EQ(DrawnIn(red), u"zz");
  ClearInterimDrawList();
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
  // A custom style answers -1 even when it takes a line.
  EXPECT_EQ(G()->AddText(u"q", 1.0f, 2), -1);
  EXPECT_EQ(G()->Line(0).style, 2);
}

class MessageLinesTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // Set after the base SetUp, so nothing done there to the preferences can undo it.
    CPreferences::s_record.subtitles = 1;
  }
};

TEST_F(MessageLinesTest, ASubtitleShowsForItsDurationThenClears) {
  CMessageLines::SetLine("HELLO", 2000, 0);
  // The last millisecond counts: posted at 10000 for 2000, the line still shows at 12000 and is
  // gone at 12001.
  for (uint32_t t : {10000u, 11000u, 12000u}) {
    CFrameTimer::m_gameTimeMs = t;
    ClearInterimDrawList();
    HUDManager::Draw();
    EXPECT_EQ(Drawn(), u"Hi") << t;
  }
  CFrameTimer::m_gameTimeMs = 12001;
  ClearInterimDrawList();
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
  EXPECT_FALSE(CMessageLines::IsShowing());
}

TEST_F(MessageLinesTest, SubtitlesOffPostNothingButStillExpire) {
  CPreferences::s_record.subtitles = 0;
  CMessageLines::SetLine("HELLO", 2000, 0);
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
  // The expiry runs in the draw even when nothing is printed, so a hidden subtitle does not stay
  // behind as showing.
  CFrameTimer::m_gameTimeMs = 12001;
  HUDManager::Draw();
  EXPECT_FALSE(CMessageLines::IsShowing());
  // With the speech volume at 0 they show whatever the option says.
  CPreferences::s_record.volumeCategories0And2 = 0;
  CMessageLines::SetLine("HELLO", 2000, 0);
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"Hi");
}

TEST_F(MessageLinesTest, ASecondLineReplacesTheFirstAndRestartsTheTime) {
  CMessageLines::SetLine("HELLO", 2000, 0);
  CFrameTimer::m_gameTimeMs = 11500;
  CMessageLines::SetLine("WORD", 2000, 0);
  // The first line would have ended at 12000. The second, posted at 11500, runs to 13500 and so is
  // still up here.
  CFrameTimer::m_gameTimeMs = 13000;
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"ok");
  // Keys are cut to 127 characters.
  const std::string longKey(200, 'K');
  CMessageLines::SetLine(longKey.c_str(), 10, 0);
  EXPECT_EQ(std::string(CMessageLines::Line().key).size(), 127u);
}

TEST_F(MessageLinesTest, PromptsWaitWhileAMenuIsUp) {
  // A non-zero menu[2] holds the prompts back. It is set before the prompt is posted and cleared
  // before the next one.
  CurrentFrontEnd().menu[2] = 1;
  ShowHudPromptText("TALK");
  HUDManager::Draw();
  EXPECT_TRUE(Glyphs().empty());
  CurrentFrontEnd().menu[2] = 0;
  ShowHudPromptSecondText("TALK");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"Talk");
  EXPECT_FLOAT_EQ(Glyphs()[0].top, hudfixture::StyleY(6));
}

}  // namespace
