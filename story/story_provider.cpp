/*
 * Answers questions and carries out requests about missions, conversations, cutscenes, speech and
 * the school day by forwarding them to the managers that hold that state. The only state kept here
 * is the line number chosen for each of two speech channels. SelectLipSyncRow must set it before
 * LipSyncLineSeconds, StartSpeechLip or SpeechChannelLine can find a line, and ReleaseLipSyncRow
 * clears it or hands it to the other channel. Absent results come back mostly as null, -1 or
 * false, so callers test the answer before using it.
 */
#include "story/story_provider.h"

#include <cstring>

#include "acttree/controller/dialog_tracks.h"
#include "audio/speech/speech_events.h"
#include "audio/speech/speech_manager.h"
#include "peds/ped.h"
#include "peds/ped_facial.h"
#include "story/conversations/conversation_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/gift_requirements.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_slot.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "render/objects/txd_store.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "story/schedule/school_period_schedule.h"
#include "story/speech/dialog_speech.h"
#include "story/speech/lip_sync_table.h"
#include "gameplay/mission_triggers.h"
#include "gameplay/punishment_system.h"
#include "peds/player_slot.h"
#include "services/ped_service.h"
#include "services/school_rule_facts.h"

// The cutscene manager's stand-in never plays a cutscene, so the second of
// its playing flags is always clear: loaded data alone moves the sphere.
bool StoryProvider::CutsceneSpheresFollowJoint2() { return CCutsceneMgr::s_dataLoaded != 0; }

// The world's placement files ask:
bool StoryProvider::PlacementConditionMet(uint32_t kind, uint32_t key) {
  return PersistentEntities::IsConditionMet(static_cast<int32_t>(kind), key);
}

bool StoryProvider::IsCutsceneLoading() { return CCutsceneMgr::IsLoading(); }
CEntity* StoryProvider::CutscenePlayerObject() { return CCutsceneMgr::FindPlayerObject(); }

void StoryProvider::RemoveEverythingForCutscene() {
  CCutsceneMgr::RemoveEverythingBecauseCutsceneDoesntFitInMemory();
}

int32_t StoryProvider::FindMission(HashID key) {
  return static_cast<int32_t>(CMissionMgr::FindMission(key));
}

// Goes by the count of passes, not by the completed mark that SetMissionCompleted changes. A
// mission without a status counts as not passed.
bool StoryProvider::MissionPassed(int32_t mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return s && s->passes > 0;
}

// The mission triggers, the script's trigger command and the HUD ask:
bool StoryProvider::CanStartMission(int32_t mission, bool strict) {
  return CMissionMgr::CanStartMission(mission, strict);
}

void StoryProvider::SetConversationMovePeds(bool on) { CConversationMgr::SetMovePeds(on); }

// Entries are walked upward until GetController gives null, which is the only way the loop ends
// without a match. Either of an entry's two controllers may match; -1 covers a null argument as
// well as no match.
int32_t StoryProvider::MissionOfController(const ActionController* controller) {
  if (!controller) return -1;
  for (int entry = 0;; ++entry) {
    const CMissionController* c = CMissionMgr::GetController(entry);
    if (!c) return -1;
    if (c->Controller(0) == controller || c->Controller(1) == controller) return c->mission;
  }
}

// A bad index, a mission without data and an empty title all give null, so a caller has one case
// to test.
const char* StoryProvider::MissionTitleKey(int32_t mission) {
  if (mission < 0 || mission >= CMissionMgr::GetNumMissions()) return nullptr;
  const CMissionData* data = CMissionMgr::GetMissionData(mission);
  const char* title = data ? data->Title() : nullptr;
  return title && title[0] ? title : nullptr;
}

void StoryProvider::AddCharacterTrigger(const ScriptCharacterTrigger& trigger) {
  CMissionTriggerMgr::AddScriptTrigger(trigger);
}

void StoryProvider::PostCharacterTriggerPrompt() { CMissionTriggerMgr::PostTalkPrompt(); }

