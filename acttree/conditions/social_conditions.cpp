/*
 * Tests a ped's social record for the action tree: its partner, state, emotion and history, along
 * with the body and faction groups the ped falls into. SocialFactsOf fetches the record and gives
 * null for a null ped, which the tests built on it turn into false. Two conditions write as they
 * evaluate: ConditionIsReadyToBeKissed stamps a time, and ConditionSocialScriptCallback runs a
 * script callback and moves the states of the ped and its partner on, so later tests see the
 * change. Macros supply the constructor and the null guard for the short tests.
 */
#include <cstddef>
#include <initializer_list>

#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/social_condition_hooks.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/social_conditions.h"
#include "acttree/core/condition_list.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"

namespace {

constexpr int32_t kAnimNone = 25;
constexpr int32_t kPlayerFaction = 13;
constexpr int32_t kSizeFat = 3;
constexpr int32_t kSizeHuge = 4;
constexpr int32_t kFlagSocialSpeechPreloadStage = 76;
constexpr int32_t kFlagAISocialActionStarted = 96;

CPed* Player() { return svc::Peds().PlayerPed(); }
CPed* TargetPed(CPed* p) { return p ? cond::PedOf(svc::Peds().TargetEntity(p)) : nullptr; }
bool Female(CPed* p) { return svc::Peds().IsFemale(p); }
// Gives -1 for an unknown size. That equals neither the fat nor the huge value, so such a ped
// passes the "not fat" tests below.
int32_t BodySize(CPed* p) {
  int32_t size = -1;
  return svc::Peds().CharacterSize(p, &size) ? size : -1;
}
// Not counted as a busy partner while bit 0 of the first flag byte is set.
bool Busy(const PedSocialFacts* f) { return f && (f->SocialFlags[0] & 1) == 0; }
// A ped other than the excluded ones, from the last slot down, that
// socializes with the partner.
bool SomeoneSocializesWith(CPed* partner, CPed* skipA, CPed* skipB) {
  // Empty slots are dropped before the exclusions are compared, so a null skipB excludes nobody. A
  // partner still named in a record whose state is 0 does not count.
  for (int32_t i = svc::Peds().PedSlotCount() - 1; i >= 0; --i) {
    CPed* q = svc::Peds().PedInSlot(i);
    if (!q || q == skipA || q == skipB) continue;
    const PedSocialFacts* f = SocialFactsOf(q);
    if (f && f->SocialState != 0 && f->SocialPartner == partner && Busy(f)) return true;
  }
  return false;
}
// Gives -1 when the service has no answer, which no wanted emotion of 0 or above can equal.
int32_t EmotionTowards(CPed* p, CPed* other) {
  int32_t e = -1;
  return svc::Peds().EmotionTowards(p, other, &e) ? e : -1;
}
}  // namespace

PedSocialFacts* SocialFactsOf(CPed* ped) { return ped ? svc::Peds().SocialFacts(ped) : nullptr; }
bool IsSocialTypeOld(CPed* ped) {
  static const HashID kMale = ComputeNameHash("STAT_CV_MALE_OLD");
  static const HashID kFemale = ComputeNameHash("STAT_CV_FEMALE_OLD");
  HashID key = 0;
  return ped && svc::Peds().StatsKey(ped, &key) && (key == kMale || key == kFemale);
}

#define ACT_DEFAULTS(cls) cls::cls()
// A test of the ped's social record.
#define ACT_SOCIAL_TEST(cls, test)                           \
  ACT_DEFAULTS(cls) {}                                       \
  bool cls::Evaluate(ActionContext* c) {                     \
    PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr); \
    return f && (test);                                      \
  }
#define ACT_INT_PARAM Param<int32_t>(offsetof(ConditionIntImage, value))
#define ACT_INT_DEFAULTS(cls, v) \
  ACT_DEFAULTS(cls) { SetParam<int32_t>(offsetof(ConditionIntImage, value), v); }

ACT_DEFAULTS(ConditionShouldSocialize) {}
bool ConditionShouldSocialize::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().ShouldSocialize(c->Ped);
}

ACT_DEFAULTS(ConditionShouldAllowApology) {}
bool ConditionShouldAllowApology::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().ShouldAllowApology(c->Ped);
}

// Unlike the wait and act tests further down, this one does not ask for a partner.
ACT_SOCIAL_TEST(ConditionIsSocialTarget, f->SocialState == 3 || f->SocialState == 4)

