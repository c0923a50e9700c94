/*
 * Runs a timed lesson in which an animal is worked through a row of stages, each of them tied to
 * one tool. Start loads the textures and sounds and lays out stage 0. Update then runs the clock,
 * input, dish and cursor in that order, and an open dialog halts them all. A press goes through
 * PickTool to StepStage, which looks up the current step and hands over to the matching Try
 * method. When that reports the stage complete, StepStage sets the completion flags and builds the
 * next stage or calls Succeed. The Try methods and LetGo share the cursor, tool, held and removed
 * state.
 */
#include "minigames/classes/class_biology.h"

#include <cmath>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "frontend/font.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "world/streaming/streaming_info.h"

namespace {
constexpr MinigameSoundEntry kBioSounds[] = {
    {0, "SELECT_TOOL"}, {1, "PIN"},   {2, "SCALPEL"},     {3, "TWEEZE"},  {4, "DROP"},
    {5, "LIFT"},        {6, "ERROR"}, {7, "TimeWarning"}, {8, "IDENTIFY"}};
constexpr int32_t kSndSelectTool = 0, kSndPin = 1, kSndDrop = 4, kSndLift = 5, kSndIdentify = 8;
// The entries stay in index order, since CommonTexture reads the loaded table by position. Too
// many entries for kBioCommonTextures fail to compile, but too few leave zero-filled ones at the
// end.
constexpr MinigameTextureEntry kCommon[kBioCommonTextures] = {{0, "hand2", "hand2_x"},
                                                              {1, "magnifying", "magnifying_x"},
                                                              {2, "pin_long", "pin_long_x"},
                                                              {3, "forceps", "forceps_x"},
                                                              {4, "scalpel", "scalpel_x"},
                                                              {5, "pin", "pin_x"},
                                                              {6, "icon_magnify", "icon_magnify_x"},
                                                              {7, "icon_pin", "icon_pin_x"},
                                                              {8, "icon_forceps", "icon_forceps_x"},
                                                              {9, "icon_scalpel", "icon_scalpel_x"},
                                                              {10, "cut_dot", "cut_dot_x"},
                                                              {11, "bio_arrow", "bio_arrow_x"},
                                                              {12, "bio_bonus", "bio_bonus_x"},
                                                              {13, "x_target", "x_target_x"},
                                                              {14, "petri_dish", "petri_dish_x"}};
// Indexed by animal in the same order as kCaptions, so an animal added or moved in one table has
// to change in the other.
constexpr int32_t kStageCounts[kBioAnimals] = {15, 18, 15, 17, 24, 15, 18, 17};
constexpr const char* kCaptions[kBioAnimals] = {"MGBI_FROG_%d",   "MGBI_RAT_%d",  "MGBI_PERCH_%d",
                                                "MGBI_PIGEON_%d", "MGBI_PIG_%d",  "MGBI_BAT_%d",
                                                "MGBI_TURTLE_%d", "MGBI_ALIEN_%d"};
// The tray, in pick order, with each tool's held sprite.
struct TrayIcon {
  int32_t tool;
  BioPoint at;
  int32_t heldSprite;
};
// heldSprite follows the kCommon numbering, not the tray order: the scalpel is third in the tray
// but uses entry 4, and the forceps use entry 3. Neighbouring icons are at least 66 units apart,
// so the 25-unit pick circles can't overlap.
constexpr TrayIcon kTray[4] = {{kBioMagnifier, {-220.0f, -100.0f}, 1},
                               {kBioPin, {-220.0f, -33.0f}, 2},
                               {kBioScalpel, {-220.0f, 33.0f}, 4},
                               {kBioForceps, {-220.0f, 100.0f}, 3}};
// Serves both as the place where the shown dish settles and as the centre of the drop test in
// TryForceps, so moving it moves both together.
constexpr BioPoint kDishDrop{220.0f, 80.0f};
constexpr BioPoint kDishPark{430.0f, 200.0f};
constexpr int32_t kButtonInfo = 6, kButtonAction = 7, kButtonBack = 8, kButtonAltAction = 12;
constexpr int32_t kButtonSlow = 13;
constexpr float kStick = 0.05f;
constexpr int32_t kRepeatMs = 300;

bool Pressed(int32_t b) { return MGButtonPressed(b); }
bool Held(int32_t b) { return MGButtonHeld(b); }
float Value(int32_t input) { return MGPadValue(input); }
}  // namespace

