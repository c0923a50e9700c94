#pragma once
// Test control of streaming: fake milliseconds each Update adds to the fake
// clock.
void SetStreamingUpdateCostMs(double ms);