ACT_INT_DEFAULTS(ConditionUseSocialOverride, kAnimNone)
bool ConditionUseSocialOverride::Evaluate(ActionContext* c) {
  PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  const int32_t anim = ACT_INT_PARAM;
  // The range check guards the table index. The default of 25 lies inside the 26 entries and is
  // looked up like the others; an entry counts as set at exactly 1.
  return f && anim >= 0 && anim < PedSocialFacts::kAnimCount && f->SocialOverride[anim] == 1;
}

ACT_INT_DEFAULTS(ConditionPlayerUseSocialOverride, 23)
bool ConditionPlayerUseSocialOverride::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || cond::FactionOf(c->Ped) != kPlayerFaction) return false;
  const PedSocialFacts* t = SocialFactsOf(TargetPed(c->Ped));
  // The override is read from the target's record, not the player's. Actions count from 23: 23 is
  // slot 0, 38 is slot 15, the last, and 22 or 39 is refused.
  const int32_t slot = ACT_INT_PARAM - PedSocialFacts::kFirstPlayerAction;
  return t && slot >= 0 && slot < PedSocialFacts::kPlayerActionCount &&
         t->PlayerActionOverride[slot] == 1;
}

ACT_INT_DEFAULTS(ConditionSocialAnimIs, kAnimNone)
bool ConditionSocialAnimIs::Evaluate(ActionContext* c) {
  const PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  if (!f) return false;
  // The recorded animation counts in states 1 and 3 alone; otherwise the ped is taken to play
  // none. In state 2 with animation 7 recorded, a parameter of 7 fails and 25 passes.
  if (f->SocialState == 1 || f->SocialState == 3) return f->SocialAnim == ACT_INT_PARAM;
  return ACT_INT_PARAM == kAnimNone;
}

ACT_INT_DEFAULTS(ConditionSocialEmotionIs, 3)
bool ConditionSocialEmotionIs::Evaluate(ActionContext* c) {
  const PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  return f && f->SocialEmotion == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionHumiliationGroupIs) {}
bool ConditionHumiliationGroupIs::Evaluate(ActionContext* c) {
  const PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  return f && f->HumiliationGroup == ACT_INT_PARAM;
}

ACT_DEFAULTS(ConditionIsSocializing) {}
bool ConditionIsSocializing::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  // With the byte set, the player's own record is not consulted: he socializes when some other ped
  // names him as its partner.
  if (Param<uint8_t>(offsetof(ConditionByteImage, value)) && c->Ped == Player())
    return SomeoneSocializesWith(c->Ped, c->Ped, nullptr);
  const PedSocialFacts* f = SocialFactsOf(c->Ped);
  return f && f->SocialState != 0 && f->SocialPartner;
}

ACT_DEFAULTS(ConditionIsSocializingWithPlayer) {}
bool ConditionIsSocializingWithPlayer::Evaluate(ActionContext* c) {
  const PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  // The separate partner test keeps a null partner from matching when there is no player ped.
  return f && f->SocialState != 0 && f->SocialPartner && f->SocialPartner == Player();
}

ACT_SOCIAL_TEST(ConditionIsWantingToSocialize, (f->SocialFlags[0] & 0x10) && f->SocialWish)

ACT_INT_DEFAULTS(ConditionIsEmotionTowardsTarget, 3)
bool ConditionIsEmotionTowardsTarget::Evaluate(ActionContext* c) {
  return c && c->Ped && EmotionTowards(c->Ped, TargetPed(c->Ped)) == ACT_INT_PARAM;
}

ACT_INT_DEFAULTS(ConditionIsEmotionTowardsPlayer, 3)
bool ConditionIsEmotionTowardsPlayer::Evaluate(ActionContext* c) {
  return c && c->Ped && EmotionTowards(c->Ped, Player()) == ACT_INT_PARAM;
}

// Given a partner, the wait test takes the even states 2, 4 and 6 and the act test the odd ones;
// state 0 satisfies neither. Of the two initial tests after them, the action test also accepts the
// reaction bit, so an initial reaction passes both.
ACT_SOCIAL_TEST(ConditionIsSocialStateWait,
                f->SocialPartner &&
                    (f->SocialState == 2 || f->SocialState == 4 || f->SocialState == 6))
