/*
 * Decides whether a speech event may be spoken, and with which final event, voice, priority and
 * timeout. BuildKinds gives each event number a handler kind, kHandlers maps the kind to a
 * function, and BuildHandlerTable copies the functions into the manager's table. A handler edits
 * the request in place and returns false to turn it down, by which time it may already have
 * changed the event or flags. Many handlers finish in ApplySituation, which rescales the priority
 * by camera distance and target, and some ask the manager to pick a clothing comment, a
 * conversation opener or a pain voice. Cooldowns and mission numbers live in s_state, voice and
 * model numbers in s_voices, and all handlers share both.
 */
#include "audio/speech/speech_handlers.h"

#include <array>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"

namespace se = speech_event;

namespace {

using Kind = SpeechHandlerKind;

constexpr int32_t kFactionPlayer = 13;
constexpr int32_t kAsylumArea = 38;
constexpr int32_t kPaVoice = 59;
// PaGeneral uses this voice too, for the announcements in kAsylumArea.
constexpr int32_t kBusVoice = 251;
constexpr int32_t kRecentEventMs = 500;

// ---- chance and time ----

int32_t Rand() { return plat::CRand() & 0x7FFF; }
// Scales a random number of 0 to 32767 onto a to b. The division rounds down, so Draw(0, 4) gives
// 0 for numbers up to 8191, 1 from 8192, and 4 only for 32767 itself. The product is taken in 64
// bits so that a wide range cannot overflow.
int32_t Draw(int32_t a, int32_t b) {
  return a + static_cast<int32_t>(int64_t{Rand()} * (b - a) / 32767);
}
// Like Draw with the upper end left out: RandomInRange(0, 100) gives 0 to 99, so a test against a
// chance of 100 passes every time. RandomInRange(1, 4) gives 1 to 3.
int32_t RandomInRange(int32_t a, int32_t b) {
  return a + static_cast<int32_t>(int64_t{Rand()} * (b - a - 1) / 32767);
}
bool OneInTwo() { return Rand() < 16383; }
int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

// ---- what the handlers remember ----

struct HandlerState {
  // Only the address is compared, in Bumped; it is never dereferenced, so it keeps no hold on the
  // ped. fightSpeaker is used the same way.
  const CEntity* bumpSpeaker = nullptr;
  int32_t bumpTime = 0;
  // Separates "no bump yet" from a bump at game time 0. chattered, locked and sacked do the same
  // for their own times.
  bool bumped = false;
  int32_t chatterTime = 0;
  bool chattered = false;
  int32_t lockedTime = 0;
  bool locked = false;
  const CEntity* fightSpeaker = nullptr;
  int32_t fightTime = 0;
  // Where the last accepted fight comment was made; FightComment refuses another from exactly the
  // same point.
  CVector fightPosition;
  int32_t sackedTime = 0;
  bool sacked = false;
  // Mission numbers found by Passed, -1 until then. The order must match kNames there.
  int32_t missions[4] = {-1, -1, -1, -1};  // "5_09", "6_B", "4_01", "4_S12"
};
HandlerState s_state;
SpeechVoiceData s_voices;

// Looks the mission up on first use and caches its number. A failed lookup leaves -1, so the next
// call tries again, and until it succeeds the mission counts as not passed.
bool Passed(int which) {
  static const char* const kNames[4] = {"5_09", "6_B", "4_01", "4_S12"};
  int32_t& m = s_state.missions[which];
  if (m < 0) m = svc::Story().FindMission(ComputeNameHash(kNames[which]));
  return m >= 0 && svc::Story().MissionPassed(m);
}

// ---- ped facts ----

bool IsPed(const CEntity* e) { return e && e->IsPed(); }
// Gives null for null and for anything that is not a ped, which lets the helpers below take any
// entity pointer.
CPed* PedOf(CEntity* e) { return IsPed(e) ? svc::Peds().PedOf(e) : nullptr; }
bool IsPlayer(const CEntity* e) { return e && e == CWorld::FindPlayerPed(); }
// -1 stands for no ped or no known faction; it matches none of the faction cases in the handlers,
// so they fall to their defaults.
int32_t Faction(CEntity* e) {
  int32_t f = -1;
  CPed* p = PedOf(e);
  return p && svc::Peds().PedFaction(p, &f) ? f : -1;
}
// False also when the entity is not a ped, so an unknown speaker is handled as male.
bool Female(CEntity* e) {
  CPed* p = PedOf(e);
  return p && svc::Peds().IsFemale(p);
}
CEntity* TargetPed(CEntity* e) {
  if (!IsPed(e)) return nullptr;
  CEntity* t = svc::Peds().PedTarget(e);
  return IsPed(t) ? t : nullptr;
}
bool InGroup(CEntity* e) {
  CPed* p = PedOf(e);
  return p && svc::AI().HasLeader(p);
}
// Answers 2 whenever the attitude cannot be read, so Bumped and Laugh treat an unknown relation
// like an attitude of 2.
int32_t Attitude(CEntity* e, int32_t faction) {
  int32_t a = 2;
  CPed* p = PedOf(e);
  if (!p || !svc::Peds().AttitudeToFaction(p, faction, &a)) return 2;
  return a;
}
CVector Forward(const CEntity* e) {
  CVector f;
  e->GetForward(f);
  return f;
}

cSNDSpeechManager& Manager() { return cSNDSpeechManager::Get(); }
// Checks the voice the request carries at this moment, so a handler that changes the voice must do
// so before asking.
bool Lines(int32_t event, const SpeechRequest* r) {
  return Manager().Library().HasLinesFor(event, r->Voice());
}

// ---- the common steps ----

void RecentEvent(CEntity* speaker, SpeechRequest* r) {
  // A negative time means there was no recent event. An event 499 ms old clears the upper four
  // bits of controlB; one 500 ms old leaves them alone.
  const int32_t t = svc::Peds().RecentSpeechEventMs(speaker);
  if (t >= 0 && Now() - t < kRecentEventMs) r->controlB &= 0x0F;
}
// While the player's own ped has a leader, greetings and the three conversation handlers are
// refused.
bool FollowerBlock() { return InGroup(CWorld::FindPlayerPed()); }
// Counts up in the two lowest bits of word3 and keeps the rest. The count goes from 3 back to 0,
// but ApplySituation clears it first and adds at most two.
void StepLess(SpeechRequest* r) { r->word3 = (r->word3 & ~3u) | ((r->word3 + 1) & 3u); }
void Set(SpeechRequest* r, int32_t priority, int32_t timeout) {
  r->SetPriority(priority);
  r->timeout = timeout;
}
// The priority passed in is a starting value, not the final one: it must be set first because
// ApplySituation uses it to find its table row. A 6 becomes 17 when the speaker targets the
// player; otherwise it stays 6 near the camera and drops to 2 far from it.
void Adjusted(CEntity* speaker, SpeechRequest* r, int32_t priority, int32_t timeout) {
  Set(r, priority, timeout);
  Manager().ApplySituation(speaker, TargetPed(speaker), r);
}
// A negative number marks a voice that is not configured; the request then keeps the voice it came
// with.
bool SetVoiceIfKnown(SpeechRequest* r, int32_t voice) {
  if (voice < 0) return false;
  r->SetVoice(voice);
  return true;
}
// Negative list entries are empty slots. Skipping them stops a value of -1 from matching one.
bool Among(int32_t v, const int32_t* list, int n) {
  for (int i = 0; i < n; ++i)
    if (list[i] >= 0 && list[i] == v) return true;
  return false;
}

// ---- the handlers ----

bool Default(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->SetLineGroup(0);
  Adjusted(s, r, 6, 1000);
  return true;
}

// Uses a fixed priority of 24 and skips ApplySituation, so neither distance nor target lowers it.
// BuildHandlerTable also stores this handler on its own.
bool MissionLine(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->controlA &= static_cast<uint8_t>(~0x08);
  Set(r, 24, 12000);
  const int32_t e = r->Event();
  if (e == se::kDunkTank || e == se::kNarration) {
    r->controlB &= 0x0F;
    r->controlC &= static_cast<uint8_t>(~0x02);
    r->controlA |= 0xA0;
  }
  // Must follow the shared block, since it takes part of it back: 0x80, set just above, is cleared
  // while 0x20 stays, and a controlB of 0xFF goes through 0x0F to 0x0A.
  if (e == se::kNarration) {
    r->timeout = 60000;
    r->controlA &= static_cast<uint8_t>(~0x80);
    r->controlB &= 0x0A;
  }
  return true;
}

bool Player(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->controlA |= 0x01;
  Set(r, 22, 12000);
  // Stays -1 when nothing is held. With one of the two camera models in hand, a taunt turns into
  // the bad-camera event and any event in the greeting range into the good-camera one.
  int32_t held = -1;
  if (svc::Peds().PlayerHoldsPropModel(held) && Among(held, s_voices.cameraModels, 2)) {
    const int32_t e = r->Event();
    if (e == se::kPlayerTaunt)
      r->SetEvent(se::kPlayerCameraBad);
    else if (e >= se::kPlayerGreetFirst && e <= se::kPlayerGreetLast)
      r->SetEvent(se::kPlayerCameraGood);
  }
  return true;
}

// Needs no speaker. The request's value picks the voice, counted from 1, so 2 gives voice 113; a
// value outside 1 to 3 leaves the voice unchanged.
bool Carnival(CEntity*, CEntity*, SpeechRequest* r) {
  Set(r, 19, 7500);
  static const int32_t kVoices[3] = {114, 113, 140};
  if (r->value >= 1 && r->value <= 3) r->SetVoice(kVoices[r->value - 1]);
  return true;
}

bool Class(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->controlA &= static_cast<uint8_t>(~0x08);
  Set(r, 24, 12000);
  // The cases cover the six events BuildKinds assigns to this handler. A new one added there
  // without a case here would keep its event and get only the priority and flags.
  switch (r->Event()) {
    case se::kArt:
      r->SetEvent(se::kClassArt);
      break;
    case se::kChem:
      r->SetEvent(se::kClassChem);
      break;
    case se::kEnglish:
      r->SetEvent(se::kClassEnglish);
      break;
    case se::kPhotography:
      r->SetEvent(se::kClassPhoto);
      break;
    case se::kShopClass:
      r->SetEvent(se::kClassShop);
      break;
    case se::kWrestling:
      r->SetEvent(se::kWrestling1);
      break;
    default:
      break;
  }
  return true;
}

// Shared by the four PA handlers. It ignores the speaker and always accepts, so they can return
// its result directly.
bool Announcement(SpeechRequest* r, int32_t priority, int32_t timeout) {
  Set(r, priority, timeout);
  r->SetVoice(kPaVoice);
  r->controlC |= 0x04;
  return true;
}
bool PaGeneral(CEntity*, CEntity*, SpeechRequest* r) {
  Announcement(r, 11, 7500);
  // Runs after Announcement so that its voice replaces kPaVoice. The chapter choice below is
  // skipped in this area.
  if (svc::World().CurrentArea() == kAsylumArea) {
    r->SetEvent(se::kAsylumPa);
    r->SetVoice(kBusVoice);
    return true;
  }
  // About three times in four the general event stays; a draw of 0 goes on to a chapter event.
  if (Draw(0, 4) != 0) return true;
  const int32_t chapter = svc::Gameplay().CurrentChapter();
  // Chapters count from 0, so chapter 2 gives kPaChapter1 + 2. Every other value, negative ones
  // included, shares kPaChapter56.
  r->SetEvent(chapter >= 0 && chapter <= 3 ? se::kPaChapter1 + chapter : se::kPaChapter56);
  return true;
}
bool PaFireAlarm(CEntity*, CEntity*, SpeechRequest* r) { return Announcement(r, 11, 7500); }
bool PaCharacter(CEntity*, CEntity*, SpeechRequest* r) { return Announcement(r, 17, 7500); }
bool PaOffice(CEntity*, CEntity*, SpeechRequest* r) { return Announcement(r, 17, 12000); }

bool Bus(CEntity*, CEntity*, SpeechRequest* r) {
  Set(r, 24, 7500);
  r->SetVoice(kBusVoice);
  r->controlC |= 0x04;
  return true;
}
bool Mission4_03(CEntity*, CEntity*, SpeechRequest* r) {
  Set(r, 24, 7500);
  SetVoiceIfKnown(r, s_voices.mission4_03Voice);
  r->controlC |= 0x04;
  return true;
}

bool PlayerPlace(CEntity*, CEntity*, SpeechRequest* r) {
  Set(r, 22, 12000);
  return true;
}
bool PlayerLocked(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  // Refused at 4999 ms after the last accepted line, allowed at 5000. The time is stored only on
  // acceptance, so repeated tries do not lengthen the wait.
  if (s_state.locked && Now() - s_state.lockedTime < 5000) return false;
  Set(r, 22, 7500);
  r->controlA |= 0x01;
  s_state.locked = true;
  s_state.lockedTime = Now();
  return true;
}

bool MakingOut(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  Set(r, 22, 12000);
  r->controlA &= static_cast<uint8_t>(~0x08);
  // Sets 0x0C and clears 0x30, leaving the other four bits alone: 0x30 becomes 0x0C.
  r->controlB = static_cast<uint8_t>((r->controlB | 0x0C) & ~0x30);
  return true;
}
bool MakingOutFinished(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  Set(r, 21, 12000);
  r->controlA = static_cast<uint8_t>((r->controlA & ~0x08) | 0xA0);
  r->controlB &= static_cast<uint8_t>(~0x34);
  r->controlC |= 0x01;
  return true;
}

bool AllyChatter(CEntity* s, CEntity*, SpeechRequest* r) {
  Set(r, 17, 7500);
  r->SetEvent(se::kChatter);
  static const int32_t kProposals[3] = {se::kConversationGossip, se::kConversationPositivePersonal,
                                        se::kConversationQuestion};
  // 0 and 1 keep plain chatter. 2 to 4 index the proposals after subtracting 2, and a proposal is
  // taken only when the request's voice has lines for it.
  const int32_t d = Draw(0, 4);
  if (d >= 2 && IsPed(s) && Lines(kProposals[d - 2], r)) r->SetEvent(kProposals[d - 2]);
  return true;
}

bool Chatter(CEntity* s, CEntity*, SpeechRequest* r) {
  // One cooldown for all peds, not one per speaker: any accepted chatter silences the rest for 500
  // ms.
  if (s_state.chattered && Now() - s_state.chatterTime < 500) return false;
  const CEntity* player = CWorld::FindPlayerPed();
  if (!IsPed(s) || !player) return false;
  const CVector d = s->GetPosition() - player->GetPosition();
  // Compares squared lengths, so 81 is a distance of 9 units from the player; exactly 9 still
  // passes.
  if (d.x * d.x + d.y * d.y + d.z * d.z > 81.0f) return false;
  r->SetLineGroup(0);
  Adjusted(s, r, 10, 1000);
  s_state.chattered = true;
  s_state.chatterTime = Now();
  return true;
}

bool HelpRequired(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  Set(r, 22, 1000);
  return true;
}
bool FightWatch(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  Set(r, 9, 1000);
  // ApplySituation is not called here, so the step is added to whatever count word3 already holds.
  if (svc::Peds().SpeechDampened(s)) StepLess(r);
  r->controlB |= 0x02;
  return true;
}
// Has no ped check and leaves the priority as it came. Slot 0 holds the female voice; slot 1
// serves everyone else, a non-ped included.
bool FootStomped(CEntity* s, CEntity*, SpeechRequest* r) {
  r->timeout = 1000;
  SetVoiceIfKnown(r, s_voices.footStompVoices[Female(s) ? 0 : 1]);
  r->controlB &= 0x0F;
  return true;
}
bool StinkBomb(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->SetLineGroup(0);
  r->controlB &= 0x0F;
  Adjusted(s, r, 15, 1000);
  return true;
}
bool Humiliation(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->controlA = static_cast<uint8_t>((r->controlA | 0x04) & ~0x88);
  r->controlB |= 0x04;
  // ApplySituation leaves 21 alone whatever the distance, except that the player is raised to 22.
  Adjusted(s, r, 21, 7500);
  return true;
}

bool Busting(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  // When the target is the player and the voice has lines for that case, they are used about half
  // the time, and every time if the voice has no general busting lines.
  if (IsPlayer(svc::Peds().PedTarget(s)) && Lines(se::kBustingPlayer, r)) {
    if (!Lines(se::kBusting, r) || RandomInRange(1, 4) == 2) r->SetEvent(se::kBustingPlayer);
  }
  Adjusted(s, r, 6, 7500);
  return true;
}

// Keeps a handler from choosing an event its voice cannot speak.
int32_t IfLines(int32_t event, int32_t otherwise, const SpeechRequest* r) {
  return Lines(event, r) ? event : otherwise;
}

// Starts from the plain greeting and replaces it only when the voice has lines for something more
// specific. Without a target ped the plain greeting stands.
bool Greet(CEntity* s, CEntity*, SpeechRequest* r) {
  if (FollowerBlock() || !IsPed(s)) return false;
  r->SetEvent(se::kGreet);
  CEntity* t = TargetPed(s);
  if (t) {
    // A male speaker facing a female target tries only the model list and skips the faction cases.
    // A woman of faction 8 therefore gets the authority greeting only from a female speaker.
    if (!Female(s) && Female(t)) {
      if (Among(t->modelIndex, s_voices.hotGirlModels, 4))
        r->SetEvent(IfLines(se::kGreetHotGirl, se::kGreet, r));
    } else {
      switch (Faction(t)) {
        case 0:
        case 7:
          r->SetEvent(IfLines(se::kGreetAuthorityMale, se::kGreet, r));
          break;
        case 8:
          r->SetEvent(IfLines(se::kGreetAuthorityFemale, se::kGreet, r));
          break;
        case kFactionPlayer:
          // The chooser falls back to kGreet itself when no clothing comment fits, so its answer
          // can be stored unchecked.
          if (OneInTwo()) r->SetEvent(Manager().ChooseClothingComment(s, true));
          break;
        default:
          break;
      }
    }
  }
  Adjusted(s, r, 18, 1000);
  return true;
}

bool Taunt(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  RecentEvent(s, r);
  r->SetEvent(se::kTaunt);
  CPed* p = PedOf(s);
  // Turf comes first: on its own turf a ped does not try the new-kid or clothing taunts, even
  // against the player.
  if (p && svc::AI().OnOwnTurf(p)) {
    if (Draw(0, 2) <= 1) {
      switch (Faction(s)) {
        case 4:
          r->SetEvent(IfLines(se::kTauntNeighbourhoodGreaser, se::kTaunt, r));
          break;
        case 3:
          r->SetEvent(IfLines(se::kTauntNeighbourhoodDropout, se::kTaunt, r));
          break;
        case 5:
          r->SetEvent(IfLines(se::kTauntNeighbourhoodPrep, se::kTaunt, r));
          break;
        default:
          break;
      }
    }
  } else if (CEntity* t = TargetPed(s); t && Faction(t) == kFactionPlayer) {
    // In chapter 0 about one taunt in eight takes this branch, since RandomInRange(0, 9) gives 3
    // for 4096 of the 32768 random numbers. If the voice lacks the line, the plain taunt stays and
    // clothing is not tried.
    if (svc::Gameplay().CurrentChapter() == 0 && RandomInRange(0, 9) == 3)
      r->SetEvent(IfLines(se::kTauntNewKid, se::kTaunt, r));
    else if (OneInTwo())
      r->SetEvent(Manager().ChooseClothingComment(s, false));
  }
  Adjusted(s, r, 14, 12000);
  return true;
}

bool ClothesComment(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  RecentEvent(s, r);
  if (!IsPlayer(svc::Peds().PedTarget(s))) return false;
  Set(r, 19, 7500);
  const bool greeting = r->Event() == se::kGreetPlayerClothesLike;
  const int32_t e = Manager().ChooseClothingComment(s, greeting);
  r->SetEvent(e);
  // The chooser's fallback means nothing about the clothes was worth saying, so the request is
  // refused. The event has already been overwritten by then.
  return e != (greeting ? se::kGreet : se::kTaunt);
}

bool Laugh(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  RecentEvent(s, r);
  const int32_t asked = r->Event();
  // This handler also serves the two taunt responses. They keep their own event where a laugh
  // would turn friendly or cruel, but can still become a jeer.
  const bool response = asked != se::kLaugh;
  CEntity* t = TargetPed(s);
  // Attitudes 3 and 4 toward the target's faction give the friendly result. With no target, or any
  // other attitude, it is an even choice between a jeer and the cruel laugh.
  const int32_t a = t ? Attitude(s, Faction(t)) : 2;
  if (t && (a == 3 || a == 4))
    r->SetEvent(response ? asked : se::kLaughFriendly);
  else if (Rand() > 16382)
    r->SetEvent(se::kJeer);
  else
    r->SetEvent(response ? asked : se::kLaughCruel);
  Adjusted(s, r, 19, 7500);
  return true;
}

bool PrivateConversation(CEntity* s) {
  int32_t kind = -1;
  int32_t previous = -1;
  // The call's success is tested first, so a speaker without a conversation is not private.
  return svc::Story().SpeechConversation(s, &kind, &previous) && kind == 2;
}

bool ConversationStart(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s) || FollowerBlock()) return false;
  if (!Manager().ChooseConversationOpener(s, PrivateConversation(s), r)) return false;
  Adjusted(s, r, 12, 12000);
  return true;
}

