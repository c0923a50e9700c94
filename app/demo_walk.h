#pragma once
// The demo player's scripted stick: the player ped walks on its locomotion
// track from the start in the west yard out to the shed far to the
// south-east and back, and then into the dormitory's door trigger.
// Streaming and the camera follow the player.
#include <cstdint>

#include "app/core/vector.h"

class CPed;

void EnableDemoWalk(bool on);
bool IsDemoWalkEnabled();
// One frame of the walk; called by the game's update before streaming.
void StepDemoWalk();
CVector GetDemoWalkPosition();
// The player's speed; none before it is made.
CVector GetDemoWalkSpeed();
// Frames walked since the walk was enabled, and whether it reached the door.
uint32_t GetDemoWalkFrames();
bool IsDemoWalkDone();
// The player and two civilians, once the game has started.
void SpawnDemoWalker();
// Where a transition put the player: the player stands there from now on.
void MoveDemoWalker(const CVector& position);
// Stopped and back at the start.
void ResetDemoWalkState();
// The player's motion intention this frame, along the walk.
void SteerDemoPlayer(CPed* player);