ACT_SOCIAL_TEST(ConditionIsSocialStateAct,
                f->SocialPartner &&
                    (f->SocialState == 1 || f->SocialState == 3 || f->SocialState == 5))
ACT_SOCIAL_TEST(ConditionIsSocialInitialReaction, (f->SocialFlags[1] & 0x80) != 0)
ACT_SOCIAL_TEST(ConditionIsSocialInitialAction,
                (f->SocialFlags[2] & 0x01) != 0 || (f->SocialFlags[1] & 0x80) != 0)

ACT_DEFAULTS(ConditionIsReadyToBeKissed) {}
bool ConditionIsReadyToBeKissed::Evaluate(ActionContext* c) {
  if (!c || !c->Ped || !svc::AI().IsReadyToBeKissed(c->Ped)) return false;
  PedSocialFacts* f = SocialFactsOf(c->Ped);
  // Zero means not stamped yet, so the first success is kept and later evaluations leave it alone.
  // The result does not depend on the record.
  if (f && f->KissReadyTime == 0) f->KissReadyTime = cond::NowMs();
  return true;
}

// --- Social types ------------------------------------------------------------------------

namespace {
struct SocialBody {
  int32_t faction, size;
  bool female, old;
};
// Either fills all four fields or returns false with the struct untouched; the type tests below
// rely on this by calling it first.
bool BodyOf(ActionContext* c, SocialBody* b) {
  if (!c || !c->Ped) return false;
  b->faction = cond::FactionOf(c->Ped);
  b->size = BodySize(c->Ped);
  b->female = Female(c->Ped);
  b->old = IsSocialTypeOld(c->Ped);
  return true;
}
bool OneOf(int32_t v, std::initializer_list<int32_t> set) {
  for (int32_t s : set)
    if (v == s) return true;
  return false;
}
}  // namespace

#define ACT_SOCIAL_TYPE(cls, test)       \
  ACT_DEFAULTS(cls) {}                   \
  bool cls::Evaluate(ActionContext* c) { \
    SocialBody b{};                      \
    return BodyOf(c, &b) && (test);      \
  }

// More than one type can hold for a ped: an old man of faction 0 who is not fat passes both AUTH
// and OLD. Huge women are left out of GIRL and counted with the men in AUTH and GEN; one of
// faction 9 who is not old is GEN, while at size 2 she would be GIRL.
ACT_SOCIAL_TYPE(ConditionSocialTypeFAT, b.size == kSizeFat && !b.old)
ACT_SOCIAL_TYPE(ConditionSocialTypeGIRL,
                b.female&& b.size != kSizeFat && b.size != kSizeHuge && !b.old && b.faction != 1)
ACT_SOCIAL_TYPE(ConditionSocialTypeZELKO,
                OneOf(b.faction, {2, 3, 4, 11}) && !b.female && b.size != kSizeFat)
ACT_SOCIAL_TYPE(ConditionSocialTypeNERD, b.faction == 1 && !b.female && b.size != kSizeFat)
ACT_SOCIAL_TYPE(ConditionSocialTypeAUTH, OneOf(b.faction, {0, 7}) && b.size != kSizeFat &&
                                             (!b.female || b.size == kSizeHuge))
ACT_SOCIAL_TYPE(ConditionSocialTypeGEN, !OneOf(b.faction, {0, 1, 2, 3, 4, 7, 11}) &&
                                            b.size != kSizeFat && !b.old &&
                                            (!b.female || b.size == kSizeHuge))
ACT_SOCIAL_TYPE(ConditionSocialTypeOLD, b.old)
ACT_SOCIAL_TYPE(ConditionSocialTypeNERDGIRL, b.faction == 1 && b.female && b.size != kSizeFat)

// --- Decisions and bookkeeping ------------------------------------------------------------

