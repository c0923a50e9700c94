/*
 * Runs a single shop: its shelves of items, the browsing and buying, and the texts of the store
 * screen. AddItem fills the shelves first, Start then puts an object in the world for the items,
 * and SetState begins the browsing. Update steps the flash, turns the displays and acts on the
 * state, while Render lays out texts from the same record. A button press while browsing starts a
 * conversation; the payment and the stock change are made in Purchase. All state is in s_shop, and
 * End clears the shelves for the next shop.
 */
#include "gameplay/shops.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/core/user_input.h"
#include "gameplay/player_items.h"
#include "gameplay/stats.h"
#include "gameplay/weapon_inventory.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {
constexpr float kPi = 3.14159265358979f;
// The flash advances by this much per Update, whatever the real frame time, so kFlashSeconds lasts
// about fifteen updates.
constexpr float kTimeStep = 0.02f;
constexpr float kFlashSeconds = 0.3f;
constexpr int32_t kMenuSoundRefused = 12;
constexpr int32_t kMenuSoundBuy = 11;
// The selected item turns half a turn a second.
constexpr float kTurnPerStep = 0.02f * kPi;
// Shortest game time between two moves of the selection while a direction is held.
constexpr uint32_t kRepeatMs = 200;
constexpr int32_t kPad = 0;
constexpr int32_t kBuyButton = kPadA, kExitButton = kPadB;
constexpr int32_t kMiniObjectiveHealth = 1;

constexpr int32_t kStatSodasDrank = 40, kStatBikeSpending = 58, kStatGeneralStoreSpending = 59,
                  kStatComicStoreSpending = 61, kStatItemsPurchased = 64, kStatBikesPurchased = 65,
                  kStatSodasBought = 194, kStatTicketsUsed = 231, kStatTicketPurchases = 232;
constexpr int32_t kGeneralStoreArea = 26, kComicStoreArea = 30;

// The shelves hold pointers into `items`, so the two must be cleared together, and a copy of a
// filled Shop would still point at the original's items.
struct Shop {
  int32_t state = kShopOff;
  // The state as the last Update left it; a difference from `state` marks the first frame of
  // browsing.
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
  // Runs on across shops: End leaves it alone and ResetState clears it.
  int32_t purchases = 0;
  int32_t keeperModel = -1;
  CVector keeperPosition, playerPosition, cameraPosition;
  float keeperHeading = 0.0f, playerHeading = 0.0f;
  float cameraZoom = 0.0f, cameraAngle = 0.0f;
  bool playerInShop = false;
  SafeEntityRef keeper;
  CPed* keeperPed = nullptr;  // the same clerk, read only while `keeper` holds it
  char tree[48] = {};
  char nodes[kShopNodeCount][24] = {};
  // Game time in milliseconds from which the next move of the selection is accepted.
  uint32_t repeatAt = 0;
  bool buyHeld = false, exitHeld = false;
};
Shop s_shop;

bool ModelIs(int32_t model, const char* name);

// The index is the order of the AddItem calls, not the place on a shelf, and it is what the script
// callback is given. The item must lie in s_shop.items for the subtraction to hold.
int32_t ItemIndex(const ShopItem* item) {
  return item ? static_cast<int32_t>(item - s_shop.items) : -1;
}

// The cast relies on MakeDisplayObject having stored a CObject in the reference.
CObject* DisplayOf(const ShopItem& item) { return static_cast<CObject*>(item.display.Get()); }

// Headings are in degrees with a quarter turn of offset, object angles in radians: a heading of
// 180 gives 90 degrees, about 1.57.
float StartAngle(const ShopItem& item) { return (item.heading - 90.0f) * kPi / 180.0f; }

