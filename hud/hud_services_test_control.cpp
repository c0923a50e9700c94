/*
 * Writes the caller's choice straight into the current HUD state's fullScreenPage.
 */
#include "hud/hud_services_test_control.h"

#include "hud/hud_state.h"

void SetInterimFullScreenHUDPage(bool open) { CurrentHudState().fullScreenPage = open; }
