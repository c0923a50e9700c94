// Stands in for the pickups until they are built: records their set-up,
// removal, area scans and the flagged-pickup update.
#pragma once

class CPickups {
 public:
  static void Init();
  static void RemoveAll();
  static void FindPickupsInArea(float, float, float, float, int);
};

void UpdateFlaggedPickups();

// The pickup scan radius around the player.
constexpr float kPickupScanRadius = 60.0f;
