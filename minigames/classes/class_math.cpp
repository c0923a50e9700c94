/*
 * Runs a timed multiple-choice quiz in which the player steers a cursor to one of several answers.
 * Start loads the titles, textures and sounds and opens the instructions; PoseQuestion then fills
 * the question and its answer slots. Update drives each frame: an open dialog stops everything
 * else, otherwise the clock runs, the cursor moves and a press goes to Judge, which raises the
 * answer flags and counts correct picks. ScorePercentage and ChosenScoreMessage turn that count
 * into a result. The input settings changed in Start are put back by RestoreMouse, from End or the
 * destructor.
 */
#include "minigames/classes/class_math.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/framework/minigame_draw.h"
#include "platform/log.h"

namespace {
constexpr MinigameSoundEntry kMathSounds[] = {{0, "NewEquation"},
                                              {1, "MathCorrect"},
                                              {2, "MathIncorrect"},
                                              {3, "MathTimeWarn"},
                                              {4, "MathTimeWarnLOO"}};
// Goes to LoadSoundBank beside the table, so it has to change whenever kMathSounds gains or loses
// a row.
constexpr int32_t kMathSoundCount = 5;

constexpr int32_t kButtonInfo = 6, kButtonAccept = 7, kButtonBack = 8, kButtonAltPick = 12;
constexpr int32_t kButtonSlow = 13;
constexpr float kPickRadius = 40.0f;
constexpr int32_t kPickDelayMs = 300;

// The texture names: 0 the blackboard, 1 the cursor, 2 and 3 the shapes, then the
// triangles and the height, size and speed pictures scripts name by number.
constexpr const char* kTextureNames[kMathTextureCount] = {"math_back",
                                                          "math_cursor",
                                                          "math_circle",
                                                          "math_square",
                                                          "tri01",
                                                          "tri02",
                                                          "tri03",
                                                          "tri04",
                                                          "tri05",
                                                          "tri06",
                                                          "height_barn",
                                                          "height_birdhouse",
                                                          "height_cathedral",
                                                          "height_doghouse",
                                                          "height_eiffltower",
                                                          "height_house",
                                                          "height_mailbox",
                                                          "height_phonebooth",
                                                          "height_pyramid",
                                                          "height_skyscraper",
                                                          "height_tent",
                                                          "height_tombstone",
                                                          "size_amoeba",
                                                          "size_ant",
                                                          "size_basktball",
                                                          "size_bridge",
                                                          "size_chair",
                                                          "size_dumptruck",
                                                          "size_fruitbasket",
                                                          "size_kcar",
                                                          "size_key",
                                                          "size_mosquito",
                                                          "size_saturn",
                                                          "size_ship",
                                                          "size_slicepizza",
                                                          "size_thumbtack",
                                                          "size_watermelon",
                                                          "size_whale",
                                                          "speed_bike",
                                                          "speed_golfcart",
                                                          "speed_lawnmow",
                                                          "speed_person",
                                                          "speed_plane",
                                                          "speed_puppy",
                                                          "speed_racecar",
                                                          "speed_rocket",
                                                          "speed_sloth",
                                                          "speed_snail",
                                                          "speed_train",
                                                          "speed_turtle",
                                                          "speed_worm"};

// The nine shape spots (b, c): x = jitter - b, y = jitter + c.
constexpr float kShapeSpots[kMathMaxShapes][2] = {{55, 70},   {130, 130}, {205, 70},
                                                  {155, 70},  {255, 70},  {105, 70},
                                                  {180, 130}, {80, 130},  {230, 130}};

bool Japanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }

// Maps 0 to -8 and 32767 to +8, so a shape strays at most 8 units from its spot.
float Jitter() { return float(RandomInt15()) / 32767.0f * 16.0f - 8.0f; }

// Turns a number outside the table into -1, so that no stored answer texture can index past the
// loaded ones.
int32_t ClampTexture(int32_t texture) {
  if (texture >= 0 && texture < kMathTextureCount) return texture;
  plat::Log("maths: texture number %d is outside 0-50; nothing is drawn for it", texture);
  return -1;
}

// `out` needs room for kMathTextLength characters plus the terminator. Longer text is cut, and
// null gives an empty string.
void CopyWide(const char16_t* text, char16_t* out) {
  int32_t n = 0;
  for (; text && text[n] && n < kMathTextLength; ++n) out[n] = text[n];
  out[n] = 0;
}
}  // namespace

