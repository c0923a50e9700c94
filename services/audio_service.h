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
  // A bump between peds asks:
  // Plays the named hit voice at the ped.
  virtual void PlayHitVoice(const char* /*name*/, const CPed* /*at*/) {}
};

namespace svc {
inline AudioService& Audio() { return ServiceSlot<AudioService>::Get(); }
}  // namespace svc
