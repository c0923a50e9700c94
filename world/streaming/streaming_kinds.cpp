// The per-kind handlers streaming calls, with the least forms that stand in
// until each kind's owner registers its own.
#include "world/streaming/anim_group_view.h"
#include "world/streaming/streaming_kinds.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "world/streaming/streaming.h"
#include "world/models/model_scene_loader.h"
#include "world/streaming/streaming_models.h"
#include "services/animation_service.h"

namespace {

// --- Named slot tables ----------------------------------------------------------------

struct NamedSlots {
  // Upper bound on names.size(), enforced by FindOrAdd alone; Clear leaves it untouched, so an
  // emptied table can be refilled.
  int32_t capacity = 0;
  // A slot is an index into this vector. Names are only ever appended until Clear, so a slot keeps
  // its meaning until then.
  std::vector<std::string> names;
  std::vector<HashID> keys;
  std::unordered_map<HashID, int32_t> slotOfKey;  // first slot of each key

  // Matching goes by hash alone, without comparing the stored text, so names with equal hashes
  // resolve to the same slot. Returns -1 for null or an unknown name.
  int32_t Find(const char* name) const {
    if (!name) return -1;
    const auto it = slotOfKey.find(ComputeNameHash(name));
    return it == slotOfKey.end() ? -1 : it->second;
  }
  // A known name gets its old slot back even when the table is full; only a new name can be
  // refused. With a capacity of 100, the 100th distinct name gets slot 99 and the 101st is logged
  // and gets -1. The `what` text serves only that log line.
  int32_t FindOrAdd(const char* name, const char* what) {
    if (!name) return -1;
    const int32_t found = Find(name);
    if (found >= 0) return found;
    if (static_cast<int32_t>(names.size()) >= capacity) {
      plat::Log("%s: all %d slots taken; no slot for '%s'", what, capacity, name);
      return -1;
    }
    // names and keys grow together, so the new slot is the last index of both.
    names.emplace_back(name);
    keys.push_back(ComputeNameHash(name));
    slotOfKey.emplace(keys.back(), static_cast<int32_t>(names.size() - 1));
    return static_cast<int32_t>(names.size() - 1);
  }
  // The pointer leads into the table's own string. A later add can regrow the vector and Clear
  // destroys the strings, so copy the text if it must outlast either.
  const char* Name(int32_t slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= names.size()) return nullptr;
    return names[static_cast<size_t>(slot)].c_str();
  }
  void Clear() {
    names.clear();
    keys.clear();
    slotOfKey.clear();
  }
};

NamedSlots g_colSlots{kStreamColCount, {}, {}, {}};
NamedSlots g_iplSlots{kStreamIplCount, {}, {}, {}};
NamedSlots g_scriptSlots{128, {}, {}, {}};
NamedSlots g_actTrees{kActTreeRefPoolSize, {}, {}, {}};
// Use counts, indexed by the slots of g_actTrees. Empty means the pool has not been made yet;
// otherwise it holds kActTreeRefPoolSize entries.
std::vector<int32_t> g_actTreeUses;

// Action trees get nullptr here although g_actTrees exists: they are reached through the
// ActTreeRefPool functions, so the StreamedSlotTable functions treat them as a kind without a
// table.
NamedSlots* TableOf(StreamingKind kind) {
  switch (kind) {
    case StreamingKind::Collision:
      return &g_colSlots;
    case StreamingKind::Ipl:
      return &g_iplSlots;
    case StreamingKind::Script:
      return &g_scriptSlots;
    default:
      return nullptr;
  }
}

uint32_t g_conversions[kStreamingKindCount] = {};

// Always true, so a convert function can return it directly as its success result. The kind must
// be a real one, since None (8) would index past the array.
bool CountConversion(StreamingKind kind) {
  ++g_conversions[static_cast<int>(kind)];
  return true;
}

// --- Least forms ---------------------------------------------------------------------

