#pragma once
// People: the description "models\peds\<name>" and its six sockets, the
// unique-model status kept over restarts, the body size, three extra
// animation groups and the seasonal swap of model file and dictionary.
#include <cstdint>

#include "app/core/vector.h"
#include "world/models/clump_model_info.h"

class CColModel;

// One sphere of the ten-sphere model: on a skeleton joint, offset by x and z,
// in the body piece its hits report.
struct PedColSphereDef {
  int32_t joint;
  uint8_t piece;
  float x, z, radius;
};
constexpr int32_t kPedColSphereCount = 10;
extern const PedColSphereDef kPedColSpheres[kPedColSphereCount];
constexpr uint8_t kPedColSurface = 26;
constexpr uint8_t kPedColMissingSurface = 65;

// The ten-sphere model for a skeleton of `jointCount` joints whose
// model-space positions `jointPosition` gives; a joint the skeleton lacks
// leaves its sphere empty at the origin. Null when no model could be made.
CColModel* BuildPedTenSphereModel(int32_t jointCount, CVector (*jointPosition)(void* user, int32_t),
                                  void* user);

class CPedModelInfo : public CClumpModelInfo {
 public:
  static constexpr int32_t kSocketCount =
      6;  // RightHand, LeftHand, RightFoot, LeftFoot, Pelvis, dummy

  uint8_t sexFlag = 0;  // 1 for female models
  int16_t uniqueStatus = 0;
  int16_t uniqueStatusDefault = 0;
  int32_t lastUsedTime = 0;
  uint8_t definitionByte = 0;  // the low byte of the model index
  // Seasonal swap.
  HashID altNameKey = 0;
  HashID altTxdKey = 0;  // without its language letter
  int32_t swapModelIndex = -1;
  int32_t altDirEntry = -1;
  int32_t normalTxdSlot = -1;
  int32_t altTxdSlot = -1;
  int32_t season = -1;
  char uniqueGroup[24] = {};
  // The action trees a ped of this model plays when it names none of its
  // own: the main tree and the second (override) tree, node path and file.
  static constexpr int32_t kTreeNameSize = 64;
  char treeName[kTreeNameSize] = {};
  char treeFile[kTreeNameSize] = {};
  char overrideTreeName[kTreeNameSize] = {};
  char overrideTreeFile[kTreeNameSize] = {};
  int32_t sockets[kSocketCount] = {-1, -1, -1, -1, -1, -1};
  int32_t animGroup1 = -1;
  int32_t animGroup2 = -1;
  int32_t animGroup3 = -1;
  // From the definition record.
  int32_t bodySize = -1;  // "Small", "Medium", "Large", "Fat", "Huge"
  int32_t faction = -1;
  int32_t pedStats = -1;  // index of the ped-stats record
  // The record's name key, for a definition read before the statistics are.
  HashID pedStatsKey = 0;
  // The body's ten spheres, built from the skeleton when the clump is set.
  CColModel* pedColModel = nullptr;

  CPedModelInfo() : CClumpModelInfo(kModelInfoPed) {}

  void SetName(const char* name) override { SetNameFrom(name, false); }
  // Cutscene models skip the base naming and load "Cuts\Models\<name>".
  void SetNameFrom(const char* name, bool cutscene);
  int32_t GetExtraAnimGroup1() const override { return animGroup1; }
  int32_t GetExtraAnimGroup2() const override { return animGroup2; }
  int32_t GetExtraAnimGroup3() const override { return animGroup3; }
  // Peds are always skinned; the first clump also builds the body's spheres.
  void SetClump(RwClumpModel* c, bool bindSkin) override;
  void Shutdown() override;
  void DeleteRwObject() override;
  void FreePedColModel();

  void RestoreUniqueStatus() { uniqueStatus = uniqueStatusDefault; }
  // The unique status as the current area sees it: shops and the like allow
  // one, the other sex's dormitory none.
  int16_t GetUniqueModelStatus() const;
  void SetBodySize(int32_t index) { bodySize = index; }
  int32_t GetBodySize() const { return bodySize; }
  // "null" in any case leaves the group as it is.
  void SetAnimGroup1(const char* name);
  void SetAnimGroup2(const char* name);
  void SetAnimGroup3(const char* name);
  // Swaps model `modelIndex`'s file and dictionary with those of `altName`
  // in winter; a trailing language letter leaves the dictionary name.
  void SetSeasonalSwap(int32_t modelIndex, const char* altName);
  // The alternate dictionary's slot, in any language.
  void ResolveAltTxd();
  // 0 when nothing changed or the season was taken; -1 when the alternate
  // model is not in the extra directory.
  int32_t SwitchSeason(int32_t newSeason);
};
