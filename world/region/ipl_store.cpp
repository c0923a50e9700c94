/*
 * Keeps a fixed pool of slots for placement files and decides, from a position, which of them have
 * their content in the world. Streaming reaches it through the handlers Initialise installs. A
 * slot's first bytes are measured and copied, and only then can it enter the quadtree. Update and
 * EnsureIplsAreInMemory mark the slots around a position through that tree, load the marked ones,
 * may remove others, and use up the marks. LoadIpl and RemoveIpl do the actual work and share the
 * slot's load context, pool ranges and flags.
 */
#include "world/region/ipl_store.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/core/file_mgr.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "app/core/quadtree.h"
#include "platform/log.h"
#include "world/queries/col_file.h"
#include "world/queries/col_store.h"
#include "world/entities/entity.h"
#include "world/entities/poi_lists.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "app/core/loading_progress.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/region/triggers.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"

namespace {

constexpr int kIplStoreTag = 30;

struct State {
  CPool* pool = nullptr;
  CQuadTreeNodePool* nodes = nullptr;
  CQuadTreeNode* root = nullptr;
  bool locked = false;
  IplStoreStats stats;
  // One past the highest slot ever taken: the pool marks every slot free
  // when made and only AddIplSlot takes one, so none past it is in use.
  int32_t slotsEnd = 0;
};
State g;

CIplSlot* Slot(int32_t index) {
  if (!g.pool || index < 0 || index >= kIplStoreSlots) return nullptr;
  return static_cast<CIplSlot*>(g.pool->GetAt(index));
}

uint8_t StreamFlags(int32_t index) {
  const CStreamingInfo* info = CStreaming::GetInfo(kStreamFirstIpl + index);
  return info ? info->flags : 0;
}
// Streaming's own flags can pin a slot: the removal passes that ask here leave it alone, though a
// direct RemoveIpl still takes it.
bool Kept(int32_t index) {
  return (StreamFlags(index) & (STREAMFLAGS_DONT_DELETE | STREAMFLAGS_MISSION)) != 0;
}

// A slot with entities in the world: placed, or part way through a sliced
// load. A half-placed slot that is no longer wanted goes like a placed one,
// or its entities would stay until the player came back.
bool HasContent(const CIplSlot& s) { return s.loaded || s.context.started; }

bool Inside(const CRect& r, const CVector& p) { return r.IsPointInside(CVector2D(p.x, p.y)); }

struct MarkContext {
  int32_t area;
};

// In area 0 a slot must also contain the point. In any other area a matching area number is
// enough: for area 5, a slot of area 5 that the tree hands over is marked without a test of its
// bounds.
void MarkOne(const CVector2D& point, void* item, void* context) {
  auto* s = static_cast<CIplSlot*>(item);
  const int32_t area = static_cast<MarkContext*>(context)->area;
  if (area == 0) {
    if (s->area == 0 && s->bounds.IsPointInside(point)) s->required = 1;
  } else if (s->area == area) {
    s->required = 1;
  }
}

// Only slots in the tree can be marked here, which leaves out those not yet measured and those
// with empty bounds.
void MarkAt(const CVector& p, int32_t area) {
  if (!g.root) return;
  MarkContext ctx{area};
  g.root->ForEachItemAt(CVector2D(p.x, p.y), MarkOne, &ctx);
}

void MarkRequired(const CVector& p) {
  const int32_t area = GetCurrentArea();
  MarkAt(p, area);
  // An active extra scene marks slots around a second position too, so that both places are wanted
  // at once. Its area of -1 stands for the current area.
  if (g_ExtraScene.active)
    MarkAt(g_ExtraScene.position, g_ExtraScene.area == -1 ? area : g_ExtraScene.area);
}

// Starts at 1, so the passes built on this neither load nor remove slot 0. The end is read again
// on each step, and free slots below it are skipped.
template <typename F>
void ForEachSlotFrom1(F f) {
  for (int32_t i = 1; i < g.slotsEnd; ++i)
    if (CIplSlot* s = Slot(i)) f(i, *s);
}

// The empty range runs from 32767 down to -32768. Its minimum is above its maximum, so
// ForEachOfRange stops at once, and any pool index lies outside both ends and will widen them.
void ResetRanges(CIplSlot& s) {
  for (auto& r : s.ranges) r[0] = kIplRangeEmptyMin, r[1] = kIplRangeEmptyMax;
}

// Removes and deletes the live entities of a pool range whose IPL byte is
// the slot's.
template <typename F>
void ForEachOfRange(CPool* pool, const int16_t (&range)[2], int32_t index, F f) {
  if (!pool || range[1] < range[0]) return;
  for (int32_t i = range[0]; i <= range[1]; ++i) {
    auto* e = static_cast<CEntity*>(pool->GetAt(i));
    // The range only bounds the search. If a slot's entities sit at 10 and 14, the one at 12 may
    // belong to another slot, so the IPL byte decides.
    if (e && e->iplIndex == index) f(e);
  }
}

// The entity leaves the world before its memory goes, so that the world is not left holding a dead
// pointer.
void RemoveAndDelete(CEntity* e) {
  CWorld::Remove(e);
  delete e;
}

void DeleteWorldData(int32_t index) {
  TriggerManager::UnloadIpl(static_cast<uint8_t>(index));
  PointListManager::UnloadIpl(static_cast<uint8_t>(index));
  CPOIStore::DeleteLists(index);
  svc::AI().DeletePaths(index);
}

// Streaming's handler for IPL items.
int32_t SlotForName(const char* name) {
  const int32_t found = CIplStoreI::FindIplSlot(name);
  return found >= 0 ? found : CIplStoreI::AddIplSlot(name);
}
bool Convert(int32_t slot, const uint8_t* data, uint32_t size) {
  CIplSlot* s = Slot(slot);
  if (!s) return false;
  CIplStoreI::LoadIpl(slot, data, size, false);
  // The bytes are kept whether or not placing them finished this frame.
  return s->keptData != nullptr;
}
void Remove(int32_t slot) { CIplStoreI::RemoveIpl(slot); }
const char* SlotName(int32_t slot) { return CIplStoreI::GetIplName(slot); }

void InstallHandlers() {
  StreamedKindHandler h;
  h.slotForName = SlotForName;
  h.convert = Convert;
  h.remove = Remove;
  h.slotName = SlotName;
  SetStreamedKindHandler(StreamingKind::Ipl, h);
}

}  // namespace

