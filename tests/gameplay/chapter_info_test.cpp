/*
 * Checks how a change of chapter drives the season and the winter state, when snow is possible,
 * which surfaces count as snow, and that a splash with a missing name shows nothing. The chapter
 * state is static and outlives a test, so both fixtures reset it before and after. Each fixture
 * holds a fake service and a guard that puts it in place: one fake counts ped deletions, which
 * shows how often winter really switched, the other gives a settable area number.
 */
#include "gameplay/chapter_info.h"

#include <gtest/gtest.h>

#include "gameplay/snow_tests.h"
#include "gameplay/splash_screen.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"

namespace {

struct Counting : PedService {
  int32_t deletions = 0;
  void DeleteAmbientPeds() override { ++deletions; }
};

class ChapterInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { CChapterInfo::ResetState(); }
  void TearDown() override { CChapterInfo::ResetState(); }
  Counting peds_;
  ScopedService<PedService> guard_{&peds_};
};

TEST_F(ChapterInfoTest, ChaptersFallInTheirSeasons) {
  // Indexed by chapter. Chapter 2 alone has season 2, and chapter 6 gives 0, the same answer as
  // the out-of-range 7 and -1 below.
  const int32_t seasons[kChapterCount] = {1, 1, 2, 3, 3, 3, 0};
  for (int32_t c = 0; c < kChapterCount; ++c)
    EXPECT_EQ(CChapterInfo::SeasonOfChapter(c), seasons[c]);
  EXPECT_EQ(CChapterInfo::SeasonOfChapter(7), 0);
  EXPECT_EQ(CChapterInfo::SeasonOfChapter(-1), 0);
  EXPECT_EQ(CChapterInfo::GetSeason(), 1);
}

TEST_F(ChapterInfoTest, WinterComesWithChapterTwoAndGoesWithThree) {
  CChapterInfo::SetChapter(1);
  EXPECT_FALSE(CChapterInfo::IsWinter());
  EXPECT_EQ(peds_.deletions, 0);
  CChapterInfo::SetChapter(2);
  EXPECT_TRUE(CChapterInfo::IsWinter());
  EXPECT_EQ(CChapterInfo::GetSeason(), CChapterInfo::kWinter);
  EXPECT_EQ(peds_.deletions, 1);
  CChapterInfo::SetChapter(3);
  EXPECT_FALSE(CChapterInfo::IsWinter());
  // Leaving winter clears the ambient peds just as entering it did, so the count goes from 1 to 2.
  EXPECT_EQ(peds_.deletions, 2);
  // Chapters 3 and 4 share a season: only the chapter changes.
  CChapterInfo::SetChapter(4);
  EXPECT_EQ(CChapterInfo::GetChapter(), 4);
  EXPECT_EQ(peds_.deletions, 2);
}

TEST_F(ChapterInfoTest, ASuppressedReloadChangesOnlyTheChapterAndItsSeason) {
  CChapterInfo::SetSuppressReload(true);
  CChapterInfo::SetChapter(2);
  EXPECT_EQ(CChapterInfo::GetSeason(), CChapterInfo::kWinter);
  // Season and winter state are kept apart: with the reload suppressed the season is already
  // winter while the winter switch, and its ped deletion, has not run.
  EXPECT_FALSE(CChapterInfo::IsWinter());
  EXPECT_EQ(peds_.deletions, 0);
}

TEST_F(ChapterInfoTest, TheSameWinterStateDoesNothing) {
  CChapterInfo::SetWinter(false);
  EXPECT_EQ(peds_.deletions, 0);
  CChapterInfo::SetWinter(true);
  CChapterInfo::SetWinter(true);
  EXPECT_EQ(peds_.deletions, 1);
}

struct Area : WorldService {
  int32_t area = 0;
  int32_t CurrentArea() override { return area; }
  // Areas 0 and 1 are outdoors, so the 5 used below is indoors.
  bool IsExteriorArea(int32_t a) override { return a == 0 || a == 1; }
};

class SnowTest : public ::testing::Test {
 protected:
  void SetUp() override { CChapterInfo::ResetState(); }
  void TearDown() override { CChapterInfo::ResetState(); }
  Area world_;
  ScopedService<WorldService> guard_{&world_};
};

TEST_F(SnowTest, SnowLiesOnlyOutdoorsInWinter) {
  EXPECT_FALSE(IsSnowPossible());
  // Set directly, because going through SetChapter would also switch winter and call the ped
  // service, which this fixture does not fake.
  CChapterInfo::s_season = CChapterInfo::kWinter;
  EXPECT_TRUE(IsSnowPossible());
  world_.area = 5;
  EXPECT_FALSE(IsSnowPossible());
  // Nobody stands on snow indoors.
  alignas(16) unsigned char bytes[16] = {};
  EXPECT_FALSE(IsPedOnSnow(reinterpret_cast<CPed*>(bytes)));
  EXPECT_FALSE(IsPedOnSnow(nullptr));
}

TEST_F(SnowTest, SixSurfacesAreSnow) {
  int32_t count = 0;
  for (int32_t s = -1; s < 64; ++s) count += IsSnowSurface(s) ? 1 : 0;
  // The total together with the six listed values proves that no other number from -1 to 63 is
  // snow.
  EXPECT_EQ(count, 6);
  for (int32_t s : {2, 3, 4, 5, 27, 29}) EXPECT_TRUE(IsSnowSurface(s)) << s;
}

TEST(SplashScreen, AMissingNameShowsNothing) {
  SplashScreen::ResetState();
  SplashScreen::Show("splash", nullptr);
  EXPECT_FALSE(SplashScreen::Showing());
  EXPECT_EQ(SplashScreen::Slot(), -1);
  SplashScreen::Show(nullptr, "picture");
  EXPECT_EQ(SplashScreen::Slot(), -1);
  SplashScreen::Render();
  EXPECT_EQ(SplashScreen::FramesDrawn(), 0);
  SplashScreen::Hide();
}

}  // namespace