ACT_DEFAULTS(ConditionSocialScriptCallback) {}
bool ConditionSocialScriptCallback::Evaluate(ActionContext* c) {
  PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  if (!f) return false;
  const int32_t anim = f->SocialAnim;
  // The bounds check has to come before the callback table is indexed further down.
  if (anim < 0 || anim >= PedSocialFacts::kAnimCount ||
      !svc::Script().HasSocialCallback(c->Ped, anim))
    return false;
  // While this flag is set the answer is already true, but the callback is not run and no state
  // moves.
  if (cond::PedFlag(c->Ped, kFlagSocialSpeechPreloadStage)) return true;
  if (f->CallbackDone[anim]) return false;
  svc::Script().RunSocialCallback(c->Ped, anim);
  f->SocialFlags[0] |= 0x04;
  // The partner is read after the callback has run, so a change the script made to it is
  // respected.
  PedSocialFacts* partner = SocialFactsOf(f->SocialPartner);
  const uint32_t now = cond::NowMs();
  // With the player as partner, just this ped's record moves: 3 becomes 5, anything else 2.
  // Otherwise both records move together. A starter in state 1 goes to 2 and its partner to 3;
  // when that partner's callback runs in state 3, it goes to 6 and the starter, if still its
  // partner, to 5. Other states are left as they are, and the time is not stamped.
  if (f->SocialPartner && f->SocialPartner == Player()) {
    f->LastSocialActionTime = now;
    f->SocialState = f->SocialState == 3 ? 5 : 2;
  } else if (f->SocialState == 1) {
    f->LastSocialActionTime = now;
    f->SocialState = 2;
    if (partner) partner->SocialState = 3;
  } else if (f->SocialState == 3) {
    f->LastSocialActionTime = now;
    f->SocialState = 6;
    if (partner) partner->SocialState = 5;
  }
  if (PedConditionFacts* pf = cond::FactsOf(c->Ped)) pf->PedFlags[kFlagAISocialActionStarted] = 0;
  return true;
}

ACT_DEFAULTS(ConditionSocialActionInterrupted) {}
bool ConditionSocialActionInterrupted::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::AI().CheckSocialActionInterrupted(c->Ped);
}

ACT_DEFAULTS(ConditionIsKissCount) {
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, compareOp), 5);
}
bool ConditionIsKissCount::Evaluate(ActionContext* c) {
  const PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  return f && CompareFloatsByOperator(
                  static_cast<float>(f->KissCount),
                  static_cast<float>(Param<int32_t>(offsetof(ConditionIntCompareImage, threshold))),
                  Param<int32_t>(offsetof(ConditionIntCompareImage, compareOp)));
}

ACT_DEFAULTS(ConditionTimeOfLastSocialAction) {
  SetParam<int32_t>(offsetof(ConditionIntCompareImage, compareOp), 5);
}
bool ConditionTimeOfLastSocialAction::Evaluate(ActionContext* c) {
  const PedSocialFacts* f = SocialFactsOf(c ? c->Ped : nullptr);
  if (!f) return false;
  // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967000 to 200
  // gives 496. A record whose time is still 0 yields the whole clock value.
  const uint32_t elapsed = cond::NowMs() - f->LastSocialActionTime;
  return CompareFloatsByOperator(
      static_cast<float>(elapsed),
      static_cast<float>(Param<int32_t>(offsetof(ConditionIntCompareImage, threshold))),
      Param<int32_t>(offsetof(ConditionIntCompareImage, compareOp)));
}

ACT_DEFAULTS(ConditionIsTargetBusySocializing) {}
bool ConditionIsTargetBusySocializing::Evaluate(ActionContext* c) {
  CPed* t = TargetPed(c ? c->Ped : nullptr);
  if (!t) return false;
  // For the player the slots are searched for a third ped socializing with him, leaving out the
  // one that asks. For others the target's own record must name a partner, and it is the partner's
  // busy bit that decides.
  if (cond::FactionOf(t) == kPlayerFaction) return SomeoneSocializesWith(t, c->Ped, t);
  const PedSocialFacts* f = SocialFactsOf(t);
  return f && f->SocialState != 0 && f->SocialPartner && Busy(SocialFactsOf(f->SocialPartner));
}

// Reading c->Ped needs no check of its own: a null context gives a null target and so a null
// record, which ends the test first.
#define ACT_TARGET_RECORD(cls, field)           \
  ACT_DEFAULTS(cls) {}                          \
  bool cls::Evaluate(ActionContext* c) {        \
    CPed* t = TargetPed(c ? c->Ped : nullptr);  \
    const PedSocialFacts* f = SocialFactsOf(t); \
    return f && f->field == c->Ped;             \
  }
ACT_TARGET_RECORD(ConditionHaveIAssaultedTargetPed, AssaultedBy)
ACT_TARGET_RECORD(ConditionHaveIHarassedTargetPed, HarassedBy)
ACT_TARGET_RECORD(ConditionHaveIDismissedTargetPed, DismissedBy)
