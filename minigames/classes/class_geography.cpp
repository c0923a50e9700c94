/*
 * Runs a map puzzle in which flags are dragged from a tray to their places on a map. LoadMapSet
 * fills the targets and texture numbers for a level, and Start lays out the tray from them. Update
 * runs the clock and passes button presses to PickUp and releases to Release, which asks JudgeHeld
 * whether the flag is close enough to its target. The placed flags record progress, and a heldFlag
 * equal to flagCount stands for an empty hand. A wrong drop sends the flag sliding back and starts
 * a marker that costs time when it arrives.
 */
#include "minigames/classes/class_geography.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "app/core/widescreen.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/log.h"

namespace {
constexpr MinigameSoundEntry kGeoSounds[] = {
    {0, "SelFlag"},   {1, "DropCorrect"}, {2, "DropIncorrect"},
    {3, "MapFinish"}, {4, "NewMap"},      {5, "RollOverFlag"},
    {6, "FlagSlide"}, {7, "FlagFalls"},   {8, "TimedWarning"}};
constexpr int32_t kSndSelFlag = 0, kSndDropCorrect = 1, kSndDropIncorrect = 2, kSndMapFinish = 3,
                  kSndRollOver = 5, kSndSlide = 6;
constexpr MinigameTextureEntry kCommonTextures[kGeoCommonTextures] = {
    {0, "star_sticker", "star_sticker_x"}, {1, "closedhand", "closedhand_x"},
    {2, "openhand", "openhand_x"},         {3, "closedhandhalo", "closedhandhalo"},
    {4, "minus_5", "minus_5_x"},           {5, "pin", "pin_x"},
    {6, "x_target", "x_target_x"}};
// The eight visible tray places, 70 units apart.
constexpr float kTrayX[8] = {-250, -180, -110, -40, 30, 100, 170, 240};
// Wider than half the distance between tray places, so the areas of two neighbours overlap; PickUp
// then takes the flag with the lower index.
constexpr float kPickRadius = 40.0f;
constexpr int32_t kButtonPick = 7, kButtonAltPick = 12, kButtonBack = 8, kButtonInfo = 6;
constexpr int32_t kButtonSlow = 13;
const CColourRGBA kPlayerColour{215, 215, 215, 255};

// Compares squared distances, which saves the root. A point exactly on the circle counts as
// inside.
bool Within(const GeoPoint& a, const GeoPoint& b, float r) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= r * r;
}
}  // namespace

ClassGeography::ClassGeography() {
  category = kMinigameClassroom;
  kind = kMinigameGeography;
}

// End may have run before. The set textures and the stick settings are marked as released there,
// so they are not undone twice. In a destructor the call reaches this class's own End.
ClassGeography::~ClassGeography() {
  End();
  ReleaseTrigger();
}

void ClassGeography::ReleaseTrigger() { trigger.Release(); }

// The time goes into warnLoopTime, which Start puts back to 15, so call this after Start.
void ClassGeography::SetTrigger(float seconds, const MinigameCallback& callback) {
  ReleaseTrigger();
  warnLoopTime = seconds;
  trigger = callback;
}

void ClassGeography::AddScoreMessage(float threshold, const char* text) {
  if (scoreMessageCount >= kGeoScoreMessages) return;
  auto& m = scoreMessages[scoreMessageCount++];
  m.threshold = threshold;
  std::snprintf(m.text, sizeof m.text, "%s", text ? text : "");
}

int32_t ClassGeography::PinnedCount() const {
  int32_t p = 0;
  for (int32_t i = 0; i < flagCount; ++i) p += placed[i] ? 1 : 0;
  return p;
}

// Returns null when no map is chosen, its table is not loaded or the index is out of range.
NiTexture* ClassGeography::SetTexture(int32_t index) const {
  if (mapSet < 0 || mapSet >= kGeoSets || !setTextures[mapSet]) return nullptr;
  if (index < 0 || index >= GeoSetTextureCount(mapSet)) return nullptr;
  return setTextures[mapSet][index];
}

