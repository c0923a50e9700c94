/*
 * Keeps named paths and their points in two fixed pools and strings a path's points together
 * through a separate array of next-slot links. A Path holds just the slot of its first point and a
 * walking cursor, so its methods go back to the global manager to follow, extend or free the
 * chain. Area files fill whole paths through LoadPaths, while placement files make a path and then
 * append points to the one made last. Unloading detaches the references that run on a path before
 * its memory goes back. The manager must exist before a Path is made, because Path allocation
 * draws on its pool.
 */
#include "ai/paths/path_manager.h"

#include <cstring>
#include <new>

#include "ai/paths/path_reference.h"
#include "platform/log.h"
#include "world/region/dat_manager.h"

namespace {
PathManager::LoadHook g_pathLoaded = nullptr;
PathManager::UnloadHook g_pathUnloaded = nullptr;
PathManager* g_pathManager = nullptr;

// Both marks are negative, so a walk that runs while the slot is >= 0 stops at either one. Real
// links are 0 to 799.
constexpr int16_t kChainFree = -1;
constexpr int16_t kChainEnd = -2;
}  // namespace

// Capacity goes 1, 2, 4, 8: a fifth action finds 4 of 4 used, so four items are copied into an
// array of eight before the old one is freed.
void PathActionList::Add(const PathAction& action) {
  if (count == capacity) {
    const int32_t grown = capacity == 0 ? 1 : capacity * 2;
    auto* bigger = new PathAction[static_cast<size_t>(grown)];
    for (int32_t i = 0; i < count; ++i) bigger[i] = items[i];
    delete[] items;
    items = bigger;
    capacity = grown;
  }
  items[count++] = action;
}

// --- Path -----------------------------------------------------------------------------------

void* Path::operator new(size_t) noexcept {
  // Being noexcept matters: when this returns null, the new-expression skips the constructor and
  // yields null, which callers test for.
  return g_pathManager ? g_pathManager->PathPool().New() : nullptr;
}

void Path::operator delete(void* p) {
  if (p && g_pathManager && g_pathManager->PathPool().Contains(p))
    g_pathManager->PathPool().Delete(p);
}

Path::~Path() { Clear(); }

int32_t Path::GetNumPoints() const {
  if (!g_pathManager || firstPoint == kNoPoint) return 0;
  int32_t n = 0;
  for (int32_t slot = firstPoint; slot >= 0 && n < PathManager::kPointPoolSize;
       slot = g_pathManager->NextPointSlot(slot))
    ++n;
  return n;
}

// Walks the chain from the start, so the cost grows with the index. A negative index skips the
// loop and gives the first point.
const PathPoint* Path::GetPoint(int32_t index) const {
  if (!g_pathManager || firstPoint == kNoPoint) return nullptr;
  int32_t slot = firstPoint;
  for (int32_t i = 0; i < index; ++i) {
    const int32_t next = g_pathManager->NextPointSlot(slot);
    if (next < 0) break;
    slot = next;
  }
  return g_pathManager->PointAt(slot);
}

// Returns the first point and leaves the cursor on the second, ready for GetNextPoint. The cursor
// lives in the path itself, so two interleaved walks over one path would disturb each other.
const PathPoint* Path::GetFirstPoint() {
  if (!g_pathManager || firstPoint == kNoPoint) return nullptr;
  const int32_t next = g_pathManager->NextPointSlot(firstPoint);
  cursor = next < 0 ? kNoPoint : static_cast<uint16_t>(next);
  return g_pathManager->PointAt(firstPoint);
}

const PathPoint* Path::GetNextPoint() {
  if (!g_pathManager || firstPoint == kNoPoint || cursor == kNoPoint) return nullptr;
  const PathPoint* p = g_pathManager->PointAt(cursor);
  const int32_t next = g_pathManager->NextPointSlot(cursor);
  cursor = next < 0 ? kNoPoint : static_cast<uint16_t>(next);
  return p;
}

// The result is the position along the path, fit for GetPoint, and not a pool slot. With duplicate
// ids the earliest point wins.
int32_t Path::FindPointByUnid(int32_t unid) const {
  if (!g_pathManager || firstPoint == kNoPoint) return -1;
  int32_t i = 0;
  for (int32_t slot = firstPoint; slot >= 0; slot = g_pathManager->NextPointSlot(slot), ++i)
    if (const PathPoint* p = g_pathManager->PointAt(slot); p && p->unid == unid) return i;
  return -1;
}

