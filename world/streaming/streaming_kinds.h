#pragma once
// What streaming asks of the owners of the streamed kinds. Each owner
// registers its handler when it lands; until then a least form stands in:
// slot tables that name items and hand out slots on demand, and converters
// that take an item's bytes as they come. Texture dictionaries need none:
// their row is the texture store's. Tests register their own.
#include <cstdint>

#include "world/pool_layout.h"
#include "world/streaming/streaming_info.h"

struct StreamedKindHandler {
  // Directory loading: the slot of a named item (created when the owner
  // creates slots on demand), or -1 when the owner has none for it.
  int32_t (*slotForName)(const char* name) = nullptr;
  // Turns an item's bytes into its live form. False when the bytes cannot be
  // used; streaming then runs its failure path. `data` is null for items
  // converted without a read (collision already in memory).
  bool (*convert)(int32_t slot, const uint8_t* data, uint32_t size) = nullptr;
  // Drops a loaded item's live form.
  void (*remove)(int32_t slot) = nullptr;
  // The slot's data is in memory. Collision: a request then converts at
  // once without a read. Texture dictionaries: a model can be built.
  bool (*holdsData)(int32_t slot) = nullptr;
  // The item's file name without its extension; null leaves the least
  // form's table to name it.
  const char* (*slotName)(int32_t slot) = nullptr;
  // Runs after every directory read (collision: its area table).
  void (*directoryRead)() = nullptr;
};

// Members left null take the least form's.
void SetStreamedKindHandler(StreamingKind kind, const StreamedKindHandler& handler);
const StreamedKindHandler& GetStreamedKindHandler(StreamingKind kind);
// Every kind back to its least form, and the least forms' tables emptied.
void ResetStreamedKindHandlers();

// Memory figures streaming weighs before it converts models and dictionaries.
struct StreamingMemoryQueries {
  uint32_t (*largestFreeBlock)() = nullptr;   // main heap
  uint32_t (*textureMemoryFree)() = nullptr;  // what the texture budget has left
};
// Members left null take the defaults: the main heap's figure and an
// unlimited texture budget.
void SetStreamingMemoryQueries(const StreamingMemoryQueries& queries);
uint32_t StreamingLargestFreeBlock();
uint32_t StreamingTextureMemoryFree();

// Seasonal dictionaries: the slot holding the variant of `slot`'s dictionary
// for a season (0 base, 2 winter, 3 spring), or -1. The texture store
// provides it; without it no dictionary has variants.
void SetTxdSeasonVariantQuery(int32_t (*query)(int32_t slot, int season));
int32_t TxdSeasonVariant(int32_t slot, int season);
bool HasTxdSeasonVariantQuery();

// --- Least forms of the slot owners ----------------------------------------------
// The action-tree reference pool ("ActTreeRefPool"): names of the trees the
// game knows and a use count per entry. Directory loading adds each tree it lists.
void ActTreeRefPoolCreate();
int32_t ActTreeRefPoolAdd(const char* name);  // -1 when full
int32_t ActTreeRefPoolFind(const char* name);
const char* ActTreeRefPoolName(int32_t index);  // null for a free or bad entry
int32_t ActTreeRefPoolUses(int32_t index);      // 0 for a free or bad entry
void ActTreeRefPoolSetUses(int32_t index, int32_t uses);
// Every name and count forgotten (the game's state reset).
void ResetActTreeRefPoolState();

// The collision, IPL and streamed-script slot tables: slots found or created
// by name; a full table gives -1.
int32_t StreamedSlotTableFindOrAdd(StreamingKind kind, const char* name);
int32_t StreamedSlotTableFind(StreamingKind kind, const char* name);
const char* StreamedSlotTableName(StreamingKind kind, int32_t slot);  // null when unused
// Capacities of the least-form tables. The script list holds more entries
// than the script ids have records.
int32_t StreamedSlotTableCapacity(StreamingKind kind);

// Lip-sync file number of a name "lipfile_NNN"; -1 for any other name.
int32_t LipSyncFileNumber(const char* name);

// How many times each kind's least-form converter ran (demo and tests).
uint32_t LeastFormConversions(StreamingKind kind);
