/*
 * Works out how one ped feels towards another as an aggression and a liking figure, and turns the
 * pair into an emotion. InputsTowards gathers the facts of both peds into a plain struct,
 * ComputeEmotion does the arithmetic on it, and GetEmotionTowards chooses between that result and
 * an emotion already held. SetEmotionTowards works backwards, storing offsets that bring later
 * computations to the wanted emotion. The records sit in an array indexed by ped pool slot and are
 * matched by owner and slot status, so a ped that reuses a slot does not inherit the feelings of
 * the one before.
 */
#include "ai/social/ped_emotions.h"

#include <algorithm>
#include <memory>

#include "ai/social/social_tables.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "peds/ped_stats.h"
#include "platform/crand.h"
#include "story/missions/gift_requirements.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace social {

namespace {
constexpr int32_t kFactionNerd = 1, kFactionJock = 2;
constexpr int32_t kSizeFat = 3, kSizeHuge = 4;
// The statistics the respect sign weighs.
constexpr int32_t kStatRespectGiven = 6, kStatRespectTaken = 14;

// Zero counts as positive, so a respect sign is 1 or -1 and never 0.
int32_t Sign(int32_t v) { return v >= 0 ? 1 : -1; }
// When the bounds cross, the high end wins: Clamp(0, 2, 1) gives 1, where ClampLowWins gives 2.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }
// Kept to lo..hi, the low end winning when they cross.
int32_t ClampLowWins(int32_t v, int32_t lo, int32_t hi) { return std::max(std::min(v, hi), lo); }

const CPedModelInfo* PedModel(const CPed* ped) {
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  // The kind test is what makes the downcast valid; a model that is not a ped's gives null.
  return info && info->kind == kModelInfoPed ? static_cast<const CPedModelInfo*>(info) : nullptr;
}
bool IsFemale(const CPed* ped) {
  const CPedModelInfo* m = PedModel(ped);
  return m && m->sexFlag == 1;
}
int32_t SizeOf(const CPed* ped) {
  const CPedModelInfo* m = PedModel(ped);
  // A ped with no model record or a negative body size counts as size 1.
  return m && m->GetBodySize() >= 0 ? m->GetBodySize() : 1;
}
CPed* PedOf(const SafeEntityRef& ref) {
  CEntity* e = ref.Get();
  return e && e->IsPed() ? LivePed(e) : nullptr;
}
// A null ped matches nothing, not even an empty reference.
bool Is(const SafeEntityRef& ref, CPed* ped) { return ped && ref.Get() == ped->AsEntity(); }
bool IsOld(const CPed*) {
  // The old peds are named by their statistics records, which the peds do
  // not tell apart yet: no ped counts as old.
  return false;
}
}  // namespace

bool SocialIsFemale(const CPed* ped) { return IsFemale(ped); }
int32_t SocialSizeOf(const CPed* ped) { return SizeOf(ped); }

MoodLimits ModelMoodLimits(int32_t model) {
  // The models with limits of their own; every other takes the full range.
  switch (model) {
    case 2:
      return {-1, 4, -5, 1};
    case 3:
      return {-5, 1, -3, 1};
    case 50:
      return {-1, 5, -3, 3};
    case 100:
      return {-1, 1, -1, 3};
    case 263:
      // With every limit at zero, both figures towards a ped of another faction are held at 0
      // until an adjustment is added.
      return {0, 0, 0, 0};
    default:
      return {};
  }
}

// The value weighs ten times the statistics: a value of 2 with a base of -19 gives 1, and with -21
// gives -1.
int32_t RespectSignOf(int32_t value, int32_t base) { return Sign(10 * value + base); }

