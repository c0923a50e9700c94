#pragma once
// How a ped feels about another ped. Each ped keeps a `CPedEmotions` record:
// the emotion towards another ped is read from a mood (aggression and
// liking) that the faction tables give and that personality, sex, size,
// weapons, the attitude to the other's faction, the story's progress and the
// model's limits adjust; tracks and scripts can push it towards an emotion
// and lock it there.
#include <cstdint>

#include "acttree/conditions/social_condition_hooks.h"
#include "services/script_callback_slot.h"
#include "world/entities/safe_ref.h"

class CPed;
class CStimulus;
struct SocialPromptPlayerFacts;
struct SocialPromptTargetFacts;

namespace social {

// The social choices' random draws (0..32767), replaceable for tests; null
// puts the game's own generator back.
void SetSocialRandom(int32_t (*rand)());
int32_t SocialRand();
// lower + rand() * (upper - lower - 1) / 32767.
int32_t SocialRandomInRange(int32_t lower, int32_t upper);

// The model's sex and size class (0 Small .. 4 Huge; Medium without a model).
bool SocialIsFemale(const CPed* ped);
int32_t SocialSizeOf(const CPed* ped);

// The model's mood limits: aggression and liking, each low..high.
struct MoodLimits {
  int8_t minAggression = -5, maxAggression = 5, minLiking = -5, maxLiking = 5;
};
// The limits of a ped model (the full range where the model has none of its own).
MoodLimits ModelMoodLimits(int32_t model);

// Everything the mood of one ped towards another is worked out from.
struct MoodInputs {
  int32_t faction = 0;        // the feeling ped's
  int32_t targetFaction = 0;  // the other's
  int32_t attitude = 2;       // the feeling ped's attitude (0..4) to the other's faction
  int32_t chapter = 0;
  int32_t aggressionOffset = 0, likingOffset = 0;  // the feeling ped's personality
  int32_t targetAggressionOffset = 0;
  bool female = false, targetFemale = false;
  bool ambient = false;  // the feeling ped was made by the population
  bool holdsWeapon = false, targetHoldsWeapon = false;
  int32_t size = 1, targetSize = 1;  // 0 Small .. 4 Huge
  // The respect bases: a sign is that of 10 x value + base.
  int32_t respectBase = 0, targetRespectBase = 0;
  bool playerRespectNegative = false;
  bool minLikingZero = false;
  int32_t playerAggressionShift = 0, playerLikingShift = 0;
  bool fourthEnglishPassed = false;
  bool extorting = false;
  // Can receive a gift, waits for one, or has had one.
  bool giftMinded = false;
  // An ambient ped whose gift entry is of type 0, 1 or 2.
  bool ambientCheapGift = false;
  MoodLimits limits;
  // The other ped is the emotion target with an adjustment set.
  bool adjusted = false;
  int32_t adjustAggression = 0, adjustLiking = 0;
  // Added before the clamps (the exchange memory at a turn's start).
  int32_t extraAggression = 0, extraLiking = 0;
  bool specialTarget = false;
};

// The sign (+1 from 0 up, -1 below) of 10 x value + base.
int32_t RespectSignOf(int32_t value, int32_t base);

// The emotion for the inputs, with the clamped mood it was read from.
int32_t ComputeEmotion(const MoodInputs& in, int32_t* outAggression = nullptr,
                       int32_t* outLiking = nullptr);

// A ped's record.
class CPedEmotions {
 public:
  CPedEmotions();
  ~CPedEmotions();
  CPedEmotions(const CPedEmotions&) = delete;
  CPedEmotions& operator=(const CPedEmotions&) = delete;

  // Draws the personality with `rand` (0..32767 each call) and takes the
  // player shifts from the attitude to the player's faction.
  void Init(CPed* owner, int32_t (*rand)());
  int32_t GetEmotionTowards(CPed* target, bool recompute = false, int32_t* outAggression = nullptr,
                            int32_t* outLiking = nullptr);
  void SetEmotionTowards(CPed* target, int32_t emotion, bool lock, bool keepLock);
  // The same from a mood worked out elsewhere (the setter's own steps).
  void ApplyEmotionRequest(CPed* target, int32_t emotion, bool lock, bool keepLock,
                           int32_t currentEmotion, int32_t aggression, int32_t liking);
  int32_t RespectSign(int32_t value) const;
  // The inputs towards a target, read from the two peds.
  MoodInputs InputsTowards(CPed* target) const;

  bool IsSocialTypeFat() const;
  bool IsSocialTypeGirl() const;
  bool IsSocialTypeZelko() const;
  bool IsSocialTypeNerd() const;
  bool IsSocialTypeNerdGirl() const;
  bool IsSocialTypeAuth() const;
  bool IsSocialTypeGen() const;

