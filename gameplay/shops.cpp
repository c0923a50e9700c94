#include "gameplay/shops.h"
#include <algorithm>
#include <cmath>
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "gameplay/weapon_inventory.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/models/model_info.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTimeStep = 0.02f;
constexpr float kFlashSeconds = 0.3f;
constexpr int32_t kMenuSoundRefused = 12;

constexpr int32_t kStatSodasDrank = 40, kStatBikeSpending = 58, kStatGeneralStoreSpending = 59,
                  kStatComicStoreSpending = 61, kStatItemsPurchased = 64, kStatBikesPurchased = 65,
                  kStatSodasBought = 194, kStatTicketsUsed = 231, kStatTicketPurchases = 232;
constexpr int32_t kGeneralStoreArea = 26, kComicStoreArea = 30;

struct Shop {
  int32_t state = kShopOff;
  int32_t previousState = kShopOff;
  int32_t currency = kShopMoney;
  bool active = false;
  ShopShelf shelves[kShopShelves];
  uint8_t shelfCount = 0;
  int8_t selectedShelf = 0;
  int8_t selectedItem = 0;
  uint8_t itemCount = 0;
  ShopItem items[kShopItems];
  int32_t flashMode = kShopFlashNone;
  float flashTime = 0.0f;
  bool moneyDisplayFlag = false;
  int32_t purchases = 0;
};
Shop s_shop;

bool ModelIs(int32_t model, const char* name) {
  return model >= 0 && model == CModelInfo::GetModelIndexByName(name);
}

int32_t TicketModel() { return CModelInfo::GetModelIndexByName("ticket"); }

void ClampItemToShelf() {
  const ShopShelf& shelf = s_shop.shelves[s_shop.selectedShelf];
  if (shelf.count <= 0)
    s_shop.selectedItem = 0;
  else
    s_shop.selectedItem =
        static_cast<int8_t>(std::clamp<int32_t>(s_shop.selectedItem, 0, shelf.count - 1));
}
}  // namespace

bool CShopManager::AddItem(int32_t shelf, int32_t model, const CVector& position, float heading,
                           int32_t stock, int32_t price, int32_t quantity) {
  if (shelf < 0 || shelf >= kShopShelves || s_shop.itemCount >= kShopItems ||
      s_shop.shelves[shelf].count >= kShopItemsPerShelf) {
    plat::Log("shop: item of model %d refused (shelf %d, %d items held)", model, shelf,
              int32_t(s_shop.itemCount));
    return false;
  }
  s_shop.shelfCount = static_cast<uint8_t>(std::max<int32_t>(s_shop.shelfCount, shelf + 1));
  ShopItem& item = s_shop.items[s_shop.itemCount++];
  item = ShopItem{};
  item.used = true;
  item.model = model;
  item.position = position;
  item.heading = heading;
  item.stock = stock;
  item.price = price;
  item.quantity = quantity;
  item.scale = 1.0f;
  item.turnAngle = (heading - 90.0f) * kPi / 180.0f;
  ShopShelf& list = s_shop.shelves[shelf];
  list.items[list.count++] = &item;
  return true;
}

void CShopManager::Start(int32_t currency) {
  s_shop.state = s_shop.previousState = kShopOff;
  s_shop.currency = currency == kShopTickets ? kShopTickets : kShopMoney;
  s_shop.selectedShelf = s_shop.selectedItem = 0;
  s_shop.flashMode = kShopFlashNone;
  s_shop.active = true;
}

void CShopManager::End() {
  if (s_shop.state == kShopBrowsing) s_shop.state = kShopOff;
  for (ShopShelf& shelf : s_shop.shelves) shelf = ShopShelf{};
  for (ShopItem& item : s_shop.items) item = ShopItem{};
  s_shop.selectedShelf = s_shop.selectedItem = 0;
  s_shop.shelfCount = 0;
  s_shop.itemCount = 0;
  s_shop.active = false;
}

