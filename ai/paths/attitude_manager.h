#pragma once
// How peds of one type (faction) feel about peds of another, on five levels
// from Abhor (0) to Adore (4). Defaults come from "Config\Dat\Attitude.dat"
// and decay back after combat made them worse; scripts override entries;
// each ped may carry its own set, where 5 defers to the tables.
#include <cstdint>

class CPed;

// 5 in a set: no entry for that type, ask the next table.
constexpr int32_t kAttitudeNoEntry = 5;
constexpr int32_t kAttitudeDispassionate = 2;
constexpr int32_t kAttitudeFromTypes = 12;

class CAttitudeSet {
 public:
  virtual ~CAttitudeSet() = default;
  // Types 0-11, and 13 (PLAYER1) in value 12; any other type reads 2.
  virtual int32_t GetAttitude(int32_t type) const;
  // Types other than 0-11 and 13 are ignored.
  virtual void SetAttitude(int32_t type, int32_t level);
  void Clear();  // every value 5

  int32_t values[13] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
};

class CVariableAttitudeSet : public CAttitudeSet {
 public:
  // The base moved by a third of the delta (towards 0), kept within 0..4.
  int32_t GetAttitude(int32_t type) const override;
  // Sets the base and forgets that type's delta.
  void SetAttitude(int32_t type, int32_t level) override;

  int32_t deltas[13] = {};
  uint32_t lastDecayMs = 0;
};

// The slot of a type in a set's 13 values, -1 when it has none.
int32_t AttitudeSlotOfType(int32_t type);

class CAttitudeManager {
 public:
  static void Initialise();
  static void Shutdown();
  static bool Exists();
  static CAttitudeManager* Get();
  static int32_t GetAttitude(int32_t fromType, int32_t toType);
  static void SetOverride(int32_t fromType, int32_t toType, int32_t level);
  static void SetDefault(int32_t fromType, int32_t toType, int32_t level);
  static void Deteriorate(int32_t fromType, int32_t toType);
  static void ResetToDefaults();
  static void ResetAll();
  static void Update();
  // Reads the defaults from text in the file's form (tests and the loader).
  static void ReadDefaults(const char* text, uint32_t size);

  CVariableAttitudeSet defaults[kAttitudeFromTypes];
  CAttitudeSet overrides[kAttitudeFromTypes];
};

// Set by the rumble and ignore-truants commands, read by their conditions.
extern uint8_t g_rumbleModeAmbient;
extern uint8_t g_rumbleModeMission;
extern uint8_t g_ignoreTruants;

// A ped's own attitude set, from a pool of 24 kept beside the ped pool: 5
// (defer) until set. Without a set (a ped outside the pool) the answer is 2.
int32_t GetPedAttitudeToType(CPed* ped, int32_t type);
void SetPedAttitudeToType(CPed* ped, int32_t type, int32_t level);
void ResetPedAttitudes(CPed* ped);

// The shell's names for start-up's partner: shutdown.
void ReleaseAttitudes();
uint64_t HashAttitudeState(uint64_t h);
