#pragma once
// The demo's dodgeball match, as a script would run it: the player leads team 0 against eight
// civilians on the yard's court; the demo throws for the player at each of team 1 in turn, the
// struck one taking the hit a tree's reaction would give, until team 1 is out; the winner is
// read and the game ended with DodgeballTerm. The nine play the match's own participant tree.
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
  bool hintShown = false;  // the match's help hint on the prompt line
  int32_t ownTrees = 0;    // participants playing the match's own tree once started
};
DemoDodgeballSummary DemoDodgeballCounts();
