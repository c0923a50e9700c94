#pragma once
// Police cars and bikes the school rules send after the most wanted
// offender: one made on a road link with its driver seated, and one sent
// (the pursuit flag, a car's chase order, the siren). Main thread only.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;
class CVehicle;

// A car chases the target at cruise speed 15 keeping 6 units; a bike's order
// is its driver's. Every kind sets its pursuit flag and siren.
void DispatchPursuitVehicle(CVehicle* vehicle, CEntity* target);
// A vehicle of the model (a bike for a bike model) on the link from node a
// to b at `at`, `fraction` of the way, facing along it, at cruise speed 5,
// with the driver in its seat; null when none could be made (the driver is
// left as it was).
CVehicle* CreatePursuitVehicle(int32_t model, CPed* driver, int32_t a, int32_t b, const CVector& at,
                               float fraction);
