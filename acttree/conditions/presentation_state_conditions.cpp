// (The kinds' header comes through registered_kinds.h, after ConditionOf.)
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/presentation_state_conditions.h"
#include "acttree/core/tree_body.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "story/schedule/school_period_schedule.h"

namespace {
// Byte offsets of four-byte slots in the stored record, after its first word. A kind may use only
// the slots its image declares room for: kA and kB fit in 12 bytes, while kD needs 20.
constexpr uint32_t kA = 4;  // first parameter
constexpr uint32_t kB = 8;
constexpr uint32_t kC = 12;
constexpr uint32_t kD = 16;
constexpr int32_t kHudKinds = 48;
constexpr int32_t kMinutesPerDay = 24 * 60;

// The lock's input number of camera buttons 0-8; -1 where the lock does not
// apply (button 5).
constexpr int32_t kButtonInputs[] = {10, 2, 3, 6, 7, -1, 9, 2, 3};

// Both outputs are cleared first, so a caller that ignores the result reads an unknown button as
// up. A button held back by the lock still returns true, but reads as up both now and before.
bool ButtonDown(int32_t index, bool* down, bool* wasDown) {
  *down = *wasDown = false;
  if (!svc::Camera().CameraButton(index, down, wasDown)) return false;
  // The index is tested before the table is read, as buttons past 8 have no entry. Button 0 maps
  // to input 10 and is masked unless the lock excepts 10; buttons 1 and 7 share input 2, so one
  // exception frees both.
  if (index >= 0 && index <= 8 && kButtonInputs[index] >= 0 && svc::Script().ButtonLockOn() &&
      !svc::Script().ButtonLockExcepts(kButtonInputs[index]))
    *down = *wasDown = false;
  return true;
}

// A mission named by key, looked up once into the record's cache word.
int32_t CachedMission(ObjectImage& image, uint32_t keyOffset, uint32_t cacheOffset) {
  // -2 marks a key not looked up yet, so each record with a cache word must start with it. A
  // failed search is stored too, and a missing mission is not searched for again.
  if (image.Get<int32_t>(cacheOffset) == -2) {
    image.Set<int32_t>(cacheOffset, svc::Story().FindMission(image.Get<uint32_t>(keyOffset)));
  }
  return image.Get<int32_t>(cacheOffset);
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()

// --- Camera, buttons and HUD ----------------------------------------------------------

ACT_DEFAULTS(ConditionButtonState) {}
bool ConditionButtonState::Evaluate(ActionContext*) {
  bool down = false, wasDown = false;
  ButtonDown(Param<int32_t>(kA), &down, &wasDown);
  // 0 asks for held, 1 for up, and 2 and 3 alike for newly pressed: down now but not before. Other
  // values fail.
  switch (Param<int32_t>(kB)) {
    case 0:
      return down;
    case 1:
      return !down;
    case 2:
    case 3:
      return down && !wasDown;
    default:
      return false;
  }
}

ACT_DEFAULTS(ConditionCameraDesired) { SetParam<int32_t>(kA, 1); }
bool ConditionCameraDesired::Evaluate(ActionContext*) {
  int32_t desired = 0;
  // The call's result is tested first because desired stays 0 without an answer, which would match
  // a parameter of 0.
  return svc::Camera().DesiredCamera(&desired) && desired == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionCameraActive) {}
bool ConditionCameraActive::Evaluate(ActionContext*) {
  int32_t kind = 0;
  return svc::Camera().ActiveCameraKind(&kind) && kind == Param<int32_t>(kA);
}

ACT_DEFAULTS(ConditionCameraDesiredReset) {}
bool ConditionCameraDesiredReset::Evaluate(ActionContext*) {
  int32_t desired = 0;
  return svc::Camera().DesiredCameraReset() && svc::Camera().DesiredCamera(&desired) &&
         desired != 0;
}

ACT_DEFAULTS(ConditionCameraLocked) {}
bool ConditionCameraLocked::Evaluate(ActionContext*) {
  return !svc::Camera().PlayerCameraControl();
}

ACT_DEFAULTS(ConditionCameraAllowScriptedChange) {}
bool ConditionCameraAllowScriptedChange::Evaluate(ActionContext*) {
  return svc::Camera().AllowsScriptedCameraChange();
}

ACT_DEFAULTS(ConditionCameraBlending) {}
bool ConditionCameraBlending::Evaluate(ActionContext*) { return svc::Camera().CameraBlending(); }

ACT_DEFAULTS(ConditionCameraFading) {}
// Passes only while a fade is under way; a screen already black reports 1 and fails.
bool ConditionCameraFading::Evaluate(ActionContext*) { return svc::Camera().FadeState() == 2; }

ACT_DEFAULTS(ConditionCameraInWidescreen) {}
bool ConditionCameraInWidescreen::Evaluate(ActionContext*) { return svc::Camera().Widescreen(); }

ACT_DEFAULTS(ConditionHudComponentVisible) {}
bool ConditionHudComponentVisible::Evaluate(ActionContext*) {
  const int32_t kind = Param<int32_t>(kA);
  return kind >= 0 && kind < kHudKinds && svc::Hud().HudComponentVisible(kind);
}

ACT_DEFAULTS(ConditionWeaponHudLocked) {}
bool ConditionWeaponHudLocked::Evaluate(ActionContext*) { return svc::Hud().WeaponHudLocked(); }

ACT_DEFAULTS(ConditionWeaponHudActive) {}
bool ConditionWeaponHudActive::Evaluate(ActionContext*) { return svc::Hud().WeaponWheelOpen(); }

ACT_DEFAULTS(ConditionWeaponWheelOn) {}
bool ConditionWeaponWheelOn::Evaluate(ActionContext*) { return svc::Hud().WeaponWheelOpen(); }

ACT_DEFAULTS(ConditionIsTakingPictureFreeze) {}
bool ConditionIsTakingPictureFreeze::Evaluate(ActionContext*) { return svc::Hud().PictureFreeze(); }

// --- Missions, errands, schedule, clock, conversations, scripts ------------------------

namespace {
// Only the time and mission conditions get a type number of their own. The conversation and script
// conditions return the base number, so IsA cannot tell those two apart.
TypeIdSlot g_timeCondType;
TypeIdSlot g_missionCondType;
}  // namespace

ACT_DEFAULTS(CConversationActiveCond) {}
bool CConversationActiveCond::Evaluate(ActionContext* context) {
  // A conversation counts only when no ped is evaluating; a null context is treated like one
  // without a ped.
  return svc::Story().ConversationRunning() && !(context && context->Ped);
}
const char* CConversationActiveCond::Name() const { return "ConversationActive"; }
TypeId CConversationActiveCond::GetTypeId() { return Condition::GetTypeId(); }

ACT_DEFAULTS(CErrandCond) {}
bool CErrandCond::Evaluate(ActionContext*) {
  return svc::Story().ErrandCompletions(Param<int32_t>(kA)) > 0;
}

// kB chooses the running slot, primary by default, and kC is the cache word for the mission named
// by kA.
ACT_DEFAULTS(ConditionLastMission) {
  SetParam<uint8_t>(kB, 1);
  SetParam<int32_t>(kC, -2);
}
bool ConditionLastMission::Evaluate(ActionContext*) {
  const int32_t mission = CachedMission(Image(), kA, kC);
  // An empty running slot also reads -1, so without this test an unknown mission would match it.
  if (mission < 0) return false;
  return svc::Story().RunningMission(Param<uint8_t>(kB) ? 0 : 1) == mission;
}

ACT_DEFAULTS(CMissionUnlockedCond) { SetParam<int32_t>(kB, -2); }
bool CMissionUnlockedCond::Evaluate(ActionContext*) {
  const int32_t mission = CachedMission(Image(), kA, kB);
  if (mission < 0) return false;
  return svc::Story().MissionPassed(mission) || svc::Story().MissionUnlocked(mission);
}

ACT_DEFAULTS(CClassSkippedCond) { SetParam<int32_t>(kA, 1); }
bool CClassSkippedCond::Evaluate(ActionContext*) {
  int32_t skipped = 0;
  if (!svc::Story().ClassesSkipped(&skipped)) return false;
  // kB turns the test round. With kA at 3, a zero kB passes from 3 skipped classes up, and a
  // nonzero kB passes for 0 to 2.
  return Param<uint8_t>(kB) ? skipped < Param<int32_t>(kA) : skipped >= Param<int32_t>(kA);
}

ACT_DEFAULTS(CTimeCond) {}
bool CTimeCond::Evaluate(ActionContext*) {
  return svc::Gameplay().TimeInRange(Param<int32_t>(kA), Param<int32_t>(kB), Param<int32_t>(kC),
                                     Param<int32_t>(kD));
}
const char* CTimeCond::Name() const { return "TimeCond"; }
TypeId CTimeCond::GetTypeId() { return g_timeCondType.Get(); }

// In kC, -1 means the window runs to the period's own end; in kD it means the period has not been
// looked up.
ACT_DEFAULTS(CPeriodCond) {
  SetParam<int32_t>(kC, -1);
  SetParam<int32_t>(kD, -1);
}
bool CPeriodCond::Evaluate(ActionContext*) {
  // The name is resolved on first use and the period kept in the record. A name that is not found
  // leaves -1 here, so the next evaluation tries again.
  if (Param<int32_t>(kD) == -1) {
    const TreeBody* body = Body();
    const char* name = body ? body->Text(Param<uint32_t>(kA)) : nullptr;
    if (!name) return false;
    SetParam<int32_t>(kD, svc::Story().FindPeriod(name));
  }
  int32_t start = 0, end = 0, now = 0;
  const int32_t period = Param<int32_t>(kD);
  if (period < 0 || !svc::Story().PeriodMinutes(period, &start, &end) ||
      !svc::Gameplay().ClockMinutes(&now))
    return false;
  const int32_t length = Param<int32_t>(kC);
  // Wide, so minutes from the tree's data cannot overflow.
  const int64_t from = int64_t{start} - Param<int32_t>(kB);
  // The length counts from the period's start, not from the earlier `from`. A start of 540 with kB
  // at 10 and kC at 30 gives a window from 530 to 570.
  const int64_t to = length == -1 ? end : int64_t{start} + length;
  // Minutes after `from`, over midnight where the window wraps.
  const auto since = [&](int64_t minute) {
    // The remainder of a negative number is negative in C++, hence the added day. With `from` at
    // 1430 and `to` at 20, the end is 30 minutes on, and a clock at 5 is 15 minutes on and inside.
    return ((minute - from) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
  };
  // The first minute is inside and the last is not. A window whose ends fall on the same minute of
  // the day has length 0 and never passes.
  return since(now) < since(to);
}

ACT_DEFAULTS(CDayCond) { SetParam<uint8_t>(kB, 1); }
// The week is the schedule's cycle of days, not the calendar's.
bool CDayCond::Evaluate(ActionContext*) {
  return CSchoolPeriodSchedule::IsDay(Param<int32_t>(kA), Param<uint8_t>(kB) != 0);
}

ACT_DEFAULTS(CLuaCond) {}
bool CLuaCond::Evaluate(ActionContext*) {
  const TreeBody* body = Body();
  if (!body) return false;
  const char* script = body->Text(Param<uint32_t>(kC));
  const char* function = body->Text(Param<uint32_t>(kD));
  int32_t result = 0;
  // Both names must be found in the tree's text before the call, and a result of 0 or less fails.
  return script && function && svc::Script().CallScriptFunction(script, function, &result) &&
         result > 0;
}
const char* CLuaCond::Name() const { return "LuaCond"; }
TypeId CLuaCond::GetTypeId() { return Condition::GetTypeId(); }

ACT_DEFAULTS(CMissionCond) { SetParam<int32_t>(kB, -2); }
bool CMissionCond::Evaluate(ActionContext*) {
  int32_t mission = -1;
  const HashID key = Param<uint32_t>(kA);
  // These two keys stand for whichever mission is current, so they are asked afresh each time and
  // bypass the cache. Any other key is resolved once into kB.
  if (key == ComputeNameHash("CurrentMission")) {
    mission = svc::Story().CurrentMission();
  } else if (key == ComputeNameHash("CurrentClassMission")) {
    mission = svc::Story().CurrentClassMission();
  } else {
    mission = CachedMission(Image(), kA, kB);
  }
  return mission >= 0 && svc::Story().MissionPassed(mission);
}
const char* CMissionCond::Name() const { return "MissionCond"; }
TypeId CMissionCond::GetTypeId() { return g_missionCondType.Get(); }
