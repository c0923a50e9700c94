#pragma once
// The answers the story: missions, cutscenes, saves give the rest of the game.
#include "services/story_service.h"

class StoryProvider : public StoryService {
 public:
  // The animated models ask:
  bool CutsceneSpheresFollowJoint2() override;
  // The world's placement files ask:
  bool PlacementConditionMet(uint32_t kind, uint32_t key) override;
  bool IsCutsceneLoading() override;
  CEntity* CutscenePlayerObject() override;
  void RemoveEverythingForCutscene() override;
  // The mission, errand, schedule and conversation conditions ask:
  int32_t FindMission(HashID key) override;
  bool MissionPassed(int32_t mission) override;
  int32_t ErrandCompletions(int32_t errand) override;
  int32_t RunningMission(int32_t slot) override;
  int32_t CurrentMission() override;
  int32_t CurrentClassMission() override;
  bool MissionUnlocked(int32_t mission) override;

  // The mission-manager conditions ask:
  bool SlotMissionState(int32_t slot, int32_t* state) override;
  bool SlotRunsMission(int32_t slot, int32_t mission) override;
  bool TotalSuccessCount(int32_t* count) override;
  bool MissionStatus(int32_t mission, uint16_t* successCount, uint32_t* flags) override;
  void SetMissionCompleted(int32_t mission, bool completed) override;
  bool AskExitMission(bool ask, int32_t* answer) override;
  bool CanLaunchMission() override;
  bool ClassMissionActive() override;
  bool SchoolDay(SchoolDayFacts* out) override;
  bool ClassesSkipped(int32_t* count) override;
  bool IsMissionRunning(int32_t mission) override;
  // The player slot asks, when the player passes out:
  bool AnyMissionRunning() override;

  // The mission triggers, the script's trigger command and the HUD ask:
  bool CanStartMission(int32_t mission, bool strict) override;
  void SetConversationMovePeds(bool on) override;
  int32_t MissionOfController(const ActionController* controller) override;
  const char* MissionTitleKey(int32_t mission) override;
  void AddCharacterTrigger(const ScriptCharacterTrigger& trigger) override;
  void PostCharacterTriggerPrompt() override;

  // The HUD and the tutorial tracks ask:
  bool TutorialPauseHolds() override;
  void CompleteActiveTutorial() override;
  void SetTutorialPause(bool pause) override;
  void ForceTutorialAvailable(HashID mission) override;

  // The game clock asks:
  bool ConversationRunning() override;
  bool CutsceneRunning() override;
  bool CutsceneLighting() override;
  bool AnyMissionActive() override;
  bool RunningMissionNameHas(const char* text) override;
  void RequestPassSpeech(int32_t mission) override;
  bool MissionStopsClock() override;

  // The missions ask of the conversations:
  void EndConversation() override;
  // The cutscene camera asks the running cutscene's name; a restart drops its data:
  const char* RunningCutsceneName() override;
  bool ConversationStatus(CPed* ped, int32_t* status) override;
  bool ConversationMood(CPed* ped, int32_t* mood) override;
  bool SetConversationStance(int32_t index, int32_t status, int32_t mood) override;
  int32_t CutsceneEntities(CEntity** out, int32_t max) override;
  int32_t CutsceneObjects(CEntity** out, int32_t max) override;
  void StepCutsceneObjectController(CEntity* object, float seconds) override;
  CEntity* CutsceneObject(int32_t index) override;
  void* CutsceneObjectModel(HashID key, HashID winterKey) override;
  void DeleteCutsceneData() override;
  // The conversation conditions, the ped commands and the world ask of the conversations:
  bool InConversation(CPed* ped) override;
  bool IsConversationParticipant(const CEntity* ped) override;
  void LeaveConversation(CPed* ped) override;
  bool StartConversation(const char* file, const char* path, CPed* const* peds,
                         int32_t count) override;
  // The dialogue tracks ask of the running conversation, the mission track of the missions:
  int32_t DialogLineState() override;
  CPed* ConversationParticipant(int32_t index) override;
  AM_RenObj* DialogCastModel(int32_t member) override;
  int32_t ConversationSpeaker() override;
  void SetConversationSpeaker(int32_t speaker) override;
  void FaceConversationPair() override;
  void StartMissionFromTrack(int32_t mission, uint8_t option) override;
  void EndMissionFromTrack(bool primary, bool secondary) override;
  void CloseSpeakerMouth() override;
  bool ApplyFacialTrack(CPed* ped, int32_t kind, int32_t mode, const float* values,
                        bool ending) override;
  // The peds' faces ask a lip playback's opening:
  float LipValue(uint32_t handle) override;
  // The speech manager asks whether an event's lip file is in:
  bool LipSyncHeld(int32_t event) override;
  // The speech channels' rows: each channel's view of the lip table and its line.
  bool SelectLipSyncRow(int32_t channel, int32_t event, int32_t line) override;
  void ReleaseLipSyncRow(int32_t channel, bool handOver) override;
  float LipSyncLineSeconds(int32_t channel) override;
  uint32_t StartSpeechLip(int32_t channel, CEntity* speaker) override;
  void StopSpeechLip(uint32_t handle, CEntity* speaker) override;
  // A channel's line is streamed from the playlist and header offset its row's audio words
  // name.
  bool SpeechChannelLine(int32_t channel, int32_t* playlist, uint32_t* headerOffset) override;
  // The action-tree conditions ask whether a dialogue line sounds:
  bool IsSpeaking(CPed* ped) override;
  // ... and of the speech manager's preloads and lines:
  bool IsSpeechPreloaded(int32_t event, int32_t line, CPed* ped) override;
  bool HasSpeechForEvent(int32_t event, CPed* ped) override;
  // The period condition asks of the schedule:
  int32_t FindPeriod(const char* name) override;
  bool PeriodMinutes(int32_t period, int32_t* start, int32_t* end) override;
  // Region streaming asks of the cutscenes' special models:
  void RemovePedsOfModel(int32_t model) override;
  int32_t SpecialModelTxdSlot(const char* name) override;
  void SetSpecialModelTxd(int32_t model, int32_t slot) override;
  // The ally condition asks:
  bool MissionForbidsAllies() override;
  // The future-gift condition asks:
  bool FutureGift(CPed* ped, int16_t* kind) override;
  // A bump between peds asks:
  bool IsMissionBumpPair(const CPed* a, const CPed* b) override;
  bool HasFemaleVoice(const CPed* ped) override;
  void BumpSpeech(CPed* a, CPed* b) override;
  // The sound preload track plays a stream on the cutscene channel:
  void PlayCutsceneStream(const char* name, float volume) override;
  // The point lists and the peds' statistics ask a mission's index by its name key:
  bool MissionIndexForData(HashID key, int32_t& index) override;
  // The player slot asks whether cutscene data is loaded:
  bool CutsceneGlobalSet() override;
  // A passed mission clears the saved-position information's last flag:
  void ClearSavedPositionFlag() override;
};