// The order of the steps is part of the result: faction tables, sex, weapons, size, respect,
// offsets, model limits, adjustments and the final clamp. Both outputs may be null.
int32_t ComputeEmotion(const MoodInputs& in, int32_t* outAggression, int32_t* outLiking) {
  const int32_t f = in.faction, t = in.targetFaction;
  const bool towardsPlayer = t == kFactionPlayer1;
  int32_t aggression = FactionAggression(f, t);
  int32_t liking = FactionLiking(f, t);
  // The target's aggression back towards this ped. It is not returned, but when it ends up
  // negative it raises this ped's aggression further down.
  int32_t g = FactionAggression(t, f);
  // Attitude 2 is neutral. An attitude of 4 gives 6, which is added to liking and taken off
  // aggression; 0 gives -6 and does the reverse.
  const int32_t m = (in.attitude - 2) * 3;

  int32_t o1 = in.aggressionOffset, o2 = in.likingOffset, o3 = in.targetAggressionOffset;
  if (towardsPlayer) {
    o3 = 0;
    if (f == kFactionTownperson) {
      o1 = 0;
    } else {
      // Towards the player the chapter replaces the ped's own offset. The division is whole, so
      // chapters 0 to 2 give 1, 3 to 5 give 0 and 6 gives -1.
      o1 = 1 - in.chapter / 3;
      o2 = 0;
    }
  }

  if (towardsPlayer && in.female) {
    // Halving drops the fraction towards zero: 3 becomes 1 and -1 becomes 0. This case comes
    // first, so a female facing the player gets the halving and none of the changes below.
    aggression /= 2;
  } else if (in.targetFemale && !in.female) {
    g /= 2;
    aggression -= 1;
    liking += 2;
  } else if (!in.targetFemale && in.female) {
    g -= 1;
    aggression /= 2;
  }

  if (in.ambient) {
    if (in.holdsWeapon && !in.targetHoldsWeapon) g -= 1;
    if (in.targetHoldsWeapon && !in.holdsWeapon) aggression -= 1;
  }

  // The larger ped gains what the smaller loses: size 4 against size 2 adds 2 to aggression and
  // takes 2 from g.
  const int32_t s = in.size - in.targetSize;
  aggression += s;
  g -= s;

  // The sign is taken from aggression as it stands here, before attitude and offsets. Moving this
  // below them would change which way respect pushes.
  const int32_t p =
      towardsPlayer && in.playerRespectNegative ? -1 : RespectSignOf(aggression, in.respectBase);
  const int32_t q = towardsPlayer ? 1 : RespectSignOf(g, in.targetRespectBase);

  liking += o2 + m;
  g += o3;
  if (!towardsPlayer) g += q;
  // Needs the finished g from the lines above. Half of a negative g is added to aggression,
  // rounded towards zero: -4 adds 2 and -3 adds 1.
  aggression += p + o1 - m - std::min(g, 0) / 2;
  aggression += in.extraAggression;
  liking += in.extraLiking;

  if (towardsPlayer) {
    aggression += in.playerAggressionShift;
    liking += in.playerLikingShift;
    const int32_t lowA = in.fourthEnglishPassed ? -5 : in.limits.minAggression;
    const int32_t lowL = in.minLikingZero && !in.playerRespectNegative ? 0 : in.limits.minLiking;
    if (!in.extorting && in.giftMinded) {
      // A gift-minded ped that is not extorting is never above 0 in aggression here, and its
      // liking is brought to 2 to 5 without regard to the model's upper limit.
      aggression = std::min(aggression, 0);
      aggression = ClampLowWins(aggression, lowA, in.limits.maxAggression);
      liking = std::max(lowL, Clamp(liking, 2, 5));
    } else {
      if (in.ambientCheapGift) liking -= 3;
      aggression = ClampLowWins(aggression, lowA, in.limits.maxAggression);
      liking = ClampLowWins(liking, lowL, in.limits.maxLiking);
    }
  } else if (t != f) {
    // Peds of the same faction skip the model's limits, leaving the general mood range below to
    // bound them.
    aggression = ClampLowWins(aggression, in.limits.minAggression, in.limits.maxAggression);
    liking = ClampLowWins(liking, in.limits.minLiking, in.limits.maxLiking);
  }

  // Grown-ups keep their temper with the students unless told otherwise.
  const bool grownUp = f == 7 || f == 8 || f == kFactionTownperson || f == kFactionShopkeep;
  const bool youngster = (t >= 1 && t <= 6) || (t >= 11 && t <= 13);
  if (!in.adjusted && grownUp && youngster) {
    aggression = 0;
    liking = Clamp(liking, 0, 3);
  }
  if (in.adjusted) {
    // Added after the model's limits, so that a requested emotion can be reached even where those
    // limits would rule it out.
    aggression += in.adjustAggression;
    liking += in.adjustLiking;
  }

  aggression = Clamp(aggression, kMoodMin, kMoodMax);
  liking = Clamp(liking, kMoodMin, kMoodMax);
  if (outAggression) *outAggression = aggression;
  if (outLiking) *outLiking = liking;
  int32_t emotion = EmotionFromMood(aggression, liking);
  // A special target gets a second try with liking 2 lower and aggression moved 2 in the direction
  // of the respect sign. The output figures are already written and keep the first mood.
  if (emotion == kDismissive && in.specialTarget)
    emotion = EmotionFromMood(Clamp(aggression + 2 * p, kMoodMin, kMoodMax),
                              Clamp(liking - 2, kMoodMin, kMoodMax));
  return emotion;
}

