#pragma once
// Triggers: a 2D outline (perimeter) placed at a position and heading and
// extruded from a depth below to a scaled height above the position.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "app/core/text_archive.h"
#include "world/trigger_record.h"

class CEntity;

struct PerimeterPoint {
  float x, y;
};

class Perimeter : public IArchivable {
 public:
  uint16_t firstPoint = 0xFFFF;
  float height = 0.0f;
  float depth = 0.0f;
  int32_t placementModel = -1;
  uint8_t datTag = 0;
  int32_t owner = -2;
  uint8_t iplByte = 255;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;

  explicit Perimeter(int32_t ownerId) : owner(ownerId) {}
  ~Perimeter() override;
  // Null when the pool is full.
  void* operator new(size_t) noexcept;
  void operator delete(void* p);

  void Load(Archive& archive) override;
  void Save(Archive&) override {}
  // Points are taken from the perimeter-point pool and chained in order.
  bool AddPoint(float x, float y);
  void FreePoints();
  int32_t GetPointCount() const;
  bool IsPointInside(float x, float y) const;
  bool IsWithinDistance(float x, float y, float d) const;
  void ClampPoint(float* x, float* y, float d) const;
  float GetMaxDistance(float x, float y) const;

 private:
  // The outline, or false with fewer than 3 points.
  bool Outline(PerimeterPoint* out, int32_t* count, int32_t capacity) const;
  float SignedDistance(float x, float y, float* cx, float* cy) const;
};

class Trigger : public IArchivable, public TriggerRecord {
 public:
  explicit Trigger(int32_t ownerId) { owner = ownerId; }
  ~Trigger() override;
  // Null when the pool is full.
  void* operator new(size_t) noexcept;
  void operator delete(void* p);

  void Load(Archive& archive) override;
  void Save(Archive&) override {}
  bool IsPointInside(const CVector& p) const;
  bool IsPointInside2D(const CVector& p) const;
  bool IsPointNear(const CVector& p, float distance) const;
  void ClampPoint(CVector* p, float distance) const;
  CVector GetCentre() const { return CVector(position.x, position.y, 0.0f); }
  float GetRadiusFrom(const CVector& p) const;
  float GetTopHeight() const;
  // Into and out of the trigger's frame (x, y only).
  void ToLocal(float x, float y, float* lx, float* ly) const;
  void ToWorld(float lx, float ly, float* x, float* y) const;

  // The trigger's own ambient-vehicle numbers (the vehicles' record), or null.
  IArchivable* ambientVehicleData = nullptr;
  // The trigger's own population sets (the population's record), or null.
  IArchivable* populationData = nullptr;
};

// Tells who keeps lists of triggers by name (the excluder zones) of a trigger
// once its name is known; its going away is told as it is destroyed.
void NoteTriggerCreated(Trigger* trigger);

namespace TriggerManager {
void LoadPerimetersAndTriggers(Archive& archive, int32_t perimeterCount);
void UnloadTag(uint8_t tag, bool force);
void UnloadIpl(uint8_t iplByte);

// Who the scripts' enter and exit events last found inside a trigger, as
// (trigger, value) pairs: list 0 the peds by pool slot, list 1 the
// projectiles by their slot. A trigger's pairs go with it.
constexpr int32_t kOccupantLists = 2;
constexpr int32_t kOccupantPairs = 100;
bool HasOccupant(int32_t list, const Trigger* trigger, int32_t value);
// False, with one log line the first time, when the list is full.
bool AddOccupant(int32_t list, const Trigger* trigger, int32_t value);
void RemoveOccupant(int32_t list, const Trigger* trigger, int32_t value);
// Every pair of the value (a ped or projectile that goes).
void RemoveOccupantValue(int32_t list, int32_t value);
void RemoveTriggerOccupants(const Trigger* trigger);
int32_t OccupantCount(int32_t list);
void ClearOccupants();
}  // namespace TriggerManager

int32_t FindTriggerIndexByHash(HashID key);
int32_t FindTriggerIndexByName(const char* name);
int32_t GetTriggerIndex(const Trigger* trigger);
Trigger* GetTriggerByIndex(int32_t slot);
CEntity* GetTriggerEntity(int32_t slot);
bool IsPointInTriggerOfArea(uint8_t area, const CVector& p);
// Degrees read from data into 0..360 (one step), then radians.
float NormaliseYawDegrees(float degrees);
