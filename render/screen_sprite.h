// A 2D sprite: one texture of the current dictionary drawn over a screen
// rectangle or quad through the 2D primitive renderer.
#pragma once
#include "engine/core/ni_texture.h"
#include "render/colour_rgba.h"

struct CScreenSprite {
  NiTexturePtr texture;
  // Lets the current texture go, then takes the named one of the current
  // dictionary (none when it lacks it, or for no name).
  static void LoadTexture(CScreenSprite* sprite, const char* name);
  static void ReleaseTexture(CScreenSprite* sprite);
  // The whole texture over the rectangle; untextured without one.
  static void DrawRect(const CScreenSprite* sprite, float left, float top, float right,
                       float bottom, const CColourRGBA& colour);
  // The same, but nothing without a texture.
  static void DrawRectIfLoaded(const CScreenSprite* sprite, float left, float top, float right,
                               float bottom, const CColourRGBA& colour);
  // Corners A top-left, B top-right, C bottom-left, D bottom-right.
  static void DrawQuad(const CScreenSprite* sprite, float xA, float yA, float xB, float yB,
                       float xC, float yC, float xD, float yD, const CColourRGBA& colour);
};
