/*
 * Copies a mission's field image and template together, and gives the class its own type id for
 * IsA to test.
 */
#include "gameplay/mission_data.h"

#include <algorithm>
#include <cstring>

namespace {
TypeIdSlot g_missionDataType;
}  // namespace

CMissionData::CMissionData(const CMissionData& other) : Track(sizeof(MissionDataImage)) {
  *this = other;
}

CMissionData& CMissionData::operator=(const CMissionData& other) {
  if (this == &other) return *this;
  // The smaller of the two sizes bounds the copy, so neither image is overrun.
  std::memcpy(Image().Data(), other.Image().Data(), std::min(Image().Size(), other.Image().Size()));
  SetTemplate(other.Template());
  return *this;
}

TypeId CMissionData::GetTypeId() { return g_missionDataType.Get(); }
bool CMissionData::IsA(TypeId t) const { return t == GetTypeId() || Track::IsA(t); }
