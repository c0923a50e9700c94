/*
 * Plays one timed sequence of actions and judges the player's input against it. Start must come
 * first, since it empties the sequences and sets the active flag; AddAction then fills them and
 * StartSequence picks one. From there each Update steps both stick trackers, advances the clock
 * and judges the current action. The clock returns to zero when a window closes, so an action's
 * times count from the end of the window before it. Results are left in one-shot flags, which the
 * GetActionJust methods clear as they report them.
 */
#include "minigames/classes/class_chem.h"

#include <cmath>
#include <strings.h>

#include "app/core/controller_settings.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_factory.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kPush = 0.7f;

// The pad button of each button action (0-13), and of the stick clicks.
constexpr int32_t kActionButtons[14] = {7, 8, 6, 9, 10, 11, 14, 12, 13, 15, 2, 3, 0, 1};

// One entry per key-map action, in force from Start until End or the destructor restores the
// earlier map.
constexpr int32_t kChemKeyMap[kKeyMapActions] = {203, 205, 200, 208, 15, 1,  30, 31,  32,
                                                 17,  256, 16,  257, 18, 45, 46, 264, 262,
                                                 36,  23,  265, 263, 38, 37, 258};

// Apart from kNoGroup, each group matches one switch set by SetActiveActions.
enum Group { kFace, kShoulder, kClicks, kDpad, kPushes, kRotations, kNoGroup };

Group GroupOf(int32_t action) {
  if (action >= 0 && action <= 3) return kFace;
  if (action == 4 || action == 5 || action == 7 || action == 8) return kShoulder;
  if (action == 6 || action == 9) return kClicks;
  if (action >= 10 && action <= 13) return kDpad;
  if (action >= 14 && action <= 21) return kPushes;
  if (action >= 22 && action <= 33) return kRotations;
  return kNoGroup;
}

// An axis of a stick reads 0 while the stick's other axis is larger.
float StickAxis(int32_t axis) {
  // Flipping the lowest bit pairs axis 16 with 17 and 18 with 19. On an exact tie both axes keep
  // their values.
  const int32_t other = axis ^ 1;
  const float v = MGPadValue(axis), o = MGPadValue(other);
  return std::fabs(o) > std::fabs(v) ? 0.0f : v;
}

// Even rotation actions need negative revolutions and odd ones positive. Valid for rotation
// actions only.
bool NegativeTurn(int32_t action) { return action % 2 == 0; }

// The least turn that completes a rotation, in revolutions. Right-stick actions are folded onto
// the left-stick ones by taking off 6, so 32 becomes 26 and needs 0.2, while 28 becomes 22 and
// needs 0.4.
float TurnThreshold(int32_t action) {
  const int32_t k = action >= 28 ? action - 6 : action;
  return k >= 26 ? 0.2f : 0.4f;
}
}  // namespace

// Adds up the small angle changes between frames, so a turn can be followed past half a circle,
// which a single angle could not show.
void ChemStickTracker::Step(float x, float y, float dt) {
  if (engaged) previousAngle = angle;
  // The squared length is compared, so the stick engages beyond a radius of 0.5.
  if (x * x + y * y > 0.25f) {
    angle = std::atan2(x, y);
    // A fresh push starts from its own angle, which makes the first delta zero and forgets the
    // turns of the last push.
    if (!engaged) {
      previousAngle = engagedAngle = angle;
      timeEngaged = revolutions = accumulated = 0.0f;
    }
    float delta = angle - previousAngle;
    // The angle jumps by a full circle where pi meets -pi. Going from 3.0 to -3.0 gives -6.0,
    // which is corrected to about 0.28, the short way round.
    if (delta > kPi) delta -= 2.0f * kPi;
    if (delta < -kPi) delta += 2.0f * kPi;
    angularSpeed = dt > 0.0f ? delta / dt : 0.0f;
    engaged = true;
    timeEngaged += dt;
    accumulated += delta;
    revolutions = accumulated / (2.0f * kPi);
  } else {
    engaged = false;
    // The revolutions and the accumulated angle keep their last values here; they are zeroed when
    // the stick engages again.
    angle = angularSpeed = engagedAngle = timeEngaged = 0.0f;
  }
}

ClassChem::ClassChem() {
  kind = kMinigameChem;
  category = kMinigameClassroom;
  chemGameType = kChemGameNone;
}

// Covers a game destroyed before End has run, so the key map doesn't outlive it.
ClassChem::~ClassChem() {
  if (keyMapInstalled_) CControllerSettings::RestoreButtonMap();
}

