// Stands in for the HUD manager until it is built: records its initialise and
// its draws.
#pragma once

class HUDManager {
 public:
  static void Initialise();
  static void Draw();
  static void DrawFrame();
};
