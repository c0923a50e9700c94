#pragma once
// A ped's last snow or surface search: the conditions fill it, the seek
// tracks walk to it.
#include "app/core/vector.h"

struct ConditionSurfaceSearch {
  bool found = false;
  CVector point;
};
