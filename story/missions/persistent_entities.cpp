#include "story/missions/persistent_entities.h"

#include "platform/call_record.h"

void PersistentEntities::Update() { plat::RecordCall("PersistentEntities::Update"); }
void PersistentEntities::RestartReset() { plat::RecordCall("PersistentEntities::RestartReset"); }