// The HUD and the tutorial tracks ask:
bool StoryProvider::TutorialPauseHolds() { return CMissionMgr::s_tutorialPause != 0; }

// This raises a flag and ends nothing itself.
void StoryProvider::CompleteActiveTutorial() { CMissionMgr::s_tutorialDone = 1; }

void StoryProvider::SetTutorialPause(bool pause) { CMissionMgr::s_tutorialPause = pause ? 1 : 0; }

// The flag alone does not change what is on offer, so availability is worked out again in the same
// call. An unknown mission leaves everything as it was.
void StoryProvider::ForceTutorialAvailable(HashID mission) {
  CMissionStatus* s = CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(mission));
  if (!s) return;
  s->flags |= kMissionForcedAvailable;
  CMissionMgr::UpdateAvailability(true);
}

// The game clock asks:
bool StoryProvider::ConversationRunning() { return CConversationMgr::IsActive(); }

bool StoryProvider::CutsceneRunning() { return CCutsceneMgr::IsRunning(); }
bool StoryProvider::CutsceneLighting() { return CCutsceneMgr::IsLightingOn(); }

bool StoryProvider::AnyMissionActive() {
  return CMissionSlot::IsActive(CMissionMgr::GetPrimarySlot()) ||
         CMissionSlot::IsActive(CMissionMgr::GetSecondarySlot());
}

// The line is requested only when there is a player ped and the speech manager allows a success
// line for this mission.
void StoryProvider::RequestPassSpeech(int32_t mission) {
  cSNDSpeechManager& speech = cSNDSpeechManager::Get();
  CEntity* player = CWorld::FindPlayerPed();
  if (player && speech.MissionSuccessLineAllowed(mission))
    speech.RequestSpeechEvent(player, nullptr, speech_event::kPlayerMissionSuccess);
}

// The text may stand anywhere in the short name and its case counts. An empty text matches the
// first active mission that has a name.
bool StoryProvider::RunningMissionNameHas(const char* text) {
  if (!text) return false;
  for (const CMissionSlot* slot :
       {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()}) {
    if (!CMissionSlot::IsActive(slot)) continue;
    // The buffer lasts for one pass of the loop, so the name is searched before the next slot is
    // looked at.
    char name[64];
    const char* s = CMissionMgr::GetMissionShortName(slot->mission, name, sizeof name);
    if (s && std::strstr(s, text)) return true;
  }
  return false;
}

bool StoryProvider::MissionStopsClock() {
  // One slot that holds the clock is enough; inactive slots have no say.
  for (const CMissionSlot* s : {CMissionMgr::GetPrimarySlot(), CMissionMgr::GetSecondarySlot()}) {
    if (!CMissionSlot::IsActive(s)) continue;
    const CMissionData* data = CMissionMgr::GetMissionData(s->mission);
    if (data->StopClock()) return true;
    // A concurrent mission holds the clock while the player is tired, so the
    // night cannot run out under it.
    if (data->Kind() == kMissionKindConcurrent &&
        CSchoolPeriodSchedule::IsInPeriod(CSchoolPeriodSchedule::FindPeriod("PER_TIRED"), 0, -1))
      return true;
  }
  return false;
}

void StoryProvider::EndConversation() { CConversationMgr::End(); }

