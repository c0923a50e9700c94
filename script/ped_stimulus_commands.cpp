/*
 * Connects scripts to stimuli, alertness and social behaviour. The stimulus commands check a type
 * against the table and pass it to the broadcast manager, while the alertness query tries sight,
 * then hearing, then recent stimuli, and updates the AI's memory as it goes. Social callbacks live
 * in a global table indexed by ped-pool slot; registering, testing and running them all go through
 * SetOf, which checks that the slot still belongs to the same ped. ResetPedSocialScriptState
 * empties that table and turns the subtitle switch off.
 */
#include "script/ped_stimulus_commands.h"

#include <cstdint>
#include <cstdio>

#include "acttree/nodes/action_node.h"
#include "ai/paths/player_noise.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "script/lua_script.h"
#include "script/ped_lifetime_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "world/entities/pools.h"

namespace {
// The stimulus a kill leaves, its source the killer and its target the dead.
constexpr int32_t kKillStimulus = 7;
constexpr int64_t kAnyTime = -1;

// Argument i as a stimulus type, -1 outside the type table.
int32_t TypeArg(lua_State* L, int i) {
  if (!LuaIsNumber(L, i)) return -1;
  const int32_t type = LuaGetInt(L, i);
  return type >= 0 && type < kStimulusTypeCount ? type : -1;
}
}  // namespace

int ScriptCmd_PedAddBroadcastStimulus(lua_State* L) {
  const int32_t type = TypeArg(L, 0);
  float seconds = 0.0f;
  // A time counts only when exactly two arguments are given and it is finite. Resetting it here
  // also covers a failed read that may have written to the variable.
  if (LuaGetArgCount(L) != 2 || !LuaGetFiniteFloat(L, 1, &seconds)) seconds = 0.0f;
  if (type >= 0) AddBroadcastStimulusType(type, seconds);
  return 0;
}

int ScriptCmd_PedRemoveBroadcastStimulus(lua_State* L) {
  const int32_t type = TypeArg(L, 0);
  if (type >= 0) RemoveBroadcastStimulusType(type);
  return 0;
}

int ScriptCmd_PedIgnoreStimuli(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0))
    ped->SetPedFlag(kPedFlagIgnoresStimuli, LuaGetBool(L, 1) ? 1 : 0);
  return 0;
}

int ScriptCmd_PedHasJustKilledPedOfType(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t faction = LuaGetInt(L, 1);
  // The search is bounded by the previous frame's game time, which is what makes the kill a recent
  // one; PedHasGeneratedStimulusOfType passes kAnyTime instead.
  const CStimulus* kill = CBroadcastStimulusManager::FindStimulus(
      ped, kKillStimulus, static_cast<int64_t>(CFrameTimer::m_previousGameTimeMs));
  // The victim is reached through the stimulus, so the answer is false when the stimulus no longer
  // has a target ped, even though a kill was found.
  const CPed* victim = kill ? kill->GetTargetPed() : nullptr;
  LuaPushBool(L, victim && victim->facts.Faction == faction);
  return 1;
}

int ScriptCmd_PedHasGeneratedStimulusOfType(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t type = TypeArg(L, 1);
  const CStimulus* s =
      type >= 0 ? CBroadcastStimulusManager::FindStimulus(ped, type, kAnyTime) : nullptr;
  LuaPushBool(L, s != nullptr);
  const CPed* target = s ? s->GetTargetPed() : nullptr;
  // The number of results varies: the boolean alone when nothing is found or the stimulus has no
  // target ped, the boolean and the target's handle otherwise.
  if (!target) return 1;
  LuaPushInt(L, ScriptHandleOfPed(target));
  return 2;
}

int ScriptCmd_PedRemoveStimulus(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  bool removed = false;
  // Only leaving the type out removes all of the ped's stimuli. A type given but out of range
  // removes none and answers false, so a bad value cannot wipe everything.
  if (LuaGetArgCount(L) < 2) {
    removed = CBroadcastStimulusManager::RemoveStimuliOfPed(ped);
  } else {
    const int32_t type = TypeArg(L, 1);
    removed = type >= 0 && CBroadcastStimulusManager::RemoveStimuliOfPedOfType(ped, type);
  }
  LuaPushBool(L, removed);
  return 1;
}

// --- Alertness ------------------------------------------------------------------

namespace {
constexpr uint32_t kDefaultRecentWindowMs = 200;

// A whole number of milliseconds from argument i, `d` when not given; a
// negative or NaN time is none.
uint32_t MsArg(lua_State* L, int i, uint32_t d) {
  if (i >= LuaGetArgCount(L) || !LuaIsNumber(L, i)) return d;
  const int32_t v = LuaGetInt(L, i);
  // Zero and negative times become 0, not the default: -50 for the window gives 0, while leaving
  // it out gives 200.
  return v > 0 ? static_cast<uint32_t>(v) : 0u;
}
}  // namespace

