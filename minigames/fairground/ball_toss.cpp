/*
 * Keeps the stall's HUD side: the constructor loads four textures and lends three of them to the
 * font, and Render draws the first once for each ball left. The destructor ends the loan before it
 * frees the textures. The count and icon helpers work only on what they are passed, so they hold
 * no state of their own.
 */
#include "minigames/fairground/ball_toss.h"

#include <new>

#include "frontend/font.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"

namespace {
constexpr MinigameTextureEntry kTextures[] = {{0, "HUDIcon_baseball", "HUDIcon_baseball_x"},
                                              {1, "BT_Catcher", "BT_Catcher_x"},
                                              {2, "BT_Batter", "BT_Batter_x"},
                                              {3, "BT_Umpire", "BT_Umpire_x"}};
constexpr CColourRGBA kIconColour{235, 235, 235, 255};
// More icons than this would run off the screen's left edge.
constexpr int32_t kMaxIcons = 21;
}  // namespace

void SetCarnivalBallCount(int32_t& count, int32_t value) {
  if (value >= 0) count = value;
}

void DecCarnivalBallCount(int32_t& count) {
  if (count > 0) --count;
}

void LendCarnivalIcons(const Minigame& game, int32_t first) {
  for (int32_t i = 0; i < 3; ++i)
    if (NiTexture* t = game.textures ? game.GetTexture(first + i) : nullptr)
      CTextFont::SetCustomGlyph(i, NiTexturePtr(t));
}

void TakeBackCarnivalIcons(const Minigame& game, int32_t first) {
  for (int32_t i = 0; i < 3; ++i)
    if (NiTexture* t = game.textures ? game.GetTexture(first + i) : nullptr)
      CTextFont::ClearCustomGlyph(i, t);
}

// Null when no game runs or another kind does; the kind set in the constructor is what makes the
// downcast valid.
CarnivalBaseballToss* CurrentBallToss() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameBallToss ? static_cast<CarnivalBaseballToss*>(m) : nullptr;
}

Minigame* MakeBallToss() { return new (std::nothrow) CarnivalBaseballToss; }

CarnivalBaseballToss::CarnivalBaseballToss() {
  category = kMinigameCarnival;
  kind = kMinigameBallToss;
  LoadTextures(4, kTextures, "MG_ballt");
  LendCarnivalIcons(*this, 1);
}

CarnivalBaseballToss::~CarnivalBaseballToss() {
  // Must come before ReleaseTextures, because each glyph is cleared by looking its texture up
  // again in the loaded table.
  TakeBackCarnivalIcons(*this, 1);
  ReleaseTextures();
}

void CarnivalBaseballToss::Start() {
  CommonStart();
  ballCount = 0;
}

void CarnivalBaseballToss::Render() {
  iconsDrawn = 0;
  if (!hudEnabled) return;
  NiTexture* icon = textures ? GetTexture(0) : nullptr;
  const float sx = MGScaleX(), sy = MGScaleY();
  const int32_t n = ballCount < kMaxIcons ? ballCount : kMaxIcons;
  for (int32_t i = 0; i < n; ++i) {
    // The row grows leftwards from the right edge. With sx at 1 the first icon is centred at x 592
    // and the 21st at -8, where only its right quarter still shows.
    const float x = 640.0f - 48.0f * sx - 30.0f * sx * float(i);
    MGTextureBox(x - 16.0f * sx, 330.0f - 16.0f * sy, x + 16.0f * sx, 330.0f + 16.0f * sy, icon,
                 kIconColour);
    ++iconsDrawn;
  }
}
