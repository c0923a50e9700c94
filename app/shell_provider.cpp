#include "app/shell_provider.h"

#include "app/game_loop.h"

void ShellProvider::SetInputIgnoredDisplay(bool on) { g_bInputIgnoredDisplay = on ? 1 : 0; }

#include "app/game.h"

void ShellProvider::FreeCachedMemory(bool aggressive) { ::FreeCachedMemory(aggressive); }
