/*
 * Checks the general-purpose HUD counter in its forms: plain numbers, a text with numbers, a meter
 * bar and a rolling number. Tests set the values, call Render and read back what it last produced,
 * from the text and meter fill kept in the counter or from the recorded glyph draws. The current
 * value and the shown one are separate, and in roll mode Render moves the second towards the first
 * over several frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "hud/hud_generic_counter.h"
#include "services/minigame_service.h"
#include "tests/support/scoped_service.h"
#include "tests/hud/hud_fixture.h"

namespace {

class GenericCounterTest : public hudfixture::HudTest {
 protected:
  HUDGenericCounter counter;
  std::u16string Shown() { return std::u16string(counter.lastText); }
};

TEST_F(GenericCounterTest, IncrementNeverPassesTheMaximumButSetCurrentCan) {
  counter.SetMax(5);
  counter.SetCurrent(3);
  counter.IncrementCurrent(4);
  // 3 + 4 = 7 is held at the maximum of 5, while the shown number stays at 3.
  EXPECT_EQ(counter.current, 5);
  EXPECT_EQ(counter.shownCurrent, 3);
  // Adding this to 5 would pass the int range, and signed overflow is undefined, so the bound has
  // to be applied without forming the sum.
  counter.IncrementCurrent(2147483647);
  EXPECT_EQ(counter.current, 5) << "no overflow past the int range";
  counter.SetCurrent(9);
  EXPECT_EQ(counter.current, 9);
}

TEST_F(GenericCounterTest, PlainModeShowsCurrentAndMaximumOrCurrentAlone) {
  counter.SetMax(12);
  counter.SetCurrent(4);
  counter.Render();
  EXPECT_EQ(Shown(), u"4/12");
  counter.showMaximum = false;
  counter.Render();
  EXPECT_EQ(Shown(), u"4");
}

TEST_F(GenericCounterTest, ATextKeyCarriesBothNumbers) {
  counter.SetText("COUNT");
  counter.SetCurrent(7);
  counter.Render();
  EXPECT_EQ(Shown(), u"N7");
  counter.ClearText();
  // With the key gone the plain form returns, here with the default maximum of 10.
  counter.Render();
  EXPECT_EQ(Shown(), u"7/10");
}

TEST_F(GenericCounterTest, TheMeterChangesColourAsItFills) {
  struct Row {
    int32_t current, maximum;
    uint8_t g;
  };
  // A maximum of 0 gives the first colour without a division, even when current is 5. The others
  // change by share: 1/9 is low, 4/9 is in the middle, and 7/9 and 9/9 share the last colour.
  const Row rows[] = {{0, 0, 235}, {5, 0, 235}, {1, 9, 235}, {4, 9, 128}, {7, 9, 40}, {9, 9, 40}};
  for (const Row& r : rows)
    EXPECT_EQ(HUDGenericCounter::MeterColour(r.current, r.maximum).g, r.g)
        << r.current << "/" << r.maximum;
  counter.meterMode = true;
  counter.SetMax(0);
  counter.Render();
  EXPECT_EQ(counter.lastMeterFill, 0.0f) << "an empty bar in yellow";
}

TEST_F(GenericCounterTest, ARollSettlesOnTheNewValueAfterAboutHalfASecond) {
  counter.EnableRoll(true, "COUNT", nullptr, 0.0f);
  counter.SetCurrent(9);
  counter.Render();
  // Setting the shown value by hand makes the roll start at exactly 9.
  counter.shownCurrent = 9;
  counter.SetCurrent(15);
  int frames = 0;
  // The limit of 200 frames ends the loop if the roll never settles. At 20 ms a frame the bounds
  // below allow from 220 to 1180 ms.
  while (counter.shownCurrent != 15 && frames < 200) {
    CFrameTimer::m_gameTimeMs += 20;
    counter.Render();
    ++frames;
  }
  EXPECT_EQ(counter.shownCurrent, 15);
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 60);
  counter.Render();
  EXPECT_EQ(Shown(), u"N15");
}

TEST_F(GenericCounterTest, ResetPutsTheDefaultsBack) {
  counter.SetVisible(true);
  counter.SetText("COUNT");
  counter.meterMode = true;
  counter.textColour = {1, 2, 3, 4};
  counter.SetMax(3);
  counter.Reset();
  EXPECT_FALSE(counter.IsVisible());
  EXPECT_EQ(counter.maximum, 10);
  EXPECT_EQ(counter.textKey[0], 0);
  EXPECT_FALSE(counter.meterMode);
  EXPECT_EQ(counter.textColour, (CColourRGBA{235, 235, 235, 255}));
  EXPECT_TRUE(counter.showMaximum);
}

TEST_F(GenericCounterTest, BadArgumentsAreRefusedSafely) {
  counter.SetText(nullptr);
  EXPECT_EQ(counter.textKey[0], 0);
  counter.SetText(std::string(200, 'K').c_str());
  // A long key is cut to 63 characters plus the terminator.
  EXPECT_EQ(std::string(counter.textKey).size(), 63u);
  counter.SetIcon(nullptr);
  counter.SetIcon("NoSuchTexture");
  EXPECT_EQ(counter.icon, nullptr);
  counter.EnableRoll(true, nullptr, "NO_SUCH_KEY", 1e30f);
  counter.SetCurrent(3);
  // Nothing is compared here; drawing with the unusable roll settings just has to come through.
  counter.Render();
}

}  // namespace

namespace {

struct PanelGame : MinigameService {
  bool MinigameRunning() override { return true; }
  bool MinigameShowsOwnPanel() override { return true; }
};

TEST_F(GenericCounterTest, InSpanishTheTextRisesOverAMinigamesOwnPanel) {
  counter.SetText("COUNT");
  counter.SetCurrent(7);
  // Gives the top of the first glyph after a fresh draw. The list is cleared first so that glyphs
  // of an earlier call are not measured, and 0 means that none were drawn.
  const auto firstTop = [&] {
    ClearInterimDrawList();
    counter.Render();
    CTextFont::DrawQueuedText();
    const std::vector<RecordedDraw> glyphs = Glyphs();
    return glyphs.empty() ? 0.0f : glyphs.front().top;
  };
  const float plain = firstTop();
  ASSERT_GT(plain, 0.0f);
  PanelGame game;
  ScopedService<MinigameService> guard{&game};
  EXPECT_FLOAT_EQ(firstTop(), plain) << "only in Spanish";
  CPreferences::s_record.textLanguage = kLanguageSpanish;
  // A smaller top is higher on the screen, so the text moves up by 30.
  EXPECT_FLOAT_EQ(firstTop(), plain - 30.0f);
}

}  // namespace
