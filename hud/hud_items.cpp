/*
 * Clears counts that CPlayerItems holds; nothing is stored here.
 */
#include "hud/hud_items.h"

#include "gameplay/player_items.h"

void cHUDItems::Init() { CPlayerItems::ClearItemCounts(); }
