#pragma once
// The demo's clothing-store row: the player is taken into the rich clothing
// store, the store's screen opens with the blue shirt offered, the shirt is
// shown on the player, bought and worn after the visit; then the player is
// put back where it stood.
#include <cstdint>

// The row's input, each frame it holds.
void StepDemoShop();
void ResetDemoShopState();
// Shirts bought in the row's store.
int32_t DemoShopPurchases();
