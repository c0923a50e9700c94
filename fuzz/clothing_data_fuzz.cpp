// The clothing catalogue, the opinion table and the wardrobe's save section
// over arbitrary bytes: every table stays within its room, every piece sits
// in the table of its slot, opinions are -1 to 2, and a loaded section never
// leaves a count past its list.
#include <cstdint>
#include <cstring>
#include <vector>

#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), true);
  (void)ready;
  const char* text = reinterpret_cast<const char*>(data);
  const uint32_t length = static_cast<uint32_t>(size);

  CClothingManager catalogue;
  catalogue.ParseCatalogue(text, length);
  int32_t collectable = 0;
  for (int32_t t = 0; t < kClothingTableCount; ++t) {
    const int16_t n = catalogue.GetCount(t);
    if (n < 0 || n > kClothingTableCapacity[t]) __builtin_trap();
    for (int16_t i = 0; i < n; ++i) {
      const CClothingItem& item = catalogue.GetTable(t)[i];
      if (item.slot != (t == kClothingHairTable ? 0 : t)) __builtin_trap();
      if (item.style < -1 || item.style >= kClothingStyleCount) __builtin_trap();
      if (t != kClothingHairTable && !(item.flags & kClothingUngiveable)) ++collectable;
    }
  }
  if (collectable != GetClothingCollectableCount()) __builtin_trap();
  if (GetClothingInitialCount() > collectable) __builtin_trap();

  static CClothingInventory wardrobe;
  wardrobe.ParseOpinionTable(text, length);
  for (int32_t f = 0; f < kOpinionFactions; ++f)
    for (int32_t s = 0; s < kClothingStyleCount; ++s)
      if (wardrobe.Opinion(f, s) < -1 || wardrobe.Opinion(f, s) > 2) __builtin_trap();

  std::vector<uint8_t> section(kClothingSaveSize, 0);
  std::memcpy(section.data(), data, size < section.size() ? size : section.size());
  wardrobe.Load(section.data());
  if (wardrobe.ownedCount > kOwnedClothingMax || wardrobe.tattooCount > kTattooMax ||
      wardrobe.currentOutfit < -1 || wardrobe.currentOutfit >= kOutfitCount)
    __builtin_trap();
  std::vector<uint8_t> again(kClothingSaveSize, 0);
  wardrobe.Save(again.data());
  CClothingInventory copy;
  if (!copy.Load(again.data()) || copy.ownedCount != wardrobe.ownedCount) __builtin_trap();
  return 0;
}
