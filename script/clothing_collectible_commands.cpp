// Names of pieces and outfits come as strings (hashed) or as the opaque
// name keys other commands hand out; a body slot outside 0..5 names none.
#include "script/clothing_collectible_commands.h"

#include "app/core/name_hash.h"
#include "gameplay/collectibles.h"
#include "peds/clothing_inventory.h"
#include "peds/clothing_manager.h"
#include "peds/player_model_builder.h"
#include "render/objects/txd_store.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "services/hud_service.h"

namespace {
// Lets scripts manage the player's wardrobe, the collectibles and the stock of the clothing,
// barber and tattoo screens. Small argument readers turn a name, slot, kind or price into a
// checked value or report failure, and a command whose required argument fails changes nothing.
// Wearing something needs the clothing catalogue, which is started for the call if it is not up.
// In the other direction, scripts register Lua functions in file-wide references, and the engine
// calls and releases them through the exported functions. Those references and one clothing backup
// are the state kept here.
constexpr int32_t kCollectedCallbackId = 0;
constexpr int32_t kCollectedValues = 6;
CScriptCallbackRef g_collected;
// The clothing, barber and tattoo screens' feedback callbacks.
CScriptCallbackRef g_storeFeedback[kStoreFeedbackCount];
CClothingBackup g_backup;

// Gives 0 for no name, which callers test for. A pointer argument is the key itself as made by
// PushKey, not an address, so it is converted back and never followed.
HashID KeyArg(lua_State* L, int i) {
  if (LuaIsPointer(L, i))
    return static_cast<HashID>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, i)));
  const char* name = LuaGetString(L, i);
  return name ? ComputeNameHash(name) : 0;
}

bool SlotArg(lua_State* L, int i, uint8_t* slot) {
  const int32_t s = LuaGetInt(L, i);
  // On failure `slot` is left untouched, so callers must test the result before using it.
  if (s < 0 || s >= kClothingSlotCount) return false;
  *slot = static_cast<uint8_t>(s);
  return true;
}

// The piece the (name, slot) arguments name; false for no slot or no name.
bool PieceArgs(lua_State* L, int name, int slot, COwnedClothing* piece) {
  // `name` and `slot` are argument positions, because commands order them differently: most pass 0
  // and 1, while ClothingSetPlayer passes 1 and 0.
  uint8_t s = 0;
  const HashID key = KeyArg(L, name);
  // The piece is initialised only once both parts are good, so after false it must not be used.
  if (!key || !SlotArg(L, slot, &s)) return false;
  piece->Init(key, s);
  return true;
}

CClothingInventory& Wardrobe() { return CClothingInventory::Get(); }

// Runs `fn` with the clothing catalogue up, starting it for the call when it
// was not running and shutting it down again after.
template <typename Fn>
void WithCatalogue(Fn fn) {
  // Remembered before starting, so that a catalogue someone else brought up, such as
  // ClothingOverlay, is not shut down under them.
  const bool running = GetClothingManager() != nullptr;
  if (!running) InitialiseClothing();
  fn();
  if (!running) ShutdownClothing();
}

int PushKey(lua_State* L, HashID key) {
  // The hash travels as a pointer value that the script can only hand back; KeyArg turns it into
  // the same key. Key 0 becomes a null pointer.
  LuaPushPointer(L, reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
  return 1;
}

int PushKeyAndTxd(lua_State* L, HashID key) {
  PushKey(L, key);
  // Key 0 skips the texture search and reports -1, so the script still gets two values.
  LuaPushInt(L, key ? CTxdStore::FindSlotByHash(key, -1) : -1);
  return 2;
}

// A collectible kind of the kind table; -1 for none.
int32_t KindArg(lua_State* L, int i) {
  const int32_t kind = LuaGetInt(L, i);
  return kind >= 0 && kind < kCollectibleKinds ? kind : -1;
}

// Carries the const array through the callback's plain `void*` without casting the const away.
struct CollectedValues {
  const int32_t* values;
};
void PushCollected(lua_State* L, void* arg) {
  const auto* v = static_cast<const CollectedValues*>(arg);
  for (int i = 0; i < kCollectedValues; ++i) LuaPushInt(L, v->values[i]);
}
}  // namespace

void CallScriptCollectedCallback(int32_t callback, const int32_t* values) {
  // `values` must point to at least six ints, as PushCollected reads that many. Another callback
  // id, a null array or no registered function makes the call do nothing.
  if (callback != kCollectedCallbackId || !values || !g_collected.IsSet()) return;
  CollectedValues v{values};
  LuaCallCallback(&g_collected, PushCollected, &v, kCollectedValues);
}

