#pragma once
// The sound layer's command layer: the one code that talks to the sound
// engine (platform/sound_engine.h). Engine objects hide behind plain ids
// (wave banks, sound banks, cues; -1 for none); every change is a command
// object executed at once on the calling thread. Status records per id are
// polled under the status lock: 1 absent, 0 pending, 2 ready. Once a frame
// QMXact_DoWork runs cue fades and speaker levels, lets the engine work and
// copies bank and cue states into the records. Main thread only, except
// that the status queries and the engine's cue-destroyed notice take the
// status lock.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "platform/sound_engine.h"

enum QMXactStatus : int32_t { kQMXactPending = 0, kQMXactAbsent = 1, kQMXactReady = 2 };

constexpr int kQMXactReverbTypes = 31;
extern const float kQMXactReverbSend[kQMXactReverbTypes];

class IQMXactCommand {
 public:
  virtual ~IQMXactCommand() = default;
  virtual int32_t Execute() = 0;
};

class QMXactSimpleCommand : public IQMXactCommand {
 public:
  static constexpr int kMaxArguments = 7;
  explicit QMXactSimpleCommand(uint32_t opcode) : m_opcode(opcode) {}
  // A word holds a 32-bit integer, a pointer, a byte (in its low byte) or a
  // float; an eighth argument is dropped.
  void AppendInt(uint32_t value);
  void AppendPointer(const void* pointer);
  void AppendByte(uint8_t value);
  void AppendFloat(float value);
  int32_t Execute() override;

  uint32_t m_opcode;
  uint64_t m_arguments[kMaxArguments] = {};
  int32_t m_argumentCount = 0;

 private:
  int32_t Int(int i) const { return static_cast<int32_t>(static_cast<uint32_t>(m_arguments[i])); }
  uint8_t Byte(int i) const { return static_cast<uint8_t>(m_arguments[i]); }
  float Float(int i) const;
  void* Pointer(int i) const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(m_arguments[i]));
  }
};

class QMXactCreateStreamingWavebankCommand : public IQMXactCommand {
 public:
  QMXactCreateStreamingWavebankCommand(int32_t id, const plat::sound::StreamingWaveBankParams& p)
      : m_id(id), m_params(p) {}
  int32_t Execute() override;
  int32_t m_id;
  plat::sound::StreamingWaveBankParams m_params;
};

class QMXactSetReverbTypeCommand : public IQMXactCommand {
 public:
  QMXactSetReverbTypeCommand(const void* preset, int32_t type) : m_preset(preset), m_type(type) {}
  int32_t Execute() override;
  const void* m_preset;  // carried, not read
  int32_t m_type;
};

class QMXactPrepareSoundCueByNameCommand : public IQMXactCommand {
 public:
  QMXactPrepareSoundCueByNameCommand(int32_t bank, int32_t cue, const char* name)
      : m_bank(bank), m_cue(cue), m_name(name) {}
  int32_t Execute() override;
  int32_t m_bank;
  int32_t m_cue;
  NiFixedString m_name;
};

// Executes the command, then deletes it.
void QMXact_SubmitCommand(IQMXactCommand* command);

bool QMXact_Initialise(const void* settings, uint32_t size);
void QMXact_Shutdown();
// The engine's output follows the speaker mode: 2 the 5.1 layout, 0 and 1
// stereo (others leave it). False when the output keeps its layout.
bool QMXact_SetSpeakerLayout(int32_t mode);

// Bank buffers belong to the layer from these calls on (allocated with
// new[]): freed when creation fails and when the bank is destroyed.
int32_t QMXact_CreateInMemoryWaveBank(uint8_t* buffer, uint32_t size, uint32_t flags,
                                      uint32_t attributes);
int32_t QMXact_CreateStreamingWaveBank(const plat::sound::StreamingWaveBankParams& params);
void QMXact_DestroyWaveBank(int32_t waveBank);
int32_t QMXact_GetWaveBankStatus(int32_t waveBank);
bool QMXact_GetWaveBankState(int32_t waveBank, uint32_t* out);
int32_t QMXact_CreateSoundBank(uint8_t* buffer, uint32_t size, uint32_t flags, uint32_t attributes);
void QMXact_DestroySoundBank(int32_t soundBank);
int32_t QMXact_GetSoundBankStatus(int32_t soundBank);

int32_t QMXact_PrepareCue(int32_t soundBank, uint16_t cueIndex);
int32_t QMXact_PrepareCueByName(int32_t soundBank, const char* name);
void QMXact_StopCue(int32_t soundBank, int32_t cue, uint32_t flags);
void QMXact_DestroyCue(int32_t soundBank, int32_t cue);
void QMXact_StopAndDestroyCue(int32_t soundBank, int32_t cue, uint32_t flags);
void QMXact_PlayCue(int32_t cue, int32_t fadeInMs, int32_t fadeOutMs);
void QMXact_PauseCue(int32_t cue, uint8_t pause);
void QMXact_SetCueVolume(int32_t cue, float value);
void QMXact_SetCuePitch(int32_t cue, float value);
void QMXact_SetCueReverbLevel(int32_t cue, float level);
void QMXact_SetCueAzimuth(int32_t cue, int32_t degrees);
// Volumes in 1/1,024 of full scale; the bytes are carried, not used.
void QMXact_SetCueLevel(int32_t cue, int32_t volume, uint8_t unused);
void QMXact_SetCueLevelAtAzimuth(int32_t cue, int32_t volume, int32_t degrees, uint8_t unused);
void QMXact_PanCue(int32_t cue, int32_t volume, int32_t degrees, float overrideVolume);
void QMXact_PanCueAtStoredAzimuth(int32_t cue, int32_t volume, float overrideVolume);
void QMXact_ClearCueLevels(int32_t cue, uint8_t unused);
void QMXact_SetCueSpeakerLevels(int32_t cue, const float* six);

int32_t QMXact_GetCueStatus(int32_t cue);
bool QMXact_GetCueState(int32_t cue, uint32_t* out);
bool QMXact_GetCueProgressCount(int32_t cue, uint32_t* out);
uint8_t QMXact_IsCuePaused(int32_t cue);
uint8_t QMXact_CueHasAzimuth(int32_t cue);

void QMXact_PauseAll();
void QMXact_ResumeAll();
void QMXact_SetReverbType(const void* preset, int32_t type);
void QMXact_ResetReverb();
void QMXact_DoWork(int32_t now);
void QMXact_EngineDoWork();
// The engine's cue-destroyed notice.
void QMXact_OnCueDestroyed(const plat::sound::Notice& notice);

bool QMXact_HasEngine();
// Cues that started playing since the last reset (the run's summary).
uint32_t QMXact_GetCuesPlayed();
// Everything released, ids from 0, hooks kept.
void QMXact_ResetState();
uint64_t QMXact_HashState(uint64_t h);
