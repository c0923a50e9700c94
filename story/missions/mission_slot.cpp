/*
 * Takes one mission through a slot as a state machine: StartInSlot claims the slot and Update
 * carries it on, waiting for fades, messages and script functions. The usual path is starting, set
 * up, fading in, running, ending, ending main, cleaning up, done, idle. Succeed enters it at
 * ending; Fail enters at ended, from which a restartable mission goes to the retry question
 * instead of the cleanup. Setup, Finish and Aftermath do the work between states. The objective
 * list, the clock and the camera fade are shared by both slots.
 */
#include "story/missions/mission_slot.h"

#include <cstdio>

#include "app/core/pad.h"
#include "app/core/vector.h"
#include "gameplay/game_clock.h"
#include "story/missions/mission_objectives.h"
#include "story/missions/mission_mgr.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/story_service.h"
#include "services/script_service.h"
#include "services/shell_service.h"

namespace {
constexpr int kSetupPumpLimit = 5;
constexpr float kAmbientClearRadius = 4000.0f;
// Item numbers the object attribute table may hand out before the scan of
// its item ranges stops.
constexpr int32_t kItemIconScanLimit = 1024;

bool FadeRunning() { return svc::Camera().FadeState() == 2; }
// A completion message that allows continuing may stay on screen without holding the slot back.
bool MessageHolds() {
  return svc::Hud().CompletionMessageShowing() && !svc::Hud().CompletionMessageAllowsContinue();
}
bool ScriptRuns(CMissionSlot* slot, const char* function) {
  return svc::Script().MissionFunctionRunning(slot, function);
}
}  // namespace

void CMissionSlot::Clear() { *this = CMissionSlot{}; }

void CMissionSlot::Stop(CMissionSlot* slot) {
  if (!slot || slot->mission < 0) return;
  // The main function is ended and the controller released while the slot still refers to them,
  // because Clear resets every field. This is an immediate stop: MissionCleanup isn't started and
  // Finish isn't called, so no pass is counted.
  slot->TerminateMain();
  if (slot->controller) slot->controller->ReleaseQuiet();
  slot->Clear();
}

bool CMissionSlot::Fail(CMissionSlot* slot, int debug, int bustedNow, int deadNow, int fadeOut,
                        int showMessage, const char* text, int passedOutNow) {
  return slot && slot->Fail(debug != 0, bustedNow != 0, deadNow != 0, fadeOut != 0,
                            showMessage != 0, text, passedOutNow != 0);
}

void RenderMissionSlotOverlay(CMissionSlot* slot) {
  if (slot && slot->Runs(false) && slot->exitQuestionOpen) slot->DrawQuestion();
}

bool CMissionSlot::IsSecondary() const { return this == CMissionMgr::GetSecondarySlot(); }

bool CMissionSlot::Runs(bool activeOnly) const {
  // A slot waiting at the retry question still counts as running, since only idle and done are
  // left out. With activeOnly, a mission whose Setup is still to come doesn't count either.
  if (mission < 0 || state == kSlotIdle || state == kSlotDone) return false;
  return !activeOnly || state != kSlotStarting;
}

int32_t CMissionSlot::StartInSlot(int32_t index) {
  // This check and the controller lookup come before the first write, so a refused start leaves
  // the slot as it was: 0 for a bad index or an occupied slot, -1 when there is no controller
  // entry.
  if (index < 0 || index >= CMissionMgr::GetNumMissions() || mission >= 0) return 0;
  const int entry = CMissionMgr::FindController(index);
  if (entry < 0) return -1;
  const CMissionData& d = *CMissionMgr::GetMissionData(index);
  mission = index;
  lastPassed = -1;
  CMissionStatus& st = *CMissionMgr::GetMissionStatus(index);
  ++st.attempts;
  st.flags |= kMissionNotMissable;
  if (d.Kind() == kMissionKindClass) CMissionMgr::MarkClassOffersStarted();
  controller = CMissionMgr::GetController(entry);
  if (!d.NoFade() && svc::Camera().FadeState() != 1) CMissionMgr::FadeOut();
  state = kSlotStarting;
  fromRestart = false;
  suppressTitle = false;
  svc::Peds().ClearPlayerMissionFlag();
  return 1;
}

