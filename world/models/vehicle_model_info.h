#pragma once
// Cars and bikes. Only what the model table itself uses is here yet: the
// vehicle class, the animation group and the "Seat" socket of the description
// "models\vehicles\<name>".
#include <cstdint>

#include "world/models/clump_model_info.h"

class CVehicleModelInfo : public CClumpModelInfo {
 public:
  int32_t vehicleClass = -1;  // 0 car, 1 bike
  int32_t animGroup = -1;
  int32_t seatSocket = -1;
  // From the definition record.
  int16_t handlingId = -1;
  int32_t classIndex = -1;  // "CAR", "BIKE", "POLICECAR"
  int16_t classValue = 0;
  uint32_t valueA = 0;
  int16_t valueB = 0;
  float valueC = 0.0f;
  float bikeValueB = 0.0f;

  CVehicleModelInfo() : CClumpModelInfo(kModelInfoVehicle) {}

  void SetName(const char* name) override;
  int32_t GetExtraAnimGroup1() const override { return animGroup; }
  void SetClump(RwClumpModel* c, bool bindSkin) override;
  // The fields a new definition starts from.
  void ResetFields();

  // Reads "Config\Dat\CARCOLS.DAT".
  static void LoadVehicleColours();
};
