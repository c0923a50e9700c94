/*
 * Shows button icons on the HUD in two modes: two rolling lines of recent presses, or a fixed
 * sequence of steps the player has to carry out. In sequence mode each frame judges the input,
 * then the overall time limit, then reports a pass, a correct step or a failure to the script
 * service, and draws last. The judging methods share currentStep, stepStart, wrong and changed,
 * where changed marks that there is something to report. A sequence is built with ClearSequence,
 * then AddStep, then IgnoreController, which starts the clocks.
 */
#include "hud/hud_button_history.h"

#include <algorithm>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_manager.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "services/script_service.h"

namespace {
constexpr int kExpandSize = 256;
constexpr int kJudgedActions = 20;
const CColourRGBA kHistoryColour{255, 255, 255, 128};
const CColourRGBA kStepColour{155, 155, 155, 155};
const CColourRGBA kDoneColour{255, 255, 255, 250};
const CColourRGBA kLabelColour{210, 210, 235, 235};
const CColourRGBA kOutlineColour{0, 0, 0, 255};

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
bool Japanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }
// Has `deadline` (start + span, in ms) passed?
bool Passed(uint32_t start, int32_t span) {
  // The sum is made in 64 bits so that a late start plus a long span cannot wrap. The deadline
  // itself is still in time: start 1000 with span 500 has passed from 1501 on.
  return static_cast<int64_t>(Now()) > static_cast<int64_t>(start) + span;
}
float IconWidthFor(const NiTexture* icon, int32_t height) {
  if (!icon || icon->GetHeight() == 0) return 0.0f;
  // Keeps the icon's proportions in whole numbers: a 64 by 48 icon at height 32 is 2048 / 48 = 42
  // wide.
  return static_cast<float>(static_cast<int32_t>(icon->GetWidth()) * height /
                            static_cast<int32_t>(icon->GetHeight()));
}

// Render states the drawing switches off, put back as they were.
class ScopedFlatStates {
 public:
  ScopedFlatStates() {
    // The old values must be read before anything is set; the destructor then restores them on
    // every way out of the scope.
    RwGetRenderState(kRsZTest, &zTest_);
    RwGetRenderState(kRsZWrite, &zWrite_);
    RwGetRenderState(kRsVertexAlpha, &alpha_);
    RwSetRenderState(kRsZTest, 0);
    RwSetRenderState(kRsZWrite, 0);
    RwSetRenderState(kRsVertexAlpha, 0);
  }
  ~ScopedFlatStates() {
    RwSetRenderState(kRsZTest, zTest_);
    RwSetRenderState(kRsZWrite, zWrite_);
    RwSetRenderState(kRsVertexAlpha, alpha_);
  }
  // A copy would put the states back a second time, so copying is ruled out.
  ScopedFlatStates(const ScopedFlatStates&) = delete;
  ScopedFlatStates& operator=(const ScopedFlatStates&) = delete;

 private:
  int zTest_ = 0, zWrite_ = 0, alpha_ = 0;
};

void PrintKey(float x, float y, const char* key) {
  char16_t text[kExpandSize];
  CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(key));
  CTextFont::PrintString(x, y, text, true);
}
bool HasText(const char* key) {
  const char16_t* t = CTextDatabase::Lookup(key);
  // A text of exactly two spaces counts as blank, like a null or empty one, so RenderSequence
  // makes no room for such a label.
  return t && t[0] && !(t[0] == u' ' && t[1] == u' ' && !t[2]);
}
}  // namespace

// The source can be replaced. With null, RefreshIcons empties every icon and AddButton then
// refuses every button.
NiTexture* (*HUDButtonHistory::s_iconSource)(int action) = GetButtonIconForCurrentDevice;

HUDButtonHistory::HUDButtonHistory() {
  HUDButtonHistory::Reset();
  sequenceTimeLimit = -1;
  ClearSequence();
}