// True when its model had to be asked for.
bool MakeDisplayObject(ShopItem& item) {
  // An item that already has its object is passed over, so a second Start does not make
  // duplicates.
  if (!item.used || item.model < 0 || item.display.Get()) return false;
  auto* o = new CObject(item.model, false);
  if (!o) {
    plat::Log("shop: no object for the display of model %d", item.model);
    return false;
  }
  // The shop owns it: no sweep of the world's removable objects may take it.
  o->creatorKind = kObjectCreatorOther;
  o->SetFlag(kEfUsesCollision, false);
  o->SetPosition(item.position);
  o->SetHeading(StartAngle(item));
  CWorld::Add(o);
  item.display.Set(o);
  // The object is in the world before its model is loaded; TurnDisplays gives it its render object
  // once the model is there.
  if (CStreaming::HasModelLoaded(item.model)) return false;
  CStreaming::RequestModel(item.model, 0);
  return true;
}

void DeleteDisplayObject(ShopItem& item) {
  CObject* o = DisplayOf(item);
  if (!o) return;
  // The reference is dropped first and the object leaves the world before it is freed, so neither
  // is left pointing at freed memory.
  item.display.Set(nullptr);
  o->DeleteRwObject();
  CWorld::Remove(o);
  delete o;
}

// Each frame: every display drawn at its angle, the selected one turning
// while the player browses.
void TurnDisplays() {
  const ShopItem* selected = CShopManager::GetSelectedItem();
  for (int32_t i = 0; i < s_shop.itemCount; ++i) {
    ShopItem& item = s_shop.items[i];
    CObject* o = DisplayOf(item);
    if (!o) continue;
    // Retried each frame, because the model may finish loading some time after the object was
    // made.
    if (!o->rwObject && CStreaming::HasModelLoaded(item.model)) o->CreateRwObject(0);
    item.scale = 1.0f;
    if (&item == selected && s_shop.state == kShopBrowsing) {
      // With a time step of 1 this adds about 0.063 radians, or 3.6 degrees, so fifty steps make
      // half a turn.
      item.turnAngle += kTurnPerStep * CFrameTimer::m_timeStep;
      // One subtraction is enough as long as a single step stays below a full turn.
      if (item.turnAngle > 2.0f * kPi) item.turnAngle -= 2.0f * kPi;
    }
    // An item that loses the selection stays at the angle it had reached; Leave turns them all
    // back.
    o->SetHeading(item.turnAngle);
  }
}

// `snap` is true when browsing begins and false for moves between items. An item without a display
// leaves the camera where it was.
void FocusSelected(bool snap) {
  if (const ShopItem* item = CShopManager::GetSelectedItem())
    if (CEntity* o = item->display.Get()) svc::Camera().FocusStoreCamera(o, snap);
}

// A button counts once as it goes down.
bool Pressed(int32_t button, bool* held) {
  // `held` is brought up to date on every call, so a caller that skips a frame may take a button
  // still held for a new press.
  const bool down = IsPadButtonBeingPressed(button, kPad);
  const bool edge = down && !*held;
  *held = down;
  return edge;
}

// The greeting node serves as the section of the path for each of the other nodes. If the clerk's
// entity is gone, keeperPed is not read and the conversation starts with the player alone.
void Converse(int32_t node) {
  CPed* peds[2] = {svc::Peds().PlayerPed(), s_shop.keeper.Get() ? s_shop.keeperPed : nullptr};
  const std::string path =
      CShopManager::MakeDialogPath(s_shop.nodes[kShopNodeGreeting], s_shop.nodes[node]);
  svc::Story().StartConversation(s_shop.tree, path.c_str(), peds, peds[1] ? 2 : 1);
}