bool ConversationContinue(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s) || FollowerBlock()) return false;
  // Turns the request down while any busy channel belongs to a conversation participant, so two
  // lines do not overlap. The event is put back to kConversationContinue.
  for (int n = 0; n < kSpeechChannels; ++n) {
    const SpeechChannel& c = Manager().Channel(n);
    if (c.Busy() && c.speaker.Get() && svc::Story().IsConversationParticipant(c.speaker.Get())) {
      r->SetEvent(se::kConversationContinue);
      return false;
    }
  }
  // Both stay -1 if the story service has nothing for this speaker. No reply then matches, and the
  // code below picks a fresh opener.
  int32_t kind = -1;
  int32_t previous = -1;
  svc::Story().SpeechConversation(s, &kind, &previous);
  int32_t reply = -1;
  if ((previous >= se::kConversationGossip && previous <= se::kConversationGossip + 6) ||
      previous == se::kConversationGossipPrivate)
    reply = se::kConversationGossipReply;
  else if (previous == se::kConversationGossipReply || previous == se::kConversationNegativeReply ||
           previous == se::kConversationPositiveReply)
    reply = se::kConversationContinuation;
  else if (previous == se::kConversationNegativePersonal ||
           previous == se::kConversationNegativeStatement)
    reply = se::kConversationNegativeReply;
  else if (previous == se::kConversationPositivePersonal)
    reply = se::kConversationPositiveReply;
  else if (previous == se::kConversationQuestion || previous == se::kConversationQuestionPrivate)
    reply = se::kConversationQuestionReply;
  // No entry in the chain above answers a question reply, so question, question reply is followed
  // by a new opener. Gossip, by contrast, leads to a gossip reply and then a continuation.
  if (reply < 0) {
    if (!Manager().ChooseConversationOpener(s, kind == 2, r)) return false;
    Adjusted(s, r, 13, 12000);
    return true;
  }
  if (!Lines(reply, r)) {
    r->SetEvent(se::kConversationContinue);
    return false;
  }
  r->SetEvent(reply);
  Adjusted(s, r, 13, 12000);
  return true;
}