void HUDButtonHistory::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "button history");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 16, h);
  hudrec::Name8(r, 24, v);
  SetAnchors(h, v);
  float seconds = 0.0f;
  std::memcpy(&seconds, r, sizeof seconds);
  // Only NaN differs from itself; such a time becomes 0, which AddButton takes as no expiry.
  defaultDisplayTime = seconds == seconds ? seconds : 0.0f;
  const HUDPoint p = ConvertPoint(hudrec::I16(r, 4), hudrec::I16(r, 6));
  x = static_cast<int32_t>(p.x);
  y = static_cast<int32_t>(p.y);
  iconWidth = static_cast<int32_t>(hudrec::I16(r, 8) * CPreferences::s_scale2D[kScale2DX]);
  iconHeight = static_cast<int32_t>(hudrec::I16(r, 10) * CPreferences::s_scale2D[kScale2DY]);
  spacing = static_cast<int32_t>(hudrec::I16(r, 12) * CPreferences::s_scale2D[kScale2DX]);
  // The new default also replaces times set earlier through SetTimeDisplayed.
  for (ButtonHistoryLine& line : lines) line.displayTime = defaultDisplayTime;
}

void HUDButtonHistory::Reset() {
  HUDComponent::Reset();
  controllerIgnored = false;
  for (ButtonHistoryLine& line : lines) {
    line.capacity = kCapacity;
    line.entries.assign(kCapacity, ButtonHistoryEntry{});
    line.start = line.next = 0;
    line.displayTime = defaultDisplayTime;
  }
  std::fill(std::begin(icons), std::end(icons), nullptr);
}

void HUDButtonHistory::RefreshIcons() {
  for (int a = 0; a < kActions; ++a) icons[a] = s_iconSource ? s_iconSource(a) : nullptr;
}

// --- History lines ----------------------------------------------------------

void HUDButtonHistory::SetTimeDisplayed(int line, float seconds) {
  // NaN is refused. Entries already in the line keep the expiry AddButton gave them, so a new time
  // affects later buttons only.
  if (line < 0 || line > 1 || !(seconds == seconds)) return;
  lines[line].displayTime = seconds;
}

void HUDButtonHistory::SetNumButtonsDisplayed(int line, int count) {
  if (line < 0 || line > 1) return;
  // The line is drawn in one row across the screen: a few dozen at most.
  count = std::clamp(count, 0, 64);
  ButtonHistoryLine& l = lines[line];
  l.capacity = count;
  // Resizing empties the line. A count of 0 switches it off, and the other methods test the
  // capacity before they index or take a remainder.
  l.entries.assign(static_cast<size_t>(count), ButtonHistoryEntry{});
  l.start = l.next = 0;
}

void HUDButtonHistory::ClearLine(int line) {
  if (line < 0 || line > 1) return;
  // start and next stay where they are; MaintainLine finds its place again before the next
  // drawing.
  for (ButtonHistoryEntry& e : lines[line].entries) e = ButtonHistoryEntry{};
}

void HUDButtonHistory::AddButton(int line, int action, bool held) {
  if (line < 0 || line > 1 || action < 0 || action >= kActions) return;
  RefreshIcons();
  ButtonHistoryLine& l = lines[line];
  if (!icons[action] || l.capacity <= 0) return;
  // An expiry of 0 means the entry stays until it is overwritten or cleared.
  const uint32_t expiry =
      l.displayTime > 0.0f ? Now() + static_cast<uint32_t>(l.displayTime * 1000.0f) : 0;
  l.entries[static_cast<size_t>(l.next)] = {action, expiry, static_cast<uint8_t>(held)};
  // Equal indices mean a full line or an empty one. In a full line the oldest entry has just been
  // overwritten, so start moves on too. In an empty line start ends up past the new entry, and
  // MaintainLine brings it back: with capacity 4 the button lands in slot 0, both indices become
  // 1, and the search through 1, 2, 3 and 0 leaves start 0 and next 1.
  if (l.start == l.next) {
    l.start = (l.start + 1) % l.capacity;
    l.next = (l.next + 1) % l.capacity;
  } else {
    l.next = (l.next + 1) % l.capacity;
  }
}

