/*
 * Wraps the font, text database and 2D drawing calls for minigame screens. Text goes from key to
 * expanded string in a stack buffer, then to the printer or the measurer, and a missing key or
 * texture draws nothing.
 */
#include "minigames/framework/minigame_draw.h"

#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "render/draw_2d.h"

float MGScaleX() { return CPreferences::s_scale2D[kScale2DX]; }
float MGScaleY() { return CPreferences::s_scale2D[kScale2DY]; }
// A horizontal scale below 1 is what counts as wide screen.
bool MGWideScreen() { return MGScaleX() < 1.0f; }

bool MGExpandKey(const char* key, char16_t* out, int32_t capacity) {
  if (capacity <= 0) return false;
  // Terminated before the lookup, so a failed call still leaves a valid empty string.
  out[0] = 0;
  const char16_t* text = key && key[0] ? CTextDatabase::Lookup(key) : nullptr;
  if (!text) return false;
  CTextFont::ExpandText(out, static_cast<size_t>(capacity), text);
  return true;
}

void MGPrintText(float x, float y, const char16_t* text, const CColourRGBA& colour) {
  if (!text || !text[0]) return;
  SetTextColour(colour);
  CTextFont::PrintString(x, y, text, true);
}

bool MGPrintKey(float x, float y, const char* key, const CColourRGBA& colour) {
  char16_t text[kMGTextCapacity];
  if (!MGExpandKey(key, text, kMGTextCapacity)) return false;
  MGPrintText(x, y, text, colour);
  return true;
}

float MGKeyHeight(float x, float y, const char* key) {
  char16_t text[kMGTextCapacity];
  if (!MGExpandKey(key, text, kMGTextCapacity) || !text[0]) return 0.0f;
  const TextBox box = CTextFont::GetStringExtent(x, y, text);
  return box.bottom - box.top;
}

void MGFillBox(float left, float top, float right, float bottom, const CColourRGBA& colour) {
  // The rectangle's order is left, bottom, right, top, unlike the parameters.
  const float rect[4] = {left, bottom, right, top};
  DrawColouredRect(rect, colour);
}

void MGTextureBox(float left, float top, float right, float bottom, NiTexture* texture,
                  const CColourRGBA& colour) {
  if (!texture) return;
  DrawTexturedBox(left, top, right, bottom, texture, colour, CUVPair{0.0f, 0.0f},
                  CUVPair{1.0f, 1.0f});
}

void MGCopyKey(char* out, const char* key, int32_t size) {
  if (size <= 0) return;
  int32_t n = 0;
  // Stops one short of the size to leave room for the terminator: size 4 turns "ABCDE" into "ABC".
  for (; key && key[n] && n + 1 < size; ++n) out[n] = key[n];
  out[n] = 0;
}
