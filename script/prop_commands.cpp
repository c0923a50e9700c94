/*
 * Lets scripts query, change and delete props placed in the level. A command first turns its
 * leading arguments into an entity, through the shared selector or, for some, a trigger index
 * alone; then it narrows that to an animated prop where it needs one, and acts. The selector
 * reports where the command's own arguments begin, so they are read only after it has run. When
 * nothing matches, queries answer false or zero and the other commands do nothing.
 */
#include "script/prop_commands.h"

#include "app/core/pool.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "world/entities/door.h"
#include "world/entities/entity.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {
constexpr int32_t kFlagInvulnerableToPlayer = 1;
constexpr float kNearestRadius = 1.0f;

// Every live trigger, in slot order, until `fn` answers true.
template <typename Fn>
void ForEachTrigger(Fn fn) {
  // A null pool ends the loop at once, and free slots are skipped, so fn gets only live triggers.
  CPool* pool = DATManager::TriggerPool();
  for (int32_t i = 0; pool && i < pool->GetCapacity(); ++i)
    if (auto* t = static_cast<Trigger*>(pool->GetAt(i)))
      if (fn(i, t)) return;
}

CEntity* TriggerProp(lua_State* L, int i) {
  const int32_t index = LuaGetInt(L, i);
  // The index is checked against a live trigger before its entity is asked for.
  return GetTriggerByIndex(index) ? GetTriggerEntity(index) : nullptr;
}

// Accepts null, so a failed lookup can be passed straight in.
CPropAnim* AsProp(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}
CPropAnim* SelectedProp(lua_State* L, int extra, int* next) {
  return AsProp(ScriptPropSelector(L, extra, next));
}

// A prop chosen by its trigger index only.
CPropAnim* TriggerArgProp(lua_State* L) { return AsProp(TriggerProp(L, 0)); }

int PushBool(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}
}  // namespace

// The argument count picks the form, so extra must equal the number of arguments the command reads
// after the selector. With extra 2, three arguments mean a trigger, four a persistent pair, and
// other counts are read as model and position, whose own arguments start at index 4.
CEntity* ScriptPropSelector(lua_State* L, int extra, int* next) {
  const int n = LuaGetArgCount(L);
  if (n == 1 + extra) {
    *next = 1;
    if (LuaIsNumber(L, 0)) return TriggerProp(L, 0);
    if (LuaIsPointer(L, 0)) {
      // A trigger record the level data handed out: only a live one counts.
      const void* record = LuaGetPointer(L, 0);
      CEntity* found = nullptr;
      // The script's pointer is only compared, not dereferenced, so one that matches no live
      // trigger simply yields null.
      ForEachTrigger([&](int32_t, Trigger* t) {
        if (t != record) return false;
        found = t->linkedEntity;
        return true;
      });
      return found;
    }
    return nullptr;
  }
  if (n == 2 + extra) {
    *next = 2;
    return GetPersistentEntity(LuaGetInt(L, 0), LuaGetInt(L, 1));
  }
  *next = 4;
  // Whatever LuaIsNumber accepts is taken as a model index, even if LuaIsString accepts it too.
  const int32_t model = LuaIsString(L, 0) && !LuaIsNumber(L, 0)
                            ? CModelInfo::GetModelIndexByName(LuaGetString(L, 0))
                            : LuaGetInt(L, 0);
  if (model < 0 || model >= kNumModelInfos) return nullptr;
  const CVector at(LuaGetFloat(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3));
  return ScriptNearestOfModel(model, at, kNearestRadius, kWorldListObjects);
}

// The world's search walks whole sectors and keeps the nearest of them.
CEntity* ScriptNearestOfModel(int32_t model, const CVector& at, float radius, uint32_t flags) {
  CEntity* e = CWorld::FindNearestEntityOfModel(model, at, radius, flags);
  // The distance test is needed because a whole sector reaches past the radius: with radius 1, a
  // match 3 units away is dropped. A match exactly at the radius is kept.
  return e && (e->GetPosition() - at).Magnitude() <= radius ? e : nullptr;
}

// --- Existence and removal --------------------------------------------------------------

int ScriptCmd_PAnimExists(lua_State* L) {
  const CPropAnim* prop = TriggerArgProp(L);
  // A prop without its rwObject counts as not existing.
  return PushBool(L, prop && prop->rwObject);
}

int ScriptCmd_PAnimDelete(lua_State* L) {
  Trigger* t = GetTriggerByIndex(LuaGetInt(L, 0));
  CPropAnim* prop = t ? AsProp(t->linkedEntity) : nullptr;
  if (!prop) return 0;
  // The link is cleared before the prop is deleted, so the trigger does not keep a dangling
  // pointer.
  t->linkedEntity = nullptr;
  CWorld::RemoveAndDelete(prop);
  return 0;
}

// Props and objects made for scripts only: the level's buildings and
// objects are held by the placement files that made them, and would be
// left pointing at nothing.
int ScriptCmd_PAnimForceDelete(lua_State* L) {
  int next = 0;
  CEntity* e = ScriptPropSelector(L, 0, &next);
  const bool scriptObject = e && e->GetType() == kEntityTypeObject &&
                            static_cast<CObject*>(e)->creatorKind == kObjectCreatorMission;
  if (!AsProp(e) && !scriptObject) return 0;
  // Answering false keeps the walk going, so every trigger linked to this entity is unlinked
  // before the deletion, however the script selected it.
  ForEachTrigger([e](int32_t, Trigger* t) {
    if (t->linkedEntity == e) t->linkedEntity = nullptr;
    return false;
  });
  CWorld::RemoveAndDelete(e);
  return 0;
}