bool HUDButtonHistory::GetFromHistory(int line, int i, int32_t* action, bool* held) const {
  if (line < 0 || line > 1) return false;
  const ButtonHistoryLine& l = lines[line];
  if (l.capacity <= 0 || i < 0) return false;
  // i counts from start and wraps round, so an index at or past the capacity meets earlier slots
  // again. Empty slots also return true.
  const ButtonHistoryEntry& e = l.entries[static_cast<size_t>((l.start + i) % l.capacity)];
  if (action) *action = e.action;
  if (held) *held = e.held != 0;
  return true;
}

void HUDButtonHistory::MaintainLine(ButtonHistoryLine& l, uint32_t now) {
  if (l.capacity <= 0) return;
  for (ButtonHistoryEntry& e : l.entries)
    if (e.expiry != 0 && e.expiry < now) e = ButtonHistoryEntry{};
  l.next = l.start;
  const int32_t began = l.start;
  // Moves start to the first slot in use. Coming back to where the search began means that the
  // line is empty, and without that test the loop would never end.
  while (l.entries[static_cast<size_t>(l.start)].action < 0) {
    l.start = (l.start + 1) % l.capacity;
    if (l.start == began) break;
  }
  if (l.entries[static_cast<size_t>(l.start)].action >= 0) {
    // next goes to the first gap after start, or comes round to start itself when every slot is in
    // use.
    l.next = (l.start + 1) % l.capacity;
    while (l.next != l.start && l.entries[static_cast<size_t>(l.next)].action >= 0)
      l.next = (l.next + 1) % l.capacity;
  } else {
    l.next = l.start;
  }
}