void WidenMathText(const char* text, char16_t* out) {
  int32_t n = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text ? text : "");
  for (; bytes[n] && n < kMathTextLength; ++n) out[n] = bytes[n] < 0x80 ? char16_t(bytes[n]) : u'?';
  out[n] = 0;
}

// Start does not touch timeLeft, so a lesson whose time nobody sets runs for these 10 seconds.
ClassMath::ClassMath() {
  timeLeft = 10.0f;
  category = kMinigameClassroom;
  kind = kMinigameMath;
}

// Update clears `active` when the clock runs out, so End may not run here; RestoreMouse is
// therefore called in its own right, and does nothing if End has already done it.
ClassMath::~ClassMath() {
  if (active) End();
  RestoreMouse();
  ReleaseTrigger();
}

// stickClampOff_ pairs each sensitivity pop with the push in Start, so repeated calls never pop
// twice.
void ClassMath::RestoreMouse() {
  if (!stickClampOff_) return;
  SetRightStickClamp(true);
  CControllerSettings::PopMinimumSensitivity();
  stickClampOff_ = false;
}

void ClassMath::ReleaseTrigger() { trigger.Release(); }

// The old callback is released before it is overwritten. Start resets warnLoopTime to 15, so
// `seconds` only lasts if this is called after Start.
void ClassMath::SetTrigger(float seconds, const MinigameCallback& callback) {
  ReleaseTrigger();
  warnLoopTime = seconds;
  trigger = callback;
}

// Entries past the limit are dropped without a log line. Add them in rising order of threshold,
// because ChosenScoreMessage takes the last match.
void ClassMath::AddScoreMessage(float threshold, const char* key) {
  if (scoreMessageCount >= kMathScoreMessages) return;
  EnglishScoreMessage& m = scoreMessages[scoreMessageCount++];
  m.threshold = threshold;
  std::snprintf(m.textKey, sizeof m.textKey, "%s", key ? key : "");
}

// The count is the divisor of the percentage, so anything below 1 is refused and the old value
// stays.
void ClassMath::SetNumQuestions(int32_t count) {
  if (count < 1) {
    plat::Log("maths: %d questions leave the score undefined; kept at %d", count, numQuestions);
    return;
  }
  numQuestions = count;
}

// Truncates rather than rounds: 2 correct of 3 gives 66.
int32_t ClassMath::ScorePercentage() const {
  return numQuestions > 0 ? int32_t(float(correctAnswers) / float(numQuestions) * 100.0f) : 0;
}

// The last reached threshold in the order added wins, not the highest. With 0, 50 and 80 added in
// that order, 66 percent picks the entry for 50. Returns null when none is reached; otherwise the
// pointer leads into this object's own table.
const char* ClassMath::ChosenScoreMessage() const {
  const char* chosen = nullptr;
  const float percent = float(ScorePercentage());
  for (int32_t i = 0; i < scoreMessageCount; ++i)
    if (scoreMessages[i].threshold <= percent) chosen = scoreMessages[i].textKey;
  return chosen;
}

// The number of titles is itself a text entry, read digit by digit up to the first other
// character. The check against 1000 stops a long run of digits from overflowing; a missing entry
// counts as 0.
void ClassMath::LoadTitles() {
  int32_t count = 0;
  const char16_t* countText = CTextDatabase::Lookup("MGMA_NUM_QTITLES");
  for (int32_t i = 0; countText && countText[i] >= u'0' && countText[i] <= u'9' && count < 1000;
       ++i)
    count = count * 10 + (countText[i] - u'0');
  if (count > kMathMaxTitles) {
    plat::Log("maths: %d question titles, only %d are kept", count, kMathMaxTitles);
    count = kMathMaxTitles;
  }
  titleCount = count;
  // Keys count from 01 but the array from 0, so MGMA_QUES_TIT01 lands in titles[0].
  for (int32_t k = 1; k <= titleCount; ++k) {
    char key[24];
    std::snprintf(key, sizeof key, "MGMA_QUES_TIT%02d", k);
    CopyWide(CTextDatabase::Lookup(key), titles[k - 1]);
  }
}

