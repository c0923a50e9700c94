/*
 * Draws a sprite's texture through the immediate 2D renderer, whose raster, texture coordinates
 * and colours are shared current state. A draw therefore makes the raster current first, then sets
 * coordinates and colour, and issues the primitive last. LoadTexture looks names up in whichever
 * dictionary is current at that moment, so that dictionary must be selected beforehand. DrawRect
 * also leaves a RecordedDraw entry, while DrawQuad leaves none.
 */
#include "render/screen_sprite.h"

#include <utility>

#include "platform/call_record.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/render_services_state.h"

namespace {

// The sprite's raster current; the whole of it as the rectangle's texels.
RwRasterImage* UseSprite(const CScreenSprite* sprite) {
  // A null sprite or an empty one still sets a null raster, so the texture of an earlier draw is
  // not carried into this one.
  RwRasterImage* raster = Im2DSetRaster(sprite ? sprite->texture.Get() : nullptr);
  // Coordinates are in texels and run between the centres of the edge texels: a raster 64 wide
  // spans 0.5 to 63.5.
  if (raster)
    Im2DSetRectTexCoords(0.5f, 0.5f, float(raster->width) - 0.5f, float(raster->height) - 0.5f);
  return raster;
}

void Record(const CScreenSprite* sprite, float left, float top, float right, float bottom,
            const CColourRGBA& colour) {
  RecordedDraw d;
  d.kind = RecordedDraw::Kind::Sprite;
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  d.colour = colour;
  if (sprite && sprite->texture) d.texture = TextureName(sprite->texture);
  RecordDraw(std::move(d));
}

}  // namespace

void CScreenSprite::LoadTexture(CScreenSprite* sprite, const char* name) {
  plat::RecordCall("CScreenSprite::LoadTexture");
  if (!sprite) return;
  sprite->texture = nullptr;
  if (name) sprite->texture = FindDictionaryTexture(CTxdStore::GetCurrent(), name);
}

void CScreenSprite::ReleaseTexture(CScreenSprite* sprite) {
  plat::RecordCall("CScreenSprite::ReleaseTexture");
  if (sprite) sprite->texture = nullptr;
}

void CScreenSprite::DrawRect(const CScreenSprite* sprite, float left, float top, float right,
                             float bottom, const CColourRGBA& colour) {
  plat::RecordCall("CScreenSprite::DrawRect");
  Record(sprite, left, top, right, bottom, colour);
  UseSprite(sprite);
  Im2DSetRectColour(colour);
  Im2DDrawRect(left, top, 0.0f, right, bottom, 0.0f);
}

void CScreenSprite::DrawRectIfLoaded(const CScreenSprite* sprite, float left, float top,
                                     float right, float bottom, const CColourRGBA& colour) {
  if (!sprite || !sprite->texture) return;
  DrawRect(sprite, left, top, right, bottom, colour);
}

void CScreenSprite::DrawQuad(const CScreenSprite* sprite, float xA, float yA, float xB, float yB,
                             float xC, float yC, float xD, float yD, const CColourRGBA& colour) {
  if (RwRasterImage* raster = UseSprite(sprite)) {
    const float w = float(raster->width), h = float(raster->height);
    // Pairs of u and v in corner order A, B, C, D. A 64 by 32 raster gives (0,0), (64,0), (0,32),
    // (64,32), without the half-texel inset of the rectangle path.
    const float uv[8] = {0, 0, w, 0, 0, h, w, h};
    Im2DSetQuadTexCoords(uv);
  }
  Im2DSetQuadColours(colour, colour, colour, colour);
  Im2DDrawQuad(xA, yA, 0, xB, yB, 0, xC, yC, 0, xD, yD, 0);
}
