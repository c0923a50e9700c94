#pragma once
// A ped's spot: where it stood when its frame started, or, once it has
// claimed one this frame, the place it is making for (a place beside its
// opponent, a firing position, a place in a ring of onlookers). Other peds
// keep their own places and their lines of attack clear of it.
#include "app/core/vector.h"

class CPed;

// The claimed spot, else the frame's starting position.
const CVector& PedSpot(const CPed& ped);
// The spot when the ped claimed one this frame.
bool ClaimedSpot(const CPed& ped, CVector* spot);
