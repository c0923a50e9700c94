#pragma once
// Hand-written record heads for the golden files of the node and geometry
// kinds: the object, scene-object and node parts as the format lays them out.
#include <cstdint>
#include <vector>

#include "tools/lib/nif_bytes_builder.h"

// Name (string-table index), no extra data, no controller; flags, identity
// placement, no properties, no collision object.
inline void AVObjectHead(NifBytes& b, uint32_t name, uint16_t flags) {
  b.U32(name).U32(0).U32(kNifNullLink);
  b.U16(flags);
  b.F32(0).F32(0).F32(0);
  b.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
  b.F32(1);
  b.U32(0).U32(kNifNullLink);
}

// The scene-object part, then the children's links and no effects.
inline void NodeHead(NifBytes& b, uint32_t name, uint16_t flags,
                     const std::vector<uint32_t>& children) {
  AVObjectHead(b, name, flags);
  b.U32(uint32_t(children.size()));
  for (uint32_t c : children) b.U32(c);
  b.U32(0);
}
