/*
 * Decides which collision files have their shapes in memory. Each file has a slot in one pool,
 * with its rectangle, its areas, the range of models it fills and, after the first read, a copy of
 * its bytes. Streaming finds slots and delivers bytes through the installed handlers, LoadCol
 * converts them, and LoadCollisionAround drops or rebuilds slots as the position and area change,
 * with no new read once the bytes are held. Initialise must come first: without the pool, slot
 * lookups give null and the slot calls do nothing or return a neutral value.
 */
#include "world/queries/col_store.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "platform/log.h"
#include "world/queries/col_file.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "app/core/pool.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/models/simple_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "services/minigame_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"

namespace {

// All the store's changing state except its statistics, so one assignment of a fresh State resets
// it. The exclusions are name hashes, and only the first exclusionCount of them count.
struct State {
  CPool* pool = nullptr;
  bool generating = false;
  bool removingAll = false;
  uint32_t exclusions[kColExclusionsMax] = {};
  int32_t exclusionCount = 0;
  // One past the highest slot ever taken: the pool marks every slot free
  // when made and only AddColSlot takes one, so none past it is in use.
  int32_t slotsEnd = 0;
};
State g;
// Kept across Shutdown so that a run can report them at its end.
ColStoreStats g_stats;

// The one way from a number to a slot. Null covers a store not started and a number out of range,
// and callers take null to mean not in use.
CColSlot* Slot(int32_t slot) {
  if (!g.pool || slot < 0 || slot >= kColStoreSlots) return nullptr;
  return static_cast<CColSlot*>(g.pool->GetAt(slot));
}

// Slots the store loads and unloads itself: every used one but "generic".
template <typename F>
void ForEachStreamedSlot(F f) {
  // The end is read again on each pass, so a slot added by the callback is visited too. A callback
  // that returns only moves on to the next slot; it cannot stop the walk.
  for (int32_t i = 1; i < g.slotsEnd; ++i)
    if (CColSlot* s = Slot(i)) f(i, *s);
}

// One bit per area over two words: area 37 is bit 5 of the second word. Areas outside 0 to 63 are
// in no slot, which also covers the -1 used for none.
bool HasArea(const CColSlot& s, int32_t area) {
  if (area < 0 || area > 63) return false;
  return (s.areaMask[area >> 5] >> (area & 31)) & 1u;
}

int32_t CurrentArea() { return svc::World().CurrentArea(); }

// Top is the larger y here. Points on the edge count as inside, and the margin widens all four
// sides.
bool InRect(const CRect& r, float x, float y, float margin) {
  return x >= r.left - margin && x <= r.right + margin && y >= r.bottom - margin &&
         y <= r.top + margin;
}

uint8_t StreamFlags(int32_t slot) {
  const CStreamingInfo* info = CStreaming::GetInfo(kStreamFirstCol + slot);
  return info ? info->flags : 0;
}

// Either flag is enough to hold a slot's collision in memory wherever the player is.
bool Kept(int32_t slot) {
  return (StreamFlags(slot) & (STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION)) != 0;
}

// A slot's model range is only its lowest and highest index, so it can take in other slots'
// models: a file with 600 and 900 spans all between. The owner test keeps those from being
// touched.
CColModel* ModelColOfSlot(int32_t modelIndex, int32_t slot) {
  CBaseModelInfo* mi = CModelInfo::GetModelInfo(modelIndex);
  if (!mi || !mi->colModel) return nullptr;
  return mi->colModel->colSlot == slot ? mi->colModel : nullptr;
}

// Streaming's handler for collision items.
int32_t SlotForName(const char* name) {
  const int32_t found = CColStore::FindColSlot(name);
  return found >= 0 ? found : CColStore::AddColSlot(name);
}
bool Convert(int32_t slot, const uint8_t* data, uint32_t size) {
  return CColStore::LoadCol(slot, data, size);
}
void Remove(int32_t slot) { CColStore::RemoveCol(slot); }
bool HoldsData(int32_t slot) { return CColStore::HasResidentData(slot); }

// Streaming reaches the store only through these pointers, so they must be set before it meets a
// collision file.
void InstallHandlers() {
  StreamedKindHandler h;
  h.slotForName = SlotForName;
  h.convert = Convert;
  h.remove = Remove;
  h.holdsData = HoldsData;
  h.slotName = CColStore::GetSlotName;
  h.directoryRead = CColStore::LoadColAreas;
  SetStreamedKindHandler(StreamingKind::Collision, h);
}

}  // namespace

