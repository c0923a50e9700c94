#pragma once
// Which ped models accept which gifts, and from what point of the story on.
// Scripts fill the table; the ped code asks which entry applies to a ped now
// and which it will want later. Main thread only.
#include <cstdint>

#include "app/core/name_hash.h"

constexpr int kGiftRequirements = 64;

struct GiftRequirement {
  uint8_t chance = 0;  // applies when a draw 0..98 is below it
  uint8_t repeatable = 0;
  int16_t giftType = 0;
  int32_t model = -1;
  HashID requiredMission = 0;  // 0: none
  HashID beforeMission = 0;
  HashID alsoRequiredMission = 0;
};

class CGiftRequirementTable {
 public:
  // False (with a log line) when the table is full.
  static bool Add(const GiftRequirement& entry);
  static void Reset();
  static int32_t FindEntryForPed(const void* ped);
  static int32_t FindFutureEntryForPed(const void* ped);

  static int32_t Count();
  static GiftRequirement* Entry(int32_t index);
  // Advanced by the ped code when a gift is given.
  static uint8_t& UseCount(int32_t index);
};