// Status and mood come from the same lookup; this call and the next each pass null for the half
// they do not want.
bool StoryProvider::ConversationStatus(CPed* ped, int32_t* status) {
  return CConversationMgr::GetStance(ped, status, nullptr);
}
bool StoryProvider::ConversationMood(CPed* ped, int32_t* mood) {
  return CConversationMgr::GetStance(ped, nullptr, mood);
}
bool StoryProvider::SetConversationStance(int32_t index, int32_t status, int32_t mood) {
  return CConversationMgr::SetParticipantStance(index, status, mood);
}
// Writes at most max entries and returns how many were written. The rest of the array is left
// alone, so callers must go by the count.
int32_t StoryProvider::CutsceneEntities(CEntity** out, int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; i < CCutsceneMgr::GetEntityCount() && n < max; ++i)
    out[n++] = CCutsceneMgr::GetEntity(i);
  return n;
}
int32_t StoryProvider::CutsceneObjects(CEntity** out, int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; i < CCutsceneMgr::GetExtraEntityCount() && n < max; ++i)
    out[n++] = CCutsceneMgr::GetExtraEntity(i);
  return n;
}
void StoryProvider::StepCutsceneObjectController(CEntity* object, float seconds) {
  CCutsceneMgr::StepExtraEntity(object, seconds);
}
void* StoryProvider::CutsceneObjectModel(HashID key, HashID winterKey) {
  return CCutsceneMgr::FindObjectModel(key, winterKey);
}
// The index is looked up only while a cutscene runs; entities still held outside that time are not
// handed out.
CEntity* StoryProvider::CutsceneObject(int32_t index) {
  return CCutsceneMgr::IsRunning() ? CCutsceneMgr::GetEntity(index) : nullptr;
}

const char* StoryProvider::RunningCutsceneName() {
  return CCutsceneMgr::IsRunning() ? CCutsceneMgr::GetName() : nullptr;
}
void StoryProvider::DeleteCutsceneData() { CCutsceneMgr::DeleteCutsceneData(); }

bool StoryProvider::InConversation(CPed* ped) { return CConversationMgr::IsParticipant(ped); }
bool StoryProvider::IsConversationParticipant(const CEntity* ped) {
  return CConversationMgr::IsParticipantEntity(ped);
}
void StoryProvider::LeaveConversation(CPed* ped) { CConversationMgr::ForgetParticipantNode(ped); }
bool StoryProvider::StartConversation(const char* file, const char* path, CPed* const* peds,
                                      int32_t count) {
  // The old cast is cleared first, so the new peds do not join whoever was left from before. The
  // peds are added ahead of Start, and a false answer from it does not take them out again here.
  CConversationMgr::ClearParticipants();
  for (int32_t i = 0; i < count; ++i) CConversationMgr::AddParticipant(peds[i]);
  return CConversationMgr::Start(file, path);
}

// Three answers: -1 for no current line, 0 for a line not yet released, 1 for one that is.
int32_t StoryProvider::DialogLineState() {
  const DialogLineTrack* line = DialogLineTrack::CurrentLine();
  return line ? (line->Released() ? 1 : 0) : -1;
}
// Outside a running conversation this is null, which the callers below rely on to do nothing.
CPed* StoryProvider::ConversationParticipant(int32_t index) {
  return CConversationMgr::IsActive() ? CConversationMgr::GetParticipant(index) : nullptr;
}
// The dialog bank's cast is the running conversation's participants.
AM_RenObj* StoryProvider::DialogCastModel(int32_t member) {
  CPed* ped = ConversationParticipant(member);
  return ped ? ped->animModel : nullptr;
}
int32_t StoryProvider::ConversationSpeaker() { return CConversationMgr::GetCurrentSpeaker(); }
void StoryProvider::SetConversationSpeaker(int32_t speaker) {
  CConversationMgr::SetCurrentSpeaker(speaker);
}
void StoryProvider::FaceConversationPair() { CConversationMgr::FaceEachOther(); }
void StoryProvider::StartMissionFromTrack(int32_t mission, uint8_t option) {
  CMissionMgr::StartMission(mission, option != 0);
}

void StoryProvider::EndMissionFromTrack(bool primary, bool secondary) {
  // The fail marks the slot ended by its tree and not passed; its end
  // processing (recorded as a fail, player, camera and scripts reset) runs at
  // the slot's next step, as for any mission end.
  for (CMissionSlot* slot : {primary ? CMissionMgr::GetPrimarySlot() : nullptr,
                             secondary ? CMissionMgr::GetSecondarySlot() : nullptr})
    if (slot) slot->Fail(true, false, false, true, false, nullptr, false);
}

