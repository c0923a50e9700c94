#pragma once
// The minigames' answers to the rest of the game: the current minigame's
// state and frame steps, the grades screen and completion message drawn
// after it, the high-score table and its save section.
#include "services/minigame_service.h"

class MinigameProvider : public MinigameService {
 public:
  bool MinigameRunning() override;
  bool MinigameActive() override;
  int32_t CurrentMinigameKind() override;
  // Interactive music and the mower's sounds ask:
  int32_t CurrentMinigameCategory() override;
  int32_t CurrentMinigameSecondKind() override;
  float MowerCutAmount() override;
  bool RhythmModeOn() override;
  const char* ArcadeTopScoreName(int32_t game) override;
  void MinigameSetUp() override;
  void UpdateMinigame() override;
  bool MinigameDialogOpen() override;
  void UpdateMinigameDialog() override;
  void DestroyCurrentMinigame() override;
  void RenderMinigameWorld() override;
  void RenderMinigameResults() override;
  bool ShowingCompletionMessage() override;
  void ShowMissionCompletion(const char* titleKey, const char* detailKey, bool passed) override;
  void ShowTrackCompletion(const char* title, bool passed, float reward, const char* subtitle,
                           bool uber) override;
  bool CompletionMessageFading() override;
  bool SchoolRulesSuspended() override;
  void WriteHighScoreSection(uint8_t* section) override;
  void ReadHighScoreSection(const uint8_t* section) override;
  bool MinigameAimPoint(CVector* at, int32_t option) override;
  bool KeepsCollisionIn(const CRect& rect) override;
  bool GetRaceStanding(RaceStanding& out) override;
  bool IsRacer(const CPed* ped) override;
  bool RacerBoostAge(const CPed* ped, uint32_t& age) override;
  bool RaceUpdateRacer(CPed* ped) override;
  bool RaceSteeringTarget(CPed* ped, float blend, CVector* out) override;
  float RaceSpeedFactor(CPed* ped) override;
  bool RaceFacts(CPed* ped, RaceTrackFacts& out) override;
  bool DodgeballRunning() override;
  bool DodgeballBallCollision(CEntity* ball) override;
  bool DodgeballFriction(const CEntity* ball, BallFriction& out) override;
  void ProcessDodgeball() override;
  void DestroyDodgeballGame() override;
  void DartLanded(CEntity* dart, const CColContact& contact) override;
  // The main view and the shadows ask whether the art lesson keeps the world undrawn; the
  // counter whether the running kind draws its own HUD; the tagging conditions the HUD's
  // tagging meter.
  bool MinigameHidesWorld() override;
  bool MinigameShowsOwnPanel() override;
  bool TagWaiting() override;
  bool TagDrawing(float* progress) override;

 private:
  char topScoreName_[4] = {};
};

// Every built kind's maker into the factory.
void InstallMinigameMakers();

// The process-wide state reset: the current minigame deleted (the world left
// alone), the grades screen, completion message, high scores and counts back
// to start.
void ResetMinigameState();
uint64_t HashMinigameState(uint64_t h);
