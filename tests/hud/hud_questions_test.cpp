// The HUD's answers to the save manager's and the missions' questions, and
// its text formatting: a question nobody answers takes its default after a
// while, so a run with no one at the pads never waits for ever.
#include <gtest/gtest.h>

#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/font.h"
#include "frontend/question_dialog.h"
#include "hud/hud_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"

namespace {

class HudQuestionsTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    CFrameTimer::Initialise();
  }
  void TearDown() override {
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  ScopedProvider<HudService, HudProvider> hud;
};

TEST_F(HudQuestionsTest, AnUnansweredSaveQuestionIsConfirmedAfterItsTime) {
  HudService& h = svc::Hud();
  EXPECT_FALSE(h.MenuUpPressed());
  EXPECT_FALSE(h.MenuDownPressed());
  int steps = 1;
  while (!h.MenuConfirmPressed() && steps < 10 * kQuestionTimeoutFrames) ++steps;
  EXPECT_EQ(steps, kQuestionTimeoutFrames);
  // The next question waits its own time again.
  EXPECT_FALSE(h.MenuConfirmPressed());
  h.ShowSaveQuestion("RETRY_Q", true, "the card is full", "MC_CONFIRM");
  h.ShowSaveMessageBox("FESZ_WR", nullptr);
  h.ClearSaveScreen();
}

TEST_F(HudQuestionsTest, TheMissionsQuestionPausesAndTimesOutToStay) {
  HudService& h = svc::Hud();
  const auto* slot = reinterpret_cast<const CMissionSlot*>(&h);
  const auto* other = reinterpret_cast<const CMissionSlot*>(&slot);
  h.OpenQuestion(slot, "EXIT_MISSION", "EXIT_BUTTONS");
  EXPECT_TRUE(h.QuestionOnScreen(slot));
  EXPECT_FALSE(h.QuestionOnScreen(other));
  EXPECT_TRUE(h.PausedForQuestion());
  EXPECT_EQ(CFrameTimer::m_userPause, 1);
  EXPECT_EQ(h.QuestionAnswer(other), kQuestionNoAnswer);
  int32_t answer = kQuestionNoAnswer;
  int steps = 0;
  while (answer == kQuestionNoAnswer && steps < 2 * kQuestionTimeoutFrames) {
    answer = h.QuestionAnswer(slot);
    ++steps;
  }
  EXPECT_EQ(answer, kQuestionLower) << "nobody answered: the mission goes on";
  EXPECT_EQ(steps, kQuestionTimeoutFrames);
  EXPECT_FALSE(h.QuestionOnScreen(slot));
  EXPECT_FALSE(h.PausedForQuestion());
  EXPECT_EQ(CFrameTimer::m_userPause, 0);
  EXPECT_EQ(TheQuestionDialog().timedOut, 1u);
  // The owner that asked collects the answer once more after the close.
  EXPECT_EQ(h.QuestionAnswer(slot), kQuestionLower);
  EXPECT_EQ(h.QuestionAnswer(slot), kQuestionNoAnswer);
  h.CloseQuestion(slot);
}

TEST_F(HudQuestionsTest, AOneButtonBoxTimesOutToItsOnlyAnswer) {
  CQuestionDialog& dialog = TheQuestionDialog();
  dialog.Open(2, "MGCE_INFO", "CLASS_CONTINUE", 7, -1);
  EXPECT_EQ(dialog.selection, kQuestionUpper);
  int32_t answer = kQuestionNoAnswer;
  for (int i = 0; i < kQuestionTimeoutFrames && answer == kQuestionNoAnswer; ++i)
    answer = dialog.Update();
  EXPECT_EQ(answer, kQuestionUpper);
}

