#pragma once
// Writes the clothing catalogue's text (one piece a line: name, slot word,
// style word, warmth, flag words), the faction opinion table's text (eleven
// opinion words a row) and the wardrobe's save section as bytes, apart from
// the game's own code, for tests, fuzz seeds and the demo tree. Every field
// may be set, so damaged sections are as easy to make as good ones.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ClothRow {
  std::string name;
  std::string slot;   // "HEAD" ... "FEET" or "HAIR"
  std::string style;  // "CASUAL" ... "TATTOO"
  int warmth = 0;
  std::vector<std::string> flags;
};
std::string WriteClothsDat(const std::vector<ClothRow>& rows);
std::string WriteOpinionTable(const std::vector<std::vector<std::string>>& rows);

struct ClothingItemImage {
  uint32_t key = 0;
  uint32_t cutsceneKey = 0;
  uint8_t slot = 255;
  uint8_t style = 255;
  uint8_t warmth = 0;
  uint8_t flags = 0;
};
struct ClothingOutfitImage {
  uint32_t key = 0;
  uint32_t textKey = 0;
  ClothingItemImage pieces[6];
  uint8_t flags = 16;
};
struct ClothingSaveImage {
  uint32_t header[6] = {2, 7564, 6, 375, 35, 40};
  ClothingItemImage worn[6];
  std::vector<std::pair<uint32_t, uint8_t>> owned;  // key, slot; at most 375 kept
  int64_t ownedCount = -1;                          // -1: the number of entries
  ClothingItemImage hair;
  ClothingOutfitImage outfits[35];
  int32_t currentOutfit = -1;
  struct Tattoo {
    uint32_t key;
    int32_t arm;
    int32_t position;
  };
  std::vector<Tattoo> tattoos;  // at most 40 kept; the rest of the 40 are {0, -1, -1}
  int64_t tattooCount = -1;     // -1: the number of tattoos
  uint32_t reserved[256] = {};
};
std::vector<uint8_t> WriteClothingSaveSection(const ClothingSaveImage& image);