// May be called again: an existing pool is kept, and "generic" is added only when it is not found.
// If the pool cannot be made, no handlers are installed.
void CColStore::Initialise() {
  if (!g.pool) {
    g.pool = new (std::nothrow) CPool;
    if (!g.pool || !g.pool->Create(kColStoreSlots, sizeof(CColSlot), "ColSlots")) {
      plat::Log("CColStore::Initialise: no memory for the slot pool");
      delete g.pool;
      g.pool = nullptr;
      return;
    }
  }
  InstallHandlers();
  if (FindColSlot("generic") < 0) AddColSlot("generic");
}

void CColStore::Shutdown() {
  // The models' data is removed while the slots still exist, since their ranges are what lead to
  // the models.
  for (int32_t i = 0; i < kColStoreSlots; ++i)
    if (const CColSlot* s = Slot(i); s && s->loaded) RemoveCol(i);
  // ResetState clears the statistics too, so they are carried over it by hand.
  const ColStoreStats stats = g_stats;
  ResetState();
  g_stats = stats;
}

bool CColStore::SaveStoreFile() {
  FileHandle file = FileOpenReplacing("ColStore.txt");
  if (!file) {
    plat::Log("CColStore::SaveStoreFile: cannot write ColStore.txt");
    return false;
  }
  FilePrintf(
      file,
      "Slot\tName\tMinX\tMaxY\tMaxX\tMinY\tFirstModel\tLastModel\tLoaded\tRequired\tBytes\r\n");
  // One row per used slot. The name column holds the hash in hex, since the slot does not keep the
  // text of its name. The corners go out as left, top, right, bottom to match the heading.
  for (int32_t i = 0; i < kColStoreSlots; ++i) {
    const CColSlot* slot = Slot(i);
    if (!slot) continue;
    FilePrintf(file, "%d\t%s\t%.1f\t%.1f\t%.1f\t%.1f\t%d\t%d\t%d\t%d\t%u\r\n", i, GetSlotName(i),
               slot->rect.left, slot->rect.top, slot->rect.right, slot->rect.bottom,
               slot->firstModel, slot->lastModel, slot->loaded, slot->required, slot->residentSize);
  }
  // A zero from FileClose is the failure case, so success is reported only after the close.
  if (FileClose(file) != 0) return true;
  plat::Log("CColStore::SaveStoreFile: ColStore.txt was not written whole; the old file stays");
  return false;
}

ColStoreStats CColStore::GetStats() { return g_stats; }

void CColStore::ResetState() {
  g_stats = {};
  if (g.pool) {
    for (int32_t i = 0; i < kColStoreSlots; ++i) {
      CColSlot* s = Slot(i);
      if (!s) continue;
      // The retained bytes belong to the slot and must be freed before the slot goes back to the
      // pool.
      delete[] s->residentData;
      g.pool->Delete(s);
    }
    g.pool->Flush();
    delete g.pool;
  }
  g = State{};
  StreamedKindHandler none;
  // An empty handler replaces the store's own, so streaming keeps no pointer into a store that has
  // no slots.
  SetStreamedKindHandler(StreamingKind::Collision, none);
}

