/*
 * Shows score numbers that rise and fade over their targets, using five fixed slots in which a
 * lifeLeft of exactly 0 means free. AddNumber fills a slot and Render both ages and draws it, so a
 * number's life passes only while Render is called. The textures live from constructor to
 * destructor, because they are lent out as icons for that time.
 */
#include "minigames/fairground/shooting_gallery.h"

#include <cstdlib>
#include <new>

#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "minigames/fairground/ball_toss.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"

namespace {
constexpr MinigameTextureEntry kTextures[] = {{0, "SG_Bottle", "SG_Bottle_x"},
                                              {1, "SG_Damsel", "SG_Damsel_x"},
                                              {2, "SG_Cowboy", "SG_Cowboy_x"}};
constexpr uint8_t kPositive[3] = {34, 93, 66};
constexpr uint8_t kNegative[3] = {115, 32, 32};
constexpr uint8_t kZero[3] = {235, 235, 128};
constexpr float kLifeSeconds = 2.0f;
}  // namespace

// Rises as a square to full at age 0.2, then falls ever faster to 0 at age 1: 0.25 at age 0.1,
// 0.75 at age 0.6.
float ShootingNumberOpacity(float age) {
  if (age < 0.2f) return (age / 0.2f) * (age / 0.2f);
  const float a = (age - 0.2f) / 0.8f;
  return 1.0f - a * a;
}

const char* ShootingNumberKey(int32_t value, CColourRGBA* colour) {
  // The sign is carried by the key and the colour, which is why Render pushes only the magnitude.
  // The colour may be null.
  const uint8_t* rgb = value > 0 ? kPositive : value < 0 ? kNegative : kZero;
  if (colour) *colour = CColourRGBA{rgb[0], rgb[1], rgb[2], 255};
  return value > 0 ? "MGSG_POSNUM" : value < 0 ? "MGSG_NEGNUM" : "MGSG_NUMBER";
}

CarnivalShooting* CurrentShooting() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameShoot ? static_cast<CarnivalShooting*>(m) : nullptr;
}

Minigame* MakeShooting() { return new (std::nothrow) CarnivalShooting; }

CarnivalShooting::CarnivalShooting() {
  category = kMinigameCarnival;
  kind = kMinigameShoot;
  LoadTextures(3, kTextures, "MG_shgal");
  LendCarnivalIcons(*this, 0);
}

CarnivalShooting::~CarnivalShooting() {
  // The icons are taken back before the textures behind them are released.
  TakeBackCarnivalIcons(*this, 0);
  ReleaseTextures();
}

// Takes the first free slot; with all five in use the number is dropped.
void CarnivalShooting::AddNumber(int32_t value, float x, float y, float z) {
  for (ShootingNumber& n : numbers) {
    if (n.lifeLeft != 0.0f) continue;
    n.lifeLeft = kLifeSeconds;
    n.unused = 0.0f;
    n.worldPos = CVector(x, y, z);
    n.value = value;
    n.followWorld = 1;
    return;
  }
}

void CarnivalShooting::Render() {
  numbersDrawn = 0;
  const float dt = CFrameTimer::m_timeStep;
  for (ShootingNumber& n : numbers) {
    if (n.lifeLeft == 0.0f) continue;
    // Maps two seconds of life to an age of 0 to 1, so the 0.5 has to change along with
    // kLifeSeconds.
    const float age = 1.0f - n.lifeLeft * 0.5f;
    n.lifeLeft -= 0.02f * dt;
    // Must end at exactly 0, or the slot would never count as free again.
    if (n.lifeLeft < 0.0f) n.lifeLeft = 0.0f;
    if (n.followWorld) {
      CVector screen;
      // Life has already been taken off, so a number that can't be projected still expires.
      if (!TheCamera.ProjectToScreen(n.worldPos, &screen, true)) continue;
      n.screenX = screen.x * 640.0f;
      n.screenY = screen.y * 480.0f;
    }
    const float x = n.screenX;
    // The lift grows with the square of the age: 10 units at first, 22.5 at half its life, 60 at
    // the end.
    const float y = n.screenY - 50.0f * age * age - 10.0f;
    const float o = ShootingNumberOpacity(age);
    CTextFont::SetDefaultStyle();
    CTextFont::SetFlag(kTextOutline, false);
    CTextFont::SetSize(1);
    CTextFont::SetFont(3);
    // INT_MIN has no magnitude of its own; the next number down stands in.
    const int32_t magnitude = n.value == INT32_MIN ? INT32_MAX : std::abs(n.value);
    CTextFont::PushNumberParam(float(magnitude));
    CColourRGBA colour;
    const char* key = ShootingNumberKey(n.value, &colour);
    ++numbersDrawn;
    char16_t text[kMGTextCapacity];
    if (!MGExpandKey(key, text, kMGTextCapacity)) continue;
    // Four dark copies, two units off on each side, make the outline; the coloured text has to
    // come last to lie on top.
    const CColourRGBA shadow{16, 16, 16, uint8_t(128.0f * o)};
    MGPrintText(x + 2.0f, y, text, shadow);
    MGPrintText(x, y + 2.0f, text, shadow);
    MGPrintText(x - 2.0f, y, text, shadow);
    MGPrintText(x, y - 2.0f, text, shadow);
    colour.a = uint8_t(255.0f * o);
    MGPrintText(x, y, text, colour);
  }
}
