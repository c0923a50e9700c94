/*
 * Loads named text items out of Dat\Trigger.IMG and hands their records to the trigger, path,
 * point-list and point-of-interest readers. One static state holds the pools, the slot chains and
 * the list of loaded files; other code reaches the pools through accessors that return null until
 * Initialise has run. LoadDat finds an item through the archive directory, cuts its text out and
 * passes one archive to each reader in turn. Unloading goes by tag and ends by rebuilding the door
 * list, which keeps raw pointers to triggers.
 */
#include "world/region/dat_manager.h"

#include <memory>
#include <vector>

#include "app/core/file_mgr.h"
#include "app/core/memory_heap.h"
#include "app/core/text_archive.h"
#include "platform/log.h"
#include "world/entities/dummy.h"
#include "world/entities/pools.h"
#include "world/region/area_transitions.h"
#include "world/entities/world.h"
#include "app/core/archive_dir.h"
#include "app/core/loading_progress.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"
#include "services/ai_service.h"
#include "services/script_service.h"

namespace {

// `loadedKeys` and `loadedTags` run in parallel: entry i of both describes one file, and only the
// first `loadedCount` entries count.
struct DatState {
  bool initialised = false;
  CPool triggers, perimeters, pointLists, points, perimeterPoints;
  DatLinkArray pointLinks, perimeterPointLinks;
  std::unique_ptr<CDirectory> directory;
  HashID loadedKeys[DATManager::kLoadedFileCapacity] = {};
  uint8_t loadedTags[DATManager::kLoadedFileCapacity] = {};
  int32_t loadedCount = 0;
  // The tag of the file listed last; it stays after that load has ended.
  uint8_t currentTag = 0;
};

DatState& S() {
  static DatState s;
  return s;
}

// Perimeter records live in the pools: their chains go with them.
void DestroyPoolRecords() {
  // Starts at slot 0, so the placeholders go too, which an unload by tag leaves in place.
  DatState& s = S();
  for (int32_t i = 0; i < s.triggers.GetCapacity(); ++i)
    if (auto* t = static_cast<Trigger*>(s.triggers.GetAt(i))) delete t;
  for (int32_t i = 0; i < s.pointLists.GetCapacity(); ++i)
    if (auto* l = static_cast<PointList*>(s.pointLists.GetAt(i))) delete l;
  for (int32_t i = 0; i < s.perimeters.GetCapacity(); ++i)
    if (auto* p = static_cast<Perimeter*>(s.perimeters.GetAt(i))) delete p;
  CloseDynamicPOIPool();
}

}  // namespace

// `slot` must be in no chain yet, because its own link is overwritten with the end mark. With the
// chain 3, 7 and slot 5, the walk goes from 3 to 7, finds -2 there and sets next[7] = 5, giving 3,
// 7, 5. A slot out of range changes nothing, `lastAppended` included.
void DatLinkArray::Append(uint16_t& first, int32_t slot) {
  if (slot < 0 || slot >= Capacity()) return;
  next[static_cast<size_t>(slot)] = -2;
  if (first == 0xFFFF) {
    first = static_cast<uint16_t>(slot);
  } else {
    int32_t last = first;
    while (next[static_cast<size_t>(last)] >= 0) last = next[static_cast<size_t>(last)];
    next[static_cast<size_t>(last)] = static_cast<int16_t>(slot);
  }
  lastAppended = slot;
}

void DatLinkArray::FreeChain(CPool* pool, uint16_t& first) {
  // An empty chain becomes -2, so the loop does not run.
  int32_t slot = first == 0xFFFF ? -2 : first;
  while (pool && slot >= 0 && slot < Capacity()) {
    // The link is read before it is overwritten, or the rest of the chain would be lost. Slots
    // already visited hold -1, so a chain that looped back on itself would still end.
    const int32_t following = next[static_cast<size_t>(slot)];
    next[static_cast<size_t>(slot)] = -1;
    if (void* p = pool->GetAt(slot)) pool->Delete(p);
    slot = following;
  }
  first = 0xFFFF;
}

int32_t CurrentDatOwner() { return svc::Script().CurrentScriptId(); }

