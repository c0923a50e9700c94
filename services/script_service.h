#pragma once
// What the rest of the game asks of the script host and its commands (`script/`).
// Its provider: script/script_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class ScriptService {
 public:
  virtual ~ScriptService() = default;

  // The world's data files ask:
  // The id of the script that runs now, which owns what it loads; -2 when none runs.
  virtual int32_t CurrentScriptId() { return -2; }
  // The speech manager tells: a speaker's line of an event and line group ended.
  virtual void SpeechFinished(CEntity* /*speaker*/, int32_t /*event*/, int32_t /*lineGroup*/) {}
  // A hit on a ped asks:
  // The scripts' event: the ped was damaged by the attacker (null for none).
  virtual void PedDamagedEvent(CPed* /*ped*/, CPed* /*attacker*/) {}
  // The social conditions ask, of the script callbacks registered for a social animation:
  virtual bool HasSocialCallback(CPed*, int32_t /*anim*/) { return false; }
  virtual void RunSocialCallback(CPed*, int32_t /*anim*/) {}
  // The radar asks: a blip handle has gone, so no script's list keeps it.
  virtual void BlipRemoved(int32_t /*handle*/) {}
  // The user-input manager asks:
  // The script's button lock is on and this button is not one it allows.
  virtual bool IsPlayerButtonLocked(int /*button*/) { return false; }
  // Objects ask:
  // An object broke: its script event.
  virtual void RaiseObjectBrokenEvent(CEntity* /*object*/) {}
  // The button and script conditions ask:
  // The button lock the scripts set, and the inputs excepted from it.
  virtual bool ButtonLockOn() { return false; }
  virtual bool ButtonLockExcepts(int32_t /*input*/) { return false; }
  // Calls a script's function ("mission" names the running mission's
  // script); false when it could not be called.
  virtual bool CallScriptFunction(const char* /*script*/, const char* /*function*/,
                                  int32_t* /*result*/) {
    return false;
  }

  // The action-tree loader tells:
  // A tree was loaded for `name` (flag 0 preloaded, 1 bound by a reference).
  virtual void TreeBranchLoaded(const char* /*name*/, ActionNode* /*root*/, int /*flag*/) {}
  // A tree is about to be destroyed.
  virtual void TreeBranchRemoved(ActionNode* /*root*/) {}

  // The cutscene conditions ask:
  // The scripts' non-interactive scene runs.
  virtual bool NisActive() { return false; }
  // The wrestling track asks: the rectangle "PedInRectangle" tested last; false before any.
  virtual bool ScriptRectangle(CVector* /*min*/, CVector* /*max*/) { return false; }

  // The pools' emptying asks:
  // The scripts shut down once the entities are gone.
  virtual void ShutdownScripts() {}

  // Prop-anims ask:
  // A prop's script event for a flag word (-1: made by a spawner), its destruction, and a door
  // opened or closed.
  virtual void RaisePropScriptEvent(CPropAnim* /*prop*/, int32_t /*flagIndex*/) {}
  virtual void RaisePropDestroyedEvent(CPropAnim* /*prop*/) {}
  virtual void RaiseDoorEvent(CPropAnim* /*door*/, bool /*opened*/) {}

  // The action-tree script-data condition asks:
  // A slot of the scripts' save data; false when the slot is out of range.
  virtual bool ScriptSaveDatum(int32_t /*slot*/, int32_t* /*value*/) { return false; }

  // The school schedule asks:
  // Calls a function of the time-cycle script (loaded and started first when needed), then runs
  // its threads for one step.
  virtual void CallPeriodFunction(const char* /*script*/, const char* /*function*/) {}

  // The restarts ask:
  // Calls the registered restart callback with the busted flag; false when it is gone.
  virtual bool CallRestartCallback(bool /*busted*/) { return false; }
  virtual void ReleaseRestartCallback() {}

  // The movement orders ask, of the script functions they hold:
  // Whether the slot's function is still loaded; no scripts: no slot is ever live.
  virtual bool ObjectiveCallbackLive(const ObjectiveCallbackSlot& /*slot*/) { return false; }
  // Calls it with the ped's script handle, its own script made current.
  virtual void CallObjectiveCallback(const ObjectiveCallbackSlot& /*slot*/, CPed* /*ped*/) {}
  // The player hurt a mission-critical ped whose callback asks to hear of it; the call
  // waits for the scripts' next step.
  virtual void MissionCriticalAttacked(CPed* /*ped*/) {}
  // Lets go of it; the order empties the slot itself afterwards.
  virtual void ReleaseObjectiveCallback(ObjectiveCallbackSlot& /*slot*/) {}
  // A ped's death callback falls due. The slot is handed over: the call waits for the
  // scripts' next step (a callback that deletes the ped must not run inside its damage),
  // then the slot is let go. No scripts: let go at once.
  virtual void DeathCallbackDue(ObjectiveCallbackSlot& slot, CPed* /*ped*/) {
    ReleaseObjectiveCallback(slot);
  }
  // Calls it with the ped's script handle and then the numbers (at most 4 are passed).
  virtual void CallObjectiveCallbackNumbers(const ObjectiveCallbackSlot& /*slot*/, CPed* /*ped*/,
                                            const int32_t* /*numbers*/, int32_t /*count*/) {}
  // A mission spawner's callback, held in the same kind of slot: called with the new ped's
  // handle and the spawner (as the scripts hold it).
  virtual void CallSpawnerCallback(const ObjectiveCallbackSlot& /*slot*/, CPed* /*ped*/,
                                   void* /*spawner*/) {}

  // The player ped and the stick track ask, of the scripts' hold on the pad:
  // A pad override leaves the axis out of the player's stick.
  virtual bool PadAxisOverridden(int32_t /*axis*/) { return false; }
  // The script's button lock holds the axis (18 is never asked).
  virtual bool StickAxisLocked(int32_t /*axis*/) { return false; }
  // The player slot asks: the mini-objective callback, when its script is loaded.
  virtual void RunMiniObjectiveCallback(int32_t /*index*/) {}
  // The button history asks: its correct-button (0), passed (1) or failed (2)
  // callback, with the button and, for a failure, whether time ran out.
  virtual void CallButtonHistoryCallback(int32_t /*kind*/, int32_t /*button*/, bool /*timedOut*/) {}
  // The thrown ball asks: the basketball's bounce callback, with its number when `withValue`.
  virtual void CallBasketballBounce(int32_t /*value*/, bool /*withValue*/) {}

  // Area transitions ask:
  // Stops the running area scripts.
  virtual void StopAreaScripts() {}
  virtual bool AreaScriptRunning() { return false; }
  // Whether the area's script is loaded already.
  virtual bool AreaScriptLoaded(int32_t /*area*/) { return false; }
  // Starts the area script of that name; it signals the area ready when done.
  virtual void StartAreaScript(const char* /*name*/) {}

  // A ped's created-by change asks: the scripts drop the ped from the lists they clean up.
  virtual void ForgetScriptPed(CPed* /*ped*/) {}

  // The collectibles ask:
  // Calls the registered collected callback with its six numbers, and releases it.
  virtual void CallCollectedCallback(int32_t /*callback*/, const int32_t* /*values*/) {}
  virtual void ReleaseCollectedCallback(int32_t /*callback*/) {}
  // The store screens ask (0 clothing, 1 barber, 2 tattoo): their script's feedback callback
  // with (event, value), and let go as the screen closes.
  virtual void CallStoreFeedback(int32_t /*store*/, int32_t /*event*/, int32_t /*value*/) {}
  virtual void ReleaseStoreFeedback(int32_t /*store*/) {}

  // The path follower asks: a moving prop passed a point of its path; the function its record
  // keeps (the record's slot value) is called with the three numbers.
  virtual void CallPathCallback(int32_t /*slot*/, int32_t /*handle*/, int32_t /*path*/,
                                int32_t /*point*/) {}

  // The walk-in shop asks: an item's purchase callback (by item index) with the model, or the
  // stop-shopping callback; and all of them let go as the shop ends.
  virtual void CallShopCallback(int32_t /*slot*/, int32_t /*model*/) {}
  virtual void ReleaseShopCallbacks() {}

  // A loaded game asks:
  // The first script's "F_HandleLoadGame" when it is loaded, one step of the script manager and
  // a full garbage collection.
  virtual void HandleLoadGame() {}

  // The missions ask of their scripts:
  // Loads the slot's mission script from the record's script path.
  virtual bool LoadMissionScript(CMissionSlot* /*slot*/, const char* /*path*/) { return false; }
  virtual void StartMissionFunction(CMissionSlot* /*slot*/, const char* /*function*/) {}
  virtual bool MissionFunctionRunning(CMissionSlot* /*slot*/, const char* /*function*/) {
    return false;
  }
  virtual void TerminateMissionMain(CMissionSlot* /*slot*/) {}
  virtual void MarkMissionCleaningUp(CMissionSlot* /*slot*/) {}
  virtual void ResetMissionOtherThreads(CMissionSlot* /*slot*/) {}
  virtual void CollectGarbage() {}
  // One frame of the script manager, outside the frame.
  virtual void PumpScripts() {}
  // The script running now belongs to the slot's mission.
  virtual bool IsMissionScriptCurrent(const CMissionSlot* /*slot*/) { return false; }
  // "F_UnlockModelChanges" of the first script.
  virtual void UnlockModelChanges() {}
  // A weapon's models ask: the running script keeps the model in its list, to
  // release when it ends; false when no script runs.
  virtual bool KeepModelForScript(int32_t /*model*/) { return false; }

  // The pickups ask: a pickup the script made was picked up.
  virtual void PickupCollected(int32_t /*scriptId*/, int32_t /*handle*/) {}
  // The story's script tracks ask:
  // Calls a script's function ("mission": the running mission's script, none when none runs; a
  // name not loaded is loaded without its main thread; none found: the script at index 0) with
  // `argCount` arguments: 0 none, 1 the number, 2 the first and the number. False when nothing
  // was called.
  virtual bool CallTrackFunction(const char* /*script*/, const char* /*function*/,
                                 int32_t /*argCount*/, int32_t /*first*/, float /*number*/,
                                 int32_t* /*result*/) {
    return false;
  }
  // The scripts let the player's social exchanges show subtitles.
  virtual bool SocialSubtitlesEnabled() { return false; }
};

namespace svc {
inline ScriptService& Script() { return ServiceSlot<ScriptService>::Get(); }
}  // namespace svc
