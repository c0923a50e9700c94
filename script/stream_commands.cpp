// The stream commands: music and ambience streams played, preloaded, stopped
// and faded by name on the audio manager's two stream players. Script
// streams take priority 6, so they outrank the interactive music and live
// on through the start of a mission.
#include <cmath>
#include <cstdint>

#include "audio/audio_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/sound_stream.h"
#include "audio/streams/stream_player.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"

namespace {

// A volume the player can use: NaN reads as silence, everything else is
// clamped when the stream starts.
float Volume(lua_State* L, int i) {
  const float v = LuaGetFloatOrDefault(L, i, 1.0f);
  return std::isnan(v) ? 0.0f : v;
}

// Fade times in ms, kept to what a request holds (0-65,535).
uint16_t FadeMs(lua_State* L, int i, int32_t fallback) {
  const float v = LuaGetFloatOrDefault(L, i, static_cast<float>(fallback));
  if (std::isnan(v) || v <= 0.0f) return 0;
  return v >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(v);
}

void Play(lua_State* L, cSNDStreamPlayer& player, uint8_t loop) {
  const char* name = LuaGetString(L, 0);
  if (!name) return;
  const uint32_t key = HashSoundName(name);
  player.RequestPlay(key, cSNDStreamManager::Get().Playlists().GetLocator(key), Volume(L, 1), loop,
                     kStreamPriorityScript, FadeMs(L, 2, 2500), FadeMs(L, 3, 2000));
}

void Preload(lua_State* L, uint8_t loop) {
  const char* name = LuaGetString(L, 0);
  if (!name) return;
  cSNDAudioManager::MusicPlayer().PreloadStream(name, Volume(L, 1), loop, kStreamPriorityScript,
                                                FadeMs(L, 2, 500), FadeMs(L, 3, 2000));
}

// A fade time from the script, or -1 (keep the request's own).
int32_t FadeOrKeep(lua_State* L, int i) {
  if (!LuaIsNumber(L, i)) return -1;
  const float v = LuaGetFloat(L, i);
  if (std::isnan(v) || v < 0.0f) return -1;
  return v >= 65535.0f ? 65535 : static_cast<int32_t>(v);
}

}  // namespace

int ScriptCmd_SoundPlayStream(lua_State* L) {
  Play(L, cSNDAudioManager::MusicPlayer(), 1);
  return 0;
}
int ScriptCmd_SoundPlayStreamNoLoop(lua_State* L) {
  Play(L, cSNDAudioManager::MusicPlayer(), 0);
  return 0;
}
int ScriptCmd_SoundPlayAmbience(lua_State* L) {
  Play(L, cSNDAudioManager::SecondPlayer(), 1);
  return 0;
}
int ScriptCmd_SoundPreloadStream(lua_State* L) {
  Preload(L, 1);
  return 0;
}
int ScriptCmd_SoundPreloadStreamNoLoop(lua_State* L) {
  Preload(L, 0);
  return 0;
}
int ScriptCmd_SoundPlayPreloadedStream(lua_State*) {
  cSNDAudioManager::MusicPlayer().PlayPreloadedStream(0);
  return 0;
}
int ScriptCmd_SoundIsPreloadReady(lua_State* L) {
  cSNDStreamPlayer& music = cSNDAudioManager::MusicPlayer();
  LuaPushBool(L, music.GetPriority() == kStreamPriorityScript && music.IsPreloadReady());
  return 1;
}
int ScriptCmd_SoundStopStream(lua_State*) {
  cSNDAudioManager::MusicPlayer().Stop(0);
  return 0;
}
int ScriptCmd_SoundFadeoutStream(lua_State* L) {
  cSNDAudioManager::MusicPlayer().FadeOutStream(0, FadeOrKeep(L, 0));
  return 0;
}
int ScriptCmd_SoundFadeoutAmbience(lua_State* L) {
  cSNDAudioManager::SecondPlayer().FadeOutStream(0, FadeOrKeep(L, 0));
  return 0;
}
int ScriptCmd_MusicAllowPlayDuringCutscenes(lua_State* L) {
  cSNDAudioManager::SetMusicDuringCutscenes(LuaGetBoolOrDefault(L, 0, true));
  return 0;
}

