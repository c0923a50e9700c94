// The dodgeball match's commands: create the game, name its nine
// participants, start, pause, show the help and the HUD, read the winner,
// end and destroy it. None reports an error to the script.
#include <cstdint>

#include "minigames/dodgeball/dodgeball_game.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"

namespace {
// Gives an empty string for an argument that is missing or not a string, so trailing names may be
// left out of the call.
const char* StringArg(lua_State* L, int i) {
  return LuaGetArgCount(L) > i && LuaIsString(L, i) ? LuaGetString(L, i) : "";
}
}  // namespace

int ScriptCmd_DodgeballInit(lua_State*) {
  CreateDodgeballGame();
  return 0;
}

int ScriptCmd_DodgeballTerm(lua_State*) {
  DestroyDodgeballGame();
  return 0;
}

int ScriptCmd_DodgeballSetPed(lua_State* L) {
  CDodgeballGame* g = CurrentDodgeballGame();
  // Needs DodgeballInit first: without a current game the participant is dropped silently.
  if (!g) return 0;
  const int32_t team = LuaGetInt(L, 0);
  const int32_t slot = LuaGetInt(L, 1);
  CPed* ped = ScriptPedArg(L, 2, true);
  // Checked before any name is read, so a bad handle leaves the participant's slot as it was; only
  // the log tells of it.
  if (!ped) {
    plat::Log("dodgeball: ped handle %d names no ped; the participant is refused", LuaGetInt(L, 2));
    return 0;
  }
  // Arguments 3 to 9 fill the names in this fixed order. A script that wants to leave out one in
  // the middle must still pass something in its place, or the later ones shift.
  DodgeballPlayerNames names;
  names.treeFile = StringArg(L, 3);
  names.treeBank = StringArg(L, 4);
  names.spareFile = StringArg(L, 5);
  names.spareBank = StringArg(L, 6);
  names.personality = StringArg(L, 7);
  names.difficulty = StringArg(L, 8);
  names.spareName = StringArg(L, 9);
  g->SetPlayer(team, slot, ped, names);
  return 0;
}

int ScriptCmd_DodgeballStartGame(lua_State* L) {
  CDodgeballGame* g = CurrentDodgeballGame();
  if (!g) return 0;
  // The match starts only once DodgeballSetPed has filled every place. A refused ped therefore
  // also blocks the start, and the script can notice it by asking DodgeballIsActive afterwards.
  if (!g->AllPlayersSet()) {
    plat::Log("dodgeball: the match is not started before all nine participants are set");
    return 0;
  }
  g->Start(LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_DodgeballIsActive(lua_State* L) {
  LuaPushBool(L, IsDodgeballGameRunning());
  return 1;
}

int ScriptCmd_DodgeballEndGame(lua_State*) {
  EndDodgeballGame();
  return 0;
}

int ScriptCmd_DodgeballGetWinner(lua_State* L) {
  CDodgeballGame* g = CurrentDodgeballGame();
  // Without a game the answer is -1.
  LuaPushInt(L, g ? g->GetWinner() : -1);
  return 1;
}

int ScriptCmd_DodgeballEnableHud(lua_State* L) {
  // Unlike pause and help, this switch does not look up the current game first, so the call is
  // made even when there is none.
  EnableDodgeballHud(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_DodgeballPause(lua_State* L) {
  if (CDodgeballGame* g = CurrentDodgeballGame()) g->SetPaused(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_DodgeballHelpMsg(lua_State* L) {
  if (CDodgeballGame* g = CurrentDodgeballGame()) g->ShowHelp(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_DodgeballEnableCamera(lua_State* L) {
  EnableDodgeballCamera(LuaGetBool(L, 0));
  return 0;
}
