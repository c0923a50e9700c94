#include "app/demo_minigames.h"

#include "app/core/controller_settings.h"
#include "app/demo_phases.h"
#include "app/demo_mission.h"
#include "app/headless_run.h"
#include "audio/audio_manager.h"
#include "minigames/classes/class_art.h"
#include "minigames/classes/class_biology.h"
#include "minigames/classes/class_chem.h"
#include "minigames/classes/class_english.h"
#include "minigames/classes/class_geography.h"
#include "minigames/classes/class_math.h"
#include "minigames/classes/class_music.h"
#include "minigames/framework/completion_message.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "platform/input_control.h"

namespace {
enum class Stage {
  kIdle,
  kEnglish,
  kGrades,
  kEnglishDone,
  kChem,
  kChemDone,
  kFinalGrades,
  kDone,
  kMath,
  kMathDone,
  kGeography,
  kGeographyDone,
  kArt,
  kArtDone,
  kBiology,
  kBiologyDone,
  kMusic,
  kMusicDone
};
Stage g_stage = Stage::kIdle;
int32_t g_englishScore = 0;
bool g_chemPassed = false;

constexpr int32_t kEnglishSubject = 2;
constexpr int32_t kChemSubject = 1;
constexpr int32_t kDemoScoreGame = 3;

// The button the player presses now (-1 none), put on the pad at the
// frame's end and read on the next frame. A press every other frame, let go
// between, so each one goes down afresh.
constexpr int kLessonPadUser = 0;
int32_t g_button = -1;
// Directions held down on every frame (-1 none), for the maths cursor.
int32_t g_heldButtons[2] = {-1, -1};
bool g_padHeld = false;
// The accept button held down through a carry (the geography flags).
bool g_acceptHeld = false;
// The flags pinned when the geography row ended.
int32_t g_geographyPinned = 0;
// The frog's stage and the cut segments when the biology row ended; the
// magnifier taken up first.
int32_t g_biologyStage = 0;
int32_t g_biologyCut = 0;
bool g_magnifierTaken = false;
// The notes hit when the music row ended.
int32_t g_musicHits = 0;
void Press(int32_t button) {
  g_button = button;
  g_heldButtons[0] = g_heldButtons[1] = -1;
}
void Hold(int32_t across, int32_t down) {
  g_button = -1;
  g_heldButtons[0] = across;
  g_heldButtons[1] = down;
}
void LetGo() {
  g_button = g_heldButtons[0] = g_heldButtons[1] = -1;
  g_acceptHeld = false;
}

// The player: types the first word not yet found, letter by letter.
void PlayEnglish(ClassEnglish& e) {
  if (e.dialog.open) return Press(7);
  int32_t target = -1;
  for (int32_t i = 0; i < e.wordCount && target < 0; ++i)
    if (!e.found[i]) target = i;
  if (target < 0) return LetGo();
  const EnglishWord& w = e.words[target];
  if (e.wordLength == w.Length()) return Press(e.onEnter ? 7 : 3);
  if (e.onEnter) return Press(2);
  const EnglishTile& t = e.tiles[e.cursor];
  Press(t.available && t.letter == w.letters[e.wordLength] ? 7 : 1);
}
// The chemistry sequence: three face buttons, each with a 0.3 s window 0.2 s
// after the one before, so the three fit the row.
constexpr int32_t kChemActions[3] = {0, 1, 3};
constexpr int32_t kChemButtons[4] = {7, 8, 6, 9};

bool StartChem() {
  // MinigameCreate("CHEM", true), ClassChemSetGameType, MinigameEnableHUD,
  // ClassChemSetActiveActions(1), the actions and ClassChemStartSeq(0).
  if (!CreateMinigameOfKind(FindMinigameKind("CHEM")) || !GetCurrentMinigame()) return false;
  auto& c = *static_cast<ClassChem*>(GetCurrentMinigame());
  StartCurrentMinigame();
  c.SetGameType("CHEM");
  c.hudEnabled = 1;
  c.SetActiveActions(1);
  for (int32_t a : kChemActions) c.AddAction(0, a, 0.2f, 0.3f);
  return c.StartSequence(0);
}

// The player: presses the action's button once the next frame falls in the
// middle part of its window.
void PlayChem(const ClassChem& c) {
  if (c.currentSequence < 0 || c.currentAction >= c.actionCounts[0]) return LetGo();
  const ChemAction& a = c.actions[0][c.currentAction];
  const float next = c.clock + 0.02f;
  const float middle = (a.start + a.end) / 2.0f;
  const bool near = next >= middle - 0.05f && next <= a.end;
  if (near && !c.done && c.hitTime == 0.0f)
    Press(kChemButtons[a.action]);
  else
    LetGo();
}
// The maths questions the class script poses: an equation, then a count of
// circles, each with three answers.
int32_t g_mathQuestion = 0;
constexpr int32_t kMathQuestions = 2;

void PoseMathQuestion(ClassMath& m, int32_t question) {
  if (question == 0) {
    // ClassMathSetEquation("3 + 4 =", 3, 2, "6", "7", "8").
    const char* const answers[] = {"6", "7", "8"};
    m.PoseQuestion(kMathEquation, "3 + 4 =", 3, 2, answers, nullptr);
  } else {
    // ClassMathSetCircles(5, 3, 3, "3", "4", "5").
    const char* const answers[] = {"3", "4", "5"};
    m.SetShapes(5, 2);
    m.PoseQuestion(kMathCircles, nullptr, 3, 3, answers, nullptr);
  }
}

bool StartMath() {
  // MinigameCreate("MATH", true), the timer, the question count, MinigameEnableHUD, then
  // the first question.
  if (!CreateMinigameOfKind(FindMinigameKind("MATH")) || !GetCurrentMinigame()) return false;
  auto& m = *static_cast<ClassMath*>(GetCurrentMinigame());
  StartCurrentMinigame();
  m.timeLeft = 60.0f;
  m.SetNumQuestions(kMathQuestions);
  m.AddScoreMessage(50.0f, "MGMA_GOOD");
  m.hudEnabled = 1;
  g_mathQuestion = 0;
  PoseMathQuestion(m, 0);
  return true;
}

// The player: answers the instructions, then steers the cursor to the right
// answer, both axes at once, and picks it.
void PlayMath(ClassMath& m) {
  if (m.dialog.open) return Press(7);
  if (g_mathQuestion >= kMathQuestions) return LetGo();
  const int32_t right = m.correctAnswer;
  const float dx = m.answerX[right] - 5.0f - m.cursorX;
  const float dy = m.answerY[right] + 40.0f - m.cursorY;
  const int32_t across = dx > 9.0f ? 1 : (dx < -9.0f ? 0 : -1);
  const int32_t down = dy > 9.0f ? 3 : (dy < -9.0f ? 2 : -1);
  if (across >= 0 || down >= 0) return Hold(across, down);
  Press(7);
}

// The geography lesson at level 1: the player carries the first two flags
// from the tray to their countries and pins them.
constexpr int32_t kGeoDemoFlags = 2;

bool StartGeography() {
  // MinigameCreate("GEOGRAPHY", false), ClassGeographySetLevel(1), MinigameStart,
  // ClassGeographySetTimer(120), MinigameEnableHUD.
  if (!CreateMinigameOfKind(FindMinigameKind("GEOGRAPHY")) || !GetCurrentMinigame()) return false;
  auto& g = *static_cast<ClassGeography*>(GetCurrentMinigame());
  g.level = 0;
  StartCurrentMinigame();
  g.timeLeft = 120.0f;
  g.hudEnabled = 1;
  return true;
}

// One axis of a steer: the button towards `d` (-1 none). Far off the stick
// is held every frame; near it moves every other frame, so each step is seen
// before the next (the pad is read a frame after it is set).
int32_t Steer(float d, int32_t less, int32_t more) {
  if (d > -4.5f && d < 4.5f) return -1;
  const bool near = d > -30.0f && d < 30.0f;
  if (near && HeadlessFramesRun() % 2 != 0) return -1;
  return d > 0.0f ? more : less;
}

// The player: answers the instructions, steers to the next flag in the tray,
// takes it with the accept button held, carries it to its country and lets go.
void PlayGeography(ClassGeography& g) {
  if (g.dialog.open) return Press(7);
  int32_t k = 0;
  while (k < kGeoDemoFlags && k < g.flagCount && g.placed[k]) ++k;
  if (k >= kGeoDemoFlags || k >= g.flagCount || g.slideActive) return LetGo();
  const GeoPoint to = g.holding ? g.target[k] : g.traySlot[k];
  const int32_t across = Steer(to.x - g.cursor.x, 0, 1);
  const int32_t down = Steer(to.y - g.cursor.y, 2, 3);
  const bool arrived = to.x - g.cursor.x > -4.5f && to.x - g.cursor.x < 4.5f &&
                       to.y - g.cursor.y > -4.5f && to.y - g.cursor.y < 4.5f;
  Hold(across, down);
  // Taken once at the tray; let go once over the country.
  g_acceptHeld = g.holding ? !arrived : arrived;
}

// The lesson a row plays: started on the row's first call (the grades still
// up from the row before go as it starts), then the current minigame while it
// is still that lesson; null on the starting call and once the lesson is over.
Minigame* RowLesson(void (*step)(), Stage live, Stage done, bool (*start)(), int32_t kind) {
  if (!DemoPhaseOf(step)) return nullptr;
  if (g_stage != live) {
    if (g_stage == done) return nullptr;
    LetGo();
    if (IsShowingGrades()) HideGradesScreen();
    g_stage = start() ? live : done;
    return nullptr;
  }
  Minigame* current = GetCurrentMinigame();
  if (!current || current->kind != kind) {
    g_stage = done;
    return nullptr;
  }
  return current;
}

// A lesson's board stays drawn on its row's last frame; the lesson goes as
// the row ends (`ending` sees it first).
void EndLessonWithRow(void (*step)(), Stage live, Stage done, int32_t kind,
                      void (*ending)(Minigame&)) {
  if (g_stage != live) return;
  const DemoPhaseRow* row = DemoPhaseOf(step);
  Minigame* m = GetCurrentMinigame();
  if (row && m && m->kind == kind && HeadlessFramesRun() + 1 < row->firstFrame + row->frames)
    return;
  LetGo();
  if (m && m->kind == kind) {
    if (ending) ending(*m);
    DestroyCurrentMinigame(false);
  }
  g_stage = done;
}

// The art lesson: no timed enemies or power-ups, a quick brush; the bottom
// rows below the line are the low bar the one line claims.
constexpr uint32_t kArtBarRow = 40;

bool StartArt() {
  // MinigameCreate("ART", true), the MGCA_ settings, then MinigameStart.
  if (!CreateMinigameOfKind(kMinigameArt) || !GetCurrentMinigame()) return false;
  auto& a = *static_cast<MGClassArt*>(GetCurrentMinigame());
  a.config.playerSpeed = 0.5f;                              // MGCA_SetPlayerSpeed(0.5)
  for (float& p : a.config.enemyInitialPeriod) p = 0.0f;    // MGCA_SetEnemyInitialPeriod(k, 0)
  for (float& p : a.config.powerUpInitialPeriod) p = 0.0f;  // MGCA_SetPowerUpInitialPeriod(k, 0)
  StartCurrentMinigame();
  return a.active != 0;
}

// The player: leaves the instructions and the prompt, walks the border to
// the left side and down it, then draws straight across to the right border.
void PlayArt(const MGClassArt& a) {
  if (a.dialog.open) return Press(8);
  if (a.state == kArtInstructions || a.state == kArtPrompt) return Press(7);
  if (a.state != kArtPlaying || !a.deck ||
      a.deck->Remaining() < a.deck->Resolution() * a.deck->Resolution())
    return LetGo();
  const art::Deck& d = *a.deck;
  if (d.Drawing() || d.PlayerRow() >= kArtBarRow) return Hold(1, -1);
  if (d.PlayerColumn() > 0) return Hold(0, -1);
  Hold(-1, 3);
}

// The biology lesson on the frog, with time to spare.
bool StartBiology() {
  // MinigameCreate("BIOLOGY", true), ClassBiologySetAnimal(0), MinigameStart,
  // ClassBiologySetTimer(180), MinigameEnableHUD.
  if (!CreateMinigameOfKind(kMinigameBiology) || !GetCurrentMinigame()) return false;
  auto& b = *static_cast<ClassBiology*>(GetCurrentMinigame());
  b.animal = 0;
  StartCurrentMinigame();
  b.timeLeft = 180.0f;
  b.hudEnabled = 1;
  g_magnifierTaken = false;
  return b.active != 0;
}

// The player: answers the instructions, takes up the magnifier, then pins
// the frog's four feet, each pin fetched from the tray, then takes the
// scalpel and cuts down the middle of the belly with the button held.
void PlayBiology(ClassBiology& b) {
  if (b.dialog.open) return Press(7);
  constexpr BioPoint kMagnifier{-220.0f, -100.0f}, kPin{-220.0f, -33.0f}, kScalpel{-220.0f, 33.0f};
  if (b.tool == kBioMagnifier) g_magnifierTaken = true;
  BioPoint to;
  bool cut = false;
  if (!g_magnifierTaken) {
    to = kMagnifier;
  } else if (b.stage == 0) {
    int32_t k = 0;
    while (k < b.pinTargetCount && b.pinned[k]) ++k;
    if (k >= b.pinTargetCount) return LetGo();
    to = b.tool == kBioPin ? b.pinTargets[k] : kPin;
  } else if (b.stage == 1 && b.lineCount > 0 && b.dotCount[0] > 1) {
    if (b.tool != kBioScalpel) {
      to = kScalpel;
    } else {
      // Onto the line's first dot, then along it to its last.
      to = b.cutting ? b.dots[0][b.dotCount[0] - 1] : b.dots[0][0];
      cut = true;
    }
  } else {
    return LetGo();
  }
  const float dx = to.x - b.cursor.x, dy = to.y - b.cursor.y;
  const bool arrived = dx > -4.5f && dx < 4.5f && dy > -4.5f && dy < 4.5f;
  if (cut) {
    Hold(Steer(dx, 0, 1), b.cutting ? (dy > 0.0f ? 3 : -1) : Steer(dy, 2, 3));
    g_acceptHeld = b.cutting || arrived;
    return;
  }
  if (arrived) return Press(7);
  Hold(Steer(dx, 0, 1), Steer(dy, 2, 3));
}

// The music lesson for one player: the demo's ten-note chart to its song.
bool StartMusic() {
  // MinigameCreate("MUSIC", true), ClassMusicSetPlayers(1), ClassMusicInstrument(1, ...),
  // ClassMusicSetSong(...), MinigameStart, MinigameEnableHUD, ClassMusicStartSeq(1).
  if (!CreateMinigameOfKind(kMinigameMusic) || !GetCurrentMinigame()) return false;
  auto& m = *static_cast<ClassMusic*>(GetCurrentMinigame());
  m.SetPlayers(1);
  m.Instrument(1, "demo_chart.bin");
  m.SetSong("MS_MusicClass.rsm", 1.0f, 500, 1000);
  StartCurrentMinigame();
  m.hudEnabled = 1;
  return m.StartSequence(1);
}

// The player: answers the instructions, then presses the note's buttons
// once it is in its perfect zone.
void PlayMusic(const ClassMusic& m) {
  if (m.dialog.open) return Press(m.dialog.selectButton);
  const MusicPlayer& p = m.players[0];
  if (p.current < 0 || p.current >= p.noteCount) return LetGo();
  const MusicNote& n = p.notes[p.current];
  if (n.state != kNotePerfectZone || n.buttons == 0) return LetGo();
  Hold((n.buttons & 1) != 0 ? 10 : -1, (n.buttons & 2) != 0 ? 12 : -1);
}

int32_t MusicHits(const ClassMusic& m) {
  int32_t hits = 0;
  const MusicPlayer& p = m.players[0];
  for (int32_t i = 0; i < p.noteCount && i < kMusicMaxNotes; ++i)
    // A hit note pops and finishes half faded; a missed one fades out.
    hits += p.notes[i].state == kNoteHitGood || p.notes[i].state == kNoteHitPerfect ||
                    (p.notes[i].state == kNoteFinished && p.notes[i].alpha > 0.0f)
                ? 1
                : 0;
  return hits;
}
}  // namespace

