#pragma once
// The demo scene the headless run draws: loaded from the data tree on the
// first frame and drawn once a frame through the headless renderer.
#include <cstdint>

// Draws one frame of the scene; loads it first when not yet tried.
void RenderDemoSceneFrame();
// Objects the scene's frames have drawn so far.
uint64_t DemoSceneObjectsDrawn();
// Textures the scene's draws bound so far.
uint64_t DemoSceneTextureBinds();
// Drops the scene and its renderer (before the engine shuts down).
void ReleaseDemoScene();
void ResetDemoSceneState();