bool ConversationEnd(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s) || FollowerBlock()) return false;
  r->SetEvent(se::kConversationParting);
  Set(r, 13, 12000);
  // No target is passed, which changes nothing here: priority 13 gives 13 near and 8 far with or
  // without the player.
  Manager().ApplySituation(s, nullptr, r);
  return true;
}

// Style numbers are not faction numbers: 3 is the nerd style here, while Fight's table has the
// nerd at faction 1. Other styles give -1, which keeps the plain event.
int32_t RudeByStyle(int32_t style) {
  switch (style) {
    case 3:
      return se::kBumpRudeNerd;
    case 4:
      return se::kBumpRudePrep;
    case 5:
      return se::kBumpRudeGreaser;
    case 6:
      return se::kBumpRudeJock;
    case 7:
      return se::kBumpRudeDropout;
    default:
      return -1;
  }
}

// Narrows a bump down in stages: chance, group membership, cooldown, vehicles, then attitude and
// facing. The event and controlB are set before the first check, so a refused request carries them
// too.
bool Bumped(CEntity* s, CEntity* other, SpeechRequest* r) {
  r->SetEvent(se::kBumpRude);
  r->controlB = static_cast<uint8_t>((r->controlB & 0x0D) | 0x02);
  if (!IsPed(s)) return false;
  // With nobody on the other side the line is accepted at the priority it came with. An other that
  // is not a ped gives a fixed 3, with no adjustment for distance.
  if (!other) return true;
  Set(r, 3, 7500);
  if (!IsPed(other)) return true;
  Manager().ApplySituation(s, other, r);
  const bool playerInvolved = Faction(s) == kFactionPlayer || Faction(other) == kFactionPlayer;
  int32_t chance = 100;
  if (!playerInvolved) {
    if (!Manager().CanSpeakNow(s, *r)) return false;
    const bool fs = Female(s);
    const bool fo = Female(other);
    // Percentages by sex: 25 for two females, 35 for a female speaker with a male, 5 for a male
    // speaker with a female, 50 for two males. A bump with the player keeps 100.
    chance = fs && fo ? 25 : fs ? 35 : fo ? 5 : 50;
  }
  if (RandomInRange(0, 100) >= chance) return false;
  // A ped with a leader on either side says nothing, but the bump is still recorded and so starts
  // the speaker's wait.
  if (InGroup(s) || InGroup(other)) {
    s_state.bumped = true;
    s_state.bumpSpeaker = s;
    s_state.bumpTime = Now();
    return false;
  }
  // Only the latest speaker is remembered, so a bump recorded for another ped ends this one's 8000
  // ms wait early. Bumps with the player skip the wait.
  if (!playerInvolved && s_state.bumped && s_state.bumpSpeaker == s &&
      Now() - s_state.bumpTime < 8000)
    return false;
  s_state.bumped = true;
  s_state.bumpSpeaker = s;
  s_state.bumpTime = Now();
  const CVector fs = Forward(s);
  const CVector fo = Forward(other);
  // For unit vectors this is near 1 when both face the same way and near -1 when they face each
  // other; the attitude cases test it against 0.8 and -0.8.
  const float d = fs.x * fo.x + fs.y * fo.y + fs.z * fo.z;
  const int32_t otherClass = svc::Peds().RiddenVehicleClass(other);
  // A negative class means the other ped rides nothing. Class 0 picks one of the two car events,
  // and any other vehicle keeps kBumpRude.
  if (otherClass >= 0) {
    if (otherClass == 0)
      r->SetEvent(
          IfLines(OneInTwo() ? se::kBumpRudeInCar : se::kBumpRudeOutOfCar, se::kBumpRude, r));
    return true;
  }
  if (svc::Peds().RiddenVehicleClass(s) == 1) return true;
  int32_t e = se::kBumpRude;
  // Friendliness grows with the attitude: 1 needs a head-on meeting and a 40 in 100 chance, 2 is
  // friendly half the time unless both face the same way, 3 is rude only in that case at 40 in
  // 100, and 4 is always friendly.
  switch (Attitude(s, Faction(other))) {
    case 1:
      if (d < -0.8f && RandomInRange(0, 100) < 40) e = se::kBumpFriendly;
      break;
    case 2:
      if (d <= 0.8f && OneInTwo()) e = se::kBumpFriendly;
      break;
    case 3:
      e = d > 0.8f && RandomInRange(0, 100) < 40 ? se::kBumpRude : se::kBumpFriendly;
      break;
    case 4:
      e = se::kBumpFriendly;
      break;
    default:
      break;
  }
  if (e == se::kBumpRude && playerInvolved) {
    SpeechOutfitFacts outfit;
    if (svc::Peds().PlayerOutfitForSpeech(&outfit)) {
      const int32_t styled = RudeByStyle(outfit.dominantStyle);
      if (styled >= 0 && Lines(styled, r)) e = styled;
    }
    // Comes after the outfit style so that it overrides it. It applies once "5_09" is passed and
    // until "6_B" is.
    if (Passed(0) && !Passed(1) && Lines(se::kBumpRudeFallen, r)) e = se::kBumpRudeFallen;
  }
  r->SetEvent(e);
  return true;
}

