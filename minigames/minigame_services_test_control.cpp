/*
 * Writes both flags straight into the shared state the queries read.
 */
#include "minigames/minigame_services_test_control.h"

#include "minigames/minigame_services_state.h"

void SetInterimMinigame(bool running, bool active) {
  g_minigameServices.running = running;
  g_minigameServices.active = active;
}
