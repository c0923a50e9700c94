/*
 * Produces two text tables and one fixed-size binary save section. The section is allocated whole
 * and filled at absolute offsets through Put32 and PutItem, so a changed record size or capacity
 * shifts the offsets after it. Lists are cut or filled up to fixed capacities, while a count set
 * in the image is written as given, even if it disagrees with the list.
 */
#include "tools/lib/clothing_writer.h"

namespace {
// Low byte first on any machine; out must already reach at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// An item takes 12 bytes: two keys, then four single bytes.
void PutItem(std::vector<uint8_t>& out, size_t at, const ClothingItemImage& item) {
  Put32(out, at, item.key);
  Put32(out, at + 4, item.cutsceneKey);
  out[at + 8] = item.slot;
  out[at + 9] = item.style;
  out[at + 10] = item.warmth;
  out[at + 11] = item.flags;
}
}  // namespace

std::string WriteClothsDat(const std::vector<ClothRow>& rows) {
  std::string text = "# name slot style warmth flags\r\n";
  for (const ClothRow& r : rows) {
    text += r.name + "\t" + r.slot + "\t" + r.style + "\t" + std::to_string(r.warmth);
    // Tabs separate the fields up to warmth, commas the flags after it.
    for (const std::string& f : r.flags) text += ", " + f;
    text += "\r\n";
  }
  return text;
}

std::string WriteOpinionTable(const std::vector<std::vector<std::string>>& rows) {
  std::string text =
      "# CASUAL STREET UNIFORM NERD PREP GREASER JOCK DROPOUT GIMMICK MASCOT TATTOO\n";
  for (const std::vector<std::string>& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) text += (i ? ", " : "") + row[i];
    text += "\n";
  }
  return text;
}

std::vector<uint8_t> WriteClothingSaveSection(const ClothingSaveImage& image) {
  std::vector<uint8_t> out(7564, 0);
  for (int i = 0; i < 6; ++i) Put32(out, 4 * static_cast<size_t>(i), image.header[i]);
  for (int i = 0; i < 6; ++i) PutItem(out, 24 + 12 * static_cast<size_t>(i), image.worn[i]);
  // Entries past the end of the list get key 0 and slot 255.
  for (size_t i = 0; i < 375; ++i) {
    const bool held = i < image.owned.size();
    Put32(out, 96 + 8 * i, held ? image.owned[i].first : 0);
    out[96 + 8 * i + 4] = held ? image.owned[i].second : 255;
  }
  const size_t owned = image.owned.size() < 375 ? image.owned.size() : 375;
  // A negative count stands for the number kept: a list of 400 gives 375.
  Put32(out, 3096, static_cast<uint32_t>(image.ownedCount < 0 ? owned : image.ownedCount));
  PutItem(out, 3100, image.hair);
  for (size_t i = 0; i < 35; ++i) {
    // An outfit takes 84 bytes: 8 for its keys, 72 for six pieces, one for flags and three left
    // zero.
    const size_t at = 3112 + 84 * i;
    const ClothingOutfitImage& o = image.outfits[i];
    Put32(out, at, o.key);
    Put32(out, at + 4, o.textKey);
    for (size_t j = 0; j < 6; ++j) PutItem(out, at + 8 + 12 * j, o.pieces[j]);
    out[at + 80] = o.flags;
  }
  Put32(out, 6052, static_cast<uint32_t>(image.currentOutfit));
  for (size_t i = 0; i < 40; ++i) {
    const bool held = i < image.tattoos.size();
    Put32(out, 6056 + 12 * i, held ? image.tattoos[i].key : 0);
    Put32(out, 6060 + 12 * i, static_cast<uint32_t>(held ? image.tattoos[i].arm : -1));
    Put32(out, 6064 + 12 * i, static_cast<uint32_t>(held ? image.tattoos[i].position : -1));
  }
  const size_t tattoos = image.tattoos.size() < 40 ? image.tattoos.size() : 40;
  Put32(out, 6536, static_cast<uint32_t>(image.tattooCount < 0 ? tattoos : image.tattooCount));
  // These words fill the section to its end: 6540 + 4 * 256 = 7564.
  for (size_t i = 0; i < 256; ++i) Put32(out, 6540 + 4 * i, image.reserved[i]);
  return out;
}