void ClassMath::Start() {
  warnTime = 30.0f;
  warnLoopTime = 15.0f;
  active = 1;
  hudEnabled = 0;
  passPercentage = 100;
  cursorX = 20.0f;
  cursorY = -20.0f;
  hoveredAnswer = -1;
  selectDelay = 0;
  cursorTexture = 1;
  correctAnswers = 0;
  LoadTitles();
  // Static storage keeps the entries and the mask names they point at alive after Start returns.
  static MinigameTextureEntry entries[kMathTextureCount];
  static char masks[kMathTextureCount][32];
  for (int32_t i = 0; i < kMathTextureCount; ++i) {
    std::snprintf(masks[i], sizeof masks[i], "%s_x", kTextureNames[i]);
    // The blackboard has no mask; the rest pair a name with its "_x" twin, such as math_cursor
    // with math_cursor_x.
    entries[i] = {i, kTextureNames[i], i == 0 ? nullptr : masks[i]};
  }
  LoadTextures(kMathTextureCount, entries, "MG_Math");
  CTextFont::LoadFontStyle(3);
  LoadSoundBank(kMathSoundCount, kMathSounds, "MthClass");
  // While this dialog is open Update returns early, so the clock does not start until the player
  // closes it.
  dialog.Open(2, "MGMA_INFO", "MGMA_FOOTER", kButtonAccept, -1);
  // A second Start without an End in between must not push the sensitivity again, as only one pop
  // follows.
  if (!stickClampOff_) {
    SetRightStickClamp(false);
    CControllerSettings::PushMinimumSensitivity(1.6f);
    stickClampOff_ = true;
  }
}

// Leaves correctAnswers and the score messages alone, so the result can still be read afterwards.
void ClassMath::End() {
  active = 0;
  hudEnabled = 0;
  ReleaseSounds();
  CTextFont::UnloadFontStyle(3);
  ReleaseTextures();
  RestoreMouse();
}

// Answers alternate between two columns. In each layout any two slots are more than 80 units
// apart, twice kPickRadius, so the cursor can reach only one at a time; keep that distance when
// moving slots.
void ClassMath::LayOutAnswers(int32_t n) {
  const float c0 = 95.0f, c1 = Japanese() ? 200.0f : 220.0f, c2 = 115.0f;
  struct Slot {
    float x, y;
  };
  const Slot three[] = {{c0, -120}, {c1, -40}, {c2, 40}};
  const Slot four[] = {{c0, -140}, {c1, -70}, {c0, 0}, {c1, 70}};
  const Slot five[] = {{c0, -150}, {c1, -80}, {c0, -30}, {c1, 30}, {c0, 90}};
  const Slot six[] = {{c0, -150}, {c1, -100}, {c0, -50}, {c1, 0}, {c0, 50}, {c1, 100}};
  const Slot* slots = n == 3 ? three : n == 4 ? four : n == 5 ? five : n == 6 ? six : nullptr;
  // Any other count keeps the previous question's slots.
  if (!slots) return;
  for (int32_t i = 0; i < n; ++i) {
    answerX[i] = slots[i].x;
    answerY[i] = slots[i].y;
  }
}

void ClassMath::SetShapes(int32_t count, int32_t texture) {
  if (count > kMathMaxShapes) {
    plat::Log("maths: %d shapes, only %d are drawn", count, kMathMaxShapes);
    count = kMathMaxShapes;
  }
  shapeCount = count < 0 ? 0 : count;
  pictureTexture = texture;
  // Every spot is rolled afresh, not just the first shapeCount. The first lands at x -63 to -47
  // and y 62 to 78.
  for (int32_t i = 0; i < kMathMaxShapes; ++i) {
    shapeX[i] = Jitter() - kShapeSpots[i][0];
    shapeY[i] = Jitter() + kShapeSpots[i][1];
  }
}

// `right` counts from 1, so 3 marks index 2; a value matching none of the kept answers makes every
// pick wrong. A refused question leaves the previous one standing.
bool ClassMath::PoseQuestion(int32_t kindOfQuestion, const char* equation, int32_t n, int32_t right,
                             const char* const* texts, const int32_t* answerTextures) {
  if (n < 1) {
    plat::Log("maths: a question of %d answers is refused", n);
    return false;
  }
  if (n > kMathMaxAnswers) {
    plat::Log("maths: a question of %d answers keeps the first %d", n, kMathMaxAnswers);
    n = kMathMaxAnswers;
  }
  isEquation = kindOfQuestion == kMathEquation;
  questionKind = kindOfQuestion;
  LayOutAnswers(n);
  answerCount = n;
  correctAnswer = right - 1;
  hoveredAnswer = -1;
  // The equation kind is tested first, so it is never used as an index. Other kinds index the
  // titles from 0, and one outside them leaves the question blank.
  if (isEquation)
    WidenMathText(equation, questionText);
  else if (kindOfQuestion >= 0 && kindOfQuestion < titleCount)
    CopyWide(titles[kindOfQuestion], questionText);
  else
    questionText[0] = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Null `texts` or `answerTextures` keeps what the previous question stored there.
    if (texts) WidenMathText(texts[i], answerText[i]);
    if (answerTextures) answerTexture[i] = ClampTexture(answerTextures[i]);
  }
  return true;
}

