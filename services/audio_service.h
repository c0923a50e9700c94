#pragma once
// What the rest of the game asks of the audio manager, its banks and the sound layer (`audio/`).
// Its provider: audio/audio_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AudioService {
 public:
  virtual ~AudioService() = default;

  // The action trees' damage tracks ask:
  // The hit sound of a hit record, played at a point.
  virtual void PlayHitSound(int32_t /*sound*/, const CVector& /*at*/) {}

  // The action trees' melee collision track asks:
  // The sound of that name; 0 for none.
  virtual int32_t SoundIdByName(const char* /*name*/) { return 0; }
  // The world's placement files ask:
  // The sound word a point stores for a sound of the loaded bank; false: no sound.
  virtual bool LoadedBankSound(const char* /*name*/, uint32_t& /*sound*/) { return false; }
  // The weather and season letters of a point's mask as the sound rules test them; 0 none.
  virtual uint8_t ParseWeatherMask(const char* /*text*/) { return 0; }
  // A bump between peds asks:
  // Plays the named hit voice at the ped.
  virtual void PlayHitVoice(const char* /*name*/, const CPed* /*at*/) {}
  // Objects ask:
  // An object-data sound at a spot, of a size class.
  virtual void PlayObjectSound(uint32_t /*sound*/, const CVector& /*at*/, uint8_t /*sizeClass*/) {}
  virtual void AttachObjectEmitter(CEntity* /*object*/) {}
  virtual void DetachObjectEmitter(CEntity* /*object*/) {}
  // True once the bank is asked for; none loads while unanswered, so no loop plays.
  virtual bool LoadObjectBank(uint16_t /*bank*/) { return false; }
  virtual void UnloadObjectBank(uint16_t /*bank*/) {}
  virtual bool IsObjectBankLoaded(uint16_t /*bank*/) { return false; }
  // A bank pickups share stays loaded when one pickup goes.
  virtual bool IsObjectBankShared(uint16_t /*bank*/) { return false; }
  // The handle of a started loop; 0 when none started.
  virtual int32_t PlayObjectLoop(uint32_t /*sound*/, const CVector& /*at*/, uint8_t /*sizeClass*/,
                                 int32_t /*cutOff*/) {
    return 0;
  }
  virtual void StopObjectSound(int32_t /*handle*/) {}
  // False once the sound behind a handle has been released (it ended or was
  // stopped), so the owner may start it again; unanswered, a handle is kept.
  virtual bool IsObjectSoundPlaying(int32_t /*handle*/) { return true; }
  // The fires and the weather ask, of the sound effects:
  // Keeps a named loop sounding at a point for this frame in one of 16 loop slots the caller
  // owns (level 0..1,024, a pitch shift); StopSoundLoop points the slot at no sound.
  virtual void KeepSoundLoop(int32_t /*slot*/, const char* /*name*/, const CVector& /*at*/,
                             int32_t /*level*/, int32_t /*pitch*/) {}
  virtual void StopSoundLoop(int32_t /*slot*/) {}
  // The spud cannon's track asks: a named loop on a prop, or unpositioned for a null prop;
  // nothing when it already plays.
  virtual void StartPropLoop(CEntity* /*prop*/, const char* /*name*/) {}
  virtual void StopPropLoop(CEntity* /*prop*/, const char* /*name*/) {}
  // A named sound effect without a position.
  virtual void PlaySound2D(const char* /*name*/) {}
  // How far a size class carries; unanswered, nowhere.
  virtual float SizeClassMaxDistance(uint8_t /*sizeClass*/) { return 0.0f; }
  virtual void UpdateObjectStream(uint32_t /*nameHash*/, float /*distanceSquared*/,
                                  const CVector& /*at*/, float /*volume*/, uint8_t /*sizeClass*/) {}

  // Prop-anims ask:
  // A prop's hit or break sound at a spot.
  virtual void PlayPropHitSound(CPropAnim* /*prop*/, const CVector& /*at*/) {}
  virtual void PlayPropBreakSound(CPropAnim* /*prop*/, const CVector& /*at*/) {}
  // Unloads a prop's sound bank; false leaves it to the objects' bank unload.
  virtual bool UnloadPropSoundBank(CPropAnim* /*prop*/) { return false; }
  // A named sound at a spot (a door falling shut).
  virtual void PlaySoundAt(const char* /*name*/, const CVector& /*at*/) {}
  // A rat died: its squeal, and its scurry stops.
  virtual void RatDied(CEntity* /*rat*/) {}
  // The ped's control step, each frame the ped rides a skateboard.
  virtual void OnSkateFrame(CEntity* /*ped*/) {}
  // The sound-loop tracks ask: a loop of the sound on an entity, ped or prop, or at a point (null:
  // where the listener is), with `owner` (null none) as its requester; the loop of that sound
  // stopped on the entity, else on the prop, else at a point; and the loops a ped requested.
  virtual void StartEntityLoop(CEntity* /*on*/, int32_t /*sound*/, int32_t /*curve*/,
                               CEntity* /*owner*/) {}
  virtual void StartPointLoop(const CVector* /*at*/, int32_t /*sound*/, int32_t /*curve*/,
                              CEntity* /*owner*/) {}
  virtual void StopEntityLoop(CEntity* /*entity*/, CEntity* /*prop*/, int32_t /*sound*/) {}
  virtual bool HasOwnedLoops(CEntity* /*ped*/) { return false; }
  virtual void CleanupOwnedLoops(CEntity* /*ped*/) {}
  // The cars ask:
  // A vehicle's collision sound against another entity (none for a suspension bump).
  virtual void PlayVehicleCollisionSound(CEntity* /*vehicle*/, CEntity* /*other*/,
                                         float /*impulse*/, bool /*bump*/) {}
  // A vehicle's skid on a surface (a level of -1: its own).
  virtual void PlayVehicleSkidSound(CEntity* /*vehicle*/, uint8_t /*surface*/, float /*level*/) {}
  // The footstep track asks: a foot's sound, as a footstep of the entity
  // (with the variation as its curve) when it is a movement sound, else
  // positioned half a unit above it.
  virtual void PlayMovementSound(CEntity* /*entity*/, const char* /*name*/, int32_t /*variation*/) {
  }
  // The attribute sets ask, binding sound names:
  // The sound id of a cue name; 0 for none.
  virtual int32_t SoundId(const char* /*name*/) { return 0; }

  // The streaming and speech conditions ask:
  // The cutscene stream's state (7 ready).
  virtual int32_t CutsceneStreamState() { return 0; }
  virtual bool MusicPreloadReady() { return false; }
  virtual bool IsBankLoaded(const char* /*fileName*/) { return false; }
  virtual int32_t CurrentSpeechChannel() { return 0; }
  virtual bool SpeechChannelIdle(int32_t /*channel*/) { return false; }
  // The speech manager asks: where the listener is; the audio manager's speech-disabled flag.
  virtual bool ListenerPosition(CVector& /*out*/) { return false; }
  virtual bool SpeechDisabled() { return false; }
  // The world's entities ask:
  // The audio manager's clock in ms.
  virtual float ElapsedMs() { return 0.0f; }

  // The world's object data asks while it reads:
  // A sound bank by its file name (0xFFFF: none).
  virtual uint16_t ObjectSoundBank(const char* /*fileName*/) { return 0xFFFF; }
  // SoundId, above: the object data asks it too.
  // A stream name's hash; false: unknown (the data takes the name's key).
  virtual bool StreamHash(const char* /*name*/, uint32_t& /*out*/) { return false; }

  // The sound layer's shutdown asks:
  // Releases the audio manager's players and managers before the engine goes.
  virtual void ReleaseAudioUsers() {}

  // The streams ask (their level, the listener and the audio manager's switches):
  // A stream's volume 0-1 through a volume category 0-5.
  virtual float StreamCategoryVolume(float /*volume*/, int32_t /*category*/) { return 0.0f; }
  // A positional stream's level (0-1,024) and azimuth from the listener; false: not heard.
  virtual bool StreamPositionLevel(const CVector& /*source*/, int32_t /*curve*/, float /*volume*/,
                                   int32_t& /*level*/, int32_t& /*azimuth*/) {
    return false;
  }
  virtual bool AudioPaused() { return false; }
  // The classroom games ask, of the first stream of the audio manager's table: it can be
  // paused (playing or starting), it is paused; pause and resume it. And the manager's pause
  // byte, cleared as the last minigame dialog closes.
  virtual bool FirstStreamCanPause() { return false; }
  virtual bool FirstStreamPaused() { return false; }
  virtual void PauseFirstStream() {}
  virtual void ResumeFirstStream() {}
  virtual void ClearAudioPauseFlag() {}
  // The sound banks' current area code (0 the main map).
  virtual int32_t CurrentSoundArea() { return 0; }
  // The scripts' switch that lets music play on through cutscenes.
  virtual bool MusicDuringCutscenes() { return false; }
  // The interactive music's next decision waits at least that many ms from now.
  virtual void DelayMusicDecision(int32_t /*ms*/) {}
  // The interactive music holds the music player.
  virtual bool InteractiveMusicHoldsPlayer() { return false; }

  // The sound banks and their scripts ask:
  // A bank's registry entry; false: no bank information, so no bank loads.
  virtual bool SoundBankInfo(int32_t /*bankIndex*/, SoundBankInfoRef& /*out*/) { return false; }
  // The sound-effect volume level, 0-10.
  virtual int32_t SoundEffectVolumeLevel() { return 10; }
  // The wave bank of a slot as the registry's loaded-bank table holds it (-1 for none); false
  // without the table, where a slot plays its own wave bank.
  virtual bool LoadedBankWaveBank(int32_t /*slotIndex*/, int32_t& /*waveBank*/) { return false; }

  // Area transitions tell, once the current area has changed:
  // The old area's sounds stop and the area's banks are swapped.
  virtual void AreaChanged() {}

  // The menus ask:
  // Plays a front-end sound of that kind (navigation, accept, back...).
  virtual void PlayFrontEndSound(int32_t /*kind*/) {}
  // A stream by name on a stream player, at a volume 0-1, looping or not; and a player's stream
  // faded out over that many milliseconds.
  virtual void PlayStream(int32_t /*player*/, const char* /*name*/, float /*volume*/,
                          bool /*loop*/) {}
  virtual void FadeOutStream(int32_t /*player*/, int32_t /*ms*/) {}
  // The story's start asks: one step of the audio manager before the intro movie blocks.
  virtual void UpdateOnce() {}

  // The missions ask:
  // A mission's sound starts, ends and is reset, at its set-up, finish and clean-up.
  virtual void StartMissionAudio() {}
  virtual void EndMissionAudio() {}
  virtual void ResetMissionAudio() {}
  // The mission's own sound banks load at its set-up and go at its finish.
  virtual void StartMissionBanks(int32_t /*mission*/) {}
  virtual void EndMissionBanks(int32_t /*mission*/) {}
  // The ambient sound group stops as a mission's main function runs.
  virtual void StopAmbientGroup() {}
  // The sound fades with the camera as a mission leaves its start.
  virtual void FadeWithCamera() {}

  // The story's dialogue tracks ask, of speech:
  // An event's number in the speech event table (names compared without case); -1 when absent.
  virtual int32_t SpeechEventNumber(const char* /*name*/) { return -1; }
  // Requests a ped's line; the gate is asked, with `user`, before the line may sound. False: the
  // request is refused.
  virtual bool RequestSpeechLine(CPed* /*ped*/, int32_t /*event*/, int32_t /*line*/,
                                 bool (* /*gate*/)(void*), void* /*user*/, bool /*queued*/,
                                 uint8_t /*option*/) {
    return false;
  }
  virtual bool IsPedSayingLine(CPed* /*ped*/, int32_t /*event*/, int32_t /*line*/) { return false; }
  // Stops whatever the ped says (mode, priority), or only that line.
  virtual void StopPedSpeech(CPed* /*ped*/, int32_t /*mode*/, int32_t /*priority*/) {}
  virtual void StopPedSpeechLine(CPed* /*ped*/, int32_t /*event*/, int32_t /*line*/) {}

  // The action trees' speech tracks ask:
  // The speaker may say the event now.
  virtual bool CanSpeak(CEntity* /*speaker*/, int32_t /*event*/) { return false; }
  // A line (byLine) or an event said by the speaker, or at `position` as a speaking prop of that
  // kind when positional; `done` (flag, slot) is called as the line ends. The answer is the
  // speech manager's result code: 0 accepted, anything else refused.
  virtual int32_t RequestTrackSpeech(const TrackSpeechRequest& /*request*/) { return -1; }
  // The speaker's hold ends: its queued lines may go to others.
  virtual void ReleaseSpeaker(CEntity* /*speaker*/) {}
  // The queued requests of speakers of that model (kind, at most `limit`; -1 all) go.
  virtual void RemoveQueuedSpeech(int32_t /*model*/, int32_t /*kind*/, int32_t /*limit*/) {}
  // The speech filter back to letting everything through but its three held-back kinds.
  virtual void ClearSpeechFilter() {}
  // The social exchanges ask: the speaker is saying a line or has one queued.
  virtual bool IsPedSpeaking(CEntity* /*speaker*/) { return false; }

  // The action trees' sound tracks ask:
  // A sound effect by its id (SoundId) at a point, or without one when null, with its rolloff
  // curve, a volume 0-127 and the play flag.
  virtual void PlayTrackSound(int32_t /*id*/, const CVector* /*at*/, int32_t /*rolloff*/,
                              int32_t /*volume*/, bool /*flag*/) {}
  // Whether the id is a ped movement sound, and one played through the entity's movement path.
  virtual bool IsPedMovementSound(int32_t /*id*/) { return false; }
  virtual void PlayPedSound(CEntity* /*entity*/, int32_t /*id*/, int32_t /*rolloff*/) {}
  // An emitter group by its name key on or off.
  virtual void EnableEmitterGroup(uint32_t /*key*/, bool /*on*/) {}
  // A bank by file name held for the time; false when there is no such bank.
  virtual bool LoadBankTimed(const char* /*fileName*/, int32_t /*time*/) { return false; }
  // Of the music stream player (PlayStream, above, plays by stream number): a stream preloaded
  // with that number, the preloaded one of a number (0 any) started, the current one stopped.
  virtual void PreloadStream(int32_t /*number*/, const char* /*name*/, float /*volume*/,
                             bool /*flag*/) {}
  virtual void PlayPreloadedStream(int32_t /*number*/) {}
  virtual void StopStream() {}
  // The positional stream queue: a prop's stream request added (dropped when the three slots are
  // taken), and the first of a name's key removed.
  virtual void AddPositionalStream(const CVector& /*at*/, float /*volume*/, bool /*flag*/,
                                   const char* /*name*/) {}
  virtual void RemovePositionalStream(const char* /*name*/) {}
  // The audio manager's ambience-off flag; the crowd's cheer (0), boo (1), excitement (2) and
  // relaxing (3); a category's fade with the camera; the music-during-cutscenes switch.
  virtual void SetAmbienceOff(bool /*off*/) {}
  virtual void CrowdReaction(int32_t /*kind*/) {}
  virtual void SetFadeWithCamera(int32_t /*category*/, bool /*on*/) {}
  virtual void SetMusicDuringCutscenes(bool /*on*/) {}
};

namespace svc {
inline AudioService& Audio() { return ServiceSlot<AudioService>::Get(); }
}  // namespace svc
