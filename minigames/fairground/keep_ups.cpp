/*
 * Plays a timed sequence of stick prompts and reports each hit or miss through callbacks. The
 * order of calls is Start, which empties the sequences, then AddAction for each prompt, then
 * StartSequence. Update walks the entries, with entryTime starting again from 0 at each one, and
 * leaves flags that TakePromptView turns into what Render draws. When the last entry has run out,
 * Update clears active and sets success.
 */
#include "minigames/fairground/keep_ups.h"

#include <algorithm>
#include <new>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "hud/hud_manager.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"

namespace {
constexpr float kDeadZone = 0.3f;
constexpr int32_t kNoInputCode = 8;
constexpr int32_t kLeftStickIcon = 25;
constexpr int32_t kRightStickIcon = 26;
constexpr float kPromptScale = 0.8f;
constexpr MinigameTextureEntry kTextures[] = {{0, "HRbutton_L3", "HRbutton_x"},
                                              {1, "HRbutton_R3", "HRbutton_x"},
                                              {2, "HRbutton_L3a", "HRbutton_x"},
                                              {3, "HRbutton_R3a", "HRbutton_x"},
                                              {4, "HRanalog_arrow", "HRanalog_arrow_x"},
                                              {5, "HRbutton_glow", "HRbutton_glow_x"},
                                              {6, "HRbutton_sucess", "HRbutton_sucess_x"},
                                              {7, "HRbutton_fail", "HRbutton_fail_x"}};
constexpr int32_t kArrow = 4;
const CColourRGBA kPromptColour{192, 192, 192, 192};
const CColourRGBA kMadeColour{255, 255, 255, 255};

// Clamped first, because converting a float outside the range of uint8_t is undefined.
uint8_t Alpha(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

enum Direction { kUp, kDown, kLeft, kRight };
// Codes 0 to 3 and 4 to 7 run through the same four directions, so the remainder gives the
// direction. The caller must rule out negative codes, which would index before the table.
Direction DirectionOf(int32_t code) {
  static const Direction kDirections[4] = {kUp, kDown, kLeft, kRight};
  return kDirections[code % 4];
}

// The arrow turned to point its code's way (the picture points up).
void DrawArrow(NiTexture* t, float cx, float cy, float hw, float hh, Direction d,
               const CColourRGBA& c) {
  const float l = cx - hw, r = cx + hw, top = cy - hh, b = cy + hh;
  struct P {
    float x, y;
  };
  P q[4] = {};  // the texture's top-left, top-right, bottom-left, bottom-right
  switch (d) {
    case kUp:
      q[0] = {l, top}, q[1] = {r, top}, q[2] = {l, b}, q[3] = {r, b};
      break;
    case kDown:
      q[0] = {r, b}, q[1] = {l, b}, q[2] = {r, top}, q[3] = {l, top};
      break;
    case kRight:
      // The picture's top edge, q[0] to q[1], runs down the right side of the box here, so the
      // arrow's head faces right. The other cases turn it in the same way.
      q[0] = {r, top}, q[1] = {r, b}, q[2] = {l, top}, q[3] = {l, b};
      break;
    case kLeft:
      q[0] = {l, b}, q[1] = {l, top}, q[2] = {r, b}, q[3] = {r, top};
      break;
  }
  DrawTexturedQuad(q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y, t, c,
                   CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
}
}  // namespace

MGKeepUps* CurrentKeepUps() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameKeepUps ? static_cast<MGKeepUps*>(m) : nullptr;
}

Minigame* MakeKeepUps() { return new (std::nothrow) MGKeepUps; }

MGKeepUps::MGKeepUps() {
  category = kMinigameOther;
  kind = kMinigameKeepUps;
}

MGKeepUps::~MGKeepUps() {
  onHit.Release();
  onMiss.Release();
}

// Each pair of codes shares an axis, the even one wanting a positive value and the odd one a
// negative. Code 5 reads axis 19 and needs less than -0.3. Code 8 asks for no input and passes at
// once; other codes outside 0 to 7 fail.
bool MGKeepUps::CheckPromptInput(int32_t code) {
  if (code == kNoInputCode) return true;
  if (code < 0 || code > 7) return false;
  static const int kAxes[4] = {17, 16, 19, 18};
  float v = GetPadButtonValue(kAxes[code / 2], 0);
  if (v > -kDeadZone && v < kDeadZone) v = 0.0f;
  return code % 2 == 0 ? v > kDeadZone : v < -kDeadZone;
}

void MGKeepUps::Start() {
  entryTime = 0.0f;
  hudEnabled = 0;
  active = 1;
  currentSequence = currentEntry = -1;
  // Only the counts are cleared, which is enough to drop the old entries; sequences must be added
  // again after each Start.
  for (int32_t& n : entryCount) n = 0;
  speedScale = 1.0f;
  missPending = hitPending = 0;
  missedEntry = -1;
  ReleaseTextures();
  LoadTextures(8, kTextures, "MG_KpUps");
}

void MGKeepUps::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseTextures();
}