int32_t ClassMath::AnswerAtCursor() const {
  // The test point lies 5 right of and 40 above the cursor position: a cursor at (95, -80) tests
  // (100, -120), which is 5 units from the first slot of a three-answer question.
  const float px = cursorX + 5.0f, py = cursorY - 40.0f;
  for (int32_t i = 0; i < answerCount; ++i) {
    const float dx = answerX[i] - px, dy = answerY[i] - py;
    if (dx * dx + dy * dy <= kPickRadius * kPickRadius) return i;
  }
  return -1;
}

// A press away from every answer raises no flag and costs nothing but the delay that Update
// starts.
void ClassMath::Judge() {
  const int32_t i = AnswerAtCursor();
  if (i < 0) return;
  answerGiven = true;
  if (i == correctAnswer) {
    ++correctAnswers;
    answerValid = true;
    PlayBankSound(1);
  } else {
    answerInvalid = true;
    PlayBankSound(2);
  }
}

void ClassMath::MoveCursor() {
  float sx = 0.0f, sy = 0.0f;
  GetPadDirection(&sx, &sy);
  // Units per call, not scaled by frame time, so the cursor's speed follows the frame rate.
  const float speed = MGButtonHeld(kButtonSlow) ? 4.0f : 9.0f;
  cursorX += speed * sx;
  cursorY += speed * sy;
  // Half the 640-wide screen in virtual units, less a margin of 50: a scale of 1 gives 270, a
  // scale of 0.75 about 377.
  const float limitX = 320.0f / MGScaleX() - 50.0f;
  cursorX = cursorX < -limitX ? -limitX : (cursorX > limitX ? limitX : cursorX);
  cursorY = cursorY < -190.0f ? -190.0f : (cursorY > 190.0f ? 190.0f : cursorY);
  hoveredAnswer = AnswerAtCursor();
}

void ClassMath::Update() {
  if (dialog.open) {
    // Style 1 is the exit question. The stream is held while it is open and resumed further down,
    // once no dialog blocks the frame; answer 2 ends the lesson.
    if (dialog.style == 1) HoldStreamForQuestion();
    const int32_t answer = dialog.Update();
    if (dialog.style == 1 && answer == 2) active = 0;
    return;
  }
  // Dialogs other than this lesson's own stop the clock and the cursor too.
  if (OpenDialogCount() > 0) return;
  const float dt = MinigameFrameSeconds();
  timeLeft -= dt;
  UpdateTimerWarnings(timeLeft);
  if (timeLeft <= 0.0f) {
    // The clock running out ends the lesson; the script judges the score.
    timeLeft = 0.0f;
    active = 0;
  } else if (!warnCallbackDone && timeLeft <= warnLoopTime) {
    // Marked before the call, so the trigger fires once, and not on the frame where time runs out.
    warnCallbackDone = 1;
    if (trigger.call) trigger.call(trigger.data);
  }
  // Checked after the trigger as well, since its callback may end the lesson.
  if (!active) return;
  ResumeHeldStream();
  MoveCursor();
  // The cursor has already moved this frame, so the pick is judged where the hand now stands. The
  // delay starts on a miss too.
  if ((MGButtonPressed(kButtonAccept) || MGButtonPressed(kButtonAltPick)) && selectDelay == 0) {
    Judge();
    selectDelay = kPickDelayMs;
  }
  if (MGButtonPressed(kButtonBack)) {
    dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kButtonAccept, kButtonBack);
  } else if (MGButtonPressed(kButtonInfo)) {
    dialog.Open(2, "MGMA_INFO", "MGMA_FOOTER", kButtonAccept, -1);
  } else if (selectDelay != 0) {
    // At 60 frames a second each frame takes off 16 ms after truncation, so 300 ms lasts 19
    // frames. Opening a dialog skips the countdown for that frame.
    selectDelay -= int32_t(dt * 1000.0f);
    if (selectDelay < 0) selectDelay = 0;
  }
}
