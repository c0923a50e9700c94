#pragma once
// The engine test scene: loaded from the data tree on the first drawn frame,
// handed to the application's "Lit Objects" root in the effect-box phase
// only (its camera standing in for the main camera there), and stepped at
// each frame's end.
#include <cstdint>
#include <string>

// Submits the scene to the application's frame; loads it first when not yet
// tried.
void SubmitDemoScene();
// Advances the scene's clock and keeps the application's drawn count.
void StepDemoScene();
// Objects the application's frames have drawn so far.
uint64_t DemoSceneObjectsDrawn();
// Where the scene's moving box stood after the last frame, across the view in
// hundredths of a unit (0 without one).
int32_t DemoSceneMoverPosition();
// Effect files the scene's library loaded and the effect passes drawn since,
// as "files/passes".
std::string DemoEffectSummary();
// Folds the scene's frame count and the mover's place into a state hash.
uint64_t HashDemoSceneState(uint64_t h);
// Drops the scene (before the engine shuts down).
void ReleaseDemoScene();
void ResetDemoSceneState();