int32_t CColStore::AddColSlot(const char* name) {
  if (!g.pool || !name) return -1;
  auto* s = static_cast<CColSlot*>(g.pool->New());
  if (!s) {
    plat::Log("CColStore::AddColSlot: all %d slots are in use; \"%s\" refused", kColStoreSlots,
              name);
    return -1;
  }
  // A new slot is in all 64 areas until the area table says otherwise.
  s->areaMask[0] = s->areaMask[1] = 0xffffffffu;
  s->rect = CRect();
  s->nameKey = ComputeNameHash(name);
  // First above last is the empty range. LoadCol takes it to mean that no model has been recorded
  // yet, and loops over it do nothing.
  s->firstModel = 32767;
  s->lastModel = -32768;
  const int32_t index = g.pool->GetIndex(s);
  // Slot 5 taken makes the end 6. It never goes down except in ResetState, so it may also cover
  // free slots.
  if (index >= g.slotsEnd) g.slotsEnd = index + 1;
  return index;
}

// Matches on the hash alone, so two names with equal hashes would lead to one slot.
int32_t CColStore::FindColSlot(const char* name) {
  if (!g.pool || !name) return -1;
  const uint32_t key = ComputeNameHash(name);
  for (int32_t i = 0; i < kColStoreSlots; ++i)
    if (const CColSlot* s = Slot(i); s && s->nameKey == key) return i;
  return -1;
}

bool CColStore::IsSlotInUse(int32_t slot) { return Slot(slot) != nullptr; }
const CColSlot* CColStore::GetSlot(int32_t slot) { return Slot(slot); }

const char* CColStore::GetSlotName(int32_t slot) {
  // Eight hex digits and the terminator. The buffer is shared, so the next call overwrites the
  // text a caller still holds.
  static char name[9];
  const CColSlot* s = Slot(slot);
  if (!s) return "";
  std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(s->nameKey));
  return name;
}

void CColStore::AddAreaToSlot(int32_t slot, int32_t area) {
  CColSlot* s = Slot(slot);
  // ReadColAreas passes -1 for names under an unknown area and relies on this test to drop them.
  if (!s || area < 0 || area > 63) return;
  s->areaMask[area >> 5] |= 1u << (area & 31);
}

CRect CColStore::GetBoundingRect(int32_t slot) {
  const CColSlot* s = Slot(slot);
  return s ? s->rect : CRect();
}

void CColStore::IncludeRect(int32_t slot, const CRect& rect) {
  if (CColSlot* s = Slot(slot)) s->rect.ExpandToInclude(rect);
}

void CColStore::IncludeModelIndex(int32_t slot, int32_t modelIndex) {
  CColSlot* s = Slot(slot);
  if (!s) return;
  if (modelIndex < 0 || modelIndex >= kNumModelInfos) {
    plat::Log("CColStore::IncludeModelIndex: model %d is outside the model table; ignored",
              modelIndex);
    return;
  }
  // Two separate tests, not an else: from the empty range 32767 to -32768, a first index of 600
  // must set both ends to 600.
  if (modelIndex < s->firstModel) s->firstModel = static_cast<int16_t>(modelIndex);
  if (modelIndex > s->lastModel) s->lastModel = static_cast<int16_t>(modelIndex);
}

int32_t CColStore::GetFirstModelIndex(int32_t slot) {
  const CColSlot* s = Slot(slot);
  // A free slot reports the same empty range as a new one, so a caller looping from first to last
  // does nothing.
  return s ? s->firstModel : 32767;
}
int32_t CColStore::GetLastModelIndex(int32_t slot) {
  const CColSlot* s = Slot(slot);
  return s ? s->lastModel : -32768;
}
bool CColStore::IsSlotLoaded(int32_t slot) {
  const CColSlot* s = Slot(slot);
  return s && s->loaded;
}
void CColStore::SetSlotRequired(int32_t slot, bool value) {
  if (CColSlot* s = Slot(slot)) s->required = value ? 1 : 0;
}
bool CColStore::HasResidentData(int32_t slot) {
  const CColSlot* s = Slot(slot);
  return s && s->residentData;
}
bool CColStore::IsGenerating() { return g.generating; }

bool CColStore::IsReadyForReader(int32_t slot) {
  if (g.pool) return true;
  plat::Log(
      "CColStore: slot %d's file is read before the store has started; its models load "
      "without a slot",
      slot);
  return false;
}

