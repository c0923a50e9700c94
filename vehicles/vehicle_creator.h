#pragma once
// Vehicles made as the scripts make them: standing abandoned at a place and
// heading (a bike on its stand), joined to the road network but stopped. The
// scripts' creation command and the mission vehicle triggers share it.
#include <cstdint>

#include "app/core/vector.h"

class CVehicle;

// A vehicle model, a free pool slot and, for a car, no vehicle within the
// model's bounding radius of the point.
bool CanCreateScriptVehicle(int32_t model, const CVector& at);
// The model must be loaded. A height at or below -20 stands it on the ground.
// Null when it cannot be made.
CVehicle* CreateScriptVehicle(int32_t model, float x, float y, float z, float heading);
