#pragma once
// Test control of the HUD stand-in: its busy and full-page flags.
void SetInterimHUDState(bool busy, bool fullScreenPage);