void StepDemoLessons() {
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoLessons);
  if (!row) return;
  switch (g_stage) {
    case Stage::kIdle:
      // MinigameCreate("ENGLISH", true), then MinigameEnableHUD(true).
      if (!CreateMinigameOfKind(FindMinigameKind("ENGLISH")) || !GetCurrentMinigame()) {
        g_stage = Stage::kDone;
        return;
      }
      StartCurrentMinigame();
      GetCurrentMinigame()->hudEnabled = 1;
      g_stage = Stage::kEnglish;
      return;
    case Stage::kEnglish: {
      Minigame* m = GetCurrentMinigame();
      if (!m || m->kind != kMinigameEnglish) {
        g_stage = Stage::kDone;
        return;
      }
      auto& e = *static_cast<ClassEnglish*>(m);
      const bool last = HeadlessFramesRun() + 1 >= row->firstFrame + row->frames;
      if (e.active && !last) return PlayEnglish(e);
      // MinigameIsActive is false: the grades, then MinigameDestroy(false).
      const bool passed = e.success != 0;
      LetGo();
      g_englishScore = e.ScorePercentage();
      if (e.active) e.End();
      DestroyCurrentMinigame(false);
      ShowGrades(kEnglishSubject, passed ? 2 : 0, nullptr);
      g_stage = Stage::kGrades;
      return;
    }
    case Stage::kGrades:
      if (!IsShowingGrades()) {
        LetGo();
        g_stage = Stage::kEnglishDone;
        return;
      }
      if (GetGradesScreen().timer == 0.0f)
        Press(7);
      else
        LetGo();
      return;
    default:
      return;
  }
}