int ScriptCmd_PedIsAlerted(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (!ai) return 0;
  const uint32_t sightTime = MsArg(L, 1, 0);
  const uint32_t window = MsArg(L, 2, kDefaultRecentWindowMs);
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  CPed* player = ScriptPedFromHandle(0, kScriptEntityPlayer);
  // Without a player, or when the ped is the player, sight and hearing are skipped and only
  // stimuli can alert it.
  if (player && player != ped) {
    if (ai->vision.CanSee(player)) {
      // 0 means "not seeing", so the first frame of the game counts as 1.
      if (ai->vision.firstSeenTime == 0) ai->vision.firstSeenTime = now ? now : 1;
      // The sum is made in 64 bits so that it cannot wrap. First seen at 4294967000 with a sight
      // time of 500, the limit is 4294967500; in 32 bits it would be 204 and pass at once.
      if (static_cast<uint64_t>(now) >= uint64_t{ai->vision.firstSeenTime} + sightTime) {
        ai->state.SetSensedEntity(player);
        LuaPushBool(L, true);
        return 1;
      }
    } else {
      // Losing sight restarts the count, so the sight time must be met without a break. This is
      // noticed only when a script asks, so gaps between calls go unseen.
      ai->vision.firstSeenTime = 0;
    }
    const CVector eyes = ped->GetPosition() + CVector(0.0f, 0.0f, 2.0f);
    const CVector heard = player->GetPosition() + CVector(0.0f, 0.0f, 1.0f);
    // The noise level is compared directly with a distance, measured from 2 above the ped to 1
    // above the player. With the two 4 apart on level ground that is about 4.12, so noise of 4
    // goes unheard and 5 is heard.
    if (GetPlayerNoise() > (heard - eyes).Magnitude()) {
      ai->state.SetSensedEntity(player);
      LuaPushBool(L, true);
      return 1;
    }
  }
  // The ignore flag set by PedIgnoreStimuli silences only this last test; sight and hearing have
  // already had their say. No sensed entity is recorded on this path.
  const bool sensed = !ped->GetPedFlag(kPedFlagIgnoresStimuli) &&
                      CBroadcastStimulusManager::FindStrongestRecentStimulus(ped, window);
  LuaPushBool(L, sensed);
  return 1;
}

// --- Social overrides -------------------------------------------------------------

namespace {
constexpr int32_t kSocialActions = 26;
// One fewer than kSocialActions: action 25 can have a callback but has no name to build an
// override path from.
constexpr int32_t kOverridableActions = 25;
constexpr int kFileBuffer = 256;
constexpr int32_t kSocialPedSlots = 64;

// The position is the action number, 0 for AngryShove to 24 for WantGift, and the text goes into a
// node path, so the order and spelling must match both the scripts and the action tree.
const char* const kSocialActionNames[kOverridableActions] = {
    "AngryShove", "BringItOn",       "ShakeHead",  "DismissShrug",  "Follow",
    "Give",       "HumiliateAttack", "Insult1",    "InsultBird",    "Laugh",
    "ReactCower", "ReactDontHurt",   "ReactAngry", "StopHand",      "Wave",
    "Praise",     "ChitChat",        "Extort",     "Greeting",      "Flee",
    "Tattle",     "LostTemper",      "Apology",    "AcceptApology", "WantGift"};

// The scripts' social callbacks, per ped-pool slot: kept for the ped (and
// its handle) that registered them, let go when another ped holds the slot.
struct SocialCallbackSet {
  const CPed* ped = nullptr;
  int32_t handle = -1;
  CScriptCallbackRef callbacks[kSocialActions];
};
SocialCallbackSet g_socialCallbacks[kSocialPedSlots];
bool g_socialSubtitles = false;

// The social action argument i names (0..25), -1 outside the table.
int32_t ActionArg(lua_State* L, int i) {
  if (i >= LuaGetArgCount(L) || !LuaIsNumber(L, i)) return -1;
  const int32_t action = LuaGetInt(L, i);
  return action >= 0 && action < kSocialActions ? action : -1;
}

void ReleaseSet(SocialCallbackSet& set) {
  for (CScriptCallbackRef& ref : set.callbacks) ref.Release();
  set.ped = nullptr;
  set.handle = -1;
}

// The ped's set; with `make`, taken over from a ped gone from the slot.
SocialCallbackSet* SetOf(const CPed* ped, bool make) {
  CPool* pool = ped ? CPools::GetPedPool() : nullptr;
  const int32_t slot = pool ? pool->GetIndex(ped) : -1;
  // A ped beyond the table's 64 slots gets no set, which callers treat as having no callbacks.
  if (slot < 0 || slot >= kSocialPedSlots) return nullptr;
  SocialCallbackSet& set = g_socialCallbacks[slot];
  const int32_t handle = ScriptHandleOfPed(ped);
  // Both are compared because a new ped can take over the address of one that is gone; the handle
  // then tells them apart.
  if (set.ped == ped && set.handle == handle) return &set;
  if (!make) return nullptr;
  // The previous owner's callbacks go before the new owner is written in, or they would run for a
  // ped that never registered them.
  ReleaseSet(set);
  set.ped = ped;
  set.handle = handle;
  return &set;
}

void PushHandle(lua_State* L, void* ped) {
  LuaPushInt(L, ScriptHandleOfPed(static_cast<CPed*>(ped)));
}
}  // namespace

