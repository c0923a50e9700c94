#pragma once
// Name keys of the action-tree system. A key is the core's 31-bit name hash
// word (0 = no name; some holders keep -1 for "not set"), so keys compare as
// plain words. A path of keys names a node or an attribute-set group.
#include <cstdint>
#include <initializer_list>

#include "app/core/name_hash.h"

// Key of a name into an existing key; a null name gives 0.
inline void AssignName(HashID& key, const char* name) { key = ComputeNameHash(name); }
// A raw stored key (a file's key, -1 or 0).
inline void SetValue(HashID& key, int32_t value) { key = static_cast<HashID>(value); }

// A count and the keys of a path. The keys are either borrowed from the
// caller (count, pointer) or held inline (a brace list of at most kMaxKeys),
// so a temporary path never points at storage that has gone.
struct HashIDPath {
  static constexpr int32_t kMaxKeys = 8;
  int32_t count = 0;
  const HashID* keys = inlineKeys;
  HashID inlineKeys[kMaxKeys] = {};

  HashIDPath() = default;
  HashIDPath(int32_t n, const HashID* borrowed) : count(borrowed && n > 0 ? n : 0), keys(borrowed) {
    if (!keys) keys = inlineKeys;
  }
  // Keys past the eighth are dropped (logged).
  HashIDPath(std::initializer_list<HashID> list);
  HashIDPath(const HashIDPath& other) { *this = other; }
  HashIDPath& operator=(const HashIDPath& other);
};

// Keys of "..", "." and "ActionNode", set by InitialisePathKeys and
// InitialiseActionTrees.
extern HashID gParentDirKey;
extern HashID gCurrentDirKey;
extern HashID gUnnamedNodeKey;
void InitialisePathKeys();