void CIplStoreI::Initialise() {
  ScopedMemoryTag tag(kIplStoreTag);
  // The tree and the pool are each made only when missing, so a second call keeps the slots
  // already there.
  if (!g.nodes) {
    g.nodes = new (std::nothrow) CQuadTreeNodePool(kIplQuadTreeNodes);
    g.root = g.nodes ? g.nodes->Allocate() : nullptr;
    if (g.root)
      g.root->Init(CRect(-kIplQuadTreeHalfSize, kIplQuadTreeHalfSize, kIplQuadTreeHalfSize,
                         -kIplQuadTreeHalfSize),
                   kIplQuadTreeLevels, g.nodes);
  }
  if (!g.pool) {
    g.pool = new (std::nothrow) CPool;
    // On failure the half-made pool is dropped and the return comes before InstallHandlers, so
    // streaming is not pointed at a store without slots.
    if (!g.pool || !g.pool->Create(kIplStoreSlots, sizeof(CIplSlot), "IplSlots")) {
      plat::Log("CIplStoreI::Initialise: no memory for the slot pool");
      delete g.pool;
      g.pool = nullptr;
      return;
    }
  }
  InstallHandlers();
  ClearPendingTriggerProps();
  // Added before any other name, since slot 0 is meant for it. The search first keeps a repeated
  // Initialise from adding it twice.
  if (FindIplSlot("generic") < 0) AddIplSlot("generic");
}

