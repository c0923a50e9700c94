// The kisses a ped is ready for.
#include "ai/social/ped_emotions.h"
#include "ai/social/social_refs.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"

namespace social {

namespace {
constexpr int32_t kPedFlagKissable = 84;
constexpr int32_t kSizeMedium = 1, kSizeFat = 3;
// Art class passes are not kept yet: none counts as passed.
bool ArtPassed(int32_t) { return false; }
}  // namespace

bool CPedEmotions::IsReadyToBeKissed() {
  if (!owner) return false;
  CPed* player = FindPlayerPed();
  const bool unforgiven = Refers(specialTarget, player) && !Refers(apologiser, player);
  bool ready = false;
  if (owner->GetPedFlag(kPedFlagKissable) != 0) {
    ready = !unforgiven &&
            !(owner->IsAmbient() && (Refers(attacker, player) || IsPlayerInSpecialOutfit()));
  } else {
    const int32_t size = SocialSizeOf(owner);
    ready = SocialIsFemale(owner) && (size == kSizeMedium || size == kSizeFat) &&
            owner->IsAmbient() && player && Refers(socialTarget, player) && !unforgiven &&
            !Refers(attacker, player) && !IsPlayerInSpecialOutfit() &&
            (currentEmotion == kFriendly || currentEmotion == kVFriendly) && (flagsB & kKissable) &&
            (owner->IsGiftRequirementOpen() || ArtPassed(5));
  }
  if (!ready) return false;
  if (kissReadyTime == 0) kissReadyTime = CFrameTimer::m_gameTimeMs;
  return true;
}

}  // namespace social
