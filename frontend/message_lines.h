#pragma once
// Subtitles: the message line keeps the key of the current spoken line and
// its expiry, and while it lasts (and subtitles are wanted) posts the key to
// the HUD's text board every frame. Also the three prompt lines that other
// code posts while no menu is up.
#include <cstdint>

#include "render/colour_rgba.h"

constexpr int kMessageKeySize = 128;

struct CMessageLine {
  int32_t area[4] = {};  // x, y, width, height
  uint8_t flag = 0;
  CColourRGBA colour{255, 255, 255, 255};
  uint32_t duration = 0;  // ms, 0 none
  uint32_t start = 0;     // game ms, 0 none
  char key[kMessageKeySize] = {};
};

class CFontSetup;

class CMessageLines {
 public:
  static void Initialise();
  static void Stop();
  static void SetLine(const char* key, uint32_t durationMs, int line = 0);
  static void SetAreaAndStyle(const int32_t area[4], uint8_t flag, float scaleX, float scaleY,
                              const CFontSetup* style, const CColourRGBA& colour);
  static void Update();
  static void Post();

  static const CMessageLine& Line() { return s_line; }
  static bool IsActive() { return s_active; }
  static bool IsShowing() { return s_showing; }

 private:
  static CMessageLine s_line;
  static bool s_active;
  static bool s_showing;
  static int32_t s_lineCount;
  static float s_scale[2];
  static const CFontSetup* s_style;
  static CColourRGBA s_colour;
};

void ShowHudPromptText(const char* key);
void ShowHudPromptSecondText(const char* key);
void ShowHudPromptThirdText(const char* key);

void ResetMessageLinesState();