void CIplStoreI::Shutdown() {
  for (int32_t i = 0; i < kIplStoreSlots; ++i)
    if (const CIplSlot* s = Slot(i); s && s->loaded) RemoveIpl(i);
  // ResetState wipes the figures as well, so they are carried across it and can still be read
  // after shutdown, with the removals just made counted in.
  const IplStoreStats stats = g.stats;
  ResetState();
  g.stats = stats;
}

// Frees the store's own memory but takes no entity out of the world. Shutdown does that
// beforehand, while the slots still know their ranges.
void CIplStoreI::ResetState() {
  if (g.pool) {
    for (int32_t i = 0; i < kIplStoreSlots; ++i) {
      CIplSlot* s = Slot(i);
      if (!s) continue;
      MemFree(s->keptData);
      // The slot was built in pool memory by placement new, so its destructor is called by hand
      // before the pool takes the space back.
      s->~CIplSlot();
      g.pool->Delete(s);
    }
    g.pool->Flush();
    delete g.pool;
  }
  // The root comes from the node pool, so it is cleared and handed back before that pool is
  // deleted.
  if (g.root) g.root->Clear();
  if (g.nodes && g.root) g.nodes->Free(g.root);
  delete g.nodes;
  g = State{};
  ClearPendingTriggerProps();
  SetStreamedKindHandler(StreamingKind::Ipl, StreamedKindHandler{});
}

int32_t CIplStoreI::AddIplSlot(const char* name) {
  if (!g.pool || !name) return -1;
  void* mem = g.pool->New();
  if (!mem) {
    plat::Log("CIplStoreI::AddIplSlot: all %d slots are taken; \"%s\" refused", kIplStoreSlots,
              name);
    return -1;
  }
  // The empty parentheses zero the slot, so keptData starts null and loaded, required and
  // boundsKnown start at 0. Without them the pool's old bytes could show through.
  auto* s = new (mem) CIplSlot();
  std::snprintf(s->name, sizeof s->name, "%s", name);
  s->bounds = CRect();
  s->nameKey = ComputeNameHash(name);
  s->area = -1;
  ResetRanges(*s);
  s->spareWord = -1;
  // Frozen until measured: Update and the loading pass of EnsureIplsAreInMemory skip the slot
  // until LoadIpl clears this.
  s->frozen = 1;
  s->context = IplLoadContext{};
  const int32_t index = g.pool->GetIndex(s);
  // Taking slot 7 when the end is 5 moves the end to 8. It is not lowered again until the state is
  // reset.
  if (index >= g.slotsEnd) g.slotsEnd = index + 1;
  return index;
}

// Letter case is ignored, so "Generic" finds "generic".
int32_t CIplStoreI::FindIplSlot(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < kIplStoreSlots; ++i)
    if (const CIplSlot* s = Slot(i); s && strcasecmp(s->name, name) == 0) return i;
  return -1;
}

int32_t CIplStoreI::FindIplSlotByKey(HashID key) {
  for (int32_t i = 0; i < kIplStoreSlots; ++i)
    if (const CIplSlot* s = Slot(i); s && s->nameKey == key) return i;
  return -1;
}

const char* CIplStoreI::GetIplName(int32_t index) {
  const CIplSlot* s = Slot(index);
  return s ? s->name : "";
}

CIplSlot* CIplStoreI::GetSlot(int32_t index) { return Slot(index); }

