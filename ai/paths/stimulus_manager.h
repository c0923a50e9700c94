#pragma once
// Broadcast stimuli: short-lived world events peds can perceive (a hit, a
// shot, a broken prop, a scripted alarm). Code reports them to the manager;
// each ped asks it once a frame for the most important one it senses. Beside
// it, the list of types that every ped emits while they are active.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

constexpr int32_t kStimulusTypeCount = 87;
constexpr int32_t kStimulusPoolSize = 87;
// The type sensed by dogs alone.
constexpr int32_t kStimulusDogOnly = 48;

// What a stimulus type is, from its attribute set in the "Stimuli" group.
struct StimulusTypeEntry {
  int32_t priority = 0;
  float duration = 0.0f;  // seconds after the last report
  float defaultRange = 0.0f;
  float sightRange = 0.0f;
  float defaultAuthorityRange = 0.0f;
  uint8_t positionFromSource = 0;
  uint8_t moving = 0;
  uint8_t targetFirst = 0;
};

class CStimulus {
 public:
  CPed* GetSourcePed() const;
  CPed* GetTargetPed() const;
  int32_t GetPriority() const;

  int32_t type = 0;
  SafeEntityRef source;
  SafeEntityRef target;
  CVector position;
  uint32_t timeStamp = 0;
  float range = 0.0f;
  float authorityRange = 0.0f;
  int32_t repeatCount = 0;
  uint8_t perceivedByAuthority = 0;
  uint8_t refreshed = 0;
  uint8_t dead = 0;
  uint8_t punished = 0;  // the school rules charged its source for it
  // A ped's tree has dealt with it.
  uint8_t handled = 0;
};

class CBroadcastStimulusManager {
 public:
  virtual ~CBroadcastStimulusManager();

  static void Create();
  static void Destroy();
  static CBroadcastStimulusManager* Get();
  // Null when the type has no entry (or is not 0-86).
  static const StimulusTypeEntry* GetTypeEntry(int32_t type);
  // Enters (or with null removes) a type's entry.
  static void SetTypeEntry(int32_t type, const StimulusTypeEntry* entry);

  // A position of null takes the type's rule; -1 ranges take the type's.
  static void AddStimulus(int32_t type, CEntity* source, CEntity* target, const CVector* position,
                          float range, float authorityRange);
  static CStimulus* FindStimulus(const CEntity* source, int32_t type, int64_t timeStamp);
  static CStimulus* FindBestStimulusForPed(CPed* ped);
  static CStimulus* FindStrongestRecentStimulus(CPed* ped, uint32_t maxAgeMs);
  static bool RemoveStimuliOfPed(const CPed* ped);
  static bool RemoveStimuliOfPedOfType(const CPed* ped, int32_t type);
  static void RemoveAll();
  static void Update();
  // Whether the ped senses the stimulus (the rules of range, sight and dogs).
  static bool CanSense(CPed* ped, const CStimulus& stimulus);
  static int32_t LiveCount();
  static CStimulus* LiveAt(int32_t i);

  CStimulus* live[kStimulusPoolSize] = {};
  int32_t count = 0;
  StimulusTypeEntry types[kStimulusTypeCount];
  uint8_t typePresent[kStimulusTypeCount] = {};
};

// The broadcast list: types every ped emits while they last.
struct BroadcastStimulusType {
  int32_t type = 0;
  uint8_t active = 0;
  float secondsLeft = 0.0f;
};
void AddBroadcastStimulusType(int32_t type, float seconds);
void RemoveBroadcastStimulusType(int32_t type);
void UpdateBroadcastStimuli();
int32_t BroadcastStimulusTypeCount();

// The stimulus a ped reacts to now (a field the ped keeps; released
// stimuli are taken away from every ped).
CStimulus* GetPedCurrentStimulus(const CPed* ped);
void SetPedCurrentStimulus(const CPed* ped, CStimulus* stimulus);

// The shell's names for the manager's life and its frame steps.
void CreateStimulusManager();
void ResetStimuli();
void ReleaseStimulusManager();
void UpdateStimuli();
void UpdateStimulusTimers();
uint64_t HashStimulusState(uint64_t h);
