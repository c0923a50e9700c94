#pragma once
// Rails: ordered chains of points that belong to a rail prop. Points live in
// a pool of 200 and are chained through one shared 16-bit next-index array
// (0xFFFE after the last point); the rails themselves live in a pool of 25.
#include <cstddef>
#include <cstdint>

#include "app/core/vector.h"

class CPool;

constexpr int32_t kRailPointPoolSize = 200;
constexpr int32_t kRailListPoolSize = 25;
constexpr uint16_t kRailNoIndex = 0xFFFF;
constexpr uint16_t kRailChainEnd = 0xFFFE;

// A positioned point of a rail (named apart from the world data's points).
class RailPoint {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  RailPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
  virtual ~RailPoint() = default;
  const float* GetPosition() const { return &x; }
  CVector AsVector() const { return CVector(x, y, z); }

  // Null when the point pool is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
};

class RailPointList {
 public:
  uint16_t firstPoint = kRailNoIndex;
  uint16_t cursor = kRailNoIndex;
  float radius = 0.0f;

  explicit RailPointList(uint16_t first) : firstPoint(first) {}
  // Deletes every point of the chain and frees the chain's entries.
  virtual ~RailPointList();

  RailPoint* GetFirstPoint();
  RailPoint* GetNextPoint();
  RailPoint* GetPointAfter(const RailPoint* point);
  float GetRadius() const { return radius; }
  void ComputeBounds(CVector* centre, float* heading);

  // Null when the rail list pool is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
};

// The pools and the next-index array (made on first use).
class RailPools {
 public:
  static void Initialise();
  static void ShutDown();
  static CPool* PointPool();
  static CPool* ListPool();
  // Pool index of a point, -1 when it is not one of the pool's.
  static int32_t IndexOf(const RailPoint* point);
  static RailPoint* PointAt(int32_t index);
  static uint16_t GetNext(int32_t index);
  static void SetNext(int32_t index, uint16_t next);
  // The rail by its list pool index + 1 (0: none), as props remember it.
  static RailPointList* RailOfNumber(int32_t number);
  static int32_t NumberOf(const RailPointList* rail);
};

// Builds rails from {flag, x, y, z} records as the placement reader does: a
// record with flag 0 starts a rail, flag 1 extends the current one.
class RailBuilder {
 public:
  // False when a pool is full or a flag-1 record has no rail to extend.
  bool AddRecord(uint32_t flag, float x, float y, float z);
  RailPointList* GetRail() const { return rail_; }

 private:
  RailPointList* rail_ = nullptr;
  int32_t last_ = -1;
};
