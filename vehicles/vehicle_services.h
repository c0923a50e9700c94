// Stands in for the vehicle subsystem until it is built: records each call
// from start-up, the game update and shutdown.
#pragma once
#include <cstdint>

class HandlingManager {
 public:
  static void Initialise();
};

class CAmbientVehicles {
 public:
  static void Initialise();
  static void ReInitialise();
  static void Shutdown();
  static void Update();
};

class CCarGenerators {
 public:
  static void Update();
};

class CGarageManager {
 public:
  static void Update();
};

void CreateAreaAmbientVehiclePool();
void ResetCarGenerators();
void ResetGarages();
