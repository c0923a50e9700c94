// The sound commands whose owners exist: one-shot effects in 2D and at a
// position, the scripts' 2D loop, the scripts' emitters, ambience and
// announcements, the fire alarm, the boxing crowd, manual banks, pausing, the listener's focus,
// closer sounds and the fade-with-camera switches.
#include <algorithm>
#include <cstdint>

#include "acttree/controller/dialog_tracks.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/crowd_sound.h"
#include "audio/emitter_queue.h"
#include "audio/fire_alarm.h"
#include "audio/positional_loops.h"
#include "audio/volume_rules.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"

namespace {

// The scripts' default volume type (small emitters).
constexpr int32_t kDefaultVolumeType = 1;
// The fade-with-camera switches.
enum FadeSwitch : int32_t { kCutsceneFade = 0, kMusicFade = 1, kEffectsFadeFirst = 2 };

// The two argument sets the effect commands pass: the normal one fades with
// the camera, the other does not.
void PlayEffect(const char* cue, const CVector* position, int32_t volumeType, bool ignoreFade) {
  if (!cue) return;
  cSNDAudioManager::PlaySFX(cSNDAudioManager::GetSoundId(cue), position, volumeType, nullptr, 0,
                            ignoreFade ? 0 : 120, 0, 0, nullptr, nullptr, ignoreFade ? 5 : 6, true,
                            1.0f);
}

int Play3D(lua_State* L, bool ignoreFade) {
  const CVector at(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  // A volume-type name counts only as the fifth and last argument.
  const int32_t type = LuaGetArgCount(L) == 5 && LuaIsString(L, 4)
                           ? GetVolumeTypeFromName(LuaGetString(L, 4))
                           : kDefaultVolumeType;
  PlayEffect(LuaGetString(L, 3), &at, type, ignoreFade);
  return 0;
}

// An emitter's place and sound; false for a missing name or a place that is
// not a number, so nothing is started or stopped at a made-up spot.
bool EmitterArgs(lua_State* L, CVector* at, int32_t* sound) {
  for (int i = 0; i < 3; ++i)
    if (!LuaIsNumber(L, i)) return false;
  const char* name = LuaIsString(L, 3) ? LuaGetString(L, 3) : nullptr;
  if (!name || !*name) return false;
  *at = CVector(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  *sound = cSNDAudioManager::GetSoundId(name);
  return true;
}

int32_t BankNamed(lua_State* L) {
  const char* file = LuaGetString(L, 0);
  return file ? BankManager().FindBankByFileName(file) : -1;
}

}  // namespace

// As the cancel track does: only while a dialog line lives.
int ScriptCmd_SoundCancelConversation(lua_State*) {
  DialogLineTrack::CancelConversation();
  return 0;
}

int ScriptCmd_SoundPlay2D(lua_State* L) {
  PlayEffect(LuaGetString(L, 0), nullptr, kDefaultVolumeType, false);
  return 0;
}
int ScriptCmd_SoundPlay3D(lua_State* L) { return Play3D(L, false); }
int ScriptCmd_SoundPlay3DIgnoreFade(lua_State* L) { return Play3D(L, true); }

// One 2D loop for the scripts: a new cue stops the one held before, so no
// loop is left playing with nothing to stop it.
int ScriptCmd_SoundLoopPlay2D(lua_State* L) {
  const char* cue = LuaGetString(L, 0);
  const bool start = LuaGetBool(L, 1);
  cSNDAudioManager::StopPlayerLoop();
  if (start && cue) cSNDAudioManager::StartPlayerLoop(cSNDAudioManager::GetSoundId(cue));
  return 0;
}

int ScriptCmd_SoundMakeEverythingCloser(lua_State* L) {
  SetCloserSounds(LuaGetBoolOrDefault(L, 0, false));
  return 0;
}

int ScriptCmd_SoundBoxingCrowdSoundPlayBoo(lua_State*) {
  CrowdSound::Get().PlayBoo();
  return 0;
}
int ScriptCmd_SoundBoxingCrowdSoundPlayCheer(lua_State*) {
  CrowdSound::Get().PlayCheer();
  return 0;
}
int ScriptCmd_SoundBoxingCrowdSoundStart(lua_State*) {
  CrowdSound::Get().Start();
  return 0;
}
int ScriptCmd_SoundBoxingCrowdSoundKill(lua_State*) {
  CrowdSound::Get().Kill();
  return 0;
}
int ScriptCmd_SoundBoxingCrowdSoundSetExcitementLevel(lua_State* L) {
  if (LuaIsNumber(L, 0)) CrowdSound::Get().SetExcitementLevel(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_SoundEmitterStart(lua_State* L) {
  CVector at;
  int32_t sound = 0;
  if (!EmitterArgs(L, &at, &sound)) return 0;
  const int32_t curve = LuaGetArgCount(L) > 4 && LuaIsString(L, 4)
                            ? GetVolumeTypeFromName(LuaGetString(L, 4))
                            : kDefaultVolumeType;
  Emitters().StartScriptEmitter(at, sound, curve, false);
  return 0;
}
int ScriptCmd_SoundEmitterStop(lua_State* L) {
  CVector at;
  int32_t sound = 0;
  if (EmitterArgs(L, &at, &sound)) Emitters().StopScriptEmitter(at, sound);
  return 0;
}
// Names the point by its label.
int ScriptCmd_SoundEmitterEnable(lua_State* L) {
  const char* name = LuaIsString(L, 0) ? LuaGetString(L, 0) : nullptr;
  if (!name || !*name) return 0;
  Emitters().EnableNamedEmitters(static_cast<int32_t>(ComputeNameHash(name)),
                                 LuaGetBoolOrDefault(L, 1, true));
  return 0;
}

// Stream name, volume 0-1, fade-in and fade-out ms; a missing name or a
// volume that is no number sets nothing.
int ScriptCmd_SoundSetScriptedAmbience(lua_State* L) {
  const char* stream = LuaIsString(L, 0) ? LuaGetString(L, 0) : nullptr;
  if (!stream || !*stream || !LuaIsNumber(L, 1)) return 0;
  const float volume = std::clamp(LuaGetFloat(L, 1), 0.0f, 1.0f);
  const int32_t fadeIn = std::clamp(LuaGetIntOrDefault(L, 2, 0), 0, 0xFFFF);
  const int32_t fadeOut = std::clamp(LuaGetIntOrDefault(L, 3, 0), -1, 0xFFFF);
  cSNDAmbienceManager::Get().SetScriptedAmbience(stream, volume, fadeIn, fadeOut);
  return 0;
}
int ScriptCmd_SoundClearScriptedAmbience(lua_State*) {
  cSNDAmbienceManager::Get().ClearScriptedAmbience();
  return 0;
}
int ScriptCmd_SoundStopAmbiences(lua_State*) {
  cSNDAmbienceManager::Get().StopAmbiences(true);
  Emitters().HoldStopped(true);
  return 0;
}
int ScriptCmd_SoundRestartAmbiences(lua_State*) {
  cSNDAmbienceManager::Get().StopAmbiences(false);
  Emitters().HoldStopped(false);
  return 0;
}
int ScriptCmd_SoundStopPA(lua_State*) {
  cSNDAmbienceManager::Get().StopAnnouncements(true);
  return 0;
}
int ScriptCmd_SoundRestartPA(lua_State*) {
  cSNDAmbienceManager::Get().StopAnnouncements(false);
  return 0;
}
int ScriptCmd_SoundMusicTobinComeToTheOfficePA(lua_State* L) {
  cSNDAmbienceManager::Get().RequestOfficeCall(LuaGetBoolOrDefault(L, 0, true));
  return 0;
}

// The positional loops: a cue that is no string, or a handle that names
// nothing alive, starts and stops nothing.
int ScriptCmd_SoundLoopPlay3D(lua_State* L) {
  for (int i = 0; i < 3; ++i)
    if (!LuaIsNumber(L, i)) return 0;
  const char* cue = LuaIsString(L, 3) ? LuaGetString(L, 3) : nullptr;
  if (!cue || !*cue) return 0;
  const int32_t curve = LuaGetArgCount(L) >= 5 && LuaIsString(L, 4)
                            ? GetVolumeTypeFromName(LuaGetString(L, 4))
                            : kDefaultVolumeType;
  PositionalLoops::Get().PlayAtPoint(
      CVector(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2)),
      cSNDAudioManager::GetSoundId(cue), curve, nullptr);
  return 0;
}
int ScriptCmd_SoundLoopStop3D(lua_State* L) {
  const char* cue = LuaIsString(L, 0) ? LuaGetString(L, 0) : nullptr;
  if (cue && *cue) PositionalLoops::Get().Stop(nullptr, nullptr, cSNDAudioManager::GetSoundId(cue));
  return 0;
}
int ScriptCmd_SoundLoopPlayOnProp(lua_State* L) {
  if (!LuaIsNumber(L, 0) || !LuaIsNumber(L, 1)) return 0;
  CEntity* entity = GetPersistentEntity(LuaGetInt(L, 0), LuaGetInt(L, 1));
  const char* cue = LuaIsString(L, 2) ? LuaGetString(L, 2) : nullptr;
  if (!entity || !cue || !*cue) return 0;
  const int32_t sound = cSNDAudioManager::GetSoundId(cue);
  if (LuaGetBoolOrDefault(L, 3, true)) {
    const int32_t curve = LuaGetArgCount(L) == 5 && LuaIsString(L, 4)
                              ? GetVolumeTypeFromName(LuaGetString(L, 4))
                              : kDefaultVolumeType;
    PositionalLoops::Get().PlayOnEntity(entity, sound, curve, nullptr);
  } else {
    PositionalLoops::Get().Stop(entity, nullptr, sound);
  }
  return 0;
}
int ScriptCmd_SoundLoopPlayOnPed(lua_State* L) {
  CEntity* ped = ScriptPedArg(L, 0);
  const char* cue = LuaIsString(L, 1) ? LuaGetString(L, 1) : nullptr;
  if (!ped || !cue || !*cue) return 0;
  const int32_t sound = cSNDAudioManager::GetSoundId(cue);
  if (LuaGetBoolOrDefault(L, 2, true)) {
    const int32_t curve = LuaGetArgCount(L) == 4 && LuaIsString(L, 3)
                              ? GetVolumeTypeFromName(LuaGetString(L, 3))
                              : kDefaultVolumeType;
    PositionalLoops::Get().PlayOnPed(ped, sound, curve, nullptr);
  } else {
    PositionalLoops::Get().Stop(nullptr, ped, sound);
  }
  return 0;
}

int ScriptCmd_SoundStartFireAlarm(lua_State*) {
  FireAlarm::Get().Start();
  return 0;
}
int ScriptCmd_SoundStopFireAlarm(lua_State*) {
  FireAlarm::Get().Stop();
  return 0;
}

int ScriptCmd_SoundLoadBank(lua_State* L) {
  const int32_t bank = BankNamed(L);
  if (bank >= 0) BankManager().LoadManualBank(bank, true, false);
  return 0;
}
// Bank 0 stays: scripts may load it but not take it away.
int ScriptCmd_SoundUnLoadBank(lua_State* L) {
  const int32_t bank = BankNamed(L);
  if (bank > 0) BankManager().UnloadManualBank(bank, true, false);
  return 0;
}

int ScriptCmd_SoundInitMixer(lua_State*) {
  cSNDAudioManager::Initialise();
  return 0;
}
int ScriptCmd_SoundPause(lua_State*) {
  cSNDAudioManager::SetScriptPause(true);
  return 0;
}
int ScriptCmd_SoundContinue(lua_State*) {
  cSNDAudioManager::SetScriptPause(false);
  return 0;
}
int ScriptCmd_SoundSetAudioFocusPlayer(lua_State*) {
  cSNDAudioManager::SetListenerOnPlayer(true);
  return 0;
}
int ScriptCmd_SoundSetAudioFocusCamera(lua_State*) {
  cSNDAudioManager::SetListenerOnPlayer(false);
  return 0;
}

int ScriptCmd_SoundFadeWithCamera(lua_State* L) {
  const bool on = LuaGetBoolOrDefault(L, 0, true);
  for (int32_t s = kEffectsFadeFirst + 2; s >= kEffectsFadeFirst; --s)
    SetAudioFadeWithCamera(s, on);
  return 0;
}
int ScriptCmd_MusicFadeWithCamera(lua_State* L) {
  SetAudioFadeWithCamera(kMusicFade, LuaGetBoolOrDefault(L, 0, true));
  return 0;
}
int ScriptCmd_CutsceneFadeWithCamera(lua_State* L) {
  SetAudioFadeWithCamera(kCutsceneFade, LuaGetBoolOrDefault(L, 0, true));
  return 0;
}
