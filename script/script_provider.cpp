#include "script/script_provider.h"

#include "script/player_commands.h"

bool ScriptProvider::IsPlayerButtonLocked(int button) { return ::IsPlayerButtonLocked(button); }
