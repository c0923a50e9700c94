#pragma once
// The objects behind the sound layer's ids: wave banks, sound banks and the
// cues prepared from them, each cue with its own play state, fades, six
// speaker levels, a reverb send and a stored azimuth. Only the command layer
// (qmxact.h) drives them.
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "platform/sound_engine.h"

constexpr uint16_t kQMXactNoCueIndex = 0xFFFF;

// Cue play states.
enum QMXactPlayState : int32_t {
  kCueIdle = 0,
  kCuePlaying = 1,
  kCueFadingIn = 2,
  kCueFadingOut = 3,
  kCuePaused = 4,
  kCueFadedOut = 5,
};

class QMXact_WaveBank {
 public:
  plat::sound::WaveBank* m_engineWaveBank = nullptr;
  int32_t m_streaming = 0;
  int32_t m_id = -1;
  uint8_t* m_data = nullptr;  // owned; none for a streaming bank

  void Release();
};

class QMXact_Cue {
 public:
  struct Level {
    uint8_t channel = 0;
    float level = 0.0f;
  };

  plat::sound::Cue* m_engineCue = nullptr;
  int32_t m_id = -1;
  NiFixedString m_name;
  uint16_t m_cueIndex = kQMXactNoCueIndex;
  int32_t m_playState = kCueIdle;
  uint8_t m_hasAzimuth = 0;
  uint8_t m_fadeCapable = 0;
  int32_t m_azimuth = -1;
  Level m_dryLevels[6];
  Level m_reverbLevels[6];
  int32_t m_dryCount = 0;
  int32_t m_reverbCount = 0;
  int32_t m_fadeStart = 0;
  int32_t m_fadeInTime = 0;
  int32_t m_fadeOutTime = 0;
  float m_reverbLevel = 0.0f;
  uint8_t m_propertiesRead = 0;

  // A cue lives for one sound: its storage is kept for the next.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  void Attach(plat::sound::Cue* engineCue, const NiFixedString& name, uint16_t cueIndex);
  bool Release();
  int32_t Play(int32_t fadeInMs, int32_t fadeOutMs);
  void Stop(uint32_t flags);
  void Pause(uint8_t pause);
  void SetVolume(float value);
  void SetPitch(float value);
  void SetReverbLevel(float level) { m_reverbLevel = level; }
  void SetLevels(const float* six);
  bool ProgressCount(uint32_t* out);
  bool GetState(uint32_t* out);
  void ApplyMatrix();
  void FadeUpdate(int32_t now);
};

class QMXact_SoundBank {
 public:
  plat::sound::SoundBank* m_engineSoundBank = nullptr;
  std::vector<QMXact_Cue*> m_cues;  // in preparation order; slots may be null
  // The names of the cues prepared so far, by cue index: held while the bank lives, so a name
  // stays in the string table between two sounds and preparing a cue allocates nothing.
  std::vector<NiFixedString> m_preparedNames;
  int32_t m_id = -1;
  uint8_t* m_data = nullptr;  // owned

  QMXact_Cue* PrepareCue(const NiFixedString& name, uint16_t cueIndex);
  QMXact_Cue* PrepareCueByName(const NiFixedString& name);
  NiFixedString CueName(uint16_t cueIndex);
  void StopCue(QMXact_Cue* cue, uint32_t flags);
  void RemoveCue(QMXact_Cue* cue);
  void StopAndRemoveCue(QMXact_Cue* cue, uint32_t flags);
  void ReleaseAll();
  void Update(int32_t now);
  void PauseAll();
  void ResumeAll();
};
