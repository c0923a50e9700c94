/*
 * Keeps the script callbacks registered for game events and calls them when the game reports one.
 * Callbacks live in g_global, indexed by list and event number, and in g_tables, whose records
 * pair a key with a row of event slots. The registration commands fill both, keyed ones through
 * StoreKeyed. The ScriptEvent functions pack arguments into an EventArgs and reach CallSlot
 * through CallGlobal or CallKeyed. A callback points back at the slot that holds it, so records
 * may move only through MoveRecord and a table is resized only while empty.
 */
#include "script/script_events.h"

#include <cstdint>
#include <vector>

#include "platform/log.h"
#include "script/script_binding.h"
#include "script/script_mgr.h"
#include "services/ped_service.h"
#include "services/world_service.h"
#include "world/region/triggers.h"

namespace {
constexpr int kMaxSlots = 8;

// Keys are compared by address and not read through. Each record has room for eight slots, though
// its table may use fewer.
struct EventRecord {
  const void* key = nullptr;
  CScriptCallbackRef slots[kMaxSlots];
};

// Moves a record's slots, re-pointing the callbacks at their new home.
void MoveRecord(EventRecord& dst, EventRecord& src) {
  dst.key = src.key;
  for (int s = 0; s < kMaxSlots; ++s) {
    // The old contents of dst are overwritten without a release, so they must already have been
    // released or moved away, as RemoveAt does.
    dst.slots[s].callback = src.slots[s].IsSet() ? src.slots[s].callback : nullptr;
    if (dst.slots[s].callback) dst.slots[s].callback->owner = &dst.slots[s];
    // Cleared rather than released, because the callback now belongs to dst.
    src.slots[s].callback = nullptr;
  }
  src.key = nullptr;
}

struct KeyedTable {
  // Event numbers from this one up are refused by both StoreKeyed and CallKeyed.
  int slotCount;
  std::vector<EventRecord> records;  // capacity fixed between sizings
  // Records 0 to count - 1 are in use, packed without gaps.
  int count = 0;
  // The id of the script that sized the table through SizeTable, or -1. When that script's
  // handlers are removed, the whole table is emptied.
  int32_t owner = -1;

  explicit KeyedTable(int slots) : slotCount(slots), records(kEventTableBaseRecords) {}

