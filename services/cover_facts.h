#pragma once
// What the cover track reads of a ped's cover order and cover points.
#include <cstdint>

// A ped's cover as the cover track reads it: where it hides and fires from,
// and the cover settings.
struct CoverFacts {
  int32_t kind = 0;  // 0 hides and fires at one spot, 1 steps out to a firing spot
  float cover[3] = {0.0f, 0.0f, 0.0f};
  float firing[3] = {0.0f, 0.0f, 0.0f};
  float threatRadius = 0.0f;
  float minHide = 0.0f, maxHide = 0.0f;    // seconds
  float aimDelay = 0.0f, fireTime = 0.0f;  // seconds
  bool noMelee = false;
};

// What a cover order gives: none is current, its point list's spots, a cover
// point to be found, or a point list that was bad (the order is removed).
enum class CoverOrderSource { kNone, kPointList, kCoverPoint, kRemoved };