bool BumpVehicle(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->SetLineGroup(0);
  r->controlB &= 0x0F;
  Adjusted(s, r, 3, 1000);
  return true;
}

bool Fight(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->SetEvent(se::kFighting);
  Adjusted(s, r, 15, 7500);
  // Indexed by faction number. Slot 0 is a filler that the f >= 1 test keeps out of use.
  static const int32_t kByFaction[6] = {-1,
                                        se::kFightingNerd,
                                        se::kFightingJock,
                                        se::kFightingDropout,
                                        se::kFightingGreaser,
                                        se::kFightingPrep};
  CEntity* t = TargetPed(s);
  const int32_t f = t ? Faction(t) : -1;
  if (f >= 1 && f <= 5 && OneInTwo() && Lines(kByFaction[f], r)) r->SetEvent(kByFaction[f]);
  // Only when the faction line was not taken. With all lines present and a target in factions 1 to
  // 5, about half the fights get the faction event, a quarter trash talk and a quarter plain
  // fighting.
  if (r->Event() == se::kFighting && OneInTwo() && Lines(se::kTrashTalkPersonal, r))
    r->SetEvent(se::kTrashTalkPersonal);
  return true;
}

bool FightComment(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!s) return false;
  if (IsPlayer(s) && r->Event() == se::kFightBeaten) r->SetEvent(se::kPlayerBeaten);
  const CVector& p = s->GetPosition();
  // The same speaker is still refused at exactly 10000 ms. A different ped passes this test at
  // once.
  if (s_state.fightSpeaker == s && Now() - s_state.fightTime <= 10000) return false;
  // Compares with the last accepted comment's position whoever made it, with no time limit, so one
  // spot does not give two comments in a row.
  if (p.x == s_state.fightPosition.x && p.y == s_state.fightPosition.y &&
      p.z == s_state.fightPosition.z)
    return false;
  if (!IsPed(s)) return false;
  Adjusted(s, r, 15, 1000);
  // Stored only after every check has passed, so a refused comment moves neither the time nor the
  // position.
  s_state.fightSpeaker = s;
  s_state.fightTime = Now();
  s_state.fightPosition = p;
  return true;
}

