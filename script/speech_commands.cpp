/*
 * Turns script arguments into calls on the shared speech, audio and ambience managers. Event names
 * become numbers first, and a request whose name is no event is dropped before it reaches the
 * speech manager. Preloading works through one static record: the preload command arms it, the
 * manager's callback marks it ready but refuses the start, and the play command sets the flag that
 * lets a later callback agree. Play must therefore follow preload, and a new preload takes the
 * record over from the last.
 */
#include "script/speech_commands.h"

#include <cstdint>
#include <strings.h>

#include "app/core/frame_timer.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/speech/speech_manager.h"
#include "audio/volume_rules.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "services/audio_service.h"
#include "world/entities/safe_ref.h"

namespace {
constexpr int32_t kSpeechVolumeType = 4;
constexpr int32_t kStopPriority = 25;
constexpr int32_t kPreloadHoldMs = 30000;
constexpr int32_t kStopAfterDeadline = 3;

// The one line a script holds back until it says play.
struct PreloadRecord {
  bool active = false;
  bool play = false;
  bool ready = false;
  // Game time in ms after which the held line is given up: preloaded at 100000, it is still held
  // at 130000 and dropped by the first callback later than that.
  int32_t deadline = 0;
  // A checked reference, since the ped can disappear while the line is held; Get() is tested
  // before use.
  SafeEntityRef speaker;
};
// Static storage keeps the address good for as long as the speech manager may hold it as callback
// data.
PreloadRecord& Preload() {
  static PreloadRecord record;
  return record;
}

int32_t Now() { return static_cast<int32_t>(CFrameTimer::m_gameTimeMs); }

// The event a string argument names, -1 for none; a number is no name, and
// the table's end marker is no event.
int32_t EventArg(lua_State* L, int i) {
  if (i >= LuaGetArgCount(L) || !LuaIsString(L, i) || LuaIsNumber(L, i)) return -1;
  const char* name = LuaGetString(L, i);
  if (!name || !*name || strcasecmp(name, "NUM_SPEECH_EVENTS") == 0) return -1;
  const int32_t event = svc::Audio().SpeechEventNumber(name);
  return event >= 0 && event < kSpeechEvents ? event : -1;
}

// A line number; one that is not a number is line 0.
int32_t LineArg(lua_State* L, int i) { return LuaIsNumber(L, i) ? LuaGetInt(L, i) : 0; }

// The ped of argument i, none for -1, a handle that names no ped or no argument.
CPed* OptionalPed(lua_State* L, int i) {
  if (i >= LuaGetArgCount(L) || !LuaIsNumber(L, i) || LuaGetInt(L, i) == -1) return nullptr;
  return ScriptPedArg(L, i);
}

// Answers whether the line may start now: false holds it, true lets it go. Null data means there
// is no record to consult, so the answer is true.
bool PreloadCallback(CEntity*, void* data) {
  auto* r = static_cast<PreloadRecord*>(data);
  if (!r) return true;
  r->ready = true;
  if (r->active && !r->play) {
    // Time is checked only when a callback arrives. The late call still answers false, but with
    // active cleared a further call would fall through to true.
    if (Now() > r->deadline) {
      r->active = false;
      if (CEntity* speaker = r->speaker.Get())
        cSNDSpeechManager::Get().StopPedSpeech(speaker, kStopAfterDeadline, kStopPriority);
    }
    return false;
  }
  r->active = false;
  return true;
}

// The scripted request of SoundPlayScriptedSpeechEvent and SoundPreloadSpeech;
// false (no result) when the name is no event.
bool RequestScripted(lua_State* L, SpeechCompletion callback, void* data, CPed** speaker) {
  const int32_t event = EventArg(L, 1);
  if (event < 0) return false;
  CPed* ped = OptionalPed(L, 0);
  const int argc = LuaGetArgCount(L);
  const int32_t type =
      argc > 3 && LuaIsString(L, 3) ? GetVolumeTypeFromName(LuaGetString(L, 3)) : kSpeechVolumeType;
  const bool a = argc > 4 && LuaGetBool(L, 4);
  const bool b = argc > 5 && LuaGetBool(L, 5);
  if (speaker) *speaker = ped;
  // The record is armed before the request goes out, so a callback made during the request would
  // already find the new deadline and speaker. Clearing play discards a play command given before
  // this preload.
  if (callback) {
    PreloadRecord& r = Preload();
    r.deadline = Now() + kPreloadHoldMs;
    r.speaker.Set(ped);
    r.ready = false;
    r.active = true;
    r.play = false;
  }
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  m.RequestScriptedLine(event, LineArg(L, 2), ped, type, callback, data, a, b, false);
  LuaPushInt(L, m.LastResult());
  return true;
}
}  // namespace

SpeechPreloadState GetSpeechPreloadState() {
  const PreloadRecord& r = Preload();
  return SpeechPreloadState{r.active, r.play, r.ready, r.deadline};
}

