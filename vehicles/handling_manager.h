#pragma once
// The handling table: one record per handling id, read once from "Config\HANDLING.CFG" at
// start-up and turned from the file's km/h and m/s² into per-step units. Read-only after that.
#include <cstdint>

class CVehicle;

constexpr int32_t kHandlingIdCount = 120;
constexpr int32_t kHandlingNameSlot = 14;
constexpr int32_t kFirstBikeHandlingId = 85;
constexpr int32_t kLastBikeHandlingId = 99;
constexpr int32_t kFirstBoatHandlingId = 100;
constexpr int32_t kLastBoatHandlingId = 110;
constexpr int32_t kBikeHandlingValueCount = 22;
constexpr int32_t kBoatHandlingValueCount = 14;
constexpr int32_t kMaxHandlingGears = 5;
constexpr uint32_t kHandlingFileCapacity = 0x1C000;

// The names in id order, each in its 14-byte slot.
extern const char kHandlingNames[kHandlingIdCount][kHandlingNameSlot];

struct HandlingGear {
  float topSpeed;
  float changeUpSpeed;
  float changeDownSpeed;
};

struct HandlingGearTable {
  HandlingGear gears[6];  // 0 reverse, 1-5 forward
  char driveType;         // '4': all four wheels driven
  char engineType;
  uint8_t gearCount;
  uint8_t flags;  // low byte of the record's flags word
  float acceleration;
  float topSpeed;
  float reverseTopSpeed;
  // The last caller's forward speed: the record is shared by every vehicle of its id.
  float currentSpeed;

  void SetUp();
  float GetDriveAcceleration(float gas, float forwardSpeed, CVehicle* vehicle, float slopeFactor,
                             float speedMultiplier, float speedCap);
  float GetGearedDriveAcceleration(float gas, uint8_t& gear, float forwardSpeed, CVehicle* vehicle,
                                   float slopeFactor, float speedMultiplier, float speedCap);
};

struct HandlingRecord {
  int32_t id;
  float mass;
  float inverseMass;
  float turnMass;
  float width, length, height;
  float centreOfMass[3];
  uint8_t buoyancyPercentage;
  float buoyancy;
  float value9;
  HandlingGearTable gearTable;
  float brakingDeceleration;
  float value18;
  uint8_t flag19;
  float steeringLock;  // degrees
  float traction;
  float traction11;
  float unset;
  float value21;
  float value22;
  float wheelTravelUpper;
  float wheelTravelLower;
  float value28;
  float traction29;
  float collisionDamageFactor;
  float value33;
  uint32_t flags;
  float value23;
  int32_t value25;
  uint8_t frontLightType;
  uint8_t rearLightType;
};

struct BikeHandlingRecord {
  int32_t id;
  float values[kBikeHandlingValueCount];  // tokens 2-23; their meaning is the bike physics'
};

struct BoatHandlingRecord {
  int32_t id;
  float values[kBoatHandlingValueCount];
};

class HandlingManager {
 public:
  HandlingManager();

  void Initialise();
  // False when the file is missing or refused whole; the table is then as it was.
  bool LoadHandlingData();
  // Reads a table text already in memory (zero-terminated). False when refused whole.
  bool LoadHandlingText(const char* text, uint32_t size);

  static int32_t GetHandlingId(const char* name);
  static int32_t FindIdByPrefix(const char* token, const char (*table)[kHandlingNameSlot],
                                int32_t slotSize, int32_t count);
  static void InitialiseHandlingRecord(HandlingRecord& record);
  static void InitialiseBikeHandlingRecord(BikeHandlingRecord& record);

  HandlingRecord* GetRecord(int32_t id);
  BikeHandlingRecord* GetBikeRecord(int32_t id);
  const BoatHandlingRecord* GetBoatRecord(int32_t id) const;

  float tyreForceConstant;
  HandlingRecord records[kHandlingIdCount];
  BikeHandlingRecord bikeRecords[kLastBikeHandlingId - kFirstBikeHandlingId + 1];
  BoatHandlingRecord boatRecords[kLastBoatHandlingId - kFirstBoatHandlingId + 1];
};

// The one table; zero-filled again by the state reset.
extern HandlingManager gHandlingManager;
void ResetHandlingManager();