void Browse() {
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The signed difference keeps working when the millisecond clock wraps: with repeatAt at
  // 0xFFFFFFF0 and now at 5, it is 21 and the move is allowed.
  if (static_cast<int32_t>(now - s_shop.repeatAt) >= 0) {
    const int32_t shelf = s_shop.selectedShelf, item = s_shop.selectedItem;
    bool moved = true;
    if (IsMenuUpPressed(kPad))
      CShopManager::MoveUp();
    else if (IsMenuDownPressed(kPad))
      CShopManager::MoveDown();
    else if (IsMenuRightPressed(kPad))
      CShopManager::MoveRight();
    else if (IsMenuLeftPressed(kPad))
      CShopManager::MoveLeft();
    else
      moved = false;
    // A move stopped at the end of a shelf still starts the 200 ms wait, but the camera is sent on
    // only if the selection really changed.
    if (moved) {
      s_shop.repeatAt = now + kRepeatMs;
      if (shelf != s_shop.selectedShelf || item != s_shop.selectedItem) FocusSelected(false);
    }
  }
  // Fetched after the move, so a buy press in the same frame is for the newly selected item.
  ShopItem* item = CShopManager::GetSelectedItem();
  // The zero is written into the item itself, ahead of the buy tests, so CanAfford, Purchase and
  // the price line all take it as free from then on.
  if (item && ModelIs(item->model, "PCHealth") &&
      svc::Gameplay().MiniObjectiveComplete(kMiniObjectiveHealth))
    item->price = 0;
  // Pressed stands first so that it runs even with no item or during a conversation; otherwise a
  // button held through a conversation would count as a new press at its end.
  if (Pressed(kBuyButton, &s_shop.buyHeld) && item && !svc::Story().ConversationRunning()) {
    // Stock is tested before room and room before money, so an item that fails several tests gets
    // the first one's answer. The flash shows which line is to blame: the price for stock and
    // room, the money for the last.
    if (item->stock == 0) {
      Converse(kShopNodeOutOfStock);
      CShopManager::Flash(kShopFlashPrice);
    } else if (CShopManager::GetPurchasableAmount() == 0) {
      Converse(kShopNodeInventoryFull);
      CShopManager::Flash(kShopFlashPrice);
    } else if (!CShopManager::CanAfford(item->price)) {
      Converse(kShopNodeCannotAfford);
      CShopManager::Flash(kShopFlashMoney);
    } else {
      // Nothing is paid or handed over here. Purchase does that, and repeats the same three tests
      // because things may have changed by then.
      Converse(kShopNodeBuy);
      svc::Audio().PlayFrontEndSound(kMenuSoundBuy);
    }
  }
  // Only the goodbye conversation starts here; the state stays at browsing until SetState or Leave
  // changes it.
  if (Pressed(kExitButton, &s_shop.exitHeld)) Converse(kShopNodeGoodbye);
}

// A name too long for its buffer is cut, so a node name keeps at most 23 characters and a tree
// name 47. Null becomes an empty name.
void CopyName(char* out, size_t size, const char* in) {
  std::snprintf(out, size, "%s", in ? in : "");
}

bool ModelIs(int32_t model, const char* name) {
  // The first test keeps an unset model of -1 from matching a lookup that itself gives a negative
  // index.
  return model >= 0 && model == CModelInfo::GetModelIndexByName(name);
}

int32_t TicketModel() { return CModelInfo::GetModelIndexByName("ticket"); }

// The item index stops at the ends of the shelf instead of wrapping: -1 becomes 0, and 4 on a
// shelf of three becomes 2. An empty shelf gets 0, for which GetSelectedItem returns null.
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
  // All limits are tested before anything is written, so a refused item leaves the shop as it was.
  if (shelf < 0 || shelf >= kShopShelves || s_shop.itemCount >= kShopItems ||
      s_shop.shelves[shelf].count >= kShopItemsPerShelf) {
    plat::Log("shop: item of model %d refused (shelf %d, %d items held)", model, shelf,
              int32_t(s_shop.itemCount));
    return false;
  }
  // The highest shelf used decides the count: a first item on shelf 2 makes three shelves, and the
  // two empty ones can still be selected.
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
  // The pointer stays good because the item array is fixed and entries are never moved. The item's
  // display is made by Start, so items have to be added before it.
  list.items[list.count++] = &item;
  return true;
}

