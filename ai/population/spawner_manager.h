// Stands in for the spawners until they are built: records their creation,
// re-creation, update and release.
#pragma once

void CreateSpawnerManager();
void RecreateSpawnerManager();
void ReleaseSpawnerManager();
void UpdateSpawners();
