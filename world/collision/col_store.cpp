/*
 * Each method here only passes its own name to plat::RecordCall; no collision is loaded, kept or
 * removed, and LoadCollisionAround ignores its position.
 */
#include "world/collision/col_store.h"

#include "platform/call_record.h"

void CColStore::Initialise() { plat::RecordCall("CColStore::Initialise"); }
void CColStore::GenerateAllBoundingBoxes() { plat::RecordCall("CColStore::GenerateAllBoundingBoxes"); }
void CColStore::Shutdown() { plat::RecordCall("CColStore::Shutdown"); }
void CColStore::RemoveAllCollision() { plat::RecordCall("CColStore::RemoveAllCollision"); }
void CColStore::LoadCollisionAround(float, float, float) { plat::RecordCall("CColStore::LoadCollisionAround"); }
