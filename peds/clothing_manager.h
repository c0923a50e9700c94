// Stands in for the clothing manager until it is built: records its reset,
// update and shutdown.
#pragma once

class CClothingManager {
 public:
  static void Reset();
  static void Update();
};

void ShutdownClothing();
