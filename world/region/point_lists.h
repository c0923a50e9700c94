#pragma once
// Point lists: named, ordered lists of points from the world data files.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "app/core/text_archive.h"

struct Point {
  static constexpr uint8_t kFlagOcclusion = 0x01;
  static constexpr uint8_t kFlagStream = 0x02;
  static constexpr uint8_t kFlagMissionBang = 0x04;
  static constexpr uint8_t kFlagMissionDash = 0x08;
  static constexpr uint8_t kFlagReset = 0x10;

  CVector position;
  int32_t mission = -1;
  HashID labelKey = 0;
  uint32_t sound = 0;  // sound and bank ids, or a stream name key
  const void* pickupButes = nullptr;
  float heading = 0.0f;
  uint16_t pickupModel = 0;
  uint8_t startHour = 0, endHour = 0;
  uint8_t soundKind = 2;
  uint8_t volume = 0;
  uint8_t weatherMask = 0;
  uint8_t fadeIn = 0, fadeOut = 0;
  uint8_t flags = 0;
  // What a placement file's point adds and names nothing for: its value,
  // the first two of its five values and the key of its sixth name.
  struct Placed {
    uint32_t value = 0;
    uint32_t values[2] = {};
    HashID nameKey = 0;
  } placed;

  void Reset();
  void SetPickupModel(const char* name);
};

class PointList : public IArchivable {
 public:
  static constexpr uint8_t kFlagSv = 0x01;
  static constexpr uint8_t kFlagDt = 0x02;

  uint16_t firstPoint = 0xFFFF;
  uint16_t cursor = 0xFFFF;
  HashID nameKey = 0;
  uint8_t areaCode = 0;
  uint8_t datTag = 0;
  int32_t owner = -2;
  uint8_t iplByte = 255;
  uint8_t flags = 0;

  explicit PointList(int32_t ownerId) : owner(ownerId) {}
  ~PointList() override;
  // Null when the pool is full.
  void* operator new(size_t) noexcept;
  void operator delete(void* p);

  void Load(Archive& archive) override;
  void Save(Archive&) override {}
  Point* GetFirstPoint();
  Point* GetNextPoint();
  int32_t GetPointCount() const;
  void FreePoints();
  // Takes a point from the pool and appends it; null when the pool is full.
  Point* AppendPoint();
};

// Data-file values.
uint8_t PointVolumeFromFloat(float v);
uint8_t PointSoundKindFromSml(int32_t sml);

namespace PointListManager {
void LoadPointLists(Archive& archive, int32_t count);
void UnloadTag(uint8_t tag, bool force);
void UnloadIpl(uint8_t iplByte);
int32_t GetPoolSize();
}  // namespace PointListManager

int32_t FindPointListIndexByName(const char* name);
int32_t FindPointListIndexByHash(HashID key);
PointList* GetPointListByName(const char* name);
PointList* GetPointListByIndex(int32_t slot);
PointList* GetPointListByHash(HashID key);
