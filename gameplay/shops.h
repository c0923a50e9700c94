#pragma once
// The walk-in store: up to five shelves of goods, a cursor over them, the
// purchase with money or carnival tickets, the price line the store screen
// shows and the colour flash of the money and price lines. One global shop;
// main thread only.
#include <cstdint>
#include <string>
#include "app/core/vector.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPed;

constexpr int32_t kShopShelves = 5;
constexpr int32_t kShopItemsPerShelf = 20;
constexpr int32_t kShopItems = 30;

enum ShopState : int32_t {
  kShopOff = 0,
  kShopBrowsing = 1,
  kShopLeaving = 2,
  kShopQuestion = 3,
};

enum ShopCurrency : int32_t {
  kShopMoney = 0,
  kShopTickets = 1,
};

enum ShopFlashMode : int32_t {
  kShopFlashNone = 0,
  kShopFlashMoney = 1,
  kShopFlashPrice = 2,
};

struct ShopItem {
  bool used = false;
  int32_t model = -1;
  int32_t price = 0;     // 0: free
  int32_t stock = 0;     // 0: out of stock; below 0: never runs out
  int32_t quantity = 0;  // units a purchase gives; below 0: none can be bought
  CVector position;
  float heading = 0.0f;  // degrees
  float scale = 1.0f;
  float turnAngle = 0.0f;  // radians
  SafeEntityRef display;   // the turning model on the shelf, while the shop runs
};

// The conversation node slots, in order.
enum ShopNode : int32_t {
  kShopNodeGreeting = 0,
  kShopNodeGoodbye = 1,
  kShopNodeBuy = 2,
  kShopNodeCannotAfford = 3,
  kShopNodeInventoryFull = 4,
  kShopNodeOutOfStock = 5,
  kShopNodeCount = 6,
};

// The scripts' callback slots the shop calls through the script service: an
// item's purchase callback by its index, and the stop-shopping one.
constexpr int32_t kShopStopShoppingCallback = kShopItems;

struct ShopShelf {
  ShopItem* items[kShopItemsPerShelf] = {};
  int8_t count = 0;
};

// Three colour channels and alpha, 0..255 each.
struct ShopColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// One text of the store screen: its key, the arguments pushed before it, where it stands on
// the 640 x 480 screen and its colour. An argument with a key is that key formatted with the
// number first; without one it is the number itself.
struct ShopTextArg {
  const char* key = nullptr;
  float number = 0.0f;
};
struct ShopScreenText {
  const char* key = nullptr;
  ShopTextArg args[2];
  int32_t argCount = 0;
  float x = 0.0f, y = 0.0f;
  ShopColour colour;
};
constexpr int32_t kShopScreenTexts = 8;

class CShopManager {
 public:
  // False (with one log line) past five shelves, twenty items a shelf or
  // thirty in all.
  static bool AddItem(int32_t shelf, int32_t model, const CVector& position, float heading,
                      int32_t stock, int32_t price, int32_t quantity);
  // What the scripts set up before a visit: the clerk's model and spot, the
  // player's spot, the camera's eye, zoom and angle offset, the conversation.
  static void SetShopkeeperInfo(int32_t model, const CVector& position, float heading);
  static int32_t ShopkeeperModel();
  static CVector ShopkeeperPosition();
  static float ShopkeeperHeading();
  static void SetPlayerPosition(const CVector& position, float heading);
  static void SetCameraPosition(const CVector& position);
  static void SetCameraZoom(float percent);
  static void SetCameraAngleOffset(float degrees);
  static float CameraZoom();
  static float CameraAngleOffset();
  static void SetPlayerInShop(bool on);
  static bool PlayerInShop();
  // The tree name (47 characters kept) and the six node names (23 each), in
  // ShopNode order.
  static void SetConversationTree(const char* tree, const char* const (&nodes)[kShopNodeCount]);
  static const char* ConversationTree();
  static const char* NodeName(int32_t node);
  // The clerk the scripts made for this visit (the ped and the same ped as an
  // entity); null lets it go.
  static void SetShopkeeper(CPed* ped, CEntity* entity);
  static CEntity* Shopkeeper();
  // The state the shop keeps from Start to End; display objects are made
  // for every item with a model.
  static void Start(int32_t currency);
  static void End();
  // The frame's step while active: the browsing, leaving and question states.
  static void Update();
  static CEntity* DisplayObject(int32_t item);
  // Back to the game: controls, objects, clerk and camera as they were, the
  // stop-shopping callback called.
  static void Leave();
  static bool IsActive();
  static int32_t GetState();
  // The shop-state track writes it directly.
  static void SetState(int32_t state);
  static int32_t GetCurrency();
  static int32_t ShelfCount();
  static int32_t ItemCount();
  static int32_t SelectedShelf();
  static int32_t SelectedItem();
  // Null with no item under the cursor.
  static ShopItem* GetSelectedItem();
  // The pad's moves while browsing: up and down walk the shelf, right and
  // left the shelves (wrapping both ways).
  static void MoveUp();
  static void MoveDown();
  static void MoveRight();
  static void MoveLeft();
  static bool CanAfford(int32_t price);
  // The player's count of the item "ticket".
  static int32_t TicketCount();
  // Units one purchase of the selected item would give.
  static int32_t GetPurchasableAmount();
  // Buys the selected item with the shop's currency; false when nothing is
  // under the cursor, it is out of stock, none can be taken or the player
  // cannot pay.
  static bool Purchase();
  // The price line's text key for the selected item; null with none.
  static const char* PriceLineKey();
  // The price line with its arguments, at (x, y), flashing while the price flash runs.
  static bool PriceLine(float x, float y, ShopScreenText* out);
  // The selected item's texts while browsing or asking (name, description, price line, wallet
  // line, the button hints); their count, 0 otherwise.
  static int32_t LayoutScreen(ShopScreenText (&out)[kShopScreenTexts]);
  // The frame's store screen, from the 2D pass.
  static void Render();
  // The drawing the clothing, barber and tattoo stores and the HUD's money display share.
  static void DrawMoney(float x, float y);
  // Drawn only while the money display is shown, or when forced.
  static void DrawWalletLine(float x, float y, bool force, bool tickets);
  static void DrawPriceLine(const char* nameKey, int32_t price, bool purchased, float x, float y);
  static void DrawPanels(float panelWidth);
  static void DrawScreenText(const ShopScreenText& text);
  // A conversation node path: "\Global\" section "\" node.
  static std::string MakeDialogPath(const char* section, const char* node);
  static bool IsInStoreArea();
  static bool IsInArea50();
  // The money display's own store flag.
  static void SetMoneyDisplayFlag(bool on);
  static bool MoneyDisplayFlag();

  static void Flash(int32_t mode);
  static void StopFlash();
  static int32_t FlashMode();
  // The flash advances by one time step and ends after 0.3 s.
  static void StepFlash();
  static ShopColour FlashColour(const ShopColour& normal, const ShopColour& flash);

  // Purchases made since program start.
  static int32_t PurchaseCount();
  static void ResetState();
  static uint64_t HashState(uint64_t hash);
};
