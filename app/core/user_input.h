#pragma once
// Stands in for the user-input manager until it is built: records start-up
// and shutdown; player input is allowed unless a test says otherwise.
#include <cstdint>

class UserInputManager {
 public:
  static void Initialise();
  static void Shutdown();
  static bool IsPlayerInputAllowed();
  static uint8_t s_playerInputAllowed;
};
void ResetUserInputState();