CPedEmotions::CPedEmotions() = default;
CPedEmotions::~CPedEmotions() {
  // Runs whenever a record is dropped or replaced, so callbacks still registered are given back to
  // the script service.
  for (ObjectiveCallbackSlot& slot : playerActionCallbacks)
    if (slot.callback) svc::Script().ReleaseObjectiveCallback(slot);
}

void CPedEmotions::Init(CPed* ped, int32_t (*rand)()) {
  owner = ped;
  // A generator passed in must return 0 to 32767, the range the divisions below are built on.
  if (!rand) rand = [] { return static_cast<int32_t>(plat::CRand()); };
  if (ped && ped->facts.Faction == kFactionTownperson) {
    aggressionOffset = 0;
    // Gives -1 to 2 for nearly all draws, and 3 for 32767 alone: a draw of 20000 makes 80000 /
    // 32767 = 2, less 1 is 1.
    likingOffset = rand() * 4 / 32767 - 1;
  } else if (ped && ped->socialGroup < 0) {
    // Each is -1 or 0, and 1 for a draw of 32767 alone. Two draws are made, aggression first.
    aggressionOffset = rand() * 2 / 32767 - 1;
    likingOffset = rand() * 2 / 32767 - 1;
  } else {
    aggressionOffset = likingOffset = 0;
  }
  const int32_t attitude = ped ? ped->GetAttitudeToType(kFactionPlayer1) : 2;
  // The two shifts mirror each other: attitude 4 gives -2 aggression and +2 liking, while 2, also
  // used for no ped, gives none.
  playerAggressionShift = 2 - attitude;
  playerLikingShift = attitude - 2;
  currentEmotion = kDismissive;
  lockedEmotion = -1;
  requestedPlayerEmotion = -1;
  socialActive = 0;
}

// Weighs the value against what the owner and its social partner have given and taken. With 5
// taken and 2 given by the owner, and 1 given and 6 taken by the partner, the base is 3 - 5 = -2,
// so a value of 0 gives -1 and a value of 1 gives 1.
int32_t CPedEmotions::RespectSign(int32_t value) const {
  int32_t base = 0;
  if (owner) base = owner->GetStat(kStatRespectTaken) - owner->GetStat(kStatRespectGiven);
  if (const CPed* partner = PedOf(socialTarget))
    base += partner->GetStat(kStatRespectGiven) - partner->GetStat(kStatRespectTaken);
  return RespectSignOf(value, base);
}

