#include "peds/ped.h"
#include "services/weapon_service.h"

namespace {
constexpr int32_t kGrappleKindFlag = kPedFlagGrappleKind;

// A ped tied to a car (not a mower or a kart) cannot grapple.
bool LinkedToCar(const CPed* ped) { return PedRidesCar(ped, true); }
}  // namespace

void CPed::SetGrappleTarget(CPed* partner) {
  grapplePartner = nullptr;
  if (!partner || partner == this || LinkedToCar(this) || LinkedToCar(partner)) return;
  grapplePartner = partner;
}

CPed* CPed::GetGrapplePartner() const { return grapplePartner; }

void CPed::DetachAll() {
  grapplePartner = nullptr;
  SetPedFlag(kGrappleKindFlag, 0);
  target = nullptr;
  // Nothing is left to toss at.
  svc::Weapons().SelectTossTarget(this, true);
}
