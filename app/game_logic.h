#pragma once
// Stands in for the game logic until it is built: records each call.

class CGameLogic {
 public:
  void Init();
  void Update();
};
extern CGameLogic g_GameLogic;
