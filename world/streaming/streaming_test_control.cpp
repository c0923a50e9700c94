/*
 * Stores a test's chosen update cost in the shared streaming state.
 */
#include "world/streaming/streaming_test_control.h"

#include "world/streaming/streaming_state.h"

void SetStreamingUpdateCostMs(double ms) { streaming_detail::S().updateCostMs = ms; }
