/*
 * Drives the spelling lesson's rules, mostly on a bare ClassEnglish whose word lists are set by
 * hand. Words fills the lists and so the letter tiles, Enter picks tiles and submits, and the
 * tests then read the verdict flags, the time left and the letter counts. Tests that skip Start
 * set active and timeLeft themselves before calling Update. The last two tests go through the
 * factory instead, so that starting the lesson reads its words from level data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "minigames/classes/class_english.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

// Stops at the terminator or after kEnglishWordLetters letters, whichever comes first; unused
// places keep the value EnglishWord gives them.
EnglishWord W(const char16_t* text) {
  EnglishWord w;
  for (int i = 0; text[i] && i < kEnglishWordLetters; ++i) w.letters[i] = text[i];
  return w;
}

class EnglishTest : public MinigameTest {
 protected:
  // Types the word on the board and submits it.
  static void Enter(ClassEnglish& e, const char16_t* word) {
    // Each letter takes the first tile still available, so a repeated letter needs a second tile.
    // A letter with no free tile is skipped without failing, so test words must be spelled from
    // the board's letters.
    for (int k = 0; word[k]; ++k)
      for (int t = 0; t < e.tileCount; ++t)
        if (e.tiles[t].available && e.tiles[t].letter == word[k]) {
          e.cursor = t;
          // Pick moves to the enter key once the tiles run out, so the flag is cleared before each
          // pick.
          e.onEnter = false;
          e.Pick();
          break;
        }
    e.onEnter = true;  // submitting is confirming on the enter key
    e.Submit();
  }
  static void Words(ClassEnglish& e, std::vector<EnglishWord> find,
                    std::vector<EnglishWord> bad = {}) {
    e.SetWords(find.data(), int32_t(find.size()), bad.data(), int32_t(bad.size()), nullptr, 0);
  }
};

TEST_F(EnglishTest, LetterSetIsTheLongestWordAndDuplicatesAddNoTime) {
  ClassEnglish e;
  Words(e, {W(u"CAT"), W(u"ACT"), W(u"TACK")});
  EXPECT_EQ(e.tileCount, 4);
  EXPECT_EQ(e.letters, W(u"TACK"));
  e.bonusTime = 5.0f;
  e.timeLeft = 100.0f;
  Enter(e, u"CAT");
  EXPECT_TRUE(e.wasValid);
  // The first CAT adds the bonus, 100 + 5 = 105; the repeat below leaves the time there.
  EXPECT_FLOAT_EQ(e.timeLeft, 105.0f);
  EXPECT_STREQ(e.lastWord, "CAT");
  Enter(e, u"CAT");
  EXPECT_FALSE(e.wasValid);
  EXPECT_TRUE(e.wasDuplicate);
  EXPECT_FLOAT_EQ(e.timeLeft, 105.0f);
  EXPECT_EQ(e.FoundLetters(), 3);
  // Every listed word counts, found or not: 3 + 3 + 4 = 10, of which CAT makes up the 3 found.
  EXPECT_EQ(e.AllLetters(), 10);
}

TEST_F(EnglishTest, NaughtyIsJudgedBeforeFound) {
  ClassEnglish e;
  Words(e, {W(u"CAT"), W(u"TACK")}, {W(u"CAT")});
  // The penalty is larger than the time left, so 20 - 30 has to stop at 0 and not go negative.
  e.penaltyTime = 30.0f;
  e.timeLeft = 20.0f;
  Enter(e, u"CAT");
  EXPECT_TRUE(e.wasNaughty);
  EXPECT_FALSE(e.wasValid);
  EXPECT_FLOAT_EQ(e.timeLeft, 0.0f);
  EXPECT_FALSE(e.found[0]);
}

TEST_F(EnglishTest, RejectedWordLeavesTheCursorOnEnter) {
  ClassEnglish e;
  Words(e, {W(u"CAT"), W(u"TACK")});
  // KAT can be spelled from the tiles of TACK but is in neither list, so it is refused as unknown,
  // not as naughty or duplicate.
  Enter(e, u"KAT");
  EXPECT_TRUE(e.wasNotValid);
  EXPECT_TRUE(e.onEnter);
  EXPECT_EQ(e.wordLength, 0);
  for (int t = 0; t < e.tileCount; ++t) EXPECT_TRUE(e.tiles[t].available);
}

TEST_F(EnglishTest, PickingTheLastTileMovesToEnterAndUpStaysThere) {
  ClassEnglish e;
  Words(e, {W(u"AB")});
  e.cursor = 0;
  e.Pick();
  EXPECT_FALSE(e.onEnter);
  e.Pick();
  EXPECT_TRUE(e.onEnter);
  e.active = 1;
  Hold({2});
  e.Update();
  EXPECT_TRUE(e.onEnter);  // no tile is available
}

TEST_F(EnglishTest, PassRuleAtTheEndOfTime) {
  // 20 letters in all: five words of four.
  std::vector<EnglishWord> find = {W(u"ABCD"), W(u"BCDA"), W(u"CDAB"), W(u"DABC"), W(u"ADCB")};
  struct Case {
    int foundLetters;
    bool pass;
  };
  for (const Case c : {Case{13, true}, Case{12, false}}) {
    ClassEnglish e;
    Words(e, find);
    e.active = 1;
    e.timeLeft = 0.01f;
    // 13 or 12 letters: whole words plus a part of a longer pretend count.
    for (int i = 0; i < c.foundLetters / 4; ++i) e.found[i] = true;
    // For 13, three whole words give 12 and the found "A" adds 1; the unfound fourth word grows to
    // 7 letters so the total stays 4 + 4 + 4 + 7 + 1 = 20. For 12, three whole words suffice and
    // the list is left alone.
    if (c.foundLetters % 4) {
      e.words[4] = W(c.foundLetters % 4 == 1 ? u"A" : u"AB");
      e.words[3] = W(c.foundLetters % 4 == 1 ? u"ABCDEFG" : u"ABCDEF");
      e.found[4] = true;
    }
    ASSERT_EQ(e.AllLetters(), 20);
    ASSERT_EQ(e.FoundLetters(), c.foundLetters);
    e.Update();
    EXPECT_FALSE(e.active);
    // 13 of 20 is 65 percent and passes, 12 of 20 is 60 percent and fails.
    EXPECT_EQ(e.success != 0, c.pass) << c.foundLetters;
  }
}

TEST_F(EnglishTest, NoWordsEndsAtOnceWithSuccess) {
  ClassEnglish e;
  Words(e, {});
  e.active = 1;
  e.Update();
  EXPECT_FALSE(e.active);
  EXPECT_TRUE(e.success);
}

TEST_F(EnglishTest, EleventhScoreMessageIsIgnored) {
  ClassEnglish e;
  for (int i = 0; i < 11; ++i) e.AddScoreMessage(float(i), "MSG");
  EXPECT_EQ(e.scoreMessageCount, 10);
}

TEST_F(EnglishTest, TriggerRunsOnceAndZeroNever) {
  ClassEnglish e;
  // A lambda without captures can still reach a static local. The count is zeroed below because a
  // static keeps its value if the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  e.SetTrigger(60.0f, MinigameCallback{[](void*) { ++calls; }, nullptr, nullptr});
  // The time crosses 60 between the second and third steps; the fourth is still below it and must
  // not call again.
  for (float t : {61.0f, 60.5f, 59.9f, 30.0f}) {
    e.timeLeft = t;
    e.StepTimeDisplay();
  }
  EXPECT_EQ(calls, 1);
  e.SetTrigger(0.0f, MinigameCallback{[](void*) { ++calls; }, nullptr, nullptr});
  e.timeLeft = 0.0f;
  e.StepTimeDisplay();
  EXPECT_EQ(calls, 1);
}

TEST_F(EnglishTest, StartReadsTheLevelsWordsAndOpensItsInstructions) {
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
  StartCurrentMinigame();
  auto* e = static_cast<ClassEnglish*>(GetCurrentMinigame());
  EXPECT_EQ(e->wordCount, 3);
  EXPECT_EQ(e->badWordCount, 1);
  EXPECT_EQ(e->shortWordCount, 0);  // its count is no number
  EXPECT_EQ(e->letters, W(u"TACK"));
  EXPECT_TRUE(e->dialog.open);
  EXPECT_EQ(e->dialog.style, 2);
  EXPECT_FLOAT_EQ(e->timeLeft, 180.0f);
  DestroyCurrentMinigame(false);
}

TEST_F(EnglishTest, OversizedListsAreClampedWithALogLine) {
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
  auto* e = static_cast<ClassEnglish*>(GetCurrentMinigame());
  // The level is chosen between creation and start because Start is what reads the word lists.
  e->level = 1;
  plat::ClearLog();
  StartCurrentMinigame();
  EXPECT_EQ(e->wordCount, kEnglishMaxWords);
  EXPECT_EQ(e->tileCount, kEnglishWordLetters);
  int lines = 0;
  for (const std::string& l : plat::RecentLogLines())
    lines += l.find("english") != std::string::npos;
  // Both the word count and the tile count hit their limits, hence at least two lines.
  EXPECT_GE(lines, 2);
  DestroyCurrentMinigame(false);
}

}  // namespace
