// Stands in for the lip-sync table until it is built: records its update and
// the release of its slots.
#pragma once

void UpdateLipSync();
void ReleaseLipSyncSlots();
