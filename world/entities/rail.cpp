/*
 * Keeps rails as chains of points in two fixed pools, with the links held in a side array indexed
 * by point slot. RailBuilder feeds it in record order: flag 0 starts a rail, and another value
 * appends to the current one. Walks go through GetFirstPoint and then GetNextPoint, which share
 * one cursor per rail, so two walks of the same rail cannot be interleaved.
 */
#include "world/entities/rail.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "app/core/general_maths.h"
#include "platform/log.h"
#include "app/core/pool.h"

namespace {
CPool* g_points = nullptr;
CPool* g_lists = nullptr;
// Entry i holds the slot of the point that follows point i, or kRailChainEnd after a rail's last
// point. kRailNoIndex marks a slot not yet linked or whose rail was destroyed.
uint16_t g_next[kRailPointPoolSize];

bool ValidIndex(int32_t i) { return i >= 0 && i < kRailPointPoolSize; }
}  // namespace

void RailPools::Initialise() {
  // The pool getters call this on each use, so a repeat must leave live pools and links alone.
  if (g_points) return;
  g_points = new CPool;
  g_lists = new CPool;
  g_points->Create(kRailPointPoolSize, static_cast<int32_t>(sizeof(RailPoint)), "RailPoint");
  g_lists->Create(kRailListPoolSize, static_cast<int32_t>(sizeof(RailPointList)), "RailPointList");
  for (uint16_t& n : g_next) n = kRailNoIndex;
}

void RailPools::ShutDown() {
  delete g_points;
  delete g_lists;
  g_points = g_lists = nullptr;
}

CPool* RailPools::PointPool() {
  Initialise();
  return g_points;
}
CPool* RailPools::ListPool() {
  Initialise();
  return g_lists;
}

int32_t RailPools::IndexOf(const RailPoint* point) {
  return point && g_points ? g_points->GetIndex(point) : -1;
}
RailPoint* RailPools::PointAt(int32_t index) {
  return g_points && ValidIndex(index) ? static_cast<RailPoint*>(g_points->GetAt(index)) : nullptr;
}
uint16_t RailPools::GetNext(int32_t index) {
  return ValidIndex(index) ? g_next[index] : kRailChainEnd;
}
void RailPools::SetNext(int32_t index, uint16_t next) {
  if (ValidIndex(index)) g_next[index] = next;
}
RailPointList* RailPools::RailOfNumber(int32_t number) {
  // Rail numbers are the list's slot plus one, which leaves 0 to mean no rail: slot 0 is rail 1.
  return g_lists && number > 0 ? static_cast<RailPointList*>(g_lists->GetAt(number - 1)) : nullptr;
}
int32_t RailPools::NumberOf(const RailPointList* rail) {
  const int32_t i = rail && g_lists ? g_lists->GetIndex(rail) : -1;
  return i < 0 ? 0 : i + 1;
}

// --- RailPoint --------------------------------------------------------------------------------

