#pragma once
// Every subsystem's process-wide state, in one list: each entry can put its
// state back to start-up values, and those the headless run compares fold
// their state into the summary hash. Tests reset everything through it.
#include <cstddef>
#include <cstdint>

struct GameStateEntry {
  const char* name;
  void (*reset)();             // null: nothing to reset
  uint64_t (*hash)(uint64_t);  // null: not part of the summary hash
};

const GameStateEntry* GameStateEntries(size_t* count);
// Resets in list order, bottom layers first, then wires every hook again.
void ResetAllGameState();
// A 64-bit FNV-1a hash over the state that exists, in list order.
uint64_t HashAllGameState();