// Works in two steps chosen by boundsKnown. The first successful call only measures the slot and
// copies its bytes; each later call places content from that copy, replacing the copy first if new
// bytes are handed in. A false result therefore does not always mean failure: it also marks a load
// that has paused.
bool CIplStoreI::LoadIpl(int32_t index, const uint8_t* data, uint32_t size, bool whole) {
  CIplSlot* s = Slot(index);
  if (!s) {
    plat::Log("CIplStoreI::LoadIpl: slot %d is not in use", index);
    return false;
  }
  ScopedMemoryTag tag(kIplStoreTag);
  if (!s->boundsKnown) {
    if (!data || size == 0) {
      plat::Log("CIplStoreI::LoadIpl: %s [%d] has no bytes to measure", s->name, index);
      return false;
    }
    IplLoaderImpl loader(*s, index, true, true);
    // A context of its own keeps the measuring pass from disturbing the slot's placing progress,
    // and asking for a whole load means one call covers the file.
    IplLoadContext ctx;
    ctx.wholeLoad = true;
    if (ReadBinaryIpl(loader, data, size, ctx) == IplReadResult::kRefused) {
      plat::Log("CIplStoreI::LoadIpl: %s [%d] could not be measured", s->name, index);
      return false;
    }
    uint8_t* copy;
    {
      // The inner tag applies to the kept copy alone; the braces end it, so later allocations fall
      // under the store's tag again.
      ScopedMemoryTag kept(MemoryTagName::kResidentCollision);
      copy = static_cast<uint8_t*>(MemAllocate(size));
    }
    if (!copy) {
      plat::Log("CIplStoreI::LoadIpl: no memory for %u bytes of %s [%d]", size, s->name, index);
      return false;
    }
    std::memcpy(copy, data, size);
    s->keptData = copy;
    s->keptSize = size;
    // Measured once: a second pass over the same slot changes nothing.
    if (!s->inQuadTree && !s->bounds.IsEmpty() && g.root) {
      g.root->AddItem(s);
      s->inQuadTree = 1;
    }
    s->boundsKnown = 1;
    s->frozen = 0;
    ++g.stats.measured;
    return true;
  }

  if (data && size > 0) {
    // The copy is overwritten in place and never grown, so larger data is refused. The limit also
    // shrinks: after 4,000 bytes replace a copy of 5,000, a later 4,500 is refused.
    if (size > s->keptSize) {
      plat::Log("CIplStoreI::LoadIpl: %s [%d] handed %u bytes, more than the %u kept; refused",
                s->name, index, size, s->keptSize);
      return false;
    }
    std::memcpy(s->keptData, data, size);
    s->keptSize = size;
  }
  if (!s->keptData) {
    plat::Log("CIplStoreI::LoadIpl: %s [%d] has no kept bytes", s->name, index);
    return false;
  }
  bool wholeLoad = whole;
  // A one-time request: it is cleared as it is used, so the next load is sliced again unless the
  // caller asks for a whole one.
  if (s->forceWholeLoad) {
    s->forceWholeLoad = 0;
    wholeLoad = true;
  }
  IplLoaderImpl loader(*s, index, wholeLoad, false);
  s->context.worldData = s->boundsKnown != 0;
  s->context.wholeLoad = wholeLoad;
  // The context lives in the slot, not in the loader, so the next call can go on where a paused
  // one stopped even though it builds a new loader.
  const IplReadResult r = ReadBinaryIpl(loader, s->keptData, s->keptSize, s->context);
  // loaded stays 0 here, which makes Update call again while the slot is still required.
  if (r == IplReadResult::kPaused) return false;
  // A refused file keeps what it placed before the bad record, marked loaded
  // so that it is removed with the slot and not placed again every frame.
  if (r == IplReadResult::kRefused)
    plat::Log("CIplStoreI::LoadIpl: %s [%d] stopped at a bad record", s->name, index);
  s->loaded = 1;
  ++g.stats.placed;
  return r == IplReadResult::kDone;
}

bool CIplStoreI::MeasureIpl(int32_t index, const uint8_t* data, uint32_t size) {
  CIplSlot* s = Slot(index);
  if (!s) return false;
  // Without this test a second call would reach the placing half of LoadIpl and put the content in
  // the world.
  if (s->boundsKnown) return true;
  return LoadIpl(index, data, size, true);
}

