// Stands in for the car generators until they are built: records their reset
// and update.
#pragma once

class CCarGenerators {
 public:
  static void Update();
};

void ResetCarGenerators();
