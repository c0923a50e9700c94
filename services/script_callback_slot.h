#pragma once
// A script function that a ped or an order holds (a death callback, an
// objective's arrival and path callbacks). The scripts own what `callback`
// points at and answer for it through their service; until they do no slot
// is ever live.
struct ObjectiveCallbackSlot {
  void* callback = nullptr;
};
