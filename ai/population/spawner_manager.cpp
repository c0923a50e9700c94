#include "ai/population/spawner_manager.h"

#include "platform/call_record.h"

void CreateSpawnerManager() { plat::RecordCall("CreateSpawnerManager"); }
void RecreateSpawnerManager() { plat::RecordCall("RecreateSpawnerManager"); }
void ReleaseSpawnerManager() { plat::RecordCall("ReleaseSpawnerManager"); }
void UpdateSpawners() { plat::RecordCall("UpdateSpawners"); }
