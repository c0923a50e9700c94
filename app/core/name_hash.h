#pragma once
// Name keys: names are upper-cased (a-z only) and folded as h = h * 131 + c
// over their bytes taken as signed 8-bit values, masked to 31 bits; 0 means
// no name. One pass, no copy and no length limit, so any thread may hash.
#include <cstddef>
#include <cstdint>

using HashID = uint32_t;

// Null gives 0.
HashID ComputeNameHash(const char* name);
// Stops at a zero byte or after `length` bytes, for fixed-width name fields
// that need not be terminated.
HashID ComputeNameHash(const char* name, size_t length);

// Stores a raw key and returns it.
inline uint32_t AssignInt(HashID& key, uint32_t value) {
  key = value;
  return value;
}
