#include "hud/hud_services_test_control.h"

#include "hud/hud_services_state.h"

void SetInterimHUDState(bool busy, bool fullScreenPage) {
  g_hudServices.busy = busy;
  g_hudServices.fullScreen = fullScreenPage;
}