void ReleaseScriptCollectedCallback(int32_t callback) {
  if (callback == kCollectedCallbackId) g_collected.Release();
}

struct StoreFeedback {
  int32_t event, value;
};
void PushStoreFeedback(lua_State* L, void* arg) {
  const auto* f = static_cast<const StoreFeedback*>(arg);
  LuaPushInt(L, f->event);
  LuaPushInt(L, f->value);
}

void CallScriptStoreFeedback(int32_t store, int32_t event, int32_t value) {
  // The range is tested before the array is indexed, so an unknown store is ignored just like one
  // with no function registered.
  if (store < 0 || store >= kStoreFeedbackCount || !g_storeFeedback[store].IsSet()) return;
  StoreFeedback f{event, value};
  LuaCallCallback(&g_storeFeedback[store], PushStoreFeedback, &f, 2);
}

void ReleaseScriptStoreFeedback(int32_t store) {
  if (store >= 0 && store < kStoreFeedbackCount) g_storeFeedback[store].Release();
}

void ResetClothingCollectibleCommandState() {
  // The callbacks are only forgotten here and not released; a reference that has to be given back
  // to Lua must go through the Release functions before this.
  g_collected.callback = nullptr;
  for (CScriptCallbackRef& f : g_storeFeedback) f.callback = nullptr;
  g_backup = CClothingBackup{};
}

// --- Owned and worn pieces ------------------------------------------------------------

int ScriptCmd_ClothingGivePlayer(lua_State* L) {
  COwnedClothing piece;
  // Without a third argument the flag passed to GivePiece is true.
  if (PieceArgs(L, 0, 1, &piece)) Wardrobe().GivePiece(piece, LuaGetBoolOrDefault(L, 2, true));
  return 0;
}

int ScriptCmd_ClothingRemovePlayer(lua_State* L) {
  COwnedClothing piece;
  if (PieceArgs(L, 0, 1, &piece)) Wardrobe().RemovePiece(piece);
  return 0;
}

int ScriptCmd_ClothingPlayerOwns(lua_State* L) {
  COwnedClothing piece;
  // A bad name or slot reads as not owned, because the `&&` stops before the uninitialised piece
  // is looked up.
  LuaPushBool(L, PieceArgs(L, 0, 1, &piece) && Wardrobe().OwnsPiece(piece) ? 1 : 0);
  return 1;
}

int ScriptCmd_ClothingSetPlayer(lua_State* L) {
  COwnedClothing piece;
  // The slot comes first and the name second here, the reverse of the give, remove and owns
  // commands.
  if (!PieceArgs(L, 1, 0, &piece)) return 0;
  WithCatalogue([&] { Wardrobe().WearPiece(piece); });
  return 0;
}

int ScriptCmd_ClothingSetPlayersHair(lua_State* L) {
  const HashID key = KeyArg(L, 0);
  if (key) WithCatalogue([&] { Wardrobe().SetHair(key); });
  return 0;
}

int ScriptCmd_ClothingGetPlayer(lua_State* L) {
  uint8_t slot = 0;
  // `worn` is indexed only after the slot has passed its check; a bad slot gives key 0, which the
  // script sees as a null key and -1.
  return PushKeyAndTxd(L, SlotArg(L, 0, &slot) ? Wardrobe().worn[slot].nameKey : 0);
}

int ScriptCmd_ClothingGetPlayersHair(lua_State* L) {
  return PushKeyAndTxd(L, Wardrobe().hair.nameKey);
}

// --- Outfits -----------------------------------------------------------------------------

int ScriptCmd_ClothingSetPlayerOutfit(lua_State* L) {
  const HashID key = KeyArg(L, 0);
  // The outfit is looked up before the catalogue is involved, so an unknown name does not start
  // and stop it for nothing.
  if (key && Wardrobe().FindOutfit(key))
    WithCatalogue([&] { Wardrobe().WearOutfit(key, LuaGetBoolOrDefault(L, 1, false)); });
  return 0;
}

int ScriptCmd_ClothingGetPlayerOutfit(lua_State* L) {
  // A null key tells the script that the worn pieces make up no outfit.
  return PushKey(L, Wardrobe().IsWearingAnyOutfit() ? Wardrobe().CurrentOutfitKey() : 0);
}

