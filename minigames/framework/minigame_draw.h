#pragma once
// The small drawing vocabulary the minigame screens share: text by key with
// its tokens expanded, boxes by their edges, and the screen scale factors.
#include <cstdint>

#include "render/colour_rgba.h"

class NiTexture;

constexpr int32_t kMGTextCapacity = 256;

float MGScaleX();
float MGScaleY();
bool MGWideScreen();
// The text of a key with its tokens expanded into `out`; false (and an empty
// text) when the key has no text.
bool MGExpandKey(const char* key, char16_t* out, int32_t capacity);
// Prints the expanded text of a key at (x, y) in the colour; false without text.
bool MGPrintKey(float x, float y, const char* key, const CColourRGBA& colour);
void MGPrintText(float x, float y, const char16_t* text, const CColourRGBA& colour);
// The height of the expanded key's text laid out at (x, y); 0 without text.
float MGKeyHeight(float x, float y, const char* key);
void MGFillBox(float left, float top, float right, float bottom, const CColourRGBA& colour);
void MGTextureBox(float left, float top, float right, float bottom, NiTexture* texture,
                  const CColourRGBA& colour);
// Copies a key of at most `size` - 1 characters; null gives an empty key.
void MGCopyKey(char* out, const char* key, int32_t size);