// Takes out what the slot placed but leaves its kept bytes, bounds and tree entry, so it can be
// placed again without reading the file.
void CIplStoreI::RemoveIpl(int32_t index) {
  CIplSlot* s = Slot(index);
  if (!s) return;
  // The player's prop-anim hold is tested before anything goes, so a held
  // slot is left whole.
  int32_t held = -1;
  if (svc::Peds().PlayerHoldsPropModel(held)) {
    bool holds = false;
    ForEachOfRange(CPools::GetPropAnimPool(), s->ranges[kIplRangePropAnims], index,
                   [&](CEntity* e) { holds = holds || e->modelIndex == held; });
    // The test is by model, so one prop-anim of the held model in this slot is enough to keep all
    // of it. Marked loaded, the slot stays a candidate for later removal passes.
    if (holds) {
      s->loaded = 1;
      return;
    }
  }
  // Read before both fields are cleared below; it makes sure only slots that had content count as
  // removals.
  const bool wasLoaded = s->loaded || s->context.started;
  s->loaded = 0;
  ForEachOfRange(CPools::GetBuildingPool(), s->ranges[kIplRangeBuildings], index, RemoveAndDelete);
  if (CPool* objects = CPools::GetObjectPool()) {
    // Objects are looked for in the whole pool, not in the slot's range, and those flagged as
    // projectiles are left alone here.
    for (int32_t i = 0; i < objects->GetCapacity(); ++i) {
      auto* e = static_cast<CEntity*>(objects->GetAt(i));
      if (e && e->iplIndex == index && !e->GetFlag(kEfProjectile)) RemoveAndDelete(e);
    }
  }
  ForEachOfRange(CPools::GetDummyPool(), s->ranges[kIplRangeDummies], index, RemoveAndDelete);
  ForEachOfRange(CPools::GetPropAnimPool(), s->ranges[kIplRangePropAnims], index, [](CEntity* e) {
    // Triggers linked to the prop-anim must let go of it first, or they would keep a pointer to a
    // deleted entity.
    if (CPool* triggers = DATManager::TriggerPool())
      for (int32_t i = 0; i < triggers->GetCapacity(); ++i)
        if (auto* t = static_cast<Trigger*>(triggers->GetAt(i)); t && t->linkedEntity == e)
          t->linkedEntity = nullptr;
    RemoveAndDelete(e);
  });
  ForEachOfRange(CPools::GetProjectilePool(), s->ranges[kIplRangeProjectiles], index,
                 [](CEntity* e) {
                   // The weapon service gets the first chance; only a projectile it does not take
                   // is deleted here, so none is deleted twice.
                   if (!svc::Weapons().RemovePlacedProjectile(e)) RemoveAndDelete(e);
                 });
  DeleteWorldData(index);
  ResetRanges(*s);
  // Progress is thrown away so that the next load starts from the beginning, but the worldData
  // setting is carried over.
  const bool worldData = s->context.worldData;
  s->context = IplLoadContext{};
  s->context.worldData = worldData;
  if (wasLoaded) ++g.stats.removed;
}

