#pragma once
// Test control of the shell's memory purges: the main heap's largest free
// block as the tidy-up reads it (0: the heap's own figure).
#include <cstdint>

void SetLargestFreeBlockOverride(uint32_t bytes);
