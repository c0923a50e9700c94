// Stands in for the player slot until it is built: keeps the counters scripts
// store there; records its clearing.
#pragma once
#include <cstdint>

class CPlayerSlot {
 public:
  static void Clear();
  // The 29 counters scripts keep in the player slot (0-28); other numbers
  // change nothing and read -1.
  static void SetStoredCounter(int counter, int32_t value);
  static int32_t GetStoredCounter(int counter);
  // How the player comes back after dying (1: fell out of the world).
  static void SetRespawnKind(int32_t kind);
  static int32_t GetRespawnKind();
  static int32_t GetPhysicalState();
};
