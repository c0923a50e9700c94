#include "app/shell_provider.h"

#include "app/game.h"

void ShellProvider::StartGame() { CGame::StartScripts(); }

#include "app/game_logic.h"
#include "world/region/area_transitions.h"

bool ShellProvider::IsCurrentAreaExterior() { return IsExteriorArea(GetCurrentArea()); }
#include "app/game_loop.h"

void ShellProvider::SetInputIgnoredDisplay(bool on) { g_bInputIgnoredDisplay = on ? 1 : 0; }


void ShellProvider::FreeCachedMemory(bool aggressive) { ::FreeCachedMemory(aggressive); }
