#pragma once
// The records that tie dummies and physicals into the sector lists, taken
// from and returned to their pool.
#include <cstdint>

struct EntryInfoNode;

// Null when the pool is full (logged).
EntryInfoNode* NewEntryInfoNode();
// Null is ignored.
void DeleteEntryInfoNode(EntryInfoNode* node);
// Frees every record of the chain starting at *head, joining its neighbours
// round each as it goes; the list words the records point at are left alone
// (callers unlink them first). Returns the pool index of the last record
// freed, 0 for an empty chain. A record the pool does not hold ends the walk
// (logged).
int32_t ReleaseEntryInfoNodeList(EntryInfoNode** head);