bool CShopManager::IsActive() { return s_shop.active; }
int32_t CShopManager::GetState() { return s_shop.state; }
void CShopManager::SetState(int32_t state) { s_shop.state = state; }
int32_t CShopManager::GetCurrency() { return s_shop.currency; }
int32_t CShopManager::ShelfCount() { return s_shop.shelfCount; }
int32_t CShopManager::ItemCount() { return s_shop.itemCount; }
int32_t CShopManager::SelectedShelf() { return s_shop.selectedShelf; }
int32_t CShopManager::SelectedItem() { return s_shop.selectedItem; }

ShopItem* CShopManager::GetSelectedItem() {
  if (s_shop.selectedShelf < 0 || s_shop.selectedShelf >= s_shop.shelfCount) return nullptr;
  const ShopShelf& shelf = s_shop.shelves[s_shop.selectedShelf];
  if (s_shop.selectedItem < 0 || s_shop.selectedItem >= shelf.count) return nullptr;
  return shelf.items[s_shop.selectedItem];
}

void CShopManager::MoveUp() {
  --s_shop.selectedItem;
  ClampItemToShelf();
}

void CShopManager::MoveDown() {
  ++s_shop.selectedItem;
  ClampItemToShelf();
}

void CShopManager::MoveRight() {
  if (s_shop.shelfCount == 0) return;
  s_shop.selectedShelf = static_cast<int8_t>((s_shop.selectedShelf + 1) % s_shop.shelfCount);
  ClampItemToShelf();
}

void CShopManager::MoveLeft() {
  if (s_shop.shelfCount == 0) return;
  s_shop.selectedShelf = static_cast<int8_t>(s_shop.selectedShelf <= 0 ? s_shop.shelfCount - 1
                                                                       : s_shop.selectedShelf - 1);
  ClampItemToShelf();
}

int32_t CShopManager::TicketCount() {
  const int32_t ticket = TicketModel();
  return ticket >= 0 ? static_cast<int32_t>(CPlayerItems::GetCount(ticket)) : 0;
}

bool CShopManager::CanAfford(int32_t price) {
  if (s_shop.currency == kShopTickets) return TicketCount() >= price;
  int32_t money = 0;
  return svc::Peds().PlayerMoney(&money) && money >= price;
}

int32_t CShopManager::GetPurchasableAmount() {
  const ShopItem* item = GetSelectedItem();
  if (!item) return 0;
  if (CModelInfo::ms_clothRange.Contains(item->model)) return 1;
  if (item->quantity < 0) return 0;
  int32_t owned = 0;
  if (CModelInfo::ms_weaponRange.Contains(item->model)) {
    if (const CWeaponInventory* inv = CWeaponInventory::PlayerInventory())
      owned = inv->GetAmmoCount(item->model);
  } else if (CPlayerItems::IsItemModel(item->model)) {
    owned = static_cast<int32_t>(CPlayerItems::GetCount(item->model));
  }
  return std::min(item->quantity, std::max(0, svc::ActionTrees().MaxCarried(item->model) - owned));
}

bool CShopManager::Purchase() {
  ShopItem* item = GetSelectedItem();
  if (!item || item->stock == 0 || GetPurchasableAmount() == 0 || !CanAfford(item->price))
    return false;
  if (s_shop.currency == kShopTickets) {
    const int32_t ticket = TicketModel();
    if (ticket < 0) return false;
    CPlayerItems::SetCount(ticket, static_cast<uint32_t>(TicketCount() - item->price));
    CStats::IncrementStat(kStatTicketsUsed, item->price);
    CStats::IncrementStat(kStatTicketPurchases, 1);
  } else {
    if (!svc::Peds().SpendPlayerMoney(item->price)) return false;
    const int32_t area = svc::World().CurrentArea();
    if (area == kGeneralStoreArea) CStats::IncrementStat(kStatGeneralStoreSpending, item->price);
    if (area == kComicStoreArea) CStats::IncrementStat(kStatComicStoreSpending, item->price);
    if (CModelInfo::IsBikeModel(item->model)) {
      CStats::IncrementStat(kStatBikesPurchased, 1);
      CStats::IncrementStat(kStatBikeSpending, item->price);
    } else {
      CStats::IncrementStat(kStatItemsPurchased, 1);
    }
    if (ModelIs(item->model, "PCHealth")) {
      CStats::IncrementStat(kStatSodasDrank, 1);
      CStats::IncrementStat(kStatSodasBought, 1);
    }
  }
  if (item->stock > 0) --item->stock;
  ++s_shop.purchases;
  return true;
}

