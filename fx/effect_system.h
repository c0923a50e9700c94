// Stands in for the effect system until it is built: records its creation and
// shutdown.
#pragma once

class EffectSystem {
 public:
  static void Create();
  static void Shutdown();
};
