/*
 * Checks the race display of HUDRacing: its clock and split texts, the lap and position columns,
 * the short flashes and the layout of its record. A fake minigame service hands out a RaceStanding
 * that the tests edit. Render combines it with the game time and leaves what it showed in
 * hud.shown, which is inspected in place of pixels. StartTimer, SetLapTime and ShowSplit stamp the
 * current game time, so At comes before them wherever a time matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/binary_table.h"
#include "hud/hud_money.h"
#include "hud/hud_racing.h"
#include "services/minigame_service.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

struct RaceOn : MinigameService {
  RaceStanding standing;
  // The default kind makes Render take up the standing; a test sets another number to play a
  // different minigame.
  int32_t kind = HUDRacing::kRaceMinigameKind;
  bool MinigameActive() override { return true; }
  int32_t CurrentMinigameKind() override { return kind; }
  bool GetRaceStanding(RaceStanding& out) override {
    out = standing;
    return true;
  }
};

class RacingTest : public hudfixture::HudTest {
 protected:
  HUDRacing hud;
  RaceOn race;
  // Set once the fixture's state reset has registered the game's providers.
  std::optional<ScopedService<MinigameService>> guard;
  void BeforeInitialise() override { guard.emplace(&race); }
  // Late enough that the money counter's roll is over.
  void At(uint32_t ms) { CFrameTimer::m_gameTimeMs = 1000000 + ms; }
};

TEST(RacingClock, ElapsedTimeSplitsIntoMinutesSecondsAndHundredths) {
  struct Row {
    uint32_t ms;
    int32_t m, s, h;
  };
  // Hundredths are cut, not rounded: 61234 ms is 1 min 1 s and 234 ms, shown as 23, and 59999
  // stays at 59.99. There is no hours part, so an hour reads as 60 minutes.
  for (const Row& r :
       {Row{61234, 1, 1, 23}, Row{0, 0, 0, 0}, Row{59999, 0, 59, 99}, Row{3600000, 60, 0, 0}}) {
    const HUDRacing::Clock c = HUDRacing::SplitClock(r.ms);
    EXPECT_EQ(c.minutes, r.m) << r.ms;
    EXPECT_EQ(c.seconds, r.s) << r.ms;
    EXPECT_EQ(c.hundredths, r.h) << r.ms;
  }
}

TEST(RacingClock, ASplitOfZeroCarriesThePlusSign) {
  char out[32];
  HUDRacing::FormatSplit(0, out, sizeof out);
  EXPECT_STREQ(out, "+0.00");
  HUDRacing::FormatSplit(1234, out, sizeof out);
  EXPECT_STREQ(out, "+1.23");
  HUDRacing::FormatSplit(-2500, out, sizeof out);
  EXPECT_STREQ(out, "-2.50");
}

TEST_F(RacingTest, ASecondSplitWithinTenSecondsIsIgnoredAndTheFirstShowsForOneSecond) {
  At(20000);
  hud.StartTimer();
  hud.ShowSplit(800);
  At(25000);
  hud.ShowSplit(-300);
  EXPECT_EQ(hud.split, 800);
  // At counts from 1000000, so this is still the stamp of the first split; the one five seconds
  // later changed neither value nor time.
  EXPECT_EQ(hud.splitTime, 1020000u);
  At(20999);
  hud.Render();
  EXPECT_TRUE(hud.shown.splitFlash);
  // The flash covers 0 to 999 ms after the stamp and is off at exactly 1000.
  At(21000);
  hud.Render();
  EXPECT_FALSE(hud.shown.splitFlash);
  // 10001 ms after the accepted split, so a new one is taken again.
  At(30001);
  hud.ShowSplit(-300);
  EXPECT_EQ(hud.split, -300);
}

TEST_F(RacingTest, WithoutATimerTheColumnsShowTheirIdleTextsEvenDuringARace) {
  race.standing.laps = 3;
  hud.StartTimer();
  // ClearResults takes away the timer just started, which turns the columns off although the
  // service still reports a race of three laps.
  hud.ClearResults();
  hud.Render();
  EXPECT_FALSE(hud.shown.columns);
  EXPECT_FALSE(hud.shown.racing);
  EXPECT_EQ(hud.shown.textColour, (CColourRGBA{96, 96, 96, 255}));
}

TEST_F(RacingTest, TheLapNeverPassesTheLapCountAndTheClockStopsAtTheFinish) {
  // Three laps, four racers, current lap 5 and position 2, with the finish flags off. The lap is
  // held at 3 when shown.
  race.standing = {3, 4, 5, 2, false, false, false};
  At(10000);
  hud.StartTimer();
  At(15000);
  hud.Render();
  EXPECT_EQ(hud.shown.lap, 3);
  EXPECT_EQ(hud.shown.position, 2);
  EXPECT_EQ(hud.shown.racers, 4);
  EXPECT_EQ(hud.elapsed, 5000u);
  EXPECT_EQ(hud.shown.textColour, (CColourRGBA{235, 235, 128, 255}));
  race.standing.playerFinished = true;
  At(17000);
  hud.Render();
  EXPECT_EQ(hud.elapsed, 5000u) << "the shown time stands still";
  race.standing.playerFinished = false;
  // Another racer's finish stops the clock just while this flag is set. With it cleared the time
  // jumps from 5000 to 7000, since it is worked out from the start time and not added up frame by
  // frame.
  race.standing.stopOnFirstFinish = true;
  race.standing.anyFinished = true;
  hud.Render();
  EXPECT_EQ(hud.elapsed, 5000u);
  race.standing.stopOnFirstFinish = false;
  hud.Render();
  EXPECT_EQ(hud.elapsed, 7000u);
}

TEST_F(RacingTest, AnotherMinigameLeavesTheRaceValuesAlone) {
  // With a kind other than the race's, the standing is ignored and elapsed stays at 0 although two
  // seconds have passed.
  race.kind = 8;
  race.standing = {3, 4, 0, 1, false, false, false};
  At(10000);
  hud.StartTimer();
  At(12000);
  hud.Render();
  EXPECT_FALSE(hud.shown.racing);
  EXPECT_EQ(hud.elapsed, 0u);
}

TEST_F(RacingTest, TheLapTimeFlashesForTwoAndAHalfSeconds) {
  At(5000);
  hud.SetLapTime(42000);
  At(7499);
  hud.Render();
  EXPECT_TRUE(hud.shown.lapFlash);
  At(7500);
  hud.Render();
  EXPECT_FALSE(hud.shown.lapFlash);
}

TEST_F(RacingTest, NothingIsDrawnWhileTheMoneyCounterShows) {
  At(0);
  HUDMoney* money = HUDManager::Get<HUDMoney>(kHudMoney);
  money->forced = true;
  hud.Render();
  // An untouched default colour shows that Render stopped before filling in the shown values.
  EXPECT_EQ(hud.shown.textColour, CColourRGBA{});
  money->forced = false;
  hud.Render();
  EXPECT_EQ(hud.shown.textColour, (CColourRGBA{96, 96, 96, 255}));
}

TEST_F(RacingTest, ResetClearsTheRace) {
  At(9000);
  hud.StartTimer();
  hud.SetLapTime(3);
  hud.Reset();
  EXPECT_EQ(hud.startTime, 0u);
  EXPECT_EQ(hud.lapTime, 0u);
  EXPECT_EQ(hud.lapTimeStamp, 0u);
}

TEST(RacingRecord, TheWriterLaysTheFieldsWhereTheReaderTakesThem) {
  RacingRecordSpec spec;
  spec.points[0][0] = -110, spec.points[0][1] = 25;
  spec.points[2][0] = 110;
  spec.rect[0] = 1, spec.rect[1] = 2, spec.rect[2] = 300, spec.rect[3] = 40;
  // Coordinates are 16-bit, low byte first: -110 is 0xFF92, stored as 92 FF, and 300 is 0x012C,
  // stored as 2C 01. The anchor names take eight bytes apiece, padded with zeros.
  const std::vector<uint8_t> want = {
      235,  235,  128,  255,  96,   96,   96,   255,   // the two colours
      0x92, 0xFF, 0x19, 0x00, 0x00, 0x00, 0x00, 0x00,  // (-110, 25), (0, 0)
      0x6E, 0x00, 0x00, 0x00,                          // (110, 0)
      0x01, 0x00, 0x02, 0x00, 0x2C, 0x01, 0x28, 0x00,  // rectangle 1, 2, 300 x 40
      'C',  'e',  'n',  't',  'e',  'r',  0,    0,     // horizontal anchor
      'T',  'o',  'p',  0,    0,    0,    0,    0};    // vertical anchor
  EXPECT_EQ(BuildRacingRecord(spec), want);
}

TEST_F(RacingTest, TheRecordKeepsItsColoursAndPoints) {
  RacingRecordSpec spec;
  spec.points[1][0] = 7, spec.points[1][1] = 9;
  const std::vector<uint8_t> table = BuildHtb({{"Racing_Hud", BuildRacingRecord(spec)}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->LoadRecord(&hud, "Racing_Hud"));
  // The archive is deleted before the checks, so the values must have been copied into hud by
  // then.
  DeleteHtbArchive(a);
  EXPECT_EQ(hud.colours[0], 235);
  EXPECT_EQ(hud.colours[7], 255);
  // Points are kept in converted form, so the expected value goes through ConvertPoint too instead
  // of being the raw 7 and 9.
  const HUDPoint p = hud.ConvertPoint(7, 9);
  EXPECT_FLOAT_EQ(hud.points[1].x, p.x);
  EXPECT_FLOAT_EQ(hud.points[1].y, p.y);
}

}  // namespace
