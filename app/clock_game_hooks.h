#pragma once
// Fills what the game clock asks of the presentation around it: whether one
// of the HUD screens that stop the clock (clothing, barber, tattoo) shows.
void InstallClockGameHooks();
