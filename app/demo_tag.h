#pragma once
// The tag row: the player stands before the yard's tag spot and the spot is
// sprayed, its tree filling the tag in from nothing to whole; the player is
// put back where the row found it on the row's last frame.
void StepDemoTag();
// What the row saw, counted as each frame's input runs: the frames the spot
// played its tagged node, and its tag's fill at the last of them.
struct DemoTagFigures {
  bool sprayed = false;
  int framesTagged = 0;
  float progress = 0.0f;
};
DemoTagFigures GetDemoTagFigures();
