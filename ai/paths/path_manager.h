#pragma once
// Named paths: ordered points, each with an orientation, a wait time, an id
// and a list of actions, placed by the level designers in the area data files
// and the placement files. The path manager owns them all in fixed pools and
// keeps the cursors that run along them, so an unload never leaves a cursor
// pointing at a freed path.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "app/core/text_archive.h"
#include "app/core/vector.h"

class PathReference;

struct PathAction {
  int32_t actionType = 0;
  CVector orientation;
  float waitTime = 0.0f;
};

// A growable array of actions, doubling from one.
struct PathActionList {
  PathAction* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  PathActionList() = default;
  PathActionList(const PathActionList&) = delete;
  PathActionList& operator=(const PathActionList&) = delete;
  ~PathActionList() { delete[] items; }
  void Add(const PathAction& action);
};

struct PathPoint {
  CVector position;
  CVector yawPitchRoll;
  int32_t unid = 0;
  float waitTime = 0.0f;
  PathActionList* actions = nullptr;  // owned; none when the point has no actions
};

class IPathOwner {
 public:
  virtual ~IPathOwner() = default;
  virtual void AddReference(PathReference* reference) = 0;
  virtual void RemoveReference(PathReference* reference) = 0;
};

class Path : public IArchivable {
 public:
  static constexpr uint8_t kUnset = 255;
  static constexpr uint8_t kPlacementDatArea = 5;
  static constexpr uint16_t kNoPoint = 0xFFFF;

  uint8_t areaCode = kUnset;
  uint8_t patrolType = kUnset;
  uint8_t datArea = 0;
  uint8_t placementFile = kUnset;
  HashID nameKey = 0;
  int32_t owner = -2;
  uint16_t firstPoint = kNoPoint;
  uint16_t cursor = kNoPoint;

  explicit Path(int32_t ownerId) : owner(ownerId) {}
  ~Path() override;
  // Null when there is no manager or its pool is full.
  void* operator new(size_t) noexcept;
  void operator delete(void* p);

  void Load(Archive& archive) override;
  void Save(Archive&) override {}

  int32_t GetNumPoints() const;
  // An index at or past the end gives the last point; none for an empty path.
  const PathPoint* GetPoint(int32_t index) const;
  const PathPoint* GetFirstPoint();
  const PathPoint* GetNextPoint();
  int32_t FindPointByUnid(int32_t unid) const;
  // Copies the point and its actions into the pools; false (nothing added)
  // when the point pool is full.
  bool AddPoint(const PathPoint& point);
  void Clear();
  void SetName(const char* text);
};

class PathManager : public IPathOwner {
 public:
  static constexpr int32_t kPathPoolSize = 200;
  static constexpr int32_t kPointPoolSize = 800;
  static constexpr int32_t kNameLength = 32;

  // The one manager, made at game initialisation.
  static void Create();
  static bool Exists();
  static void Delete();
  static PathManager* Get();

  // Told of each path an area file loads and of each area path before it is
  // unloaded (the patrols, above this folder, keep records by them).
  using LoadHook = void (*)(Path* path, int32_t owner);
  using UnloadHook = void (*)(const Path* path);
  static void SetAreaPathHooks(LoadHook loaded, UnloadHook unloaded);

  // NPATHS blocks "PATH" of an area data file, owned by the script that runs now.
  void LoadPaths(Archive& archive, int32_t count);
  void UnloadAreaPaths(uint8_t datArea, bool allOwners);
  void UnloadPlacementPaths(uint8_t placementFile);
  // A placement file's path, and a point appended to the last one it made.
  Path* AddPlacementPath(uint8_t placementFile, HashID key, uint8_t areaCode, uint8_t patrolType);
  bool AddPlacementPoint(const PathPoint& point);

  int32_t FindPathIndexByHash(HashID key) const;
  int32_t FindPathIndexByName(const char* name) const;
  Path* FindPathByName(const char* name) const;
  Path* GetPath(int32_t index) const;
  int32_t GetPoolSize() const { return kPathPoolSize; }
  int32_t GetPathCount() const;
  // A cursor on the path in that slot; none for an invalid index. The caller owns it.
  PathReference* CreateReference(int32_t index);

  void AddReference(PathReference* reference) override;
  void RemoveReference(PathReference* reference) override;
  int32_t GetReferenceCount() const;

  CPool& PathPool() { return paths_; }
  CPool& PointPool() { return points_; }
  int16_t NextPointSlot(int32_t slot) const;
  // Puts `slot` at the end of the chain from `first`; the chain's entries are
  // -1 when free and -2 at a chain's end.
  void AppendPointSlot(uint16_t& first, int32_t slot);
  void FreePointChain(uint16_t& first);
  PathPoint* PointAt(int32_t slot) const;

  uint64_t Hash(uint64_t h) const;

  PathManager();
  ~PathManager() override;
  PathManager(const PathManager&) = delete;
  PathManager& operator=(const PathManager&) = delete;

 private:
  void DropReferencesTo(const Path* path);
  void DestroyPath(Path* path);

  CPool paths_;
  CPool points_;
  int16_t chain_[kPointPoolSize];
  PathReference** references_ = nullptr;
  int32_t referenceCapacity_ = 0;
  int32_t referenceCount_ = 0;
  int32_t lastPlacementPath_ = -1;
};

// The manager's state folded into the summary hash (nothing without one).
uint64_t HashPathState(uint64_t h);