// An empty range returns false before either output is written.
bool CColStore::GetReloadModelRange(int32_t slot, int32_t& first, int32_t& last) {
  const CColSlot* s = Slot(slot);
  if (!s || s->lastModel < s->firstModel) return false;
  // The range came from a file: keep it inside the model table.
  first = s->firstModel < 0 ? 0 : s->firstModel;
  last = s->lastModel >= kNumModelInfos ? kNumModelInfos - 1 : s->lastModel;
  return first <= last;
}

bool CColStore::IsEntityCollisionInSlot(int32_t slot, CEntity* entity) {
  const CColSlot* s = Slot(slot);
  if (!s || !entity) return false;
  const int32_t index = entity->modelIndex;
  if (index < s->firstModel || index > s->lastModel) return false;
  CBaseModelInfo* mi = CModelInfo::GetModelInfo(index);
  if (!mi || !mi->colModel) return false;
  // A model in the range that has only the shared empty collision counts as the slot's own, since
  // a reload of the slot may fill it.
  return mi->colModel->colSlot == slot || mi->colModel == GetEmptyColModel();
}

namespace {
// Simple models flagged 0x80000 are passed over by queries that ask so.
bool IsQuerySkippable(const CEntity* entity) {
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(entity->modelIndex);
  return mi && mi->kind == kModelInfoSimple &&
         (static_cast<const CSimpleModelInfo*>(mi)->flags & 0x80000u);
}

// Rectangles that only touch along an edge count as overlapping.
bool Overlaps(const CRect& a, const CRect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}
}  // namespace

// Appends to what the query already holds, so one query can gather from several lists. The array
// must come from new[] or be null with capacity 0, since it is replaced and deleted here.
void CColStore::QueryEntitiesInList(ColEntityQuery& query, PtrNode* list) {
  for (PtrNode* node = list; node; node = GetNextPtrNode(node)) {
    CEntity* e = GetPtrNodeEntity(node);
    // The stamp is made before the other tests, so an entity they turn down is stamped as well.
    if (!e || !StampEntity(e)) continue;
    if ((query.flags & kColQuerySkipSkippable) && IsQuerySkippable(e)) continue;
    CRect bound;
    e->GetBoundRect(bound);
    if (!Overlaps(bound, query.rect)) continue;
    if (query.accept && !query.accept(e, query.user)) continue;
    if (query.count == query.capacity) {
      // Capacity goes 0, 1, 2, 4, 8, so five entities end in an array of eight. When memory runs
      // out, those found so far stay in the query.
      const int32_t grown = query.capacity ? query.capacity * 2 : 1;
      auto* items = new (std::nothrow) CEntity*[grown];
      if (!items) {
        plat::Log("CColStore::QueryEntitiesInList: no memory for %d entities", grown);
        return;
      }
      for (int32_t i = 0; i < query.count; ++i) items[i] = query.items[i];
      delete[] query.items;
      query.items = items;
      query.capacity = grown;
    }
    query.items[query.count++] = e;
  }
}

// The buffer matters only on the slot's first load. Later calls convert the retained copy, which
// is why LoadCollisionAround can pass null and 0.
bool CColStore::LoadCol(int32_t slot, const uint8_t* buffer, uint32_t size) {
  CColSlot* s = Slot(slot);
  if (!s) {
    plat::Log("CColStore::LoadCol: slot %d is not in use", slot);
    return false;
  }
  bool fresh = false;
  if (!s->residentData) {
    if (!buffer || size == 0) {
      plat::Log("CColStore::LoadCol: slot %d has no bytes to load", slot);
      return false;
    }
    uint8_t* copy;
    {
      ScopedMemoryTag tag(MemoryTagName::kResidentCollision);
      copy = new (std::nothrow) uint8_t[size];
    }
    if (!copy) {
      plat::Log("CColStore::LoadCol: no memory for %u bytes of slot %d", size, slot);
      return false;
    }
    std::memcpy(copy, buffer, size);
    s->residentData = copy;
    s->residentSize = size;
    fresh = true;
  }
  // The recorded range picks the path: empty means the file's models are still to be made,
  // otherwise they are refilled. A first load that fails partway may have recorded some models,
  // and the next attempt then takes the reload path.
  const bool ok = s->lastModel < s->firstModel
                      ? LoadCollisionFileFirst(s->residentData, s->residentSize, slot)
                      : LoadCollisionFileAgain(s->residentData, s->residentSize, slot);
  if (!ok) {
    plat::Log("CColStore::LoadCol: collision of slot %d could not be read", slot);
    if (fresh) {
      // Bad bytes kept would be converted again and again without a read.
      delete[] s->residentData;
      s->residentData = nullptr;
      s->residentSize = 0;
    }
    return false;
  }
  s->loaded = 1;
  return true;
}