void CIplStoreI::EnsureIplsAreInMemory(const CVector& position, bool unload) {
  if (g.locked) return;
  MarkRequired(position);
  if (unload)
    ForEachSlotFrom1([](int32_t i, CIplSlot& s) {
      // Runs before the loading pass, while the marks are still set, so wanted slots are spared.
      if (HasContent(s) && !s.required && !Kept(i)) RemoveIpl(i);
    });
  ForEachSlotFrom1([&](int32_t i, CIplSlot& s) {
    if (s.frozen || !s.required) return;
    if (Inside(s.bounds, position) && !s.keptData) {
      CStreaming::RequestModel(kStreamFirstIpl + i, STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
      // The load below blocks until streaming has finished, so the frame timer is stopped around
      // it.
      CFrameTimer::Suspend();
      ShowLoadingProgress("CIplStoreI::EnsureIplsAreInMemory()",
                          "CStreaming::LoadAllRequestedModels()");
      CStreaming::LoadAllRequestedModels(false);
      CFrameTimer::Resume();
    } else if (!s.loaded) {
      LoadIpl(i, nullptr, 0, false);
    }
    s.required = 0;
  });
}

void CIplStoreI::Update(const CVector& position) {
  MarkRequired(position);
  ForEachSlotFrom1([](int32_t i, CIplSlot& s) {
    if (s.frozen) return;
    // Each call gives a sliced load another turn until loaded is set.
    if (s.required && !s.loaded) LoadIpl(i, nullptr, 0, false);
    if (s.required) {
      // The mark lasts for one pass; a slot stays only if MarkRequired sets it again next time.
      s.required = 0;
    } else if (HasContent(s)) {
      RemoveIpl(i);
      if (s.keepFrozen) s.frozen = 1;
    }
  });
}

// The required mark is not looked at: every slot from 1 up with content goes unless streaming pins
// it or the player's hold stops it.
void CIplStoreI::RemoveUnrequiredIpls() {
  ForEachSlotFrom1([](int32_t i, CIplSlot& s) {
    if (HasContent(s) && !Kept(i)) RemoveIpl(i);
  });
}

// Entities stay and loaded stays 1, so the deleted world data does not return until the slot is
// removed and placed again.
void CIplStoreI::RemoveUnrequiredIplData() {
  ForEachSlotFrom1([](int32_t i, CIplSlot& s) {
    if (s.loaded && !Kept(i)) DeleteWorldData(i);
  });
}

void CIplStoreI::ReloadLoadedIpls() {
  ForEachSlotFrom1([](int32_t i, CIplSlot& s) {
    if (!s.loaded) return;
    RemoveIpl(i);
    // Null data places from the kept bytes, and the whole load avoids spreading the reload over
    // several frames.
    LoadIpl(i, nullptr, 0, true);
  });
}

bool CIplStoreI::SaveStoreFile() {
  FileHandle file = FileOpenReplacing("IplStore.txt");
  if (!file) {
    plat::Log("CIplStoreI::SaveStoreFile: cannot write IplStore.txt");
    return false;
  }
  FilePrintf(file, "Slot\tName\tArea\tMinX\tMaxY\tMaxX\tMinY\tLoaded\tRequired\tFrozen\tBytes\r\n");
  for (int32_t i = 0; i < kIplStoreSlots; ++i) {
    const CIplSlot* slot = Slot(i);
    if (!slot) continue;
    char name[kIplNameLength + 1];
    // Copies the full 32 bytes and adds a terminator of its own, so printing cannot run past the
    // name field.
    std::memcpy(name, slot->name, kIplNameLength);
    name[kIplNameLength] = 0;
    FilePrintf(file, "%d\t%s\t%d\t%.1f\t%.1f\t%.1f\t%.1f\t%d\t%d\t%d\t%u\r\n", i, name, slot->area,
               slot->bounds.left, slot->bounds.top, slot->bounds.right, slot->bounds.bottom,
               slot->loaded, slot->required, slot->frozen, slot->keptSize);
  }
  // A result other than 0 from FileClose means success here.
  if (FileClose(file) != 0) return true;
  plat::Log("CIplStoreI::SaveStoreFile: IplStore.txt was not written whole; the old file stays");
  return false;
}

IplStoreStats CIplStoreI::GetStats() { return g.stats; }
bool CIplStoreI::IsLocked() { return g.locked; }
void CIplStoreI::SetLocked(bool locked) { g.locked = locked; }

// Folds in slot state and figures byte by byte, lowest byte first, so the result depends on slot
// order. The measured count is not included.
uint64_t CIplStoreI::HashState(uint64_t h) {
  const auto mix = [&h](uint64_t v) {
    for (int b = 0; b < 8; ++b) h = (h ^ ((v >> (b * 8)) & 0xffu)) * 1099511628211ull;
  };
  for (int32_t i = 0; i < kIplStoreSlots; ++i) {
    const CIplSlot* s = Slot(i);
    if (!s) continue;
    // Slot 3, loaded and measured, mixes in 0x0000000300000101.
    mix(static_cast<uint64_t>(i) << 32 | static_cast<uint64_t>(s->loaded) << 8 | s->boundsKnown);
    // The casts to 16 bits stop a negative end from spreading its sign; an empty range gives
    // 0x7fff8000.
    for (const auto& r : s->ranges)
      mix(static_cast<uint64_t>(static_cast<uint16_t>(r[0])) << 16 | static_cast<uint16_t>(r[1]));
  }
  mix(g.stats.placed);
  mix(g.stats.removed);
  return h;
}
