#pragma once
// Fills what the placement-file loaders and the IPL store ask of the world's
// entity classes: placed and trigger prop-anims, rails and static points of
// interest.
void InstallPlacementHooks();
