#pragma once
// Services of the vehicle subsystem that start-up, the game update and
// shutdown call.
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