// Frees the shapes but keeps the slot's file bytes and model range, which a rebuild needs.
void CColStore::RemoveCol(int32_t slot) {
  CColSlot* s = Slot(slot);
  if (!s) return;
  s->loaded = 0;
  // RemoveAllCollision has already freed the data in one pass over the model table, so repeating
  // the range loop for each slot would be wasted work.
  if (g.removingAll) return;
  // Clamped to the model table. The empty range passes through unchanged and the loop does not
  // run.
  const int32_t first = s->firstModel < 0 ? 0 : s->firstModel;
  const int32_t last = s->lastModel >= kNumModelInfos ? kNumModelInfos - 1 : s->lastModel;
  for (int32_t i = first; i <= last; ++i)
    if (CColModel* m = ModelColOfSlot(i, slot)) m->RemoveData();
}

void CColStore::LoadCollisionAround(float x, float y, float z) {
  (void)z;
  if (CStreaming::s_frontEndFlag) return;
  const int32_t area = CurrentArea();
  int32_t extraArea = -1;
  CVector extraPos;
  // A second scene, when there is one, keeps its own place loaded along with the main position.
  const bool extra = svc::World().ExtraScene(extraArea, extraPos);
  ForEachStreamedSlot([&](int32_t i, CColSlot& s) {
    bool wanted = HasArea(s, area) && InRect(s.rect, x, y, kColSlotMargin);
    if (!wanted && extra)
      wanted = HasArea(s, extraArea) && InRect(s.rect, extraPos.x, extraPos.y, kColSlotMargin);
    // Asked only when neither position wants the slot: a minigame or a streaming flag can still
    // hold it.
    if (!wanted) wanted = svc::Minigames().KeepsCollisionIn(s.rect) || Kept(i);
    if (!wanted && s.loaded) {
      ++g_stats.dropped;
      RemoveCol(i);
      // Streaming keeps its own record of what is loaded, so each drop or rebuild made here is
      // reported to it.
      CStreaming::SetCollisionSlotLoaded(i, false);
    } else if (wanted && !s.loaded) {
      if (!s.residentData) {
        // Never read yet: streaming reads it and converts it.
        CStreaming::RequestModel(kStreamFirstCol + i, 0);
      } else {
        const bool built = LoadCol(i, nullptr, 0);
        // A failed rebuild leaves the slot not loaded, so it is tried again on the next call while
        // the slot is wanted.
        g_stats.built += built ? 1 : 0;
        CStreaming::SetCollisionSlotLoaded(i, built);
      }
    }
  });
}

