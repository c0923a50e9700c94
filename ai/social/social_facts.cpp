// The emotion record as the social conditions see it: a view refreshed each
// time it is handed out, with what the conditions wrote into it taken back.
#include <algorithm>
#include <cstring>

#include "ai/social/ped_emotions.h"
#include "ai/social/social_refs.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"

namespace social {

namespace {
// Copies a byte only where now and was differ, so entries the conditions left alone keep whatever
// the record has put there since. The smaller of N and n bounds the loop.
template <size_t N>
void TakeBytes(uint8_t (&to)[N], const uint8_t* now, const uint8_t* was, size_t n) {
  for (size_t i = 0; i < std::min(N, n); ++i)
    if (now[i] != was[i]) to[i] = now[i];
}
}  // namespace

// Finds the conditions' writes by comparing the view with the copy taken when it was handed out.
// With KissReadyTime published as 500 and the view now holding 900, the record takes 900; if the
// view still holds 500, the record's own newer value stands.
void CPedEmotions::TakeFactsWrites() {
  const PedSocialFacts& v = view;
  const PedSocialFacts& p = published;
  if (v.SocialState != p.SocialState) socialActive = v.SocialState;
  if (v.LastSocialActionTime != p.LastSocialActionTime) turnTime = v.LastSocialActionTime;
  if (v.KissReadyTime != p.KissReadyTime) kissReadyTime = v.KissReadyTime;
  if (v.SocialFlags[0] != p.SocialFlags[0]) flagsA = v.SocialFlags[0];
  if (v.SocialFlags[1] != p.SocialFlags[1]) flagsB = v.SocialFlags[1];
  if (v.SocialFlags[2] != p.SocialFlags[2]) flagsC = v.SocialFlags[2];
  TakeBytes(overrideFlags, v.SocialOverride, p.SocialOverride, PedSocialFacts::kAnimCount);
  TakeBytes(callbackDone, v.CallbackDone, p.CallbackDone, PedSocialFacts::kAnimCount);
  TakeBytes(playerActionOverride, v.PlayerActionOverride, p.PlayerActionOverride,
            PedSocialFacts::kPlayerActionCount);
  // Counts a write once: a second call finds no difference and cannot put an old value back over a
  // later change.
  published = view;
}

PedSocialFacts* CPedEmotions::Facts() {
  // Must run before the refill below, which would otherwise overwrite the pending writes. Fields
  // TakeFactsWrites does not compare, such as the partner or the kiss count, go one way, from
  // record to view.
  TakeFactsWrites();
  PedSocialFacts& v = view;
  v.SocialState = socialActive;
  v.SocialPartner = Partner();
  v.SocialWish = PedIn(emotionTarget);
  // The action under way is what its animation is chosen by.
  v.SocialAnim = chosenAction;
  v.SocialEmotion = currentEmotion;
  v.LastSocialActionTime = turnTime;
  v.DismissedBy = PedIn(rudePed);
  v.HarassedBy = PedIn(specialTarget);
  v.AssaultedBy = PedIn(attacker);
  v.KissCount = kissCount;
  v.HumiliationGroup = humiliationIndex;
  v.SocialFlags[0] = flagsA;
  v.SocialFlags[1] = flagsB;
  v.SocialFlags[2] = flagsC;
  std::memcpy(v.SocialOverride, overrideFlags, sizeof v.SocialOverride);
  std::memcpy(v.CallbackDone, callbackDone, sizeof v.CallbackDone);
  std::memcpy(v.PlayerActionOverride, playerActionOverride, sizeof v.PlayerActionOverride);
  v.KissReadyTime = kissReadyTime;
  published = v;
  return &view;
}

}  // namespace social