bool ClassGeography::LoadMapSet(int32_t lvl) {
  const GeoMapSet* set = GeoMapSetOfLevel(lvl);
  if (!set) {
    plat::Log("geography: level %d has no map; nothing is loaded", lvl);
    // Together these make the failure harmless to later calls: SetTexture returns null for set -1,
    // and loops over the flags do nothing.
    mapSet = -1;
    flagCount = 0;
    return false;
  }
  const int32_t n = set->flagCount;
  mapSet = set->setNumber;
  flagCount = n;
  // Has to follow the new flagCount, from which ResetMap takes both the number of flags to place
  // and the empty-hand value.
  ResetMap();
  // On a screen that is not wide, the targets of set 7 lie 20 units further left.
  const bool narrow = set->setNumber == 7 && !IsWidescreen();
  for (int32_t k = 0; k < n; ++k) {
    flagTexture[k] = k + 1;
    // The table holds the picture, then three runs of n. With 10 flags the tray flags are 1 to 10,
    // the second run 11 to 20 and the pinned ones 21 to 30, so flag 0 has pin texture 21.
    pinTexture[k] = 2 * n + 1 + k;
    flagNameKey[k] = set->flags[k].nameKey;
    target[k] = GeoPoint{set->flags[k].x - (narrow ? 20.0f : 0.0f), set->flags[k].y};
  }
  // The picture, the flags, the flags again, the pinned flags.
  static std::string names[3 * kGeoMaxFlags + 1];
  // The entries point into the strings in `names`, so both must stay alive and unchanged until the
  // load below has read them.
  static MinigameTextureEntry entries[3 * kGeoMaxFlags + 1];
  entries[0] = {0, set->map, nullptr};
  for (int32_t k = 0; k < n; ++k) {
    names[k] = set->flags[k].texture;
    // Pinned flags use the flag's name with _p added, except flag 6 of set 0, whose pinned texture
    // has a name of its own.
    names[kGeoMaxFlags + k] =
        set->setNumber == 0 && k == 6 ? std::string("flag_port_p") : names[k] + "_p";
    entries[1 + k] = {1 + k, names[k].c_str(), "flag_x"};
    entries[1 + n + k] = {1 + n + k, names[k].c_str(), "flag_x"};
    entries[1 + 2 * n + k] = {1 + 2 * n + k, names[kGeoMaxFlags + k].c_str(), set->pinMask};
  }
  const int32_t count = 3 * n + 1;
  // A set is loaded once and kept until End, so coming back to the same map reuses its table.
  if (!setTextures[mapSet]) {
    setTextures[mapSet] =
        LoadTextureTable(count, entries, set->dictionary, &setDictionarySlots[mapSet]);
  }
  return true;
}

// Has two outcomes: with mapComplete set it only reports success and leaves the pinned flags as
// they are; otherwise it clears the board for a new try.
void ClassGeography::ResetMap() {
  invalidOperation = false;
  if (mapComplete) {
    Succeed();
    return;
  }
  activeFlagCount = flagCount;
  for (bool& p : placed) p = false;
  slideTexture = -1;
  heldFlag = flagCount;
}

void ClassGeography::Start() {
  snapRadius = 10.0f;
  snapped = false;
  snapPosition = GeoPoint{};
  active = 1;
  if (!LoadMapSet(level + 1)) flagCount = 0;
  targetPulse = 1.0f;
  timeLeft = 180.0f;
  hudEnabled = 0;
  timerExtra = 0.0f;
  heldTexture = 2;
  heldFlag = flagCount;
  warnTime = 30.0f;
  warnLoopTime = 15.0f;
  scoreMessageCount = 0;
  score = 0.0f;
  mapComplete = 0;
  cursor = GeoPoint{-20.0f, 20.0f};
  holding = false;
  warningPlayed = false;
  // Needs the texture numbers that LoadMapSet has just filled in.
  for (int32_t i = 0; i < flagCount; ++i) trayQueue[i] = flagTexture[i];
  // The first eight flags lie in the tray. Later ones wait below the screen until JudgeHeld gives
  // them a freed place.
  for (int32_t i = 0; i < kGeoMaxFlags; ++i)
    traySlot[i] = i < 8 ? GeoPoint{kTrayX[i], 180.0f} : GeoPoint{160.0f, 330.0f};
  LoadTextures(kGeoCommonTextures, kCommonTextures, "MG_Geography_Common");
  LoadSoundBank(9, kGeoSounds, "GeoClass");
  dialog.Open(2, "MGGE_INFO", "MGGE_FOOTER", kButtonPick, -1);
  // Runs after mapComplete was cleared above, so it resets the board instead of reporting success.
  ResetMap();
  SetRightStickClamp(false);
  // Remembers that the stick clamp and the sensitivity were changed, so that End undoes both
  // exactly once.
  stickClampOff_ = true;
  CControllerSettings::PushMinimumSensitivity(1.6f);
}