bool FightSacked(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  // One timer for all peds: a second sacked line within 1000 ms is refused whoever asks.
  if (s_state.sacked && Now() - s_state.sackedTime < 1000) return false;
  r->controlB &= 0x0F;
  r->controlA &= static_cast<uint8_t>(~0x08);
  Adjusted(s, r, 15, 1000);
  s_state.sacked = true;
  s_state.sackedTime = Now();
  return true;
}

bool FightInitiate(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  r->SetLineGroup(0);
  r->controlB &= 0x0F;
  Adjusted(s, r, 15, 1000);
  return true;
}

bool Pain(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  // A negative answer from the chooser leaves the ped's own voice in place.
  SetVoiceIfKnown(r, Manager().ChoosePainVoice(s));
  r->SetLineGroup(0);
  r->controlB &= 0x0F;
  Adjusted(s, r, 14, 1000);
  return true;
}
// Lets Pain set the voice, flags and priority, then changes only the event, so any edit to Pain
// also alters fleeing and the toilet struggle.
bool Flee(CEntity* s, CEntity* o, SpeechRequest* r) {
  if (!Pain(s, o, r)) return false;
  r->SetEvent(se::kFlee);
  return true;
}

bool Chase(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  if (svc::Peds().PursuitWord(s) && Lines(se::kStealthPursuit, r)) r->SetEvent(se::kStealthPursuit);
  Adjusted(s, r, 15, 1000);
  return true;
}