// Takes the mouth's mode back to 0 and aims the opening at 0 at the mouth's own speed instead of
// writing the value directly. Nothing happens without a conversation, a speaker or a face.
void StoryProvider::CloseSpeakerMouth() {
  CPed* ped = ConversationParticipant(CConversationMgr::GetCurrentSpeaker());
  if (CFacialAnimation* face = ped ? ped->GetFacialAnimation() : nullptr) {
    face->mouth.SetMode(0);
    face->mouth.opening.SetTarget(0.0f, face->mouth.speed);
  }
}
// False means the ped or its face is absent; it says nothing about the values given.
bool StoryProvider::ApplyFacialTrack(CPed* ped, int32_t kind, int32_t mode, const float* values,
                                     bool ending) {
  CFacialAnimation* face = ped ? ped->GetFacialAnimation() : nullptr;
  if (!face) return false;
  ApplyFacialTrackRow(*face, kind, mode, values, ending);
  return true;
}
// A handle whose playback has ended reads 0, so a mouth still holding it gets a closed value.
float StoryProvider::LipValue(uint32_t handle) { return CLipSyncTable::GetLipValue(handle); }

bool StoryProvider::LipSyncHeld(int32_t event) { return CLipSyncTable::IsRegistered(event); }

namespace {
// The line each speech channel's row shows; -1 for none.
int32_t g_speechRowLine[2] = {-1, -1};

// A channel number is also a lip view number, which is why channels are passed straight to the
// table and channel ^ 1 names the other one.
bool SpeechRow(int32_t channel) { return channel == 0 || channel == 1; }

// The order matters at both ends: facial animation is enabled before the face is fetched, and the
// lip handle is cleared before it is disabled. A speaker that is not a ped is skipped.
void SetSpeakerMouth(CEntity* speaker, uint32_t handle) {
  CPed* ped = speaker && speaker->IsPed() ? static_cast<CPed*>(speaker) : nullptr;
  if (!ped) return;
  if (handle) ped->EnableFacialAnimation(true);
  if (CFacialAnimation* face = ped->GetFacialAnimation()) face->mouth.SetLipHandle(handle);
  if (!handle) ped->EnableFacialAnimation(false);
}
}  // namespace

bool StoryProvider::SelectLipSyncRow(int32_t channel, int32_t event, int32_t line) {
  // The registration test is needed because ShowEvent accepts an event whose file is not in and
  // shows an empty view. The line number is not checked here; a wrong one later gives a length of
  // 0 and no lip handle.
  if (!SpeechRow(channel) || !CLipSyncTable::IsRegistered(event) ||
      !CLipSyncTable::ShowEvent(channel, event, false))
    return false;
  g_speechRowLine[channel] = line;
  return true;
}

void StoryProvider::ReleaseLipSyncRow(int32_t channel, bool handOver) {
  if (!SpeechRow(channel)) return;
  if (handOver) {
    CLipSyncTable::CopyView(channel ^ 1);
    g_speechRowLine[channel ^ 1] = g_speechRowLine[channel];
  }
  CLipSyncTable::ClearView(channel);
  g_speechRowLine[channel] = -1;
}

// Zero stands for a bad channel, no chosen line and a line the view does not hold, as well as for
// a stored length of zero.
float StoryProvider::LipSyncLineSeconds(int32_t channel) {
  if (!SpeechRow(channel) || g_speechRowLine[channel] < 0) return 0.0f;
  const LipLineRecord* line = CLipSyncTable::FindLine(channel, g_speechRowLine[channel], -1, -1);
  return line ? line->duration : 0.0f;
}

uint32_t StoryProvider::StartSpeechLip(int32_t channel, CEntity* speaker) {
  if (!SpeechRow(channel) || g_speechRowLine[channel] < 0) return 0;
  const uint32_t handle = CLipSyncTable::StartLip(channel, g_speechRowLine[channel], speaker);
  // With no free playback the handle is 0 and the speaker's face is left as it is.
  if (handle) SetSpeakerMouth(speaker, handle);
  return handle;
}