void ClassGeography::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseSounds();
  ReleaseTextures();
  for (int32_t s = 0; s < kGeoSets; ++s) {
    if (!setTextures[s]) continue;
    ReleaseTextureTable(setTextures[s], GeoSetTextureCount(s), setDictionarySlots[s]);
    // The null marks the set as released, and a second End skips it.
    setTextures[s] = nullptr;
    setDictionarySlots[s] = -1;
  }
  if (stickClampOff_) {
    SetRightStickClamp(true);
    CControllerSettings::PopMinimumSensitivity();
  }
  stickClampOff_ = false;
}

void ClassGeography::EmptyHand() {
  // One past the last flag, so the range checks in JudgeHeld and Release fail for an empty hand.
  heldFlag = flagCount;
  heldTexture = 2;
  holding = false;
}

void ClassGeography::PickUp() {
  for (int32_t k = 0; k < flagCount; ++k) {
    if (placed[k] || !Within(cursor, traySlot[k], kPickRadius)) continue;
    if (heldFlag != k) {
      heldFlag = k;
      heldTexture = flagTexture[k];
      holding = true;
      // Both the way back after a miss and the place a waiting flag moves into are taken from
      // here.
      pickupOrigin = traySlot[k];
      PlayGeoSound(kSndSelFlag);
      StartPadVibration(0, 80, 14, true);
    }
    return;
  }
}

// Pins the held flag if x, y is close enough to its own target. Returns true only when this was
// the last flag of the map.
bool ClassGeography::JudgeHeld(float x, float y) {
  const int32_t k = heldFlag;
  if (k < 0 || k >= flagCount) return false;
  // Counted before this flag is pinned; the tests below rely on the old number.
  const int32_t p = PinnedCount();
  if (placed[k] || !Within(GeoPoint{x, y}, target[k], snapRadius)) return false;
  StartPadVibration(0, 250, 24, true);
  PlayGeoSound(kSndDropCorrect);
  placed[k] = true;
  invalidOperation = false;
  validOperation = true;
  pinColour[k] = kPlayerColour;
  EmptyHand();
  score += kGeoFlagScore;
  // Flags from the ninth on wait off screen. With 10 flags, the first pin (p = 0) brings in flag 8
  // and the second brings in flag 9; after that 2 + 9 exceeds 10 and places stay empty.
  if (p + 9 <= flagCount) {
    // The flag waiting off screen takes the freed slot, sliding up into it.
    traySlot[p + 8] = pickupOrigin;
    // Starts 250 units below the freed place, and StepSlide brings it up.
    slidePosition = GeoPoint{pickupOrigin.x, pickupOrigin.y + 250.0f};
    slideTexture = trayQueue[p + 8];
    slideActive = true;
    PlayGeoSound(kSndRollOver);
  }
  return p + 1 == activeFlagCount;
}

void ClassGeography::Release() {
  const float x = cursor.x, y = cursor.y;
  // Letting go above the tray line counts as a wrong drop until JudgeHeld finds the flag in place
  // and clears this again.
  if ((holding || heldTexture != 2) && y < kGeoTrayLine) invalidOperation = true;
  if (heldFlag >= 0 && heldFlag < flagCount && !mapComplete && JudgeHeld(x, y)) {
    activeFlagCount = 0;
    // Must be set before ResetMap, which then reports success instead of clearing the pinned
    // flags.
    mapComplete = 1;
    ResetMap();
    PlayGeoSound(kSndMapFinish);
  }
  // A correct drop has already emptied the hand in JudgeHeld, so this part handles only misses and
  // flags dropped back on the tray.
  if (holding) {
    PlayGeoSound(kSndSlide);
    slideActive = true;
    slidePosition = GeoPoint{x, y};
    slideTexture = heldTexture;
    if (y < kGeoTrayLine) {
      PlayGeoSound(kSndDropIncorrect);
      StartPadVibration(0, 200, 20, true);
      // One marker at a time: another miss while it is still moving adds no second penalty.
      if (!penaltyActive) {
        penaltyActive = true;
        penaltyPosition = GeoPoint{x, y};
      }
    }
  }
  EmptyHand();
}

