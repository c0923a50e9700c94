// Stands in for the attitudes between ped types until they are built:
// records their set-up, update and release.
#pragma once

class CAttitudeManager {
 public:
  static void Initialise();
  static void Update();
};
void ReleaseAttitudes();