void StepDemoChem() {
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoChem);
  if (!row) return;
  if (g_stage != Stage::kChem) {
    if (g_stage == Stage::kChemDone || g_stage == Stage::kDone) return;
    LetGo();
    if (IsShowingGrades()) HideGradesScreen();
    g_stage = StartChem() ? Stage::kChem : Stage::kChemDone;
    return;
  }
  Minigame* m = GetCurrentMinigame();
  if (!m || m->kind != kMinigameChem) {
    g_stage = Stage::kChemDone;
    return;
  }
  const auto& c = *static_cast<const ClassChem*>(m);
  const bool last = HeadlessFramesRun() + 1 >= row->firstFrame + row->frames;
  if (m->active && !last) return PlayChem(c);
  // MinigameIsSuccess, then the completion message and MinigameDestroy(false).
  LetGo();
  g_chemPassed = m->success != 0;
  ShowCompletionMessage(g_chemPassed ? "CLASS_PASS" : "CLASS_FAIL", g_chemPassed, 0.0f, nullptr,
                        nullptr, 0);
  DestroyCurrentMinigame(false);
  g_stage = Stage::kChemDone;
}

void StepDemoGrades() {
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoGrades);
  if (!row) return;
  const uint32_t frame = HeadlessFramesRun();
  if (g_stage == Stage::kChemDone) {
    // The chemistry grades under the lesson's banner; the English score goes on the
    // table as the player's initials.
    ShowGrades(kChemSubject, g_chemPassed ? 2 : 0, nullptr);
    char16_t initials[kHighScoreInitials + 1];
    WidenInitials("ZQX", initials);
    InsertHighScore(kDemoScoreGame, static_cast<uint32_t>(g_englishScore), initials);
    g_stage = Stage::kFinalGrades;
  }
  // The tour's end: the high scores with the rest of the record go to slot 0 again.
  if (frame + 1 == row->firstFrame + row->frames) SaveDemoSlot0();
}
void StepDemoMath() {
  Minigame* current =
      RowLesson(StepDemoMath, Stage::kMath, Stage::kMathDone, StartMath, kMinigameMath);
  if (!current) return;
  auto& m = *static_cast<ClassMath*>(current);
  // ClassMathAnswerGiven: the pick judged, the next question posed.
  if (m.answerGiven) {
    m.answerGiven = m.answerValid = m.answerInvalid = false;
    LetGo();
    if (++g_mathQuestion < kMathQuestions) PoseMathQuestion(m, g_mathQuestion);
    return;
  }
  if (m.active) PlayMath(m);
}

