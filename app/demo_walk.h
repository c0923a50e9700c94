#pragma once
// The demo player's walk: the walk connects the first gamepad and presses
// its stick, and the player ped's controller track walks it from the start in the west yard out
// to the shed far to the south-east and back, and then into the dormitory's
// door trigger. Streaming and the camera follow the player.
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
void MoveDemoWalker(const CVector& position, float heading);
// Stopped and back at the start.
void ResetDemoWalkState();
// At a frame's end, once the player has moved: the stick the next frame's
// pad read sees, along the walk.
void PressDemoWalkPad();
// Once the walk is done, the stick another phase holds: toward `direction`
// (flat, unit) at `fraction` of the full pace, or the raw stick (x right, y
// up, -1..1) with `raw`. Let go, the stick rests.
void HoldDemoWalkStick(const CVector& direction, float fraction);
void HoldDemoRawStick(float x, float y);
// Both sticks' raw thumb values, the right one as well.
void HoldDemoRawSticks(float lx, float ly, float rx, float ry);
void ReleaseDemoWalkStick();
// A pad button (the logical buttons' numbering) pressed along with the stick
// on the next pad read, let go on the one after.
void PressDemoWalkButton(int button);
// The pad buttons (the controller's masks) held with the stick once the walk is done; 0 lets
// them go. Releasing the stick leaves them held.
void HoldDemoWalkButtons(uint16_t buttons);
