#pragma once
// The carnival ball toss (kind 8): its script throws in the world; the game
// keeps the balls left, shows them as a row of icons and lends the stall's
// texts three pictures as inline icons.
#include <cstdint>

#include "minigames/framework/minigame.h"

class CarnivalBaseballToss final : public Minigame {
 public:
  CarnivalBaseballToss();
  ~CarnivalBaseballToss() override;
  void Update() override {}
  void Render() override;
  void Start() override;
  void End() override { CommonEnd(); }

  int32_t ballCount = 0;
  // Icons drawn by the last Render.
  int32_t iconsDrawn = 0;
};

CarnivalBaseballToss* CurrentBallToss();
Minigame* MakeBallToss();

// The count rules both ball stalls share: a negative count is ignored, a
// decrement stops at 0.
void SetCarnivalBallCount(int32_t& count, int32_t value);
void DecCarnivalBallCount(int32_t& count);
// Textures 0-2 of a table, or `first`..`first`+2, become inline icons 0-2;
// the release drops each that still shows them.
void LendCarnivalIcons(const Minigame& game, int32_t first);
void TakeBackCarnivalIcons(const Minigame& game, int32_t first);