TEST_F(HudQuestionsTest, FormattingExpandsTheKeysTextAndRefusesAMissingKey) {
  ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                               {{"general.bin", textfixture::Table({{"STAT_INT", u"~i~"},
                                                                    {"STAT_RATIO", u"~i~ of ~i~"},
                                                                    {"NAME", u"Pete"},
                                                                    {"HELLO", u"Hi ~a~"}})}}));
  CPreferences::s_record.textLanguage = kLanguageEnglishUS;
  CTextDatabase::CreateArchiveDirectory();
  HudService& h = svc::Hud();
  char out[32];
  h.PushTextParamInt(7);
  h.PushTextParamInt(12);
  ASSERT_TRUE(h.FormatText("STAT_RATIO", out, sizeof out));
  EXPECT_STREQ(out, "7 of 12");
  h.PushTextParamKey("NAME");
  ASSERT_TRUE(h.FormatText("HELLO", out, sizeof out));
  EXPECT_STREQ(out, "Hi Pete");
  // The reminder shows the last text again with its parameters.
  h.RepushTextParams();
  ASSERT_TRUE(h.FormatText("HELLO", out, sizeof out));
  EXPECT_STREQ(out, "Hi Pete");
  EXPECT_FALSE(h.FormatText("NO_SUCH_KEY", out, sizeof out));
  // A short buffer keeps what fits.
  h.PushTextParamInt(123456);
  char small[4];
  ASSERT_TRUE(h.FormatText("STAT_INT", small, sizeof small));
  EXPECT_STREQ(small, "123");
  // The save manager's messages: formatted when the key is known, the key itself when not.
  h.FormatSaveMessage("HELLO", "NAME", 0, out, sizeof out);
  EXPECT_STREQ(out, "Hi Pete");
  h.FormatSaveMessage("ERR_UNKNOWN", nullptr, 0, out, sizeof out);
  EXPECT_STREQ(out, "ERR_UNKNOWN");
}

TEST_F(HudQuestionsTest, FormattedTextsPushAsArgumentsAndAMissingKeyDropsItsArguments) {
  ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                               {{"general.bin", textfixture::Table({{"UNITS", u"~i~ units"},
                                                                    {"PRICE", u"$~i~"},
                                                                    {"UNITPRICE", u"~a~ for ~a~"},
                                                                    {"STAT_INT", u"~i~"}})}}));
  CPreferences::s_record.textLanguage = kLanguageEnglishUS;
  CTextDatabase::CreateArchiveDirectory();
  HudService& h = svc::Hud();
  char units[32], price[32], out[64];
  h.PushTextParamInt(2);
  ASSERT_TRUE(h.FormatText("UNITS", units, sizeof units));
  h.PushTextParamInt(5);
  ASSERT_TRUE(h.FormatText("PRICE", price, sizeof price));
  h.PushTextParamText(units);
  h.PushTextParamText(price);
  ASSERT_TRUE(h.FormatText("UNITPRICE", out, sizeof out));
  EXPECT_STREQ(out, "2 units for $5");
  // A number pushed for a key the tables lack does not reach the next text.
  h.PushTextParamInt(9);
  EXPECT_FALSE(h.FormatText("NO_SUCH_KEY", out, sizeof out));
  h.PushTextParamInt(4);
  ASSERT_TRUE(h.FormatText("STAT_INT", out, sizeof out));
  EXPECT_STREQ(out, "4");
  h.PushTextParamText(nullptr);
  ASSERT_TRUE(h.FormatText("UNITPRICE", out, sizeof out));
  EXPECT_STREQ(out, " for ");
}

// The cheat message: printed once a frame while it shows, nothing for no text.
TEST_F(HudQuestionsTest, APresetPositionPrintsTheTextAndNoTextNothing) {
  CTextFont::ResetForFrame();
  svc::Hud().PrintAtPresetPosition(nullptr);
  svc::Hud().PrintAtPresetPosition(u"");
  EXPECT_EQ(CTextFont::StringsPrintedThisFrame(), 0u);
  svc::Hud().PrintAtPresetPosition(u"Cheat activated");
  EXPECT_EQ(CTextFont::StringsPrintedThisFrame(), 1u);
  CTextFont::ResetForFrame();
}

}  // namespace