// Times count from the moment the entry becomes current, not from the start of the sequence. A
// start of 1 with a duration of 0.5 is stored as 1 to 1.5. A bad index or a full sequence is
// ignored without notice.
void MGKeepUps::AddAction(int32_t sequence, int32_t code, float start, float duration) {
  if (sequence < 0 || sequence >= kSequences || entryCount[sequence] >= kEntries) return;
  sequences[sequence][entryCount[sequence]++] = KeepUpsEntry{code, start, start + duration};
}

void MGKeepUps::StartSequence(int32_t sequence) {
  // Update clears active when a sequence ends, so active has to be set again before another one is
  // accepted.
  if (!active || sequence < 0 || sequence >= kSequences) return;
  entryTime = inputTime = feedbackTime = 0.0f;
  currentSequence = sequence;
  currentEntry = 0;
  inputHeld = missed = 0;
  // A miss of the sequence before was reported when it happened.
  missPending = hitPending = 0;
  missedEntry = -1;
}

// The old callbacks are released before they are overwritten, as nothing else would still hold
// them; the new ones are released by the destructor or the next call.
void MGKeepUps::SetFuncs(const KeepUpsCallback& hit, const KeepUpsCallback& miss) {
  onHit.Release();
  onMiss.Release();
  onHit = hit;
  onMiss = miss;
}

void MGKeepUps::Update() {
  if (currentSequence < 0 || currentSequence >= kSequences) return;
  const int32_t count = entryCount[currentSequence];
  if (currentEntry < 0 || currentEntry >= count) {
    // An empty sequence is over as soon as it starts.
    success = 1;
    currentSequence = -1;
    active = 0;
    return;
  }
  const KeepUpsEntry& e = sequences[currentSequence][currentEntry];
  entryTime += MinigameFrameSeconds();
  // Only the end is tested, so an input made before the entry's start time counts too.
  if (entryTime <= e.end) {
    // An inputTime of 0 means no input seen yet. The first frame with the right input records the
    // time and the next one turns it into a hit; inputHeld then closes both branches, so an entry
    // gives one hit at most.
    if (inputTime == 0.0f && !inputHeld) {
      if (CheckPromptInput(e.code)) {
        inputTime = entryTime;
        missed = missPending = hitPending = 0;
      }
    } else if (!missed && !inputHeld && e.code <= kNoInputCode) {
      // The hit is taken the frame after the input was seen.
      inputHeld = 1;
      inputTime = 0.0f;
      hitPending = 1;
    }
  } else {
    // The time past the end is dropped, not carried over to the next entry.
    entryTime = inputTime = 0.0f;
    hitPending = 0;
    if (inputHeld) {
      missed = 0;
    } else {
      // missed stays set for TakePromptView to show, while missPending is used up by the callback
      // below.
      missed = 1;
      missPending = 1;
      missedEntry = currentEntry;
    }
    ++currentEntry;
    inputHeld = 0;
    if (currentEntry >= count) {
      // Success means the sequence ran to its end, whether or not entries were missed on the way.
      success = 1;
      currentSequence = -1;
      active = 0;
    }
  }
  ++inCallbacks;
  // The flag is cleared before the call, so a callback that starts a new sequence does not have
  // its fresh state overwritten afterwards.
  if (currentSequence >= 0 && hitPending) {
    hitPending = 0;
    if (onHit.call) onHit.call(onHit.data, currentEntry);
  }
  // Each miss is reported once, in its own frame, with the missed entry's index.
  if (missPending) {
    // Not tied to a running sequence, because a miss on the last entry has already set
    // currentSequence to -1. missedEntry is needed since currentEntry has moved on.
    missPending = 0;
    if (onMiss.call) onMiss.call(onMiss.data, missedEntry);
  }
  --inCallbacks;
}

// Gives the previous entry's code until the current one is hit, then the current code until its
// end. The first entry has no predecessor and gives -1 until it is hit.
int32_t MGKeepUps::GetPromptCode() const {
  if (currentSequence < 0 || currentSequence >= kSequences || currentEntry < 0 ||
      currentEntry >= entryCount[currentSequence])
    return -1;
  const KeepUpsEntry* entries = sequences[currentSequence];
  const KeepUpsEntry& e = entries[currentEntry];
  if (currentEntry > 0 && (entryTime < e.start || (entryTime < e.end && !inputHeld)))
    return entries[currentEntry - 1].code;
  if (entryTime < e.end && inputHeld) return e.code;
  return -1;
}

