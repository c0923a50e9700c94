/*
 * Holds the widescreen flag; any nonzero value counts as wide.
 */
#include "app/core/widescreen.h"

uint8_t g_bWidescreen = 1;

bool IsWidescreen() { return g_bWidescreen != 0; }
