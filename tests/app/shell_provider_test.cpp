// The shell's answers to the save manager: a game loaded from the menus ends
// the play pass and restarts with the load still pending.
#include "app/shell_provider.h"

#include <gtest/gtest.h>

#include "app/game_loop.h"
#include "app/game_state.h"
#include "frontend/front_end.h"

namespace {

TEST(ShellProviderTest, ALoadedGamesRestartEndsThePassWithTheLoadPending) {
  ResetAllGameState();
  ShellProvider shell;
  EXPECT_FALSE(IsQuitOrRestartRequested());
  shell.RequestLoadRestart();
  EXPECT_TRUE(IsQuitOrRestartRequested());
  EXPECT_EQ(CurrentFrontEnd().restart, 1);
  EXPECT_EQ(CurrentFrontEnd().restartPending, 1) << "so the story's intro does not play";
  EXPECT_EQ(CurrentFrontEnd().quit, 0);
  ResetAllGameState();
  EXPECT_FALSE(IsQuitOrRestartRequested());
}

}  // namespace
