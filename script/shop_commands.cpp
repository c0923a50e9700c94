// The walk-in shop's commands: the scripts set the shop up before a visit
// (clerk, player spot, camera, conversation, shelves), start and end it, and
// hold the callbacks the shop calls as items are bought and as the player
// stops shopping. A point argument is a point list's index; its first point
// gives the position and heading.
#include "script/shop_commands.h"

#include "gameplay/shops.h"
#include "peds/ped.h"
#include "script/lua_script.h"
#include "script/ped_create_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/ped_service.h"
#include "world/region/point_lists.h"
#include "world/streaming/streaming.h"

namespace {

constexpr int32_t kShopkeeperFaction = 10;

// The callbacks the scripts registered and the clerk's script handle, kept between commands. An
// item's slot number is its index in the shop; a handle of -1 means no clerk.
struct ShopCallbacks {
  CScriptCallbackRef items[kShopItems];
  CScriptCallbackRef stopShopping;
  int32_t keeperHandle = -1;
};
ShopCallbacks g_shop;

// Fails on an argument that is no number, an unknown list or a list with no points, and then
// leaves the outputs untouched, so callers must use them only on true. A null heading asks for the
// position alone.
bool FirstPoint(lua_State* L, int i, CVector* at, float* heading) {
  if (!LuaIsNumber(L, i)) return false;
  PointList* list = GetPointListByIndex(LuaGetInt(L, i));
  const Point* p = list ? list->GetFirstPoint() : nullptr;
  if (!p) return false;
  *at = p->position;
  if (heading) *heading = p->heading;
  return true;
}

// Runs as the argument pusher of LuaCallCallback; arg points at the caller's model number.
void PushModel(lua_State* L, void* arg) { LuaPushInt(L, *static_cast<int32_t*>(arg)); }

void ReleaseAll() {
  for (CScriptCallbackRef& c : g_shop.items) c.Release();
  g_shop.stopShopping.Release();
}

}  // namespace

// The stop-shopping slot is tested first because it is a special value, not an index into the
// items; its callback gets no arguments, an item's gets the model.
void CallScriptShopCallback(int32_t slot, int32_t model) {
  if (slot == kShopStopShoppingCallback) {
    if (g_shop.stopShopping.IsSet()) LuaCallCallback(&g_shop.stopShopping, nullptr, nullptr, 0);
    return;
  }
  if (slot < 0 || slot >= kShopItems || !g_shop.items[slot].IsSet()) return;
  LuaCallCallback(&g_shop.items[slot], PushModel, &model, 1);
}

void ReleaseScriptShopCallbacks() { ReleaseAll(); }

// Clears the pointers without calling Release, unlike ReleaseScriptShopCallbacks, so whatever they
// referred to is forgotten here, not given back.
void ResetShopCommandState() {
  for (CScriptCallbackRef& c : g_shop.items) c.callback = nullptr;
  g_shop.stopShopping.callback = nullptr;
  g_shop.keeperHandle = -1;
}

int ScriptCmd_ShopSetShopKeepInfo(lua_State* L) {
  CVector at;
  float heading = 0.0f;
  if (FirstPoint(L, 1, &at, &heading))
    CShopManager::SetShopkeeperInfo(LuaGetInt(L, 0), at, heading);
  return 0;
}

int ScriptCmd_ShopSetPlayerPos(lua_State* L) {
  CVector at;
  float heading = 0.0f;
  if (FirstPoint(L, 0, &at, &heading)) CShopManager::SetPlayerPosition(at, heading);
  return 0;
}

int ScriptCmd_ShopSetCameraPos(lua_State* L) {
  CVector at;
  if (FirstPoint(L, 0, &at, nullptr)) CShopManager::SetCameraPosition(at);
  return 0;
}

// The seventh string is read and not used.
int ScriptCmd_ShopSetConversationTree(lua_State* L) {
  const char* tree = LuaGetStringOrDefault(L, 0, "");
  // Indexes 1 to 5 fill the first nodes and index 7 the last; index 6 is passed over. A missing
  // string becomes an empty one.
  const char* const nodes[kShopNodeCount] = {
      LuaGetStringOrDefault(L, 1, ""), LuaGetStringOrDefault(L, 2, ""),
      LuaGetStringOrDefault(L, 3, ""), LuaGetStringOrDefault(L, 4, ""),
      LuaGetStringOrDefault(L, 5, ""), LuaGetStringOrDefault(L, 7, "")};
  CShopManager::SetConversationTree(tree, nodes);
  return 0;
}