float BioDistance(const BioPoint& a, const BioPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Out-of-range animals are clamped to the nearest entry: -1 reads the first count, 15, and 9 reads
// the last, 17.
int32_t BioStageCount(int32_t a) { return kStageCounts[a < 0 ? 0 : (a > 7 ? 7 : a)]; }
const char* BioCaptionFormat(int32_t a) { return kCaptions[a < 0 ? 0 : (a > 7 ? 7 : a)]; }

ClassBiology::ClassBiology() {
  category = kMinigameClassroom;
  kind = kMinigameBiology;
}

ClassBiology::~ClassBiology() {
  End();
  triggerCallback.Release();
}

// Start sets warnLoopTime back to 15, so a time given before Start does not last. The earlier
// callback is released before it is replaced, and the destructor releases the final one.
void ClassBiology::SetTrigger(float seconds, const MinigameCallback& callback) {
  triggerCallback.Release();
  warnLoopTime = seconds;
  triggerCallback = callback;
}

NiTexture* ClassBiology::CommonTexture(int32_t index) const {
  if (!commonTextures || index < 0 || index >= commonTextureCount) return nullptr;
  return commonTextures[index];
}
NiTexture* ClassBiology::AnimalTexture(int32_t index) const { return GetTexture(index); }

// Truncates to a whole percent and counts only finished stages: in the last of 15 stages, 14 / 15
// gives 93. A stageCount of zero gives 0 instead of a division by zero.
int32_t ClassBiology::ProgressPercent() const {
  return stageCount > 0 ? int32_t(float(stage) / float(stageCount) * 100.0f) : 0;
}

// One texture table is filled from three dictionaries. Their slots are kept in
// animalDictionarySlots, which ReleaseAnimalTextures needs later, while the single textureDictSlot
// is set to -1.
bool ClassBiology::LoadAnimalTextures(int32_t total, const MinigameTextureEntry* entries,
                                      const char* dictionary1, const char* dictionary2,
                                      const char* dictionary3, int32_t count1, int32_t count2,
                                      int32_t count3) {
  ReleaseAnimalTextures();
  const char* names[3] = {dictionary1, dictionary2, dictionary3};
  const int32_t counts[3] = {count1, count2, count3};
  textures = LoadTextureTableFrom(total, entries, 3, names, counts, animalDictionarySlots);
  textureCount = textures ? total : 0;
  textureDictSlot = -1;
  for (int32_t d = 0; d < 3; ++d) animalTextureCounts[d] = counts[d];
  return true;
}

void ClassBiology::ReleaseCommonTextures() {
  if (!commonTextures) return;
  ReleaseTextureTable(commonTextures, commonTextureCount, commonDictionarySlot);
  commonTextures = nullptr;
  commonTextureCount = 0;
  commonDictionarySlot = -1;
}

void ClassBiology::ReleaseAnimalTextures() {
  if (!textures) return;
  ReleaseTextureTable(textures, textureCount, animalDictionarySlots[0]);
  // The table went with the first call, so these two pass no table and hand over just the slot of
  // their own dictionary.
  ReleaseTextureTable(nullptr, 0, animalDictionarySlots[1]);
  ReleaseTextureTable(nullptr, 0, animalDictionarySlots[2]);
  textures = nullptr;
  textureCount = 0;
  for (int32_t d = 0; d < 3; ++d) {
    animalDictionarySlots[d] = -1;
    animalTextureCounts[d] = 0;
  }
}

void ClassBiology::Start() {
  warnTime = 30.0f;
  warnLoopTime = 15.0f;
  hudEnabled = 0;
  stage = 0;
  stageClock = 0.0f;
  cursor = BioPoint{};
  heldSprite = 0;
  inputRepeat = 0;
  direction = kBioNoDirection;
  cutSound = 0;
  cutting = false;
  lineCount = 0;
  holding = false;
  itemCount = 0;
  for (int32_t& h : pullHalf) h = 0;
  dishShown = false;
  dishPosition = kDishPark;
  ReleaseCommonTextures();
  commonTextures =
      LoadTextureTable(kBioCommonTextures, kCommon, "MG_Biology", &commonDictionarySlot);
  commonTextureCount = commonTextures ? kBioCommonTextures : 0;
  BioLoadAnimal(*this);
  PushStreamingMemoryTag();
  CTextFont::LoadFontStyle(6);
  PopStreamingMemoryTag();
  LoadSoundBank(9, kBioSounds, "BioClass");
  // Opened before play begins: Update returns early while it is up, so reading the instructions
  // costs no time.
  dialog.Open(2, "MGBI_INFO", "MGBI_FOOTER", kButtonAction, -1);
  stageCount = BioStageCount(animal);
  stage = 0;
  stageClock = 0.0f;
  BuildStage();
  active = 1;
  SetRightStickClamp(false);
  // The flag keeps the sensitivity push to one however often Start runs before End, which pops it
  // once.
  if (!stickClampOff_) CControllerSettings::PushMinimumSensitivity(1.6f);
  stickClampOff_ = true;
}

void ClassBiology::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseSounds();
  ReleaseCommonTextures();
  ReleaseAnimalTextures();
  // Undoes only what a Start has set up. The destructor calls End again after an explicit End, and
  // the cleared flag then prevents a second font unload or sensitivity pop.
  if (stickClampOff_) {
    CTextFont::UnloadFontStyle(6);
    SetRightStickClamp(true);
    CControllerSettings::PopMinimumSensitivity();
  }
  stickClampOff_ = false;
}

