#pragma once
// What the rest of the game asks of the minigames and sports (`minigames/`).
#include "services/service_slot.h"
#include "services/service_types.h"

// Where the race stands for the player (the racing HUD reads it).
struct RaceStanding {
  int32_t laps = 0;       // the race's lap count
  int32_t racers = 0;     // racers in the race
  int32_t playerLap = 0;  // the player's racer's current lap, from 0
  int32_t playerPosition = 0;
  bool playerFinished = false;
  bool stopOnFirstFinish = false;  // the set-up flag: the clock stops once anyone finishes
  bool anyFinished = false;
};

// The race as the racing track sees one racer: whether the current minigame is the race and
// active, whether it has started and when, and the racer's place, lead and statistics.
struct RaceTrackFacts {
  bool race = false;
  bool started = false;
  uint32_t startTime = 0;
  bool racer = false;
  int32_t place = 0;        // from 1; 0 when the ped is not a racer
  int32_t playerPlace = 0;  // likewise for the player
  float lead = 0.0f;        // over the player, negative when behind
  float stats[13] = {};     // the script's racer statistics 1-13, in order
};

class MinigameService {
 public:
  virtual ~MinigameService() = default;

  // The collision store asks:
  // A running minigame keeps the collision inside this rectangle loaded.
  virtual bool KeepsCollisionIn(const CRect& /*rect*/) { return false; }
  // The peds ask:
  // A minigame is being played now.
  virtual bool MinigameRunning() { return false; }
  // The point the running minigame wants a batted ball to fly to; false without one.
  virtual bool MinigameAimPoint(CVector* /*at*/, int32_t /*option*/) { return false; }
  // The running minigame's kind (8 the baseball toss, 13 the dunk tank); -1 for none.
  virtual int32_t CurrentMinigameKind() { return -1; }
  // The running minigame shows a panel of its own (the counter's text moves up in Spanish).
  virtual bool MinigameShowsOwnPanel() { return false; }
  // The game-completion categories ask:
  // The top score's name of an arcade game; null when none.
  virtual const char* ArcadeTopScoreName(int32_t /*game*/) { return nullptr; }
  // Objects ask:
  // Whether a dodgeball game runs, the thrown ball's own move and bounce
  // (true: it moved the ball, the ordinary move is not applied) and the
  // ball's friction set (false: the built-in one).
  virtual bool DodgeballRunning() { return false; }
  // Interactive music asks: the current minigame's category and its second
  // kind word; -1 without a minigame.
  virtual int32_t CurrentMinigameCategory() { return -1; }
  virtual int32_t CurrentMinigameSecondKind() { return -1; }
  // The mower's sounds ask: how much grass the lawn-mowing game's mower cuts now (0-1).
  virtual float MowerCutAmount() { return 0.0f; }
  virtual bool DodgeballBallCollision(CEntity* /*ball*/) { return false; }
  virtual bool DodgeballFriction(const CEntity* /*ball*/, BallFriction& /*out*/) { return false; }
  // The tagging conditions ask:
  virtual bool TagWaiting() { return false; }
  // The tag being drawn and its progress; false when none is.
  virtual bool TagDrawing(float* /*progress*/) { return false; }
  // The world's entities ask:
  // Whether the rhythm game's mode is on (its objects follow the music's clock).
  virtual bool RhythmModeOn() { return false; }
  // The shell asks, from start-up to shut-down and each frame:
  virtual void MinigameSetUp() {}
  // A running minigame takes its frame step only while active.
  virtual bool MinigameActive() { return false; }
  virtual void UpdateMinigame() {}
  virtual void ProcessDodgeball() {}
  virtual void DestroyDodgeballGame() {}
  virtual void DestroyCurrentMinigame() {}
  virtual bool MinigameHudHidden() { return false; }
  // The main view asks: the running game hides the world (nothing of it is
  // drawn).
  virtual bool MinigameHidesWorld() { return false; }
  // The world render asks right after the world's lists: the minigame's own 3D drawing.
  virtual void RenderMinigameWorld() {}
  virtual void RenderMinigameResults() {}
  virtual void RenderMinigameHud() {}
  // The HUD and the doors ask: a minigame's completion message shows (it keeps
  // the HUD's text lines back, and doors take no users then).
  virtual bool ShowingCompletionMessage() { return false; }
  // The HUD asks for the missions and the restarts: a completion message of a title key with a
  // detail key (or null), passed or not; and whether the message on screen is fading, which lets
  // a mission that waits for it go on.
  virtual void ShowMissionCompletion(const char* /*titleKey*/, const char* /*detailKey*/,
                                     bool /*passed*/) {}
  virtual bool CompletionMessageFading() { return false; }
  // The school rules ask: a minigame lives, so their tracker does nothing.
  virtual bool SchoolRulesSuspended() { return false; }

  // The shell asks: a minigame's dialog box is open (its update still runs while the game is
  // paused), and the paused frame's step of the current minigame.
  virtual bool MinigameDialogOpen() { return false; }
  virtual void UpdateMinigameDialog() {}
  // The save block asks: the high-score section written into, and read from, its bytes (1,004).
  virtual void WriteHighScoreSection(uint8_t* /*section*/) {}
  virtual void ReadHighScoreSection(const uint8_t* /*section*/) {}

  // The racing HUD asks: the race's standing; false while no race is set up.
  virtual bool GetRaceStanding(RaceStanding& /*out*/) { return false; }
  // The vehicles ask: whether the ped is one of the running race's racers.
  virtual bool IsRacer(const CPed* /*ped*/) { return false; }
  // The racing track asks, for its AI racer each frame while the race runs: the race's step for
  // the ped (false once it has finished, or while no race runs), the point to steer at (false
  // while no race runs) and the throttle scale (1 while none does).
  virtual bool RaceUpdateRacer(CPed* /*ped*/) { return false; }
  virtual bool RaceSteeringTarget(CPed* /*ped*/, float /*blend*/, CVector* /*out*/) {
    return false;
  }
  virtual float RaceSpeedFactor(CPed* /*ped*/) { return 1.0f; }
  // The race, the ped's racer record and the player's place; false while no race is current.
  virtual bool RaceFacts(CPed* /*ped*/, RaceTrackFacts& /*out*/) { return false; }
  // The fairground car's jets ask: how long ago (ms) the ped's racer record last took a boost;
  // false when the ped races in no running race.
  virtual bool RacerBoostAge(const CPed* /*ped*/, uint32_t& /*age*/) { return false; }

  // The world's physical collision asks:
  // The darts game in its throwing state takes the dart's landing.
  virtual void DartLanded(CEntity* /*dart*/, const CColContact& /*contact*/) {}

  // The completion-display track asks: the completion message of a title with its subtitle (either
  // null), passed or not, paying the reward, and marked an uber completion when asked.
  virtual void ShowTrackCompletion(const char* /*title*/, bool /*passed*/, float /*reward*/,
                                   const char* /*subtitle*/, bool /*uber*/) {}
};

namespace svc {
inline MinigameService& Minigames() { return ServiceSlot<MinigameService>::Get(); }
}  // namespace svc