bool Path::AddPoint(const PathPoint& point) {
  if (!g_pathManager) return false;
  CPool& pool = g_pathManager->PointPool();
  void* slotMemory = pool.New();
  if (!slotMemory) return false;
  auto* p = new (slotMemory) PathPoint();
  p->position = point.position;
  p->yawPitchRoll = point.yawPitchRoll;
  p->unid = point.unid;
  p->waitTime = point.waitTime;
  // The actions are copied into a list of the point's own, because the caller's list may be a
  // local, as it is in Load. An empty list is stored as null.
  if (point.actions && point.actions->count > 0) {
    p->actions = new PathActionList();
    for (int32_t i = 0; i < point.actions->count; ++i) p->actions->Add(point.actions->items[i]);
  }
  g_pathManager->AppendPointSlot(firstPoint, pool.GetIndex(p));
  return true;
}

void Path::Clear() {
  if (g_pathManager) g_pathManager->FreePointChain(firstPoint);
  firstPoint = kNoPoint;
  cursor = kNoPoint;
}

void Path::SetName(const char* text) { nameKey = ComputeNameHash(text); }

void Path::Load(Archive& a) {
  Clear();
  datArea = DATManager::GetCurrentTag();
  char name[PathManager::kNameLength + 1] = {};
  a.ReadString(name, sizeof name, "PATHNAME");
  SetName(name);
  int32_t value = 0;
  a.ReadInt(&value, "AREACODE");
  areaCode = static_cast<uint8_t>(value);
  a.ReadInt(&value, "PATROLTYPE");
  patrolType = static_cast<uint8_t>(value);
  int32_t n = 0;
  a.ReadInt(&n, "NPATHPOINTS");
  // Once the point pool runs out, the remaining points are still read so that the archive stays in
  // step, but they are not stored, and the log line appears once per path.
  bool poolFull = false;
  for (int32_t i = 0; i < n; ++i) {
    PathPoint scratch;
    // A count past the points the block holds reads nothing more.
    if (!a.ReadVector(&scratch.position, "PATHPOINT")) {
      plat::Log("paths: \"%s\" claims %d points and holds %d; the rest is not read", name, n, i);
      a.SkipBlock();
      return;
    }
    a.ReadVector(&scratch.yawPitchRoll, "POINTYAWPITCHROLL");
    a.ReadFloat(&scratch.waitTime, "WAITTIME");
    a.ReadInt(&scratch.unid, "UNID");
    int32_t m = 0;
    a.ReadInt(&m, "NACTIONS");
    PathActionList actions;
    for (int32_t k = 0; k < m; ++k) {
      PathAction action;
      if (!a.ReadInt(&action.actionType, "ACTIONTYPE")) {
        plat::Log("paths: \"%s\" point %d claims %d actions and holds %d; the rest is not read",
                  name, i, m, k);
        a.SkipBlock();
        return;
      }
      a.ReadVector(&action.orientation, "ORIENTATION");
      a.ReadFloat(&action.waitTime, "WAITTIME");
      actions.Add(action);
    }
    // Lends the local list for the AddPoint call. PathPoint does not free its actions when
    // destroyed, so the list is released once, by its own destructor.
    scratch.actions = &actions;
    if (!poolFull && !AddPoint(scratch)) {
      poolFull = true;
      plat::Log("paths: the %d path points are in use; \"%s\" loses its points from %d on",
                PathManager::kPointPoolSize, name, i);
    }
  }
}

// --- PathManager ----------------------------------------------------------------------------

PathManager::PathManager() {
  paths_.Create(kPathPoolSize, sizeof(Path), "Path");
  points_.Create(kPointPoolSize, sizeof(PathPoint), "PathPoint");
  for (int16_t& c : chain_) c = kChainFree;
}

PathManager::~PathManager() {
  for (int32_t i = 0; i < referenceCount_; ++i)
    if (references_[i]) references_[i]->Detach();
  delete[] references_;
  references_ = nullptr;
  referenceCount_ = referenceCapacity_ = 0;
  for (int32_t i = 0; i < kPathPoolSize; ++i)
    if (auto* p = static_cast<Path*>(paths_.GetAt(i))) delete p;
}

void PathManager::Create() {
  if (g_pathManager) return;
  // The global must be set before the placeholder is made, since Path's operator new looks the
  // manager up there.
  g_pathManager = new PathManager();
  // The slot-0 placeholder: look-ups start at slot 1 and unloads never take it.
  new Path(-1);
}

