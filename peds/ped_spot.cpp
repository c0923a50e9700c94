#include "peds/ped_spot.h"

#include "peds/ped.h"
#include "peds/ped_provider.h"

// The claim holds until the ped's own control step starts its next frame.
void CPed::ClaimSpot(const CVector& spot) {
  spotClaimed = 1;
  frameStartPosition = spot;
}

const CVector& PedSpot(const CPed& ped) { return ped.frameStartPosition; }

bool ClaimedSpot(const CPed& ped, CVector* spot) {
  if (!ped.spotClaimed) return false;
  if (spot) *spot = ped.frameStartPosition;
  return true;
}

void PedProvider::ClaimSpot(CPed* ped, const CVector& spot) {
  if (ped) ped->ClaimSpot(spot);
}

bool PedProvider::PedSpotOf(CPed* ped, CVector* spot) {
  if (!ped) return false;
  if (spot) *spot = PedSpot(*ped);
  return true;
}
