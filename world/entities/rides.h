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