void CMissionSlot::MoveHiddenPlayerOut() {
  if (!svc::Peds().PlayerInStealthProp()) return;
  const float* exit = CMissionMgr::s_stealthExit;
  svc::Peds().TeleportPlayer(CVector(exit[0], exit[1], exit[2]), exit[3]);
}

void CMissionSlot::Setup() {
  const CMissionData& d = *CMissionMgr::GetMissionData(mission);
  char shortName[64];
  const char* name = CMissionMgr::GetMissionShortName(mission, shortName, sizeof(shortName));
  char file[96];
  if (name) {
    std::snprintf(file, sizeof(file), "%s.bin", name);
    svc::Hud().LoadMissionText(file, d.Kind() == kMissionKindConcurrent ? 1 : 0);
  }
  // Frees a dictionary still held before its handle is overwritten below; Setup also runs again on
  // a retry.
  ReleaseTextures();
  if (d.TextureDictionary() && name) {
    std::snprintf(file, sizeof(file), "TXD/Missions/%s.NFT", name);
    textureDictionary = svc::Render().LoadMissionDictionary(file);
    LookUpItemTextures();
  }
  svc::Story().EndConversation();
  svc::Peds().ResetPedMissionStates();
  if (!d.AlliesAllowed()) svc::AI().DismissAllies();
  MoveHiddenPlayerOut();
  svc::Peds().ResetPlayerMissionValues();
  if (!d.NoFade()) svc::AI().RemoveAmbientPeds(kAmbientClearRadius);
  // Cleared before the script starts, so that values set while MissionSetup runs survive until the
  // fades are decided.
  noFadeInAtStart = false;
  noFadeInAtEnd = false;
  alreadyFaded = false;
  if (svc::Script().LoadMissionScript(this, d.Script())) {
    svc::Script().StartMissionFunction(this, "MissionSetup");
    // Up to five script passes let a short MissionSetup finish within this call. On a first start,
    // a longer one goes on while kSlotSetUp waits for it.
    for (int i = 0; i < kSetupPumpLimit && ScriptRuns(this, "MissionSetup"); ++i)
      svc::Script().PumpScripts();
  }
  busted = dead = passedOut = false;
  lastPassed = -1;
  svc::Audio().StartMissionAudio();
  svc::Audio().StartMissionBanks(mission);
}

void CMissionSlot::RunMain() {
  svc::Audio().StopAmbientGroup();
  svc::Script().StartMissionFunction(this, "main");
  if (controller) controller->PlayNode("Run");
}

void CMissionSlot::TerminateMain() { svc::Script().TerminateMissionMain(this); }

void CMissionSlot::RunCleanup() {
  svc::Script().StartMissionFunction(this, "MissionCleanup");
  svc::Script().MarkMissionCleaningUp(this);
}

void CMissionSlot::Succeed(bool debug, bool fadeOut) {
  svc::Story().ClearSavedPositionFlag();
  endedByDebug = debug;
  // Only a running mission can be passed; in any other state `passed` and `state` stay as they
  // are. The pass itself is counted later, in Finish.
  if (mission < 0 || state != kSlotRunning) return;
  passed = true;
  // Without a fade-out, alreadyFaded tells kSlotEnding not to wait for a fade. Going straight to
  // that state also keeps a passed mission away from the retry question.
  if (fadeOut)
    CMissionMgr::FadeOut();
  else
    alreadyFaded = true;
  state = kSlotEnding;
  if (CMissionMgr::GetMissionData(mission)->CountsForCompletion())
    svc::Peds().StoreLastStoryMission(mission);
  svc::Script().ResetMissionOtherThreads(this);
}

