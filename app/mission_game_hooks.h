#pragma once
// Fills what the mission manager asks of the shell: the frame's time step and
// clocks, and whether an area transition runs.
void InstallMissionGameHooks();