int32_t ModelSlot(const char* name) { return stream_models::IndexByName(name); }
// Scene-file bytes go through the engine's reader when it runs; other bytes,
// or no engine (tools, tests), give the record its empty template.
bool IsSceneFile(const uint8_t* data, uint32_t size) {
  static constexpr char kStart[] = "Zuridoze File Format";
  // sizeof counts the closing zero, hence the -1: 20 characters are compared. The size test comes
  // first so that memcmp never reads past a shorter buffer.
  return data && size >= sizeof kStart - 1 && std::memcmp(data, kStart, sizeof kStart - 1) == 0;
}
bool ModelConvert(int32_t index, const uint8_t* data, uint32_t size) {
  if (NiIsInitialised() && IsSceneFile(data, size)) {
    // A scene file the reader rejects fails the conversion; it does not fall back to the empty
    // template, and it is not counted.
    if (!ConvertStreamedModel(data, size, index)) return false;
  } else if (!GiveModelEmptyTemplate(index)) {
    return false;
  }
  return CountConversion(StreamingKind::Model);
}

int32_t TxdSlot(const char* name) {
  const int32_t slot = CTxdStore::FindSlot(name);
  return slot >= 0 ? slot : CTxdStore::FindOrAddSlot(name);
}
// Dictionaries are the texture store's own: streaming hands it the item's
// sectors and asks it to unload.
bool TxdConvert(int32_t slot, const uint8_t* data, uint32_t size) {
  // The store's result is passed on without CountConversion, so LeastFormConversions stays 0 for
  // dictionaries.
  return CTxdStore::LoadSlotFromBuffer(slot, data, size);
}
void TxdRemove(int32_t slot) { CTxdStore::UnloadSlot(slot); }
bool TxdHoldsData(int32_t slot) { return CTxdStore::IsLoaded(slot); }

int32_t ColSlot(const char* name) { return g_colSlots.FindOrAdd(name, "collision slots"); }
bool ColConvert(int32_t, const uint8_t*, uint32_t) {
  return CountConversion(StreamingKind::Collision);
}

// Turns the slot into a streaming id (slot 5 becomes 22705), then into a package and the group's
// index within it. The result points at the group's own loaded byte, so callers change the group
// by writing through it; null when the view cannot be had.
uint8_t* LoadedByteOfSlot(int32_t slot) {
  int32_t local = -1;
  AM_Hierarchy* p = CStreaming::GetAnimGroupPackage(slot + kStreamFirstAnimGroup, &local);
  AnimGroupView g;
  return svc::Animation().PackageGroup(p, local, &g) ? g.loaded : nullptr;
}
int32_t AnimGroupSlot(const char* name) {
  const int32_t id = CStreaming::FindAnimGroupByName(name);
  // The failure case must be split off before subtracting, or -1 would come out as -22701.
  return id < 0 ? -1 : id - kStreamFirstAnimGroup;
}
// The item's bytes are not read: converting only marks the group as loaded, and AnimGroupRemove
// clears the same mark.
bool AnimGroupConvert(int32_t slot, const uint8_t*, uint32_t) {
  uint8_t* loaded = LoadedByteOfSlot(slot);
  if (!loaded) return false;
  *loaded = 1;
  return CountConversion(StreamingKind::AnimGroup);
}
void AnimGroupRemove(int32_t slot) {
  if (uint8_t* loaded = LoadedByteOfSlot(slot)) *loaded = 0;
}

int32_t IplSlot(const char* name) { return g_iplSlots.FindOrAdd(name, "IPL slots"); }
bool IplConvert(int32_t, const uint8_t*, uint32_t) { return CountConversion(StreamingKind::Ipl); }

bool LipConvert(int32_t, const uint8_t*, uint32_t) {
  return CountConversion(StreamingKind::LipSync);
}

// Each tree the directory lists gets its entry, so a tree added to the archive
// streams without being named anywhere else.
int32_t ActTreeSlot(const char* name) { return ActTreeRefPoolAdd(name); }
bool ActTreeConvert(int32_t, const uint8_t*, uint32_t) {
  return CountConversion(StreamingKind::ActionTree);
}