void ClassGeography::MoveCursor() {
  float sx = 0.0f, sy = 0.0f;
  GetPadDirection(&sx, &sy);
  bool slow = false;
  if (holding)
    for (int32_t k = 0; k < flagCount && !slow; ++k)
      slow = !placed[k] && Within(cursor, target[k], snapRadius);
  // Holding a flag over any open target slows the cursor for a finer drop, not only over the right
  // one. The speed is per call and not scaled by frame time.
  const float speed = MGButtonHeld(kButtonSlow) || slow ? 4.0f : 9.0f;
  cursor.x += speed * sx;
  cursor.y += speed * sy;
  // Keeps the cursor 30 units inside the edge: a scale of 1 gives 290, and 0.75 gives about 397.
  const float limitX = 320.0f / MGScaleX() - 30.0f;
  cursor.x = cursor.x < -limitX ? -limitX : (cursor.x > limitX ? limitX : cursor.x);
  cursor.y = cursor.y < -210.0f ? -210.0f : (cursor.y > 210.0f ? 210.0f : cursor.y);
}

// Catching a target doubles snapRadius from 10 to 20, and losing it halves it again. The two
// changes must stay paired, as JudgeHeld and MoveCursor measure with the same radius.
void ClassGeography::UpdateSnap() {
  for (int32_t k = flagCount - 1; k >= 0; --k) {
    if (placed[k]) continue;
    if (Within(cursor, target[k], snapRadius)) {
      if (!snapped) {
        snapped = true;
        snapRadius *= 2.0f;
        snapPosition = target[k];
      }
      return;
    }
    if (snapped) {
      snapped = false;
      snapRadius *= 0.5f;
    }
  }
}

void ClassGeography::StepSlide() {
  if (!slideActive) return;
  // Each call halves the distance left, so it would never reach zero by itself; within 3 units it
  // counts as arrived. From 250 units away that takes seven steps.
  if (std::fabs(slidePosition.x - pickupOrigin.x) <= 3.0f &&
      std::fabs(slidePosition.y - pickupOrigin.y) <= 3.0f) {
    slideTexture = -1;
    slideActive = false;
    return;
  }
  slidePosition.x += (pickupOrigin.x - slidePosition.x) * 0.5f;
  slidePosition.y += (pickupOrigin.y - slidePosition.y) * 0.5f;
}

void ClassGeography::StepPenalty() {
  if (!penaltyActive) return;
  penaltyPosition.x *= 0.875f;
  // The numbers settle at y = -215, since 0.875 * -215 - 26.875 is -215 again, while x shrinks to
  // 0. Each call removes an eighth of the distance.
  penaltyPosition.y = 0.875f * penaltyPosition.y - 26.875f;
  if (std::fabs(penaltyPosition.x) < 3.0f && std::fabs(penaltyPosition.y + 215.0f) < 3.0f) {
    penaltyActive = false;
    // The five seconds are taken when the marker arrives, not when the flag is dropped.
    timeLeft -= 5.0f;
  }
}

void ClassGeography::Update() {
  if (dialog.open) {
    if (dialog.style == 1) HoldStreamForQuestion();
    const int32_t answer = dialog.Update();
    // Leaving through the exit question ends the lesson without a success, whatever the score.
    if (dialog.style == 1 && answer == 2) active = 0;
    return;
  }
  if (OpenDialogCount() > 0) return;
  timeLeft -= MinigameFrameSeconds();
  UpdateTimerWarnings(timeLeft);
  // When time runs out, an unfinished map still passes if the score has reached kGeoPassScore.
  if (timeLeft <= 0.0f) {
    timeLeft = 0.0f;
    if (score >= kGeoPassScore) Succeed();
    active = 0;
    return;
  }
  if (!warnCallbackDone && timeLeft <= warnLoopTime) {
    // Set before the call, so the callback is not called again on the following frames.
    warnCallbackDone = 1;
    if (trigger.call) trigger.call(trigger.data);
  }
  if (!active) return;
  ResumeHeldStream();
  // No pick-up during a slide, because PickUp overwrites pickupOrigin, the point the slide is
  // heading for.
  if ((MGButtonPressed(kButtonPick) || MGButtonPressed(kButtonAltPick)) && !slideActive) PickUp();
  if (IsPadButtonBeingReleased(kButtonPick, 0) || IsPadButtonBeingReleased(kButtonAltPick, 0))
    Release();
  MoveCursor();
  if (MGButtonPressed(kButtonBack))
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonPick, kButtonBack);
  else if (MGButtonPressed(kButtonInfo))
    dialog.Open(2, "MGGE_INFO", "MGGE_FOOTER", kButtonPick, -1);
}