  // The index holds only until the next RemoveAt, which shifts later records down.
  int Find(const void* key) const {
    for (int i = 0; i < count; ++i)
      if (records[i].key == key) return i;
    return -1;
  }
  int FindOrAdd(const void* key) {
    int at = Find(key);
    if (at >= 0) return at;
    // The vector is not grown here, since that would move slots that live callbacks point to. A
    // table that was not sized refuses its eleventh key.
    if (count >= static_cast<int>(records.size())) {
      plat::Log("script events: table full at %d records; handler not stored", count);
      return -1;
    }
    records[count].key = key;
    return count++;
  }
  bool Empty(int i) const {
    for (int s = 0; s < slotCount; ++s)
      if (records[i].slots[s].IsSet()) return false;
    return true;
  }
  // Releases record i, then closes the gap. With keys A, B, C, RemoveAt(0) releases A's callbacks,
  // moves B to 0 and C to 1 and leaves count at 2. Releasing must come first, because the first
  // move overwrites record i.
  void RemoveAt(int i) {
    for (int s = 0; s < kMaxSlots; ++s) records[i].slots[s].Release();
    for (int j = i; j + 1 < count; ++j) MoveRecord(records[j], records[j + 1]);
    --count;
    records[count].key = nullptr;
  }
  void DropAll() {
    while (count > 0) RemoveAt(count - 1);
  }
  void Resize(int n) {
    // Only an empty table is resized, so no live slot moves with it.
    if (count != 0) return;
    // Ten records are the minimum: n = 4 gives 10, and n = 25 gives 10 + 15 = 25.
    records = std::vector<EventRecord>(
        static_cast<size_t>(kEventTableBaseRecords + (n > 10 ? n - 10 : 0)));
  }
};

CScriptCallbackRef g_global[2][kGlobalEventCount];
// In the order of ScriptEventTable: hash, ped, prop and the two trigger tables. The slot counts
// cover the highest event numbers dispatched below, which are 7, 0, 3 and 5.
KeyedTable g_tables[5] = {KeyedTable(8), KeyedTable(1), KeyedTable(4), KeyedTable(6),
                          KeyedTable(6)};

// An event can carry one string at most, because `text` is a single field beside the values.
struct EventArgs {
  enum Kind { kInt, kKey, kString } kinds[4];
  intptr_t values[4];
  const char* text = nullptr;
  int count = 0;
};
// Has to push just `count` values, the number CallSlot also gives to LuaCallCallback.
void PushEventArgs(lua_State* L, void* p) {
  const auto* a = static_cast<const EventArgs*>(p);
  for (int i = 0; i < a->count; ++i) {
    switch (a->kinds[i]) {
      case EventArgs::kInt:
        LuaPushInt(L, static_cast<int32_t>(a->values[i]));
        break;
      case EventArgs::kKey:
        // Light userdata compares by address in Lua, so a script can match this key against one it
        // holds, and RegisterHashEventHandler reads its key as a pointer too.
        lua_pushlightuserdata(L, reinterpret_cast<void*>(a->values[i]));
        break;
      case EventArgs::kString:
        LuaPushString(L, a->text);
        break;
    }
  }
}
EventArgs IntArgs(int32_t a, int32_t b) {
  EventArgs e;
  e.kinds[0] = e.kinds[1] = EventArgs::kInt;
  e.values[0] = a;
  e.values[1] = b;
  e.count = 2;
  return e;
}
EventArgs KeyIntArgs(uint32_t key, int32_t b) {
  EventArgs e = IntArgs(0, b);
  e.kinds[0] = EventArgs::kKey;
  e.values[0] = static_cast<intptr_t>(key);
  return e;
}

// Calls one slot; a callback whose script has gone is cleared.
bool CallSlot(CScriptCallbackRef& slot, EventArgs args) {
  if (!slot.IsSet()) return false;
  if (!CScriptMgr::FindScriptById(slot.GetScriptId())) {
    slot.Release();
    return false;
  }
  return LuaCallCallback(&slot, PushEventArgs, &args, args.count);
}

bool CallGlobal(int list, int event, const EventArgs& args) {
  return CallSlot(g_global[list][event], args);
}

bool CallKeyed(int table, const void* key, int event, const EventArgs& args) {
  KeyedTable& t = g_tables[table];
  if (!key || event >= t.slotCount) return false;
  const int at = t.Find(key);
  if (at < 0) return false;
  const bool ran = CallSlot(t.records[at].slots[event], args);
  // The callback may have changed the table; look the record up again.
  const int again = t.Find(key);
  // The record can be empty now because the callback cleared its own handler or because CallSlot
  // released one whose script is gone. Removing it frees room for another key.
  if (again >= 0 && t.Empty(again)) t.RemoveAt(again);
  return ran;
}

// Widened without sign, so the pointer equals the light userdata made from the same key in
// KeyIntArgs. Key 0 becomes null, which CallKeyed refuses.
const void* KeyOf(uint32_t v) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(v)); }
}  // namespace

bool ScriptEventPedEnteredTrigger(int32_t triggerIndex, void* trigger, int32_t pedHandle,
                                  bool isPlayer) {
  const EventArgs args = IntArgs(triggerIndex, pedHandle);
  // The player and other peds have separate event numbers: global 4 or 2 here, and slot 1 or 0 in
  // the trigger tables.
  bool ran = CallGlobal(0, isPlayer ? 4 : 2, args);
  // |= does not short-circuit, so the remaining tables are still called after an earlier handler
  // has run.
  ran |= CallKeyed(kEventTrigger0, trigger, isPlayer ? 1 : 0, args);
  ran |= CallKeyed(kEventTrigger1, trigger, isPlayer ? 1 : 0, args);
  return ran;
}
bool ScriptEventPedInTrigger(int32_t triggerIndex, void* trigger, int32_t pedHandle) {
  const EventArgs args = IntArgs(triggerIndex, pedHandle);
  // Slot 5 serves the player and other peds alike, and no global event goes with it.
  bool ran = CallKeyed(kEventTrigger0, trigger, 5, args);
  ran |= CallKeyed(kEventTrigger1, trigger, 5, args);
  return ran;
}
bool ScriptEventPedLeftTrigger(int32_t triggerIndex, void* trigger, int32_t pedHandle,
                               bool isPlayer) {
  const EventArgs args = IntArgs(triggerIndex, pedHandle);
  // Leaving mirrors entering: global 5 for the player or 3 for others, then trigger slot 4 or 3.
  bool ran = CallGlobal(0, isPlayer ? 5 : 3, args);
  ran |= CallKeyed(kEventTrigger0, trigger, isPlayer ? 4 : 3, args);
  ran |= CallKeyed(kEventTrigger1, trigger, isPlayer ? 4 : 3, args);
  return ran;
}
bool ScriptEventProjectileInTrigger(int32_t triggerIndex, void* trigger, int32_t modelIndex) {
  // The second argument is the projectile's model index, where the ped events pass a ped handle.
  const EventArgs args = IntArgs(triggerIndex, modelIndex);
  bool ran = CallKeyed(kEventTrigger0, trigger, 2, args);
  ran |= CallKeyed(kEventTrigger1, trigger, 2, args);
  return ran;
}
bool ScriptEventPedDamaged(void* ped, int32_t pedHandle, int32_t sourceHandle) {
  const EventArgs args = IntArgs(pedHandle, sourceHandle);
  // Both global lists can hold a handler for this event, so one hit may run up to three callbacks.
  bool ran = CallGlobal(0, 7, args);
  ran |= CallGlobal(1, 7, args);
  ran |= CallKeyed(kEventPed, ped, 0, args);
  return ran;
}
bool ScriptEventSpeech(int32_t speakerHandle, const char* speechEventName, int32_t number,
                       int32_t extra) {
  EventArgs args;
  args.kinds[0] = EventArgs::kInt;
  args.values[0] = speakerHandle;
  args.kinds[1] = EventArgs::kString;
  // Only the pointer is kept, so the name must stay valid until both calls return. values[1] stays
  // unset, as PushEventArgs reads `text` for a string.
  args.text = speechEventName;
  args.kinds[2] = EventArgs::kInt;
  args.values[2] = number;
  args.kinds[3] = EventArgs::kInt;
  args.values[3] = extra;
  args.count = 4;
  bool ran = CallGlobal(0, 8, args);
  ran |= CallGlobal(1, 8, args);
  return ran;
}

