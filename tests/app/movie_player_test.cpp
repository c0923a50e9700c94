#include "app/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/win_main.h"
#include "platform/disk_file.h"
#include "platform/faults.h"
#include "platform/movie_control.h"
#include "platform/paths.h"
#include "tests/app/shell_harness.h"
#include "tests/support/test_gamepad.h"

namespace {

// Movie calls of the platform back end, with the polls counted.
size_t CountCalls(const std::string& call) {
  const std::vector<std::string> calls = plat::movie::Calls();
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

class MoviePlayerTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    shelltest::StartUpWithoutLoop();
    plat::movie::Reset();
    const std::optional<std::string> path = plat::ResolveDataPath("Movies\\Test.wmv", true);
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(plat::WriteFileAtomic(*path, "movie", 5));
  }
  void TearDown() override {
    GetMoviePlayer().Stop();
    g_bSkipMovies = 0;
    plat::movie::Reset();
    shelltest::ShutDownHarness();
    shelltest::ShellTest::TearDown();
  }
};

TEST_F(MoviePlayerTest, PlayBlocksUntilTheMovieEnds) {
  plat::movie::SetPollsToComplete(4);
  EXPECT_TRUE(GetMoviePlayer().Play("Movies\\Test.wmv", 0));
  EXPECT_EQ(GetMoviePlayer().GetState(), 0);
  EXPECT_EQ(CountCalls("poll"), 4u);
  EXPECT_EQ(CountCalls("close"), 1u);
  EXPECT_FALSE(plat::movie::IsOpen());
}

TEST_F(MoviePlayerTest, StartWhilePlayingIsRefusedAndChangesNothing) {
  plat::movie::SetPollsToComplete(100);
  QmMoviePlayer& player = GetMoviePlayer();
  ASSERT_TRUE(player.Start("Movies\\Test.wmv", kMovieModeSkippable));
  EXPECT_FALSE(player.Start("Movies\\Test.wmv", 0));
  EXPECT_EQ(player.GetState(), 1);
  EXPECT_EQ(static_cast<QmMoviePlayerImp&>(player).mode, kMovieModeSkippable);
  EXPECT_EQ(CountCalls("open:" + *plat::ResolveDataPath("Movies\\Test.wmv")), 1u);
  player.Stop();
  EXPECT_EQ(player.GetState(), 0);
}

TEST_F(MoviePlayerTest, TheSkipFlagStopsASkippableMovieAtTheFirstCheck) {
  plat::movie::SetPollsToComplete(100);
  g_bSkipMovies = 1;
  EXPECT_TRUE(GetMoviePlayer().Play("Movies\\Test.wmv", kMovieModeSkippable));
  EXPECT_EQ(CountCalls("poll"), 0u);
  EXPECT_EQ(CountCalls("close"), 1u);
}

TEST_F(MoviePlayerTest, AMovieWithoutTheSkipModePlaysToItsEnd) {
  plat::movie::SetPollsToComplete(6);
  g_bSkipMovies = 1;
  AttachTestGamepad();
  HoldTestGamepad({7});
  EXPECT_TRUE(GetMoviePlayer().Play("Movies\\Test.wmv", 0));
  EXPECT_EQ(CountCalls("poll"), 6u);
}

TEST_F(MoviePlayerTest, APadButtonSkipsASkippableMovie) {
  plat::movie::SetPollsToComplete(100);
  AttachTestGamepad();
  HoldTestGamepad({7});
  EXPECT_TRUE(GetMoviePlayer().Play("Movies\\Test.wmv", kMovieModeSkippable));
  EXPECT_EQ(CountCalls("poll"), 0u);
  EXPECT_EQ(GetMoviePlayer().GetState(), 0);
}

TEST_F(MoviePlayerTest, AMovieThatCannotBeRenderedFails) {
  EXPECT_FALSE(GetMoviePlayer().Play("Movies\\Missing.wmv", kMovieModeSkippable));
  EXPECT_FALSE(GetMoviePlayer().Start(nullptr, 0));
  plat::ArmFault(plat::Fault::kMovieRender, 1);
  EXPECT_FALSE(GetMoviePlayer().Play("Movies\\Test.wmv", 0));
  EXPECT_EQ(GetMoviePlayer().GetState(), 0);
  EXPECT_FALSE(plat::movie::IsOpen());
  // The next attempt plays again.
  EXPECT_TRUE(GetMoviePlayer().Play("Movies\\Test.wmv", 0));
}

}  // namespace