void* RailPoint::operator new(size_t size) noexcept {
  CPool* pool = RailPools::PointPool();
  // A larger derived type would overrun its slot. Because this operator is noexcept, returning
  // null makes the new expression yield null without running the constructor, and AddRecord relies
  // on that.
  if (size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  return pool->New();
}
void RailPoint::operator delete(void* p) {
  if (p && g_points) g_points->Delete(p);
}

// --- RailPointList ----------------------------------------------------------------------------

void* RailPointList::operator new(size_t size) noexcept {
  CPool* pool = RailPools::ListPool();
  if (size > static_cast<size_t>(pool->GetObjectSize())) return nullptr;
  return pool->New();
}
void RailPointList::operator delete(void* p) {
  if (p && g_lists) g_lists->Delete(p);
}

RailPointList::~RailPointList() {
  int32_t i = firstPoint;
  // Bounded by the pool: a damaged chain can never loop forever.
  for (int32_t steps = 0; ValidIndex(i) && steps < kRailPointPoolSize; ++steps) {
    // Take the link before clearing it, or the rest of the chain could not be reached and its
    // points would stay allocated.
    const uint16_t next = g_next[i];
    g_next[i] = kRailNoIndex;
    delete RailPools::PointAt(i);
    i = next;
  }
  firstPoint = kRailNoIndex;
  cursor = kRailNoIndex;
}

RailPoint* RailPointList::GetFirstPoint() {
  if (firstPoint == kRailNoIndex) return nullptr;
  // The cursor stays one point ahead of the point returned: for slots 4, 9 this returns point 4
  // and leaves the cursor at 9.
  cursor = RailPools::GetNext(firstPoint);
  return RailPools::PointAt(firstPoint);
}

RailPoint* RailPointList::GetNextPoint() {
  if (cursor == kRailNoIndex || cursor == kRailChainEnd) return nullptr;
  if (!ValidIndex(cursor)) {
    cursor = kRailNoIndex;
    return nullptr;
  }
  RailPoint* p = RailPools::PointAt(cursor);
  cursor = RailPools::GetNext(cursor);
  return p;
}

RailPoint* RailPointList::GetPointAfter(const RailPoint* point) {
  int32_t steps = 0;
  for (RailPoint* p = GetFirstPoint(); p && steps <= kRailPointPoolSize;
       p = GetNextPoint(), ++steps)
    if (p == point) return GetNextPoint();
  return nullptr;
}

void RailPointList::ComputeBounds(CVector* centre, float* heading) {
  CVector lo(FLT_MAX, FLT_MAX, FLT_MAX);
  CVector hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  CVector first, last;
  bool any = false;
  int32_t steps = 0;
  for (RailPoint* p = GetFirstPoint(); p && steps <= kRailPointPoolSize;
       p = GetNextPoint(), ++steps) {
    const CVector v = p->AsVector();
    if (!any) first = v;
    any = true;
    last = v;
    lo = CVector(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
    hi = CVector(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
  }
  if (!any) {
    // An empty rail has no bounds; keep it harmless.
    radius = 3.0f;
    if (centre) *centre = CVector(0.0f, 0.0f, 0.0f);
    if (heading) *heading = 0.0f;
    return;
  }
  const CVector h((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
  if (centre) *centre = CVector(lo.x + h.x, lo.y + h.y, lo.z + h.z);
  // The heading runs straight from the first point to the last, whatever the rail does between
  // them.
  if (heading) *heading = GetHeadingFromTo(first, last);
  // Half the box's diagonal plus a margin of 3, measured from the box's middle. A box of 8 by 6 by
  // 0 has half sizes 4, 3, 0, so the radius is 5 + 3 = 8.
  radius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z) + 3.0f;
}

// --- RailBuilder ------------------------------------------------------------------------------

bool RailBuilder::AddRecord(uint32_t flag, float x, float y, float z) {
  if (flag != 0 && !rail_) {
    plat::Log("rail: a point continues no rail; dropped");
    return false;
  }
  auto* point = new RailPoint(x, y, z);
  if (!point) {
    plat::Log("rail: the point pool is full; point dropped");
    return false;
  }
  const int32_t index = RailPools::IndexOf(point);
  if (flag == 0) {
    auto* rail = new RailPointList(static_cast<uint16_t>(index));
    if (!rail) {
      plat::Log("rail: the rail pool is full; rail dropped");
      delete point;
      // With no current rail, the records that would continue the refused one are dropped instead
      // of being joined to the rail before it.
      rail_ = nullptr;
      return false;
    }
    rail_ = rail;
  } else {
    RailPools::SetNext(last_, static_cast<uint16_t>(index));
  }
  // Each new point closes the chain until another is appended, so the rail can be walked after any
  // record.
  RailPools::SetNext(index, kRailChainEnd);
  last_ = index;
  return true;
}
