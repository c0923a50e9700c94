#pragma once
// The world's fixed sound sources: the sound points of the current area, the
// looping sounds of trigger emitters, the emitters scripts start at a
// position, and the stream points offered to the second stream player, the
// nearest of which is heard. Main thread only.
#include <cstdint>

#include "app/core/vector.h"
#include "audio/sfx_item.h"

class CEntity;
struct Point;

constexpr int kEmitterCount = 25;
constexpr int kTriggerSoundCount = 10;
constexpr int kScriptEmitterSlots = 16;
constexpr int kTriggerEmitterEntries = 130;
constexpr float kNoEmitterPosition = 666.666f;
// Mission numbers of emitters and points.
constexpr int32_t kAnyMission = -1;
constexpr int32_t kNoMissionActive = -2;
constexpr int32_t kNeverMission = -1000000;

struct TriggerEmitterEntry {
  int32_t soundId = 0;
  uint32_t triggerKey = 0;
  int32_t area = 0;
  uint8_t weatherMask = 0;
};
static_assert(sizeof(TriggerEmitterEntry) == 16);

class EmitterQueue;

class Emitter {
 public:
  enum State : int32_t { kFree = 0, kWaitingForBank = 1, kToStart = 2, kPlaying = 3 };
  struct Setup {
    int32_t id = 0;
    CVector position;
    int32_t soundId = 0;
    int32_t bank = -1;
    int32_t curve = 0;
    uint8_t startHour = 0, endHour = 0;
    uint8_t weatherMask = 0;
    bool occlusion = false;
    int32_t mission = kAnyMission;
  };
  void Start(const Setup& setup);
  void Update(const EmitterQueue& queue);
  void Stop();
  bool HasPosition() const;

  int32_t state = kFree;
  SFXItemHandle sound;
  CVector position{kNoEmitterPosition, kNoEmitterPosition, kNoEmitterPosition};
  int32_t soundId = 0;
  int32_t slot = -1;
  int16_t bank = -1;
  float distance = 1000.0f;
  int32_t curve = 0;
  uint8_t startHour = 0, endHour = 0;
  uint8_t weatherMask = 0;
  uint8_t occlusion = 0;
  int32_t id = 0;
  int32_t mission = kAnyMission;
};

class TriggerSound {
 public:
  void Start(uint32_t key, int32_t soundId, uint8_t mask, int32_t slot);
  void Update(const EmitterQueue& queue);
  void Free();

  SFXItemHandle sound;
  uint32_t triggerKey = 0;
  int32_t soundId = 0;
  uint8_t weatherMask = 0;
  float distance = 1000.0f;
  int32_t slot = -1;
};

struct ScriptEmitterSlot {
  CVector position;
  int32_t id = -1;
  uint8_t startHour = 0, endHour = 23;
  uint8_t curve = 0;
  uint8_t occlusion = 0;
  int32_t soundId = 0;
};

struct StreamPointRecord {
  static constexpr uint8_t kValid = 0x01;
  static constexpr uint8_t kMission = 0x02;
  static constexpr uint8_t kLoop = 0x04;
  static constexpr uint8_t kPreload = 0x08;
  CVector position;
  float volume = 0.0f;
  uint8_t flags = 0;
  int32_t curve = 0;
  uint32_t key = 0;
  uint16_t fadeIn = 0, fadeOut = 0;
};

class StreamEmitter {
 public:
  static constexpr float kNoneSquared = 1000000.0f;
  static constexpr int kExtraPoints = 3;
  void Propose(uint32_t key, float squaredDistance, const CVector& position, float volume,
               int32_t curve, bool mission, uint16_t fadeIn, uint16_t fadeOut, bool loop);
  void ProposeRecord(const StreamPointRecord& record, float squaredDistance);
  // False when all three places are taken.
  bool AddExtraPoint(const StreamPointRecord& record);
  void RemoveExtraPoint(uint32_t key);
  void Update();
  void Reset();

