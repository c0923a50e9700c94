#pragma once
// The demo's sports rows, as their scripts would drive them: a race round the
// yard's road loop against one AI racer, the arcade cabinet's own script game,
// and three penalty kicks at a goal with three targets and a keeper.
#include <cstdint>

void StepDemoRace();
void StepDemoCabinet();
void StepDemoSoccer();
// At the frame's end: a row's minigame stays drawn on its row's last frame and
// goes as the row ends.
void EndDemoSportsRows();
void ResetDemoSportsState();

struct DemoSportsSummary {
  // The race as it went: the nodes its racers had passed (laps counted whole) and the player's
  // place at the finish (0 while it has not finished).
  int32_t raceNodes = 0;
  int32_t playerPlace = 0;
  // Ground the AI racer's bike covered, and the course nodes the AI racer passed.
  float racerRode = 0.0f;
  int32_t racerNodes = 0;
  // The AI racer's place at the finish (0 while it has not finished).
  int32_t racerPlace = 0;
  // Frames the cabinet's arcade game ran.
  int32_t cabinetFrames = 0;
  // The penalty kicks taken and what each hit (-100 the keeper, -1 nothing, else a target).
  int32_t kicks = 0;
  int32_t hits[3] = {-1, -1, -1};
};
DemoSportsSummary DemoSportsCounts();
