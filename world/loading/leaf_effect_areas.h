#pragma once
// Stands in for area leaf effects until it is built: records each call.

class CLeafEffectAreas {
 public:
  static void Update();
};