// Waits for the files around a position. It tests for retained bytes and not for loaded, because a
// slot that has its bytes needs no read and LoadCollisionAround can build it.
void CColStore::EnsureCollisionIsInMemory(const CVector& position) {
  if (CStreaming::s_frontEndFlag) return;
  const int32_t area = CurrentArea();
  bool requested = false;
  ForEachStreamedSlot([&](int32_t i, CColSlot& s) {
    if (!HasArea(s, area) || !InRect(s.rect, position.x, position.y, kColSlotMargin) ||
        s.residentData)
      return;
    CStreaming::RequestModel(kStreamFirstCol + i, STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
    requested = true;
  });
  if (!requested) return;
  svc::Shell().ShowLoadingCollisionMessage();
  // The frame timer is held during the blocking load, so the wait does not count as frame time.
  CFrameTimer::Suspend();
  CStreaming::LoadAllRequestedModels(true);
  CFrameTimer::Resume();
}

void CColStore::LoadAllCollision() {
  ForEachStreamedSlot(
      [](int32_t i, CColSlot&) { CStreaming::RequestModel(kStreamFirstCol + i, 0); });
  CStreaming::LoadAllRequestedModels(false);
}

void CColStore::RemoveAllCollision() {
  // Set before anything is removed and cleared last, so a RemoveCol made in between clears the
  // flag only.
  g.removingAll = true;
  for (int32_t m = 0; m < kNumModelInfos; ++m) {
    CBaseModelInfo* mi = CModelInfo::GetModelInfo(m);
    if (!mi || !mi->colModel) continue;
    const int32_t slot = mi->colModel->colSlot;
    // Slot 0 holds resident collision and is left alone, as are the slots that streaming flags
    // hold.
    if (slot < 1 || !Slot(slot) || Kept(slot)) continue;
    mi->colModel->RemoveData();
  }
  ForEachStreamedSlot([](int32_t i, CColSlot& s) {
    if (Kept(i)) return;
    CStreaming::RemoveModel(kStreamFirstCol + i);
    s.loaded = 0;
  });
  g.removingAll = false;
}

// Loads every streamed slot, has streaming read its IPB files while the models' collision is
// present, then removes it again. That order matters, and IsGenerating is true throughout.
void CColStore::GenerateAllBoundingBoxes() {
  g.generating = true;
  {
    ScopedMemoryTag tag(MemoryTagName::kResidentCollision);
    LoadAllCollision();
    CStreaming::LoadCdDirectoryIPBFiles();
    RemoveAllCollision();
  }
  g.generating = false;
}

void CColStore::ReadColAreas(const uint8_t* data, uint32_t size) {
  // All bits are cleared first, so the table alone decides and calling this again does not add to
  // old bits.
  for (int32_t i = 0; i < kColStoreSlots; ++i)
    if (CColSlot* s = Slot(i)) s->areaMask[0] = s->areaMask[1] = 0;
  int32_t area = -1;
  uint32_t position = 0;
  char line[kColAreasLineMax];
  while (data && ReadLineFromMemory(data, size, &position, line, sizeof line)) {
    if (line[0] == ';') continue;
    if (line[0] == '*') break;
    // A line that starts at the margin names an area; indented lines below it name the collision
    // files in that area. With an area of code 5, each file under it gets bit 5. Names before the
    // first area get none.
    const bool indented = line[0] == ' ' || line[0] == '\t';
    char word[kColAreasLineMax];
    if (std::sscanf(line, "%255s", word) != 1) continue;
    if (indented) {
      const int32_t slot = FindColSlot(word);
      if (slot >= 0) AddAreaToSlot(slot, area);
    } else {
      // An unknown area's files get no bit from it.
      area = svc::World().AreaCodeFromName(word);
      if (area < 0 || area > 63) area = -1;
    }
  }
  // A slot the table does not mention would be wanted nowhere, so it is put in every area. With
  // null data this applies to all slots.
  for (int32_t i = 0; i < kColStoreSlots; ++i)
    if (CColSlot* s = Slot(i); s && !s->areaMask[0] && !s->areaMask[1])
      s->areaMask[0] = s->areaMask[1] = 0xffffffffu;
}

void CColStore::LoadColAreas() {
  CFileBuffer file;
  if (!file.LoadFile(kColAreasFile)) {
    // Without the table no slot could be wanted anywhere; every slot is in
    // every area instead.
    plat::Log("%s: missing; every collision file is in every area", kColAreasFile);
    for (int32_t i = 0; i < kColStoreSlots; ++i)
      if (CColSlot* s = Slot(i)) s->areaMask[0] = s->areaMask[1] = 0xffffffffu;
    return;
  }
  ReadColAreas(file.data, file.size);
}

namespace {
bool LoadedAt(const CVector& p, bool excluding) {
  const int32_t area = CurrentArea();
  bool found = false;
  // No margin here, unlike when loading: the point must lie in the slot's own rectangle. An
  // excluded slot is passed over, so another loaded slot covering the point still gives true.
  ForEachStreamedSlot([&](int32_t, CColSlot& s) {
    if (found || !s.loaded || !HasArea(s, area) || !InRect(s.rect, p.x, p.y, 0.0f)) return;
    if (excluding)
      for (int32_t e = 0; e < g.exclusionCount; ++e)
        if (g.exclusions[e] == s.nameKey) return;
    found = true;
  });
  return found;
}

// Counts the groups of four areas with a bit set. Mask 0x30 (areas 4 and 5) is one group; 0x18
// (areas 3 and 4) crosses a boundary and is two. A slot in every area has 16.
bool OneNibbleGroup(const CColSlot& s) {
  int groups = 0;
  for (int w = 0; w < 2; ++w)
    for (int n = 0; n < 8; ++n)
      if ((s.areaMask[w] >> (n * 4)) & 0xfu) ++groups;
  return groups == 1;
}
}  // namespace

bool CColStore::IsCollisionLoadedAt(const CVector& point) { return LoadedAt(point, false); }
bool CColStore::IsCollisionLoadedAtExcluding(const CVector& point) { return LoadedAt(point, true); }

// Takes the first loaded slot at the point whose areas all fall in one group of four. When there
// is none, area is left unwritten.
bool CColStore::GetSingleAreaAt(const CVector& point, int32_t& area) {
  for (int32_t i = 1; i < kColStoreSlots; ++i) {
    const CColSlot* s = Slot(i);
    if (!s || !s->loaded || !OneNibbleGroup(*s) || !InRect(s->rect, point.x, point.y, 0.0f))
      continue;
    // One group with a bit means exactly one word is non-zero, which the bit count below needs, as
    // it is undefined for 0. The highest area wins: 0x30 in the low word gives 5, and 0x1 in the
    // high word gives 32.
    const int word = s->areaMask[0] ? 0 : 1;
    // The high word's bits are areas 32-63.
    area = 31 - __builtin_clz(s->areaMask[word]) + word * 32;
    return true;
  }
  return false;
}

uint64_t CColStore::HashState(uint64_t h) {
  // FNV-1a steps over the eight bytes, lowest first, so the result does not depend on the
  // machine's byte order.
  const auto mix = [&h](uint64_t v) {
    for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (b * 8)) & 0xffu)) * 1099511628211ull;
  };
  for (int32_t i = 0; i < kColStoreSlots; ++i)
    if (const CColSlot* s = Slot(i)) {
      // Slot number, loaded flag and name hash sit in separate bits of one word. Rectangles, model
      // ranges and retained bytes are not part of the hash.
      mix(static_cast<uint64_t>(i) << 40 | static_cast<uint64_t>(s->loaded) << 32 | s->nameKey);
      mix(static_cast<uint64_t>(s->areaMask[1]) << 32 | s->areaMask[0]);
    }
  return h;
}

bool AddCollisionExclusion(const char* name) {
  if (!name) return false;
  if (g.exclusionCount >= kColExclusionsMax) {
    plat::Log("AddCollisionExclusion: the list holds %d files; \"%s\" refused", kColExclusionsMax,
              name);
    return false;
  }
  // Names are not checked against the list or the slots, so a name added twice takes two entries
  // and one may be added before its slot exists.
  g.exclusions[g.exclusionCount++] = ComputeNameHash(name);
  return true;
}
// Only the count is reset; the old hashes stay in the array but are no longer read.
void ClearCollisionExclusions() { g.exclusionCount = 0; }
int32_t GetCollisionExclusionCount() { return g.exclusionCount; }