void DATManager::Initialise() {
  DatState& s = S();
  // A second call starts over: the old records and pools go before new ones are created.
  if (s.initialised) Shutdown();
  s.directory = std::make_unique<CDirectory>(kDirectoryEntries);
  s.directory->ReadDirFile("Dat\\Trigger.DIR");
  s.pointLinks.Create(kPointPoolSize);
  s.perimeterPointLinks.Create(kPerimeterPointPoolSize);
  s.triggers.Create(kTriggerPoolSize, sizeof(Trigger), "Trigger");
  s.perimeters.Create(kPerimeterPoolSize, sizeof(Perimeter), "Perimeter");
  s.pointLists.Create(kPointListPoolSize, sizeof(PointList), "PointList");
  s.points.Create(kPointPoolSize, sizeof(Point), "Point");
  s.perimeterPoints.Create(kPerimeterPointPoolSize, sizeof(PerimeterPoint), "PerimeterPoint");
  OpenDynamicPOIPool();
  // Set before the placeholders are made, since the pool accessors return null while it is false.
  s.initialised = true;
  s.loadedCount = 0;
  s.currentTag = 0;
  // The slot-0 placeholders; look-ups from slot 1 never return them.
  auto* perimeter = new Perimeter(-1);
  auto* trigger = new Trigger(-1);
  if (trigger) {
    // The placeholder trigger belongs to the placeholder perimeter, so its perimeter pointer is
    // not null.
    trigger->perimeter = perimeter;
    trigger->position = CVector(0.0f, 0.0f, 0.0f);
  }
  new PointList(-1);
}

bool DATManager::IsInitialised() { return S().initialised; }