int ScriptCmd_ClothingIsWearingOutfit(lua_State* L) {
  const HashID key = KeyArg(L, 0);
  LuaPushBool(L, key && Wardrobe().IsWearingOutfit(key) ? 1 : 0);
  return 1;
}

int ScriptCmd_ClothingIsWearingAnyOutfit(lua_State* L) {
  LuaPushBool(L, Wardrobe().IsWearingAnyOutfit() ? 1 : 0);
  return 1;
}

int ScriptCmd_ClothingDefineOutfit(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  if (!name) return 0;
  const char* pieces[kClothingSlotCount];
  // Pieces are arguments 2 to 7, one for each slot from 0 to 5, so slot 3 is argument 5. A missing
  // one becomes an empty string, leaving no null in the array.
  for (int i = 0; i < kClothingSlotCount; ++i) pieces[i] = LuaGetStringOrDefault(L, 2 + i, "");
  LuaGetBool(L, 8);
  Wardrobe().DefineOutfit(name, KeyArg(L, 1), pieces, LuaGetBool(L, 9));
  return 0;
}

int ScriptCmd_ClothingGivePlayerOutfit(lua_State* L) {
  const HashID key = KeyArg(L, 0);
  if (key)
    Wardrobe().GiveOutfit(key, LuaGetBoolOrDefault(L, 1, true), LuaGetBoolOrDefault(L, 2, false));
  return 0;
}

// --- Locks and the backup ---------------------------------------------------------------