void CShopManager::SetShopkeeperInfo(int32_t model, const CVector& position, float heading) {
  s_shop.keeperModel = model;
  s_shop.keeperPosition = position;
  s_shop.keeperHeading = heading;
}
int32_t CShopManager::ShopkeeperModel() { return s_shop.keeperModel; }
CVector CShopManager::ShopkeeperPosition() { return s_shop.keeperPosition; }
float CShopManager::ShopkeeperHeading() { return s_shop.keeperHeading; }
void CShopManager::SetPlayerPosition(const CVector& position, float heading) {
  s_shop.playerPosition = position;
  s_shop.playerHeading = heading;
}
// The camera settings are handed over on the first frame of browsing; a change made later waits
// for the next time browsing begins.
void CShopManager::SetCameraPosition(const CVector& position) { s_shop.cameraPosition = position; }
void CShopManager::SetCameraZoom(float percent) { s_shop.cameraZoom = percent; }
void CShopManager::SetCameraAngleOffset(float degrees) { s_shop.cameraAngle = degrees; }
float CShopManager::CameraZoom() { return s_shop.cameraZoom; }
float CShopManager::CameraAngleOffset() { return s_shop.cameraAngle; }
void CShopManager::SetPlayerInShop(bool on) { s_shop.playerInShop = on; }
bool CShopManager::PlayerInShop() { return s_shop.playerInShop; }

void CShopManager::SetConversationTree(const char* tree,
                                       const char* const (&nodes)[kShopNodeCount]) {
  CopyName(s_shop.tree, sizeof s_shop.tree, tree);
  for (int32_t i = 0; i < kShopNodeCount; ++i)
    CopyName(s_shop.nodes[i], sizeof s_shop.nodes[i], nodes[i]);
}
const char* CShopManager::ConversationTree() { return s_shop.tree; }
const char* CShopManager::NodeName(int32_t node) {
  return node >= 0 && node < kShopNodeCount ? s_shop.nodes[node] : "";
}

// Both arguments stand for the same clerk. Without a ped the reference is emptied too, so the pair
// is set or cleared as one.
void CShopManager::SetShopkeeper(CPed* ped, CEntity* entity) {
  s_shop.keeper.Set(ped ? entity : nullptr);
  s_shop.keeperPed = s_shop.keeper.Get() ? ped : nullptr;
}
CEntity* CShopManager::Shopkeeper() { return s_shop.keeper.Get(); }

// Opens the shop without starting to browse: the state stays off until SetState. Any currency
// other than tickets is taken as money.
void CShopManager::Start(int32_t currency) {
  s_shop.state = s_shop.previousState = kShopOff;
  s_shop.currency = currency == kShopTickets ? kShopTickets : kShopMoney;
  s_shop.selectedShelf = s_shop.selectedItem = 0;
  s_shop.moneyDisplayFlag = false;
  bool requested = false;
  // The |= calls MakeDisplayObject for each item even after one has asked for its model, and the
  // single load below then serves all the requests.
  for (int32_t i = 0; i < s_shop.itemCount; ++i) requested |= MakeDisplayObject(s_shop.items[i]);
  if (requested) CStreaming::LoadAllRequestedModels(false);
  s_shop.flashMode = kShopFlashNone;
  s_shop.buyHeld = s_shop.exitHeld = true;  // a button held from before counts once let go
  s_shop.active = true;
}

void CShopManager::End() {
  // Leave needs the clerk, the items and the script callbacks, so it has to run before they are
  // cleared below.
  if (s_shop.state == kShopBrowsing) Leave();
  SetShopkeeper(nullptr, nullptr);
  // The displays go before the item records, which hold the references needed to delete them.
  for (int32_t i = 0; i < s_shop.itemCount; ++i) DeleteDisplayObject(s_shop.items[i]);
  for (ShopShelf& shelf : s_shop.shelves) shelf = ShopShelf{};
  for (ShopItem& item : s_shop.items) item = ShopItem{};
  s_shop.selectedShelf = s_shop.selectedItem = 0;
  s_shop.shelfCount = 0;
  s_shop.itemCount = 0;
  s_shop.moneyDisplayFlag = false;
  svc::Script().ReleaseShopCallbacks();
  s_shop.active = false;
}