// Only the record is emptied; no speech is stopped. A callback that still holds the record then
// finds active false and answers true.
void ResetSpeechPreload() {
  PreloadRecord& r = Preload();
  r.active = r.play = r.ready = false;
  r.deadline = 0;
  r.speaker.Set(nullptr);
}

bool SpeechPreloadCallbackForTest(bool flag) {
  return PreloadCallback(nullptr, flag ? &Preload() : nullptr);
}

int ScriptCmd_SoundPlayAmbientSpeechEvent(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t event = ped ? EventArg(L, 1) : -1;
  if (event >= 0) cSNDSpeechManager::Get().RequestSpeechEvent(ped, nullptr, event);
  return 0;
}

int ScriptCmd_SoundPlayScriptedSpeechEvent(lua_State* L) {
  return RequestScripted(L, nullptr, nullptr, nullptr) ? 1 : 0;
}

int ScriptCmd_SoundPlayScriptedSpeechEvent_2D(lua_State* L) {
  const int32_t event = EventArg(L, 0);
  if (event < 0) return 0;
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  m.RequestScriptedLine(event, LineArg(L, 1), nullptr, kSpeechVolumeType, nullptr, nullptr, false,
                        false, false);
  LuaPushInt(L, m.LastResult());
  return 1;
}

int ScriptCmd_SoundPreloadSpeech(lua_State* L) {
  return RequestScripted(L, PreloadCallback, &Preload(), nullptr) ? 1 : 0;
}

int ScriptCmd_SoundPlayPreloadedSpeech(lua_State*) {
  // Starts nothing itself: the held line is let go when the callback next runs and sees the flag.
  Preload().play = true;
  return 0;
}

int ScriptCmd_SoundIsSpeechPreloaded(lua_State* L) {
  // Stays true after the line has been let go, until the next preload or a reset clears it.
  LuaPushBool(L, Preload().ready);
  return 1;
}

int ScriptCmd_SoundStopCurrentSpeechEvent(lua_State* L) {
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  if (LuaGetArgCount(L) == 0) {
    m.StopAll();
    return 0;
  }
  if (CPed* ped = ScriptPedArg(L, 0)) m.StopPedSpeech(ped, 0, kStopPriority);
  return 0;
}

int ScriptCmd_SoundSpeechPlaying(lua_State* L) {
  CPed* ped = OptionalPed(L, 0);
  const int32_t event = EventArg(L, 1);
  const int32_t line = LuaGetArgCount(L) > 2 && LuaIsNumber(L, 2) ? LuaGetInt(L, 2) : -1;
  LuaPushBool(L, cSNDSpeechManager::Get().IsPedSpeaking(ped, event, line));
  return 1;
}

int ScriptCmd_SoundRemoveAllQueuedSpeech(lua_State* L) {
  CPed* ped = OptionalPed(L, 0);
  if (!ped) return 0;
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  // With true as the second argument the ped's speech is stopped through the manager; otherwise
  // entries are removed from the library by the ped's model index.
  if (LuaGetArgCount(L) > 1 && LuaGetBool(L, 1))
    m.StopPedSpeech(ped, 0, kStopPriority);
  else
    m.Library().RemoveSpeaker(ped->modelIndex, 0, -1);
  return 0;
}

int ScriptCmd_SoundClearSpeechFilter(lua_State*) {
  cSNDSpeechManager::Get().ResetFilter();
  return 0;
}

// One shared handler: the priority filters read their value and keep nothing.
int ScriptCmd_SoundSetSpeechPriorityFilter(lua_State* L) {
  LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_SoundAddSpeechPriorityFilter(lua_State* L) {
  return ScriptCmd_SoundSetSpeechPriorityFilter(L);
}
int ScriptCmd_SoundRemoveSpeechPriorityFilter(lua_State* L) {
  return ScriptCmd_SoundSetSpeechPriorityFilter(L);
}

int ScriptCmd_SoundDisableSpeech(lua_State*) {
  cSNDSpeechManager::Get().Library().Disable();
  return 0;
}

int ScriptCmd_SoundEnableSpeech(lua_State*) {
  cSNDSpeechManager::Get().Library().Enable();
  return 0;
}

// Uses other calls than ScriptCmd_SoundDisableSpeech, so it is undone by
// ScriptCmd_SoundEnableSpeech_ActionTree, which passes false to the same two.
int ScriptCmd_SoundDisableSpeech_ActionTree(lua_State*) {
  cSNDAudioManager::SetSpeechDisabled(true);
  cSNDAmbienceManager::Get().StopAnnouncements(true);
  return 0;
}

int ScriptCmd_SoundEnableSpeech_ActionTree(lua_State*) {
  cSNDAudioManager::SetSpeechDisabled(false);
  cSNDAmbienceManager::Get().StopAnnouncements(false);
  return 0;
}
