// The HUD's item set-up: the player's item counts start empty at every
// initialisation of the game.
#pragma once

class cHUDItems {
 public:
  static void Init();
};
