#pragma once
// The inventory notices (kind 45): a short notice in the middle of the screen
// each time the player gains items, with the item's icon and a line naming
// it and the amount, fading in and out over two seconds; up to five wait
// their turn, oldest first. Beside it, the HUD's item icon tables by model.
#include <cstdint>

#include "hud/hud_component.h"

class NiTexture;

enum InventoryNoticeKind : int32_t {
  kNoticeItemChange = 0,
  kNoticeClothing = 1,
  kNoticeCarryLimit = 2,
};

struct InventoryNotice {
  int32_t kind = kNoticeItemChange;
  // A model index (item change, carry limit) or a text key's name key (clothing).
  int32_t item = 0;
  int32_t oldValue = 0;
  int32_t newValue = 0;
  float timer = 0.0f;
};

class HUDInventory final : public HUDComponent {
 public:
  static constexpr int kQueueSize = 5;
  static constexpr float kNoticeSeconds = 2.0f;
  static constexpr int kClothingIconSlot = 79;

  HUDInventory();
  void Reset() override;
  void Render() override;

  // Only gains are noticed unless forced.
  void ShowItemChange(int item, int oldValue, int newValue, bool force);
  void ShowClothingPickup(int nameKey);
  // True, adding nothing, when a notice of the item's limit already waits.
  bool ShowCarryLimit(int item);

  // The oldest notice's fade at time t: 0 to 1 over 0.3 s, held, then out
  // over the last half second.
  static float Fade(float t);
  const InventoryNotice& Notice(int i) const { return notices[i]; }

  InventoryNotice notices[kQueueSize];
  int32_t count = 0;
  int32_t newest = 0;
  int32_t oldest = 0;

 private:
  void DropOldestWhenFull();
  void Queue(int kind, int item, int oldValue, int newValue);
  void DrawNotice(const InventoryNotice& n);
};

// Models the notices and icons treat apart; -1 until the model table names them.
struct SpecialItemModels {
  int32_t money[2] = {-1, -1};
  int32_t gnome = -1, pumpkin = -1, tombstone = -1;
  // Its notices replace each other rather than queue.
  int32_t expiring = -1;
  // Its gains read "INV_CHANGEX".
  int32_t countedApart = -1;
};
SpecialItemModels& ItemModelsApart();

// With "HUDElems" as the current dictionary: the icon of every item that
// names one, and of the pickup range.
void LoadItemIcons();
void SetPickupIconRange(int32_t firstModel, int32_t lastModel);
bool HasItemIcon(int model);
bool HasPickupIcon(int model);
// The item table, the pickup table, the fixed icons of special models, then
// the running missions' item icons; null when none has one.
NiTexture* GetItemIcon(int model);
// The name key of the item's model, 0 when none.
uint32_t GetItemNameKey(int itemIndex);
// The icon tables emptied (the HUD's reset).
void ResetItemIcons();
