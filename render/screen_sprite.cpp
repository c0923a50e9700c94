#include "render/screen_sprite.h"

#include <utility>

#include "platform/call_record.h"
#include "render/objects/txd_store.h"
#include "render/render_services_state.h"

void CScreenSprite::LoadTexture(CScreenSprite* sprite, const char* name) {
  plat::RecordCall("CScreenSprite::LoadTexture");
  if (!sprite) return;
  sprite->texture = FindDictionaryTexture(CTxdStore::GetCurrent(), name);
}

void CScreenSprite::ReleaseTexture(CScreenSprite* sprite) {
  plat::RecordCall("CScreenSprite::ReleaseTexture");
  if (sprite) sprite->texture = nullptr;
}

void CScreenSprite::DrawRect(const CScreenSprite* sprite, float left, float top, float right,
                             float bottom, const CColourRGBA& colour) {
  plat::RecordCall("CScreenSprite::DrawRect");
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
