#pragma once
// The random reward the action trees hand the player: a special item, a
// costume, a clothing piece, an item or a weapon. Chosen into the player
// slot's pending reward, its model streamed, then given. Main thread only.
#include <cstdint>

// Clears the pending reward and draws a new one (C runtime random).
void ChoosePlayerReward();
// Requests the pending reward's model while it is neither loaded nor
// requested.
void StreamPlayerReward();
// Gives the pending reward (an owned item of kind 3 when there is none yet).
void GivePlayerReward();
