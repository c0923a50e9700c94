/*
 * Copies the byte count unchanged into a static member of CGame.
 */
#include "app/game_test_control.h"

#include "app/game.h"

void SetLargestFreeBlockOverride(uint32_t bytes) { CGame::s_largestFreeBlockOverride = bytes; }
