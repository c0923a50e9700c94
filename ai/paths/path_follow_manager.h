#pragma once
// Moves up to 32 entities (in practice animated props) along path cursors
// each frame, optionally turned to face along the path, with an extra turn
// about the vertical axis that scripts ask for, and a looped sound playing
// on the moving entity.
#include <cstdint>
#include <memory>

#include "app/core/matrix.h"
#include "ai/paths/path_reference.h"
#include "world/entities/safe_ref.h"

class CEntity;

struct PathFollowRecord {
  SafeEntityRef entity;
  int32_t sound = 0;  // the loop's handle; 0 when none plays
  std::unique_ptr<PathReference> cursor;
  uint8_t orientToPath = 0;
  uint8_t clearWhenDone = 0;
  // Where the script keeps the function called as points are passed; 0 when none.
  int32_t callback = 0;
  float storedHeading = 0.0f;
  float storedElevation = 0.0f;
  float rotationTime = 0.0f;
  float rotation = 0.0f;
  float rotationTarget = 0.0f;
  float rotationSpeed = 0.0f;
};

class PathFollowManager {
 public:
  static constexpr int32_t kMaxRecords = 32;

  static PathFollowManager& Get();

  // Takes the cursor; with every record in use the request is dropped (and
  // the cursor with it).
  void FollowPath(CEntity* entity, PathReference* cursor, bool orientToPath);
  void StopFollowPath(CEntity* entity);
  void ResetFollowPath(CEntity* entity);
  void SetFollowSpeed(CEntity* entity, float speed);
  float GetFollowSpeed(CEntity* entity) const;
  bool IsFollowingPath(const CEntity* entity) const;
  bool IsPathDone(const CEntity* entity) const;
  // Degrees and degrees a second.
  void Rotate(CEntity* entity, float angle, float speed);
  void SetClearWhenDoneRotation(CEntity* entity, bool flag);
  void SetSoundLoop(CEntity* entity, const char* name);
  int32_t* GetCallbackSlot(CEntity* entity);
  // The cursor's position while following a path, else the entity's own.
  bool GetFollowPosition(CEntity* entity, CVector& out) const;
  // The per-frame step of the world's processing.
  void Update();
  void Reset();

  int32_t GetRecordCount() const { return count_; }
  const PathFollowRecord* FindRecord(const CEntity* entity) const;
  // Points passed this frame by records with a callback set, each told to
  // the script with the handle, path and point.
  int32_t GetPassedCount() const { return passed_; }

 private:
  PathFollowRecord* Find(const CEntity* entity);
  PathFollowRecord* FindOrTake(CEntity* entity);
  void Start(PathFollowRecord& r, CEntity* entity, PathReference* cursor, bool orient);
  void Stop(PathFollowRecord& r, bool restore);
  void StopSound(PathFollowRecord& r);
  static CMatrix FollowTransform(const PathFollowRecord& r, CEntity* entity);
  static void Place(CEntity* entity, const CMatrix& m);

  PathFollowRecord records_[kMaxRecords];
  int32_t count_ = 0;
  int32_t passed_ = 0;
};