bool Victimized(CEntity* s, CEntity*, SpeechRequest* r) {
  if (!IsPed(s)) return false;
  RecentEvent(s, r);
  // A player victim gets 0x01 and loses 0x08. A ped targeting the player only loses 0x08, and
  // anyone else keeps both bits.
  if (IsPlayer(s))
    r->controlA = static_cast<uint8_t>((r->controlA & ~0x08) | 0x01);
  else if (IsPlayer(svc::Peds().PedTarget(s)))
    r->controlA &= static_cast<uint8_t>(~0x08);
  Adjusted(s, r, 15, 12000);
  return true;
}

// ---- the kind table ----

using KindTable = std::array<Kind, kSpeechEvents>;

// Later writes win: the default fill, then the three ranges, then the single events. An event in
// kOwn therefore keeps that kind even if a range covers it.
KindTable BuildKinds() {
  KindTable t;
  t.fill(Kind::kDefault);
  for (int32_t e = se::kMissionFirst; e <= se::kMissionLast; ++e) t[e] = Kind::kMissionLine;
  for (int32_t e = se::kPlayerFirst; e <= se::kPlayerLast; ++e) t[e] = Kind::kPlayer;
  for (int32_t e = se::kCarnivalFirst; e <= se::kCarnivalLast; ++e) t[e] = Kind::kCarnival;
  const std::pair<int32_t, Kind> kOwn[] = {
      {se::kAmbientScenario, Kind::kMissionLine},
      {se::kDodgeball, Kind::kMissionLine},
      {se::kDontHit, Kind::kMissionLine},
      {se::kDunkTank, Kind::kMissionLine},
      {se::kNarration, Kind::kMissionLine},
      {se::kPrincipalLecturing, Kind::kMissionLine},
      {se::kWarningClothingResponse, Kind::kMissionLine},
      {se::kArt, Kind::kClass},
      {se::kChem, Kind::kClass},
      {se::kEnglish, Kind::kClass},
      {se::kPhotography, Kind::kClass},
      {se::kShopClass, Kind::kClass},
      {se::kWrestling, Kind::kClass},
      {se::kPaGeneral, Kind::kPaGeneral},
      {se::kPaFireAlarm, Kind::kPaFireAlarm},
      {se::kPaCharacterFirst, Kind::kPaCharacter},
      {se::kPaCharacterFirst + 2, Kind::kPaCharacter},
      {se::kPaCharacterFirst + 3, Kind::kPaCharacter},
      {se::kPaOfficeFirst, Kind::kPaOffice},
      {se::kPaOfficeFirst + 1, Kind::kPaOffice},
      {se::kBus, Kind::kBus},
      {se::kMission2_09, Kind::kBus},
      {se::kMission3B2D, Kind::kBus},
      {se::kMission4_02_2D, Kind::kBus},
      {se::kMission4_03_2D, Kind::kMission4_03},
      {se::kPlayerInfirmary, Kind::kPlayerPlace},
      {se::kPlayerOffice, Kind::kPlayerPlace},
      {se::kPlayerLocked, Kind::kPlayerLocked},
      {se::kMakingOut, Kind::kMakingOut},
      {se::kMakingOutFinished, Kind::kMakingOutFinished},
      {se::kAllyChatter, Kind::kAllyChatter},
      {se::kChatter, Kind::kChatter},
      {se::kHelpRequired, Kind::kHelpRequired},
      {se::kFightWatch, Kind::kFightWatch},
      {se::kFootStomped, Kind::kFootStomped},
      {se::kStinkBomb, Kind::kStinkBomb},
      {se::kHumiliationAnim, Kind::kHumiliation},
      {se::kBusting, Kind::kBusting},
      {se::kGreet, Kind::kGreet},
      {se::kTaunt, Kind::kTaunt},
      {se::kGreetPlayerClothesLike, Kind::kClothesComment},
      {se::kTauntPlayerDislikeClothes, Kind::kClothesComment},
      {se::kLaugh, Kind::kLaugh},
      {se::kTauntResponse, Kind::kLaugh},
      {se::kTauntResponseDontCare, Kind::kLaugh},
      {se::kConversationStart, Kind::kConversationStart},
      {se::kConversationContinue, Kind::kConversationContinue},
      {se::kConversationEnd, Kind::kConversationEnd},
      {se::kConversationParting, Kind::kConversationEnd},
      {se::kBumped, Kind::kBumped},
      {se::kBumpVehicle, Kind::kBumpVehicle},
      {se::kFight, Kind::kFight},
      {se::kFightBeaten, Kind::kFightComment},
      {se::kFightSpatUpon, Kind::kFightComment},
      {se::kFightWtf, Kind::kFightComment},
      {se::kFighting, Kind::kFightComment},
      {se::kFightSacked, Kind::kFightSacked},
      {se::kFightInitiate, Kind::kFightInitiate},
      {se::kPain, Kind::kPain},
      {se::kFightFlee, Kind::kFlee},
      {se::kFlee, Kind::kFlee},
      {se::kToiletDunkStruggle, Kind::kFlee},
      {se::kChase, Kind::kChase},
      {se::kVictimized, Kind::kVictimized},
  };
  for (const auto& [event, kind] : kOwn) t[event] = kind;
  return t;
}

// Built on the first call and kept, so it does not depend on the order in which static objects are
// set up.
const KindTable& Kinds() {
  static const KindTable table = BuildKinds();
  return table;
}

