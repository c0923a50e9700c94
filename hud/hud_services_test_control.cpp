#include "hud/hud_services_test_control.h"

#include "hud/hud_services_state.h"

void SetInterimFullScreenHUDPage(bool open) { g_hudServices.fullScreen = open; }
