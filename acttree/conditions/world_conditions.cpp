/*
 * Answers yes-or-no questions for the action tree about time, place, clothing, missions, game
 * modes and audio. A constructor writes whatever defaults its kind has into the condition's
 * record; Evaluate reads the parameters back from there by byte offset and puts the question to a
 * service. None of these conditions looks at the context it is given. The loading waits and the
 * mission success count also write to the record, so their answer can depend on earlier
 * evaluations.
 */
#include <cstddef>

#include "acttree/conditions/condition_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/world_conditions.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "app/core/frame_timer.h"
#include "services/ped_service.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "services/ai_service.h"

namespace {
constexpr uint32_t kA = 4;  // first parameter
// Like kA, these are byte offsets into the condition's record, so they must agree with the layout
// of the image struct each kind is declared with.
constexpr uint32_t kB = 8;
constexpr uint32_t kC = 12;
constexpr int32_t kWornSlots = 6;
// The season of each chapter; 2 is winter.
constexpr int32_t kChapterSeasons[] = {1, 1, 2, 3, 3, 3, 0};
// Waiting conditions give up after this many evaluations.
constexpr int32_t kStreamPatience = 500;
constexpr int32_t kBankPatience = 100;

struct Worn {
  HashID piece = 0;
  int8_t style = 0;
  int8_t warmth = 0;
  uint8_t flags = 0;
};
// Slot numbers can come straight from a condition's parameters, so anything outside 0 to 5 is
// refused before the service is asked.
bool WornPiece(int32_t slot, Worn* w) {
  return slot >= 0 && slot < kWornSlots &&
         svc::Peds().WornPiece(slot, &w->piece, &w->style, &w->warmth, &w->flags);
}
bool WearingOutfit(HashID key) { return svc::Peds().IsWearingOutfit(key); }
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

ACT_DEFAULTS(ConditionIsDayTime) {}
bool ConditionIsDayTime::Evaluate(ActionContext*) { return svc::Gameplay().IsDaytime(); }

// By default the condition wants season 3 and an exterior area, which holds outdoors in chapters
// 3, 4 and 5.
ACT_DEFAULTS(ConditionSeason) {
  SetParam<uint8_t>(kA, 1);
  SetParam<int32_t>(kB, 3);
}
bool ConditionSeason::Evaluate(ActionContext*) {
  if (Param<uint8_t>(kA)) {
    int32_t area = 0;
    if (!svc::World().CurrentAreaKnown(&area) || !svc::World().IsExteriorArea(area)) return false;
  }
  int32_t chapter = 0;
  if (!svc::Gameplay().CurrentChapterKnown(&chapter)) return false;
  // The table has seven entries, so chapters 0 to 6 pass and 7 is refused before it could index
  // past the end. Chapter 2 gives season 2.
  if (chapter < 0 || chapter >= static_cast<int32_t>(sizeof kChapterSeasons / sizeof(int32_t)))
    return false;
  return kChapterSeasons[chapter] == Param<int32_t>(kB);
}

ACT_DEFAULTS(ConditionCheckWeatherType) {}
bool ConditionCheckWeatherType::Evaluate(ActionContext*) {
  int32_t type = 0;
  return svc::Gameplay().CurrentWeatherType(&type) && type == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionVisibleArea) {}
bool ConditionVisibleArea::Evaluate(ActionContext*) {
  int32_t area = 0;
  return svc::World().CurrentAreaKnown(&area) && area == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionPedIsInOutfit) {}
bool ConditionPedIsInOutfit::Evaluate(ActionContext*) { return WearingOutfit(Param<uint32_t>(kA)); }

ACT_DEFAULTS(ConditionClothing) { SetParam<int32_t>(kA, 1); }
bool ConditionClothing::Evaluate(ActionContext*) {
  const HashID outfit = Param<uint32_t>(kC);
  // A non-zero outfit key takes over completely: slot and piece are then not read.
  if (outfit != 0) return WearingOutfit(outfit);
  Worn w;
  return WornPiece(Param<int32_t>(kA), &w) && w.piece == Param<uint32_t>(kB);
}

ACT_DEFAULTS(ConditionClothingStyle) {
  SetParam<int32_t>(kB, 1);
  SetParam<uint8_t>(kC, 1);
}
bool ConditionClothingStyle::Evaluate(ActionContext*) {
  const int32_t style = Param<int32_t>(kA);
  Worn w;
  // With the byte at 12 clear, only the slot at 8 is looked at. By default it is set, and one
  // matching slot out of the six is enough.
  if (!Param<uint8_t>(kC)) return WornPiece(Param<int32_t>(kB), &w) && w.style == style;
  for (int32_t slot = 0; slot < kWornSlots; ++slot)
    if (WornPiece(slot, &w) && w.style == style) return true;
  return false;
}

ACT_DEFAULTS(ConditionClothingWarmthFactor) { SetParam<int32_t>(kA, 5); }
bool ConditionClothingWarmthFactor::Evaluate(ActionContext*) {
  int32_t total = 0;
  if (!svc::Peds().WornWarmth(&total)) return false;
  // The field at 8 is passed before the one at 4, the reverse of ConditionMissionSuccessCount. The
  // order belongs to this record's layout and must not be evened out.
  return CompareIntsByOperator(total, Param<int32_t>(kB), Param<int32_t>(kA));
}

ACT_DEFAULTS(ConditionClothingSpecialKiss) {}
bool ConditionClothingSpecialKiss::Evaluate(ActionContext*) {
  Worn w;
  // Only bit 0x08 of the piece in slot 0 counts: flags of 0x0A pass, 0x07 do not.
  return WornPiece(0, &w) && (w.flags & 0x08) != 0;
}

ACT_DEFAULTS(ConditionMissionActive) {}
bool ConditionMissionActive::Evaluate(ActionContext*) {
  for (int32_t slot = 0; slot < 2; ++slot) {
    int32_t state = 0;
    // A slot counts only if its state can be read and is neither 0 nor 11.
    if (svc::Story().SlotMissionState(slot, &state) && state != 0 && state != 11) return true;
  }
  return false;
}

ACT_DEFAULTS(ConditionOnMission) {}
bool ConditionOnMission::Evaluate(ActionContext*) {
  const HashID key = Param<uint32_t>(kA);
  if (key == 0) return svc::Story().AnyMissionActive();
  const int32_t i = svc::Story().FindMission(key);
  return svc::Story().SlotRunsMission(0, i) || svc::Story().SlotRunsMission(1, i);
}

// The looked-up mission index stays in the record, a failed lookup too.
ACT_DEFAULTS(ConditionMissionSuccessCount) {
  SetParam<int32_t>(kB, 4);
  // -2 means not looked up yet. It has to differ from the -1 of a failed search, or a missing
  // mission would be searched for again at each evaluation.
  SetParam<int32_t>(offsetof(ConditionMissionSuccessCountImage, cachedMission), -2);
}
bool ConditionMissionSuccessCount::Evaluate(ActionContext*) {
  int32_t n = 0;
  if (!svc::Story().TotalSuccessCount(&n)) return false;
  const HashID key = Param<uint32_t>(kC);
  if (key != 0) {
    constexpr uint32_t kCache = offsetof(ConditionMissionSuccessCountImage, cachedMission);
    if (Param<int32_t>(kCache) == -2) SetParam<int32_t>(kCache, svc::Story().FindMission(key));
    const int32_t i = Param<int32_t>(kCache);
    uint16_t successes = 0;
    uint32_t flags = 0;
    // Drops the total, so a named mission that is missing or has no status is compared as 0
    // successes instead of failing the condition.
    n = 0;
    if (i != -1 && svc::Story().MissionStatus(i, &successes, &flags)) n = successes;
  }
  return CompareIntsByOperator(n, Param<int32_t>(kA), Param<int32_t>(kB));
}

ACT_DEFAULTS(ConditionCanSecondaryMissionPlay) { SetParam<int32_t>(kA, 2); }
bool ConditionCanSecondaryMissionPlay::Evaluate(ActionContext*) {
  int32_t answer = 0;
  return svc::Story().AskExitMission(Param<uint8_t>(kB) != 0, &answer) &&
         answer == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionCanLaunchMission) {}
bool ConditionCanLaunchMission::Evaluate(ActionContext*) { return svc::Story().CanLaunchMission(); }

ACT_DEFAULTS(ConditionInClass) {}
bool ConditionInClass::Evaluate(ActionContext*) { return svc::Story().ClassMissionActive(); }

ACT_DEFAULTS(ConditionMissionAvailable) {}
bool ConditionMissionAvailable::Evaluate(ActionContext*) {
  const HashID key = Param<uint32_t>(kA);
  if (key == 0) return false;
  const int32_t i = svc::Story().FindMission(key);
  uint16_t successes = 0;
  uint32_t flags = 0;
  return i != -1 && svc::Story().MissionStatus(i, &successes, &flags) && (flags & 1u) != 0 &&
         !svc::Story().IsMissionRunning(i);
}

ACT_DEFAULTS(ConditionIsRumbleMode_Ambient) {}
bool ConditionIsRumbleMode_Ambient::Evaluate(ActionContext*) { return svc::AI().RumbleAmbient(); }

ACT_DEFAULTS(ConditionIsRumbleMode_Mission) {}
bool ConditionIsRumbleMode_Mission::Evaluate(ActionContext*) { return svc::AI().RumbleMission(); }

ACT_DEFAULTS(ConditionIsIgnoreTruants) {}
bool ConditionIsIgnoreTruants::Evaluate(ActionContext*) { return svc::AI().IgnoreTruants(); }

ACT_DEFAULTS(ConditionIsTagWaiting) {}
bool ConditionIsTagWaiting::Evaluate(ActionContext*) { return svc::Minigames().TagWaiting(); }

// Only the very first moment of drawing counts.
ACT_DEFAULTS(ConditionIsTagDrawing) {}
bool ConditionIsTagDrawing::Evaluate(ActionContext*) {
  // Starts below zero so that a progress left unwritten cannot pass for the first moment.
  float progress = -1.0f;
  return svc::Minigames().TagDrawing(&progress) && progress == 0.0f;
}

ACT_DEFAULTS(ConditionIsNISorCutsceneRunning) {
  SetParam<uint8_t>(4, 1);
  SetParam<uint8_t>(5, 1);
}
bool ConditionIsNISorCutsceneRunning::Evaluate(ActionContext*) {
  return (Param<uint8_t>(4) && svc::Script().NisActive()) ||
         (Param<uint8_t>(5) && svc::Story().CutsceneRunning());
}

ACT_DEFAULTS(ConditionFrontEndActive) {
  SetParam<uint8_t>(4, 1);
  SetParam<uint8_t>(5, 1);
  SetParam<float>(kB, 1.0f);
}
bool ConditionFrontEndActive::Evaluate(ActionContext*) {
  uint32_t changed = 0;
  bool active = false;
  if (!svc::Hud().FrontEndActive(&active, &changed)) return false;
  // Unsigned, so a clock that wrapped still measures forwards.
  const uint32_t since = CFrameTimer::m_gameTimeMs - changed;
  const float s = static_cast<float>(since) / 1000.0f;
  // The window is strict: with the default of 1 second, a change 400 ms ago gives 0.4 and passes,
  // one 1000 ms ago does not. With both bytes set, either state passes inside the window.
  if (!(Param<float>(kB) > s)) return false;
  return (Param<uint8_t>(4) && active) || (Param<uint8_t>(5) && !active);
}

// The counters live in the tree's copy of the record, shared by every
// context that evaluates it, so a tree waiting on audio never waits for ever.
ACT_DEFAULTS(ConditionCutsceneSoundLoaded) {}
bool ConditionCutsceneSoundLoaded::Evaluate(ActionContext*) {
  const int32_t n = Param<int32_t>(kA) + 1;
  SetParam<int32_t>(kA, n);
  // Evaluation 501 is the first to give up. The count is not put back here, so later evaluations
  // are true without asking the audio service.
  if (n > kStreamPatience) return true;
  return svc::Audio().CutsceneStreamState() == 7;
}

ACT_DEFAULTS(ConditionIsMusicStreamLoaded) {}
bool ConditionIsMusicStreamLoaded::Evaluate(ActionContext*) {
  const int32_t n = Param<int32_t>(kA) + 1;
  SetParam<int32_t>(kA, n);
  if (n > kStreamPatience) return true;
  return svc::Audio().MusicPreloadReady();
}

ACT_DEFAULTS(ConditionIsSoundBankLoaded) {}
bool ConditionIsSoundBankLoaded::Evaluate(ActionContext*) {
  const int32_t n = Param<int32_t>(kB) + 1;
  if (n > kBankPatience) {
    // Unlike the stream waits, this one starts over: evaluation 101 returns true and leaves 0, so
    // the next one counts as the first of a new wait.
    SetParam<int32_t>(kB, 0);
    return true;
  }
  SetParam<int32_t>(kB, n);
  const TreeBody* body = Body();
  const char* name = body ? body->Text(Param<uint32_t>(kA)) : nullptr;
  // The parameter at 4 locates the name in the tree body's text. Without a body or a name the bank
  // counts as not loaded, and the wait runs on to its limit.
  return name && svc::Audio().IsBankLoaded(name);
}

ACT_DEFAULTS(ConditionIsSpeechStreamFree) {}
bool ConditionIsSpeechStreamFree::Evaluate(ActionContext*) {
  const int32_t current = svc::Audio().CurrentSpeechChannel();
  // Picks the other of channels 0 and 1: for 0, -1 & 1 is 1, and for 1, 0 & 1 is 0. One idle
  // channel is enough.
  return svc::Audio().SpeechChannelIdle(current) ||
         svc::Audio().SpeechChannelIdle((current - 1) & 1);
}
#undef ACT_DEFAULTS