bool PathManager::Exists() { return g_pathManager != nullptr; }

void PathManager::Delete() {
  PathManager* m = g_pathManager;
  if (!m) return;
  // Paths free themselves through the manager while it is torn down.
  for (int32_t i = 0; i < kPathPoolSize; ++i)
    if (auto* p = static_cast<Path*>(m->paths_.GetAt(i))) {
      m->DropReferencesTo(p);
      delete p;
    }
  // Cleared after the loop, because both ~Path and Path's operator delete reach the pools through
  // this pointer. With it null, points and path slots would not be given back.
  g_pathManager = nullptr;
  delete m;
}

PathManager* PathManager::Get() { return g_pathManager; }

int16_t PathManager::NextPointSlot(int32_t slot) const {
  return slot >= 0 && slot < kPointPoolSize ? chain_[slot] : kChainEnd;
}

PathPoint* PathManager::PointAt(int32_t slot) const {
  return static_cast<PathPoint*>(points_.GetAt(slot));
}

void PathManager::AppendPointSlot(uint16_t& first, int32_t slot) {
  if (slot < 0 || slot >= kPointPoolSize) return;
  // The new slot is marked as the end before it is linked in. Appending 12 to 5, 9 sets entry 12
  // to -2 and then entry 9 to 12.
  chain_[slot] = kChainEnd;
  if (first == Path::kNoPoint) {
    first = static_cast<uint16_t>(slot);
    return;
  }
  int32_t last = first;
  while (chain_[last] >= 0) last = chain_[last];
  chain_[last] = static_cast<int16_t>(slot);
}

void PathManager::FreePointChain(uint16_t& first) {
  int32_t slot = first == Path::kNoPoint ? kChainEnd : first;
  while (slot >= 0 && slot < kPointPoolSize) {
    // The link has to be read before the entry is marked free, or the rest of the chain would be
    // lost.
    const int32_t following = chain_[slot];
    chain_[slot] = kChainFree;
    if (auto* p = PointAt(slot)) {
      // The point sits in pool memory and does not own its list through a destructor, so list,
      // object and slot are released one by one in this order.
      delete p->actions;
      p->~PathPoint();
      points_.Delete(p);
    }
    slot = following;
  }
  first = Path::kNoPoint;
}

void PathManager::SetAreaPathHooks(LoadHook loaded, UnloadHook unloaded) {
  g_pathLoaded = loaded;
  g_pathUnloaded = unloaded;
}

void PathManager::LoadPaths(Archive& archive, int32_t count) {
  const int32_t owner = CurrentDatOwner();
  for (int32_t i = 0; i < count; ++i) {
    Path* path = new Path(owner);
    if (!path && paths_.GetNoOfUsedSpaces() >= kPathPoolSize)
      plat::Log("paths: the %d path slots are in use; path %d of %d is lost", kPathPoolSize - 1,
                i + 1, count);
    if (!archive.LoadObject(path, "PATH")) {
      // The path was made before its block was known to exist, so it is removed again here and no
      // empty path stays in the pool.
      if (path) delete path;
      plat::Log("paths: path %d of %d missing; the rest is not read", i + 1, count);
      return;
    }
    if (g_pathLoaded) g_pathLoaded(path, owner);
  }
}

void PathManager::DropReferencesTo(const Path* path) {
  for (int32_t i = 0; i < referenceCount_; ++i) {
    PathReference* r = references_[i];
    if (r && r->GetPath() == path) {
      r->Detach();
      // The entry is emptied, not removed, and AddReference can fill the gap later. The reference
      // object itself belongs to whoever created it and is not deleted.
      references_[i] = nullptr;
    }
  }
}

void PathManager::DestroyPath(Path* path) {
  DropReferencesTo(path);
  path->Clear();
  delete path;
}

void PathManager::UnloadAreaPaths(uint8_t datArea, bool allOwners) {
  const int32_t owner = CurrentDatOwner();
  for (int32_t i = 1; i < kPathPoolSize; ++i) {
    auto* p = static_cast<Path*>(paths_.GetAt(i));
    // Paths from placement files are passed over whatever their datArea says; UnloadPlacementPaths
    // removes those.
    if (!p || p->datArea != datArea || p->placementFile != Path::kUnset) continue;
    if (!allOwners && p->owner != owner) continue;
    // The hook runs while the path still has its name, points and references.
    if (g_pathUnloaded) g_pathUnloaded(p);
    DestroyPath(p);
  }
}