MoodInputs CPedEmotions::InputsTowards(CPed* target) const {
  MoodInputs in;
  // Without both peds the inputs keep their defaults.
  if (!owner || !target) return in;
  in.faction = owner->facts.Faction;
  in.targetFaction = target->facts.Faction;
  in.attitude = owner->GetAttitudeToType(in.targetFaction);
  in.chapter = svc::Gameplay().CurrentChapter();
  in.aggressionOffset = aggressionOffset;
  in.likingOffset = likingOffset;
  // This may make the target's record, drawing its random offsets, so a const question here can
  // still change the record array.
  if (const CPedEmotions* other = GetPedEmotions(target))
    in.targetAggressionOffset = other->aggressionOffset;
  in.female = IsFemale(owner);
  in.targetFemale = IsFemale(target);
  in.ambient = owner->IsAmbient();
  in.holdsWeapon = owner->IsArmed();
  in.targetHoldsWeapon = target->IsArmed();
  in.size = SizeOf(owner);
  in.targetSize = SizeOf(target);
  in.respectBase = owner->GetStat(kStatRespectTaken) - owner->GetStat(kStatRespectGiven);
  if (const CPed* partner = PedOf(socialTarget))
    in.respectBase += partner->GetStat(kStatRespectGiven) - partner->GetStat(kStatRespectTaken);
  in.targetRespectBase = target->GetStat(kStatRespectTaken) - target->GetStat(kStatRespectGiven);
  // The target is weighed with its own social partner, who need not be this ped.
  if (const CPedEmotions* other = GetPedEmotions(target))
    if (const CPed* partner = PedOf(other->socialTarget))
      in.targetRespectBase +=
          partner->GetStat(kStatRespectGiven) - partner->GetStat(kStatRespectTaken);
  in.playerRespectNegative = playerRespectNegative;
  in.minLikingZero = minLikingZero;
  in.playerAggressionShift = playerAggressionShift;
  in.playerLikingShift = playerLikingShift;
  in.extorting = extorting;
  const bool giftEntry = owner->socialGroup >= 0;
  // True when the ped can receive a gift, has a gift entry or has already been given one.
  in.giftMinded =
      owner->CanReceiveGift() || (giftEntry && !owner->giftReceived) || owner->giftReceived;
  if (in.ambient && giftEntry)
    if (const GiftRequirement* e = CGiftRequirementTable::Entry(owner->socialGroup))
      in.ambientCheapGift = e->giftType >= 0 && e->giftType <= 2;
  in.limits = ModelMoodLimits(owner->modelIndex);
  // The stored adjustment belongs to the emotion target alone; towards anyone else the ped feels
  // what the plain computation gives.
  in.adjusted = adjusted && Is(emotionTarget, target);
  in.adjustAggression = adjustAggression;
  in.adjustLiking = adjustLiking;
  in.specialTarget = Is(specialTarget, target);
  return in;
}

int32_t CPedEmotions::GetEmotionTowards(CPed* target, bool recompute, int32_t* outAggression,
                                        int32_t* outLiking) {
  const bool isEmotionTarget = Is(emotionTarget, target);
  // During an exchange with this partner the held emotion is the answer, and the output figures
  // are not written. Pass recompute to be sure of getting them.
  if (!recompute && socialActive != 0 && target && Is(socialTarget, target))
    return lockedEmotion != -1 && isEmotionTarget ? lockedEmotion : currentEmotion;
  if (!target) return kDismissive;
  // A lock has no figures to give, so a caller that asks for them gets the computed emotion
  // instead of the locked one.
  if (!recompute && !outAggression && !outLiking && isEmotionTarget && lockedEmotion != -1)
    return lockedEmotion;
  return ComputeEmotion(InputsTowards(target), outAggression, outLiking);
}

void CPedEmotions::SetEmotionTowards(CPed* target, int32_t emotion, bool lock, bool keepLock) {
  if (!target) return;
  int32_t aggression = 0, liking = 0;
  // Recomputing gets past the lock and the held emotion, since the offsets must be measured from
  // the real figures.
  const int32_t current = GetEmotionTowards(target, true, &aggression, &liking);
  ApplyEmotionRequest(target, emotion, lock, keepLock, current, aggression, liking);
}

