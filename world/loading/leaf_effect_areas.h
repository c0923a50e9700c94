#pragma once
// Stands in for area leaf effects until they are built: records each call.

class CLeafEffectAreas {
 public:
  static void Update();
};
