#pragma once
// The demo scene the headless run draws: loaded from the data tree on the
// first frame and drawn once a frame through the headless renderer.
#include <cstdint>

// Draws one frame of the scene; loads it first when not yet tried.
void RenderDemoSceneFrame();
// Objects the scene's frames have drawn so far.
uint64_t DemoSceneObjectsDrawn();
// Where the scene's moving box stood after the last frame, across the view in
// hundredths of a unit (0 without one).
int32_t DemoSceneMoverPosition();
// Folds the scene's frame count and the mover's place into a state hash.
uint64_t HashDemoSceneState(uint64_t h);
// Drops the scene and its renderer (before the engine shuts down).
void ReleaseDemoScene();
void ResetDemoSceneState();
