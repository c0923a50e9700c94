#pragma once
// What the pads and the user-input manager ask of the subsystems above them:
// the front end, the player, area transitions, the cheat-code manager, the
// camera manager, the game-state manager and streaming. Each owner fills
// its hooks when the shell wires them; an empty hook answers "no" (no front
// end open, no player, nothing consumed, not busy, nothing being read).
#include <cstdint>

struct UserInput;

struct InputHooks {
  // A front-end screen is open or the front-end menu is active.
  bool (*frontEndActive)() = nullptr;
  bool (*areaTransitionRunning)() = nullptr;
  // The game-state manager's busy value; 0 when idle.
  int32_t (*gameStateBusy)() = nullptr;
  // The record value of the item streaming is reading now, or -1.
  int32_t (*streamingReadRecordValue)() = nullptr;

  bool (*playerExists)() = nullptr;
  bool (*playerInVehicle)() = nullptr;
  bool (*playerOnBike)() = nullptr;
  // The player is unarmed, or the player's action state value is 300.
  bool (*playerUnarmed)() = nullptr;
  int32_t (*playerVehicleState)() = nullptr;
  void (*clearPlayerActionRequests)() = nullptr;
  // The request a logical button drives: kind 2 held, 3 released. A locked
  // button's request also gets the largest timing values.
  void (*setPlayerActionRequest)(int button, int kind, bool locked) = nullptr;
  // A button lock is on and this button is not allowed.
  bool (*isButtonLocked)(int button) = nullptr;

  // Compares the pad record's button history with each cheat sequence and
  // runs the one that matches.
  void (*checkCheatSequences)(int padRecord) = nullptr;
  // Offers an event to the camera manager; true when it is consumed.
  bool (*cameraHandleInput)(const UserInput& event) = nullptr;
};

InputHooks& GetInputHooks();