void StepDemoGeography() {
  Minigame* current = RowLesson(StepDemoGeography, Stage::kGeography, Stage::kGeographyDone,
                                StartGeography, kMinigameGeography);
  if (!current) return;
  auto& g = *static_cast<ClassGeography*>(current);
  if (g.active) PlayGeography(g);
}

void StepDemoArt() {
  Minigame* current = RowLesson(StepDemoArt, Stage::kArt, Stage::kArtDone, StartArt, kMinigameArt);
  if (!current) return;
  const auto& a = *static_cast<const MGClassArt*>(current);
  if (a.active) PlayArt(a);
}

void StepDemoBiology() {
  Minigame* current = RowLesson(StepDemoBiology, Stage::kBiology, Stage::kBiologyDone, StartBiology,
                                kMinigameBiology);
  if (!current) return;
  auto& b = *static_cast<ClassBiology*>(current);
  if (b.active) PlayBiology(b);
}

void StepDemoMusic() {
  Minigame* current =
      RowLesson(StepDemoMusic, Stage::kMusic, Stage::kMusicDone, StartMusic, kMinigameMusic);
  if (!current) return;
  const auto& m = *static_cast<const ClassMusic*>(current);
  if (m.active) PlayMusic(m);
}

void PressDemoLessonPad() {
  EndLessonWithRow(StepDemoMath, Stage::kMath, Stage::kMathDone, kMinigameMath, nullptr);
  EndLessonWithRow(
      StepDemoGeography, Stage::kGeography, Stage::kGeographyDone, kMinigameGeography,
      [](Minigame& m) { g_geographyPinned = static_cast<const ClassGeography&>(m).PinnedCount(); });
  // The art lesson ends itself before it goes.
  EndLessonWithRow(StepDemoArt, Stage::kArt, Stage::kArtDone, kMinigameArt,
                   [](Minigame& m) { m.End(); });
  EndLessonWithRow(StepDemoBiology, Stage::kBiology, Stage::kBiologyDone, kMinigameBiology,
                   [](Minigame& m) {
                     const auto& b = static_cast<const ClassBiology&>(m);
                     g_biologyStage = b.stage;
                     g_biologyCut = 0;
                     for (int32_t d = 0; d < b.dotCount[0] && d < kBioMaxDots; ++d)
                       g_biologyCut += b.lineCount > 0 && b.segmentCut[0][d] ? 1 : 0;
                   });
  // The class script stops the song as the lesson goes.
  EndLessonWithRow(StepDemoMusic, Stage::kMusic, Stage::kMusicDone, kMinigameMusic,
                   [](Minigame& m) {
                     g_musicHits = MusicHits(static_cast<const ClassMusic&>(m));
                     cSNDAudioManager::MusicPlayer().Stop(0);
                   });
  // The last grades stay until the player takes them away, into the next row.
  if (g_stage == Stage::kFinalGrades) {
    if (!IsShowingGrades())
      g_stage = Stage::kDone;
    else if (GetGradesScreen().timer == 0.0f)
      Press(7);
    else
      LetGo();
  }
  if (g_stage != Stage::kEnglish && g_stage != Stage::kGrades && g_stage != Stage::kChem &&
      g_stage != Stage::kFinalGrades && g_stage != Stage::kMath && g_stage != Stage::kGeography &&
      g_stage != Stage::kArt && g_stage != Stage::kBiology && g_stage != Stage::kMusic) {
    // The last press let go once.
    if (g_padHeld) plat::input::SetGamepadState(kLessonPadUser, plat::input::GamepadState{});
    g_padHeld = false;
    return;
  }
  plat::input::GamepadState state;
  if (g_button >= 0 && HeadlessFramesRun() % 2 == 0)
    state.buttons = static_cast<uint16_t>(CControllerSettings::s_padMasks[g_button] & 0xFFFF);
  for (int32_t held : g_heldButtons)
    if (held >= 0)
      state.buttons |= static_cast<uint16_t>(CControllerSettings::s_padMasks[held] & 0xFFFF);
  if (g_acceptHeld)
    state.buttons |= static_cast<uint16_t>(CControllerSettings::s_padMasks[7] & 0xFFFF);
  // The triggers' bits come from how far they are pulled.
  constexpr uint16_t kLeftTriggerBit = 1024, kRightTriggerBit = 2048;
  if (state.buttons & kLeftTriggerBit) state.leftTrigger = 255;
  if (state.buttons & kRightTriggerBit) state.rightTrigger = 255;
  plat::input::SetGamepadState(kLessonPadUser, state);
  g_padHeld = true;
}

void ResetDemoLessonState() {
  g_stage = Stage::kIdle;
  g_englishScore = 0;
  g_chemPassed = false;
  LetGo();
  g_padHeld = false;
  g_mathQuestion = 0;
  g_geographyPinned = 0;
  g_biologyStage = g_biologyCut = 0;
  g_magnifierTaken = false;
  g_musicHits = 0;
}

int32_t DemoGeographyPinned() { return g_geographyPinned; }
int32_t DemoBiologyStage() { return g_biologyStage; }
int32_t DemoBiologyCutSegments() { return g_biologyCut; }
int32_t DemoMusicHits() { return g_musicHits; }