namespace {
bool PropEvent(void* prop, uint32_t nameKey, uint32_t triggerKey, int32_t triggerIndex,
               int hashEvent, int propEvent) {
  // The script is given the trigger's key when there is one, but the hash table is searched by the
  // prop's own name. So a handler registered for a name can receive a different key as its first
  // argument.
  const EventArgs args = KeyIntArgs(triggerKey ? triggerKey : nameKey, triggerIndex);
  bool ran = CallKeyed(kEventHash, KeyOf(nameKey), hashEvent, args);
  // Prop events go only to props that have a trigger.
  if (propEvent >= 0 && triggerKey) ran |= CallKeyed(kEventProp, prop, propEvent, args);
  return ran;
}
}  // namespace

bool ScriptEventPropCreated(void* prop, uint32_t nameKey, uint32_t triggerKey,
                            int32_t triggerIndex) {
  // -1 means creation has no slot in the prop table; only handlers registered by name hear of it.
  return PropEvent(prop, nameKey, triggerKey, triggerIndex, 2, -1);
}
bool ScriptEventPropBroken(void* prop, uint32_t nameKey, uint32_t triggerKey,
                           int32_t triggerIndex) {
  return PropEvent(prop, nameKey, triggerKey, triggerIndex, 4, 0);
}
bool ScriptEventPropUsed(void* prop, uint32_t nameKey, uint32_t triggerKey, int32_t triggerIndex) {
  return PropEvent(prop, nameKey, triggerKey, triggerIndex, 5, 1);
}
bool ScriptEventDoorOpened(void* prop, uint32_t nameKey, uint32_t triggerKey,
                           int32_t triggerIndex) {
  // One event has two numbers: slot 6 of the hash table and slot 2 of the prop table.
  return PropEvent(prop, nameKey, triggerKey, triggerIndex, 6, 2);
}
bool ScriptEventDoorClosed(void* prop, uint32_t nameKey, uint32_t triggerKey,
                           int32_t triggerIndex) {
  return PropEvent(prop, nameKey, triggerKey, triggerIndex, 7, 3);
}
bool ScriptEventObjectFromDummy(uint32_t nameKey, int32_t objectHandle) {
  const EventArgs args = KeyIntArgs(nameKey, objectHandle);
  bool ran = CallKeyed(kEventHash, KeyOf(nameKey), 0, args);
  ran |= CallGlobal(0, 0, args);
  return ran;
}
bool ScriptEventObjectDestroyed(uint32_t nameKey, int32_t objectHandle) {
  const EventArgs args = KeyIntArgs(nameKey, objectHandle);
  // The global handler runs before the keyed one, the reverse of ScriptEventObjectFromDummy.
  bool ran = CallGlobal(0, 1, args);
  ran |= CallKeyed(kEventHash, KeyOf(nameKey), 3, args);
  return ran;
}
bool ScriptEventWalkableMesh(uint32_t modelKey) {
  EventArgs args = IntArgs(static_cast<int32_t>(modelKey), 0);
  // IntArgs fills two values, so the count is cut to leave the key alone. It goes as a signed
  // integer, not light userdata: 0xFFFFFFFF arrives as -1.
  args.count = 1;
  return CallGlobal(0, 6, args);
}