  const StreamPointRecord& Chosen() const { return m_chosen; }
  const StreamPointRecord& Playing() const { return m_playing; }
  float Best() const { return m_best; }

 private:
  bool MayReplace(bool mission) const;
  // A stream no playlist holds is told once and never asked for.
  bool Playable(uint32_t key);
  static constexpr int kRefusedKeys = 8;
  uint32_t m_refused[kRefusedKeys] = {};
  int32_t m_refusedNext = 0;
  float m_best = kNoneSquared;
  StreamPointRecord m_chosen;
  StreamPointRecord m_playing;
  StreamPointRecord m_extra[kExtraPoints];
};

class EmitterQueue {
 public:
  void Construct();
  // Reads audio\config\trigemit.txt.
  void LoadTriggerEmitters();
  // The same from text; returns the entries taken.
  int32_t ReadTriggerEmitters(const char* text, uint32_t size);
  void Update();
  void StopAll();
  void Destroy();

  bool StartScriptEmitter(const CVector& at, int32_t soundId, int32_t curve, bool occlusion);
  void StopScriptEmitter(const CVector& at, int32_t soundId);
  void EnableNamedEmitters(int32_t id, bool enable);
  void SetNearestPointEnabled(const CEntity* entity, bool enable);

  void SetStopped(bool on) { m_stopped = on; }
  bool Stopped() const { return m_stopped; }
  // Held by the scripts' ambience stop and the arcade until they restart them; the audio
  // update keeps the emitters stopped while it holds, as it does during a cutscene.
  void HoldStopped(bool on) { m_heldStopped = on; }
  bool HeldStopped() const { return m_heldStopped; }
  // Emitters sounding now (state playing with a sound).
  int32_t Sounding() const;
  // As the last update left them (kept through shutdown, for the summary).
  int32_t SoundingLastUpdate() const { return m_soundingLastUpdate; }
  int32_t TriggerEmitterCount() const { return m_triggerEmitterCount; }
  const TriggerEmitterEntry& TriggerEmitter(int32_t i) const { return m_triggerEmitters[i]; }
  const Emitter& EmitterAt(int32_t i) const { return m_emitters[i]; }
  const TriggerSound& TriggerSoundAt(int32_t i) const { return m_triggerSounds[i]; }
  const ScriptEmitterSlot& ScriptSlot(int32_t i) const { return m_scriptSlots[i]; }
  StreamEmitter& Streams() { return m_streams; }
  uint64_t Hash(uint64_t h) const;

  void StartEmitter(const Emitter::Setup& setup);
  void StopEmitterById(int32_t id);

 private:
  int32_t FindFreeEmitter();
  int32_t FindFreeTriggerSound();
  void StartTriggerSound(uint32_t key, int32_t soundId, uint8_t mask);
  void UpdateTriggerEmitters();
  void UpdateScriptEmitters();
  void UpdateSoundPoints();

  Emitter m_emitters[kEmitterCount];
  TriggerSound m_triggerSounds[kTriggerSoundCount];
  int32_t m_freeEmitter = -1;
  int32_t m_freeTriggerSound = -1;
  bool m_stopped = false;
  bool m_heldStopped = false;
  ScriptEmitterSlot m_scriptSlots[kScriptEmitterSlots];
  TriggerEmitterEntry m_triggerEmitters[kTriggerEmitterEntries];
  int32_t m_triggerEmitterCount = 0;
  StreamEmitter m_streams;
  int32_t m_soundingLastUpdate = 0;
};

// The mission rule of emitters and points: whether it passes now, and
// whether a running mission marks it quieter.
bool EmitterMissionPasses(int32_t mission, uint8_t flags, bool* quieter);
// The update callback of emitter sounds: volume by distance, pan, Doppler.
void EmitterSoundCallback(float distance, float change, CEntity* entity, SFXItem* item);

// The audio manager's one queue (live from start-up to shutdown).
EmitterQueue& Emitters();
