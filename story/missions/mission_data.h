// Stands in for the mission records until they are built: a name key and
// whether the intro has played.
#pragma once
#include <cstdint>

#include "app/core/name_hash.h"

struct CMissionData {
  HashID key = 0;
  uint8_t introPlayed = 0;
};