// ---- interactive music ----

namespace {

void PlayInteractive(lua_State* L, bool locked) {
  const char* name = LuaGetString(L, 0);
  if (!name) return;
  InteractiveMusic::Get().PlayScriptedStream(HashSoundName(name), Volume(L, 1), FadeMs(L, 2, 2500),
                                             FadeMs(L, 3, 2000), locked);
}

void SetIntensity(lua_State* L, int32_t level) {
  const char* name = LuaGetString(L, 0);
  if (!name) return;
  InteractiveMusic::Get().SetScriptedIntensityStream(level, HashSoundName(name), Volume(L, 1));
}

}  // namespace

int ScriptCmd_SoundPlayInteractiveStream(lua_State* L) {
  PlayInteractive(L, false);
  return 0;
}
int ScriptCmd_SoundPlayInteractiveStreamLocked(lua_State* L) {
  PlayInteractive(L, true);
  return 0;
}
int ScriptCmd_SoundSetMidIntensityStream(lua_State* L) {
  SetIntensity(L, 1);
  return 0;
}
int ScriptCmd_SoundSetHighIntensityStream(lua_State* L) {
  SetIntensity(L, 2);
  return 0;
}
int ScriptCmd_SoundStopInteractiveStream(lua_State* L) {
  InteractiveMusic::Get().StopScriptedStream(FadeOrKeep(L, 0));
  return 0;
}
int ScriptCmd_SoundEnableInteractiveMusic(lua_State* L) {
  InteractiveMusic::Get().EnableMusic(LuaGetBoolOrDefault(L, 0, true));
  return 0;
}
// A race number that is not a small whole number reads as no race.
int ScriptCmd_SoundSetCurrentGoKartRace(lua_State* L) {
  const float v = LuaGetFloatOrDefault(L, 0, -1.0f);
  InteractiveMusic::Get().goKartRace =
      std::isfinite(v) && v >= 0.0f && v < 64.0f ? static_cast<int32_t>(v) : -1;
  return 0;
}

namespace {
constexpr int32_t kStingerPriority = 7;
constexpr int32_t kStingerKinds = 11;
// Per kind, the success and the failure stinger.
const char* const kStingers[kStingerKinds][2] = {
    {"MS_OnFootVictory.rsm", "MS_OnFootFailure.rsm"},
    {"MS_OnFootVictory.rsm", "MS_OnFootFailure.rsm"},
    {"MS_OnFootVictory.rsm", "MS_OnFootFailure.rsm"},
    {"MS_OnFootVictory.rsm", "MS_OnFootFailure.rsm"},
    {"MS_NerdPassStinger.rsm", "MS_NerdFailStinger.rsm"},
    {"MS_OnFootVictory.rsm", "MS_OnFootFailure.rsm"},
    {"MS_OnFootVictory.rsm", "MS_OnFootFailure.rsm"},
    {"MS_RomancePassStinger.rsm", "MS_RomanceFailStinger.rsm"},
    {"MS_BikeVictory.rsm", "MS_BikeFailure.rsm"},
    {"MS_ClassSuccessStinger.rsm", "MS_ClassFailureStinger.rsm"},
    {"MS_GenericStingSuccess.rsm", "MS_GenericStingFail.rsm"},
};
}  // namespace

const char* MissionEndStinger(bool success, int32_t kind) {
  if (kind < 0 || kind >= kStingerKinds) return nullptr;
  return kStingers[kind][success ? 0 : 1];
}

// A kind outside the table has no stinger: nothing plays.
int ScriptCmd_SoundPlayMissionEndMusic(lua_State* L) {
  const int32_t kind = LuaIsNumber(L, 1) ? LuaGetInt(L, 1) : -1;
  if (const char* name = MissionEndStinger(LuaGetBool(L, 0), kind))
    cSNDAudioManager::MusicPlayer().PlayStream(name, 1.0f, 0, kStingerPriority);
  return 0;
}
