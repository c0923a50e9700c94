// The music lesson's commands: the players, their charts, the song, the
// judgement callback, the start and the winner. Each acts only when the
// current minigame is the music lesson.
#include <cstdint>

#include "minigames/classes/class_music.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/minigame_commands.h"
#include "script/script_binding.h"

namespace {
// Passes a script's setup of the music lesson to the lesson object and carries its judgements back
// to a Lua function. Setup commands forward their arguments to the lesson's methods when it is
// current. For feedback, the script's function is stored in a heap reference that the lesson holds
// together with the functions that call and release it.
ClassMusic* Music() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameMusic ? static_cast<ClassMusic*>(m) : nullptr;
}

void PushJudgement(lua_State* L, void* arg) {
  const auto& j = *static_cast<const MusicJudgement*>(arg);
  // These five pushes fix the parameter order the script's function sees, and their number must
  // match the 5 passed in CallFeedback.
  LuaPushInt(L, j.player);
  LuaPushInt(L, j.buttons);
  LuaPushString(L, j.name);
  LuaPushBool(L, j.right);
  LuaPushInt(L, j.missState);
}
void CallFeedback(void* data, const MusicJudgement& judgement) {
  LuaCallCallback(static_cast<CScriptCallbackRef*>(data), PushJudgement,
                  const_cast<MusicJudgement*>(&judgement), 5);
}
}  // namespace

int ScriptCmd_ClassMusicSetPlayers(lua_State* L) {
  if (ClassMusic* m = Music()) m->SetPlayers(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ClassMusicInstrument(lua_State* L) {
  if (ClassMusic* m = Music()) m->Instrument(LuaGetInt(L, 0), LuaGetString(L, 1));
  return 0;
}
int ScriptCmd_ClassMusicSetSong(lua_State* L) {
  if (ClassMusic* m = Music())
    m->SetSong(LuaGetString(L, 0), LuaGetFloat(L, 1), LuaGetIntOrDefault(L, 2, 500),
               LuaGetIntOrDefault(L, 3, 1000));
  return 0;
}
int ScriptCmd_ClassMusicFeedbackCallback(lua_State* L) {
  ClassMusic* m = Music();
  if (!m) return 0;
  // On the heap because the lesson keeps it after this command returns. If nothing could be stored
  // it is deleted here; otherwise it goes to the lesson along with ReleaseLessonCallback.
  auto* ref = new CScriptCallbackRef;
  if (!LuaStoreCallback(L, 0, ref)) {
    delete ref;
    return 0;
  }
  m->SetFeedback(MusicFeedbackCallback{CallFeedback, ReleaseLessonCallback, ref});
  return 0;
}
int ScriptCmd_ClassMusicStartSeq(lua_State* L) {
  if (ClassMusic* m = Music()) m->StartSequence(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ClassMusicGetWinner(lua_State* L) {
  // What the script receives when the lesson is not current: result 2 and score 0.
  int32_t result = 2, score = 0;
  if (const ClassMusic* m = Music()) m->Winner(&result, &score);
  LuaPushInt(L, result);
  LuaPushInt(L, score);
  return 2;
}