bool CMissionSlot::Fail(bool debug, bool bustedNow, bool deadNow, bool fadeOut, bool showMessage,
                        const char* text, bool passedOutNow) {
  if (!controller) return false;
  // Reasons add up and are noted before the state check, so one that arrives after the mission has
  // ended is still there for Aftermath to read.
  busted = busted || bustedNow;
  dead = dead || deadNow;
  passedOut = passedOut || passedOutNow;
  if (state != kSlotRunning) return false;
  if (showMessage) {
    const char* shown = text;
    // Being busted outranks death, and both outrank the caller's text. passedOut has no message of
    // its own here.
    if (busted) {
      shown = "M_FAIL_BUSTED";
    } else if (dead) {
      const int32_t h = CGameClock::GetHours();
      const int32_t m = CGameClock::GetMinutes();
      // The pass-out text covers deaths from 1:59 to 4:59: at 1:58 the message is "M_FAIL_DEAD",
      // at 2:00 it is "M_FAIL_PASSOUT".
      shown = (h == 1 && m == 59) || (h >= 2 && h <= 4) ? "M_FAIL_PASSOUT" : "M_FAIL_DEAD";
    }
    svc::Hud().ShowCompletionMessage("M_FAIL", shown);
  }
  passed = false;
  state = kSlotEnded;
  endedByDebug = debug;
  alreadyFaded = !fadeOut;
  return true;
}

void CMissionSlot::AbandonFor(int32_t index) {
  // Leaves without asking. kSlotCleaningUp reads pendingMission and leaveConfirmed to start the
  // next mission once this one is cleaned up.
  pendingMission = index;
  leaveConfirmed = true;
  exitQuestionOpen = false;
  if (state == kSlotRunning) {
    passed = false;
    endedByDebug = false;
    state = kSlotEnded;
  }
}

void CMissionSlot::AskToLeaveFor(int32_t index) {
  if (!Runs(false)) {
    CMissionMgr::StartMission(index, false);
    return;
  }
  pendingMission = index;
  exitQuestionOpen = true;
  // Update does nothing but poll the question while this is set, so the mission's state stands
  // still until there is an answer.
  suspended = true;
  svc::Shell().SetGameFlowControl(false);
  svc::Hud().OpenQuestion(this, "EXIT_MISSION", "EXIT_BUTTONS");
}

void CMissionSlot::DrawQuestion() {
  // The question draws itself through the front end while it is open.
}

void CMissionSlot::ShowTitle() {
  if (mission < 0) return;
  const CMissionData& d = *CMissionMgr::GetMissionData(mission);
  const int32_t k = d.Kind();
  // Called on each Update from setup until main starts. suppressTitle is read every time, so
  // setting it during MissionSetup stops the title from then on.
  if ((k == kMissionKindStory || k == kMissionKindClass || k == kMissionKindStoryAlt) &&
      d.ShowTitle() && d.Title() && *d.Title() && !suppressTitle)
    svc::Hud().ShowMissionTitle(d.Title(), 5.0f, 2.0f);
}

