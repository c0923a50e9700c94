// Stands in for the minigame until it is built: records its update.
#pragma once

class Minigame {
 public:
  static void Update();
};