void CShopManager::Update() {
  if (!s_shop.active) return;
  StepFlash();
  TurnDisplays();
  switch (s_shop.state) {
    case kShopBrowsing:
      // The first frame of browsing only takes the player's control and the camera; buttons and
      // moves are read from the next frame on.
      if (s_shop.previousState != kShopBrowsing) {
        UserInputManager::SetShopControl(false);
        s_shop.moneyDisplayFlag = true;
        svc::Camera().TakeStoreCamera(s_shop.cameraPosition, s_shop.cameraZoom, s_shop.cameraAngle);
        FocusSelected(true);
      } else {
        Browse();
      }
      break;
    case kShopLeaving:
      Leave();
      break;
    case kShopQuestion:
      // No garage question is asked here: the answer is taken as "no".
      if (Pressed(kBuyButton, &s_shop.buyHeld) || Pressed(kExitButton, &s_shop.exitHeld))
        s_shop.state = kShopBrowsing;
      break;
    default:
      break;
  }
  // Stored after the switch, so a question answered above goes back to browsing without taking the
  // camera again, while Leave's off state makes the next browsing set everything up anew.
  s_shop.previousState = s_shop.state;
}

CEntity* CShopManager::DisplayObject(int32_t item) {
  return item >= 0 && item < s_shop.itemCount ? s_shop.items[item].display.Get() : nullptr;
}

// Undoes what the first browsing frame took and puts the displays and the clerk back in place. The
// shop stays active with its items, so browsing can begin again without a new Start.
void CShopManager::Leave() {
  s_shop.state = kShopOff;
  UserInputManager::SetShopControl(true);
  for (int32_t i = 0; i < s_shop.itemCount; ++i) {
    ShopItem& item = s_shop.items[i];
    item.turnAngle = StartAngle(item);
    if (CObject* o = DisplayOf(item)) o->SetHeading(item.turnAngle);
  }
  if (CEntity* keeper = s_shop.keeper.Get()) {
    keeper->SetPosition(s_shop.keeperPosition);
    keeper->SetHeading((s_shop.keeperHeading - 90.0f) * kPi / 180.0f);
  }
  s_shop.moneyDisplayFlag = false;
  svc::Camera().ReleaseStoreCamera();
  s_shop.selectedShelf = s_shop.selectedItem = 0;
  // The callback comes last, when control, camera and selection are already given back. It belongs
  // to no item, hence the -1 for the model.
  svc::Script().CallShopCallback(kShopStopShoppingCallback, -1);
}

bool CShopManager::IsActive() { return s_shop.active; }
int32_t CShopManager::GetState() { return s_shop.state; }
void CShopManager::SetState(int32_t state) { s_shop.state = state; }
int32_t CShopManager::GetCurrency() { return s_shop.currency; }
int32_t CShopManager::ShelfCount() { return s_shop.shelfCount; }
int32_t CShopManager::ItemCount() { return s_shop.itemCount; }
int32_t CShopManager::SelectedShelf() { return s_shop.selectedShelf; }
int32_t CShopManager::SelectedItem() { return s_shop.selectedItem; }

// Null covers an empty shop and an empty shelf as well as a bad index, so callers have to test it.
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
  // Shelves wrap round, unlike items: with three shelves, 2 goes to 0. The item index is kept as
  // far as the new shelf reaches.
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

// If the player's money cannot be read, the answer is no, even for a price of 0.
bool CShopManager::CanAfford(int32_t price) {
  if (s_shop.currency == kShopTickets) return TicketCount() >= price;
  int32_t money = 0;
  return svc::Peds().PlayerMoney(&money) && money >= price;
}

int32_t CShopManager::GetPurchasableAmount() {
  const ShopItem* item = GetSelectedItem();
  if (!item) return 0;
  // Clothing ignores both the quantity and what the player already owns.
  if (CModelInfo::ms_clothRange.Contains(item->model)) return 1;
  if (item->quantity < 0) return 0;
  int32_t owned = 0;
  if (CModelInfo::ms_weaponRange.Contains(item->model)) {
    if (const CWeaponInventory* inv = CWeaponInventory::PlayerInventory())
      owned = inv->GetAmmoCount(item->model);
  } else if (CPlayerItems::IsItemModel(item->model)) {
    owned = static_cast<int32_t>(CPlayerItems::GetCount(item->model));
  }
  // The smaller of the pack and the room left: a pack of 6 with a limit of 10 and 7 owned gives 3.
  // Owning more than the limit gives 0, not a negative amount.
  return std::min(item->quantity, std::max(0, svc::ActionTrees().MaxCarried(item->model) - owned));
}

