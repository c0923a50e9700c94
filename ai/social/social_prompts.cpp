// What the HUD's social prompts are told of the player and of the ped it
// targets, gathered from the peds and their emotion records. Facts the game
// keeps nowhere yet (the player's state words, the story gates, gift states,
// the social references) stay at their "no" values.
#include <cmath>

#include "acttree/controller/action_controller.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/ped_ally.h"
#include "ai/social/ped_emotions.h"
#include "ai/social/social_refs.h"
#include "ai/social/social_tables.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/social_prompt_facts.h"

namespace social {

namespace {
// How long the prompts stay up after the last moment that refreshed them.
constexpr uint32_t kExchangeAfterglowMs = 400;
constexpr uint32_t kFocusHoldMs = 1000;
constexpr int32_t kFadeBlack = 2;
constexpr int32_t kObjectiveBusy = 22;
constexpr int32_t kHumiliateHealthStat = 63;
constexpr int32_t kPedFlagActionInterrupted = 96;

void Put(float (&to)[3], const CVector& v) {
  to[0] = v.x;
  to[1] = v.y;
  to[2] = v.z;
}
void PutForward(float (&to)[3], const CPed* ped) {
  CVector f;
  ped->GetForward(f);
  Put(to, f);
}
const Objective* CurrentObjective(CPed* ped) {
  PedAI* ai = GetPedAI(ped);
  return ai ? ai->queue.GetCurrentObjective() : nullptr;
}
// The name is hashed once, on the first call. A player without a main controller counts as
// standing.
bool Crouching(CPed* player) {
  static const HashID kCrouch = ComputeNameHash("Crouch");
  ActionController* main = svc::Peds().PedController(player, 0);
  return main && main->IsPlaying(kCrouch, false, false);
}
}  // namespace

// Moves the player's focus to another ped and swaps the speech groups with it: the old ped's group
// is released and one is chosen for the new ped. A ped already in an exchange is not taken as the
// focus, and an old focus in an exchange keeps its group.
void CPedEmotions::SetPlayerSocialFocus(CPed* ped) {
  const uint32_t now = Now();
  // The unsigned difference stays right when the clock wraps. A focus set at 5000 cannot change
  // before 6000.
  if (!ped || now - focusTime < kFocusHoldMs || Refers(socialFocus, ped)) return;
  CPedEmotions* theirs = FindPedEmotions(ped);
  if (theirs && theirs->IsSocializing()) return;
  // The old ped has to be looked up before socialFocus is overwritten below, or its speech group
  // would stay held.
  if (CPedEmotions* before = FindPedEmotions(PedIn(socialFocus));
      before && !before->IsSocializing())
    before->StopSpeechAnim();
  socialFocus.Set(ped->AsEntity());
  // Only a ped with a record already: making one would draw from the shared random stream.
  if (theirs && owner) theirs->ChooseSpeechAnim(theirs->GetEmotionTowards(owner), owner);
  focusTime = now;
}

// Sets one switch in one of two arrays: the disabled one is what FillSocialPromptFacts copies into
// blocked, the override one is what Facts publishes. An entry out of range is ignored.
void CPedEmotions::SetPlayerActionSwitch(int32_t entry, bool disable, bool on) {
  if (entry < 0 || entry >= kSocialActionKinds) return;
  (disable ? playerActionDisabled : playerActionOverride)[entry] = on ? 1 : 0;
}

// Tells whether the prompts should show an exchange with the player. While one of the conditions
// holds, the time is stamped and the answer is true; afterwards it stays true for 400 ms. A last
// stamp at 10000 gives true up to 10399 and false from 10400. The sum is made in 64 bits so that a
// stamp near the end of the clock does not wrap to a small number.
bool CPedEmotions::IsSocialHudActive() {
  CPed* partner = Partner();
  const uint32_t now = Now();
  bool refresh = false;
  if (owner && partner && partner->IsPlayer()) {
    // State 3 or an interrupted action refreshes the stamp unless kFinishAfter is set; with that
    // flag the animation and grapple tests below decide.
    if ((socialActive == 3 || owner->GetPedFlag(kPedFlagActionInterrupted) != 0) &&
        !(flagsA & kFinishAfter)) {
      refresh = true;
    } else {
      // The actions the player has to wait out while the ped still plays them.
      bool waitOut = false;
      switch (chosenAction) {
        case kDismissArmShrug:
        case kHumiliateAttack:
        case kLaugh:
        case kWave:
        case kFlee:
        case kTattle:
        case kLostTemper:
        case kAcceptApology:
          waitOut = true;
          break;
        default:
          break;
      }
      // The action must still be playing on one of the two controllers, since chosenAction alone
      // does not show that its animation has ended.
      const bool playing =
          owner->trees && (owner->trees->controllers[0].IsPlayingName("SocialAnims", true, true) ||
                           owner->trees->controllers[1].IsPlayingName("Animations", true, true));
      refresh = (waitOut && playing) || owner->grapplePartner == partner;
    }
  }
  if (refresh) {
    // Asking has a side effect here: the stamp moves, and the 400 ms start again.
    displayTime = now;
    return true;
  }
  // The stamp may lie ahead (held while grappled); 0 is never.
  return displayTime != 0 &&
         static_cast<uint64_t>(now) < static_cast<uint64_t>(displayTime) + kExchangeAfterglowMs;
}

// Fills both records from scratch. False means an output or the player is missing, and then
// nothing is written. Having no usable target still gives true, with the player's facts filled and
// the target record left at its defaults, so a caller has to look at target->ped.
bool FillSocialPromptFacts(SocialPromptPlayerFacts* player, SocialPromptTargetFacts* target) {
  CPlayerPed* me = FindPlayerPed();
  if (!player || !target || !me) return false;
  *player = SocialPromptPlayerFacts{};
  *target = SocialPromptTargetFacts{};
  Put(player->position, me->GetPosition());
  PutForward(player->forward, me);
  player->screenFaded = svc::Camera().FadeState() == kFadeBlack;
  player->inVehicle = me->IsInVehicle();
  player->crouching = Crouching(me);
  player->punishmentPoints = me->punishmentPoints;

  CPed* ped = LivePed(me->GetTarget());
  // A dead target, or the player itself, counts as no target. Returning here also leaves the
  // social focus where it was.
  if (!ped || ped == me || ped->isDead) return true;
  target->ped = ped;
  Put(target->position, ped->GetPosition());
  PutForward(target->forward, ped);
  target->dog = svc::Peds().IsDog(ped);
  target->female = SocialIsFemale(ped);
  target->scenario = ped->IsScenarioPed();
  target->faction = ped->facts.Faction;
  target->wantedItem = ped->GetDesiredGift();
  target->canReceiveGift = ped->CanReceiveGift();
  const float maxHealth = ped->facts.MaxHealth;
  // A ped without a positive maximum reads as 0 instead of dividing by zero.
  target->healthFraction = maxHealth > 0.0f ? ped->GetHealth() / maxHealth : 0.0f;
  // The stat is a percentage and the prompt wants a fraction: 50 becomes 0.5.
  target->humiliateHealth = static_cast<float>(ped->GetStat(kHumiliateHealthStat)) / 100.0f;

  const Objective* o = CurrentObjective(ped);
  // The -1 stands for a ped without an objective, so o is not read further down in that case.
  const int32_t kind = o ? o->kind : -1;
  target->objective22 = kind == kObjectiveBusy;
  if (kind == kObjectiveAttackPed)
    target->attackingPlayer =
        static_cast<const AttackPedObjective*>(o)->target.Get() == me->AsEntity();
  // Reads objective22, so it has to follow the line that sets it.
  target->free = !CPedEmotions::IsBusy(ped) && !ped->IsInVehicle() && !target->objective22;
  if (const CPedAllyInfo* allies = FindPedAllyInfo(me))
    target->inAllyChain = allies->IsInChain(ped);

  if (CPedEmotions* e = FindPedEmotions(ped)) {
    target->socialState = e->socialActive;
    // This call can move the ped's display stamp, as well as reading it.
    target->exchangeInProgress = e->IsSocialHudActive();
    for (int32_t i = 0; i < kSocialActionKinds; ++i)
      target->blocked[i] = e->playerActionDisabled[i];
    target->emotion = e->GetEmotionTowards(me);
    target->readyToBeKissed = e->IsReadyToBeKissed();
  } else {
    // Read without its personality, which would draw from the shared random stream.
    CPedEmotions fresh;
    // A temporary record on the stack answers for a ped that has none. Its random source returns
    // 0, and the offsets are cleared after Init so that no personality enters the emotion.
    fresh.Init(ped, [] { return 0; });
    fresh.aggressionOffset = fresh.likingOffset = 0;
    target->emotion = fresh.GetEmotionTowards(me);
  }
  // Runs on each call with a live target; the hold time inside SetPlayerSocialFocus is what keeps
  // the focus from jumping between peds.
  if (CPedEmotions* mine = FindPedEmotions(me)) mine->SetPlayerSocialFocus(ped);
  return true;
}

}  // namespace social