int32_t ScriptSlot(const char* name) {
  return g_scriptSlots.FindOrAdd(name, "streamed script list");
}
bool ScriptConvert(int32_t, const uint8_t*, uint32_t) {
  return CountConversion(StreamingKind::Script);
}

// Indexed by the value of StreamingKind, so the rows must stay in the order of that enum.
const StreamedKindHandler kLeastForms[kStreamingKindCount] = {
    {ModelSlot, ModelConvert, nullptr, nullptr},
    {TxdSlot, TxdConvert, TxdRemove, TxdHoldsData},
    {ColSlot, ColConvert, nullptr, nullptr},
    {AnimGroupSlot, AnimGroupConvert, AnimGroupRemove, nullptr},
    {IplSlot, IplConvert, nullptr, nullptr},
    {LipSyncFileNumber, LipConvert, nullptr, nullptr},
    {ActTreeSlot, ActTreeConvert, nullptr, nullptr},
    {ScriptSlot, ScriptConvert, nullptr, nullptr},
};

StreamedKindHandler g_handlers[kStreamingKindCount] = {
    kLeastForms[0], kLeastForms[1], kLeastForms[2], kLeastForms[3],
    kLeastForms[4], kLeastForms[5], kLeastForms[6], kLeastForms[7],
};
// Gives GetStreamedKindHandler something to refer to for None, so it can return a reference for
// any kind.
const StreamedKindHandler kNoHandler{};

StreamingMemoryQueries g_memory;
int32_t (*g_txdSeasonVariant)(int32_t, int) = nullptr;

}  // namespace

// Each member left null falls back to the least form, not to what was registered before. A
// dictionary handler that sets only convert therefore runs with TxdSlot, TxdRemove and
// TxdHoldsData, and an empty handler undoes an earlier registration.
void SetStreamedKindHandler(StreamingKind kind, const StreamedKindHandler& handler) {
  const int k = static_cast<int>(kind);
  if (k >= kStreamingKindCount) return;
  const StreamedKindHandler& least = kLeastForms[k];
  g_handlers[k].slotForName = handler.slotForName ? handler.slotForName : least.slotForName;
  g_handlers[k].convert = handler.convert ? handler.convert : least.convert;
  g_handlers[k].remove = handler.remove ? handler.remove : least.remove;
  g_handlers[k].holdsData = handler.holdsData ? handler.holdsData : least.holdsData;
  g_handlers[k].slotName = handler.slotName ? handler.slotName : least.slotName;
  g_handlers[k].directoryRead = handler.directoryRead ? handler.directoryRead : least.directoryRead;
}

const StreamedKindHandler& GetStreamedKindHandler(StreamingKind kind) {
  const int k = static_cast<int>(kind);
  return k < kStreamingKindCount ? g_handlers[k] : kNoHandler;
}

// Slots handed out by the cleared tables lose their meaning here. The texture store's slots and
// the animation groups' loaded bytes are not touched.
void ResetStreamedKindHandlers() {
  for (int k = 0; k < kStreamingKindCount; ++k) {
    g_handlers[k] = kLeastForms[k];
    g_conversions[k] = 0;
  }
  g_colSlots.Clear();
  g_iplSlots.Clear();
  g_scriptSlots.Clear();
  ResetActTreeRefPoolState();
  g_memory = StreamingMemoryQueries{};
  g_txdSeasonVariant = nullptr;
}

void SetStreamingMemoryQueries(const StreamingMemoryQueries& queries) { g_memory = queries; }

uint32_t StreamingLargestFreeBlock() {
  return g_memory.largestFreeBlock ? g_memory.largestFreeBlock() : MainHeapLargestFreeBlockSize();
}

uint32_t StreamingTextureMemoryFree() {
  // With no query set the largest 32-bit value is reported, so a check for enough texture memory
  // passes.
  return g_memory.textureMemoryFree ? g_memory.textureMemoryFree() : 0xFFFFFFFFu;
}

