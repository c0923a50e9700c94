#include "app/shell_provider.h"

#include "app/game.h"

void ShellProvider::StartGame() { CGame::StartScripts(); }

#include "app/game_logic.h"
#include "world/region/area_transitions.h"

bool ShellProvider::IsCurrentAreaExterior() { return IsExteriorArea(GetCurrentArea()); }
