#pragma once
// People. Only what the model table itself uses is here yet: the naming with
// the description "models\peds\<name>" and its six sockets, the alternate
// name key, the unique-model status kept over restarts, the season and the
// three extra animation groups.
#include <cstdint>

#include "world/models/clump_model_info.h"

class CPedModelInfo : public CClumpModelInfo {
 public:
  static constexpr int32_t kSocketCount = 6;  // RightHand, LeftHand, RightFoot, LeftFoot, Pelvis, dummy

  HashID altNameKey = 0;
  int16_t uniqueStatus = 0;
  int16_t uniqueStatusDefault = 0;
  int32_t season = -1;
  int32_t sockets[kSocketCount] = {-1, -1, -1, -1, -1, -1};
  int32_t animGroup1 = -1;
  int32_t animGroup2 = -1;
  int32_t animGroup3 = -1;
  // From the definition record.
  uint8_t indexByte = 0;
  int8_t bodySize = -1;  // "Small", "Medium", "Large", "Fat", "Huge"
  int32_t faction = -1;
  int32_t pedStats = -1;
  bool defFlag = false;
  int16_t pedValue = 0;
  int16_t pedValue2 = 0;
  char label[24] = {};

  CPedModelInfo() : CClumpModelInfo(kModelInfoPed) {}

  void SetName(const char* name) override { SetNameFrom(name, false); }
  // Cutscene models skip the base naming and load "Cuts\Models\<name>".
  void SetNameFrom(const char* name, bool cutscene);
  int32_t GetExtraAnimGroup1() const override { return animGroup1; }
  int32_t GetExtraAnimGroup2() const override { return animGroup2; }
  int32_t GetExtraAnimGroup3() const override { return animGroup3; }
  // Peds are always skinned.
  void SetClump(RwClumpModel* c, bool bindSkin) override;

  void RestoreUniqueStatus() { uniqueStatus = uniqueStatusDefault; }
  // 0 when nothing changed or the season was taken.
  int32_t SwitchSeason(int32_t newSeason);
};
