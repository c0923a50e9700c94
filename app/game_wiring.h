#pragma once
// Makes the game's services and the few registrations that are not services
// (the streamed animation groups' kind, the screen's device library, the save
// slots' area names, the demo's phase table), bottom layer first. Start-up
// wires before anything asks a service, and the state reset wires again after
// its resets, so each reset starts from fresh providers.
void WireGame();
