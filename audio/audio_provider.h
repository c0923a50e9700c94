#pragma once
// The answers the audio manager gives the rest of the game.
#include "audio/sfx_item.h"
#include "services/audio_service.h"

class AudioProvider : public AudioService {
 public:
  // The world's placement files ask:
  bool LoadedBankSound(const char* name, uint32_t& sound) override;
  // And of the weather letters (audio/audio_provider_weather.cpp):
  uint8_t ParseWeatherMask(const char* text) override;
  // The missions tell the bank manager of their start and end:
  void StartMissionBanks(int32_t mission) override;
  void EndMissionBanks(int32_t mission) override;
  // Objects ask:
  void PlayObjectSound(uint32_t sound, const CVector& at, uint8_t sizeClass) override;
  bool LoadObjectBank(uint16_t bank) override;
  void UnloadObjectBank(uint16_t bank) override;
  bool IsObjectBankLoaded(uint16_t bank) override;
  int32_t PlayObjectLoop(uint32_t sound, const CVector& at, uint8_t size, int32_t cut) override;
  void StopObjectSound(int32_t handle) override;
  bool IsObjectSoundPlaying(int32_t handle) override;
  float SizeClassMaxDistance(uint8_t sizeClass) override;
  // A stream object offers its stream to the stream emitters for this frame.
  void UpdateObjectStream(uint32_t nameHash, float distanceSquared, const CVector& at, float volume,
                          uint8_t sizeClass) override;
  // An object that sounds turns on the sound point it stands on; gone, it turns it off.
  void AttachObjectEmitter(CEntity* object) override;
  void DetachObjectEmitter(CEntity* object) override;

  // Prop-anims ask:
  void PlayPropHitSound(CPropAnim* prop, const CVector& at) override;
  void PlayPropBreakSound(CPropAnim* prop, const CVector& at) override;
  void PlaySoundAt(const char* name, const CVector& at) override;
  // The hits' sounds: a hit record's sound, and a shoved ped's hit voice.
  void PlayHitSound(int32_t sound, const CVector& at) override;
  void PlayHitVoice(const char* name, const CPed* at) override;
  void RatDied(CEntity* rat) override;
  void OnSkateFrame(CEntity* ped) override;
  void PlayVehicleSkidSound(CEntity* vehicle, uint8_t surface, float level) override;
  void StartEntityLoop(CEntity* on, int32_t sound, int32_t curve, CEntity* owner) override;
  void StartPointLoop(const CVector* at, int32_t sound, int32_t curve, CEntity* owner) override;
  void StopEntityLoop(CEntity* entity, CEntity* prop, int32_t sound) override;
  bool HasOwnedLoops(CEntity* ped) override;
  void CleanupOwnedLoops(CEntity* ped) override;
  void PlayVehicleCollisionSound(CEntity* vehicle, CEntity* other, float impulse,
                                 bool bump) override;
  void PlayMovementSound(CEntity* entity, const char* name, int32_t variation) override;
  // The attribute sets ask, binding sound names:
  int32_t SoundId(const char* name) override;
  // The world's entities ask:
  float ElapsedMs() override;

  // The world's object data asks while it reads:
  uint16_t ObjectSoundBank(const char* fileName) override;
  bool IsBankLoaded(const char* fileName) override;

  // The sound layer's shutdown asks:
  void ReleaseAudioUsers() override;

  // The sound banks and their scripts ask:
  bool SoundBankInfo(int32_t bankIndex, SoundBankInfoRef& out) override;
  int32_t SoundEffectVolumeLevel() override;
  bool LoadedBankWaveBank(int32_t slotIndex, int32_t& waveBank) override;

  // Area transitions tell:
  void AreaChanged() override;

  // The streams ask:
  float StreamCategoryVolume(float volume, int32_t category) override;
  bool StreamPositionLevel(const CVector& source, int32_t curve, float volume, int32_t& level,
                           int32_t& azimuth) override;
  bool AudioPaused() override;
  void ClearAudioPauseFlag() override;
  bool FirstStreamCanPause() override;
  bool FirstStreamPaused() override;
  void PauseFirstStream() override;
  void ResumeFirstStream() override;
  int32_t CurrentSoundArea() override;
  bool MusicDuringCutscenes() override;
  void DelayMusicDecision(int32_t ms) override;
  bool InteractiveMusicHoldsPlayer() override;
  // The streaming conditions and the object data ask:
  int32_t CutsceneStreamState() override;
  // The scripts and the dialogue tracks name speech events:
  int32_t SpeechEventNumber(const char* name) override;
  int32_t CurrentSpeechChannel() override;
  bool SpeechChannelIdle(int32_t channel) override;
  bool IsPedSpeaking(CEntity* speaker) override;
  // The action trees' speech tracks ask:
  bool CanSpeak(CEntity* speaker, int32_t event) override;
  int32_t RequestTrackSpeech(const TrackSpeechRequest& request) override;
  void ReleaseSpeaker(CEntity* speaker) override;
  void RemoveQueuedSpeech(int32_t model, int32_t kind, int32_t limit) override;
  void ClearSpeechFilter() override;
  void StopPedSpeech(CPed* ped, int32_t mode, int32_t priority) override;
  // The speech manager asks:
  bool ListenerPosition(CVector& out) override;
  bool SpeechDisabled() override;
  bool MusicPreloadReady() override;
  bool StreamHash(const char* name, uint32_t& out) override;

  // The menus ask:
  void PlayFrontEndSound(int32_t kind) override;
  void PlayStream(int32_t player, const char* name, float volume, bool loop) override;
  void FadeOutStream(int32_t player, int32_t ms) override;
  void UpdateOnce() override;

  // The fires and the weather ask:
  void KeepSoundLoop(int32_t slot, const char* name, const CVector& at, int32_t level,
                     int32_t pitch) override;
  void StopSoundLoop(int32_t slot) override;
  void StartPropLoop(CEntity* prop, const char* name) override;
  void StopPropLoop(CEntity* prop, const char* name) override;
  void PlaySound2D(const char* name) override;

  // The action trees' sound tracks ask (audio/track_sound_answers.cpp):
  void PlayTrackSound(int32_t id, const CVector* at, int32_t rolloff, int32_t volume,
                      bool flag) override;
  bool IsPedMovementSound(int32_t id) override;
  void PlayPedSound(CEntity* entity, int32_t id, int32_t rolloff) override;
  bool LoadBankTimed(const char* fileName, int32_t time) override;
  void PreloadStream(int32_t number, const char* name, float volume, bool flag) override;
  void PlayPreloadedStream(int32_t number) override;
  void StopStream() override;
  void CrowdReaction(int32_t kind) override;
  void SetFadeWithCamera(int32_t category, bool on) override;
  void SetMusicDuringCutscenes(bool on) override;
  int32_t SoundIdByName(const char* name) override;
  void EnableEmitterGroup(uint32_t key, bool on) override;
  void SetAmbienceOff(bool off) override;
  void AddPositionalStream(const CVector& at, float volume, bool flag, const char* name) override;
  void RemovePositionalStream(const char* name) override;
  // The missions ask, as the player's mission state is cleaned up:
  void ResetMissionAudio() override;

 private:
  static constexpr int32_t kLoopSlots = 16;
  SFXItemHandle loops_[kLoopSlots];
};