// Letter case is ignored; null or an unknown name gives kChemGameNone.
void ClassChem::SetGameType(const char* type) {
  chemGameType = !type                           ? kChemGameNone
                 : strcasecmp(type, "CHEM") == 0 ? kChemGameChem
                 : strcasecmp(type, "SHOP") == 0 ? kChemGameShop
                                                 : kChemGameNone;
}

void ClassChem::Start() {
  clock = 0.0f;
  active = 1;
  // Render draws no prompt or timeline until the HUD is switched on from outside this method.
  hudEnabled = 0;
  currentSequence = -1;
  currentAction = 0;
  for (int32_t& c : actionCounts) c = 0;
  pixelsPerSecond = 128.0f;
  speedScale = 1.0f;
  pulseScale = 1.0f;
  leftStick = rightStick = ChemStickTracker{};
  failReported = justFinished = false;
  timelineVisible = true;
  timelineOnly = false;
  SetActiveActions(0);
  static const MinigameTextureEntry kTextures[] = {{0, "HRbutton_cross", "HRbutton_x"},
                                                   {1, "HRbutton_circl", "HRbutton_x"},
                                                   {2, "HRbutton_squa", "HRbutton_x"},
                                                   {3, "HRbutton_tri", "HRbutton_x"},
                                                   {5, "HRbutton_L1", "HRbutton_LR1_x"},
                                                   {4, "HRbutton_L2", "HRbutton_LR2_x"},
                                                   {6, "HRbutton_L3", "HRbutton_x"},
                                                   {8, "HRbutton_R1", "HRbutton_LR1_x"},
                                                   {7, "HRbutton_R2", "HRbutton_LR2_x"},
                                                   {9, "HRbutton_R3", "HRbutton_x"},
                                                   {14, "HRbutton_L3a", "HRbutton_x"},
                                                   {15, "HRbutton_R3a", "HRbutton_x"},
                                                   {16, "HRbutton_rotate", "HRbutton_rotate_x"},
                                                   {17, "HRanalog_arrow", "HRanalog_arrow_x"},
                                                   {18, "HRbutton_glow", "HRbutton_glow_x"},
                                                   {19, "HRbutton_sucess", "HRbutton_sucess_x"},
                                                   {20, "HRbutton_fail", "HRbutton_fail_x"},
                                                   {21, "HRbutton_LR1_glow", "HRbutton_LR1_glow_x"},
                                                   {22, "HRbutton_LR2_glow", "HRbutton_LR2_glow_x"},
                                                   {10, "dpad_up", "dpad_x"},
                                                   {11, "dpad_dwn", "dpad_x"},
                                                   {12, "dpad_lef", "dpad_x"},
                                                   {13, "dpad_rig", "dpad_x"},
                                                   {23, "HRbutton_W", ""},
                                                   {24, "HRbutton_A", ""},
                                                   {25, "HRbutton_S", ""},
                                                   {26, "HRbutton_D", ""},
                                                   {27, "HRbutton_Q", ""},
                                                   {28, "HRbutton_E", ""},
                                                   {29, "HRbutton_LMB", ""},
                                                   {30, "HRbutton_RMB", ""}};
  // The count must match the rows of the table. The rows may be in any order, since each carries
  // its own slot number, the one the display uses for GetTexture.
  LoadTextures(31, kTextures, "MG_Chem");
  ResetChemDisplayState();
  // The flag keeps installs and restores paired, so a second Start without an End does not install
  // the map twice.
  if (!keyMapInstalled_) {
    CControllerSettings::SetButtonMap(kChemKeyMap);
    keyMapInstalled_ = true;
  }
}

void ClassChem::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseTextures();
  if (keyMapInstalled_) {
    CControllerSettings::RestoreButtonMap();
    keyMapInstalled_ = false;
  }
}

bool ClassChem::AddAction(int32_t sequence, int32_t action, float start, float duration) {
  if (sequence < 0 || sequence >= kChemSequences) return false;
  int32_t& n = actionCounts[sequence];
  if (n >= kChemActionsPerSequence) return false;
  // The third argument is a duration, but the end time is what gets stored. A start of 1 with a
  // duration of 2 is kept as the window 1 to 3.
  actions[sequence][n++] = ChemAction{action, start, start + duration};
  return true;
}

