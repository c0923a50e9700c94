#pragma once
// Fills the save block's player share from the peds: the player ped's health,
// punishment points, special meter, position, heading and damage multipliers,
// gathered for a save and written back after a load. The player slot's own
// fields (grades, respect, errands, mini-objectives) wait for the player slot.
// After a load the first script hears of it ("F_HandleLoadGame").
void InstallPlayerSaveHooks();
