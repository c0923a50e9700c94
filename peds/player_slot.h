// The player's game state outside the ped itself: the player ped, money and
// its display, stunt records, the curfew tiredness and refresh level, the
// last frame's movement, unlock sets, faction respect, errands and
// mini-objectives. One record for the whole run.
#pragma once
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPlayerPed;

// The player's vehicle as the stunt and upside-down steps read it.
struct PlayerVehicleState {
  int32_t vehicleClass = -1;  // 0 automobile, 1 bike
  int32_t gear = 0;
  // Contact values, exactly 1.0 while the wheel is in the air: a car's four
  // in the vehicle's wheel order, a bike's front then rear.
  float wheelContact[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // A stunt counts only while this is exactly 0.
  float stuntBlock = 0.0f;
  float frameDistance = 0.0f;
  // The vehicle's flag 0x10.
  bool flag10 = false;
  float upZ = 1.0f;
  float speed = 0.0f;
};

class CPlayerSlot {
 public:
  static constexpr int32_t kUnlockSets = 29;
  static constexpr int32_t kClassGrades = 10;
  static constexpr int32_t kFactions = 15;
  static constexpr int32_t kErrands = 50;
  static constexpr int32_t kMiniObjectives = 24;
  static constexpr int32_t kMoneyLimit = 1000000000;

  struct Record {
    CPlayerPed* ped = nullptr;
    CEntity* markedVehicle = nullptr;
    int32_t money = 0;
    int32_t displayedMoney = 0;
    int32_t cleared0 = 0;
    int32_t cleared3 = 3;
    uint8_t respawnKind = 0;
    int32_t upsideDownCounter = 0;
    uint32_t twoWheelTime = 0;
    float twoWheelDistance = 0.0f;
    uint32_t lowGearTime = 0;
    uint32_t wheelieTime = 0;
    float wheelieDistance = 0.0f;
    uint32_t stoppieTime = 0;
    float stoppieDistance = 0.0f;
    uint32_t stuntGraceTime = 0;
    uint32_t bestTwoWheelTime = 0;
    float bestTwoWheelDistance = 0.0f;
    uint32_t bestWheelieTime = 0;
    float bestWheelieDistance = 0.0f;
    uint32_t bestStoppieTime = 0;
    float bestStoppieDistance = 0.0f;
    int32_t clearedAfterStunts = 0;
    float zoneFactor = 1.0f;
    uint8_t physicalState = 0;
    uint8_t physicalPhase = 0;
    uint8_t refreshLevel = 0;
    uint8_t refreshPhase = 0;
    uint32_t forcedTiredTimer = 0;
    uint32_t tiredTimer = 0;
    uint32_t exhaustedTimer = 0;
    int32_t wakeHour = 0;
    int32_t wakeTime = -1;
    uint32_t refreshTimer = 0;
    uint8_t stateFlags = 0;  // bit 0 forced tiredness, 1 collapse done, 2 sleeping
    CVector lastPosition;
    CVector moveDirection;
    float moveAmount = 0.0f;
    uint8_t trailingByte = 0;
    int32_t pendingReward = 0;
    int32_t pendingRewardNotice = 0;
    int32_t pendingRewardSlot = 0;
    uint8_t pendingRewardIsClothing = 0;
    uint8_t pendingRewardIsOutfit = 0;
    uint8_t pendingRewardWithAmmo = 0;
    uint8_t pendingRewardCountsStat = 0;
    int32_t unlockSets[kUnlockSets] = {};
    int32_t classGrades[kClassGrades] = {};
    uint8_t statusFlags = 0;
    int32_t factionRespect[kFactions] = {};
    uint16_t errandAttempts[kErrands] = {};
    uint16_t errandCompletions[kErrands] = {};
    uint8_t miniObjectives[kMiniObjectives] = {};
    uint8_t hasMiniObjectiveCallback = 0;
    // The curfew blur it asks of the screen.
    float blurAmount = 0.0f;
    uint8_t blurActive = 0;
    // Set by the scripts: the player's death shows no mission failure.
    uint8_t suppressFailOnDeath = 0;
    // 1: the weather letters read the second winter's letter in winter.
    int32_t secondWinter = 0;
  };
  static Record& Get();

  // Game start, restart and shutdown for restart: every field as listed,
  // the ped and the vehicle mark gone; the pending reward stays.
  static void Clear();
  static void SetPlayerControl(bool off);
  static void Update(uint32_t frameMs, float timeStep);
  static CVector GetPosition();
  // What the player reads up close (a sign); null when none or once it is gone.
  static void SetExamineTarget(CEntity* entity);
  static CEntity* GetExamineTarget();
  // For the state reset: forgotten without asking the entity, which may be gone.
  static void DropExamineTarget();

  // Unlock sets 0-28: a read outside gives -1, a write outside is ignored.
  static void SetUnlockSet(int32_t set, int32_t value);
  static int32_t GetUnlockSet(int32_t set);
  // The counters scripts keep here are the unlock sets.
  static void SetStoredCounter(int counter, int32_t value) { SetUnlockSet(counter, value); }
  static int32_t GetStoredCounter(int counter) { return GetUnlockSet(counter); }
  static void SetFactionRespect(int32_t faction, int32_t value);
  static int32_t GetFactionRespect(int32_t faction);
  static void SetErrandAttempts(int32_t errand, int32_t value);
  static int32_t GetErrandAttempts(int32_t errand);
  static void SetErrandCompletion(int32_t errand, int32_t value);
  static int32_t GetErrandCompletion(int32_t errand);
  static bool IsMiniObjectiveComplete(int32_t index);
  static void SetMiniObjectiveComplete(int32_t index, bool value);
  static bool IsStatusFlagSet(int32_t bit);
  static void SetStatusFlag(int32_t bit, bool value);
  static void SetClassGrade(int32_t cls, int32_t grade);
  static int32_t GetClassGrade(int32_t cls);  // 0 outside the classes

  // How the player comes back after being lost (1 killed, 7 passed out).
  static void SetRespawnKind(int32_t kind);
  static int32_t GetRespawnKind();

  static void SetPhysicalState(int32_t state);
  static int32_t GetPhysicalState();
  static void SetRefreshLevel(int32_t level);
  // Outside 02:00-07:00: the refresh level rises and, once per forced
  // period, the curfew state drops by one; true when it dropped.
  static bool RefreshPhysicalState();
  static void UpdateRefreshLevel(uint32_t frameMs);
  static void UpdatePhysicalState(uint32_t frameMs);
  // The bike and car stunt records from the player's vehicle (null: none).
  static void UpdateStunts(uint32_t frameMs, const PlayerVehicleState* vehicle);
  // Every 32 frames: grows while the player's car lies upside down and still.
  static void UpdateUpsideDown(const PlayerVehicleState* vehicle);
  // The display's step towards the money for a difference.
  static int32_t MoneyDisplayStep(int32_t difference);
};

// Forgets the counters only (the ped services' reset).
void ClearStoredCounters();
// The heading of the vehicle the player rides, else the player's; half a turn more while it
// rides its skateboard goofy-footed.
float FindPlayerHeading();
