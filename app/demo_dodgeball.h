#pragma once
// The demo's dodgeball match, as a script would run it: the player leads team 0 against eight
// civilians on the yard's court; the demo throws for the player at each of team 1 in turn, the
// struck one taking the hit a tree's reaction would give, until team 1 is out; the winner is
// read and the game ended with DodgeballTerm.
#include <cstdint>

void StepDemoDodgeball();
void ResetDemoDodgeballState();

struct DemoDodgeballSummary {
  bool played = false;  // the match was made, started and ended
  int32_t throws = 0;
  int32_t hits = 0;     // throws that struck their participant
  int32_t winner = -1;  // DodgeballGetWinner before the end
  bool cameraShown = false;
  bool timerShown = false;
};
DemoDodgeballSummary DemoDodgeballCounts();
