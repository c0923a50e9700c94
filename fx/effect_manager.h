// Stands in for the effect manager until it is built: records its update,
// reset and the passes it renders.
#pragma once

enum class EffectPass { k2D, k3D };

class EffectManager {
 public:
  static void Update();
  static void Reset();
  static void Render(EffectPass);
};
