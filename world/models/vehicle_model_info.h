#pragma once
// Cars and bikes: class, wheels, named dummy positions, detachable extras,
// body-part render flags, the "Seat" socket of "models\vehicles\<name>" and
// the colour pairs read from "Config\Dat\CARCOLS.DAT".
#include <cstdint>

#include "app/core/vector.h"
#include "world/models/clump_model_info.h"

class RwMeshInstance;

// Render callbacks the vehicle code gives the atomics of its clump.
enum VehicleRenderCallback : int32_t {
  kVehicleRenderCallbackPlain = 1,
  kVehicleRenderCallbackFlagged = 2,  // frames marked 0x10
  kVehicleRenderCallbackWheel = 3,
};

// Atomic flags of the two forms of a body part.
constexpr uint32_t kAtomicIntact = 1;
constexpr uint32_t kAtomicDamaged = 2;

// What the vehicle code and the script code read and set around
// CreateInstance: the extras chosen for the last instance (255 for none) and
// the forced choices for the next one (-2 for none).
struct VehicleExtrasChoice {
  uint8_t lastExtra1 = 255;
  uint8_t lastExtra2 = 255;
  int32_t forcedExtra1 = -2;
  int32_t forcedExtra2 = -2;
};
extern VehicleExtrasChoice g_VehicleExtras;

class CVehicleModelInfo : public CClumpModelInfo {
 public:
  static constexpr int32_t kDummyCount = 10;
  static constexpr int32_t kMaxExtras = 6;
  static constexpr int32_t kMaxColourPairs = 8;
  static constexpr int32_t kColourTableSize = 256;

  uint8_t lastAmbientPrimary = 0;
  uint8_t lastAmbientSecondary = 0;
  int32_t vehicleClass = -1;  // 0 car, 1 bike
  int32_t ambientType = -1;   // CAR, BIKE, POLICECAR
  float wheelScale = 1.0f;
  int16_t wheelModel = -1;
  int16_t handlingIndex = 0;
  uint8_t doorCount = 0;
  uint8_t extraCount = 0;
  int16_t ambientLimit = 0;
  CVector dummyPositions[kDummyCount];
  uint32_t extrasRule = 0;
  float bikeValue = 999.99f;
  uint8_t primaryColours[kMaxColourPairs] = {};
  uint8_t secondaryColours[kMaxColourPairs] = {};
  uint8_t colourPairCount = 0;
  uint8_t lastColourPair = 0;
  uint8_t currentPrimary = 255;
  uint8_t currentSecondary = 255;
  RwMeshInstance* extras[kMaxExtras] = {};
  int32_t animGroup = -1;
  int32_t seatSocket = -1;

  CVehicleModelInfo() : CClumpModelInfo(kModelInfoVehicle) {}
  ~CVehicleModelInfo() override;

  void SetName(const char* name) override;
  void DeleteRwObject() override;
  RwBaseObject* CreateInstance() override;
  int32_t GetExtraAnimGroup1() const override { return animGroup; }
  void SetClump(RwClumpModel* c, bool bindSkin) override;
  // The fields a new definition starts from.
  void ResetFields();

  void SetAnimGroup(const char* name);
  // Wheel 0-3; false when the clump lacks the frame.
  bool GetWheelPosition(int32_t wheel, CVector* out) const;
  // A frame's position through each parent up to, not including, the root.
  static CVector PositionBelowRoot(const RwTransformFrame* frame, const RwTransformFrame* root);
  const CVector& GetFrontSeatPosition() const { return dummyPositions[2]; }
  const CVector& GetEnterExitPosition() const { return dummyPositions[4]; }
  float GetWheelRadius() const { return wheelScale + 0.02f; }

  // Extra numbers chosen for a new instance, -1 for none.
  int32_t ChooseFirstExtra() const;
  int32_t ChooseSecondExtra() const;

  // Reads "Config\Dat\CARCOLS.DAT".
  static void LoadVehicleColours();
  void ChooseVehicleColour(uint8_t* primary, uint8_t* secondary);
  void AvoidRepeatColours(uint8_t* primary, uint8_t* secondary);
  void SetVehicleColour(uint8_t primary, uint8_t secondary, void* nodeList);

  // The shared colour table (red, green, blue, alpha).
  static uint8_t ms_colourTable[kColourTableSize][4];

 private:
  void DestroyExtras();
};

// A random whole number a + rand() x (b - a - 1) / 32767, truncated.
int32_t RandomInRange(int32_t a, int32_t b);

void ResetVehicleModelInfoState();
