#pragma once
// Test control of the HUD stand-in: its full-page flag.
void SetInterimFullScreenHUDPage(bool open);