void CMissionSlot::Finish() {
  svc::Peds().ClearPlayerMissionFlag();
  if (!svc::Peds().PlayerInVehicle()) MoveHiddenPlayerOut();
  svc::Peds().ResetPlayerMissionValues();
  svc::Script().CollectGarbage();
  CMissionStatus* st = CMissionMgr::GetMissionStatus(mission);
  if (passed && st) {
    svc::Story().RequestPassSpeech(mission);
    lastPassed = mission;
    // s_firstPassCount grows only on the step from 0 to 1 passes, so passing a mission again
    // leaves it alone.
    if (++st->passes == 1) ++CMissionMgr::s_firstPassCount;
    if (controller) controller->PlayNode("Succeed");
  } else {
    lastPassed = -1;
    if (controller) controller->PlayNode("Fail");
  }
  svc::Camera().RestorePlayerCamera();
  svc::Peds().GivePlayerControl();
  svc::Hud().StopMissionTimer();
  svc::Audio().EndMissionAudio();
  svc::Audio().EndMissionBanks(mission);
  svc::Peds().ResetPedMissionStates();
  svc::AI().RevertAmbientVehicles();
  svc::AI().ResetPopulation();
  svc::Gameplay().ClearSchoolRuleFlags();
  svc::Shell().ResetRespawnOverrides();
  // The list is shared, so the end of a secondary mission must not wipe the primary mission's
  // objectives.
  if (!IsSecondary()) CMissionObjectiveMgr::Reset();
  CMissionMgr::s_autoRestart = 0;
  ReleaseTextures();
  svc::Hud().RadarRefresh();
  waitFrames = 0;
  concurrentAllowed = false;
}

void CMissionSlot::LookUpItemTextures() {
  itemTextureCount = 0;
  if (textureDictionary < 0) return;
  // The item ranges are finite; the bound keeps a wrong answer from spinning.
  for (int32_t n = 0; n < kItemIconScanLimit && itemTextureCount < kItemTextureCapacity; ++n) {
    int32_t item = -1;
    uint32_t key = 0;
    const char* icon = nullptr;
    if (!svc::ActionTrees().ItemIcon(n, &item, &key, &icon)) break;
    // An item without an icon, or whose texture isn't in the dictionary, takes no place, so the
    // filled entries stay packed from 0 to itemTextureCount - 1.
    if (!icon) continue;
    if (NiTexture* t = svc::Render().FindDictionaryTexture(textureDictionary, icon))
      itemTextures[itemTextureCount++] = {item, key, t};
  }
}

// Harmless to repeat, as the handle is -1 afterwards; both Setup and Finish rely on that.
void CMissionSlot::ReleaseTextures() {
  // The item textures live in the dictionary: they go with it.
  for (MissionItemTexture& t : itemTextures) t = MissionItemTexture{};
  itemTextureCount = 0;
  if (textureDictionary >= 0) svc::Render().ReleaseMissionDictionary(textureDictionary);
  textureDictionary = -1;
}

void CMissionSlot::AdvanceClockToNextPeriod() {
  const int32_t h = CGameClock::GetHours();
  const int32_t m = CGameClock::GetMinutes();
  int32_t toH = h, toM = 0;
  // The branches are tried in order, and hours 11 and 15 depend on it: the half-hour case must
  // come before the whole-hour one. 11:10 goes to 11:30, 11:30 to 13:00, 15:45 to 18:00 and 0:20
  // to 1:00.
  if (h >= 1 && h <= 8) {
    toH = 9;
  } else if (h == 9 || h == 10 || (h == 11 && m < 30)) {
    toH = 11, toM = 30;
  } else if (h == 11 || h == 12) {
    toH = 13;
  } else if (h == 13 || h == 14 || (h == 15 && m < 30)) {
    toH = 15, toM = 30;
  } else if (h == 15 || h == 16 || h == 17) {
    toH = 18;
  } else if (h >= 18 && h <= 20) {
    toH = 21;
  } else if (h == 21 || h == 22) {
    toH = 23;
  } else if (h == 23 || h == 0) {
    toH = 1;
  } else {
    toM = m;
  }
  CGameClock::SetTime(toH, toM);
}

