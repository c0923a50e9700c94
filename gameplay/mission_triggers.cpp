/*
 * Keeps a fixed table of character triggers and works through them once a frame. Update settles
 * each trigger's blip, asks whether its mission can start, then handles its ped, and remembers the
 * nearest one in radius whose attitude test passes. That one alone goes on to the prompt, the gift
 * and the conversation. Update leaves talkReady and giftShown in the shared state for
 * PostTalkPrompt, which therefore depends on the latest Update. Blips and peds are held as
 * handles, negative for none, and RemoveTrigger and Reset release them before the entries go.
 */
#include "gameplay/mission_triggers.h"

#include <cmath>
#include <cstring>

#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "gameplay/player_items.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/story_service.h"
#include "world/entities/entity.h"

namespace {
constexpr int32_t kTalkButton = 9;
constexpr int32_t kLastItemGiftKind = 20;
constexpr int32_t kTriggerBlipKind = 4;
constexpr float kTriggerBlipSize = 5.0f;
constexpr float kPutBackDistance = 1.0f;
// Doubles as the distance used when there is no player: the test for a nearer trigger is strict,
// so at 1000 none is chosen.
constexpr float kNoBestDistance = 1000.0f;
// A mission whose status has this bit shows no trigger blip.
constexpr uint32_t kMissionHidesTriggerBlip = 1u << 6;
constexpr int32_t kScriptPedKind = 2;

struct State {
  CharacterTrigger triggers[kMaxCharacterTriggers];
  int32_t count = 0;
  bool talkReady = false;
  bool giftShown = false;
};
State g_state;

// Height is ignored, so a trigger on another floor counts as near.
float FlatDistance(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The blip starts invisible; Update decides each frame whether it may be seen. If none could be
// made the handle stays negative and Update tries again.
void MakeBlip(CharacterTrigger& t) {
  HudService& hud = svc::Hud();
  t.blip = hud.AddCoordBlip(kTriggerBlipKind, t.position, t.blipIcon, t.blipOption, t.mission);
  if (t.blip < 0) return;
  hud.SetBlipSize(t.blip, kTriggerBlipSize);
  hud.SetBlipCanSee(t.blip, false);
}

// Calling it with no blip does no harm, which lets Update call it every frame for a hidden one.
void DropBlip(CharacterTrigger& t) {
  if (t.blip >= 0) svc::Hud().RemoveBlip(t.blip);
  t.blip = -1;
}

void DropPed(CharacterTrigger& t) {
  if (t.ped >= 0) svc::Peds().DeleteScriptPed(t.ped, kScriptPedKind);
  t.ped = -1;
}

// A trigger of no mission, or a mission whose status can't be read, counts as not hiding its blip.
bool MissionHidesBlip(int32_t mission) {
  uint16_t passes = 0;
  uint32_t flags = 0;
  return mission >= 0 && svc::Story().MissionStatus(mission, &passes, &flags) &&
         (flags & kMissionHidesTriggerBlip) != 0;
}

// Makes, keeps in place or removes the trigger's ped as the camera moves.
void UpdateTriggerPed(CharacterTrigger& t) {
  CVector camera;
  if (!svc::Camera().CameraPosition(camera)) return;
  PopulationTriggerDistances range;
  if (!svc::AI().TriggerDistances(&range)) return;
  const float d = FlatDistance(camera, t.position);
  const float dz = camera.z - t.position.z;
  PedService& peds = svc::Peds();
  if (t.ped >= 0) {
    // During a conversation the ped is neither put back nor removed, however far the camera goes.
    if (svc::Story().ConversationRunning()) return;
    CPed* ped = peds.PedFromScriptHandle(t.ped, kScriptPedKind);
    // The handle no longer leads to a ped. Forgetting it lets a later update make a new one.
    if (!ped) {
      t.ped = -1;
      return;
    }
    peds.KeepTriggerPed(ped, t.pedNode, t.blipIcon, t.mission);
    CVector at;
    if (peds.PedPosition(ped, at) && Distance3D(at, t.position) > kPutBackDistance)
      peds.PutTriggerPedBack(ped, t.position);
    if (d > range.removal) DropPed(t);
    return;
  }
  // A ped is made only between the two distances. With a minimum of 30 and a removal distance of
  // 60, one appears at 45 but not at 20, where it would pop up close to the camera.
  const bool inBand = std::fabs(dz) < range.verticalBand && d > range.minimum && d < range.removal;
  // Fade state 2 is the one case where a ped may be made nearer than the minimum; the height band
  // is not tested then.
  const bool fadingIn = d < range.minimum && svc::Camera().FadeState() == 2;
  if (!inBand && !fadingIn) return;
  t.ped = peds.CreateTriggerPed(t.model, t.weaponModel, t.position, t.heading);
}

// A money kind needs at least its sum in hand, so kind 23 needs 500; every other kind is looked up
// as an item.
bool HasGift(const CharacterTrigger& t) {
  const int32_t money = GiftMoney(t.giftKind);
  if (money > 0) {
    int32_t held = 0;
    return svc::Peds().PlayerMoney(&held) && held >= money;
  }
  return svc::Peds().PlayerHasGiftItem(t.giftKind, 1);
}

void TakeGift(CharacterTrigger& t) {
  const int32_t money = GiftMoney(t.giftKind);
  if (money > 0) {
    svc::Peds().SpendPlayerMoney(money);
  } else if (t.giftKind >= 0 && t.giftKind <= kLastItemGiftKind) {
    // The kind names an item type; the teddy bear (21) costs nothing.
    const int32_t slot = CPlayerItems::FindItemOfType(t.giftKind);
    if (slot >= 0) CPlayerItems::RemoveOneItem(slot);
  }
  // Set whatever the kind, so Update won't take a second gift for this trigger.
  t.giftReceived = true;
}
}  // namespace

// Equality has a tolerance, and operators 4 and 5 include it: 2.000005 against 2 passes "less or
// equal" although it is slightly greater. An unknown operator fails.
bool CompareAttitude(float attitude, int32_t op, float value) {
  const bool equal = std::fabs(attitude - value) < 0.00001f;
  switch (op) {
    case 0:
      return equal;
    case 1:
      return !equal;
    case 2:
      return attitude < value;
    case 3:
      return attitude > value;
    case 4:
      return attitude <= value || equal;
    case 5:
      return attitude >= value || equal;
    default:
      return false;
  }
}

int32_t GiftMoney(int32_t kind) {
  switch (kind) {
    case kGiftMoney100:
      return 100;
    case kGiftMoney500:
      return 500;
    case kGiftMoney1000:
      return 1000;
    default:
      return 0;
  }
}

bool CMissionTriggerMgr::AddTrigger(const CharacterTrigger& trigger) {
  State& s = g_state;
  // The position test is exact and leaves out z, so the same model may stand twice if x or y
  // differs at all.
  for (int32_t i = 0; i < s.count; ++i) {
    const CharacterTrigger& t = s.triggers[i];
    if (t.model == trigger.model && t.position.x == trigger.position.x &&
        t.position.y == trigger.position.y)
      return false;
  }
  if (svc::AI().PedProductionStopped()) return false;
  if (s.count >= kMaxCharacterTriggers) {
    plat::Log("CMissionTriggerMgr: all %d character triggers taken; one more refused",
              kMaxCharacterTriggers);
    return false;
  }
  CharacterTrigger& t = s.triggers[s.count++];
  t = trigger;
  t.heading = WrapAngle(trigger.heading);
  // The paths may have been filled by a raw copy of the whole array, so the last byte is forced to
  // zero before they are used as strings.
  t.nodePath[sizeof t.nodePath - 1] = 0;
  t.treeFile[sizeof t.treeFile - 1] = 0;
  if (t.needsGift) {
    t.giftPrompt[sizeof t.giftPrompt - 1] = 0;
    t.noGiftPrompt[sizeof t.noGiftPrompt - 1] = 0;
  } else {
    t.giftPrompt[0] = 0;
    t.noGiftPrompt[0] = 0;
  }
  // The caller's copy may carry handles or a gift mark from elsewhere. Clearing them keeps this
  // entry from removing a blip or ped it does not own.
  t.blip = -1;
  t.ped = -1;
  t.giftReceived = false;
  if (t.blipIcon != -1) MakeBlip(t);
  return true;
}

bool CMissionTriggerMgr::AddScriptTrigger(const ScriptCharacterTrigger& script) {
  CharacterTrigger t;
  t.model = script.character;
  t.area = script.areaCode;
  t.position = script.position;
  t.heading = script.heading;
  t.radius = script.radius;
  std::memcpy(t.nodePath, script.name1, sizeof t.nodePath);
  std::memcpy(t.treeFile, script.name2, sizeof t.treeFile);
  // Operator 5 against 0 lets through any attitude of at least 0. Fields not set here keep the
  // struct's defaults.
  t.attitudeValue = 0;
  t.attitudeOperator = 5;
  t.blipIcon = -1;
  return AddTrigger(t);
}

void CMissionTriggerMgr::RemoveTrigger(int32_t area, const CVector& position) {
  State& s = g_state;
  for (int32_t i = 0; i < s.count; ++i) {
    CharacterTrigger& t = s.triggers[i];
    if (t.area != area || t.position.x != position.x || t.position.y != position.y) continue;
    DropPed(t);
    DropBlip(t);
    // Later entries move down by one, handles included, so order is kept. The vacated last slot is
    // blanked so that no handle stays in it twice.
    for (int32_t j = i + 1; j < s.count; ++j) s.triggers[j - 1] = s.triggers[j];
    s.triggers[--s.count] = CharacterTrigger{};
    return;
  }
}

bool CMissionTriggerMgr::IsTriggerPed(int32_t pedHandle) {
  // Triggers without a ped hold -1, so a negative handle would otherwise match one of them.
  if (pedHandle < 0) return false;
  for (int32_t i = 0; i < g_state.count; ++i)
    if (g_state.triggers[i].ped == pedHandle) return true;
  return false;
}

// The handles must be released before the state is blanked, since they are stored nowhere else
// here.
void CMissionTriggerMgr::Reset() {
  State& s = g_state;
  for (int32_t i = 0; i < s.count; ++i) {
    DropBlip(s.triggers[i]);
    DropPed(s.triggers[i]);
  }
  s = State{};
}

void CMissionTriggerMgr::Update() {
  State& s = g_state;
  s.talkReady = false;
  s.giftShown = false;
  CharacterTrigger* best = nullptr;
  float bestDistance = kNoBestDistance;
  StoryService& story = svc::Story();
  PedService& peds = svc::Peds();
  HudService& hud = svc::Hud();
  CEntity* player = peds.PlayerPedEntity();
  for (int32_t i = 0; i < s.count; ++i) {
    CharacterTrigger& t = s.triggers[i];
    if (MissionHidesBlip(t.mission))
      DropBlip(t);
    else if (t.blip < 0)
      MakeBlip(t);
    // When the mission can't start the ped goes at once, whatever the camera's distance, and the
    // blip is kept but made invisible.
    if (!story.CanStartMission(t.mission, t.strict)) {
      DropPed(t);
      if (t.blip >= 0) hud.SetBlipCanSee(t.blip, false);
      continue;
    }
    UpdateTriggerPed(t);
    CPed* ped = t.ped >= 0 ? peds.PedFromScriptHandle(t.ped, kScriptPedKind) : nullptr;
    const float d = player ? FlatDistance(player->GetPosition(), t.position) : kNoBestDistance;
    // Standing in the radius hides the blip even if the attitude test then fails. A trigger
    // farther away than the best so far takes the other branch and shows its blip.
    if (ped && d < t.radius && d < bestDistance) {
      if (t.blip >= 0) hud.SetBlipCanSee(t.blip, false);
      const float attitude = static_cast<float>(peds.AttitudeTowards(ped, peds.PlayerPedType()));
      if (CompareAttitude(attitude, t.attitudeOperator, static_cast<float>(t.attitudeValue))) {
        best = &t;
        bestDistance = d;
      }
    } else if (t.blip >= 0) {
      hud.SetBlipCanSee(t.blip, true);
    }
  }
  if (!best || best->ped < 0 || !player) return;
  CPed* ped = peds.PedFromScriptHandle(best->ped, kScriptPedKind);
  if (!ped || story.ConversationRunning() || svc::Camera().Widescreen() || peds.PlayerInVehicle())
    return;
  if (!peds.PlayerMayTalkTo(ped)) return;
  if (best->needsGift) {
    s.giftShown = true;
    // Without the gift only the refusal prompt appears: talkReady stays false, so the button does
    // nothing.
    if (!HasGift(*best)) {
      hud.ShowPromptText(best->noGiftPrompt);
      return;
    }
    hud.ShowPromptText(best->giftPrompt);
  }
  // Set before the input check, so readiness is reported even while input is blocked;
  // PostTalkPrompt checks input for itself.
  s.talkReady = true;
  if (!svc::Shell().PlayerInputAllowed()) return;
  if (GetPadButtonValue(kTalkButton, 0) <= 0.0f) return;
  if (best->needsGift) {
    // A trigger that has already had its gift starts no further conversation, since only
    // AddTrigger clears the mark.
    if (best->giftReceived || !HasGift(*best)) return;
    TakeGift(*best);
  }
  story.SetConversationMovePeds(best->movePeds);
  CPed* pair[2] = {peds.PlayerPed(), ped};
  story.StartConversation(best->treeFile, best->nodePath, pair, 2);
}

void CMissionTriggerMgr::PostTalkPrompt() {
  // A gift trigger has shown its own prompt already, so the plain one is held back.
  if (!g_state.talkReady || g_state.giftShown) return;
  // Update may have started the conversation with talkReady still set, hence the second check.
  if (svc::Story().ConversationRunning() || !svc::Shell().PlayerInputAllowed()) return;
  svc::Hud().ShowPromptText("TALK");
}

int32_t CMissionTriggerMgr::Count() { return g_state.count; }

// The pointer leads into the table: after RemoveTrigger or Reset it may show a different or blank
// entry.
const CharacterTrigger* CMissionTriggerMgr::Get(int32_t index) {
  return index >= 0 && index < g_state.count ? &g_state.triggers[index] : nullptr;
}

bool CMissionTriggerMgr::TalkPromptReady() { return g_state.talkReady; }

bool CMissionTriggerMgr::GiftPromptShown() { return g_state.giftShown; }

uint64_t CMissionTriggerMgr::HashState(uint64_t hash) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  const auto mix = [&hash](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      hash ^= static_cast<uint8_t>(v >> (8 * i));
      hash *= kPrime;
    }
  };
  // Nothing while no trigger stands, so a run without any hashes as before.
  if (g_state.count == 0 && !g_state.talkReady) return hash;
  mix(static_cast<uint32_t>(g_state.count));
  for (int32_t i = 0; i < g_state.count; ++i) {
    const CharacterTrigger& t = g_state.triggers[i];
    mix(static_cast<uint32_t>(t.model));
    mix(static_cast<uint32_t>(t.ped));
    mix(static_cast<uint32_t>(t.blip));
  }
  // Talk ready adds 1 and gift shown adds 2, so both together mix in 3.
  mix((g_state.talkReady ? 1u : 0u) | (g_state.giftShown ? 2u : 0u));
  return hash;
}

void ResetMissionTriggersState() { g_state = State{}; }
