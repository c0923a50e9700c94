// The area commands on doors: a door is chosen by a trigger name, a name key
// or a trigger index; a trigger whose prop is a door acts on that prop,
// otherwise a name or key acts on the door table's entry.
#include <cstdint>

#include "app/core/name_hash.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "services/ai_service.h"
#include "world/entities/door.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/region/triggers.h"

namespace {

// What ChooseDoor found. At most one of prop and tableEntry is set; with neither, the questions
// answer false and the setters do nothing.
struct DoorChoice {
  CPropAnim* prop = nullptr;
  uint32_t key = 0;
  bool tableEntry = false;
};

// The entity's kind is checked before the cast, and a prop that is not a door counts as none. A
// negative index gives null without a lookup.
CPropAnim* DoorOfTrigger(int32_t index) {
  if (index < 0) return nullptr;
  CEntity* e = GetTriggerEntity(index);
  if (!e || !e->IsPropAnim()) return nullptr;
  auto* prop = static_cast<CPropAnim*>(e);
  return prop->IsDoorModel() ? prop : nullptr;
}

DoorChoice ChooseDoor(lua_State* L) {
  DoorChoice c;
  if (LuaIsString(L, 0)) {
    const char* name = LuaGetString(L, 0);
    c.key = name ? ComputeNameHash(name) : 0;
    c.prop = name ? DoorOfTrigger(FindTriggerIndexByName(name)) : nullptr;
    // A name whose trigger has no door prop falls back to the door table, under the key hashed
    // above.
    c.tableEntry = name && !c.prop;
  } else if (LuaIsPointer(L, 0)) {
    // The key travels as the pointer's value and is never followed as an address; its low 32 bits
    // are kept.
    c.key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, 0)));
    c.prop = DoorOfTrigger(FindTriggerIndexByHash(c.key));
    c.tableEntry = !c.prop;
  } else if (LuaIsNumber(L, 0)) {
    // An index brings no key, so there is no table entry to fall back on.
    c.prop = DoorOfTrigger(LuaGetInt(L, 0));
  }
  return c;
}

int Answer(lua_State* L, bool value) {
  LuaPushBool(L, value ? 1 : 0);
  return 1;
}

}  // namespace

int ScriptCmd_AreaIsDoorLocked(lua_State* L) {
  const DoorChoice c = ChooseDoor(L);
  if (c.prop) return Answer(L, c.prop->IsLocked());
  // tableEntry is tested first, so the manager is asked only when the argument gave a key.
  return Answer(L, c.tableEntry && CDoorManager::IsDoorLocked(c.key));
}

int ScriptCmd_AreaSetDoorLocked(lua_State* L) {
  const DoorChoice c = ChooseDoor(L);
  const bool on = LuaGetBool(L, 1);
  if (c.prop)
    c.prop->SetLocked(on);
  else if (c.tableEntry)
    CDoorManager::SetDoorLocked(c.key, on);
  return 0;
}

int ScriptCmd_AreaIsDoorLockedToPeds(lua_State* L) {
  const DoorChoice c = ChooseDoor(L);
  if (c.prop) return Answer(L, c.prop->propFlags[kPropLockedToPeds] != 0);
  return Answer(L, c.tableEntry && CDoorManager::IsDoorLockedToPeds(c.key));
}

int ScriptCmd_AreaSetDoorLockedToPeds(lua_State* L) {
  const DoorChoice c = ChooseDoor(L);
  const bool on = LuaGetBool(L, 1);
  if (c.prop) {
    c.prop->propFlags[kPropLockedToPeds] = on ? 1 : 0;
    // The flag and path-finding must change together: a prop locked to peds is set as not
    // pathable, and unlocking makes it pathable again.
    svc::AI().SetPathable(c.prop, !on);
  } else if (c.tableEntry) {
    CDoorManager::SetDoorLockedToPeds(c.key, on);
  }
  return 0;
}

int ScriptCmd_AreaIsDoorOpen(lua_State* L) {
  const DoorChoice c = ChooseDoor(L);
  if (c.prop) return Answer(L, c.prop->IsOpen());
  return Answer(L, c.tableEntry && CDoorManager::IsDoorOpen(c.key));
}

int ScriptCmd_AreaSetDoorOpen(lua_State* L) {
  const DoorChoice c = ChooseDoor(L);
  const bool on = LuaGetBool(L, 1);
  if (c.prop) {
    if (on)
      PropAnimDoors::OpenDoor(c.prop, 0, nullptr, false);
    else
      PropAnimDoors::CloseDoor(c.prop, nullptr);
  } else if (c.tableEntry) {
    // Without a prop there is nothing to give OpenDoor or CloseDoor, so the wanted state goes to
    // the manager by key.
    CDoorManager::SetDoorOpen(c.key, on);
  }
  return 0;
}