void CMissionSlot::Aftermath() {
  const CMissionData& d = *CMissionMgr::GetMissionData(mission);
  const bool anyReason = busted || dead || passedOut;
  // A restartable mission that failed gets its respawn from the retry question's answer instead.
  if (!passed && !d.Restartable()) {
    svc::Shell().SetMissionRestartReasons(busted, dead, passedOut);
    if (anyReason) svc::Shell().RespawnAfterMission(false, d.StartsAutomatically());
  }
  if (d.StopClock()) {
    // Failure puts the stored time back, except for a class, which moves the clock on whether
    // passed or not.
    if (!passed && d.Kind() != kMissionKindClass) {
      CGameClock::RestoreTime();
    } else {
      // The three adjustments build on each other, so their order matters: an end time of 10:00
      // plus 45 minutes gives 10:45, and the next period then makes it 11:30.
      if (d.SetTimeAtEnd()) CGameClock::SetTime(d.EndHour(), d.EndMinute());
      if (d.EndMinutes() > 0) CGameClock::AdvanceMinutes(static_cast<uint32_t>(d.EndMinutes()));
      if (d.NextPeriodAtEnd()) AdvanceClockToNextPeriod();
    }
  }
  // No fade-in here after a bust, death or pass-out, nor when another mission is about to start in
  // this one's place.
  if (!noFadeInAtEnd && !anyReason && !leaveConfirmed) CMissionMgr::FadeIn();
}

void CMissionSlot::UpdateExitQuestion() {
  if (!exitQuestionOpen || leaveConfirmed) return;
  if (svc::Hud().QuestionOnScreen(this)) {
    // Answer 2 confirms leaving. Game flow control isn't given back here but in kSlotCleaningUp,
    // just before the next mission starts.
    if (svc::Hud().QuestionAnswer(this) == 2) {
      leaveConfirmed = true;
      exitQuestionOpen = false;
      svc::Hud().CloseQuestion(this);
      suspended = false;
      if (state == kSlotRunning) {
        passed = false;
        endedByDebug = false;
        state = kSlotEnded;
      }
    }
    return;
  }
  // The question has gone without a confirmed exit, so the mission resumes where it was suspended.
  exitQuestionOpen = false;
  svc::Hud().CloseQuestion(this);
  suspended = false;
  svc::Shell().SetGameFlowControl(true);
  svc::Peds().StopInvulnerableIdle();
}

