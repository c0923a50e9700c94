/*
 * Paints four 32 by 32 button pictures, with a lighter face for the pressed ones, and packs them
 * into a single dictionary item for the stream archive.
 */
#include "tools/lib/demo_shop_data.h"

#include <cstdint>

#include "engine/core/ni_init.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
// A rounded-looking button: a dark rim round a face, lighter when pressed.
std::vector<uint8_t> ButtonPixels(uint32_t w, uint32_t h, uint32_t face) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const uint32_t rgba = rim ? 0x202830FFu : face;
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      // The shifts 24, 16, 8 and 0 store the colour's highest byte first, so 0x202830FF lands in
      // memory as 20 28 30 FF.
      for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(rgba >> (24 - 8 * k));
    }
  return px;
}
}  // namespace

std::vector<DemoStreamItem> DemoShopDictionaries() {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  const std::vector<DictionaryTextureSpec> textures = {
      PlainPicture("buttonclothdown", 32, 32, ButtonPixels(32, 32, 0x8098C0FFu)),
      PlainPicture("buttonclothnormal", 32, 32, ButtonPixels(32, 32, 0x506890FFu)),
      PlainPicture("lbuttonclothdown", 32, 32, ButtonPixels(32, 32, 0x8098C0FFu)),
      PlainPicture("lbuttonclothnormal", 32, 32, ButtonPixels(32, 32, 0x506890FFu))};
  std::vector<DemoStreamItem> items = {{"HudCloth.nft", BuildTextureDictionaryBytes(textures)}};
  // Only an engine started above is stopped here; one the caller had running stays up.
  if (start) NiShutdown();
  return items;
}
