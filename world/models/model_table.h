#pragma once
// The model table's entries for the few hot readers that cannot afford a
// call per look-up (the entity bounds test every sector-list walk makes).
// Everything else asks CModelInfo.
#include <cstdint>

#include "world/models/model_info.h"

namespace model_table {
extern CBaseModelInfo* g_entries[kNumModelInfos];
}  // namespace model_table

// CModelInfo::GetModelInfo, inline: an index outside the table takes its
// logged path.
inline CBaseModelInfo* ModelInfoAt(int32_t index) {
  if (index >= 0 && index < kNumModelInfos) return model_table::g_entries[index];
  return CModelInfo::GetModelInfo(index);
}
