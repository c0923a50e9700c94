// The kisses a ped is ready for, and the streamed reaction groups it plays
// in an exchange: a humiliation, a speech group and a kiss.
#include "acttree/conditions/social_condition_hooks.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_refs.h"
#include "ai/social/social_tables.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/animation_service.h"
#include "app/core/pool.h"
#include "world/entities/pools.h"

namespace social {

namespace {
constexpr int32_t kPedFlagKissable = 84;
constexpr int32_t kSizeSmall = 0, kSizeMedium = 1, kSizeLarge = 2, kSizeFat = 3, kSizeHuge = 4;
// Art class passes are not kept yet: none counts as passed.
bool ArtPassed(int32_t) { return false; }

// The order is relied on by index: 0 to 12 are the groups for one ped, in blocks by size (0-2,
// 3-4, 5-7, 8-9, 10-12), and 13 to 21 are pairs, three for each size of the humiliated ped. Moving
// a name breaks ChooseHumiliationAnim and the limit of 12 in PrepareHumiliationByPlayer.
constexpr const char* kHumiliationGroups[] = {
    "HUMIL_5-8_A",   "HUMIL_5-8_B",    "HUMIL_5-8_C",   "HUMIL_5-8F_A",   "HUMIL_5-8F_B",
    "HUMIL_6-1_A",   "HUMIL_6-1_B",    "HUMIL_6-1_C",   "HUMIL_4-10_B",   "HUMIL_4-10_C",
    "HUMIL_6-5_A",   "HUMIL_6-5_B",    "HUMIL_6-5_C",   "HUMIL_6-5V4-10", "HUMIL_6-5VPLY",
    "HUMIL_6-5V6-1", "HUMIL_5-8V4-10", "HUMIL_5-8VPLY", "HUMIL_5-8V6-1",  "HUMIL_6-1V4-10",
    "HUMIL_6-1VPLY", "HUMIL_6-1V6-1"};
constexpr const char* kSpeechGroups[] = {
    "SAUTH_A", "SAUTH_F", "SAUTH_U", "SAUTH_X", "SZELK_A", "SZELK_F",  "SZELK_S", "SZELK_U",
    "SZELK_X", "SGEN_A",  "SGEN_F",  "SGEN_I",  "SGEN_S",  "SGIRL_A",  "SGIRL_D", "SGIRL_F",
    "SGIRL_S", "SNERD_A", "SNERD_F", "SNERD_I", "SNERD_S", "SFAT_A",   "SFAT_F",  "SFAT_I",
    "SFAT_S",  "SOLD_A",  "SOLD_F",  "SOLD_I",  "SOLD_S",  "SNGIRL_D", "SNGIRL_F"};
constexpr const char* kKissGroups[] = {"KISS1", "KISS2", "KISS3", "KISS4", "KISSB", "KISSF"};
// These bound the indices into the three name lists and have to change with them.
constexpr int32_t kHumiliationCount = 22, kSpeechCount = 31, kKissCount = 6;
constexpr int32_t kGroupHoldSeconds = 20;
constexpr uint32_t kGrappleDisplayMs = 400;

// Speech groups by social type (rows, in the order tested) and emotion column.
constexpr int32_t kSpeechByType[8][6] = {
    {21, 21, 22, 24, 23, 22},  // fat
    {13, 13, 14, 16, 16, 15},  // girl
    {4, 7, 5, 6, 6, 5},        // ZELKO
    {17, 17, 18, 20, 19, 18},  // nerd
    {0, 2, 1, 1, 1, 1},        // authority
    {25, 25, 26, 28, 27, 26},  // old
    {13, 13, 29, 16, 16, 30},  // nerd girl
    {9, 9, 10, 12, 11, 10},    // any other
};
// Folds the nine emotions into six columns: 1 and 2 share column 1, 5 and 6 share column 4, 7 and
// 8 share column 5. An emotion out of range reads as Dismissive, column 2.
int32_t SpeechColumn(int32_t e) {
  constexpr int32_t kColumns[9] = {0, 1, 1, 2, 3, 4, 4, 5, 5};
  return e >= 0 && e < 9 ? kColumns[e] : 2;
}

// Holds a resident group for the ped, else asks streaming for it unless it is
// on its way; false when the ped's animations have no such group.
bool HoldOrRequest(CPed* ped, const char* name, bool request) {
  bool resident = false;
  const int32_t group = svc::Animation().FindAnimGroup(ped, name, &resident);
  if (group < 0) return false;
  if (resident)
    svc::Animation().HoldAnimGroup(ped, group);
  else if (request && !svc::Animation().PedAnimGroupStreaming(ped, group))
    svc::Animation().RequestAnimGroup(ped, group, kGroupHoldSeconds);
  // Also true while the group is not resident yet. The caller then keeps its index, and
  // UpdateSocialAnims asks again until the group can be held.
  return true;
}
void Release(CPed* ped, const char* name) {
  bool resident = false;
  const int32_t group = svc::Animation().FindAnimGroup(ped, name, &resident);
  // Only a resident group is given back, as HoldOrRequest takes a hold on no other.
  if (group >= 0 && resident) ped->ReleaseAnimGroupRef(group);
}
}  // namespace

// Records the index whether or not the ped has the group, and does not ask streaming for it; the
// request comes with the next UpdateSocialAnims. A different group in use is released first, while
// the same one is kept.
void CPedEmotions::StartHumiliation(int32_t index) {
  if (!owner || index < 0 || index >= kHumiliationCount) return;
  if (humiliationIndex != index) StopHumiliation();
  humiliationIndex = index;
  HoldOrRequest(owner, kHumiliationGroups[index], false);
}
// The index is kept only if the ped's animations have the group. A group already in speechIndex is
// not released here, so callers should come with none set, as ChooseSpeechAnim does.
void CPedEmotions::StartSpeechAnim(int32_t index) {
  if (!owner || index < 0 || index >= kSpeechCount) return;
  if (HoldOrRequest(owner, kSpeechGroups[index], true)) speechIndex = index;
}
void CPedEmotions::StartKissAnim(int32_t index) {
  if (!owner || index < 0 || index >= kKissCount) return;
  if (HoldOrRequest(owner, kKissGroups[index], true)) kissIndex = index;
}
// The release needs the old index, so the reset comes last. Calling it with nothing started is
// harmless, as -1 skips the release.
void CPedEmotions::StopHumiliation() {
  if (owner && humiliationIndex >= 0) Release(owner, kHumiliationGroups[humiliationIndex]);
  humiliationIndex = -1;
}
void CPedEmotions::StopSpeechAnim() {
  if (owner && speechIndex >= 0) Release(owner, kSpeechGroups[speechIndex]);
  speechIndex = -1;
}
void CPedEmotions::StopKissAnim() {
  if (owner && kissIndex >= 0) Release(owner, kKissGroups[kissIndex]);
  kissIndex = -1;
}

// Renews the hold or the request for the groups in use, which is how one that was still streaming
// comes to be held. It also picks a kiss group once the ped is ready for a kiss, and while the
// player grapples the ped it sets the display stamp 400 ms ahead. With a last stamp made at 10000,
// IsSocialHudActive adds its own 400 ms and stays true up to 10799.
void CPedEmotions::UpdateSocialAnims() {
  if (!owner) return;
  if (humiliationIndex >= 0) HoldOrRequest(owner, kHumiliationGroups[humiliationIndex], true);
  if (speechIndex >= 0) HoldOrRequest(owner, kSpeechGroups[speechIndex], true);
  if (kissIndex >= 0) HoldOrRequest(owner, kKissGroups[kissIndex], true);
  if (kissIndex < 0 && IsReadyToBeKissed()) ChooseKissAnim();
  if (owner->grapplePartner && owner->grapplePartner->IsPlayer())
    displayTime = Now() + kGrappleDisplayMs;
}

// Searches the ped pool from the top slot down for another ped whose humiliation lies in first to
// last, both included, and returns that index, or -1. The owner is skipped so that its own earlier
// choice does not count.
int32_t CPedEmotions::FindPlayedHumiliation(int32_t first, int32_t last) const {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return -1;
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
    const CPed* ped = static_cast<const CPed*>(pool->GetSlot(i, true));
    if (!ped || ped == owner) continue;
    const CPedEmotions* e = FindPedEmotions(ped);
    if (e && e->humiliationIndex >= first && e->humiliationIndex <= last)
      return e->humiliationIndex;
  }
  return -1;
}

