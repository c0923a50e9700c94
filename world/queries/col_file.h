#pragma once
// Collision files: one chunk per model ("COLL", "COL2", "COL3"; "PATH"
// chunks are passed over), each with the model's bounds, spheres, boxes,
// quantised mesh, optional tree block and optional walkable block. Tags are
// little-endian words, so their characters appear reversed in the file.
#include <cstddef>
#include <cstdint>

#include "world/collision/col_model.h"

constexpr uint32_t ColTag(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}
constexpr uint32_t kColTagColl = ColTag("COLL");
constexpr uint32_t kColTagCol2 = ColTag("COL2");
constexpr uint32_t kColTagCol3 = ColTag("COL3");
constexpr uint32_t kColTagPath = ColTag("PATH");
constexpr uint32_t kColTagWalkable = ColTag("LIMK");
constexpr size_t kColChunkHeaderSize = 8;
constexpr size_t kColChunkNameSize = 20;
constexpr size_t kColBoundsSize = 48;
constexpr size_t kColSphereSize = 20;
constexpr size_t kColLineSize = 32;
constexpr size_t kColBoxSize = 36;
// An unknown tag with fewer than this many bytes after its header is sector
// padding, not damage.
constexpr size_t kColTrailingPadding = 2048;
// Models below this index stay loaded when their slot is unloaded.
constexpr int32_t kColFirstStreamedModel = 500;

// Builds new data for the model from a chunk body and replaces the old data.
// False (logged, model untouched) when the body does not fit its size, a
// face names a vertex past the vertex count, or a part's surface is not
// below 67. A malformed tree block only drops the tree.
bool ReadCollisionBody(const uint8_t* body, CColModel& model, uint32_t size, uint32_t versionA,
                       uint32_t versionB);

// The first load of a slot's file: a new model for every chunk whose model
// exists. False when a chunk runs past the end of the file or an unknown tag
// is followed by 2,048 bytes or more.
bool LoadCollisionFileFirst(const uint8_t* data, size_t length, int32_t slot);
// A reload: fills the models the slot already owns, and those with no
// collision or only the shared empty model.
bool LoadCollisionFileAgain(const uint8_t* data, size_t length, int32_t slot);
