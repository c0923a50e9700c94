// What the peds tell the action-tree conditions about a ped: its
// controllers, target and grapple partner, identity, neighbours, the ped
// pool, water and its vehicle; and the player's punishment points.
#pragma once

void InstallPedConditionHooks();
