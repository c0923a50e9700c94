// Stands in for the population manager until it is built: records its
// set-up, reset, update and shutdown and the area population pool, and keeps
// the update's argument.
#pragma once

class CPopulationManager {
 public:
  static void Initialise();
  static void Reset();
  static void Update(bool quickStreaming);
  // The argument of the latest Update, -1 before the first.
  static int s_lastUpdateFlag;
};
void ShutdownPopulation();
void CreateAreaPopulationPool();