void ClassBiology::StopCutSound() { cutSound = 0; }

void ClassBiology::RunTimer() {
  timeLeft -= MinigameFrameSeconds();
  UpdateTimerWarnings(timeLeft);
  if (timeLeft <= 0.0f) {
    timeLeft = 0.0f;
    active = 0;
    KillScreenEffects(0);
    // Dropped together with the effects just killed, so that no later code uses the old pointer.
    cutEffect = nullptr;
    StopCutSound();
    return;
  }
  timerColour =
      timeLeft > warnTime ? CColourRGBA{235, 235, 235, 255} : CColourRGBA{115, 32, 32, 255};
  // Fires once, in the first frame at or below warnLoopTime; warnCallbackDone blocks it in the
  // frames after.
  if (!warnCallbackDone && timeLeft <= warnLoopTime) {
    warnCallbackDone = 1;
    if (triggerCallback.call) triggerCallback.call(triggerCallback.data);
  }
}

void ClassBiology::Update() {
  if (dialog.open) {
    if (dialog.style == 1) {
      HoldStreamForQuestion();
      // Style 1 is the exit question opened by HandleInput, and a result of 2 ends the lesson. The
      // other dialogs are updated with their result ignored.
      if (dialog.Update() == 2) active = 0;
    } else {
      dialog.Update();
    }
    return;
  }
  if (OpenDialogCount() > 0) return;
  RunTimer();
  // RunTimer clears active when time runs out, so no input can finish a stage in that same frame.
  if (!active) return;
  ResumeHeldStream();
  HandleInput();
  UpdateDish();
  MoveCursor();
}

// Runs in each frame of play without a fresh press or an ongoing cut or hold. Items not yet
// removed return to their resting sprite, so a half-pulled flap falls shut and has to be pulled
// from the start. Removed items keep their final look.
void ClassBiology::LetGo() {
  KillScreenEffects(0);
  StopCutSound();
  cutEffect = nullptr;
  for (int32_t l = 0; l < lineCount; ++l) ReleaseLine(l);
  holding = false;
  for (int32_t i = 0; i < itemCount; ++i) {
    if (!removed[i]) {
      const int32_t rest = itemSprites[i][0];
      if (rest >= 0 && rest < kBioMaxSprites) spriteVisible[rest] = true;
      if (itemKind[i] > 1) {
        // itemKind acts as the number of sprites here: a kind of 3 hides sprites 1 and 2, leaving
        // only sprite 0 showing.
        for (int32_t s = 1; s < itemKind[i] && s < 4; ++s) {
          const int32_t sp = itemSprites[i][s];
          if (sp >= 0 && sp < kBioMaxSprites) spriteVisible[sp] = false;
        }
        pullHalf[i] = 0;
      }
    }
    held[i] = false;
  }
}