// Indexed by the numeric value of SpeechHandlerKind, so the order here must follow the enum
// exactly.
constexpr SpeechHandler kHandlers[] = {
    Default,
    MissionLine,
    Player,
    Carnival,
    Class,
    PaGeneral,
    PaFireAlarm,
    PaCharacter,
    PaOffice,
    Bus,
    Mission4_03,
    PlayerPlace,
    PlayerLocked,
    MakingOut,
    MakingOutFinished,
    AllyChatter,
    Chatter,
    HelpRequired,
    FightWatch,
    FootStomped,
    StinkBomb,
    Humiliation,
    Busting,
    Greet,
    Taunt,
    ClothesComment,
    Laugh,
    ConversationStart,
    ConversationContinue,
    ConversationEnd,
    Bumped,
    BumpVehicle,
    Fight,
    FightComment,
    FightSacked,
    FightInitiate,
    Pain,
    Flee,
    Chase,
    Victimized,
};
// Compares the counts only. Two swapped rows would still compile and give events each other's
// handlers, so check the order by hand after adding a kind.
static_assert(std::size(kHandlers) == static_cast<size_t>(Kind::kCount), "one handler per kind");

}  // namespace

// An event out of range gives kCount, for which SpeechHandlerOf answers null, so the two calls can
// be chained without a check between them.
SpeechHandlerKind SpeechHandlerKindOf(int32_t event) {
  return event >= 0 && event < kSpeechEvents ? Kinds()[event] : Kind::kCount;
}
SpeechHandler SpeechHandlerOf(SpeechHandlerKind kind) {
  return kind < Kind::kCount ? kHandlers[static_cast<size_t>(kind)] : nullptr;
}
// Hands out the shared data for writing. Handlers read it on each request, so a change takes
// effect from the next one.
SpeechVoiceData& SpeechVoices() { return s_voices; }
// Ends every cooldown and forgets the cached mission numbers; the voice data is left alone.
void ResetSpeechHandlerState() { s_state = HandlerState{}; }

// Fills the manager's table from the kinds, so lookups by event need no further mapping. Until it
// has run, the table does not hold these handlers.
void cSNDSpeechManager::BuildHandlerTable() {
  for (int32_t e = 0; e < kSpeechEvents; ++e) m_handlers[e] = SpeechHandlerOf(Kinds()[e]);
  m_missionLineHandler = MissionLine;
}

// Turns a handler's starting priority into the final one and restarts the step count in word3.
// With no speaker, only the count is cleared.
void cSNDSpeechManager::ApplySituation(CEntity* speaker, CEntity* other, SpeechRequest* r) const {
  r->word3 &= ~3u;
  if (!speaker) return;
  const int32_t p = r->Priority();
  if (IsPlayer(speaker)) {
    // The player never drops below 22, while a higher value such as 24 is kept. Distance and
    // dampening do not apply to the player.
    if (p <= 22) r->SetPriority(22);
    return;
  }
  // Stays false when there is no camera position, so such a line counts as far. Near means less
  // than 10 units, compared as a square of 100.
  bool near = false;
  CVector camera;
  if (svc::Camera().CameraPosition(camera)) {
    const CVector d = speaker->GetPosition() - camera;
    near = d.x * d.x + d.y * d.y + d.z * d.z < 100.0f;
  }
  const bool atPlayer = IsPlayer(other);
  // Each row: the priorities it takes, then at the player (near, far) and
  // elsewhere (near, far); a far line at the player one step less for the
  // rows marked.
  struct Row {
    // Unused places hold -1.
    int32_t from[3];
    int32_t atNear, atFar, near, far;
    bool atFarLess;
    bool farLess;
  };
  // Each priority from 1 to 20 stands in exactly one row, and a row's results are among its own
  // inputs, so a second pass in the same situation gives the same priority. 0 and values above 20
  // match no row and stay as they are.
  static const Row kRows[] = {
      {{1, 3, 16}, 16, 16, 3, 1, false, false},   {{2, 6, 17}, 17, 17, 6, 2, true, false},
      {{4, 10, -1}, 10, 4, 10, 4, false, false},  {{5, 14, 19}, 19, 19, 14, 5, true, false},
      {{7, 12, -1}, 12, 7, 12, 7, false, false},  {{8, 13, -1}, 13, 8, 13, 8, false, false},
      {{9, 15, 20}, 20, 20, 15, 9, true, false},  {{11, -1, -1}, 11, 11, 11, 11, false, false},
      {{18, -1, -1}, 18, 18, 18, 18, true, true},
  };
  // Returns before the dampening step as well, so 21 keeps a step count of 0.
  if (p == 21) return;
  for (const Row& row : kRows) {
    if (p != row.from[0] && p != row.from[1] && p != row.from[2]) continue;
    if (atPlayer) {
      r->SetPriority(near ? row.atNear : row.atFar);
      if (!near && row.atFarLess) StepLess(r);
    } else {
      r->SetPriority(near ? row.near : row.far);
      if (!near && row.farLess) StepLess(r);
    }
    break;
  }
  // Adds to a step already taken for distance: a dampened speaker far from the camera with
  // priority 18 ends with a count of 2.
  if (svc::Peds().SpeechDampened(speaker)) StepLess(r);
}

// Null and the player always may. A refusal also leaves its reason in m_lastResult; an approval
// does not touch it.
bool cSNDSpeechManager::CanSpeakNow(CEntity* speaker, const SpeechRequest&) {
  if (!speaker || IsPlayer(speaker)) return true;
  if (svc::Peds().PedStateOf(speaker) == 2 || svc::Peds().SpeechBusyWords(speaker)) {
    m_lastResult = kSpeechCannotSpeak;
    return false;
  }
  return true;
}