void CPedEmotions::PrepareHumiliationByPlayer() {
  CPed* player = FindPlayerPed();
  // A one-ped group, 0 to 12, is kept; a pair group from 13 up may be replaced.
  if (!owner || !player || (humiliationIndex >= 0 && humiliationIndex <= 12)) return;
  // The ped must be below half its health: with a maximum of 100, 49 passes and 50 does not.
  if (owner->facts.CurrentHealth < owner->facts.MaxHealth * 0.5f)
    ChooseHumiliationAnim(true, player);
}

// Picks a group by the ped's size in one of three ways: one-ped groups when alone with the player,
// the player pair when not alone, or a pair by both sizes for another ped. Without a partner
// argument an existing choice stands and the current partner is used; with one the choice is made
// anew.
void CPedEmotions::ChooseHumiliationAnim(bool alone, CPed* partner) {
  if (!owner) return;
  if (!partner) {
    if (humiliationIndex >= 0) return;
    partner = Partner();
    if (!partner) return;
  }
  const int32_t size = SocialSizeOf(owner);
  int32_t index = -1;
  if (partner->IsPlayer() && alone) {
    // A second humiliated ped of the size takes up the one already playing.
    auto pick = [&](int32_t first, int32_t count) {
      // Looked for before the roll, so a shared group also spares a draw from the random source.
      const int32_t played = FindPlayedHumiliation(first, first + count - 1);
      if (played >= 0) return played;
      const float r = static_cast<float>(SocialRand()) / 32767.0f;
      if (count == 2) return r < 0.5f ? first : first + 1;
      // A roll of 16000 gives about 0.49, which for the large size, first 5, picks 6.
      return r < 0.33f ? first : r < 0.66f ? first + 1 : first + 2;
    };
    switch (size) {
      case kSizeSmall:
        index = pick(8, 2);
        break;
      case kSizeMedium:
        index = pick(0, 3);
        break;
      case kSizeLarge:
        index = pick(5, 3);
        break;
      case kSizeFat:
        index = pick(3, 2);
        break;
      case kSizeHuge:
        index = pick(10, 3);
        break;
      default:
        break;
    }
  } else if (partner->IsPlayer()) {
    // Small and fat peds have no pair with the player, so they get -1.
    index = size == kSizeMedium ? 17 : size == kSizeLarge ? 20 : size == kSizeHuge ? 14 : -1;
  } else if (!alone) {
    const int32_t theirs = SocialSizeOf(partner);
    const int32_t column = theirs == kSizeSmall                          ? 0
                           : theirs == kSizeMedium || theirs == kSizeFat ? 1
                           : theirs == kSizeLarge                        ? 2
                                                                         : -1;
    // A medium ped against a large one gives 16 + 2 = 18, "HUMIL_5-8V6-1". A size without a row or
    // column here gives no group.
    const int32_t base = size == kSizeMedium  ? 16
                         : size == kSizeLarge ? 19
                         : size == kSizeHuge  ? 13
                                              : -1;
    if (column >= 0 && base >= 0) index = base + column;
  }
  // With -1 nothing starts, and a humiliation already set stays.
  if (index >= 0) StartHumiliation(index);
}

