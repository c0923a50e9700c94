/*
 * Answers what the player wears by reading the shared clothing inventory, and starts the building
 * and repainting of the player's model. Slot queries go through WornIn, which checks the range,
 * and out pointers may be null where the caller wants only the answer.
 */
#include "peds/clothing_inventory.h"
#include "peds/ped_provider.h"
#include "peds/player_model_builder.h"

namespace {
const CClothingItem* WornIn(int32_t slot) {
  // Null means a slot out of range. An empty slot still gives a pointer, to an item whose name key
  // is 0.
  if (slot < 0 || slot >= kClothingSlotCount) return nullptr;
  return &CClothingInventory::Get().worn[slot];
}
}  // namespace

// The leading :: picks the global function; without it the method would call itself without end.
void PedProvider::InitialiseClothing() { ::InitialiseClothing(); }

void PedProvider::RebuildPlayerModel() { BuildPlayerModelNow(); }
void PedProvider::RepaintCutscenePlayer() { RepaintCutscenePlayerNow(); }

bool PedProvider::IsWearingOutfit(HashID outfit) {
  return CClothingInventory::Get().IsWearingOutfit(outfit);
}

bool PedProvider::PlayerWearingOutfit(uint32_t key) {
  return CClothingInventory::Get().IsWearingOutfit(key);
}

bool PedProvider::WornPiece(int32_t slot, HashID* piece, int8_t* style, int8_t* warmth,
                            uint8_t* flags) {
  // An empty slot still succeeds here, unlike in WornClothingType.
  const CClothingItem* worn = WornIn(slot);
  if (!worn) return false;
  if (piece) *piece = worn->nameKey;
  if (style) *style = worn->style;
  if (warmth) *warmth = worn->warmth;
  if (flags) *flags = worn->flags;
  return true;
}

bool PedProvider::WornWarmth(int32_t* total) {
  if (total) *total = CClothingInventory::Get().warmthSum;
  return true;
}

// An empty slot or a piece without a style has no type to be judged by.
bool PedProvider::WornClothingType(int32_t slot, int32_t* type) {
  const CClothingItem* worn = WornIn(slot);
  if (!worn || worn->nameKey == 0 || worn->style < 0 || worn->style >= kClothingStyleTattoo)
    return false;
  if (type) *type = worn->style;
  return true;
}

bool PedProvider::HasTattoo() { return CClothingInventory::Get().visibleTattoos > 0; }

bool PedProvider::ClothingOpinion(int32_t faction, int32_t type, int32_t* opinion) {
  const int32_t o = CClothingInventory::Get().Opinion(faction, type);
  // A negative opinion means there is none, and the caller's value stays unchanged.
  if (o < 0) return false;
  if (opinion) *opinion = o;
  return true;
}
