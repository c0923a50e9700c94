#pragma once
// Script players and the one sound-script system: each player runs one
// sound's grains, at most 10 a step, starting cues through the command
// layer; players are stepped once a frame by SoundScriptSystem::Update,
// which also steps the bank slots' loads. Fixed tables: 32 bank slots, 64
// players, 128 voice entries, 32 global registers. Main thread only.
#include <cstdint>
#include <vector>

#include "audio/banks/sound_bank_slot.h"

class GrainType;
class SoundScriptSystem;

constexpr int kSoundScriptPlayers = 64;
constexpr int kSoundScriptVoices = 128;
constexpr int kSoundScriptGlobalRegisters = 32;
constexpr int kPlayerVoices = 8;
constexpr int kPlayerLocalRegisters = 4;
constexpr int kGrainsPerStep = 10;
constexpr uint8_t kNoVoice = 0xFF;
constexpr uint8_t kNoSkip = 0xFF;

// Player states.
enum SoundScriptPlayerState : int32_t {
  kPlayerReady = 0,
  kPlayerAboutToRun = 1,
  kPlayerWaiting = 2,
  kPlayerChildrenStarted = 3,
  kPlayerParked = 4,
  kPlayerEnded = 5,
  kPlayerFinished = 6,
};

class SoundScriptPlayer {
 public:
  int32_t m_soundBankId = -1;
  uint8_t m_paused = 0;
  int16_t m_bankSlot = 0;
  int16_t m_soundIndex = 0;
  uint8_t m_skipFrom = kNoSkip;
  uint8_t m_skipTo = kNoSkip;
  SoundScriptPlayer* m_firstChild = nullptr;
  SoundScriptPlayer* m_parent = nullptr;
  SoundScriptPlayer* m_nextSibling = nullptr;
  int32_t m_current = -1;  // grain index, -1 when the script has ended
  int32_t m_state = kPlayerReady;
  uint8_t m_inUse = 0;
  uint8_t m_skipPending = 0;
  uint8_t m_releaseWhenDone = 0;
  uint8_t m_freeLevelBuffer = 0;
  int8_t m_localRegisters[kPlayerLocalRegisters] = {};
  int32_t m_deadline = -1;
  uint8_t m_voices[kPlayerVoices] = {kNoVoice, kNoVoice, kNoVoice, kNoVoice,
                                     kNoVoice, kNoVoice, kNoVoice, kNoVoice};
  std::vector<float> m_levels;
  // Counts the player's uses, so a holder can tell its use from a later one.
  uint32_t m_use = 0;

  void Init(int16_t bankSlot, int16_t soundIndex, SoundScriptPlayer* parent);
  void Release();
  void Finish(uint8_t freeLevelBuffer);
  void Pause(uint8_t pause);
  void CollectCueIds(std::vector<int32_t>& list) const;
  void KeyOffVoices();
  void FreeVoice(int voice);
  float GetVolumeFactor() const;
  const float* GetRootLevels() const;
  void SetLevels(const float* levels, int count);
  bool WaitDelay(int32_t delay);
  // True once the player has finished.
  bool Step();
  bool StepChildren();
  void SelectBlock(int32_t choice, int32_t blockLength, int32_t blockCount);

  // For the grains.
  SoundBankSlot* Slot() const;
  GrainType* CurrentGrain() const;
  int32_t GrainCount() const;
  // Goes to a grain (none when outside the script); it runs next.
  void GoTo(int32_t index);
  int8_t& Register(int8_t r);
  bool HasFreeVoice() const;
  bool AnyVoiceInUse() const;
  void AddChild(SoundScriptPlayer* child);

 private:
  void Advance();
};

class SoundScriptSystem {
 public:
  int8_t m_globalRegisters[kSoundScriptGlobalRegisters] = {};
  int32_t m_voiceTable[kSoundScriptVoices];
  SoundBankSlot m_slots[kSoundBankSlots];
  SoundScriptPlayer m_players[kSoundScriptPlayers];
  // Past the highest player ever handed out no player is in use: the update ends there.
  int32_t m_playersTop = 0;

  SoundScriptSystem();
  static SoundScriptSystem& Get();

  SoundBankSlot* LoadBank(int32_t bankIndex, bool overlapped);
  int32_t GetSlotIndex(const SoundBankSlot* slot) const;
  void WaitForLoads();
  void UnloadBank(SoundBankSlot* slot);
  void Update();
  void FreeBankImages();
  SoundScriptPlayer* PlaySoundById(uint32_t key, bool releaseWhenDone, const float* levels,
                                   int count);
  SoundScriptPlayer* PlaySoundInBank(SoundBankSlot* slot, uint16_t soundIndex, const float* levels,
                                     int count);
  SoundScriptPlayer* AllocatePlayer(int16_t bankSlot, int16_t soundIndex,
                                    SoundScriptPlayer* parent);
  // A free voice-table entry's index, -1 when all are taken.
  int32_t AllocateVoiceSlot();
  void PauseAll(uint8_t pause);
  // Game milliseconds, or the timer's running count while any pause is set.
  static int32_t SoundClock();

  // Everything released, the tables back to their start.
  void ResetAll();
  uint64_t HashState(uint64_t h) const;
};

void ResetSoundScriptState();
uint64_t HashSoundScriptState(uint64_t h);
