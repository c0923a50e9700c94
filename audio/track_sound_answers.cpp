// The audio provider's answers to the action trees' sound tracks.
#include <algorithm>

#include "audio/audio_manager.h"
#include "audio/audio_provider.h"
#include "audio/bank_manager.h"
#include "audio/ambience_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/crowd_sound.h"
#include "audio/emitter_queue.h"
#include "audio/positional_stream_queue.h"
#include "audio/streams/stream_player.h"
#include "audio/volume_rules.h"

namespace {
// The stream player's fade times for a track's stream.
constexpr uint16_t kTrackStreamFadeIn = 200;
constexpr uint16_t kTrackStreamFadeOut = 2000;
// Index 4 lies in the range 0 to 5 that the volume rules accept, and its fade-with-camera switch
// starts on.
constexpr int32_t kEffectsCategory = 4;
// A prop's stream request in the positional stream queue.
constexpr int32_t kPropStreamRequest = 1;
}  // namespace

// The track's volume is held to 0-127 and turned into a factor from 0 to 1: 64 gives about 0.504,
// while 200 is cut to 127 and gives 1.0.
void AudioProvider::PlayTrackSound(int32_t id, const CVector* at, int32_t rolloff, int32_t volume,
                                   bool flag) {
  const float scale = static_cast<float>(std::clamp(volume, 0, 127)) / 127.0f;
  cSNDAudioManager::PlaySFX(id, at, rolloff, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                            kEffectsCategory, flag, scale);
}

bool AudioProvider::IsPedMovementSound(int32_t id) { return cSNDAudioManager::IsMovementSound(id); }

void AudioProvider::PlayPedSound(CEntity* entity, int32_t id, int32_t rolloff) {
  // A null entity is passed over and no footstep is asked for.
  if (entity) cSNDAudioManager::PlayFootstep(entity, id, rolloff);
}

// False means that no bank has this file name; true means only that the bank was requested, not
// that it is loaded.
bool AudioProvider::LoadBankTimed(const char* fileName, int32_t time) {
  const int32_t bank = BankManager().FindBankByFileName(fileName);
  if (bank < 0) return false;
  // The time is raised to 0 before the cast, since -1 as an unsigned number would be 4294967295.
  BankManager().RequestBankFor(bank, static_cast<uint32_t>(std::max(time, 0)), false);
  return true;
}

// The track's number serves as the request's priority here and as the filter in
// PlayPreloadedStream; the flag becomes the loop switch.
void AudioProvider::PreloadStream(int32_t number, const char* name, float volume, bool flag) {
  cSNDAudioManager::MusicPlayer().PreloadStream(name, volume, flag ? 1 : 0, number,
                                                kTrackStreamFadeIn, kTrackStreamFadeOut);
}

void AudioProvider::PlayPreloadedStream(int32_t number) {
  cSNDAudioManager::MusicPlayer().PlayPreloadedStream(number);
}

void AudioProvider::StopStream() { cSNDAudioManager::MusicPlayer().Stop(0); }

void AudioProvider::CrowdReaction(int32_t kind) {
  CrowdSound& crowd = CrowdSound::Get();
  switch (kind) {
    case 0:
      crowd.PlayCheer();
      break;
    case 1:
      crowd.PlayBoo();
      break;
    case 2:
      crowd.Excite();
      break;
    case 3:
      crowd.Relax();
      break;
    // A kind outside 0 to 3 is ignored.
    default:
      break;
  }
}

void AudioProvider::SetFadeWithCamera(int32_t category, bool on) {
  ::SetAudioFadeWithCamera(category, on);
}

void AudioProvider::SetMusicDuringCutscenes(bool on) {
  cSNDAudioManager::SetMusicDuringCutscenes(on);
}

int32_t AudioProvider::SoundIdByName(const char* name) {
  // A null or empty name gives 0 without a lookup.
  return name && *name ? cSNDAudioManager::GetSoundId(name) : 0;
}

void AudioProvider::EnableEmitterGroup(uint32_t key, bool on) {
  Emitters().EnableNamedEmitters(static_cast<int32_t>(key), on);
}

// The sense turns round here: true for off switches the area ambience to not on.
void AudioProvider::SetAmbienceOff(bool off) { cSNDAmbienceManager::Get().SetAreaAmbienceOn(!off); }

void AudioProvider::AddPositionalStream(const CVector& at, float volume, bool flag,
                                        const char* name) {
  // The queue is given the hash of the name as the stream's key, so a stream without a name is not
  // added.
  if (!name || !*name) return;
  CPositionalStreamQueue::Get().Add(at, volume, flag ? 1u : 0u, HashSoundName(name),
                                    kPropStreamRequest);
}

void AudioProvider::RemovePositionalStream(const char* name) {
  // The key is hashed as in AddPositionalStream, so a stream is removed by the name it was added
  // with.
  if (name && *name) CPositionalStreamQueue::Get().Remove(HashSoundName(name));
}

void AudioProvider::ResetMissionAudio() { cSNDAudioManager::ResetScriptState(); }