// Collects the comments that fit the player's outfit and the speaker's taste, then draws one. The
// target only has to be a ped here; the handlers check beforehand that it is the player.
int32_t cSNDSpeechManager::ChooseClothingComment(CEntity* speaker, bool greeting) const {
  const int32_t fallback = greeting ? se::kGreet : se::kTaunt;
  // Opinions run 0 for liking, 1 for none and 2 for dislike, so 2 - wanted is the opposite view.
  const int32_t wanted = greeting ? 0 : 2;
  const int32_t faction = Faction(speaker);
  SpeechRequest voice;
  // The caller's request is not passed in, so a scratch one carries the speaker's model as the
  // voice for the Lines checks.
  voice.SetVoice(speaker ? speaker->modelIndex : 0);
  SpeechOutfitFacts outfit;
  if (!TargetPed(speaker) || !svc::Peds().PlayerOutfitForSpeech(&outfit)) return fallback;
  auto opinion = [faction](int32_t style) {
    // An unknown style, faction or opinion stays 1 and counts for neither side.
    int32_t o = 1;
    if (style < 0 || faction < 0 || !svc::Peds().ClothingOpinion(faction, style, &o)) return 1;
    return o;
  };
  const int32_t styles[4] = {outfit.headStyle, outfit.torsoStyle, outfit.legsStyle,
                             outfit.feetStyle};
  int32_t liked = 0;
  int32_t opposite = 0;
  for (int32_t style : styles) {
    if (style < 0) continue;
    const int32_t o = opinion(style);
    liked += o == wanted;
    opposite += o == 2 - wanted;
  }
  // The whole outfit must not lean the other way. For a greeting, opinions 0, 2, 2 and 1 give one
  // against two and end in kGreet; a tie goes on.
  if (liked < opposite) return fallback;
  static const int32_t kGreets[6] = {se::kGreetPlayerHaircutLike, se::kGreetPlayerHatLike,
                                     se::kGreetPlayerShirtLike,   se::kGreetPlayerPantsLike,
                                     se::kGreetPlayerShoesLike,   se::kGreetPlayerTattooLike};
  static const int32_t kTaunts[6] = {se::kTauntPlayerDislikeHair,  se::kTauntPlayerDislikeHat,
                                     se::kTauntPlayerDislikeShirt, se::kTauntPlayerDislikePants,
                                     se::kTauntPlayerDislikeShoes, se::kTauntPlayerDislikeTattoo};
  const int32_t* events = greeting ? kGreets : kTaunts;
  // At most six places are filled: four garments, the tattoo and the general event.
  int32_t candidates[7];
  int32_t count = 0;
  auto consider = [&](int32_t style, int32_t event) {
    if (style >= 0 && opinion(style) == wanted && Lines(event, &voice)) candidates[count++] = event;
  };
  consider(outfit.headStyle, events[outfit.plainHead ? 0 : 1]);
  consider(outfit.torsoStyle, events[2]);
  consider(outfit.legsStyle, events[3]);
  consider(outfit.feetStyle, events[4]);
  // Needs a tattoo, bit 0 of the torso flags and about an even chance; the speaker's opinion of
  // style 10 then decides.
  if (outfit.tattoos > 0 && (outfit.torsoFlags & 1) && Draw(0, 99) < 50) consider(10, events[5]);
  // A taunt may turn into grudging approval, more often when nothing disliked was found. The inner
  // call passes true and so cannot get here again, which limits the recursion to one level.
  if (!greeting && Draw(0, 99) < (count > 0 ? 30 : 60)) {
    const int32_t liking = ChooseClothingComment(speaker, true);
    // Only approval of a particular item counts; the general greeting and the fallback do not.
    if (liking != se::kGreetPlayerClothesLike && liking != se::kGreet &&
        Lines(se::kTauntPlayerLikesClothes, &voice))
      return se::kTauntPlayerLikesClothes;
  }
  const int32_t general = greeting ? se::kGreetPlayerClothesLike : se::kTauntPlayerDislikeClothes;
  // With no particular item the general comment is used if the voice has it. Otherwise it joins
  // the candidates, so count is at least 1 for the draw.
  if (count == 0) return Lines(general, &voice) ? general : fallback;
  if (Lines(general, &voice)) candidates[count++] = general;
  return candidates[Draw(0, count - 1)];
}

// Sets an event even when it returns false, so callers must stop on false and not use the request
// as it stands.
bool cSNDSpeechManager::ChooseConversationOpener(CEntity* speaker, bool privateKind,
                                                 SpeechRequest* r) const {
  r->SetEvent(0);
  if (!IsPed(speaker)) return false;
  int32_t e = se::kConversationGossip;
  switch (Draw(0, 4)) {
    case 0: {
      const int32_t chapter = svc::Gameplay().CurrentChapter();
      const int32_t chapterGossip = se::kConversationGossipChapter1 + chapter;
      // Chapter gossip takes about one draw in five, and only for chapters 0 to 5 with lines for
      // this voice. Otherwise private gossip is tried, and then the plain kind.
      if (RandomInRange(0, 100) < 20 && chapter >= 0 && chapter <= 5 && Lines(chapterGossip, r))
        e = chapterGossip;
      else if (privateKind && Lines(se::kConversationGossipPrivate, r))
        e = se::kConversationGossipPrivate;
      break;
    }
    case 1:
      e = se::kConversationNegativeStatement;
      break;
    case 3:
      e = se::kConversationNegativePersonal;
      break;
    case 2:
      e = privateKind && Lines(se::kConversationQuestionPrivate, r)
              ? se::kConversationQuestionPrivate
              : se::kConversationQuestion;
      break;
    default:
      e = privateKind && Lines(se::kConversationQuestionPrivate, r)
              ? se::kConversationQuestionPrivate
              : se::kConversationPositivePersonal;
      break;
  }
  // This chapter's gossip waits until both "4_01" and "4_S12" are passed; before that the plain
  // gossip replaces it.
  if (e == se::kConversationGossipChapter4 && !(Passed(2) && Passed(3)))
    e = se::kConversationGossip;
  r->SetEvent(e);
  // The plain events were chosen above without a check, so this is where a voice that lacks them
  // is refused.
  return Lines(e, r);
}

int32_t cSNDSpeechManager::ChoosePainVoice(CEntity* speaker) const {
  const SpeechVoiceData& v = s_voices;
  const int32_t f = Faction(speaker);
  const bool female = Female(speaker);
  const int32_t model = speaker ? speaker->modelIndex : -1;
  // Factions 1 to 6, 11 and the player's. A null speaker has faction -1, is not counted as female,
  // and so gets painMale[3].
  const bool student = (f >= 1 && f <= 6) || f == 11 || f == kFactionPlayer;
  if (!student) return female ? v.painFemale[2] : v.painMale[3];
  if (female) return Among(model, v.painF2Models, 3) ? v.painFemale[1] : v.painFemale[0];
  // True when the speaker's model and a configured voice belong to the same speaker; a negative
  // voice never matches.
  auto answers = [model](int32_t voice) {
    return voice >= 0 && SpeechLib::SameSpeaker(model, voice);
  };
  // Male students are tested in order: the first list, then the second voice pair, then
  // painMale[3]. Whoever matches none of them gets painMale[2].
  for (int32_t voice : v.painM1Voices)
    if (answers(voice)) return v.painMale[0];
  if (answers(v.painMale[1]) || answers(v.painM2Voice)) return v.painMale[1];
  if (!answers(v.painMale[3])) return v.painMale[2];
  return v.painMale[3];
}