int ScriptCmd_ShopAddItem(lua_State* L) {
  CVector at;
  float heading = 0.0f;
  if (!FirstPoint(L, 2, &at, &heading)) return 0;
  // Taken before AddItem, while the count still equals the index the new item will get: with 3
  // items present, the new one uses callback slot 3.
  const int32_t index = CShopManager::ItemCount();
  if (!CShopManager::AddItem(LuaGetInt(L, 0), LuaGetInt(L, 1), at, heading, LuaGetInt(L, 3),
                             LuaGetInt(L, 4), LuaGetIntOrDefault(L, 6, 1)))
    return 0;
  // A slot can still hold a callback from an earlier item, so it is released before the optional
  // new one is stored; without a new one the slot stays empty.
  g_shop.items[index].Release();
  LuaStoreCallbackIfPresent(L, 5, &g_shop.items[index]);
  return 0;
}

// The clerk is a civilian of the shopkeepers, at its spot turned to its heading less 90 degrees.
int ScriptCmd_ShopStart(lua_State* L) {
  const int32_t model = CShopManager::ShopkeeperModel();
  g_shop.keeperHandle = -1;
  if (model >= 0) {
    // The ped is created right below, so a model that is not in memory is requested and loaded at
    // once.
    if (!CStreaming::HasModelLoaded(model)) {
      CStreaming::RequestModel(model, 0);
      CStreaming::LoadAllRequestedModels(false);
    }
    const CVector at = CShopManager::ShopkeeperPosition();
    const int32_t handle =
        CreatePed(model, at.x, at.y, at.z, CShopManager::ShopkeeperHeading() - 90.0f, false);
    // The handle is kept only if it resolves to a ped; otherwise the shop still starts, but
    // without a clerk of its own.
    if (CPed* keeper = GetPedFromScriptHandle(handle, 2)) {
      keeper->facts.Faction = kShopkeeperFaction;
      CShopManager::SetShopkeeper(keeper, keeper);
      g_shop.keeperHandle = handle;
    }
  }
  CShopManager::Start(LuaGetIntOrDefault(L, 0, kShopMoney));
  return 0;
}

// The ped and its model index are looked up before the shop ends and the ped is deleted, since the
// model can't be read from a deleted ped. The model is made deletable last, once the clerk no
// longer uses it.
int ScriptCmd_ShopEnd(lua_State*) {
  const int32_t handle = g_shop.keeperHandle;
  CPed* keeper = handle >= 0 ? GetPedFromScriptHandle(handle, 2) : nullptr;
  const int32_t model = keeper ? keeper->modelIndex : -1;
  CShopManager::End();
  if (keeper) {
    svc::Peds().DeleteScriptPed(handle, 2);
    if (model >= 0) CStreaming::SetModelDeletable(model);
  }
  g_shop.keeperHandle = -1;
  return 0;
}

int ScriptCmd_ShopIsActive(lua_State* L) {
  LuaPushBool(L, CShopManager::IsActive());
  return 1;
}

// The old callback goes first, so calling this without a function simply removes it.
int ScriptCmd_ShopSetOnStopShoppingCB(lua_State* L) {
  g_shop.stopShopping.Release();
  LuaStoreCallbackIfPresent(L, 0, &g_shop.stopShopping);
  return 0;
}

int ScriptCmd_ShopGetClerkID(lua_State* L) {
  // The stored handle can outlive the ped, so it is resolved again on each call; the script gets 0
  // for no clerk, not -1.
  const bool alive = g_shop.keeperHandle >= 0 && GetPedFromScriptHandle(g_shop.keeperHandle, 2);
  LuaPushInt(L, alive ? g_shop.keeperHandle : 0);
  return 1;
}

int ScriptCmd_ShopSetIsPlayerInShop(lua_State* L) {
  CShopManager::SetPlayerInShop(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_ShopSetCameraZoomPercentage(lua_State* L) {
  float value = 0.0f;
  if (LuaGetFiniteFloat(L, 0, &value)) CShopManager::SetCameraZoom(value);
  return 0;
}

int ScriptCmd_ShopSetCameraAngleOffset(lua_State* L) {
  float value = 0.0f;
  if (LuaGetFiniteFloat(L, 0, &value)) CShopManager::SetCameraAngleOffset(value);
  return 0;
}