// --- State ----------------------------------------------------------------------------------

int ScriptCmd_PAnimIsOpen(lua_State* L) {
  const CPropAnim* prop = TriggerArgProp(L);
  return PushBool(L, prop && prop->IsOpen());
}

int ScriptCmd_PAnimIsDestroyed(lua_State* L) {
  int next = 0;
  const CEntity* e = ScriptPropSelector(L, 0, &next);
  return PushBool(L, e && e->IsDestroyed());
}

int ScriptCmd_PAnimGetHealth(lua_State* L) {
  int next = 0;
  const CPropAnim* prop = SelectedProp(L, 0, &next);
  // A missing prop reads as zero health, the same as a prop whose health is zero.
  LuaPushFloat(L, prop ? prop->GetHealth() : 0.0f);
  return 1;
}

int ScriptCmd_PAnimApplyDamage(lua_State* L) {
  int next = 0;
  CEntity* e = ScriptPropSelector(L, 1, &next);
  if (!e) return 0;
  EntityDamage hit;
  // The amount is read as an integer, and the hit goes to whatever entity was selected, not only
  // to animated props.
  hit.amount = static_cast<float>(LuaGetInt(L, next));
  e->ApplyDamage(hit);
  return 0;
}

int ScriptCmd_PAnimSetInvulnerable(lua_State* L) {
  int next = 0;
  CEntity* e = ScriptPropSelector(L, 1, &next);
  const bool on = LuaGetBool(L, next);
  // Animated props take immunity as a prop flag, plain objects as a bit in objectFlags; other
  // entity types are left alone.
  if (CPropAnim* prop = AsProp(e)) {
    prop->SetPropFlag(kPropDamageImmune, on ? 1 : 0);
  } else if (e && e->GetType() == kEntityTypeObject) {
    auto* o = static_cast<CObject*>(e);
    if (on)
      o->objectFlags |= kObjectUnbreakable;
    else
      o->objectFlags &= static_cast<uint8_t>(~kObjectUnbreakable);
  }
  return 0;
}

int ScriptCmd_PAnimSetInvulnerableToPlayer(lua_State* L) {
  if (CPropAnim* prop = TriggerArgProp(L))
    prop->SetPropFlag(kFlagInvulnerableToPlayer, LuaGetBool(L, 1) ? 1 : 0);
  return 0;
}

int ScriptCmd_PAnimSetPropFlag(lua_State* L) {
  int next = 0;
  CPropAnim* prop = SelectedProp(L, 2, &next);
  // The flag number comes first and its on/off value follows at next + 1.
  const int32_t flag = LuaGetInt(L, next);
  // The prop refuses (with its own line) a flag outside its table.
  if (prop && flag >= 0 && flag < kPropFlagCount)
    prop->SetPropFlag(flag, LuaGetBool(L, next + 1) ? 1 : 0);
  return 0;
}

int ScriptCmd_PAnimGetPropFlag(lua_State* L) {
  int next = 0;
  const CPropAnim* prop = SelectedProp(L, 1, &next);
  const int32_t flag = LuaGetInt(L, next);
  // The range test must stay ahead of GetPropFlag, so an out-of-range number answers false without
  // reaching the prop.
  return PushBool(L, prop && flag >= 0 && flag < kPropFlagCount && prop->GetPropFlag(flag) != 0);
}

int ScriptCmd_PAnimSetAlpha(lua_State* L) {
  int next = 0;
  CPropAnim* prop = SelectedProp(L, 1, &next);
  const int32_t alpha = LuaGetInt(L, next);
  // Clamping comes before the narrowing cast: 300 becomes 255 and -5 becomes 0, while 70000 cast
  // directly to 16 bits would wrap to 4464.
  if (prop) prop->alpha = static_cast<int16_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
  return 0;
}

// --- Doors ------------------------------------------------------------------------------------

int ScriptCmd_PAnimOpenDoor(lua_State* L) {
  int next = 0;
  if (CPropAnim* prop = SelectedProp(L, 0, &next)) PropAnimDoors::OpenDoor(prop, 0, nullptr, false);
  return 0;
}

int ScriptCmd_PAnimOpenDoorImmediate(lua_State* L) {
  int next = 0;
  // Differs from the plain open command only in the last argument.
  if (CPropAnim* prop = SelectedProp(L, 0, &next)) PropAnimDoors::OpenDoor(prop, 0, nullptr, true);
  return 0;
}

int ScriptCmd_PAnimCloseDoor(lua_State* L) {
  int next = 0;
  if (CPropAnim* prop = SelectedProp(L, 0, &next)) PropAnimDoors::CloseDoor(prop, nullptr);
  return 0;
}

int ScriptCmd_PAnimDoorStayOpen(lua_State* L) {
  int next = 0;
  // Only sets the flag; this command does not itself call OpenDoor.
  if (CPropAnim* prop = SelectedProp(L, 0, &next)) prop->SetPropFlag(kPropForceOpen, 1);
  return 0;
}

int ScriptCmd_PAnimReset(lua_State* L) {
  int next = 0;
  if (CPropAnim* prop = SelectedProp(L, 0, &next)) prop->Reset();
  return 0;
}
