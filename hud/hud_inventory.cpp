/*
 * Queues notices about items and shows them one at a time, and holds the icon tables that those
 * notices draw from. The notices form a ring: the Show methods make room with DropOldestWhenFull
 * and append through Queue, while Render ages and draws only the entry at oldest, then removes it
 * when its time is up. The icon tables are shared by the whole program through g_icons. They must
 * be loaded before GetItemIcon can find an item's own picture.
 */
#include "hud/hud_inventory.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "gameplay/player_items.h"
#include "hud/hud_manager.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_slot.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
// The icon scan stops here even if the item ranges were to answer forever.
constexpr int32_t kIconScanLimit = 4096;
constexpr int kMoneyIconSlot = 63;
constexpr int kGnomeIconSlot = 99;
constexpr int kPumpkinIconSlot = 100;
constexpr int kTombstoneIconSlot = 101;

// Both tables are indexed by the distance from a first model: the item range's for items,
// pickupFirst for pickups.
struct IconTables {
  std::vector<NiTexturePtr> items;
  int32_t pickupFirst = 0;
  std::vector<NiTexturePtr> pickups;
  SpecialItemModels special;
};
IconTables g_icons;

// The index is 64-bit because callers subtract a first model from any int, which could overflow 32
// bits. Null means out of range or no picture.
NiTexture* TableIcon(const std::vector<NiTexturePtr>& table, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(table.size())) return nullptr;
  return table[static_cast<size_t>(index)];
}

uint8_t Scaled(uint8_t alpha, float k) { return static_cast<uint8_t>(float(alpha) * k); }
}  // namespace

SpecialItemModels& ItemModelsApart() { return g_icons.special; }

void SetPickupIconRange(int32_t firstModel, int32_t lastModel) {
  g_icons.pickupFirst = firstModel;
  // Both ends count, so 100 to 109 gives ten slots. A last model below the first gives an empty
  // table.
  const int64_t span = std::clamp<int64_t>(int64_t(lastModel) - firstModel + 1, 0, 4096);
  g_icons.pickups.assign(static_cast<size_t>(span), nullptr);
}

void LoadItemIcons() {
  const TexDictionary* hud = CTxdStore::GetCurrent();
  g_icons.items.assign(static_cast<size_t>(CPlayerItems::ItemRangeCount()), nullptr);
  // The number n only walks the service's entries until it answers false; the item it returns is
  // the table index. If two entries name the same item, the later one stays.
  for (int32_t n = 0; n < kIconScanLimit; ++n) {
    int32_t item = -1;
    uint32_t key = 0;
    const char* icon = nullptr;
    if (!svc::ActionTrees().ItemIcon(n, &item, &key, &icon)) break;
    if (!icon || item < 0 || item >= static_cast<int32_t>(g_icons.items.size())) continue;
    g_icons.items[static_cast<size_t>(item)] = FindDictionaryTexture(hud, icon);
  }
}

bool HasItemIcon(int model) {
  return TableIcon(g_icons.items, int64_t(model) - CPlayerItems::FirstItemModel()) != nullptr;
}
bool HasPickupIcon(int model) {
  return TableIcon(g_icons.pickups, int64_t(model) - g_icons.pickupFirst) != nullptr;
}

