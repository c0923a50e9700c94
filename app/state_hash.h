#pragma once
// A 64-bit FNV-1a hash over the game state that exists, printed by headless
// runs so two runs of the same input can be compared.
#include <cstdint>

uint64_t ComputeGameStateHash();