bool PedHasSocialCallback(const CPed* ped, int32_t action) {
  SocialCallbackSet* set = action >= 0 && action < kSocialActions ? SetOf(ped, false) : nullptr;
  return set && set->callbacks[action].IsSet();
}

void RunPedSocialCallback(CPed* ped, int32_t action) {
  if (!PedHasSocialCallback(ped, action)) return;
  // The test above has just shown that the set exists, so SetOf can be dereferenced here. The
  // script function receives the ped's handle as its one argument.
  LuaCallCallback(&SetOf(ped, false)->callbacks[action], PushHandle, ped, 1);
}

bool SocialSubtitlesOn() { return g_socialSubtitles; }

void ResetPedSocialScriptState() {
  for (SocialCallbackSet& set : g_socialCallbacks) ReleaseSet(set);
  g_socialSubtitles = false;
}

int ScriptCmd_PedSocialOverrideLoad(lua_State* L) {
  const int32_t action = ActionArg(L, 0);
  // Action 25 passes ActionArg but lies past the end of the name table, so it is refused here.
  if (action < 0 || action >= kOverridableActions) return 0;
  char file[kFileBuffer] = {};
  if (LuaIsString(L, 1)) LuaCopyString(L, 1, file, sizeof file);
  char path[kFileBuffer];
  // Action 9, for example, gives "/Global/Ambient/SocialAnims/SocialLaugh/Override".
  snprintf(path, sizeof path, "/Global/Ambient/SocialAnims/Social%s/Override",
           kSocialActionNames[action]);
  ActionNode* node = FindActionNode(path, nullptr);
  if (!RebindFileReference(node, file)) return 0;
  // The override is recorded with the running script only after the rebinding has succeeded.
  if (CLuaScript* script = CScriptMgr::GetCurrentScript())
    script->AddPedSocialOverride(action, node);
  return 0;
}

int ScriptCmd_PedUseSocialOverride(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  const int32_t action = ActionArg(L, 1);
  social::CPedEmotions* e = ped && action >= 0 ? social::GetPedEmotions(ped) : nullptr;
  if (e) e->overrideFlags[action] = LuaGetBoolOrDefault(L, 2, true) ? 1 : 0;
  return 0;
}

// The response table holds the 25 named actions.
int ScriptCmd_PedOverrideSocialResponseToStimulus(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  const int32_t action = ActionArg(L, 2);
  if (!ped || action < 0 || action >= kOverridableActions || !LuaIsNumber(L, 1)) return 0;
  // The stimulus is kept in one byte, so it must lie in 0 to 255; 300 would be stored as 44.
  if (social::CPedEmotions* e = social::GetPedEmotions(ped))
    e->responseStimuli[action] = static_cast<uint8_t>(LuaGetInt(L, 1));
  return 0;
}

int ScriptCmd_PedRegisterSocialCallback(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t action = ActionArg(L, 1);
  SocialCallbackSet* set = ped && action >= 0 ? SetOf(ped, true) : nullptr;
  if (!set) return 0;
  // The old callback is released whether or not a new one follows, so calling without argument 2
  // unregisters the action.
  set->callbacks[action].Release();
  LuaStoreCallbackIfPresent(L, 2, &set->callbacks[action]);
  if (social::CPedEmotions* e = social::GetPedEmotions(ped)) e->callbackDone[action] = 0;
  return 0;
}

int ScriptCmd_PedSocialKeepAlive(lua_State* L) {
  // This is a time stamp, not a switch, so it grows old unless the script keeps calling.
  if (CPed* ped = ScriptPedArg(L, 0, true)) ped->socialKeepAliveTime = CFrameTimer::m_gameTimeMs;
  return 0;
}

int ScriptCmd_PedSetSocialSubtitlesEnable(lua_State* L) {
  g_socialSubtitles = LuaGetBool(L, 0);
  return 0;
}