  // --- The exchange (ai/social/social_exchange.cpp) ---
  bool IsSocializing() const;
  CPed* Partner() const;
  // The owner's maximum health raised by the highest art class passed or running: × 2.0,
  // 1.75, 1.5 or 1.25 for "C_Art_4" down to "C_Art_1".
  float GetArmorBonusHealth() const;
  void SetWantsToSocializeWith(CPed* target, bool endCurrent, int32_t pendingAction,
                               bool hostileAnswer);
  // Nudges the mood towards the emotion the exchange ended on.
  void WriteBackEmotion();
  void StopSocializing();
  // The frame's validity rules, before the tree runs.
  void Update();
  // After a hit: a hostile exchange with the player, or who to blame.
  bool ShouldAllowApology();
  // A partner's stimulus that this ped reacts to is let go.
  void ReleaseSocialStimulus();

  // --- The choice of action (ai/social/social_choice.cpp) ---
  void ChooseSocialAction(bool opening, bool hostileAnswer, bool rudeAnswer);
  void ChooseHostileReplyToPlayer(bool opening, bool hostileAnswer, bool rudeAnswer);
  void ChooseFriendlyReplyToPlayer(bool opening, bool hostileAnswer, bool rudeAnswer);
  // After a completed or interrupted turn: an extortion paid off, then the answer.
  void ContinueSocializing();
  bool IsPlayerInSpecialOutfit() const;
  // The partner's stimulus of a kind aimed at this ped: the remembered one, else the
  // manager's (handed back through `remembered` too); null for none.
  CStimulus* FindPartnerStimulus(int32_t kind, CStimulus** remembered = nullptr);
  void MarkStimulusHandled(CStimulus* stimulus);

  // --- Reactions and kisses (ai/social/social_reactions.cpp) ---
  // A girl won over by the player (or one the scripts mark) waits for a kiss;
  // the first time it is ready the kiss-ready time is stamped.
  bool IsReadyToBeKissed();
  // The streamed reaction groups: a humiliation (alone 0-12, against a
  // partner 13-21), a speech group by social type and emotion (towards the
  // player only) and a kiss; -1 none. Each frame the chosen groups are held,
  // or asked of streaming again.
  void UpdateSocialAnims();
  void ChooseHumiliationAnim(bool alone, CPed* partner = nullptr);
  // While the player fights the ped: below half its health, a humiliation
  // against the player is chosen unless one is already.
  void PrepareHumiliationByPlayer();
  void ChooseSpeechAnim(int32_t emotion, CPed* partner = nullptr);
  void ChooseKissAnim();
  void StartHumiliation(int32_t index);
  void StartSpeechAnim(int32_t index);
  void StartKissAnim(int32_t index);
  void StopHumiliation();
  void StopSpeechAnim();
  void StopKissAnim();
  // A humiliation in first..last that another ped plays, scanning the pool from its end; -1 none.
  int32_t FindPlayedHumiliation(int32_t first, int32_t last) const;

  // --- The start of a turn (ai/social/social_turn_start.cpp) ---
  // Whether the ped begins or takes a turn now; the turn's action is chosen.
  bool ShouldSocialize();
  static bool IsBusy(CPed* ped);
  // The emotion towards the partner with what the exchange has done so far.
  int32_t ReevaluateEmotion(CPed* partner);
  // The partner did `action` to this ped: remembered and counted.
  void NoteActionBy(CPed* by, int32_t action);
  CPed* SearchPartner();
  bool BeginTurnWithPlayer(CPed* player);
  bool BeginTurnWithPed(CPed* candidate);

  // --- Waiting and completing (ai/social/social_completion.cpp) ---
  // While the ped waits for its partner; true while it goes on waiting.
  bool UpdateSocializing();
  // After the tree played the ped's action; true while the action still runs.
  bool CompleteSocialAction();
  // On the player's record: the player begins an exchange with the partner
  // (its grapple partner or target when null); always false.
  bool BeginPlayerSocializing(CPed* partner);
  // The end of a turn between two peds: tempers, boredom and good terms; true when it decided.
  bool WeighExchange(CPedEmotions& theirs, uint32_t now);
  // On the player's record: the player greets the partner, who hears it (stimulus 56).
  void PlayerGreet(CPed* partner);
  // An exchange between two ambient peds ends (one of them takes a vehicle).
  void EndAmbientPairSocializing();

  // --- The social prompts (ai/social/social_prompts.cpp) ---
  // On the player's record: the ped the prompts show, held for at least a
  // second and never taken while it is in an exchange.
  void SetPlayerSocialFocus(CPed* ped);
  // A script's switch for the player's social action `entry` (0..13, actions
  // 23..36) against this ped: the action disabled, or its override on.
  void SetPlayerActionSwitch(int32_t entry, bool disable, bool on);
  // The prompts stand aside while the ped acts towards the player and for
  // 400 ms after; each true answer while it acts restarts the 400 ms.
  bool IsSocialHudActive();

