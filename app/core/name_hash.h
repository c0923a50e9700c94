#pragma once
// Name keys: names are upper-cased and folded as h = h * 131 + c over their
// characters taken as signed bytes, masked to 31 bits; 0 means no name.
#include <cstdint>

using HashID = uint32_t;

HashID ComputeNameHash(const char* name);
