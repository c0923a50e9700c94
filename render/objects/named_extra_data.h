#pragma once
// An object's extra data of a name, found as GetExtraData finds it (the
// entries are kept sorted by name) but by the name's text. Draws ask every
// frame, and making the name's fixed string each time costs a locked string
// table look-up and release.
#include <cstdint>
#include <cstring>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_object_net.h"

inline NiExtraData* FindNamedExtraData(const NiObjectNET* object, const char* name) {
  if (!object || !name) return nullptr;
  int32_t low = 0, high = int32_t(object->GetExtraDataSize()) - 1;
  while (high >= low) {
    const int32_t middle = (low + high) / 2;
    NiExtraData* extra = object->GetExtraDataAt(uint32_t(middle));
    const char* held = extra ? extra->GetName().c_str() : nullptr;
    const int cmp = held == name ? 0 : held ? std::strcmp(name, held) : 1;
    if (cmp == 0) return extra;
    if (cmp < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return nullptr;
}