NiTexture* GetItemIcon(int model) {
  if (NiTexture* t = TableIcon(g_icons.items, int64_t(model) - CPlayerItems::FirstItemModel()))
    return t;
  if (NiTexture* t = TableIcon(g_icons.pickups, int64_t(model) - g_icons.pickupFirst)) return t;
  const SpecialItemModels& s = g_icons.special;
  NiTexture* fixed = nullptr;
  // The model >= 0 tests here and below keep a model of -1 from matching special models that are
  // still unset at -1.
  if (model >= 0 && (model == s.money[0] || model == s.money[1]))
    fixed = HUDManager::GetIcon(kMoneyIconSlot);
  else if (model >= 0 && model == s.gnome)
    fixed = HUDManager::GetIcon(kGnomeIconSlot);
  else if (model >= 0 && model == s.pumpkin)
    fixed = HUDManager::GetIcon(kPumpkinIconSlot);
  else if (model >= 0 && model == s.tombstone)
    fixed = HUDManager::GetIcon(kTombstoneIconSlot);
  // An empty fixed slot does not end the search; the mission slots are still tried.
  if (fixed) return fixed;
  // Mission slots list items by their index in the item range, not by model. The primary slot is
  // searched first, and the first matching entry decides even if its texture is null.
  const int32_t item = model - CPlayerItems::FirstItemModel();
  for (const CMissionSlot* slot :
       {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()}) {
    if (!slot) continue;
    for (int32_t i = 0; i < slot->itemTextureCount; ++i)
      if (slot->itemTextures[i].item == item) return slot->itemTextures[i].texture;
  }
  return nullptr;
}

// Takes an index within the item range, where GetItemIcon takes a model.
uint32_t GetItemNameKey(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= CPlayerItems::ItemRangeCount()) return 0;
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(CPlayerItems::FirstItemModel() + itemIndex);
  return info ? info->nameKey : 0;
}

// Also sets the special models back to -1, so they have to be named again afterwards.
void ResetItemIcons() { g_icons = IconTables{}; }

HUDInventory::HUDInventory() { HUDInventory::Reset(); }

// Old notices stay in the array but count = 0 puts them out of reach. The first one queued
// afterwards goes to slot 1, and Queue moves oldest there.
void HUDInventory::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
  count = 0;
  newest = 0;
  oldest = 0;
}

// Has to run before Queue, which does not check for room: a sixth entry would overwrite the oldest
// and push count past the array size. With oldest = 4 it wraps to 0 and count falls to 4.
void HUDInventory::DropOldestWhenFull() {
  if (count < kQueueSize) return;
  oldest = (oldest + 1) % kQueueSize;
  --count;
}

void HUDInventory::Queue(int kind, int item, int oldValue, int newValue) {
  const int index = (newest + 1) % kQueueSize;
  notices[index] = InventoryNotice{kind, item, oldValue, newValue, 0.0f};
  newest = index;
  // In an empty ring oldest may point anywhere, so it is set to the new entry.
  if (count == 0) oldest = index;
  ++count;
}

void HUDInventory::ShowItemChange(int item, int oldValue, int newValue, bool force) {
  if (!force && newValue <= oldValue) return;
  DropOldestWhenFull();
  // Earlier notices of this item are aged to their end rather than taken out of the ring. Each
  // still gets one Render, where Fade gives 0, and is then removed, so the new amount follows
  // quickly.
  if (item >= 0 && item == g_icons.special.expiring)
    for (int i = 0, at = oldest; i < count; ++i, at = (at + 1) % kQueueSize)
      if (notices[at].kind == kNoticeItemChange && notices[at].item == item)
        notices[at].timer = kNoticeSeconds;
  Queue(kNoticeItemChange, item, oldValue, newValue);
}

void HUDInventory::ShowClothingPickup(int nameKey) {
  DropOldestWhenFull();
  // The values 0 and 1 make the printed amount 1.
  Queue(kNoticeClothing, nameKey, 0, 1);
}

bool HUDInventory::ShowCarryLimit(int item) {
  DropOldestWhenFull();
  for (int i = 0, at = oldest; i < count; ++i, at = (at + 1) % kQueueSize)
    if (notices[at].kind == kNoticeCarryLimit && notices[at].item == item) return true;
  // The sound below goes with a newly queued notice only, so repeated calls while one waits stay
  // silent.
  Queue(kNoticeCarryLimit, item, -1, -1);
  if (const CPlayerPed* player = FindPlayerPed())
    svc::Audio().PlaySoundAt("PickUpFull", player->GetPosition());
  return false;
}

// Both ramps are cubic: t = 0.15 gives 0.125, and t = 1.75 gives b = 0.5 and so 0.875.
float HUDInventory::Fade(float t) {
  if (t < 0.3f) {
    const float a = t / 0.3f;
    return a * a * a;
  }
  if (t <= 1.5f) return 1.0f;
  const float b = std::clamp((t - 1.5f) * 2.0f, 0.0f, 1.0f);
  return 1.0f - b * b * b;
}