void RemoveScriptEventHandlers(int32_t scriptId) {
  for (auto& list : g_global)
    for (CScriptCallbackRef& slot : list)
      if (slot.IsSet() && slot.GetScriptId() == scriptId) slot.Release();
  for (KeyedTable& t : g_tables) {
    // A table goes with the script that sized it, including handlers other scripts put there. Its
    // capacity stays.
    if (t.owner == scriptId) {
      t.DropAll();
      t.owner = -1;
      continue;
    }
    // Runs backwards because RemoveAt shifts later records down: going forwards, removing record 1
    // would skip the one that moves into its place.
    for (int i = t.count - 1; i >= 0; --i) {
      for (int s = 0; s < t.slotCount; ++s) {
        CScriptCallbackRef& slot = t.records[i].slots[s];
        if (slot.IsSet() && slot.GetScriptId() == scriptId) slot.Release();
      }
      if (t.Empty(i)) t.RemoveAt(i);
    }
  }
}

// To be called before the prop's memory is reused: keys are addresses, so a new prop at the same
// address would inherit these handlers.
void RemovePropEventHandlers(void* prop) {
  KeyedTable& t = g_tables[kEventProp];
  const int at = t.Find(prop);
  if (prop && at >= 0) t.RemoveAt(at);
}
void ForEachHandledTrigger(void (*visit)(const void* trigger, void* context), void* context) {
  const KeyedTable& first = g_tables[kEventTrigger0];
  const KeyedTable& second = g_tables[kEventTrigger1];
  // A visit may run handlers that change the tables: each step reads them afresh.
  for (int i = 0; i < first.count; ++i)
    if (first.records[i].key) visit(first.records[i].key, context);
  // A trigger with handlers in both tables was visited by the first loop, so it is passed over
  // here.
  for (int i = 0; i < second.count; ++i)
    if (const void* key = second.records[i].key; key && first.Find(key) < 0) visit(key, context);
}

void RemoveTriggerEventHandlers(void* trigger) {
  // The same trigger can have a record in either table or in both.
  for (int table : {kEventTrigger0, kEventTrigger1}) {
    KeyedTable& t = g_tables[table];
    const int at = t.Find(trigger);
    if (trigger && at >= 0) t.RemoveAt(at);
  }
}

void ReleaseEventTable(int table) {
  // 3 stands for the two trigger tables together; 4 and other numbers out of range do nothing.
  // Owner and capacity are left as they are.
  if (table == 3) {
    g_tables[kEventTrigger0].DropAll();
    g_tables[kEventTrigger1].DropAll();
    return;
  }
  if (table >= 0 && table < 3) g_tables[table].DropAll();
}

void ResetScriptEvents() {
  // Callbacks are forgotten here, not released. Where they must be released, use ReleaseEventTable
  // or the Remove functions.
  for (auto& list : g_global)
    for (CScriptCallbackRef& slot : list) slot.callback = nullptr;
  for (KeyedTable& t : g_tables) {
    for (EventRecord& r : t.records) {
      r.key = nullptr;
      for (CScriptCallbackRef& slot : r.slots) slot.callback = nullptr;
    }
    t.count = 0;
    t.owner = -1;
    // Also undoes any SizeTable, bringing each table back to ten records.
    t.records = std::vector<EventRecord>(kEventTableBaseRecords);
  }
}

int EventTableRecordCount(int table) { return table >= 0 && table < 5 ? g_tables[table].count : 0; }
int GlobalEventHandlerCount(int list) {
  int n = 0;
  if (list < 0 || list > 1) return 0;
  for (const CScriptCallbackRef& slot : g_global[list])
    if (slot.IsSet()) ++n;
  return n;
}

// --- Registration commands ----------------------------------------------------------

