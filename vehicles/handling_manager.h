// Stands in for the handling manager until it is built: records its
// initialise.
#pragma once

class HandlingManager {
 public:
  static void Initialise();
};