int ScriptCmd_ClothingLock(lua_State* L) {
  const char* word = LuaGetString(L, 0);
  if (word) Wardrobe().SetLock(word, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_ClothingStoreLock(lua_State* L) {
  const char* word = LuaGetString(L, 0);
  if (word) Wardrobe().SetStoreLock(word, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_ClothingExitButton(lua_State* L) {
  Wardrobe().SetExitButton(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_ClothingBackup(lua_State*) {
  // There is one backup, so a second call overwrites the first.
  Wardrobe().Backup(g_backup);
  return 0;
}

int ScriptCmd_ClothingRestore(lua_State*) {
  // With no backup made since the last reset, this hands over a default-constructed one.
  Wardrobe().Restore(g_backup);
  return 0;
}

int ScriptCmd_ClothingOverlay(lua_State* L) {
  // While the overlay holds the catalogue up, the wear commands find it running and leave it so.
  if (LuaGetBool(L, 0))
    InitialiseClothing();
  else
    ShutdownClothing();
  return 0;
}

// The rebuild is asked for; the frame's clothing step makes it while the
// catalogue is up.
int ScriptCmd_ClothingBuildPlayer(lua_State*) {
  BuildPlayerModelNow();
  return 0;
}

// --- Collectibles -----------------------------------------------------------------------

int ScriptCmd_CollectiblesSetTypeAvailable(lua_State* L) {
  const int32_t kind = KindArg(L, 0);
  if (kind >= 0) CCollectiblesMgr::SetTypeAvailable(kind, LuaGetBoolOrDefault(L, 1, true));
  return 0;
}

int ScriptCmd_CollectiblesOnCollectedCallback(lua_State* L) {
  if (!LuaIsFunction(L, 0)) return 0;
  // The manager is given just the id, and only after the function is stored, so it is not told to
  // call an empty reference. An argument that is not a function leaves the earlier callback in
  // place.
  if (LuaStoreCallback(L, 0, &g_collected))
    CCollectiblesMgr::SetCollectedCallback(kCollectedCallbackId);
  return 0;
}

int ScriptCmd_CollectiblesSetAllAsCollected(lua_State* L) {
  const int32_t kind = KindArg(L, 0);
  if (kind >= 0) CCollectiblesMgr::SetAllOfTypeCollected(kind, LuaGetBoolOrDefault(L, 1, true));
  return 0;
}

int ScriptCmd_CollectiblesGetNumCollectable(lua_State* L) {
  const int32_t kind = KindArg(L, 0);
  // Cut to a signed 16-bit number before the push: totals up to 32767 come through unchanged. An
  // unknown kind gives 0.
  LuaPushInt(L, kind >= 0 ? static_cast<int16_t>(CCollectiblesMgr::GetTotalOfType(kind)) : 0);
  return 1;
}

int ScriptCmd_CollectiblesGetNumCollected(lua_State* L) {
  const int32_t kind = KindArg(L, 0);
  LuaPushInt(L, kind >= 0 ? static_cast<int16_t>(CCollectiblesMgr::CountCollectedOfType(kind)) : 0);
  return 1;
}

int ScriptCmd_CollectibleOnMapEnable(lua_State* L) {
  const int32_t kind = KindArg(L, 0);
  // The second argument has no default of true here, unlike in the availability and collected
  // setters.
  if (kind >= 0) CCollectiblesMgr::SetMapEnabled(kind, LuaGetBool(L, 1));
  return 0;
}

// --- The store screens ------------------------------------------------------------------

namespace {
// A price the screens can show and charge: whole, not negative.
bool PriceArg(lua_State* L, int i, int32_t* price) {
  float p = 0.0f;
  // The range is tested before the cast, because converting a float too large for an int is
  // undefined; 1e9 still fits. The cast drops the fraction, so 19.99 is charged as 19, while -0.5
  // is refused and not rounded to 0.
  if (!LuaGetFiniteFloat(L, i, &p) || p < 0.0f || p > 1e9f) return false;
  *price = static_cast<int32_t>(p);
  return true;
}

// A group, or one of the tattoo screen's numbers: a finite number within the int range.
bool NumberArg(lua_State* L, int i, int32_t* out) {
  float v = 0.0f;
  // Two thousand million either way lies inside the 32-bit range, so the cast is defined. It cuts
  // towards zero: -3.7 becomes -3.
  if (!LuaGetFiniteFloat(L, i, &v) || v < -2.0e9f || v > 2.0e9f) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

void StoreCallback(lua_State* L, int32_t store) {
  // Anything but a function is ignored and the store keeps its earlier callback. `store` is not
  // checked, so callers must pass one of the kStore constants.
  if (LuaIsFunction(L, 0)) LuaStoreCallback(L, 0, &g_storeFeedback[store]);
}
}  // namespace

int ScriptCmd_ClothingStoreAdd(lua_State* L) {
  uint8_t slot = 0;
  int32_t price = 0;
  const HashID item = KeyArg(L, 1);
  // The number test comes first so that a missing slot is refused, whatever int SlotArg would have
  // read from it. All the checks run before the screen is touched, so no half-filled item is
  // added.
  if (!LuaIsNumber(L, 0) || !SlotArg(L, 0, &slot) || !item || !PriceArg(L, 2, &price)) {
    plat::Log("ClothingStoreAdd: no slot, item or price; nothing added");
    return 0;
  }
  svc::Hud().AddClothingStoreItem(slot, item, price);
  return 0;
}

int ScriptCmd_BarberShopAdd(lua_State* L) {
  int32_t group = 0, price = 0;
  const HashID hair = KeyArg(L, 1);
  // The group only has to be a number in range; whether such a group exists is not checked here.
  if (!NumberArg(L, 0, &group) || !hair || !PriceArg(L, 2, &price)) {
    plat::Log("BarberShopAdd: no group, hair or price; nothing added");
    return 0;
  }
  svc::Hud().AddBarberShopItem(group, hair, price);
  return 0;
}

int ScriptCmd_BarberShopSetGroupName(lua_State* L) {
  int32_t group = 0;
  const HashID name = KeyArg(L, 1);
  if (NumberArg(L, 0, &group) && name) svc::Hud().SetBarberShopGroupName(group, name);
  return 0;
}

int ScriptCmd_TattooStoreAdd(lua_State* L) {
  int32_t v[4];
  // Maps the four numbers to their arguments, stepping over argument 2, which is the name: v[2]
  // comes from argument 3 and v[3] from argument 4.
  const int at[4] = {0, 1, 3, 4};
  bool ok = KeyArg(L, 2) != 0;
  // Stops at the first bad argument. The rest of `v` is then unset, which is why the failure
  // return below must come before any use of it.
  for (int i = 0; i < 4 && ok; ++i) ok = NumberArg(L, at[i], &v[i]);
  if (!ok) {
    plat::Log("TattooStoreAdd: a number or the name is missing; nothing added");
    return 0;
  }
  svc::Hud().AddTattooStoreItem(v[0], v[1], KeyArg(L, 2), v[2], v[3]);
  return 0;
}

int ScriptCmd_ClothingStoreRegisterFeedbackCallback(lua_State* L) {
  StoreCallback(L, kStoreClothing);
  return 0;
}

int ScriptCmd_BarberStoreRegisterFeedbackCallback(lua_State* L) {
  StoreCallback(L, kStoreBarber);
  return 0;
}

int ScriptCmd_TattooStoreRegisterFeedbackCallback(lua_State* L) {
  StoreCallback(L, kStoreTattoo);
  return 0;
}