bool CShopManager::Purchase() {
  ShopItem* item = GetSelectedItem();
  if (!item || item->stock == 0 || GetPurchasableAmount() == 0 || !CanAfford(item->price))
    return false;
  if (s_shop.currency == kShopTickets) {
    const int32_t ticket = TicketModel();
    // Without a ticket model TicketCount is 0, which still affords a price of 0, so the index is
    // tested before it is used.
    if (ticket < 0) return false;
    CPlayerItems::SetCount(ticket, static_cast<uint32_t>(TicketCount() - item->price));
    CStats::IncrementStat(kStatTicketsUsed, item->price);
    CStats::IncrementStat(kStatTicketPurchases, 1);
  } else {
    // A failed payment ends the purchase before any statistic or the stock has changed.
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
  // A negative stock is unlimited: it passes the test for 0 above and is not counted down here.
  if (item->stock > 0) --item->stock;
  ++s_shop.purchases;
  // Keeps the wallet line on screen, and also makes IsInStoreArea true in any area until the flag
  // is cleared.
  s_shop.moneyDisplayFlag = true;
  // What the purchase gives the player is the item's script callback's to decide.
  svc::Script().CallShopCallback(ItemIndex(item), item->model);
  return true;
}

const char* CShopManager::PriceLineKey() {
  const ShopItem* item = GetSelectedItem();
  if (!item) return nullptr;
  const bool tickets = s_shop.currency == kShopTickets;
  // Out of stock is told before a full inventory, and a price of 0 has its own wording in each
  // case.
  if (item->stock == 0)
    return item->price == 0 ? "STO_FREEOUTOFSTOCK" : tickets ? "STO_OUTOFSTOCKT" : "STO_OUTOFSTOCK";
  if (GetPurchasableAmount() > 0) return item->price == 0 ? "STO_FREE" : "STO_UNITPRICE";
  return item->price == 0 ? "STO_FREEINVENTORYFULL"
         : tickets        ? "STO_INVENTORYFULLT"
                          : "STO_INVENTORYFULL";
}

namespace {
// The store screen's layout on the 640 x 480 screen: the item's texts in a column at the lower
// left, clear of the radar, the price and money lines flashing red.
constexpr float kTextX = 170.0f;
constexpr float kNameY = 330.0f, kDescriptionY = 352.0f, kPriceY = 380.0f, kWalletY = 402.0f;
constexpr float kBuyHintY = 430.0f, kNavigateY = 450.0f;
constexpr float kPriceColumn = 240.0f;
constexpr ShopColour kTextColour{255.0f, 255.0f, 255.0f, 255.0f};
constexpr ShopColour kFlashColour{220.0f, 30.0f, 30.0f, 255.0f};
constexpr uint8_t kPanelColour[4] = {0, 0, 0, 160};
constexpr float kHalfWidth = 320.0f, kScreenHeight = 480.0f;

// `flashMode` names the flash this text answers to; it takes the flash colour only while that same
// flash runs, so a money flash leaves the price line white.
ShopScreenText Text(const char* key, float x, float y, int32_t flashMode = kShopFlashNone) {
  ShopScreenText t;
  t.key = key;
  t.x = x;
  t.y = y;
  t.colour = flashMode != kShopFlashNone && s_shop.flashMode == flashMode
                 ? CShopManager::FlashColour(kTextColour, kFlashColour)
                 : kTextColour;
  return t;
}

void AddArg(ShopScreenText& t, const char* key, float number) {
  // A text holds two arguments and a third is dropped. A null key means the plain number.
  if (t.argCount < 2) t.args[t.argCount++] = ShopTextArg{key, number};
}

// When it returns false, `out` has not been written.
bool WalletLine(float x, float y, bool force, bool tickets, ShopScreenText* out) {
  if (!force && !s_shop.moneyDisplayFlag) return false;
  int32_t money = 0;
  if (!tickets) svc::Peds().PlayerMoney(&money);
  *out = Text(tickets ? "STO_TICKETS" : "POCKET_MONEY_STR", x, y, kShopFlashMoney);
  AddArg(*out, nullptr, static_cast<float>(tickets ? CShopManager::TicketCount() : money));
  return true;
}

// The two texts of the unit price: the amount, and the price in the shop's currency.
void AddUnitPrice(ShopScreenText& t, int32_t amount, int32_t price) {
  // Each argument picks its own singular or plural: 6 units for 1 ticket give STO_UNITS with 6 and
  // STO_TICKET with 1.
  AddArg(t, amount == 1 ? "STO_UNIT" : "STO_UNITS", static_cast<float>(amount));
  const char* currency =
      s_shop.currency == kShopTickets ? (price == 1 ? "STO_TICKET" : "STO_TICKETS") : "STO_MONEY";
  AddArg(t, currency, static_cast<float>(price));
}
}  // namespace

bool CShopManager::PriceLine(float x, float y, ShopScreenText* out) {
  const ShopItem* item = GetSelectedItem();
  const char* key = PriceLineKey();
  if (!item || !key || !out) return false;
  *out = Text(key, x, y, kShopFlashPrice);
  // The arguments have to suit the key from PriceLineKey: none for a free item, amount and price
  // for one that can be bought, the price alone otherwise.
  if (item->price == 0) return true;
  if (item->stock != 0 && GetPurchasableAmount() > 0)
    AddUnitPrice(*out, GetPurchasableAmount(), item->price);
  else
    AddArg(*out, nullptr, static_cast<float>(item->price));
  return true;
}

// Writes up to six texts without checking the array's end, so kShopScreenTexts must grow with any
// line added here.
int32_t CShopManager::LayoutScreen(ShopScreenText (&out)[kShopScreenTexts]) {
  if (!s_shop.active || (s_shop.state != kShopBrowsing && s_shop.state != kShopQuestion)) return 0;
  const ShopItem* item = GetSelectedItem();
  if (!item) return 0;
  int32_t n = 0;
  const char* name = nullptr;
  const char* description = nullptr;
  svc::ActionTrees().StoreTexts(item->model, &name, &description);
  if (name && *name) out[n++] = Text(name, kTextX, kNameY);
  if (description && *description) out[n++] = Text(description, kTextX, kDescriptionY);
  // The line is written straight into the next slot, which counts as used only when the call
  // returns true.
  if (PriceLine(kTextX, kPriceY, &out[n])) ++n;
  if (WalletLine(kTextX, kWalletY, false, s_shop.currency == kShopTickets, &out[n])) ++n;
  // The same three tests as in Purchase, so the buy hint shows when a purchase would pass them.
  const bool buyable = item->stock != 0 && GetPurchasableAmount() > 0 && CanAfford(item->price);
  out[n++] = Text(buyable ? "STO_BUYEXIT" : "STO_EXIT", kTextX, kBuyHintY);
  out[n++] = Text("STO_NAVIGATE", kTextX, kNavigateY);
  return n;
}

void CShopManager::DrawScreenText(const ShopScreenText& text) {
  if (!text.key) return;
  HudService& hud = svc::Hud();
  // Keyed arguments are formatted first: formatting drops whatever was pushed before it.
  char formatted[2][128] = {};
  // If an argument cannot be formatted, its key is shown in its place.
  for (int32_t i = 0; i < text.argCount && i < 2; ++i) {
    const ShopTextArg& arg = text.args[i];
    if (!arg.key) continue;
    hud.PushTextParamFloat(arg.number);
    if (!hud.FormatText(arg.key, formatted[i], sizeof formatted[i]))
      std::snprintf(formatted[i], sizeof formatted[i], "%s", arg.key);
  }
  // The arguments are pushed in their own order right before the draw that uses them.
  for (int32_t i = 0; i < text.argCount && i < 2; ++i) {
    if (text.args[i].key)
      hud.PushTextParamText(formatted[i]);
    else
      hud.PushTextParamFloat(text.args[i].number);
  }
  // Clamped before the cast, since converting a float outside the byte's range is undefined.
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  hud.DrawText(text.key, text.x, text.y, byte(text.colour.r), byte(text.colour.g),
               byte(text.colour.b), byte(text.colour.a));
}

void CShopManager::Render() {
  ShopScreenText texts[kShopScreenTexts];
  const int32_t n = LayoutScreen(texts);
  for (int32_t i = 0; i < n; ++i) DrawScreenText(texts[i]);
}

void CShopManager::DrawMoney(float x, float y) {
  int32_t money = 0;
  svc::Peds().PlayerMoney(&money);
  ShopScreenText t = Text("STO_MONEY", x, y, kShopFlashMoney);
  AddArg(t, nullptr, static_cast<float>(money));
  DrawScreenText(t);
}

void CShopManager::DrawWalletLine(float x, float y, bool force, bool tickets) {
  ShopScreenText t;
  if (WalletLine(x, y, force, tickets, &t)) DrawScreenText(t);
}

void CShopManager::DrawPriceLine(const char* nameKey, int32_t price, bool purchased, float x,
                                 float y) {
  if (nameKey && *nameKey) DrawScreenText(Text(nameKey, x, y));
  // `purchased` wins over the price, and a price of 0 or less reads as free; the number is added
  // only for the STO_MONEY text.
  ShopScreenText t = Text(purchased   ? "STO_PURCHASED"
                          : price > 0 ? "STO_MONEY"
                                      : "STO_FREE",
                          x + kPriceColumn, y, kShopFlashPrice);
  if (!purchased && price > 0) AddArg(t, nullptr, static_cast<float>(price));
  DrawScreenText(t);
}

void CShopManager::DrawPanels(float panelWidth) {
  // The finite test comes first because clamping NaN would leave it NaN. The right panel is then 0
  // to 320 wide: 500 becomes 320, and 0 draws none.
  const float width = std::clamp(std::isfinite(panelWidth) ? panelWidth : 0.0f, 0.0f, kHalfWidth);
  svc::Render().DrawScreenPicture(0.0f, 0.0f, kHalfWidth, kScreenHeight, nullptr, kPanelColour);
  if (width > 0.0f)
    svc::Render().DrawScreenPicture(kHalfWidth, 0.0f, kHalfWidth + width, kScreenHeight, nullptr,
                                    kPanelColour);
}

// A section "Shop" and a node "Buy" give \Global\Shop\Buy; a null part is left empty but keeps its
// separator.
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

// A new flash replaces the running one and starts its time from zero, so repeated refusals restart
// the fade.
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
  // The cube holds the colour near normal at first and brings the change late: at 0.15 s, t is 0.5
  // and w 0.125, so green has gone only from 255 to about 227.
  const float w = t * t * t;
  auto mix = [w](float a, float b) { return a + (b - a) * w; };
  return ShopColour{mix(normal.r, flash.r), mix(normal.g, flash.g), mix(normal.b, flash.b),
                    mix(normal.a, flash.a)};
}

int32_t CShopManager::PurchaseCount() { return s_shop.purchases; }

// Only overwrites the record; it neither deletes display objects nor releases the camera, which
// End and Leave do.
void CShopManager::ResetState() { s_shop = Shop{}; }

uint64_t CShopManager::HashState(uint64_t h) {
  auto mixIn = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  // The casts through uint32_t stop a negative value from spreading its sign into the upper half,
  // which holds the other number.
  mixIn(uint64_t(uint32_t(s_shop.state)) | uint64_t(uint32_t(s_shop.purchases)) << 32);
  // The item count fills the low eight bits, so the active flag at bit 8 cannot overlap it.
  mixIn(uint64_t(s_shop.itemCount) | uint64_t(s_shop.active) << 8);
  for (int32_t i = 0; i < s_shop.itemCount; ++i)
    mixIn(uint64_t(uint32_t(s_shop.items[i].model)) | uint64_t(uint32_t(s_shop.items[i].stock))
                                                          << 32);
  return h;
}