void SetTxdSeasonVariantQuery(int32_t (*query)(int32_t slot, int season)) {
  g_txdSeasonVariant = query;
}

int32_t TxdSeasonVariant(int32_t slot, int season) {
  return g_txdSeasonVariant ? g_txdSeasonVariant(slot, season) : -1;
}

// Tells a missing query apart from one that answered -1, which TxdSeasonVariant alone cannot.
bool HasTxdSeasonVariantQuery() { return g_txdSeasonVariant != nullptr; }

// --- Action-tree reference pool ----------------------------------------------------------

void ActTreeRefPoolCreate() {
  // Made once; the trees named so far stay.
  g_actTreeUses.resize(static_cast<size_t>(kActTreeRefPoolSize), 0);
}

int32_t ActTreeRefPoolAdd(const char* name) {
  if (g_actTreeUses.empty()) ActTreeRefPoolCreate();
  return g_actTrees.FindOrAdd(name, "ActTreeRefPool");
}

int32_t ActTreeRefPoolFind(const char* name) { return g_actTrees.Find(name); }
const char* ActTreeRefPoolName(int32_t index) { return g_actTrees.Name(index); }

int32_t ActTreeRefPoolUses(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_actTreeUses.size()) return 0;
  return g_actTreeUses[static_cast<size_t>(index)];
}

// The index is checked against the pool size rather than the vector's, because the vector may
// still be empty; it is then made on demand. No tree needs to be named at that index.
void ActTreeRefPoolSetUses(int32_t index, int32_t uses) {
  if (index < 0 || index >= kActTreeRefPoolSize) return;
  if (g_actTreeUses.empty()) ActTreeRefPoolCreate();
  g_actTreeUses[static_cast<size_t>(index)] = uses;
}

void ResetActTreeRefPoolState() {
  g_actTrees.Clear();
  // Emptying the vector, rather than zeroing it, marks the pool as not made, so the next add or
  // SetUses creates it again with zero counts.
  g_actTreeUses.clear();
}

// --- Slot tables --------------------------------------------------------------------------

int32_t StreamedSlotTableFindOrAdd(StreamingKind kind, const char* name) {
  NamedSlots* t = TableOf(kind);
  return t ? t->FindOrAdd(name, StreamingKindName(kind)) : -1;
}

int32_t StreamedSlotTableFind(StreamingKind kind, const char* name) {
  NamedSlots* t = TableOf(kind);
  return t ? t->Find(name) : -1;
}

const char* StreamedSlotTableName(StreamingKind kind, int32_t slot) {
  NamedSlots* t = TableOf(kind);
  return t ? t->Name(slot) : nullptr;
}

int32_t StreamedSlotTableCapacity(StreamingKind kind) {
  NamedSlots* t = TableOf(kind);
  return t ? t->capacity : 0;
}

// The number in the name is itself the slot, with no table behind it: "LIPFILE_012" gives 12, as
// the prefix ignores case and leading zeros add nothing. The result is not held to
// kStreamLipSyncCount here.
int32_t LipSyncFileNumber(const char* name) {
  static const char kPrefix[] = "lipfile_";
  if (!name || strncasecmp(name, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  const char* digits = name + sizeof kPrefix - 1;
  // Without this test a bare prefix would skip the loop and return 0, a valid number.
  if (*digits == 0) return -1;
  int32_t n = 0;
  for (const char* p = digits; *p; ++p) {
    // The limit is tested before the multiplication: at most 100000 passes, giving up to
    // 1,000,009, and one more digit is refused. n therefore cannot overflow however long the name
    // is.
    if (*p < '0' || *p > '9' || n > 100000) return -1;
    n = n * 10 + (*p - '0');
  }
  return n;
}

uint32_t LeastFormConversions(StreamingKind kind) {
  const int k = static_cast<int>(kind);
  return k < kStreamingKindCount ? g_conversions[k] : 0;
}