  // --- The player's moves during a turn (ai/social/social_turns.cpp) ---
  // The player's stimuli aimed at the ped become received actions; true when
  // nothing was recognised. `interrupted`: asked while the ped's action plays.
  bool ReactToPlayerAction(bool interrupted);
  // The player cut in on the ped's action: the tree stops it (ped flag 96).
  bool IsSocialActionInterrupted();
  // A ped bullying a scared partner that blames it, and the partner it bullies.
  bool IsPickingOn() const;
  bool IsPickedOn() const;
  bool IsMaleAboveSmall() const;

  // --- What the social conditions see (ai/social/social_facts.cpp) ---
  // The record's view for the conditions, brought up to date; what the
  // conditions wrote into it since it was last handed out is taken in first.
  PedSocialFacts* Facts();
  void TakeFactsWrites();

  // Flags A, B and C.
  static constexpr uint8_t kFinishAfter = 0x01, kBegunByPlayer = 0x02, kActed = 0x04,
                           kGoodTerms = 0x08, kLockedTarget = 0x10, kTemperLost = 0x80;
  static constexpr uint8_t kLeaving = 0x01, kAuthorityClose = 0x04, kAuthorityNear = 0x08,
                           kKissable = 0x40, kGreetedByPlayer = 0x80;
  static constexpr uint8_t kOpeningTurn = 0x01, kHostileExchange = 0x02, kLockKept = 0x04,
                           kPlayerHostileRules = 0x08, kHostileAnswer = 0x10;
  // How far apart (squared) an exchange may stray, and how long it may last.
  static constexpr float kExchangeRange2 = 200.0f;
  static constexpr float kCriticalExchangeRange2 = 500.0f;
  static constexpr uint32_t kExchangeTimeLimitMs = 45000;

  CPed* owner = nullptr;
  int32_t socialActive = 0;
  int32_t chosenAction = 25, previousAction = 25, receivedAction = 25;
  uint32_t exchangeStartTime = 0, turnTime = 0, greetedTime = 0, requestTime = 0;
  int32_t memory[26] = {};
  int32_t sizeAdvantage = 0;
  SafeEntityRef rudePed, attacker, apologiser, fledFrom;
  int32_t hostileTurns = 0;
  int32_t pendingAction = 25;
  int32_t emotionToKeep = 3;
  int32_t responseTime = 1900;
  int32_t kissCount = 0;
  uint32_t displayTime = 0;
  int32_t humiliationIndex = -1, speechIndex = -1, kissIndex = -1;
  uint32_t kissReadyTime = 0;
  // Per action: the scripts handle it themselves, and its callback has run.
  uint8_t overrideFlags[26] = {};
  uint8_t callbackDone[26] = {};
  uint8_t playerActionOverride[16] = {};
  // Per player social action from 23: the scripts switched it off against this ped.
  uint8_t playerActionDisabled[14] = {};
  // Per player social action from 23: the script function the action calls
  // instead of its speech, and whether a script registered one (a nil one too).
  ObjectiveCallbackSlot playerActionCallbacks[14];
  uint8_t playerActionCallbackRegistered[14] = {};
  PedSocialFacts view;
  PedSocialFacts published;
  // Per action: the kind of player stimulus the ped answers with it (0 none).
  uint8_t responseStimuli[25] = {};
  int32_t pendingStimulusKind = 0;
  uint8_t flagsA = 0, flagsB = 0, flagsC = 0;
  SafeEntityRef socialTarget;
  SafeEntityRef emotionTarget;
  SafeEntityRef specialTarget;
  SafeEntityRef socialFocus;
  uint32_t focusTime = 0;
  int32_t aggressionOffset = 0, likingOffset = 0;
  int32_t playerAggressionShift = 0, playerLikingShift = 0;
  int32_t adjustAggression = 0, adjustLiking = 0;
  int32_t currentEmotion = 3;
  int32_t lockedEmotion = -1;
  int32_t requestedPlayerEmotion = -1;
  bool adjusted = false;
  bool extorting = false;
  bool giftSeeking = false;
  bool playerRespectNegative = false;
  bool minLikingZero = false;
};

// What the HUD's social prompts read of the player and its target ped;
// false without a player.
bool FillSocialPromptFacts(SocialPromptPlayerFacts* player, SocialPromptTargetFacts* target);

// Exchanges begun and social actions played since the program started.
struct SocialCounts {
  int32_t begun = 0;
  int32_t played = 0;
};
SocialCounts& SocialCounters();

// The ped's record, made (and set up) on the first ask; null for no ped or
// a ped outside the pool.
CPedEmotions* GetPedEmotions(CPed* ped);
// The record when the ped has one already.
CPedEmotions* FindPedEmotions(const CPed* ped);
// Drops the records of peds that are gone; every record at shutdown.
void ReapPedEmotions();
void ReleaseAllPedEmotions();

}  // namespace social