const char* CShopManager::PriceLineKey() {
  const ShopItem* item = GetSelectedItem();
  if (!item) return nullptr;
  const bool tickets = s_shop.currency == kShopTickets;
  if (item->stock == 0)
    return item->price == 0 ? "STO_FREEOUTOFSTOCK" : tickets ? "STO_OUTOFSTOCKT" : "STO_OUTOFSTOCK";
  if (GetPurchasableAmount() > 0) return item->price == 0 ? "STO_FREE" : "STO_UNITPRICE";
  return item->price == 0 ? "STO_FREEINVENTORYFULL"
         : tickets        ? "STO_INVENTORYFULLT"
                          : "STO_INVENTORYFULL";
}

std::string CShopManager::MakeDialogPath(const char* section, const char* node) {
  std::string path = "\\Global\\";
  path += section ? section : "";
  path += "\\";
  path += node ? node : "";
  return path;
}

bool CShopManager::IsInStoreArea() {
  if (s_shop.moneyDisplayFlag) return true;
  switch (svc::World().CurrentArea()) {
    case 16:
    case 26:
    case 29:
    case 30:
    case 33:
    case 34:
    case 39:
    case 46:
    case 56:
      return true;
    default:
      return false;
  }
}

bool CShopManager::IsInArea50() { return svc::World().CurrentArea() == 50; }
void CShopManager::SetMoneyDisplayFlag(bool on) { s_shop.moneyDisplayFlag = on; }
bool CShopManager::MoneyDisplayFlag() { return s_shop.moneyDisplayFlag; }

void CShopManager::Flash(int32_t mode) {
  s_shop.flashTime = 0.0f;
  s_shop.flashMode = mode;
  svc::Audio().PlayFrontEndSound(kMenuSoundRefused);
}

void CShopManager::StopFlash() {
  s_shop.flashMode = kShopFlashNone;
  s_shop.flashTime = 0.0f;
}

int32_t CShopManager::FlashMode() { return s_shop.flashMode; }

void CShopManager::StepFlash() {
  if (s_shop.flashMode == kShopFlashNone) return;
  s_shop.flashTime += kTimeStep;
  if (s_shop.flashTime > kFlashSeconds) s_shop.flashMode = kShopFlashNone;
}

ShopColour CShopManager::FlashColour(const ShopColour& normal, const ShopColour& flash) {
  const float t = std::clamp(s_shop.flashTime / kFlashSeconds, 0.0f, 1.0f);
  const float w = t * t * t;
  auto mix = [w](float a, float b) { return a + (b - a) * w; };
  return ShopColour{mix(normal.r, flash.r), mix(normal.g, flash.g), mix(normal.b, flash.b),
                    mix(normal.a, flash.a)};
}

int32_t CShopManager::PurchaseCount() { return s_shop.purchases; }

void CShopManager::ResetState() { s_shop = Shop{}; }

uint64_t CShopManager::HashState(uint64_t h) {
  auto mixIn = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  mixIn(uint64_t(uint32_t(s_shop.state)) | uint64_t(uint32_t(s_shop.purchases)) << 32);
  mixIn(uint64_t(s_shop.itemCount) | uint64_t(s_shop.active) << 8);
  for (int32_t i = 0; i < s_shop.itemCount; ++i)
    mixIn(uint64_t(uint32_t(s_shop.items[i].model)) | uint64_t(uint32_t(s_shop.items[i].stock))
                                                          << 32);
  return h;
}
