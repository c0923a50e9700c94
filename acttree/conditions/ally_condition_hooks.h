#pragma once
// Perception as the ally conditions judge it, for the other conditions.
#include <cstdint>

class CPed;

// Whether a ped of the kind sees the ped: 0 any near ped, 1 stealth-mission
// peds, 2 the player, 3 authority figures, 4 girls of the student factions
// and the player's, 5 other factions, 6 its own faction, 7 peds fighting it,
// 8 stealthy stealth-mission peds; other kinds never.
bool IsSpottedBy(CPed* ped, int32_t kind);
