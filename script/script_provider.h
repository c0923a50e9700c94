#pragma once
// The answers the script host gives the rest of the game.
#include "services/script_service.h"

class ScriptProvider : public ScriptService {
 public:
  bool IsPlayerButtonLocked(int button) override;
  // The world's data files ask: what they load belongs to the running script.
  int32_t CurrentScriptId() override;
  // The peds and the social turns ask: a scene of the scripts plays.
  bool NisActive() override;
  // A hit on a ped tells the scripts' ped-damaged event (no attacker: handle -1).
  void PedDamagedEvent(CPed* ped, CPed* attacker) override;
  // The radar tells: the blip leaves every script's list.
  void BlipRemoved(int32_t handle) override;
  // A weapon's models ask: the running script keeps the model to release at its end.
  bool KeepModelForScript(int32_t model) override;
  // The script-data condition asks: the scripts' saved data lives in the player slot.
  bool ScriptSaveDatum(int32_t slot, int32_t* value) override;
  // A story mission's controller tells the first script.
  void UnlockModelChanges() override;
  // Area transitions ask, of the area scripts:
  void StopAreaScripts() override;
  bool AreaScriptRunning() override;
  bool AreaScriptLoaded(int32_t area) override;
  // A ped's created-by change: no script cleans it up any more.
  void ForgetScriptPed(CPed* ped) override;
  // The button and script conditions ask:
  bool ButtonLockOn() override;
  bool ButtonLockExcepts(int32_t input) override;

  // The action-tree loader tells:
  void TreeBranchLoaded(const char* name, ActionNode* root, int flag) override;
  bool ScriptRectangle(CVector* min, CVector* max) override;
  void TreeBranchRemoved(ActionNode* root) override;

  // The social conditions and the social-speech tracks ask:
  bool HasSocialCallback(CPed* ped, int32_t anim) override;
  // The speech manager tells the scripts a speaker's line ended.
  void SpeechFinished(CEntity* speaker, int32_t event, int32_t lineGroup) override;
  void RunSocialCallback(CPed* ped, int32_t anim) override;
  bool SocialSubtitlesEnabled() override;

  // The world's props and objects raise their script events:
  void RaisePropScriptEvent(CPropAnim* prop, int32_t flagIndex) override;
  void RaisePropDestroyedEvent(CPropAnim* prop) override;
  void RaiseDoorEvent(CPropAnim* door, bool opened) override;
  void RaiseObjectBrokenEvent(CEntity* object) override;

  // The pools' emptying asks:
  void ShutdownScripts() override;

  // The school schedule asks:
  void CallPeriodFunction(const char* script, const char* function) override;

  // The movement orders ask, of the script functions they hold:
  bool ObjectiveCallbackLive(const ObjectiveCallbackSlot& slot) override;
  void CallObjectiveCallback(const ObjectiveCallbackSlot& slot, CPed* ped) override;
  void MissionCriticalAttacked(CPed* ped) override;
  void ReleaseObjectiveCallback(ObjectiveCallbackSlot& slot) override;
  void DeathCallbackDue(ObjectiveCallbackSlot& slot, CPed* ped) override;
  void CallObjectiveCallbackNumbers(const ObjectiveCallbackSlot& slot, CPed* ped,
                                    const int32_t* numbers, int32_t count) override;
  void CallSpawnerCallback(const ObjectiveCallbackSlot& slot, CPed* ped, void* spawner) override;

  // The player slot asks:
  void RunMiniObjectiveCallback(int32_t index) override;
  void CallButtonHistoryCallback(int32_t kind, int32_t button, bool timedOut) override;
  void CallBasketballBounce(int32_t value, bool withValue) override;
  void CallCollectedCallback(int32_t callback, const int32_t* values) override;
  void ReleaseCollectedCallback(int32_t callback) override;
  void CallPathCallback(int32_t slot, int32_t handle, int32_t path, int32_t point) override;
  void CallStoreFeedback(int32_t store, int32_t event, int32_t value) override;
  void ReleaseStoreFeedback(int32_t store) override;
  void CallShopCallback(int32_t slot, int32_t model) override;
  void ReleaseShopCallbacks() override;

  // A loaded game asks:
  void HandleLoadGame() override;

  // The missions ask of their scripts:
  bool LoadMissionScript(CMissionSlot* slot, const char* path) override;
  void StartMissionFunction(CMissionSlot* slot, const char* function) override;
  bool MissionFunctionRunning(CMissionSlot* slot, const char* function) override;
  void TerminateMissionMain(CMissionSlot* slot) override;
  void MarkMissionCleaningUp(CMissionSlot* slot) override;
  void ResetMissionOtherThreads(CMissionSlot* slot) override;
  void CollectGarbage() override;
  void PumpScripts() override;
  bool IsMissionScriptCurrent(const CMissionSlot* slot) override;
  // The pickups ask:
  void PickupCollected(int32_t scriptId, int32_t handle) override;

  // The restarts ask, of the callback "RegisterCallbackOnBusted" stored:
  bool CallRestartCallback(bool busted) override;
  void ReleaseRestartCallback() override;
  // The player's stick and the stick track read through the button lock.
  bool PadAxisOverridden(int32_t axis) override;
  bool StickAxisLocked(int32_t axis) override;
  // The script condition and the script track call a script's function.
  bool CallScriptFunction(const char* script, const char* function, int32_t* result) override;
  bool CallTrackFunction(const char* script, const char* function, int32_t argCount, int32_t first,
                         float number, int32_t* result) override;
};
