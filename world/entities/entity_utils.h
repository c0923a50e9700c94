#pragma once
// Small numeric helpers of the entity code and the script handle conversions.
#include <cmath>
#include <cstdint>

inline float CeilFloat(float x) { return std::ceil(x); }
inline uint32_t LowByte(uint32_t value) { return value & 0xFFu; }
