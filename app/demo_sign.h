#pragma once
// The sign row: the player walks up to the yard's notice board and reads it.
// The card flies in with the board's message, the game pauses under it, and
// the exit button closes it on the row's last frame.
void StepDemoSign();
// The frames of the row the card was up on, counted as each frame's input runs.
struct DemoSignFigures {
  int framesShown = 0;
};
DemoSignFigures GetDemoSignFigures();