void ClassBiology::HandleInput() {
  // A held direction counts only once the repeat delay has run out, while a new button press
  // counts at once. The tests run right, left, up, down, so a diagonal push becomes a horizontal
  // one.
  const bool fresh = inputRepeat == 0;
  if ((Held(1) && fresh) || Pressed(1) || (Value(16) < -kStick && fresh) ||
      (Value(18) < -kStick && fresh))
    direction = kBioRight;
  else if ((Held(0) && fresh) || Pressed(0) || (Value(16) > kStick && fresh) ||
           (Value(18) > kStick && fresh))
    direction = kBioLeft;
  else if (Pressed(2) || (Value(17) > kStick && fresh) || (Value(19) > kStick && fresh))
    direction = kBioUp;
  else if (Pressed(3) || (Value(17) < -kStick && fresh) || (Value(19) < -kStick && fresh))
    direction = kBioDown;
  else
    direction = kBioNoDirection;
  // The direction lasts a single frame. At 0.05 seconds a frame the delay falls from 300 by 50
  // each time, so a held stick counts again after about six frames.
  if (direction != kBioNoDirection) inputRepeat = kRepeatMs;

  // PickTool is skipped during a cut or hold, so dragging across the tray does not swap the tool.
  if ((cutting || holding) && (Held(kButtonAction) || Held(kButtonAltAction))) {
    StepStage();
  } else if (Pressed(kButtonAction) || Pressed(kButtonAltAction)) {
    PickTool();
    StepStage();
  } else {
    LetGo();
  }

  if (Pressed(kButtonBack)) {
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonAction, kButtonBack);
  } else if (Pressed(kButtonInfo)) {
    dialog.Open(2, "MGBI_INFO", "MGBI_FOOTER", kButtonAction, -1);
  } else if (inputRepeat != 0) {
    inputRepeat -= int32_t(MinigameFrameSeconds() * 1000.0f);
    if (inputRepeat < 0) inputRepeat = 0;
  }
}

// A press away from all the icons leaves the current tool in hand, which lets the same press go on
// to use it in StepStage.
void ClassBiology::PickTool() {
  for (const TrayIcon& icon : kTray) {
    if (BioDistance(cursor, icon.at) > 25.0f) continue;
    tool = icon.tool;
    heldSprite = icon.heldSprite;
    PlayBankSound(kSndSelectTool);
    StartPadVibration(0, 80, 14, true);
    return;
  }
}

void ClassBiology::StepStage() {
  BioStageStep step;
  // A wrong tool or an empty hand does nothing here, and carries no penalty.
  if (!BioProgrammeStep(animal, stage, &step) || step.tool != tool || tool == kBioHand) return;
  bool done = false;
  switch (tool) {
    case kBioMagnifier:
      done = TryMagnify();
      break;
    case kBioPin:
      done = TryPin();
      break;
    case kBioScalpel:
      done = TryCut();
      break;
    case kBioForceps:
      done = TryForceps();
      break;
    default:
      break;
  }
  if (!done) return;
  // The completion effects.
  if (stage == 0 && animal != 4) pinTargetCount = 0;
  if (tool == kBioScalpel) lineCount = 0;
  if (tool == kBioForceps) itemCount = 0;
  if (step.grossOut) grossOut = true;
  if (step.dishSwap) dishSwap = true;
  if (tool == kBioMagnifier && animal != 7) PlayBankSound(kSndIdentify);
  // stage stops at stageCount - 1, so with 15 stages finishing stage 14 ends the lesson and no
  // stage 15 is ever laid out.
  if (stage >= stageCount - 1) {
    itemCount = 0;
    Succeed();
    return;
  }
  ++stage;
  BuildStage();
}

void ClassBiology::BuildStage() {
  stageClock = 0.0f;
  BioLayOutStage(*this);
}

void ClassBiology::ShowAllSprites() {
  for (int32_t i = 0; i < spriteCount && i < kBioMaxSprites; ++i) spriteVisible[i] = true;
}

// Placing a pin empties the hand, so the next one must be fetched from the tray. The pinned flags
// carry progress between presses, and a stage with no targets counts as complete.
bool ClassBiology::TryPin() {
  bool all = true;
  for (int32_t i = 0; i < pinTargetCount && i < kBioMaxTargets; ++i) {
    if (!pinned[i] && BioDistance(cursor, pinTargets[i]) <= 20.0f) {
      pinned[i] = true;
      PlayBankSound(kSndPin);
      tool = kBioHand;
      heldSprite = 0;
    }
    all = all && pinned[i];
  }
  return all;
}

