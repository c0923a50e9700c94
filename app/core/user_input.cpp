#include "app/core/user_input.h"

#include "platform/call_record.h"

uint8_t UserInputManager::s_playerInputAllowed = 1;
void UserInputManager::Initialise() { plat::RecordCall("UserInputManager::Initialise"); }
void UserInputManager::Shutdown() { plat::RecordCall("UserInputManager::Shutdown"); }
bool UserInputManager::IsPlayerInputAllowed() { return s_playerInputAllowed != 0; }
void ResetUserInputState() { UserInputManager::s_playerInputAllowed = 1; }
