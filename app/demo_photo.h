#pragma once
// The photo rows: the player raises the camera in first person, takes a
// photo of the yard and keeps it in the album (the save level that allows it
// set first); then the album is looked through from the pause menu, after a
// look at the map. The camera is the player's from the photo row on.
#include <cstdint>

// The rows' inputs (the timeline and the menu presses find them by these).
void StepDemoPhoto();
void StepDemoAlbum();
// What the rows saw of photo mode and the album, each at the last frame it
// was looked at (the run's HUD is gone once it ends).
struct DemoPhotoFigures {
  bool viewfinderUp = false;
  bool photoTaken = false;
  bool stillShown = false;
  int32_t albumShown = -1;  // the photo the album showed large
  int32_t photos = 0;       // the album's count
};
DemoPhotoFigures GetDemoPhotoFigures();
// The demo player owns the camera (the pause menu's album entry).
bool DemoPlayerHasCamera();
void ResetDemoPhotoState();