// Unlike TryPin it keeps the tool, so several targets can be found with one pick from the tray. A
// press marks each target within 40 units.
bool ClassBiology::TryMagnify() {
  bool all = true;
  for (int32_t i = 0; i < magnifierTargetCount && i < kBioMaxTargets; ++i) {
    if (!magnifierFound[i] && BioDistance(cursor, magnifierTargets[i]) <= 40.0f)
      magnifierFound[i] = true;
    all = all && magnifierFound[i];
  }
  return all;
}

// Works in two phases told apart by holding: the press lifts items near the cursor, and later
// frames with the button down pull or carry them. The result is true once every item is removed,
// whether opened as a flap or dropped in the dish.
bool ClassBiology::TryForceps() {
  const auto show = [this](int32_t item, int32_t state, bool on) {
    const int32_t sp = itemSprites[item][state];
    if (sp >= 0 && sp < kBioMaxSprites) spriteVisible[sp] = on;
  };
  const int32_t items = itemCount < kBioMaxItems ? itemCount : kBioMaxItems;
  if (!holding) {
    for (int32_t i = 0; i < items; ++i) {
      if (removed[i] || BioDistance(cursor, grabPoint[i]) > 25.0f) continue;
      PlayBankSound(kSndLift);
      show(i, 0, false);
      if (itemKind[i] > 1) show(i, 1, true);
      held[i] = true;
      holding = true;
    }
  } else {
    for (int32_t i = 0; i < items; ++i) {
      if (removed[i] || !held[i]) continue;
      // Since direction is set for one frame at a time, a two-pull flap needs two separate inputs:
      // the first shows sprite 2 and sets pullHalf, the second shows sprite 3 and removes the
      // item.
      if (pullDirection[i] == direction) {
        if (itemKind[i] == kBioOnePullFlap) {
          show(i, 1, false);
          show(i, 2, true);
          holding = false;
          removed[i] = true;
        } else if (itemKind[i] == kBioTwoPullFlap && pullHalf[i] == 0) {
          show(i, 1, false);
          show(i, 2, true);
          pullHalf[i] = 1;
        } else if (itemKind[i] == kBioTwoPullFlap) {
          show(i, 2, false);
          show(i, 3, true);
          pullHalf[i] = 0;
          holding = false;
          removed[i] = true;
        }
      }
      if (BioDistance(cursor, kDishDrop) <= 40.0f) {
        PlayBankSound(kSndDrop);
        holding = false;
        held[i] = false;
        removed[i] = true;
        dishFilled = true;
        dishFillTexture = dishSprite[i];
      }
    }
  }
  for (int32_t i = 0; i < items; ++i)
    if (!removed[i]) return false;
  return true;
}

void ClassBiology::UpdateDish() {
  // A swap first sends the dish towards its parking place. Once it is within 50 units of it,
  // dishShown turns true and the next frame heads for the drop point. A dish already parked starts
  // back straight away.
  if (dishSwap) dishShown = false;
  const BioPoint target = dishShown ? kDishDrop : kDishPark;
  if (dishSwap && BioDistance(dishPosition, kDishPark) < 50.0f) {
    dishSwap = false;
    dishShown = true;
  }
  const float f = std::pow(0.3f, CFrameTimer::m_timeStep);
  dishPosition.x += f * (target.x - dishPosition.x);
  dishPosition.y += f * (target.y - dishPosition.y);
}

void ClassBiology::MoveCursor() {
  float x = 0.0f, y = 0.0f;
  GetPadDirection(&x, &y);
  if (x == 0.0f && y == 0.0f) return;
  const float speed = Held(kButtonSlow) ? 4.0f : 9.0f;
  cursor.x += speed * x;
  cursor.y += speed * y;
  // The sideways limit follows the screen scale: 280 at a scale of 1, and 360 at 0.8.
  const float limitX = 320.0f / MGScaleX() - 40.0f;
  cursor.x = cursor.x < -limitX ? -limitX : (cursor.x > limitX ? limitX : cursor.x);
  cursor.y = cursor.y < -190.0f ? -190.0f : (cursor.y > 190.0f ? 190.0f : cursor.y);
}
