// The darts aim's, keep-ups' and lock picking's commands. Each acts only on
// the current minigame of its own kind; otherwise it does nothing and a query
// answers as for no game (false, 0, the board's centre, -1).
#include "script/darts_keepups_lock_commands.h"

#include <cstdint>

#include "minigames/fairground/darts.h"
#include "minigames/fairground/keep_ups.h"
#include "minigames/fairground/lock_picking.h"
#include "script/minigame_commands.h"
#include "script/script_binding.h"

namespace {
// Argument pusher for LuaCallCallback; arg must point to a live int32_t.
void PushIndex(lua_State* L, void* arg) { LuaPushInt(L, *static_cast<int32_t*>(arg)); }

void CallWithIndex(void* data, int32_t index) {
  // The address passed is that of this call's own parameter, so it is valid only until this
  // function returns and must not be kept.
  LuaCallCallback(static_cast<CScriptCallbackRef*>(data), PushIndex, &index, 1);
}

// The script function of argument `arg` held for the game; none when it is no function.
KeepUpsCallback StoreIndexCallback(lua_State* L, int arg) {
  // The count is tested first, so an omitted argument gives an empty callback just as a value that
  // is not a function does.
  if (LuaGetArgCount(L) <= arg || !LuaIsFunction(L, arg)) return {};
  // The reference is on the heap because it must outlive this command: the game calls through it
  // later. If storing fails, it is deleted here, since nobody else has it yet.
  auto* ref = new CScriptCallbackRef;
  if (!LuaStoreCallback(L, arg, ref)) {
    delete ref;
    return {};
  }
  // Ownership of the reference goes with the callback: ReleaseLessonCallback is handed over beside
  // it as the function that releases it.
  return KeepUpsCallback{CallWithIndex, ReleaseLessonCallback, ref};
}
}  // namespace

int ScriptCmd_MGDartsStartAiming(lua_State*) {
  if (MGDarts* d = CurrentDarts()) d->StartAiming();
  return 0;
}

int ScriptCmd_MGDartsStopAiming(lua_State*) {
  if (MGDarts* d = CurrentDarts()) d->active = 0;
  return 0;
}

int ScriptCmd_MGDartsIsAiming(lua_State* L) {
  const MGDarts* d = CurrentDarts();
  LuaPushBool(L, d && d->active);
  return 1;
}

int ScriptCmd_MGDartsGetTargetPos(lua_State* L) {
  // Stays at zero when no darts game is current, so the script still receives three numbers.
  CVector at(0.0f, 0.0f, 0.0f);
  if (const MGDarts* d = CurrentDarts()) at = d->GetTargetOffset();
  LuaPushFloat(L, at.x);
  LuaPushFloat(L, at.y);
  LuaPushFloat(L, at.z);
  return 3;
}

int ScriptCmd_MGDartsGetTargetPoints(lua_State* L) {
  const MGDarts* d = CurrentDarts();
  LuaPushInt(L, d ? d->GetTargetPoints() : 0);
  return 1;
}

int ScriptCmd_MGDartsSetPoints(lua_State* L) {
  MGDarts* d = CurrentDarts();
  const int32_t index = LuaGetInt(L, 0);
  // Sector indices run from 0 to 19; an index such as 20 or -1 is ignored. The points value itself
  // is stored without a range check.
  if (d && index >= 0 && index < 20) d->sectorPoints[index] = LuaGetInt(L, 1);
  return 0;
}

int ScriptCmd_MGDartsSetDart(lua_State* L) {
  if (MGDarts* d = CurrentDarts()) {
    d->dartNumber = LuaGetInt(L, 0);
    d->dartState = LuaGetInt(L, 1);
  }
  return 0;
}

int ScriptCmd_MGDartsSetGame(lua_State* L) {
  if (MGDarts* d = CurrentDarts()) d->gameMode = LuaGetInt(L, 0);
  return 0;
}

int ScriptCmd_MGDartsRemoveProjectiles(lua_State*) {
  if (MGDarts* d = CurrentDarts()) d->RemoveProjectiles();
  return 0;
}

int ScriptCmd_MGLockSetCombo(lua_State* L) {
  if (MGLock* lock = CurrentLock())
    lock->SetCombo(LuaGetInt(L, 0), LuaGetInt(L, 1), LuaGetInt(L, 2));
  return 0;
}

int ScriptCmd_MGKeepUpsAddAction(lua_State* L) {
  if (MGKeepUps* k = CurrentKeepUps())
    k->AddAction(LuaGetInt(L, 0), LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3));
  return 0;
}

int ScriptCmd_MGKeepUpsStartSeq(lua_State* L) {
  if (MGKeepUps* k = CurrentKeepUps()) k->StartSequence(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_MGKeepUpsGetLastAction(lua_State* L) {
  const MGKeepUps* k = CurrentKeepUps();
  // With no keep-ups game the answer is -1, while otherwise the game's current prompt code is
  // passed on unchanged.
  LuaPushInt(L, k ? k->GetPromptCode() : -1);
  return 1;
}

int ScriptCmd_MGKeepUpsSetSpeedScale(lua_State* L) {
  if (MGKeepUps* k = CurrentKeepUps()) k->speedScale = LuaGetFloat(L, 0);
  return 0;
}

int ScriptCmd_MGKeepUpsSetFuncs(lua_State* L) {
  MGKeepUps* k = CurrentKeepUps();
  // Leaves before any callback is stored, because without a game there would be no one to take
  // over the references.
  if (!k) return 0;
  // Each callback is optional on its own. An argument that is missing or no function becomes an
  // empty KeepUpsCallback, and SetFuncs receives it in place of whatever was meant there.
  KeepUpsCallback hit = StoreIndexCallback(L, 0);
  KeepUpsCallback miss = StoreIndexCallback(L, 1);
  k->SetFuncs(hit, miss);
  return 0;
}