void StoryProvider::StopSpeechLip(uint32_t handle, CEntity* speaker) {
  if (!handle) return;
  // A handle that is already dead is ignored by the table, but the speaker's mouth is still
  // cleared and facial animation turned off. A zero handle returns earlier and touches neither.
  CLipSyncTable::StopLip(handle, speaker);
  SetSpeakerMouth(speaker, 0);
}

// The lip record's first audio number becomes the playlist and its second the header offset. Both
// pointers must be valid; they are written without a test, and only on success.
bool StoryProvider::SpeechChannelLine(int32_t channel, int32_t* playlist, uint32_t* headerOffset) {
  if (!SpeechRow(channel) || g_speechRowLine[channel] < 0) return false;
  uint32_t zero = 0, first = 0, second = 0;
  if (!CLipSyncTable::GetLineAudio(channel, g_speechRowLine[channel], &zero, &first, &second))
    return false;
  *playlist = static_cast<int32_t>(first);
  *headerOffset = second;
  return true;
}

namespace {
// Slot 0 is the primary running slot, 1 the secondary; null for others.
CMissionSlot* RunningSlot(int32_t slot) {
  if (slot == 0) return CMissionMgr::GetPrimarySlot();
  if (slot == 1) return CMissionMgr::GetSecondarySlot();
  return nullptr;
}
}  // namespace

// Gives the mission number the slot holds without asking whether the slot is active;
// SlotRunsMission asks that too.
int32_t StoryProvider::RunningMission(int32_t slot) {
  const CMissionSlot* s = RunningSlot(slot);
  return s ? s->mission : -1;
}

int32_t StoryProvider::CurrentMission() {
  const CMissionSlot* s = CMissionMgr::GetActiveSlot();
  return s ? s->mission : -1;
}

int32_t StoryProvider::CurrentClassMission() { return CMissionMgr::FindActiveKind1Mission(); }

// Reads the same mark that SetMissionCompleted writes; the count of passes plays no part.
bool StoryProvider::MissionUnlocked(int32_t mission) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return s && (s->flags & kMissionMarkedCompleted) != 0;
}

bool StoryProvider::SlotMissionState(int32_t slot, int32_t* state) {
  const CMissionSlot* s = RunningSlot(slot);
  // A slot without a mission has no state to report, and the output is then left untouched.
  if (!s || s->mission < 0) return false;
  *state = s->state;
  return true;
}

bool StoryProvider::SlotRunsMission(int32_t slot, int32_t mission) {
  const CMissionSlot* s = RunningSlot(slot);
  // The test for a negative number keeps -1 from matching a slot whose own mission is -1.
  return mission >= 0 && CMissionSlot::IsActive(s) && s->mission == mission;
}

bool StoryProvider::TotalSuccessCount(int32_t* count) {
  *count = CMissionMgr::GetPassedCount();
  return true;
}

void StoryProvider::SetMissionCompleted(int32_t mission, bool completed) {
  CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  if (!s) return;
  // Only the completed bit changes. The flags widen to int in the expression, hence the cast back
  // to 8 bits.
  s->flags = static_cast<uint8_t>(completed ? s->flags | kMissionMarkedCompleted
                                            : s->flags & ~kMissionMarkedCompleted);
}

bool StoryProvider::MissionStatus(int32_t mission, uint16_t* successCount, uint32_t* flags) {
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  if (!s) return false;
  *successCount = s->passes;
  *flags = s->flags;
  return true;
}

// The return value tells that the question could be put, and is true throughout; the answer itself
// goes through the pointer, which must not be null.
bool StoryProvider::AskExitMission(bool ask, int32_t* answer) {
  *answer = CMissionMgr::AskExitMission(ask);
  return true;
}

bool StoryProvider::CanLaunchMission() { return CMissionMgr::s_launchedThisFrame != 0; }

bool StoryProvider::ClassMissionActive() { return CMissionMgr::IsKind1MissionActive(); }

