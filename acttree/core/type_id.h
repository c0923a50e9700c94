#pragma once
// Run-time class numbers. One counter hands them out in order of first use;
// they differ between runs and are only compared, never stored.
#include <cstdint>

using TypeId = uint16_t;

// A class's lazily assigned number.
struct TypeIdSlot {
  TypeId number = 0;
  bool assigned = false;
  TypeId Get();
};

// How many numbers have been handed out.
TypeId TypeIdCounter();