void HUDButtonHistory::RenderHistory() {
  ScopedFlatStates states;
  RefreshIcons();
  const uint32_t now = Now();
  // Has to run before new presses are added, so that AddButton writes straight after the surviving
  // entries.
  for (ButtonHistoryLine& l : lines) MaintainLine(l, now);
  if (!controllerIgnored && lines[1].capacity > 0) {
    bool first = true;
    for (int a = 0; a < kJudgedActions; ++a) {
      if (!icons[a] || !IsPadButtonBeingPressed(a, 0)) continue;
      // Buttons caught in the same frame are joined by a separator, and the first one has none
      // before it.
      if (!first) AddButton(1, kSeparator, false);
      AddButton(1, a, true);
      first = false;
    }
    // Drops the held mark once the pad value falls to zero, so the hold label goes while the icon
    // stays.
    for (ButtonHistoryEntry& e : lines[1].entries)
      if (e.held && (e.action < 0 || GetPadButtonValue(e.action, 0) <= 0.0f)) e.held = 0;
  }
  for (int i = 0; i < 2; ++i) {
    const ButtonHistoryLine& l = lines[i];
    if (l.capacity <= 0) continue;
    const float lineY = static_cast<float>(i == 0 ? y : y + iconHeight + spacing);
    // Visits the slots from start to the end of the array and then the wrapped part, which gives
    // drawing order. Empty slots are passed over without taking up room.
    const auto each = [&l](auto&& visit) {
      for (int32_t k = l.start; k < l.capacity; ++k) visit(l.entries[static_cast<size_t>(k)]);
      for (int32_t k = 0; k < l.start; ++k) visit(l.entries[static_cast<size_t>(k)]);
    };
    float at = static_cast<float>(x);
    each([&](const ButtonHistoryEntry& e) {
      if (e.action < 0 || e.action >= kActions) return;
      NiTexture* icon = icons[e.action];
      const float w = IconWidthFor(icon, iconHeight);
      if (icon)
        DrawTexturedBox(at, lineY, at + w, lineY + static_cast<float>(iconHeight), icon,
                        kHistoryColour, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
      at += w + static_cast<float>(spacing);
    });
    at = static_cast<float>(x);
    each([&](const ButtonHistoryEntry& e) {
      if (e.action < 0) return;
      if (e.held) {
        CTextFont::SetDefaultStyle();
        CTextFont::SetSize(3);
        CTextFont::SetJustify(2);
        PrintKey(at + static_cast<float>(iconWidth) / 2.0f, lineY - 10.0f, "FEI_HOL");
      }
      at += static_cast<float>(iconWidth + spacing);
    });
  }
  CTextFont::DrawQueuedText();
}

// --- Sequences --------------------------------------------------------------

void HUDButtonHistory::IgnoreController(bool ignore) {
  controllerIgnored = ignore;
  // Both clocks restart, so time spent before this call does not count against the player.
  stepStart = sequenceStart = Now();
  // A final hold step is copied into the slot after the last one, where JudgeInput reads it to see
  // that the button stays down. Call this after the last AddStep, which would overwrite the copy.
  if (stepCount > 0 && steps[stepCount - 1].hold) steps[stepCount] = steps[stepCount - 1];
}

void HUDButtonHistory::ClearSequence() {
  // Unused slots get action -1, which tells JudgeInput that no trailing hold is waiting. The
  // clocks and the overall limit are not reset here.
  for (ButtonSequenceStep& s : steps) s = {-1, 0, 0, 0, stepTime, -1, -1};
  for (ButtonSequenceStep& s : heldSteps) s = ButtonSequenceStep{};
  ignoreCount = heldCount = stepCount = currentStep = 0;
  actionMask = 0;
  wrong = changed = inChargeWindow = timedOut = false;
  localText[0] = 0;
  failureReported = true;
}

// Zero, negative or NaN seconds switch the limit off with -1. The cap gives at most 2,000,000,000
// ms, which fits int32_t.
void HUDButtonHistory::SetSequenceTime(float seconds) {
  // A huge limit stops at about three weeks rather than overflowing.
  sequenceTimeLimit =
      seconds > 0.0f ? static_cast<int32_t>(std::min(seconds, 2.0e6f) * 1000.0f) : -1;
  judgedAt = 0;
}

bool HUDButtonHistory::AddStep(int action, bool hold, int32_t stepMs, int32_t chargeMinMs,
                               int32_t chargeMaxMs) {
  if (stepCount >= kCapacity || action < 0 || action >= kActions) return false;
  steps[stepCount++] = {action, static_cast<uint8_t>(hold), 0, 0, stepMs, chargeMinMs, chargeMaxMs};
  // JudgeInput treats a pressed action whose bit is missing from this mask as a mistake.
  actionMask |= 1u << action;
  return true;
}

void HUDButtonHistory::AddChargeText(int step) {
  // The step number counts from 1, while the array counts from 0.
  if (step >= 1 && step <= stepCount) steps[step - 1].chargeText = 1;
}

void HUDButtonHistory::IgnoreAction(int action) {
  if (ignoreCount < kCapacity && action >= 0 && action < kInputs)
    ignoreList[ignoreCount++] = action;
}

void HUDButtonHistory::SetLocalText(const char* key) {
  size_t n = 0;
  if (key)
    while (n < kLocalTextSize - 1 && key[n]) ++n;
  // A longer key is cut to kLocalTextSize - 1 characters; a null or empty key clears the text.
  if (n) std::memcpy(localText, key, n);
  localText[n] = 0;
}

void HUDButtonHistory::RegisterActionTreeInput(int32_t action, int32_t value) {
  // Dropped unless the action tree drives the sequence. Only one input is kept, so a second one
  // before the next judgement replaces the first.
  if (!actionTreeInput) return;
  actionTreeAction = action;
  actionTreeValue = value;
  stepStart = Now();
}

void HUDButtonHistory::ResetProgress() {
  // Only the progress goes; the steps, the mask and the ignore list stay, so the same sequence can
  // be tried again.
  for (ButtonSequenceStep& s : steps) s.done = 0;
  currentStep = 0;
  heldCount = 0;
  inChargeWindow = false;
  actionTreeAction = -1;
  actionTreeValue = 0;
  stepStart = 0;
  failureReported = false;
}

void HUDButtonHistory::ReadInputs(bool pressed[kInputs]) const {
  for (int b = 0; b < 16; ++b) pressed[b] = GetPadButtonValue(b, 0) > 0.0f;
  // Each of the four axes becomes two inputs, one per direction, once past half travel: 0.7 on
  // axis 17 sets input 17, and -0.7 sets input 21.
  for (int a = 0; a < 4; ++a) {
    const float v = GetPadButtonValue(16 + a, 0);
    pressed[16 + a] = v > 0.5f;
    pressed[20 + a] = v < -0.5f;
  }
}

void HUDButtonHistory::JudgeInput() {
  bool pressed[kInputs];
  ReadInputs(pressed);
  int count = 0;
  for (bool p : pressed) count += p;
  // Ignored inputs are taken out of both the array and the count, so the tests below never see
  // them.
  for (int i = 0; i < ignoreCount; ++i) {
    const int a = ignoreList[i];
    if (a >= 0 && a < kInputs && pressed[a]) {
      pressed[a] = false;
      --count;
    }
  }
  const auto isPressed = [&pressed](int a) { return a >= 0 && a < kInputs && pressed[a]; };
  stepTime = steps[currentStep / 2].stepTime;
  judgedAt = Now();
  changed = false;
  ButtonSequenceStep& s = steps[currentStep];
  if (wrong) {
    // After a mistake nothing is judged until the player lets go of everything; a charge step may
    // resume with one button down. The clock restarts then, so the wait does not use up step time.
    if (count != (s.IsCharge() ? 1 : 0)) return;
    stepStart = Now();
  }
  // The first single press on a charge step opens the window, and the charge is timed from here.
  if (!inChargeWindow && count == 1 && s.IsCharge()) {
    inChargeWindow = true;
    stepStart = Now();
  }
  wrong = false;
  for (int a = 0; a < kJudgedActions; ++a)
    if (pressed[a] && !(actionMask & (1u << a))) wrong = true;
  // Buttons from earlier hold steps must still be down. Each is taken off the count, which leaves
  // only the presses that belong to the current step.
  for (int i = 0; i < heldCount; ++i) {
    if (isPressed(heldSteps[i].action))
      --count;
    else
      wrong = true;
  }
  const int32_t failing = s.action;
  if (currentStep >= stepCount) {
    // All steps are done, but a trailing hold still has to last for stepTime. Reaching it sets
    // changed, which RenderSequence reports as the pass; letting go early is a mistake.
    const ButtonSequenceStep& trailing = steps[stepCount];
    if (!trailing.hold || trailing.action < 0) return;  // nothing left to judge
    if (!wrong) {
      if (Passed(stepStart, stepTime)) {
        changed = true;
        return;
      }
      if (isPressed(trailing.action)) return;
      wrong = true;
    }
  } else if (!wrong) {
    const int b = s.action;
    if (s.IsCharge()) {
      // Holding past chargeMax fails at once. On release the time held must lie between the two
      // limits, both included: with 500 and 1500, a release after 1200 ms is accepted and one
      // after 400 ms fails.
      if (isPressed(b)) {
        if (Passed(stepStart, s.chargeMax)) wrong = true;
      } else if (inChargeWindow) {
        const int64_t held = static_cast<int64_t>(Now()) - stepStart;
        if (held >= s.chargeMin && held <= s.chargeMax) {
          s.done = 1;
          stepStart = Now();
        } else {
          wrong = true;
        }
      } else if (Passed(stepStart, stepTime)) {
        wrong = true;
      }
    } else if (count > 0) {
      // The first sight of the right button marks the step done and restarts the clock. Keeping it
      // down longer than stepTime fails, and so does a different button.
      if (isPressed(b) && !s.done) {
        s.done = 1;
        stepStart = Now();
      } else if (isPressed(b) && s.done) {
        if (Passed(stepStart, stepTime)) wrong = true;
      } else {
        wrong = true;
      }
    } else if (Passed(stepStart, stepTime)) {
      wrong = true;
    }
  }
  if (wrong) {
    ResetProgress();
    reportedButton = failing;
    // ResetProgress sets stepStart to 0, so the clock has to be restarted after that call, not
    // before.
    stepStart = Now();
    changed = true;
    return;
  }
  if (currentStep < stepCount && s.done) {
    // A hold step counts as soon as its button is pressed, and the button joins heldSteps for
    // later frames to check.
    if (s.hold) {
      if (heldCount < kCapacity) heldSteps[heldCount++] = s;
      reportedButton = s.action;
      ++currentStep;
      // Stays false after the last step, so the pass waits for the trailing hold above.
      changed = currentStep < stepCount;
      stepStart = Now();
    } else if (!isPressed(s.action)) {
      // An ordinary step moves on only at release, so two equal steps in a row need two separate
      // presses.
      reportedButton = s.action;
      ++currentStep;
      inChargeWindow = false;
      stepStart = Now();
      changed = true;
    }
  }
}

void HUDButtonHistory::JudgeActionTreeInput() {
  stepTime = steps[currentStep / 2].stepTime;
  judgedAt = Now();
  changed = false;
  if (currentStep >= stepCount) return;
  ButtonSequenceStep& s = steps[currentStep];
  if (actionTreeAction >= 0 && actionTreeAction == s.action) {
    // The input is used up here, so one registration cannot satisfy two steps.
    actionTreeAction = -1;
    wrong = false;
    s.done = 1;
    // A hold step needs the value 3 and any other step 1. Another value marks the step done
    // without moving on.
    if (actionTreeValue == (s.hold ? 3 : 1)) {
      reportedButton = s.action;
      ++currentStep;
      stepStart = Now();
      changed = true;
      inChargeWindow = false;
      actionTreeValue = 0;
    }
  } else if (Passed(stepStart, stepTime)) {
    // A registered action that does not match is no mistake in itself; only running out of step
    // time fails.
    const int32_t failing = s.action;
    ResetProgress();
    reportedButton = failing;
    changed = true;
    wrong = true;
  }
}

void HUDButtonHistory::Report(ButtonHistoryCallback kind, int32_t button, bool timeout) {
  ++callbacksMade[kind];
  svc::Script().CallButtonHistoryCallback(kind, button, timeout);
}

void HUDButtonHistory::RenderSequence() {
  timedOut = false;
  if (!controllerIgnored) {
    if (actionTreeInput)
      JudgeActionTreeInput();
    else
      JudgeInput();
    // A negative limit means none. This test follows the judging, so finishing the last step in
    // the frame that reaches the limit still counts as a failure.
    if (sequenceTimeLimit >= 0 &&
        static_cast<int64_t>(judgedAt) >= static_cast<int64_t>(sequenceStart) + sequenceTimeLimit) {
      wrong = true;
      // Read before ResetProgress, which moves currentStep back to 0.
      reportedButton = steps[std::min(currentStep, stepCount)].action;
      timedOut = true;
      ResetProgress();
      stepStart = sequenceStart = Now();
      changed = true;
    }
  }
  if (!wrong && currentStep >= stepCount && changed) {
    Report(kButtonHistoryPassed, reportedButton, false);
    // Stops further judging after a pass, while the finished sequence is still drawn, until
    // IgnoreController(false) or another change to the flag.
    controllerIgnored = true;
  } else if (!wrong && changed) {
    Report(kButtonHistoryCorrect, reportedButton, false);
  } else if (wrong && changed && (timedOut || !failureReported)) {
    Report(kButtonHistoryFailed, reportedButton, timedOut);
    failureReported = true;
  }
  // Cleared here because the judging methods, which also clear it, do not run while the controller
  // is ignored; the same result would otherwise be reported again each frame.
  changed = false;

  ScopedFlatStates states;
  RefreshIcons();
  CTextFont::SetDefaultStyle();
  SetTextColour(kLabelColour);
  CTextFont::SetFlag(kTextOutline, true);
  CTextFont::SetShadow(1, kOutlineColour);
  CTextFont::State().wrapLeftX = 640.0f;
  CTextFont::SetScale(Japanese() ? 0.5f : 1.0f);
  const float yOffset = Japanese() ? -9.0f : 0.0f;
  float width = 0.0f;
  bool anyHold = false, anyCharge = false;
  for (int i = 0; i < stepCount; ++i) {
    const ButtonSequenceStep& s = steps[i];
    // Adds up the drawn widths before anything is placed, so that the row can be centred on x.
    width += IconWidthFor(s.action >= 0 ? icons[s.action] : nullptr, iconHeight) +
             static_cast<float>(spacing);
    anyHold |= s.hold != 0;
    anyCharge |= s.chargeText != 0;
  }
  if (stepCount % 2 == 1) width -= static_cast<float>(spacing) / 2.0f;
  float at = static_cast<float>(x) - width / 2.0f;
  const float line = CTextFont::GetCharHeight();
  float labelY = static_cast<float>(y) + yOffset;
  // The label row is moved up only when some step needs a label that has text. The local text goes
  // one line above that position.
  if ((anyHold && HasText("FEI_HOL")) || (anyCharge && HasText("FEI_CHR"))) labelY -= line - 5.0f;
  if (localText[0]) {
    char16_t text[kExpandSize];
    CTextFont::ExpandText(text, kExpandSize, CTextDatabase::Lookup(localText));
    const float w = CTextFont::GetStringWidth(text, true);
    // Centred on x but kept within 0 to 640: x 600 with width 200 would start at 500 and is moved
    // to 440. The inner max keeps the upper bound from falling below 0 for very wide text, since
    // std::clamp needs ordered bounds.
    const float left =
        std::clamp(static_cast<float>(x) - w / 2.0f, 0.0f, std::max(0.0f, 640.0f - w));
    CTextFont::SetJustify(0);
    CTextFont::PrintString(left, labelY - line, text, true);
  }
  for (int i = 0; i < stepCount; ++i) {
    const ButtonSequenceStep& s = steps[i];
    if (s.action < 0) continue;
    NiTexture* icon = icons[s.action];
    const float w = IconWidthFor(icon, iconHeight);
    // A step with both marks shows the hold label.
    const char* label = s.hold ? "FEI_HOL" : s.chargeText ? "FEI_CHR" : nullptr;
    if (label) {
      // A lone step has its label placed at the icon's middle; in a longer row each label starts
      // at its icon's left edge.
      CTextFont::SetJustify(stepCount == 1 ? 2 : 0);
      PrintKey(stepCount == 1 ? at + w / 2.0f : at, labelY, label);
    }
    if (icon)
      DrawTexturedBox(at, static_cast<float>(y), at + w, static_cast<float>(y + iconHeight), icon,
                      s.done ? kDoneColour : kStepColour, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    at += w + static_cast<float>(spacing);
  }
  // The queued text is drawn before the saved render states come back at the end of the scope.
  CTextFont::DrawQueuedText();
}

void HUDButtonHistory::Render() {
  // A sequence hides the history lines for as long as it has steps; ClearSequence brings them
  // back.
  if (stepCount > 0)
    RenderSequence();
  else
    RenderHistory();
}