// A file already listed returns its index without being read again and keeps its first tag. The
// index holds only until the next unload, which closes the gaps in the list. Without Initialise or
// a name the result is -1.
int32_t DATManager::LoadDat(const char* fileName, uint8_t tag) {
  DatState& s = S();
  if (!s.initialised || !fileName) return -1;
  const HashID key = ComputeNameHash(fileName);
  for (int32_t i = 0; i < s.loadedCount; ++i)
    if (s.loadedKeys[i] == key) return i;
  if (s.loadedCount >= kLoadedFileCapacity) {
    plat::Log("DATManager: %d data files loaded; \"%s\" refused", kLoadedFileCapacity, fileName);
    return -1;
  }
  // The file is listed before it is read, so one that is absent from the archive or unreadable
  // still gets an index, and is not tried again until its tag is unloaded.
  const int32_t index = s.loadedCount++;
  s.loadedKeys[index] = key;
  s.loadedTags[index] = tag;
  // Set before the readers run: those for perimeters, triggers and point lists get no tag
  // argument.
  s.currentTag = tag;

  ScopedMemoryTag memTag(MemoryTagName::kGameInitialise);
  ShowLoadingProgress("DATManager::LoadDat", fileName);
  uint32_t sector = 0, sectors = 0;
  if (!s.directory || !s.directory->FindItem(key, &sector, &sectors)) return index;
  // An entry past the archive's end (a damaged directory) would ask for its
  // whole claimed size before the read could fail.
  const int64_t imageBytes = FileGetSize("Dat\\Trigger.IMG");
  // The sum is done in 64 bits so that large directory values cannot wrap round and pass. An item
  // at sector 10 with 3 sectors needs an archive of at least 13 sectors. The negative size is
  // tested first, as the cast would turn it into a huge one.
  if (imageBytes < 0 ||
      (uint64_t{sector} + sectors) * kArchiveSectorSize > static_cast<uint64_t>(imageBytes)) {
    plat::Log("DATManager: \"%s\" lies past the end of Dat\\Trigger.IMG; nothing loaded", fileName);
    return index;
  }
  FileHandle file = FileOpen("Dat\\Trigger.IMG", "r");
  if (!file) return index;
  // The item alone, so the archive cannot read into its neighbours.
  std::vector<uint8_t> bytes(size_t{sectors} * kArchiveSectorSize);
  uint32_t got = 0;
  // An item of no sectors skips the read; `got` stays 0, equals the size, and the load goes on
  // with an empty text.
  if (FileSeek(file, int64_t{sector} * kArchiveSectorSize, kFileSeekStart) && !bytes.empty())
    got = FileRead(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  FileClose(file);
  if (got != bytes.size()) {
    plat::Log("DATManager: \"%s\" could not be read whole; nothing loaded", fileName);
    return index;
  }
  // Items are zero-padded to whole sectors: the text ends at the first zero.
  size_t length = 0;
  while (length < bytes.size() && bytes[length] != 0) ++length;
  TextFileArchive archive(bytes.data(), static_cast<uint32_t>(length));
  int32_t paths = 0, points = 0, triggers = 0, perimeters = 0, pois = 0;
  archive.ReadInt(&paths, "NPATHS");
  archive.ReadInt(&points, "NPOINTS");
  archive.ReadInt(&triggers, "NTRIGGERS");
  archive.ReadInt(&perimeters, "NPERIMETERS");
  archive.ReadInt(&pois, "NPOIS");
  // The readers share the archive and its reading position, so their order must follow the file:
  // perimeters, paths, point lists, points of interest.
  TriggerManager::LoadPerimetersAndTriggers(archive, perimeters);
  // Without a path reader the paths are stepped over so the point lists still read.
  if (paths > 0 && !svc::AI().LoadAreaPaths(archive, paths))
    for (int32_t i = 0; i < paths && archive.LoadObject(nullptr, "PATH"); ++i) {
    }
  PointListManager::LoadPointLists(archive, points);
  CPOIStore::LoadDatLists(archive, pois, tag, CurrentDatOwner());
  return index;
}

void DATManager::UnloadDat(uint8_t tag) {
  DatState& s = S();
  if (!s.initialised) return;
  PointListManager::UnloadTag(tag, false);
  TriggerManager::UnloadTag(tag, false);
  svc::AI().UnloadAreaPaths(tag, false);
  CPOIStore::DeleteDatLists(tag, false, CurrentDatOwner());
  // Closes the gaps in place, keeping the order. With tags 1, 2, 1 and tag 1 unloaded, the middle
  // entry moves to index 0 and the count becomes 1. `kept` is never ahead of `i`, so no entry is
  // overwritten before it is read.
  int32_t kept = 0;
  for (int32_t i = 0; i < s.loadedCount; ++i) {
    if (s.loadedTags[i] == tag) continue;
    s.loadedKeys[kept] = s.loadedKeys[i];
    s.loadedTags[kept++] = s.loadedTags[i];
  }
  s.loadedCount = kept;
  RefreshAreas();
}

void DATManager::RemoveAll() {
  DatState& s = S();
  // Every dummy goes, the last slot first; the placement files bring them back.
  if (CPool* dummies = CPools::GetDummyPool()) {
    for (int32_t i = dummies->GetCapacity() - 1; i >= 0; --i) {
      auto* d = static_cast<CDummy*>(dummies->GetAt(i));
      if (!d) continue;
      // The dummy gives up its model object and leaves the world while it still exists; only then
      // is it deleted.
      d->DeleteRwObject();
      CWorld::Remove(d);
      delete d;
    }
  }
  // Checked only here, so the dummies go even when the data pools were never opened.
  if (!s.initialised) return;
  s.loadedCount = 0;
  // Only tags 0 to 6 are swept, so a file to be cleared here must have been loaded with one of
  // them. The pools stay open, unlike in Shutdown.
  for (uint8_t tag = 0; tag <= 6; ++tag) {
    PointListManager::UnloadTag(tag, true);
    TriggerManager::UnloadTag(tag, true);
    svc::AI().UnloadAreaPaths(tag, true);
    CPOIStore::DeleteDatLists(tag, true, CurrentDatOwner());
  }
  // The door list points at triggers that are gone now.
  RefreshAreas();
}

void DATManager::RefreshAreas() { AreaTransitionManager::BuildDoorList(); }

void DATManager::Shutdown() {
  DatState& s = S();
  if (!s.initialised) return;
  // The records go first, while their pools and chains still exist.
  DestroyPoolRecords();
  s.directory.reset();
  // With no entries the capacity is 0, so a later Append or FreeChain touches no slot.
  s.pointLinks.next.clear();
  s.perimeterPointLinks.next.clear();
  for (CPool* p : {&s.triggers, &s.perimeters, &s.pointLists, &s.points, &s.perimeterPoints})
    p->Flush();
  s.initialised = false;
  s.loadedCount = 0;
  // Runs after the flag is cleared, so the door list is rebuilt with the pool accessors returning
  // null.
  RefreshAreas();
}

CPool* DATManager::TriggerPool() { return S().initialised ? &S().triggers : nullptr; }
CPool* DATManager::PerimeterPool() { return S().initialised ? &S().perimeters : nullptr; }
CPool* DATManager::PointListPool() { return S().initialised ? &S().pointLists : nullptr; }
CPool* DATManager::PointPool() { return S().initialised ? &S().points : nullptr; }
CPool* DATManager::PerimeterPointPool() { return S().initialised ? &S().perimeterPoints : nullptr; }
CPool* DATManager::DynamicPOIPool() { return GetDynamicPOIPool(); }
// Handed out whether initialised or not; before Initialise the array is empty.
DatLinkArray& DATManager::PointLinks() { return S().pointLinks; }
DatLinkArray& DATManager::PerimeterPointLinks() { return S().perimeterPointLinks; }
uint8_t DATManager::GetCurrentTag() { return S().currentTag; }
int32_t DATManager::GetLoadedFileCount() { return S().loadedCount; }

// Unlike Shutdown it also clears the current tag and `lastAppended`, and it does not rebuild the
// door list.
void ResetDatManagerState() {
  if (S().initialised) {
    DestroyPoolRecords();
    S().directory.reset();
    for (CPool* p :
         {&S().triggers, &S().perimeters, &S().pointLists, &S().points, &S().perimeterPoints})
      p->Flush();
  }
  S().initialised = false;
  S().loadedCount = 0;
  S().currentTag = 0;
  S().pointLinks = DatLinkArray{};
  S().perimeterPointLinks = DatLinkArray{};
}