void CMissionSlot::Update() {
  // Must run before the `suspended` test: this call is what clears the flag, and behind the test a
  // suspended slot would never wake.
  UpdateExitQuestion();
  if (suspended || svc::Hud().PausedForQuestion()) return;
  if (mission < 0 && state == kSlotIdle) return;
  // With no mission but a state other than idle, record 0 stands in so that `d` has something to
  // refer to.
  const CMissionData& d = *CMissionMgr::GetMissionData(mission < 0 ? 0 : mission);
  const bool skipFade = d.SimpleFade() || d.NoFade();
  switch (state) {
    case kSlotStarting:
      if (FadeRunning()) return;
      svc::Audio().FadeWithCamera();
      Setup();
      state = kSlotSetUp;
      ShowTitle();
      return;
    case kSlotSetUp:
      ShowTitle();
      if (d.StopClock() && d.ForceNight()) CGameClock::ForceNight();
      CGameClock::StoreTime();
      if (ScriptRuns(this, "MissionSetup")) return;
      svc::Peds().StopInvulnerableIdle();
      // Without a fade-in there is nothing to wait for, so main starts at once; otherwise
      // kSlotFadingIn starts it when the fade is over.
      if (skipFade || noFadeInAtStart) {
        RunMain();
        state = kSlotRunning;
      } else {
        state = kSlotFadingIn;
        CMissionMgr::FadeIn();
      }
      noFadeInAtStart = false;
      return;
    case kSlotFadingIn:
      ShowTitle();
      if (skipFade || !FadeRunning()) {
        RunMain();
        state = kSlotRunning;
      }
      return;
    case kSlotEnded:
      if (MessageHolds()) return;
      if (!alreadyFaded) CMissionMgr::FadeOut();
      if (d.Restartable()) {
        svc::Camera().SetFadeColour(0, 0, 0, 128);
        state = kSlotOutcome;
      } else {
        state = kSlotEnding;
      }
      return;
    case kSlotOutcome:
      if (FadeRunning() || MessageHolds()) return;
      svc::Script().ResetMissionOtherThreads(this);
      // The failure is recorded and the textures released before the player answers, so a retry
      // has to go through Setup again.
      Finish();
      state = kSlotRetryQuestion;
      CMissionMgr::s_reevaluateAll = 1;
      return;
    case kSlotRetryQuestion:
      // The retry question's buttons, on the pad that plays.
      if (IsPadButtonBeingPressed(kButtonYes, 0)) {
        // A retry doesn't pass through StartInSlot, so `attempts` isn't raised again.
        fromRestart = true;
        svc::Shell().RespawnAfterMission(true, d.StartsAutomatically());
        Setup();
        CMissionMgr::FadeIn();
        state = kSlotRestarting;
      } else if (IsPadButtonBeingPressed(kButtonNo, 0)) {
        fromRestart = false;
        svc::Shell().RespawnAfterMission(false, false);
        CMissionMgr::FadeIn();
        state = kSlotDone;
      }
      return;
    case kSlotRestarting:
      if (!FadeRunning()) {
        RunMain();
        state = kSlotRunning;
      }
      return;
    case kSlotEnding:
      if (MessageHolds()) return;
      // A running fade holds the ending unless alreadyFaded is set and quietEnd isn't. With both
      // set, the slot still waits.
      if (FadeRunning() && !(alreadyFaded && !quietEnd)) return;
      svc::Script().ResetMissionOtherThreads(this);
      waitFrames = 0;
      TerminateMain();
      state = kSlotEndingMain;
      return;
    case kSlotEndingMain:
      // MissionCleanup must not start while main is still running, so the slot stays here until
      // the terminated function is gone.
      if (ScriptRuns(this, "main")) {
        ++waitFrames;
        return;
      }
      waitFrames = 0;
      RunCleanup();
      state = kSlotCleaningUp;
      return;
    case kSlotCleaningUp: {
      CMissionSlot* primary = CMissionMgr::GetPrimarySlot();
      // A secondary mission leaves the audio alone while the primary slot is past its start,
      // because that mission may still be using it.
      if (!IsSecondary() || !primary->Runs(true)) svc::Audio().ResetMissionAudio();
      if (ScriptRuns(this, "MissionCleanup")) {
        ++waitFrames;
        return;
      }
      // Finish and Aftermath need the mission, the controller and the fade flags, so these are
      // reset only afterwards.
      Finish();
      if (!quietEnd) Aftermath();
      state = kSlotDone;
      controller = nullptr;
      fromRestart = alreadyFaded = quietEnd = noFadeInAtEnd = false;
      // Forced availability lasts for one run: flags of 0x17 become 0x11, losing the forced and
      // debug bits together. A debug bit without the forced one stays.
      if (CMissionStatus* st = CMissionMgr::GetMissionStatus(mission);
          st && (st->flags & kMissionForcedAvailable))
        st->flags &= static_cast<uint8_t>(~(kMissionForcedAvailable | kMissionFromDebug));
      CMissionMgr::s_reevaluateAll = 1;
      exitQuestionOpen = false;
      if (leaveConfirmed) {
        // Copied out because Clear wipes it, and Clear has to come first because StartInSlot
        // refuses a slot that still holds a mission.
        const int32_t next = pendingMission;
        Clear();
        svc::Shell().SetGameFlowControl(true);
        CMissionMgr::StartMission(next, false);
      }
      return;
    }
    case kSlotDone:
      // The slot stays occupied until the closing fade is over, so no new mission can claim it in
      // between.
      if (d.NoFade() || !FadeRunning()) {
        state = kSlotIdle;
        mission = -1;
        concurrentAllowed = false;
        controller = nullptr;
      }
      return;
    // kSlotRunning ends up here: a running mission changes state only through Succeed, Fail or a
    // confirmed exit.
    default:
      return;
  }
}