// The count the scripts set on the school rules.
bool StoryProvider::ClassesSkipped(int32_t* count) {
  if (!count) return false;
  *count = CPunishmentSystem::ClassSkipCount();
  return true;
}

// Starts from the struct's defaults and overwrites what can be found out, so a day with no next
// class keeps the defaults in the period fields. True means the facts were filled in, not that
// there is a class.
bool StoryProvider::SchoolDay(SchoolDayFacts* out) {
  if (!out) return false;
  *out = SchoolDayFacts{};
  out->classMissionAvailable = CMissionMgr::FindActiveKind1Mission();
  if (const CMissionData* d = CMissionMgr::GetMissionData(out->classMissionAvailable))
    out->classMissionRepeatable = d->Repeatable();
  if (const CMissionSlot* primary = CMissionMgr::GetPrimarySlot())
    out->primarySlotMission = primary->mission;
  out->classMissionRunning = CMissionMgr::IsKind1MissionActive();
  const int32_t next = CSchoolPeriodSchedule::FindNextClassPeriod();
  out->nextClassPeriod = next;
  // The period calls below need a real index, so a negative result skips them.
  if (next >= 0) {
    out->nextClassType = CSchoolPeriodSchedule::GetPeriodType(next);
    out->inNextClassPeriod = CSchoolPeriodSchedule::IsInPeriod(next, 0, -1);
    int32_t h = 0, m = 0;
    CSchoolPeriodSchedule::GetStartTime(next, &h, &m);
    // Times are kept as minutes of the day: 8:30 becomes 8 * 60 + 30 = 510. The hour and minute
    // variables are reused for the end time, so the start must be stored first.
    out->startMinutes = h * 60 + m;
    CSchoolPeriodSchedule::GetEndTime(next, &h, &m);
    out->endMinutes = h * 60 + m;
  }
  out->currentPeriodType = CSchoolPeriodSchedule::GetPeriodType(-1);
  out->curfew = CSchoolPeriodSchedule::IsCurfew();
  return true;
}

bool StoryProvider::IsMissionRunning(int32_t mission) {
  return CMissionMgr::IsMissionActive(mission);
}

bool StoryProvider::AnyMissionRunning() { return CMissionMgr::IsAnyMissionRunning(); }

// The errand condition reads the player slot's completion counts.
int32_t StoryProvider::ErrandCompletions(int32_t errand) {
  return CPlayerSlot::GetErrandCompletion(errand);
}

// A null ped asks whether anyone is speaking. Lines still waiting for their gate do not count.
bool StoryProvider::IsSpeaking(CPed* ped) { return CDialogSpeech::IsSpeaking(ped); }

bool StoryProvider::IsSpeechPreloaded(int32_t event, int32_t line, CPed* ped) {
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  const int32_t current = m.CurrentChannel();
  // The line may sit in either of the two channels, so the current one is asked first and then the
  // other.
  return m.IsLinePreloaded(current, event, line, ped) ||
         m.IsLinePreloaded(current ^ 1, event, line, ped);
}

// The lines are looked up by the ped's model, so peds sharing a model get the same answer.
bool StoryProvider::HasSpeechForEvent(int32_t event, CPed* ped) {
  return ped && cSNDSpeechManager::Get().Library().HasLinesFor(event, ped->modelIndex);
}

int32_t StoryProvider::FindPeriod(const char* name) {
  return CSchoolPeriodSchedule::FindPeriod(name);
}

// Minutes of the day: 15:45 gives 945. An end after midnight is not carried over, so 23:00 to 1:00
// would give 1380 and 60, and a caller comparing them must allow for an end below the start.
bool StoryProvider::PeriodMinutes(int32_t period, int32_t* start, int32_t* end) {
  if (period < 0 || period >= CSchoolPeriodSchedule::GetCount() || !start || !end) return false;
  int32_t h = 0, m = 0;
  CSchoolPeriodSchedule::GetStartTime(period, &h, &m);
  *start = h * 60 + m;
  CSchoolPeriodSchedule::GetEndTime(period, &h, &m);
  *end = h * 60 + m;
  return true;
}