void PathManager::UnloadPlacementPaths(uint8_t placementFile) {
  for (int32_t i = 1; i < kPathPoolSize; ++i) {
    auto* p = static_cast<Path*>(paths_.GetAt(i));
    if (p && p->placementFile == placementFile) DestroyPath(p);
  }
  // The slot may now be free or later hold another path, so further points are refused until
  // AddPlacementPath makes a new one.
  lastPlacementPath_ = -1;
}

Path* PathManager::AddPlacementPath(uint8_t placementFile, HashID key, uint8_t areaCode,
                                    uint8_t patrolType) {
  Path* path = new Path(-2);
  if (!path) {
    // Without this, the points that follow the lost path would be appended to the previous one.
    lastPlacementPath_ = -1;
    plat::Log("paths: the %d path slots are in use; a placement path is lost", kPathPoolSize - 1);
    return nullptr;
  }
  path->placementFile = placementFile;
  path->datArea = Path::kPlacementDatArea;
  path->nameKey = key;
  path->areaCode = areaCode;
  path->patrolType = patrolType;
  lastPlacementPath_ = paths_.GetIndex(path);
  return path;
}

bool PathManager::AddPlacementPoint(const PathPoint& point) {
  Path* path = GetPath(lastPlacementPath_);
  if (!path) return false;
  if (path->AddPoint(point)) return true;
  plat::Log("paths: the %d path points are in use; a placement path loses a point", kPointPoolSize);
  return false;
}

int32_t PathManager::FindPathIndexByHash(HashID key) const {
  for (int32_t i = 1; i < kPathPoolSize; ++i)
    if (auto* p = static_cast<Path*>(paths_.GetAt(i)); p && p->nameKey == key) return i;
  return -1;
}

int32_t PathManager::FindPathIndexByName(const char* name) const {
  return name ? FindPathIndexByHash(ComputeNameHash(name)) : -1;
}

Path* PathManager::FindPathByName(const char* name) const {
  return GetPath(FindPathIndexByName(name));
}

Path* PathManager::GetPath(int32_t index) const {
  if (index < 0 || index >= kPathPoolSize) return nullptr;
  return static_cast<Path*>(paths_.GetAt(index));
}

// Leaves out the placeholder in slot 0.
int32_t PathManager::GetPathCount() const { return paths_.GetNoOfUsedSpaces() - 1; }

PathReference* PathManager::CreateReference(int32_t index) {
  Path* path = GetPath(index);
  return path ? new PathReference(path, this) : nullptr;
}

void PathManager::AddReference(PathReference* reference) {
  if (!reference) return;
  for (int32_t i = 0; i < referenceCount_; ++i)
    if (!references_[i]) {
      references_[i] = reference;
      return;
    }
  // Reached when no gap was found. referenceCount_ counts entries in use or emptied, so it does
  // not shrink on removal; GetReferenceCount counts the live ones.
  if (referenceCount_ == referenceCapacity_) {
    const int32_t grown = referenceCapacity_ == 0 ? 1 : referenceCapacity_ * 2;
    auto** bigger = new PathReference*[static_cast<size_t>(grown)];
    for (int32_t i = 0; i < referenceCount_; ++i) bigger[i] = references_[i];
    delete[] references_;
    references_ = bigger;
    referenceCapacity_ = grown;
  }
  references_[referenceCount_++] = reference;
}

void PathManager::RemoveReference(PathReference* reference) {
  for (int32_t i = 0; i < referenceCount_; ++i)
    if (references_[i] == reference) references_[i] = nullptr;
}

int32_t PathManager::GetReferenceCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < referenceCount_; ++i) n += references_[i] ? 1 : 0;
  return n;
}

uint64_t PathManager::Hash(uint64_t h) const {
  auto fold = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  for (int32_t i = 1; i < kPathPoolSize; ++i) {
    auto* p = static_cast<Path*>(paths_.GetAt(i));
    if (!p) continue;
    // The slot number is folded in with the name, so the same path in another slot changes the
    // result. Of the points, just their number counts, not their positions.
    fold(static_cast<uint64_t>(i) << 32 | p->nameKey);
    fold(static_cast<uint64_t>(p->GetNumPoints()));
  }
  return h;
}

uint64_t HashPathState(uint64_t h) { return g_pathManager ? g_pathManager->Hash(h) : h; }
