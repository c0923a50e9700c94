/*
 * Overwrites both start-up fault flags in the shared g_zelkoMainFaults on each call.
 */
#include "render/zelko_main_test_control.h"

#include "render/zelko_main_state.h"

void SetInterimApplicationFaults(bool createFails, bool initialiseFails) {
  g_zelkoMainFaults.createFails = createFails;
  g_zelkoMainFaults.initialiseFails = initialiseFails;
}