void StoryProvider::PlayCutsceneStream(const char* name, float volume) {
  CCutsceneMgr::PlayStream(name, volume, 0);
}

namespace {
bool NonPlayerMissionPed(const CPed* ped) {
  return ped && !ped->IsPlayer() && ped->createdBy == kPedCreatedMission;
}
}  // namespace

// One mission ped is enough. The player does not count as one, but a mission ped bumping the
// player does.
bool StoryProvider::IsMissionBumpPair(const CPed* a, const CPed* b) {
  return NonPlayerMissionPed(a) || NonPlayerMissionPed(b);
}

bool StoryProvider::HasFemaleVoice(const CPed* ped) { return svc::Peds().IsFemale(ped); }

// The bumped wish goes to its handler, which picks the line; the one of the pair who is not the
// player is heard, as the shove's hit voice is.
void StoryProvider::BumpSpeech(CPed* a, CPed* b) {
  if (!a || !b) return;
  // If a is the player, b speaks; otherwise a does, also when neither is the player. The other ped
  // goes along as the second party of the event.
  CPed* speaker = a->IsPlayer() ? b : a;
  CPed* other = speaker == a ? b : a;
  cSNDSpeechManager::Get().RequestSpeechEvent(speaker, other, speech_event::kBumped);
}

namespace {
// A ped in this state is left to its own end.
constexpr int32_t kPedStateKeptFromRemoval = 13;
}  // namespace

void StoryProvider::RemovePedsOfModel(int32_t model) {
  CPool* pool = CPools::GetPedPool();
  if (!pool || model < 0) return;
  // Peds are removed while the pool is walked. Going by slot number and reading a slot only when
  // it is reached avoids holding a pointer to a ped that an earlier removal may have deleted.
  for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
    auto* ped = static_cast<CPed*>(pool->GetAt(slot));
    // Empty slots, other models, the player and peds in the kept state are passed over, so peds of
    // the model can remain afterwards.
    if (!ped || ped->modelIndex != model || ped->IsPlayer() ||
        svc::Peds().PedStateOf(ped) == kPedStateKeptFromRemoval)
      continue;
    CWorld::RemoveAndDelete(ped);
  }
}

int32_t StoryProvider::SpecialModelTxdSlot(const char* name) {
  // An empty name counts as no name. The -1 can go straight to SetSpecialModelTxd, which then
  // changes nothing.
  return name && *name ? CTxdStore::FindSlot(name) : -1;
}

// With no dictionary, not even the generic one, the model keeps the one it has.
void StoryProvider::SetSpecialModelTxd(int32_t model, int32_t slot) {
  CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  if (info && slot >= 0) info->txdSlot = static_cast<int16_t>(slot);
}

// The gift kind is written only when a future entry is found for the ped; on false it keeps its
// old value.
bool StoryProvider::FutureGift(CPed* ped, int16_t* kind) {
  if (!ped || !kind) return false;
  const GiftRequirement* e =
      CGiftRequirementTable::Entry(CGiftRequirementTable::FindFutureEntryForPed(ped));
  if (!e) return false;
  *kind = e->giftType;
  return true;
}

bool StoryProvider::MissionForbidsAllies() { return CMissionMgr::IsAllyBlockingMissionRunning(); }

// Unknown names answer false as well: the point lists then read -1000000 and
// the statistics -1, as for a game without a mission table.
bool StoryProvider::MissionIndexForData(HashID key, int32_t& index) {
  // The index is set only on success, so a caller's default survives an unknown key.
  const int32_t found = CMissionMgr::FindMission(key);
  if (found < 0) return false;
  index = found;
  return true;
}

// Tells that cutscene data is loaded, which is a different question from CutsceneRunning.
bool StoryProvider::CutsceneGlobalSet() { return CCutsceneMgr::s_dataLoaded != 0; }

void StoryProvider::ClearSavedPositionFlag() { SetSavedPositionFlag(false); }
