#pragma once
// Cloth models: a clump and nothing more.
#include "world/models/clump_model_info.h"

class CClothModelInfo : public CClumpModelInfo {
 public:
  CClothModelInfo() : CClumpModelInfo(kModelInfoCloth) {}
};