void CPedEmotions::ApplyEmotionRequest(CPed* target, int32_t emotion, bool lock, bool keepLock,
                                       int32_t current, int32_t aggression, int32_t liking) {
  if (!target) return;
  if (target->IsPlayer()) requestedPlayerEmotion = emotion;
  adjusted = true;
  // Must be read before emotionTarget is set below, or each target would look like the old one.
  const bool wasTarget = Is(emotionTarget, target);
  if (current != emotion) {
    int32_t a = 0, l = 0;
    if (NearestMoodOf(emotion, aggression, liking, &a, &l)) {
      if (wasTarget) {
        // The figures already contain the old adjustment, so the difference is added to it. With
        // an adjustment of 2 inside an aggression of 3, reaching 4 makes the adjustment 3.
        adjustAggression += a - aggression;
        adjustLiking += l - liking;
      } else {
        // For a new target the figures hold no adjustment, so the difference replaces the one kept
        // for the former target.
        adjustAggression = a - aggression;
        adjustLiking = l - liking;
      }
      emotionTarget.Set(target->AsEntity());
    }
  } else {
    // The wanted emotion is already felt. The same target keeps the offsets that may be producing
    // it, while a new one starts from none.
    if (!wasTarget) adjustAggression = adjustLiking = 0;
    emotionTarget.Set(target->AsEntity());
  }
  // With keepLock an existing lock carries over to the new emotion, but none is made where there
  // was none; -1 means unlocked.
  lockedEmotion = lock || (keepLock && lockedEmotion != -1) ? emotion : -1;
}

// This size takes precedence, as each of the other social types below turns it down.
bool CPedEmotions::IsSocialTypeFat() const {
  return owner && SizeOf(owner) == kSizeFat && !IsOld(owner);
}
// Nerd girls have a type of their own, and a huge female is judged with the males under the Auth
// and Gen types.
bool CPedEmotions::IsSocialTypeGirl() const {
  if (!owner || !IsFemale(owner)) return false;
  const int32_t size = SizeOf(owner);
  return size != kSizeFat && size != kSizeHuge && !IsOld(owner) &&
         owner->facts.Faction != kFactionNerd;
}
bool CPedEmotions::IsSocialTypeZelko() const {
  if (!owner || IsFemale(owner) || SizeOf(owner) == kSizeFat) return false;
  const int32_t f = owner->facts.Faction;
  return f == kFactionJock || f == kPedTypeDropout || f == kPedTypeGreaser || f == kFactionZelko;
}
bool CPedEmotions::IsSocialTypeNerd() const {
  return owner && !IsFemale(owner) && SizeOf(owner) != kSizeFat &&
         owner->facts.Faction == kFactionNerd;
}
bool CPedEmotions::IsSocialTypeNerdGirl() const {
  return owner && IsFemale(owner) && SizeOf(owner) != kSizeFat &&
         owner->facts.Faction == kFactionNerd;
}
bool CPedEmotions::IsSocialTypeAuth() const {
  if (!owner) return false;
  const int32_t f = owner->facts.Faction;
  const int32_t size = SizeOf(owner);
  return (f == kPedTypePrefect || f == kPedTypeCop) && (!IsFemale(owner) || size == kSizeHuge) &&
         size != kSizeFat;
}
// Takes the peds whose faction has no type of its own; a faction given a new type must also be
// excluded here.
bool CPedEmotions::IsSocialTypeGen() const {
  if (!owner) return false;
  const int32_t f = owner->facts.Faction;
  const int32_t size = SizeOf(owner);
  const bool excluded = f == kPedTypePrefect || f == kFactionNerd || f == kFactionJock ||
                        f == kPedTypeDropout || f == kPedTypeGreaser || f == kPedTypeCop ||
                        f == kFactionZelko;
  return !excluded && (!IsFemale(owner) || size == kSizeHuge) && size != kSizeFat && !IsOld(owner);
}