namespace {
// Stores (or, with a non-function, clears) one keyed slot.
void StoreKeyed(lua_State* L, int table, const void* key, int event, int fnArg) {
  KeyedTable& t = g_tables[table];
  if (!key || event < 0 || event >= t.slotCount) return;
  // Clearing looks the key up with Find, so it cannot create a record, and it drops the record
  // once its last slot is empty.
  if (!LuaIsFunction(L, fnArg)) {
    const int at = t.Find(key);
    if (at < 0) return;
    t.records[at].slots[event].Release();
    if (t.Empty(at)) t.RemoveAt(at);
    return;
  }
  const int at = t.FindOrAdd(key);
  // A full table ends here: the handler is not stored and the script gets no error, only the log
  // line from FindOrAdd.
  if (at < 0) return;
  // The slot's address is handed over, which is why the records must stay in place while they hold
  // callbacks.
  LuaStoreCallbackIfPresent(L, fnArg, &t.records[at].slots[event]);
}

constexpr int kMaxHandledEventObjects = 4096;

void SizeTable(int table, int n) {
  if (n <= 0) return;
  if (n > kMaxHandledEventObjects) {
    plat::Log("script events: %d handled objects asked; held to %d", n, kMaxHandledEventObjects);
    n = kMaxHandledEventObjects;
  }
  KeyedTable& t = g_tables[table];
  CLuaScript* current = CScriptMgr::GetCurrentScript();
  const int32_t id = current ? current->m_id : -1;
  // The script that sized a table may size it again, at the price of every handler in it. If
  // script 7 owns three records and asks for 50, they are dropped and 50 records made; script 9
  // asking instead changes nothing. Handlers stored before any sizing block it too, since the
  // owner is then -1 and not the asking script.
  if (t.count > 0 && t.owner == id) t.DropAll();
  if (t.count > 0) return;
  t.Resize(n);
  t.owner = id;
}
}  // namespace

int ScriptCmd_RegisterGlobalEventHandler(lua_State* L) {
  const int event = LuaGetInt(L, 0);
  if (event < 0 || event >= kGlobalEventCount) return 0;
  if (!LuaIsFunction(L, 1)) {
    g_global[0][event].Release();
    return 0;
  }
  // Arguments count from 0, so this is the third. Without it the handler goes to list 0.
  const int list = LuaGetArgCount(L) >= 3 && LuaGetInt(L, 2) != 0 ? 1 : 0;
  LuaStoreCallbackIfPresent(L, 1, &g_global[list][event]);
  return 0;
}

int ScriptCmd_RegisterHashEventHandler(lua_State* L) {
  const void* key = LuaGetPointer(L, 0);
  StoreKeyed(L, kEventHash, key, LuaGetInt(L, 1), 2);
  return 0;
}

int ScriptCmd_RegisterPedEventHandler(lua_State* L) {
  // The ped's address becomes the key, the same form ScriptEventPedDamaged looks up.
  void* ped = svc::Peds().PedFromScriptHandle(LuaGetInt(L, 0), 2);
  if (!ped) return 0;
  StoreKeyed(L, kEventPed, ped, LuaGetInt(L, 1), 2);
  return 0;
}

int ScriptCmd_RegisterPropEventHandler(lua_State* L) {
  const int32_t index = LuaGetInt(L, 0);
  if (index < 0) return 0;
  // A trigger without a prop gives a null key, which StoreKeyed ignores.
  StoreKeyed(L, kEventProp, svc::World().PropForTrigger(index), LuaGetInt(L, 1), 2);
  return 0;
}

int ScriptCmd_RegisterTriggerEventHandler(lua_State* L) {
  const int32_t index = LuaGetInt(L, 0);
  if (index < 0) return 0;
  const Trigger* trigger = GetTriggerByIndex(index);
  if (!trigger) return 0;
  const bool fourArgs = LuaGetArgCount(L) >= 4;
  int table = kEventTrigger1;
  // The fourth argument picks the table, 0 for the first and anything else for the second; three
  // arguments mean the second.
  if (fourArgs) table = LuaGetInt(L, 3) == 0 ? kEventTrigger0 : kEventTrigger1;
  if (!LuaIsFunction(L, 2)) table = fourArgs ? kEventTrigger0 : kEventTrigger1;
  StoreKeyed(L, table, trigger, LuaGetInt(L, 1), 2);
  return 0;
}

int ScriptCmd_SetNumberOfHandledHashEventObjects(lua_State* L) {
  SizeTable(kEventHash, LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_SetNumberOfHandledPedEventObjects(lua_State* L) {
  SizeTable(kEventPed, LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_SetNumberOfHandledPropEventObjects(lua_State* L) {
  SizeTable(kEventProp, LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_SetNumberOfHandledTriggerEventObjects(lua_State* L) {
  // The default of 1 sizes the second table, where three-argument registrations go.
  const int table = LuaGetIntOrDefault(L, 1, 1) == 0 ? kEventTrigger0 : kEventTrigger1;
  SizeTable(table, LuaGetInt(L, 0));
  return 0;
}
