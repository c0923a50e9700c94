#pragma once
// The fairground rides: the coaster, Ferris wheel and squid are drawn from
// further away than other props (explicitly when the world list missed them),
// and the fun carts of the fairground area are drawn once each frame.
#include <cstdint>

class CEntity;

enum RideSlot : int32_t { kRideSquid = 0, kRideFerris = 1, kRideCoaster = 2 };
constexpr int32_t kRideCount = 3;
constexpr int32_t kFunCartCapacity = 8;
constexpr int32_t kFairgroundArea = 37;

// What the rides ask above the world: one table per owner, each filled
// wholly by its owner's install function. An empty table means its owner is
// not built; each member says what its empty answer is.

// The camera (`camera`; not filled): its position. Empty: none, so no ride
// is near.
struct RideCameraHooks {
  bool (*getCameraPosition)(float* x, float* y, float* z) = nullptr;
};
void SetRideCameraHooks(const RideCameraHooks& hooks);
const RideCameraHooks& GetRideCameraHooks();

// The areas (`world/region`): the current area. Empty: none, so the fun
// carts are not drawn.
struct RideAreaHooks {
  int32_t (*currentArea)() = nullptr;
};
void SetRideAreaHooks(const RideAreaHooks& hooks);
const RideAreaHooks& GetRideAreaHooks();

// Drawing (`render`; not built): lights the coaster's atomics from its
// animated model's root. Empty: the coaster keeps the lighting it set up.
struct RideRenderHooks {
  void (*lightCoaster)(CEntity* coaster) = nullptr;
};
void SetRideRenderHooks(const RideRenderHooks& hooks);
const RideRenderHooks& GetRideRenderHooks();

// The player (`peds`; not built): the player's used prop (empty: none), and
// the player drawn with flag word 45 cleared and 11 set for the call (empty:
// not drawn).
struct RidePlayerHooks {
  CEntity* (*playerUsedProp)() = nullptr;
  void (*drawPlayerOnRide)() = nullptr;
};
void SetRidePlayerHooks(const RidePlayerHooks& hooks);
const RidePlayerHooks& GetRidePlayerHooks();

class CRides {
 public:
  // Registers a prop by its model name ("Coaster", "Squid", "Ferris",
  // "funCart" go through RegisterCart each frame instead).
  static void Register(CEntity* prop);
  static void Unregister(CEntity* prop);
  static CEntity* GetRide(int32_t slot);
  static bool IsNearCamera(int32_t slot);
  static void MarkDrawn(CEntity* prop);

  static void UpdateNearCamera();
  static void RenderMissed();
  static void RegisterCart(CEntity* cart);
  static void MarkCartDrawn(CEntity* cart);
  static int32_t GetCartCount();
  static CEntity* GetCart(int32_t i);
  static bool IsCartPending(int32_t i);

  static void ResetState();
};
