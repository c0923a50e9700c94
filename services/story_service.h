#pragma once
// What the rest of the game asks of missions, cutscenes, conversations, speech, the schedule and
// saves (`story/`). Its provider: story/story_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class StoryService {
 public:
  virtual ~StoryService() = default;

  // The animated models ask:
  // Cutscene data loaded and not yet playing: bounding spheres follow joint 2,
  // not the root joint 1.
  virtual bool CutsceneSpheresFollowJoint2() { return false; }

  // The action trees' dialog tracks ask:
  // The current dialog line: -1 none, 0 not yet speaking, 1 speaking.
  virtual int32_t DialogLineState() { return -1; }
  // The model of cast member 0..7 of the dialog bank.
  virtual AM_RenObj* DialogCastModel(int32_t /*member*/) { return nullptr; }
  // Region streaming asks of the cutscenes' special models:
  // The peds and objects of a model go before it is renamed (objects that may not be deleted stay).
  virtual void RemovePedsOfModel(int32_t /*model*/) {}
  virtual void RemoveObjectsOfModel(int32_t /*model*/) {}
  // Renames a model record in the cutscenes' way; false leaves it to the record itself.
  virtual bool RenameSpecialModel(int32_t /*model*/, const char* /*name*/) { return false; }
  // The texture store's slot of a name for a special model; -1 none.
  virtual int32_t SpecialModelTxdSlot(const char* /*name*/) { return -1; }
  virtual void SetSpecialModelTxd(int32_t /*model*/, int32_t /*slot*/) {}

  // The world's point lists and placement files ask of the missions:
  // A mission's index by its name key (-1 when the table has none); false
  // while there is no mission table, where the point lists read -1000000 and
  // the statistics -1.
  virtual bool MissionIndexForData(HashID /*key*/, int32_t& /*index*/) { return false; }
  // The condition of a conditional placed instance, by its kind and then the mission's key; an
  // instance whose condition is unmet is not placed.
  virtual bool PlacementConditionMet(uint32_t /*kind*/, uint32_t /*key*/) { return false; }
  // A dying player asks for the game's handling of its death, with the cause.
  virtual void PlayerDied(int32_t /*cause*/) {}
  // A bump between peds asks:
  // The second special animal or a non-player mission ped on either side.
  virtual bool IsMissionBumpPair(const CPed* /*a*/, const CPed* /*b*/) { return false; }
  // The ped speaks with a female voice.
  virtual bool HasFemaleVoice(const CPed* /*ped*/) { return false; }
  // The two bumped peds say their lines.
  virtual void BumpSpeech(CPed* /*a*/, CPed* /*b*/) {}

  // The peds' statistics table asks MissionIndexForData too.

  // The HUD asks:
  // A tutorial pause holds: the HUD's flashes count real time.
  virtual bool TutorialPauseHolds() { return false; }
  // The tutorial tracks ask of the missions: the running tutorial is done; the tutorial pause
  // set or cleared; the tutorial mission of a name key forced available (a key naming no
  // mission changes nothing).
  // The mission triggers ask: whether the mission (-1: none) may start now; the next
  // conversation's move-peds flag.
  virtual bool CanStartMission(int32_t /*mission*/, bool /*strict*/) { return false; }
  // The mission's title key; null when its record has none.
  virtual const char* MissionTitleKey(int32_t /*mission*/) { return nullptr; }
  // The mission of the mission controller that owns the action controller; -1 for none.
  virtual int32_t MissionOfController(const ActionController* /*controller*/) { return -1; }
  virtual void SetConversationMovePeds(bool /*on*/) {}
  virtual void CompleteActiveTutorial() {}
  virtual void SetTutorialPause(bool /*pause*/) {}
  virtual void ForceTutorialAvailable(HashID /*mission*/) {}
  // The action-tree conditions ask, of speech (a null ped asks about anyone):
  virtual bool IsSpeaking(CPed*) { return false; }
  virtual bool IsSpeechPreloaded(int32_t /*event*/, int32_t /*line*/, CPed*) { return false; }
  virtual bool HasSpeechForEvent(int32_t /*event*/, CPed*) { return false; }
  // The speech manager asks: the conversation tables hold the event's lip-sync data.
  virtual bool LipSyncHeld(int32_t /*event*/) { return false; }
  // Speech channel 0 or 1's lip-sync row shows the event's lip data for that line; false when
  // the tables hold none for it.
  virtual bool SelectLipSyncRow(int32_t /*channel*/, int32_t /*event*/, int32_t /*line*/) {
    return false;
  }
  // The channel's row goes to the other channel (`handOver`) or is cleared.
  virtual void ReleaseLipSyncRow(int32_t /*channel*/, bool /*handOver*/) {}
  // The length in seconds of the line the channel's row shows; 0 when it has none.
  virtual float LipSyncLineSeconds(int32_t /*channel*/) { return 0.0f; }
  // A lip playback of the row's line for the speaker, whose face (a ped's) is switched on to
  // follow it; 0 for none. Stopping it switches a ped's face off again.
  virtual uint32_t StartSpeechLip(int32_t /*channel*/, CEntity* /*speaker*/) { return 0; }
  virtual void StopSpeechLip(uint32_t /*handle*/, CEntity* /*speaker*/) {}

  // The ally, gift and conversation conditions ask, of missions and conversations:
  virtual bool MissionForbidsAllies() { return false; }
  // The gift kind of the first requirement that will apply to the ped's model once missions
  // still open are passed; false when none.
  virtual bool FutureGift(CPed*, int16_t* /*kind*/) { return false; }
  virtual bool InConversation(CPed*) { return false; }
  // The ped's conversation status and mood; false while no one knows.
  virtual bool ConversationStatus(CPed*, int32_t* /*status*/) { return false; }
  virtual bool ConversationMood(CPed*, int32_t* /*mood*/) { return false; }
  // The conversation-stance track asks: participant `index` takes that status and mood; false
  // for an empty slot.
  virtual bool SetConversationStance(int32_t /*index*/, int32_t /*status*/, int32_t /*mood*/) {
    return false;
  }
  // The main heap asks, before it gives up on a request:
  // A cutscene is being loaded.
  virtual bool IsCutsceneLoading() { return false; }
  // The object that plays the player in the cutscene being loaded; null when none.
  virtual CEntity* CutscenePlayerObject() { return nullptr; }
  // Removes everything a loading cutscene can do without.
  virtual void RemoveEverythingForCutscene() {}
  // The mission, errand, schedule and conversation conditions ask:
  virtual bool ConversationRunning() { return false; }
  virtual int32_t ErrandCompletions(int32_t /*errand*/) { return 0; }
  // The mission with that name key; -1 when none.
  virtual int32_t FindMission(HashID /*key*/) { return -1; }
  // The mission in the primary (0) or secondary (1) running slot; -1 when none.
  virtual int32_t RunningMission(int32_t /*slot*/) { return -1; }
  virtual int32_t CurrentMission() { return -1; }
  virtual int32_t CurrentClassMission() { return -1; }
  virtual bool MissionPassed(int32_t /*mission*/) { return false; }
  virtual bool MissionUnlocked(int32_t /*mission*/) { return false; }
  // How many classes the player skipped; false when nobody counts them.
  virtual bool ClassesSkipped(int32_t* /*count*/) { return false; }
  // The schedule's period of that name; -1 when none.
  virtual int32_t FindPeriod(const char* /*name*/) { return -1; }
  // A period's start and end in minutes of the day.
  virtual bool PeriodMinutes(int32_t /*period*/, int32_t* /*start*/, int32_t* /*end*/) {
    return false;
  }

  // The mission-manager and cutscene conditions ask:
  // The state of the mission in slot 0 (primary) or 1 (secondary); false when empty.
  virtual bool SlotMissionState(int32_t /*slot*/, int32_t* /*state*/) { return false; }
  virtual bool AnyMissionActive() { return false; }
  // Interactive music asks: the name of a mission running in the mission
  // manager's primary or secondary slot holds the text.
  virtual bool RunningMissionNameHas(const char* /*text*/) { return false; }
  // Whether the slot is active and runs that mission.
  virtual bool SlotRunsMission(int32_t /*slot*/, int32_t /*mission*/) { return false; }
  // Successes over every mission; false when nobody counts them.
  virtual bool TotalSuccessCount(int32_t* /*count*/) { return false; }
  virtual bool MissionStatus(int32_t /*mission*/, uint16_t* /*successCount*/, uint32_t* /*flags*/) {
    return false;
  }
  // The cheats' unlock lists: the mission's completed flag (bit 3 of its status flags) set or
  // cleared.
  virtual void SetMissionCompleted(int32_t /*mission*/, bool /*completed*/) {}
  // The answer to whether the running mission may be left; false when nobody answers.
  virtual bool AskExitMission(bool /*ask*/, int32_t* /*answer*/) { return false; }
  virtual bool CanLaunchMission() { return false; }
  virtual bool ClassMissionActive() { return false; }
  virtual bool IsMissionRunning(int32_t /*mission*/) { return false; }
  virtual bool CutsceneRunning() { return false; }
  // The lights are held to the cutscene cap from a lit cutscene's start until its data go.
  virtual bool CutsceneLighting() { return false; }
  // The cutscene camera asks: the running cutscene's name; null when none.
  virtual const char* RunningCutsceneName() { return nullptr; }
  // The world's entities ask:
  // Whether a ped takes part in the current conversation.
  virtual bool IsConversationParticipant(const CEntity* /*ped*/) { return false; }
  // The speech handlers ask, of the conversation a speaker takes part in:
  // its kind and the event of its previous line (-1 for none); false when the
  // speaker is in none.
  virtual bool SpeechConversation(const CEntity* /*speaker*/, int32_t* /*kind*/,
                                  int32_t* /*previousEvent*/) {
    return false;
  }
  // The speech streams ask: the playlist number and header offset of the line speech channel
  // 0 or 1 is to play; false when the conversations give it none.
  virtual bool SpeechChannelLine(int32_t /*channel*/, int32_t* /*playlist*/,
                                 uint32_t* /*headerOffset*/) {
    return false;
  }

  // The world's process asks of the running cutscene (CutsceneRunning, above, the renderer too):
  // Fills up to `max` of the cutscene's entities, or of its objects (30 slots each); the count.
  virtual int32_t CutsceneEntities(CEntity** /*out*/, int32_t /*max*/) { return 0; }
  virtual int32_t CutsceneObjects(CEntity** /*out*/, int32_t /*max*/) { return 0; }
  // Binds the cutscene object as action context and steps its controller.
  virtual void StepCutsceneObjectController(CEntity* /*object*/, float /*seconds*/) {}
  // A restart drops the cutscene's data.
  virtual void DeleteCutsceneData() {}
  // The action trees' cutscene tracks ask:
  // The animated model of the first cutscene object named by either key (the second is the
  // winter name, asked only in winter); null when none.
  virtual void* CutsceneObjectModel(HashID /*key*/, HashID /*winterKey*/) { return nullptr; }

  // The game clock asks (ConversationRunning, CutsceneRunning, MissionPassed and AnyMissionActive,
  // above, stop it too):
  // A running mission's record stops the clock (or it is a concurrent mission while the tired
  // period is current).
  virtual bool MissionStopsClock() { return false; }

  // The scripts' entity lookups ask:
  // While a cutscene runs: the entry of its object table; null for none.
  virtual CEntity* CutsceneObject(int32_t /*index*/) { return nullptr; }

  // The player and ped commands ask, of the conversations and the mission triggers:
  // While a conversation runs, the ped leaves its participant slots.
  virtual void LeaveConversation(CPed* /*ped*/) {}
  // Starts the conversation a file's path names with those peds; false when it does not start.
  virtual bool StartConversation(const char* /*file*/, const char* /*path*/, CPed* const* /*peds*/,
                                 int32_t /*count*/) {
    return false;
  }
  // IsConversationParticipant, above: the ped commands ask it too.
  // Adds a character trigger to the mission trigger manager.
  virtual void AddCharacterTrigger(const ScriptCharacterTrigger& /*trigger*/) {}

  // The player slot and targeting ask:
  // The cutscene global the curfew reads (apart from CutsceneRunning, which it was never told).
  virtual bool CutsceneGlobalSet() { return false; }
  // The streams ask: the cutscene manager's second cutscene flag.
  virtual bool CutsceneSecondFlag() { return false; }
  // Some mission runs; a pass-out outside one respawns the player as passed out.
  virtual bool AnyMissionRunning() { return false; }
  // The player's conversation byte; without the dialogue, set.
  virtual bool PlayerConversationByte() { return true; }

  // Area transitions ask:
  // Whether a mission holds the player's control (a transition then skips its wait for the fade).
  virtual bool MissionHoldsControl() { return false; }

  // The HUD asks:
  // The mission character trigger posts its prompt through ShowHudPromptText.
  virtual void PostCharacterTriggerPrompt() {}

  // The missions ask of the conversations:
  // A mission's set-up ends the conversation that runs.
  virtual void EndConversation() {}

  // The missions ask, of speech and the saved position:
  // The pass speech of a mission.
  virtual void RequestPassSpeech(int32_t /*mission*/) {}
  // The flag the saved-position question returns last, cleared as a mission passes.
  virtual void ClearSavedPositionFlag() {}

  // The sound preload track asks of the cutscenes: a stream on the cutscene channel, once the
  // channel is free.
  virtual void PlayCutsceneStream(const char* /*name*/, float /*volume*/) {}

  // The story's dialogue tracks ask, of the running conversation:
  // Participant 0..7; null when the slot is empty or no conversation runs.
  virtual CPed* ConversationParticipant(int32_t /*index*/) { return nullptr; }
  virtual int32_t ConversationSpeaker() { return 0; }
  virtual void SetConversationSpeaker(int32_t /*speaker*/) {}
  // Participants 0 and 1 turn to face each other.
  virtual void FaceConversationPair() {}
  // The current speaker's mouth closes.
  virtual void CloseSpeakerMouth() {}
  // The facial tracks ask: one row of a facial track's table on the ped's face (kind 0 eye,
  // 1 eyelid, 2 eyebrow, 3 mouth; values: look x, look y and speed for the eye, else the value),
  // at its start or, `ending`, at its end. False: the ped has no facial state.
  virtual bool ApplyFacialTrack(CPed* /*ped*/, int32_t /*kind*/, int32_t /*mode*/,
                                const float* /*values*/, bool /*ending*/) {
    return false;
  }
  // The peds' faces ask: a lip playback's mouth opening, 0..1 (0 for a stopped handle).
  virtual float LipValue(uint32_t /*handle*/) { return 0.0f; }
  // The mission track asks: starts the mission with the track's option.
  virtual void StartMissionFromTrack(int32_t /*mission*/, uint8_t /*option*/) {}
  // The end-mission track asks: the primary and or the secondary slot's mission failed as ended
  // by its tree, without a reason shown.
  virtual void EndMissionFromTrack(bool /*primary*/, bool /*secondary*/) {}
  // The school-rule tracker asks, of the periods and the class missions (school_rule_facts.h):
  virtual bool SchoolDay(SchoolDayFacts* /*out*/) { return false; }
};

namespace svc {
inline StoryService& Story() { return ServiceSlot<StoryService>::Get(); }
}  // namespace svc
