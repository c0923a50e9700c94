/*
 * Builds and copies short key paths, and hashes the two directory names into shared keys that stay
 * 0 until InitialisePathKeys runs.
 */
#include "acttree/core/hash_id.h"

#include <algorithm>

#include "platform/log.h"

HashID gParentDirKey = 0;
HashID gCurrentDirKey = 0;
HashID gUnnamedNodeKey = 0;

HashIDPath::HashIDPath(std::initializer_list<HashID> list) {
  for (HashID key : list) {
    if (count == kMaxKeys) {
      plat::Log("HashIDPath: more than %d keys; the rest are dropped", kMaxKeys);
      break;
    }
    inlineKeys[count++] = key;
  }
}

HashIDPath& HashIDPath::operator=(const HashIDPath& other) {
  if (this == &other) return *this;
  count = other.count;
  std::copy(other.inlineKeys, other.inlineKeys + kMaxKeys, inlineKeys);
  // Copying other's pointer to its inline array would dangle once other is destroyed, so only a
  // borrowed pointer is shared.
  keys = other.keys == other.inlineKeys ? inlineKeys : other.keys;
  return *this;
}

void InitialisePathKeys() {
  gParentDirKey = ComputeNameHash("..");
  gCurrentDirKey = ComputeNameHash(".");
}