// Changes state as it reads: it uses up missed and runs feedbackTime down by a frame, so it should
// be called once per frame.
KeepUpsPromptView MGKeepUps::TakePromptView() {
  KeepUpsPromptView view;
  if (currentSequence < 0 || currentSequence >= kSequences || currentEntry < 0 ||
      currentEntry >= entryCount[currentSequence])
    return view;
  const KeepUpsEntry* entries = sequences[currentSequence];
  const KeepUpsEntry& e = entries[currentEntry];
  bool firstHalf = false;
  if (e.start < entryTime && entryTime < e.end) {
    view.code = e.code;
    view.made = inputHeld != 0;
    view.alpha = inputHeld ? kMadeColour.a : kPromptColour.a;
    view.overlay = inputHeld ? KeepUpsPromptView::kGlow : KeepUpsPromptView::kNone;
  } else if (entryTime <= e.start && currentEntry > 0) {
    // During the lead-in the old prompt fades out over the first half while the new one fades in
    // over the whole. With a start of 1 and 0.25 seconds gone the old alpha is 127 and the new one
    // 48. A start of 0 makes firstHalf false, so half is never a divisor of zero.
    const float half = e.start / 2.0f;
    firstHalf = entryTime < half;
    if (firstHalf) {
      if (missed) {
        missed = 0;
        // Lasts as long as the first half, so the fail overlay stays for the whole fade-out.
        feedbackTime = half;
      }
      view.previousCode = entries[currentEntry - 1].code;
      view.previousAlpha = Alpha(255.0f * (1.0f - entryTime / half));
      view.previousOverlay =
          feedbackTime != 0.0f ? KeepUpsPromptView::kFail : KeepUpsPromptView::kGlow;
    }
    view.code = e.code;
    view.alpha = Alpha(e.start > 0.0f ? 192.0f * entryTime / e.start : 192.0f);
  }
  if (!firstHalf && missed) {
    missed = 0;
    feedbackTime = 0.5f;
  }
  feedbackTime = std::max(0.0f, feedbackTime - MinigameFrameSeconds());
  return view;
}

void MGKeepUps::Render() {
  if (dialog.open) {
    dialog.Render();
    return;
  }
  if (!hudEnabled) return;
  float c[2];
  AnchoredScreenPos(c, 0.0f, -98.0f, 1, 2);
  if (currentSequence < 0) return;
  const float sx = MGScaleX(), sy = MGScaleY();
  for (const auto& [icon, side] : {std::pair{kLeftStickIcon, -1.0f}, {kRightStickIcon, 1.0f}}) {
    const float x = c[0] + side * 35.2f * sx, y = c[1] + 24.0f * sy;
    MGTextureBox(x - 22.4f * sx, y - 22.4f * sy, x + 22.4f * sx, y + 22.4f * sy,
                 GetButtonIconForCurrentDevice(icon), kPromptColour);
  }
  // The filter mode is saved here and put back at the end, so later drawing is not affected.
  int32_t filter = 0;
  RwGetRenderState(kRsTextureFilterMode, &filter);
  RwSetRenderState(kRsTextureFilterMode, 2);
  const KeepUpsPromptView view = TakePromptView();
  const auto draw = [&](int32_t code, uint8_t alpha, bool made, KeepUpsPromptView::Overlay o) {
    // Skips codes without an arrow, such as code 8, which asks for no input.
    if (code < 0 || code > 7) return;
    const float s = kPromptScale;
    const bool left = code < 4;
    const float px = c[0] + (left ? -44.0f : 44.0f) * s * sx, py = c[1] + 30.0f * s * sy;
    const float move = left ? 32.0f * s : 32.0f;
    float ax = px, ay = py;
    switch (DirectionOf(code)) {
      case kUp:
        ay -= move * sy;
        break;
      case kDown:
        ay += move * sy;
        break;
      case kLeft:
        ax -= move * sx;
        break;
      case kRight:
        ax += move * sx;
        break;
    }
    CColourRGBA colour = made ? kMadeColour : kPromptColour;
    colour.a = alpha;
    if (NiTexture* arrow = GetTexture(kArrow))
      DrawArrow(arrow, ax, ay, 32.0f * s * sx, 32.0f * s * sy, DirectionOf(code), colour);
    // The overlay's value doubles as the index of its texture.
    if (o != KeepUpsPromptView::kNone)
      MGTextureBox(px - 28.0f * s * sx, py - 28.0f * s * sy, px + 28.0f * s * sx,
                   py + 28.0f * s * sy, GetTexture(o), {255, 255, 255, alpha});
  };
  // The outgoing prompt goes first, so the current one lies on top where they overlap.
  draw(view.previousCode, view.previousAlpha, true, view.previousOverlay);
  draw(view.code, view.alpha, view.made, view.overlay);
  RwSetRenderState(kRsTextureFilterMode, filter);
}
