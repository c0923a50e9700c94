#pragma once
// The node cooldowns a ped keeps, as the ped-state conditions read them.
#include <cstdint>

#include "app/core/name_hash.h"

// A ped's node cooldowns: at most two running at once.
struct PedNodeCooldowns {
  struct Entry {
    HashID node = 0;
    uint32_t expiryMs = 0;
  };
  int32_t count = 0;
  Entry entries[2];
};
