// Stands in for the screen sprite until it is built: keeps its texture, taken
// from the current dictionary; records its loads, releases and draws, and
// adds each draw to the rendering stand-in's list of 2D draws.
#pragma once
#include <memory>

#include "render/colour_rgba.h"
#include "engine/core/ni_texture.h"

// A 2D sprite: one texture drawn over a screen rectangle.
struct CScreenSprite {
  NiTexturePtr texture;
  // The named texture of the current dictionary; none when it lacks it.
  static void LoadTexture(CScreenSprite* sprite, const char* name);
  static void ReleaseTexture(CScreenSprite* sprite);
  static void DrawRect(const CScreenSprite* sprite, float left, float top, float right,
                       float bottom, const CColourRGBA& colour);
};