// Chooses once: a group already set stays until StopSpeechAnim, even if the emotion changes. The
// partner has to be the player. The type tests run in order and the first match wins; a nerd at
// Friendly, emotion 7, reads row 3, column 5, and gets 18, "SNERD_F".
void CPedEmotions::ChooseSpeechAnim(int32_t emotion, CPed* partner) {
  if (!owner || speechIndex >= 0) return;
  if (!partner) partner = Partner();
  if (!partner || !partner->IsPlayer()) return;
  int32_t row = 7;
  if (IsSocialTypeFat())
    row = 0;
  else if (IsSocialTypeGirl())
    row = 1;
  else if (IsSocialTypeZelko())
    row = 2;
  else if (IsSocialTypeNerd())
    row = 3;
  else if (IsSocialTypeAuth())
    row = 4;
  else if (IsSocialTypeOld(owner))
    row = 5;
  else if (IsSocialTypeNerdGirl())
    row = 6;
  StartSpeechAnim(kSpeechByType[row][SpeechColumn(emotion)]);
}

void CPedEmotions::ChooseKissAnim() {
  if (!owner || kissIndex >= 0) return;
  // The player's worn head item is not read yet, so none forbids a kiss group.
  const int32_t size = SocialSizeOf(owner);
  // The tests below run from the most specific to the least, and index 0, "KISS1", is left when
  // none applies. The fat size comes first because its group does not depend on art classes.
  const bool female = SocialIsFemale(owner);
  int32_t index = 0;
  if (size == kSizeFat)
    index = 5;
  else if ((size == kSizeMedium || size == kSizeLarge) && !female && ArtPassed(3))
    index = 2;
  else if (ArtPassed(4))
    index = 3;
  else if (ArtPassed(3))
    index = 2;
  else if (ArtPassed(2))
    index = female ? 1 : 4;
  StartKissAnim(index);
}

// There are two ways to be ready: the kissable ped flag, which asks for little more, or the full
// list of size, target, emotion and record flag. Becoming ready also stamps the time, so this is
// more than a query.
bool CPedEmotions::IsReadyToBeKissed() {
  if (!owner) return false;
  CPed* player = FindPlayerPed();
  // The player is held as specialTarget and is not the one who apologised. Without a player both
  // tests are false, so this is false too.
  const bool unforgiven = Refers(specialTarget, player) && !Refers(apologiser, player);
  bool ready = false;
  if (owner->GetPedFlag(kPedFlagKissable) != 0) {
    // The attacker and outfit tests bind ambient peds only; another flagged ped just has to be
    // free of the grudge.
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
  // Zero means not stamped yet, so later calls keep the first moment of readiness. The field is
  // also published by Facts, where a condition may change it.
  if (kissReadyTime == 0) kissReadyTime = CFrameTimer::m_gameTimeMs;
  return true;
}

}  // namespace social
