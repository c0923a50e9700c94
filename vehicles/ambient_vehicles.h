// Stands in for the ambient vehicles until they are built: records their
// set-up, update and shutdown and the making of the area's vehicle pool.
#pragma once

class CAmbientVehicles {
 public:
  static void Initialise();
  static void ReInitialise();
  static void Shutdown();
  static void Update();
};

void CreateAreaAmbientVehiclePool();