// Rewinds to the first action with a fresh performance. The hit and failure counts run on across
// sequences.
bool ClassChem::StartSequence(int32_t sequence) {
  if (sequence < 0 || sequence >= kChemSequences || !active) return false;
  currentSequence = sequence;
  clock = hitTime = performance = 0.0f;
  currentAction = 0;
  done = justStarted = failed = false;
  failFlashTime = 0.0f;
  return true;
}

// Null when no sequence runs or when it has run past its last action, so callers must test it.
const ChemAction* ClassChem::Current() const {
  if (currentSequence < 0 || currentAction >= actionCounts[currentSequence]) return nullptr;
  return &actions[currentSequence][currentAction];
}

const ChemAction* ClassChem::Previous() const {
  if (currentSequence < 0 || currentAction <= 0) return nullptr;
  return &actions[currentSequence][currentAction - 1];
}

// Reading the flag clears it, so a second poll returns false. Asking about another action leaves
// it set.
bool ClassChem::GetActionJustStarted(int32_t action) {
  const ChemAction* a = Current();
  if (!a || a->action != action || !justStarted) return false;
  justStarted = false;
  return true;
}

bool ClassChem::GetActionJustFinished(int32_t action) {
  const ChemAction* a = Current();
  if (!a || a->action != action || !justFinished) return false;
  justFinished = false;
  return true;
}

bool ClassChem::GetActionJustFailed(int32_t action) {
  if (currentSequence < 0) return false;
  // A miss is found when the window closes, after currentAction has moved on and the clock has
  // been zeroed, so the failed action is then the previous one. Other failures happen with the
  // clock running and belong to the current one. The zero lasts until the next judged frame, so
  // the poll has to come before it.
  const ChemAction* a = clock == 0.0f ? Previous() : Current();
  if (!a || a->action != action || !failReported) return false;
  failReported = false;
  return true;
}

int32_t ClassChem::GetLastAction() const {
  if (currentSequence < 0) return -1;
  const ChemAction* a = Current();
  const ChemAction* p = Previous();
  if (!a) return p ? p->action : -1;
  // The previous action remains the last one through the wait and the open window, until the
  // current one is done.
  if (p && (clock < a->start || (clock < a->end && !done))) return p->action;
  if (clock < a->end && done) return a->action;
  return -1;
}

void ClassChem::SetActiveActions(int32_t mode) {
  // This is the state for mode 0 and for unknown modes. No mode turns on pushes and rotations
  // together, as both read the same sticks.
  faceButtonsOn = shoulderButtonsOn = stickClicksOn = dpadOn = rotationsOn = 1;
  stickPushesOn = 0;
  switch (mode) {
    case 1:
      shoulderButtonsOn = stickClicksOn = dpadOn = rotationsOn = 0;
      break;
    case 2:
      stickClicksOn = dpadOn = rotationsOn = 0;
      break;
    case 3:
      rotationsOn = 0;
      stickPushesOn = 1;
      break;
    case 4:
      faceButtonsOn = shoulderButtonsOn = stickClicksOn = dpadOn = 0;
      break;
    case 5:
      stickClicksOn = dpadOn = 0;
      break;
    case 6:
      faceButtonsOn = shoulderButtonsOn = stickClicksOn = dpadOn = rotationsOn = 0;
      stickPushesOn = 1;
      break;
    default:
      break;
  }
}

// Tells whether the input for an action is present now. An action whose group is switched off
// reads as absent, so it can neither score nor count as wrong input.
bool ClassChem::IsActionInput(int32_t action) const {
  switch (GroupOf(action)) {
    case kFace:
      if (!faceButtonsOn) return false;
      break;
    case kShoulder:
      if (!shoulderButtonsOn) return false;
      break;
    case kClicks:
      if (!stickClicksOn) return false;
      break;
    case kDpad:
      if (!dpadOn) return false;
      break;
    case kPushes: {
      if (!stickPushesOn) return false;
      // Two neighbouring actions share an axis, the even one taking its positive side: action 14
      // needs axis 17 above 0.7, action 15 needs it below -0.7.
      static constexpr int32_t kAxes[8] = {17, 17, 16, 16, 19, 19, 18, 18};
      const float v = StickAxis(kAxes[action - 14]);
      return (action % 2 == 0) ? v > kPush : v < -kPush;
    }
    case kRotations: {
      if (!rotationsOn) return false;
      const ChemStickTracker& s = action >= 28 ? rightStick : leftStick;
      if (!s.engaged) return false;
      // Accepts an engaged stick until it has gone a quarter turn the wrong way, so the action can
      // begin before any turn is made. Update checks the full turn separately.
      return NegativeTurn(action) ? s.revolutions < 0.25f : s.revolutions > -0.25f;
    }
    case kNoGroup:
      // A rest counts as performed at once, so it is hit on the first frame of its window. Other
      // numbers outside the groups read as no input.
      return action == kChemRest;
  }
  // Only actions 0 to 13 get this far, which keeps the index inside the table.
  return MGButtonPressed(kActionButtons[action]);
}

