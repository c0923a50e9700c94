#pragma once
// Stands in for area transitions until they are built: records each call;
// no transition ever runs.

class AreaTransitionManager {
 public:
  static void Reset();
  static void Update();
  static bool IsTransitionInProgress();
};
