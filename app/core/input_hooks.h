#pragma once
// What the pads and the user-input manager ask of the subsystems above them:
// one table per owner, each filled wholly by its owner's install function.
// An empty table means its owner is not built: its questions answer "no"
// (no front end open, no player, nothing consumed, not busy, nothing being
// read) and its requests go nowhere.
#include <cstdint>

struct UserInput;

// The front end (`frontend`): a front-end screen is open or the front-end
// menu is active.
struct InputFrontEndHooks {
  bool (*frontEndActive)() = nullptr;
};
void SetInputFrontEndHooks(const InputFrontEndHooks& hooks);
const InputFrontEndHooks& GetInputFrontEndHooks();

// The area transitions (`world/region`).
struct InputAreaHooks {
  bool (*areaTransitionRunning)() = nullptr;
};
void SetInputAreaHooks(const InputAreaHooks& hooks);
const InputAreaHooks& GetInputAreaHooks();

// The game-state manager (`app`): its busy value; 0 when idle.
struct InputGameStateHooks {
  int32_t (*gameStateBusy)() = nullptr;
};
void SetInputGameStateHooks(const InputGameStateHooks& hooks);
const InputGameStateHooks& GetInputGameStateHooks();

// Streaming (`world/streaming`): the record value of the item it is reading
// now, or -1.
struct InputStreamingHooks {
  int32_t (*streamingReadRecordValue)() = nullptr;
};
void SetInputStreamingHooks(const InputStreamingHooks& hooks);
const InputStreamingHooks& GetInputStreamingHooks();

// The player (`peds`).
struct InputPlayerHooks {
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
};
void SetInputPlayerHooks(const InputPlayerHooks& hooks);
const InputPlayerHooks& GetInputPlayerHooks();

// The cheat-code manager (`gameplay`): compares the pad record's button
// history with each cheat sequence and runs the one that matches.
struct InputCheatHooks {
  void (*checkCheatSequences)(int padRecord) = nullptr;
};
void SetInputCheatHooks(const InputCheatHooks& hooks);
const InputCheatHooks& GetInputCheatHooks();

// The camera manager (`camera`): offers it an event; true when it is
// consumed.
struct InputCameraHooks {
  bool (*cameraHandleInput)(const UserInput& event) = nullptr;
};
void SetInputCameraHooks(const InputCameraHooks& hooks);
const InputCameraHooks& GetInputCameraHooks();
