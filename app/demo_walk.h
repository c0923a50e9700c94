#pragma once
// The demo player's scripted path: from the start in the west yard out to
// the shed far to the south-east and back, one leg of waypoints per frame
// step, and then into the dormitory's door trigger. Streaming and
// collision follow the walker (its position stands for the player's and the
// camera's until those are built).
#include <cstdint>

#include "app/core/vector.h"

void EnableDemoWalk(bool on);
bool IsDemoWalkEnabled();
// One frame of the walk; called by the game's update before streaming.
void StepDemoWalk();
CVector GetDemoWalkPosition();
// Frames walked since the walk was enabled, and whether it reached the door.
uint32_t GetDemoWalkFrames();
bool IsDemoWalkDone();
// Where a transition put the player: the walker stands there from now on.
void MoveDemoWalker(const CVector& position);
// Stopped and back at the start.
void ResetDemoWalkState();
// Streaming's player and camera positions and the player's speed.
void InstallDemoWalkHooks();
