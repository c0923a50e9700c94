#pragma once
// What the placement-file loaders and the IPL store make of the world's
// entity classes: placed and trigger prop-anims, rails and static points of
// interest. The loaders call these directly; the world provider answers what
// prop-anims ask of placement.
#include <cstdint>

#include "app/core/name_hash.h"
#include "world/region/ipl_file.h"

class CEntity;
class Trigger;

// A prop-anim of the model with the trigger, placed and set up (area,
// creation value); null when none was made.
CEntity* CreatePlacedPropAnim(int32_t model, Trigger* trigger, const IplFileFormat::Instance& r);
// A trigger's prop: created and returned, or null.
CEntity* CreatePlacedTriggerProp(Trigger* trigger, bool dtName);
// A rail and its prop from the rail's points; null when none was made.
CEntity* CreatePlacedRail(int32_t ipl, const char* name, uint32_t value, const float* xyz,
                          uint32_t points);
void AddPlacedPoiList(int32_t ipl, HashID key, uint32_t value);
void AddPlacedPoi(int32_t ipl, const char* const (&names)[4], uint32_t value,
                  const float (&position)[3], const float (&second)[3],
                  const uint32_t (&values)[14]);
// The prop model a trigger's perimeter names; -1 for none.
int32_t TriggerPropModel(const Trigger* trigger);
