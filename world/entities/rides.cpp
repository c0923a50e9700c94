#include "world/entities/rides.h"

#include "app/core/name_hash.h"
#include "world/entities/entity.h"
#include "world/models/base_model_info.h"

namespace {

struct Ride {
  CEntity* prop = nullptr;
  bool near = false;
  bool drawn = false;
};

struct Cart {
  CEntity* cart = nullptr;
  bool pending = false;
};

RideHooks g_hooks;
Ride g_rides[kRideCount];
Cart g_carts[kFunCartCapacity];
int32_t g_cartCount = 0;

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

void SetRideHooks(const RideHooks& hooks) { g_hooks = hooks; }
RideHooks& EditRideHooks() { return g_hooks; }

void CRides::Register(CEntity* prop) {
  const int32_t slot = SlotOfModel(prop);
  if (slot >= 0) g_rides[slot].prop = prop;
}

void CRides::Unregister(CEntity* prop) {
  for (Ride& r : g_rides)
    if (r.prop == prop) r = Ride{};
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
  float x = 0.0f, y = 0.0f, z = 0.0f;
  const bool camera = g_hooks.getCameraPosition && g_hooks.getCameraPosition(&x, &y, &z);
  for (Ride& r : g_rides) {
    r.near = false;
    if (!r.prop || !camera) continue;
    const CVector d = r.prop->GetPosition() - CVector(x, y, z);
    r.near = d.MagnitudeSqr() < 14400.0f;
  }
}

void CRides::RenderMissed() {
  for (int32_t i = 0; i < kRideCount; ++i) {
    Ride& r = g_rides[i];
    if (r.prop && r.near && !r.drawn) {
      if (i == kRideCoaster && g_hooks.lightCoaster) g_hooks.lightCoaster(r.prop);
      Draw(r.prop);
    }
    r.drawn = false;
  }
  if (g_hooks.currentArea && g_hooks.currentArea() == kFairgroundArea) {
    for (int32_t i = 0; i < kFunCartCapacity; ++i)
      if (g_carts[i].cart && g_carts[i].pending) {
        Draw(g_carts[i].cart);
        g_carts[i].pending = false;
      }
    g_cartCount = 0;
  }
  CEntity* coaster = g_rides[kRideCoaster].prop;
  if (coaster && g_hooks.playerUsedProp && g_hooks.playerUsedProp() == coaster &&
      g_hooks.drawPlayerOnRide)
    g_hooks.drawPlayerOnRide();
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

int32_t CRides::GetCartCount() { return g_cartCount; }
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
