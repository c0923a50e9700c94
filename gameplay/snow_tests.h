#pragma once
// The ground tests peds use to scoop snowballs and find places to act: whether
// a ped stands on snow, whether snow lies within reach, and whether a spot of
// a given surface does. Snow lies only outdoors in winter; two named places
// count as snow whatever their surface. One random sample point a call.
#include <cstdint>

#include "app/core/vector.h"

class CPed;

// Surface kinds 2, 3, 4, 5, 27 and 29.
bool IsSnowSurface(int32_t surface);
// Inside one of the snowy places (a place whose trigger is not loaded is skipped).
bool IsInSnowyTrigger(const CVector& position);
// A vertical probe from 2 above to 2 below the point hits a snow surface (the ped ignored).
bool IsSnowAt(const CVector& position, CPed* ped);
// Outdoors in winter.
bool IsSnowPossible();
bool IsPedOnSnow(CPed* ped);
// The sample point goes to `out` before it is tested, also when a test then fails.
bool FindSnowNear(CPed* ped, float radius, CVector* out);
bool FindSurfaceNear(CPed* ped, int32_t surface, float radius, CVector* out, bool needStraightPath);
