#pragma once
// The ped's social record (its emotion record's social part), as the social
// conditions read it.
#include <cstdint>

#include "app/core/name_hash.h"

class CPed;

struct PedSocialFacts {
  static constexpr int32_t kAnimCount = 26;  // 25 = none
  static constexpr int32_t kFirstPlayerAction = 23;
  static constexpr int32_t kPlayerActionCount = 16;
  // 0 none; 1, 3, 5 acting; 2, 4, 6 waiting; 3 and 4 approached.
  int32_t SocialState = 0;
  CPed* SocialPartner = nullptr;
  CPed* SocialWish = nullptr;
  int32_t SocialAnim = 25;
  int32_t SocialEmotion = 3;
  uint32_t LastSocialActionTime = 0;
  CPed* DismissedBy = nullptr;
  CPed* HarassedBy = nullptr;
  CPed* AssaultedBy = nullptr;
  int32_t HumiliationGroup = -1;
  int32_t KissCount = 0;
  // Byte 0: bit 0 not a busy partner, bit 2 callback run, bit 4 wants to
  // socialize; byte 1 bit 7 initial reaction; byte 2 bit 0 initial action.
  uint8_t SocialFlags[3] = {0, 0, 0};
  uint8_t SocialOverride[kAnimCount] = {};
  uint8_t PlayerActionOverride[kPlayerActionCount] = {};  // from action 23
  uint8_t CallbackDone[kAnimCount] = {};
  uint32_t KissReadyTime = 0;
};

PedSocialFacts* SocialFactsOf(CPed* ped);
// Old: the statistics record is the old man's or the old woman's.
bool IsSocialTypeOld(CPed* ped);