namespace {
// The status is the pool's value for the slot when the record was made; a different one later
// means that the slot has changed hands.
struct HeldEmotions {
  std::unique_ptr<CPedEmotions> record;
  uint8_t slotStatus = 0;
};
[[gnu::always_inline]] inline HeldEmotions& Slot(int32_t i) {
  // Inline: every look-up of a ped's record asks it.
  // Kept past the program's end: the records' references must not be let go
  // after the world has emptied its pools. The AI's reset drops them.
  static HeldEmotions* const slots = new HeldEmotions[kPedPoolSize];
  // The index is not checked, so callers must keep it within 0 to kPedPoolSize - 1.
  return slots[i];
}
int32_t SlotOf(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  return slot >= 0 && slot < kPedPoolSize ? slot : -1;
}
bool StillHolds(const HeldEmotions& h, int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  return pool && !pool->IsFreeSlot(slot) && pool->GetStatus(slot) == h.slotStatus;
}
}  // namespace

CPedEmotions* FindPedEmotions(const CPed* ped) {
  // The pool is read once: the slot test asks the same pool's status.
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  if (slot < 0 || slot >= kPedPoolSize) return nullptr;
  HeldEmotions& held = Slot(slot);
  // The owner's address is not proof enough, because a new ped in the same slot has the same
  // address. The status test below tells the two apart.
  if (!held.record || held.record->owner != ped) return nullptr;
  const uint8_t status = pool->GetStatus(slot);
  return !(status & kPoolSlotFree) && status == held.slotStatus ? held.record.get() : nullptr;
}

// Makes the record on first use, so it gives null just for a ped without a valid slot. The pointer
// lasts until the record is reaped, released or replaced.
CPedEmotions* GetPedEmotions(CPed* ped) {
  if (CPedEmotions* found = FindPedEmotions(ped)) return found;
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  HeldEmotions& held = Slot(slot);
  // Any record left by the slot's former ped is destroyed here, which also releases its script
  // callbacks.
  held.record = std::make_unique<CPedEmotions>();
  held.slotStatus = CPools::GetPedPool()->GetStatus(slot);
  held.record->Init(ped, nullptr);
  return held.record.get();
}

// Drops the records of peds that have gone. Without it they would keep their callbacks and
// references until their slot was asked for again.
void ReapPedEmotions() {
  for (int32_t i = 0; i < kPedPoolSize; ++i)
    if (Slot(i).record && !StillHolds(Slot(i), i)) Slot(i).record.reset();
}

// Drops records of living peds as well. The script service must still be there, since the
// destructors hand callbacks back to it.
void ReleaseAllPedEmotions() {
  for (int32_t i = 0; i < kPedPoolSize; ++i) Slot(i).record.reset();
}

// Gives the whole health figure, not just the extra: with a cap of 100 and C_Art_3 passed the
// answer is 175, and with no class it is 100.
float CPedEmotions::GetArmorBonusHealth() const {
  if (!owner) return 0.0f;
  struct Class {
    const char* name;
    float factor;
  };
  // Kept from the highest factor down, because the loop stops at the first class that counts.
  static const Class kClasses[] = {
      {"C_Art_4", 2.0f}, {"C_Art_3", 1.75f}, {"C_Art_2", 1.5f}, {"C_Art_1", 1.25f}};
  // Looked up at each ask: the mission table may load after the first.
  StoryService& story = svc::Story();
  for (const Class& c : kClasses) {
    const int32_t m = story.FindMission(ComputeNameHash(c.name));
    if (m < 0) continue;
    // A class counts as soon as its mission is running in either slot, not just once it is passed.
    if (story.MissionPassed(m) || story.SlotRunsMission(0, m) || story.SlotRunsMission(1, m))
      return owner->healthRegenCap * c.factor;
  }
  return owner->healthRegenCap;
}

}  // namespace social
