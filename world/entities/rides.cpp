/*
 * Keeps track of three ride props and up to eight carts, and draws those still waiting to be
 * drawn. Each frame UpdateNearCamera must run before RenderMissed, which reads its near flags;
 * MarkDrawn and MarkCartDrawn in between take out what has been drawn already. RenderMissed then
 * clears the drawn marks, ready for the next round.
 */
#include "world/entities/rides.h"

#include "app/core/name_hash.h"
#include "services/camera_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/models/base_model_info.h"

namespace {

// The prop pointer is a plain one, not a registered reference, so Unregister must be called before
// the entity goes away.
struct Ride {
  CEntity* prop = nullptr;
  bool near = false;
  bool drawn = false;
};

struct Cart {
  CEntity* cart = nullptr;
  bool pending = false;
};

Ride g_rides[kRideCount];
Cart g_carts[kFunCartCapacity];
int32_t g_cartCount = 0;

// Answers -1 for a null prop, a prop without model info, or a model that is none of the three
// rides.
int32_t SlotOfModel(const CEntity* prop) {
  const CBaseModelInfo* info = prop ? prop->GetModelInfo() : nullptr;
  if (!info) return -1;
  if (info->nameKey == ComputeNameHash("Squid")) return kRideSquid;
  if (info->nameKey == ComputeNameHash("Ferris")) return kRideFerris;
  if (info->nameKey == ComputeNameHash("Coaster")) return kRideCoaster;
  return -1;
}

void Draw(CEntity* e) {
  e->SetupLighting();
  e->Render();
}

}  // namespace

void CRides::Register(CEntity* prop) {
  const int32_t slot = SlotOfModel(prop);
  if (slot >= 0) g_rides[slot].prop = prop;
}

void CRides::Unregister(CEntity* prop) {
  for (Ride& r : g_rides)
    if (r.prop == prop) r = Ride{};
  // The slot is emptied in place; g_cartCount is not lowered and the other carts do not move up.
  for (Cart& c : g_carts)
    if (c.cart == prop) c = Cart{};
}

CEntity* CRides::GetRide(int32_t slot) {
  return slot >= 0 && slot < kRideCount ? g_rides[slot].prop : nullptr;
}
bool CRides::IsNearCamera(int32_t slot) {
  return slot >= 0 && slot < kRideCount && g_rides[slot].near;
}

void CRides::MarkDrawn(CEntity* prop) {
  for (Ride& r : g_rides)
    if (r.prop && r.prop == prop) r.drawn = true;
}

void CRides::UpdateNearCamera() {
  CVector at;
  const bool camera = svc::Camera().Position(at);
  for (Ride& r : g_rides) {
    r.near = false;
    if (!r.prop || !camera) continue;
    const CVector d = r.prop->GetPosition() - at;
    // 14400 is 120 squared, which saves the root: a prop 100 away in x and 50 in y gives 12500 and
    // counts as near. Without a camera position no ride is near.
    r.near = d.MagnitudeSqr() < 14400.0f;
  }
}

void CRides::RenderMissed() {
  for (int32_t i = 0; i < kRideCount; ++i) {
    Ride& r = g_rides[i];
    if (r.prop && r.near && !r.drawn) {
      if (i == kRideCoaster) svc::Render().LightCoaster(r.prop);
      Draw(r.prop);
    }
    // Cleared for far rides as well, so that a mark holds for one pass only.
    r.drawn = false;
  }
  int32_t area = -1;
  if (svc::World().TransitionArea(area) && area == kFairgroundArea) {
    // Goes over the whole array rather than g_cartCount, which stops at 7 and would miss the
    // eighth cart. Outside the fairground area the pending marks and the count are left alone.
    for (int32_t i = 0; i < kFunCartCapacity; ++i)
      if (g_carts[i].cart && g_carts[i].pending) {
        Draw(g_carts[i].cart);
        g_carts[i].pending = false;
      }
    g_cartCount = 0;
  }
  CEntity* coaster = g_rides[kRideCoaster].prop;
  if (coaster && svc::Peds().PlayerUsedProp() == coaster) svc::Peds().DrawPlayerOnRide();
}

void CRides::RegisterCart(CEntity* cart) {
  // The count stops at 7, so later carts overwrite the eighth slot.
  g_carts[g_cartCount] = {cart, true};
  if (g_cartCount < kFunCartCapacity - 1) ++g_cartCount;
}

void CRides::MarkCartDrawn(CEntity* cart) {
  for (Cart& c : g_carts)
    if (c.cart == cart) c.pending = false;
}

// Reads 7 for seven registered carts and for eight alike.
int32_t CRides::GetCartCount() { return g_cartCount; }
// Checked against the capacity, not the count: a cart stays readable after RenderMissed has drawn
// it and reset the count.
CEntity* CRides::GetCart(int32_t i) {
  return i >= 0 && i < kFunCartCapacity ? g_carts[i].cart : nullptr;
}
bool CRides::IsCartPending(int32_t i) {
  return i >= 0 && i < kFunCartCapacity && g_carts[i].pending;
}

void CRides::ResetState() {
  for (Ride& r : g_rides) r = Ride{};
  for (Cart& c : g_carts) c = Cart{};
  g_cartCount = 0;
}