bool ClassChem::IsOtherInput(int32_t action) const {
  if (action == kChemRest) return false;
  // The scan stops at 21, so turning a stick never counts as a wrong input.
  for (int32_t a = 0; a <= 21; ++a)
    if (a != action && IsActionInput(a)) return true;
  return false;
}

bool ClassChem::IsAnyInput() const {
  for (int32_t a = 0; a <= 21; ++a)
    if (IsActionInput(a)) return true;
  return false;
}

void ClassChem::Fail() {
  justStarted = justFinished = false;
  failed = failReported = true;
  // Averages the performance with -1, so 0.5 becomes -0.25 and repeated failures draw it towards
  // -1.
  performance = (performance - 1.0f) * 0.5f;
  ++failures;
}

void ClassChem::Update() {
  if (dialog.open) {
    const int32_t answer = dialog.Update();
    if ((dialog.style == 1 || dialog.style == 3) && answer == 2) active = 0;
    return;
  }
  // An open dialog elsewhere also holds the clock, so no window runs out behind it.
  if (OpenDialogCount() > 0 || currentSequence < 0) return;
  const float dt = MinigameFrameSeconds();
  // The sticks are stepped before any judging, so the tests below see this frame's turn.
  leftStick.Step(MGPadValue(16), MGPadValue(17), dt);
  rightStick.Step(MGPadValue(18), MGPadValue(19), dt);
  clock += dt;
  const ChemAction* a = Current();
  if (!a) {
    // An empty sequence (or one run out) finishes at once.
    success = 1;
    currentSequence = -1;
    End();
    return;
  }
  const float s = a->start, e = a->end;
  if (clock <= s) {
    // Input before the window opens is a failure, except in the shop game.
    if (chemGameType != kChemGameShop && IsAnyInput()) {
      done = false;
      Fail();
    }
    return;
  }
  if (clock > e) {
    // The next action is timed from zero; whatever the clock ran past the end is dropped.
    clock = hitTime = 0.0f;
    justStarted = justFinished = false;
    // Kept because done must be cleared for the next action before this one is judged.
    const bool wasDone = done;
    done = false;
    ++currentAction;
    if (!wasDone)
      Fail();
    else
      failed = false;
    if (currentAction >= actionCounts[currentSequence]) {
      // Reaching the end counts as success even with misses; how well it went is told by
      // performance, hits and failures.
      success = 1;
      currentSequence = -1;
      End();
    }
    return;
  }
  // A zero hitTime with done unset means the action is still awaited. A hit stores the clock,
  // which is above the start by now, and completion sets hitTime back to zero with done set.
  if (hitTime == 0.0f && !done) {
    if (IsActionInput(a->action)) {
      hitTime = clock;
      failed = failReported = justFinished = false;
      justStarted = true;
      const float u = e > s ? (clock - s) / (e - s) : 0.5f;
      // Averages in a score of 1 at the middle of the window, falling to 0 at its edges. In a
      // window from 1 to 3, a hit at 2 lifts a performance of 0 to 0.5, and one at 2.5 lifts it to
      // 0.25.
      performance = (performance + 1.0f - std::fabs(2.0f * u - 1.0f)) * 0.5f;
      ++hits;
    } else if (IsOtherInput(a->action)) {
      Fail();
    }
    // Completion is tested from the next frame on, so a poll can see the start before the finish.
    return;
  }
  // A wrong input takes back a hit, even a completed one. Clearing both fields lets the action be
  // hit again while its window is open.
  if (IsOtherInput(a->action)) {
    hitTime = 0.0f;
    done = false;
    Fail();
    return;
  }
  if (failed || done) return;
  // Buttons, pushes and rests need nothing more than the hit; a rotation must also pass its
  // threshold in the right direction.
  bool complete = true;
  if (GroupOf(a->action) == kRotations) {
    const ChemStickTracker& st = a->action >= 28 ? rightStick : leftStick;
    const float t = TurnThreshold(a->action);
    complete = NegativeTurn(a->action) ? st.revolutions < -t : st.revolutions > t;
  }
  if (complete) {
    hitTime = 0.0f;
    failed = false;
    done = justFinished = true;
  }
}
