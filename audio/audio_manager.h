#pragma once
// The one object through which the game reaches sound: it brings the sound
// services up at start-up, runs them once a frame in a fixed order, pauses
// and resumes them, stops them for an area change or a restart and takes
// them down at shutdown. Beside them: the audio clock, the listener, the
// player-facing volume levels, the sound-effect plays and the loops that
// sound only while they are requested every frame. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"
#include "audio/streams/stream_player.h"

class CEntity;
class CPropAnim;

constexpr int kPointSoundTableSize = 256;
constexpr int kTriggerIndexMapSize = 250;
constexpr int kLoopSoundEntries = 48;
constexpr int kFrontEndSoundKinds = 35;

class cSNDAudioManager {
 public:
  // Start-up and shutdown.
  static void InitialiseBankManager();
  static void Initialise();
  static void ShutDownForRestart();
  static void Shutdown();
  static void ResetScriptState();
  static bool IsInitialised();

  // Frame.
  static void Update();
  static void Pause();
  static void Resume();
  static bool IsPaused();
  // The action trees' speech switch: only the player's lines and mission lines pass.
  static bool SpeechDisabled();
  static void SetSpeechDisabled(bool on);
  // The scripts' pause: the frame's pause test sees it.
  static void SetScriptPause(bool on);
  // A minigame's pause: the game's audio stays paused until the last
  // minigame dialog closes.
  static void SetMinigamePause(bool on);
  static bool MinigamePause();
  // The window's activation: pauses while inactive, the clock skips the gap.
  static void ActivateApplication(bool active);

  // Clock and listener.
  static int32_t GetElapsedTime();
  static void ResetElapsedTime();
  static CVector GetListenerPosition();
  static void SetListenerOnPlayer(bool onPlayer);
  static float GetFrameSeconds();

  // Sound ids.
  static int32_t GetSoundId(const char* cueName);
  static int32_t AddSoundIdToTable(int32_t soundId);
  static int32_t GetSoundIdFromTable(int32_t index);

  // Trigger index map.
  static void RegisterTrigger(uint32_t key);
  static int32_t SetTriggerIndex(uint32_t key, int32_t index);
  static int32_t GetTriggerIndex(uint32_t key);

  // Options: 1 music, 2 speech, 4 sound effects (0, 3 and 5 as noted there).
  static int32_t GetVolumeLevel(int32_t kind);
  static void SetVolumeLevel(int32_t kind, int32_t level);
  static void SetSpeakerMode(int32_t mode);
  static int32_t GetSpeakerMode();

  // Area change: every playing sound stops unless the area stays the same.
  static void StopSoundsForAreaChange();
  // A cutscene's sound: the world's speech, alarm, emitters and ambience fall silent and
  // the streams are held for it while its stream is prepared on the cutscene slot; the end
  // gives them back.
  static void StartCutsceneAudio(const char* name, float volume);
  static void EndCutsceneAudio();
  static bool CutsceneAudio();

  // Sound-effect plays.
  static SFXItem* PlaySFX(int32_t soundId, const CVector* position, int32_t curve,
                          const CVector* follow, int32_t extra0, int32_t marker1, int32_t marker2,
                          int32_t marker3, SFXUpdateCallback callback, CEntity* entity,
                          int32_t category, bool flat, float volumeScale, int32_t extra4 = 0);
  static SFXItem* PlaySFXAtLocation(int32_t soundId, int32_t volume, int32_t pan,
                                    const CVector* follow);
  static SFXItem* PlaySFXAt(int32_t soundId, CEntity* entity, const CVector& position,
                            int32_t curve);
  static SFXItem* PlayImpactSFX(int32_t soundId, const CVector& position, int32_t surface,
                                int32_t curve, int32_t level);
  static void PlayStreetLightBreak(const CVector& position);
  static SFXItem* PlayFrontEndSound(int32_t kind);
  static bool IsMovementSound(int32_t soundId);
  // A movement sound at an entity; the surface under it picks the variation.
  static SFXItem* PlayFootstep(CEntity* entity, int32_t soundId, int32_t curve);
  static int32_t GetSurfaceCode(CEntity* entity);

  // Loops: the caller repeats the request every frame it wants the loop.
  static void PlayLoop3D(SFXItemHandle* handle, int32_t soundId, const CVector& position,
                         int32_t curve, int32_t volume, int32_t pitchValue, bool occlusionTest,
                         bool doppler);
  static void PlayLoop3DAtDistanceVolume(SFXItemHandle* handle, int32_t soundId,
                                         const CVector& position, int32_t curve, int32_t pitchValue,
                                         bool occlusionTest, bool doppler);
  static void PlayLoop2D(SFXItemHandle* handle, int32_t soundId, int32_t pan, int32_t curve,
                         int32_t volume, int32_t pitchValue);
  static void StartPlayerLoop(int32_t soundId);
  static void StopPlayerLoop();
  static void SweepLoops();

  static SFXQueue* Queue();
  // The two stream players: music on slot 0, ambience and emitters on slot 1.
  static cSNDStreamPlayer& MusicPlayer();
  static cSNDStreamPlayer& SecondPlayer();
  static bool MusicDuringCutscenes();
  static void SetMusicDuringCutscenes(bool on);
  // Sound effects the game asked for that found a sound to play (the summary).
  static uint32_t EffectsStarted();
};

// The sound scripts' register that holds the surface code of the last footstep.
constexpr int kFootstepSurfaceRegister = 0;

// The sounds objects and props play, as the audio provider hands them on. A
// loop's number holds its slot and a generation, so a stale one finds nothing.
void PlayObjectSound(uint32_t sound, const CVector& at, uint8_t sizeClass);
void PlayNamedSound(const char* name, const CVector& at);
// A prop's object-data record's hit or break sound, as objects play theirs.
void PlayPropRecordSound(const CPropAnim* prop, bool hit, const CVector& at);
int32_t StartObjectLoop(uint32_t sound, const CVector& at, uint8_t sizeClass, int32_t cutOff);
void StopObjectLoop(int32_t number);
bool IsObjectLoopPlaying(int32_t number);

// The game's shell steps.
void AudioRestartReset();
void ShutdownAudio();
void ReleaseAudioBankRecords();

// Everything back to construction: sounds stopped, managers gone, tables and
// switches at their start values (tests and the restart of a run).
void ResetAudioManagerState();
uint64_t HashAudioManagerState(uint64_t h);