void HUDInventory::Render() {
  if (count <= 0) return;
  int vertexAlpha = 0, srcBlend = 0, destBlend = 0;
  // DrawNotice changes these three states, so they are kept here and put back at the end.
  RwGetRenderState(kRsVertexAlpha, &vertexAlpha);
  RwGetRenderState(kRsSrcBlend, &srcBlend);
  RwGetRenderState(kRsDestBlend, &destBlend);
  InventoryNotice& n = notices[oldest];
  // Only the oldest notice ages; the rest keep their timers until their turn, so each gets its
  // full two seconds.
  n.timer += 0.02f * CFrameTimer::m_timeStep;
  DrawNotice(n);
  if (n.timer >= kNoticeSeconds) {
    oldest = (oldest + 1) % kQueueSize;
    --count;
  }
  RwSetRenderState(kRsVertexAlpha, vertexAlpha);
  RwSetRenderState(kRsSrcBlend, srcBlend);
  RwSetRenderState(kRsDestBlend, destBlend);
}

void HUDInventory::DrawNotice(const InventoryNotice& n) {
  const float k = Fade(n.timer);
  const CColourRGBA text{34, 93, 66, Scaled(255, k)};
  const CColourRGBA outline{0, 0, 0, Scaled(148, k)};
  const CColourRGBA white{255, 255, 255, Scaled(255, k)};
  NiTexture* icon = nullptr;
  const char16_t* name = nullptr;
  const char* key = "INV_CHANGE";
  const SpecialItemModels& s = g_icons.special;
  if (n.kind == kNoticeClothing) {
    icon = HUDManager::GetIcon(kClothingIconSlot);
    name = CTextDatabase::LookupByHash(static_cast<HashID>(n.item));
  } else {
    icon = GetItemIcon(n.item);
    if (const CBaseModelInfo* info = CModelInfo::GetModelInfo(n.item))
      name = CTextDatabase::LookupByHash(info->nameKey);
    // The limit is tested first, so a full money item reads as a limit and not as a gain.
    if (n.kind == kNoticeCarryLimit)
      key = "INV_MAX_CAP";
    else if (n.item >= 0 && (n.item == s.money[0] || n.item == s.money[1]))
      key = "MON_CHANGE";
    else if (n.item >= 0 && n.item == s.countedApart)
      key = "INV_CHANGEX";
  }
  const float sx = CPreferences::s_scale2D[kScale2DX];
  const float sy = CPreferences::s_scale2D[kScale2DY];
  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(1);
  CTextFont::SetJustify(0);
  SetTextColour(text);
  CTextFont::SetShadow(1, outline);
  char16_t line[256] = {};
  CTextFont::PushStringParam(name ? name : u"");
  // Subtracting in 64 bits avoids overflow when the two values are far apart.
  CTextFont::PushNumberParam(static_cast<float>(int64_t(n.newValue) - int64_t(n.oldValue)));
  CTextFont::ExpandText(line, 256, CTextDatabase::Lookup(key));
  const float iconW = 40.0f * sx, iconH = 40.0f * sy, gap = 5.0f * sx;
  const float textW = CTextFont::GetStringWidth(line, true);
  // Icon, gap and text are centred together on x = 320. With sx = 1 and text 95 wide the total is
  // 140, so the icon starts at 250 and the text at 295. The text keeps that place when there is no
  // icon.
  const float left = 320.0f - (iconW + gap + textW) / 2.0f;
  const float top = 150.0f;
  // Source alpha over inverse source alpha.
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  if (icon)
    DrawTexturedBox(left, top, left + iconW, top + iconH, icon, white, CUVPair{0.0f, 0.0f},
                    CUVPair{1.0f, 1.0f});
  CTextFont::PrintString(left + iconW + gap, top + 10.0f * sy, line, true);
}
