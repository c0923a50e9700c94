/*
 * Holds the trigger zones of the world data: a perimeter is a polygon whose points are chained by
 * slot through a shared pool, and a trigger places that polygon in the world with a position,
 * heading and height. Loading reads a perimeter and then the triggers that share it. Point queries
 * turn a world position into the trigger's local frame before asking the perimeter. Unloading
 * deletes triggers before perimeters, since a trigger points at its perimeter without owning it.
 * Occupant lists keep bare trigger pointers, which the trigger's destructor takes out.
 */
#include "world/region/triggers.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/log.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/region/dat_manager.h"
#include "services/ai_service.h"
#include "services/vehicle_service.h"

namespace {
constexpr int32_t kMaxOutline = DATManager::kPerimeterPointPoolSize;

// Null when the pool is absent or gives no slot. The operators new that use it are noexcept, so a
// null here makes the new expression yield null without running the constructor, and callers must
// test for it.
void* PoolNew(CPool* pool) {
  void* p = pool ? pool->New() : nullptr;
  return p;
}

// The record is refused when its pool is full (null).
template <class T>
bool Owns(CPool* pool, const T* p) {
  return pool && p && pool->Contains(p);
}

// Without force, an owner can unload only the records it loaded itself.
bool OwnerMatches(int32_t owner, bool force) { return force || owner == CurrentDatOwner(); }

// The entity must leave the world before it is deleted, or the world would still refer to freed
// memory. The trigger's destructor does not do this, so the unload functions call it before
// deleting the trigger.
void DestroyLinkedEntity(Trigger* t) {
  if (!t->linkedEntity) return;
  t->linkedEntity->DeleteRwObject();
  CWorld::Remove(t->linkedEntity);
  delete t->linkedEntity;
  t->linkedEntity = nullptr;
}
}  // namespace

// --- Perimeter ---------------------------------------------------------------------

void* Perimeter::operator new(size_t) noexcept { return PoolNew(DATManager::PerimeterPool()); }
void Perimeter::operator delete(void* p) {
  if (CPool* pool = DATManager::PerimeterPool(); pool && pool->Contains(p)) pool->Delete(p);
}

// The points live in their own pool, so freeing the perimeter's slot alone would leave them
// allocated.
Perimeter::~Perimeter() { FreePoints(); }

void Perimeter::FreePoints() {
  DATManager::PerimeterPointLinks().FreeChain(DATManager::PerimeterPointPool(), firstPoint);
}

// Returns false and leaves the outline and its bounds as they were when the pool has no slot left.
bool Perimeter::AddPoint(float x, float y) {
  CPool* pool = DATManager::PerimeterPointPool();
  DatLinkArray& links = DATManager::PerimeterPointLinks();
  auto* pt = pool ? static_cast<PerimeterPoint*>(pool->New()) : nullptr;
  if (!pt) return false;
  pt->x = x;
  pt->y = y;
  // 0xFFFF marks an empty chain. The first point must set the bounds outright, since widening the
  // old values could take in a place that is not part of the outline.
  if (firstPoint == 0xFFFF) {
    minX = maxX = x;
    minY = maxY = y;
  } else {
    minX = std::fmin(minX, x), maxX = std::fmax(maxX, x);
    minY = std::fmin(minY, y), maxY = std::fmax(maxY, y);
  }
  // A point's slot in the pool is also its index in the link array, which is how the chain leads
  // back to the points.
  links.Append(firstPoint, pool->GetIndex(pt));
  return true;
}

int32_t Perimeter::GetPointCount() const {
  const DatLinkArray& links = DATManager::PerimeterPointLinks();
  int32_t n = 0;
  // The empty mark 0xFFFF becomes -2 so that the test for a negative slot ends the loop at once,
  // just as a negative link ends a chain.
  for (int32_t slot = firstPoint == 0xFFFF ? -2 : firstPoint; slot >= 0 && slot < links.Capacity();
       slot = links.next[static_cast<size_t>(slot)])
    ++n;
  return n;
}

// Copies the chain into an array so that callers can reach the previous corner by index. The count
// is written even when the result is false, which means fewer than three points and so no area.
bool Perimeter::Outline(PerimeterPoint* out, int32_t* count, int32_t capacity) const {
  CPool* pool = DATManager::PerimeterPointPool();
  const DatLinkArray& links = DATManager::PerimeterPointLinks();
  int32_t n = 0;
  for (int32_t slot = firstPoint == 0xFFFF ? -2 : firstPoint;
       pool && slot >= 0 && slot < links.Capacity() && n < capacity;
       slot = links.next[static_cast<size_t>(slot)]) {
    const auto* p = static_cast<const PerimeterPoint*>(pool->GetAt(slot));
    if (!p) break;
    out[n++] = *p;
  }
  *count = n;
  return n >= 3;
}

bool Perimeter::IsPointInside(float x, float y) const {
  // Static because of its size, so calls share it and must not overlap. SignedDistance has a
  // buffer of its own and can therefore call this function without losing its points.
  static PerimeterPoint pts[kMaxOutline];
  int32_t n;
  if (!Outline(pts, &n, kMaxOutline)) return false;
  // A cheap rejection by the bounds; a point exactly on the bounding box counts as outside.
  if (!(x > minX && x < maxX && y > minY && y < maxY)) return false;
  bool inside = false;
  for (int32_t i = 0; i < n; ++i) {
    const PerimeterPoint& prev = pts[i == 0 ? n - 1 : i - 1];
    const PerimeterPoint& cur = pts[i];
    const float lhs = (x - cur.x) * (prev.y - cur.y);
    const float rhs = (y - cur.y) * (prev.x - cur.x);
    // Counts the edges crossed by a ray towards +x; an odd number means inside. One end is
    // compared with <= and the other with >, so a corner shared by two edges is not counted twice.
    // For the square (0,0), (4,0), (4,4), (0,4) and the point (1,2), the right edge gives 12 > 0
    // and toggles, the left edge gives 4 < 0 and does not, so the point is inside.
    if ((prev.y > y && cur.y <= y && lhs < rhs) || (prev.y <= y && cur.y > y && lhs > rhs))
      inside = !inside;
  }
  return inside;
}

// Distance to the nearest edge, negative inside, with the nearest edge point in cx and cy. With no
// points it returns infinity and leaves cx and cy unset, so both callers first check for three
// points.
float Perimeter::SignedDistance(float x, float y, float* cx, float* cy) const {
  static PerimeterPoint pts[kMaxOutline];
  int32_t n;
  Outline(pts, &n, kMaxOutline);
  float best = INFINITY;
  for (int32_t i = 0; i < n; ++i) {
    const PerimeterPoint& a = pts[i == 0 ? n - 1 : i - 1];
    const PerimeterPoint& b = pts[i];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // Position of the nearest point along the edge, 0 at a and 1 at b; clamping keeps it on the
    // segment. Two equal corners have zero length and use a, which avoids dividing by zero.
    float t = len2 > 0.0f ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float px = a.x + t * dx, py = a.y + t * dy;
    const float d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
    if (d < best) {
      best = d;
      *cx = px;
      *cy = py;
    }
  }
  return IsPointInside(x, y) ? -best : best;
}

// A negative d asks for a point that deep inside: -1 holds only at least 1 unit within the
// outline.
bool Perimeter::IsWithinDistance(float x, float y, float d) const {
  if (GetPointCount() < 3) return false;
  float cx, cy;
  return d >= SignedDistance(x, y, &cx, &cy);
}

// Moves the point so that its signed distance is at most d, and leaves it alone if it already is.
// For a square from 0 to 4 and d = 1, (7,2) has distance 3 and nearest point (4,2), so it moves to
// (5,2). With d = -1, (3.5,2) moves inwards to (3,2).
void Perimeter::ClampPoint(float* x, float* y, float d) const {
  if (GetPointCount() < 3) return;
  float cx = *x, cy = *y;
  const float s = SignedDistance(*x, *y, &cx, &cy);
  if (!(d < s)) return;
  // The direction is flipped for a point inside, so that it leads outwards in both cases and the
  // sign of d alone decides the side.
  float nx = s >= 0.0f ? *x - cx : cx - *x;
  float ny = s >= 0.0f ? *y - cy : cy - *y;
  const float len = std::sqrt(nx * nx + ny * ny);
  if (len > 0.0f) nx /= len, ny /= len;
  *x = cx + d * nx;
  *y = cy + d * ny;
}

// The farthest place of a polygon from any point is one of its corners, so the edges need no test.
// Gives 0 without points.
float Perimeter::GetMaxDistance(float x, float y) const {
  static PerimeterPoint pts[kMaxOutline];
  int32_t n;
  Outline(pts, &n, kMaxOutline);
  float best = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    best = std::fmax(best,
                     std::sqrt((pts[i].x - x) * (pts[i].x - x) + (pts[i].y - y) * (pts[i].y - y)));
  return best;
}

void Perimeter::Load(Archive& a) {
  datTag = DATManager::GetCurrentTag();
  // Loading into a perimeter that already has points must replace them, not add to them.
  FreePoints();
  char placement[24] = {};
  a.ReadString(placement, sizeof placement, "PLACEMENT");
  placementModel = placement[0] ? CModelInfo::LookUpModelIndex(placement) : -1;
  bool isDoor = false;
  a.ReadBool(&isDoor, "ISDOOR");
  a.ReadFloat(&height, "HEIGHT");
  a.ReadFloat(&depth, "DEPTH");
  int32_t n = 0;
  a.ReadInt(&n, "NPERIMETERPOINTS");
  for (int32_t i = 0; i < n; ++i) {
    float x = 0.0f, y = 0.0f;
    const bool gotX = a.ReadFloat(&x, "PERIMETERPOINTX");
    const bool gotY = a.ReadFloat(&y, "PERIMETERPOINTY");
    // Only a point with both coordinates missing ends the list; if just one is absent, the point
    // is still added.
    if (!gotX && !gotY) {
      plat::Log("perimeter: %d points promised, %d found", n, i);
      break;
    }
    if (!AddPoint(x, y)) {
      plat::Log("perimeter: the point pool is full; points dropped");
      break;
    }
  }
}

// --- Trigger -----------------------------------------------------------------------

void* Trigger::operator new(size_t) noexcept { return PoolNew(DATManager::TriggerPool()); }

// A prop made from the trigger, or holding it as the default one, may outlive
// it (the data file goes first): it must not keep the freed record.
void NoteTriggerCreated(Trigger* trigger) {
  if (trigger) svc::AI().TriggerCreated(trigger);
}

// Everything that may still point at the trigger is told or cleared while the record is valid, and
// the attached sets go back to the services that supplied them. A trigger whose load failed also
// passes through here, so TriggerDestroyed can name one that was never announced by
// TriggerCreated.
Trigger::~Trigger() {
  TriggerManager::RemoveTriggerOccupants(this);
  svc::AI().TriggerDestroyed(this);
  if (populationData) svc::AI().FreeTriggerPopulation(populationData);
  if (ambientVehicleData) svc::Vehicles().FreeTriggerAmbientVehicles(ambientVehicleData);
  CPool* props = CPools::GetPropAnimPool();
  // Only the search through the props is skipped; the releases above have already been done.
  if (!props) return;
  for (int32_t i = 0; i < props->GetCapacity(); ++i)
    if (auto* p = static_cast<CPropAnim*>(props->GetAt(i)); p && p->trigger == this)
      p->trigger = nullptr;
}
void Trigger::operator delete(void* p) {
  if (CPool* pool = DATManager::TriggerPool(); pool && pool->Contains(p)) pool->Delete(p);
}

// Corrects by one turn at most, then converts to radians: -90 becomes 270 and gives about 4.71,
// 450 becomes 90 and gives about 1.57. Exactly 360 is left as it is.
float NormaliseYawDegrees(float degrees) {
  if (degrees < 0.0f)
    degrees += 360.0f;
  else if (degrees > 360.0f)
    degrees -= 360.0f;
  return degrees * 3.1415927f / 180.0f;
}

void Trigger::Load(Archive& a) {
  char name[32] = {};
  a.ReadString(name, sizeof name, "TRIGGERNAME");
  // Only the hash is kept, so lookups by name must use the same ComputeNameHash.
  nameKey = ComputeNameHash(name);
  if (std::strncmp(name, "DT_", 3) == 0 || std::strncmp(name, "_DT_", 4) == 0) flags |= kFlagDtName;
  datTag = DATManager::GetCurrentTag();
  int32_t area = 0;
  a.ReadInt(&area, "AREACODE");
  // The area is stored in one byte; a value above 255 would keep only its low eight bits.
  areaCode = static_cast<uint8_t>(area);
  a.ReadVector(&position, "POSITION");
  a.ReadVector(&yawPitchRoll, "YAWPITCHROLL");
  float yaw = 0.0f;
  a.ReadFloat(&yaw, "YAW");
  heading = NormaliseYawDegrees(yaw);
  if (!a.ReadFloat(&heightScale, "ZHEIGHT")) heightScale = 1.0f;
  bool b = false;
  if (a.ReadBool(&b, "ISMISSIONSPECIFIC") && b) flags |= kFlagMissionSpecific;
  // Cleared so that the previous answer cannot carry over into the next flag.
  b = false;
  if (a.ReadBool(&b, "ISLOCKED") && b) flags |= kFlagLocked;
  a.ReadVector(nullptr, "AMBIENT");
  a.ReadBool(nullptr, "USETIMECYCLE");
  bool has = false, force = false;
  a.ReadBool(&has, "HASPOPULATIONDATA");
  a.ReadBool(&force, "FORCEPOPREAD");
  // Population and ambient-vehicle sets belong to the population and the
  // vehicles; without them the blocks are passed over.
  if (has || force) {
    // A second load into the same trigger must release the old set before its pointer is
    // overwritten.
    if (populationData) svc::AI().FreeTriggerPopulation(populationData);
    populationData = svc::AI().ReadTriggerPopulation(a);
    if (!populationData) a.LoadObject(nullptr, "POPULATIONDATA");
  }
  // Reset so that the population's answers cannot cause a vehicle block to be read.
  has = force = false;
  a.ReadBool(&has, "HASAMBIENTVEHICLEDATA");
  a.ReadBool(&force, "FORCEVEHREAD");
  if (has || force) {
    if (ambientVehicleData) svc::Vehicles().FreeTriggerAmbientVehicles(ambientVehicleData);
    ambientVehicleData = svc::Vehicles().ReadTriggerAmbientVehicles(a);
    // Without the vehicles the block is passed over.
    if (!ambientVehicleData) a.LoadObject(nullptr, "AMBIENTVEHICLEDATA");
  }
}

// Undoes ToWorld: moves the point to the trigger's origin and turns it by the heading. At a
// heading of 90 degrees the world offset (1, 0) becomes local (0, 1).
void Trigger::ToLocal(float x, float y, float* lx, float* ly) const {
  const float dx = x - position.x, dy = y - position.y;
  const float c = std::cos(-heading), s = std::sin(-heading);
  *lx = dx * c + dy * s;
  *ly = dy * c - dx * s;
}

// Must stay the exact inverse of ToLocal, because ClampPoint goes through both. At 90 degrees
// local (0, 1) comes back as the offset (1, 0).
void Trigger::ToWorld(float lx, float ly, float* x, float* y) const {
  const float c = std::cos(heading), s = std::sin(heading);
  *x = lx * c + ly * s + position.x;
  *y = ly * c - lx * s + position.y;
}

// The scale stretches the height only, never the depth below the position. With z 10, height 4 and
// scale 1.5 the top is at 16.
float Trigger::GetTopHeight() const {
  return position.z + (perimeter ? perimeter->height : 0.0f) * heightScale;
}

bool Trigger::IsPointInside2D(const CVector& p) const {
  if (!perimeter) return false;
  float lx, ly;
  ToLocal(p.x, p.y, &lx, &ly);
  return perimeter->IsPointInside(lx, ly);
}

bool Trigger::IsPointInside(const CVector& p) const {
  if (!perimeter) return false;
  // The height is tested first as it needs no rotation. Both limits are exclusive, so a point
  // exactly at the floor or the top is outside.
  if (!(p.z > position.z - perimeter->depth && p.z < GetTopHeight())) return false;
  return IsPointInside2D(p);
}

// The distance widens the outline horizontally only; the height range is the same as for
// IsPointInside.
bool Trigger::IsPointNear(const CVector& p, float distance) const {
  if (!perimeter) return false;
  if (!(p.z > position.z - perimeter->depth && p.z < GetTopHeight())) return false;
  float lx, ly;
  ToLocal(p.x, p.y, &lx, &ly);
  return perimeter->IsWithinDistance(lx, ly, distance);
}

// Height and outline are clamped separately: z goes into the range from floor to top, both
// included, and distance applies to x and y alone. With fewer than three points the outline step
// changes nothing.
void Trigger::ClampPoint(CVector* p, float distance) const {
  if (!perimeter || !p) return;
  const float lo = position.z - perimeter->depth, hi = GetTopHeight();
  p->z = p->z < lo ? lo : (p->z > hi ? hi : p->z);
  float lx, ly;
  ToLocal(p->x, p->y, &lx, &ly);
  perimeter->ClampPoint(&lx, &ly, distance);
  ToWorld(lx, ly, &p->x, &p->y);
}

// Rotation and translation keep lengths, so the distance measured in the local frame also holds in
// the world. Height is ignored.
float Trigger::GetRadiusFrom(const CVector& p) const {
  if (!perimeter) return 0.0f;
  float lx, ly;
  ToLocal(p.x, p.y, &lx, &ly);
  return perimeter->GetMaxDistance(lx, ly);
}

// --- Manager -----------------------------------------------------------------------

void TriggerManager::LoadPerimetersAndTriggers(Archive& a, int32_t perimeterCount) {
  const int32_t owner = CurrentDatOwner();
  for (int32_t i = 0; i < perimeterCount; ++i) {
    Perimeter* perimeter = new Perimeter(owner);
    // Also called with a null perimeter when the pool is full, so the result has to be tested
    // apart from the pointer.
    if (!a.LoadObject(perimeter, "PERIMETER")) {
      if (perimeter) delete perimeter;
      plat::Log("world data: perimeter %d of %d missing; the rest is not read", i, perimeterCount);
      return;
    }
    int32_t triggers = 0;
    a.ReadInt(&triggers, "NTRIGGERS");
    // A perimeter is of use only through its triggers; with none, its slot and points are given
    // back at once.
    if (triggers <= 0 || !perimeter) {
      if (perimeter) delete perimeter;
      continue;
    }
    for (int32_t t = 0; t < triggers; ++t) {
      Trigger* trigger = new Trigger(owner);
      if (!a.LoadObject(trigger, "TRIGGER")) {
        if (trigger) delete trigger;
        plat::Log("world data: trigger %d of %d missing", t, triggers);
        // Ends this perimeter's triggers only; those already loaded stay, and the next perimeter
        // is still tried.
        break;
      }
      if (!trigger) continue;
      trigger->perimeter = perimeter;
      // Announced only after loading and after the perimeter is set, so that the receiver is
      // handed a finished trigger.
      NoteTriggerCreated(trigger);
    }
  }
}

// Removes the records of one data file by tag, restricted to the current owner unless force is
// set. Triggers go first, so few of them are left to be detached when the perimeters follow.
void TriggerManager::UnloadTag(uint8_t tag, bool force) {
  CPool* triggers = DATManager::TriggerPool();
  CPool* perimeters = DATManager::PerimeterPool();
  if (!triggers || !perimeters) return;
  // Slot 0 holds the start-up placeholders, which outlive every unload.
  for (int32_t i = 1; i < triggers->GetCapacity(); ++i) {
    auto* t = static_cast<Trigger*>(triggers->GetAt(i));
    if (!t || t->datTag != tag || !OwnerMatches(t->owner, force)) continue;
    DestroyLinkedEntity(t);
    delete t;
  }
  for (int32_t i = 1; i < perimeters->GetCapacity(); ++i) {
    auto* p = static_cast<Perimeter*>(perimeters->GetAt(i));
    if (!p || p->datTag != tag || !OwnerMatches(p->owner, force)) continue;
    // Any trigger still using it (another owner's) loses it rather than dangle.
    for (int32_t j = 0; j < triggers->GetCapacity(); ++j)
      if (auto* t = static_cast<Trigger*>(triggers->GetAt(j)); t && t->perimeter == p)
        t->perimeter = nullptr;
    delete p;
  }
}

namespace {
// The pointer is not owned and serves as an identity; it stays valid because the trigger's
// destructor removes its pairs.
struct OccupantPair {
  const Trigger* trigger;
  int32_t value;
};
// Pairs 0 to count - 1 are in use and the rest hold nothing of meaning. The flag limits the
// message about a full list to one until ClearOccupants resets it.
struct OccupantList {
  OccupantPair pairs[TriggerManager::kOccupantPairs];
  int32_t count = 0;
  bool fullLogged = false;
};
OccupantList g_occupants[TriggerManager::kOccupantLists];

OccupantList* OccupantsOf(int32_t list) {
  return list >= 0 && list < TriggerManager::kOccupantLists ? &g_occupants[list] : nullptr;
}
// Removes the pairs `match` accepts, keeping the others in order.
template <typename Match>
void RemoveOccupantsWhere(OccupantList& l, Match match) {
  // Packs the list in place. kept never passes i, so no unread pair is overwritten: removing B
  // from A, B, C moves C to slot 1 and leaves a count of 2.
  int32_t kept = 0;
  for (int32_t i = 0; i < l.count; ++i)
    if (!match(l.pairs[i])) l.pairs[kept++] = l.pairs[i];
  l.count = kept;
}
}  // namespace

bool TriggerManager::HasOccupant(int32_t list, const Trigger* trigger, int32_t value) {
  const OccupantList* l = OccupantsOf(list);
  if (!l) return false;
  for (int32_t i = 0; i < l->count; ++i)
    if (l->pairs[i].trigger == trigger && l->pairs[i].value == value) return true;
  return false;
}

bool TriggerManager::AddOccupant(int32_t list, const Trigger* trigger, int32_t value) {
  OccupantList* l = OccupantsOf(list);
  if (!l || !trigger) return false;
  // A pair is stored once however often it is added, so one removal is enough. Testing this before
  // the capacity lets a known pair succeed even in a full list.
  if (HasOccupant(list, trigger, value)) return true;
  if (l->count >= kOccupantPairs) {
    if (!l->fullLogged)
      plat::Log("triggers: the occupant list %d is full; an occupant is not kept", list);
    l->fullLogged = true;
    return false;
  }
  l->pairs[l->count++] = {trigger, value};
  return true;
}

void TriggerManager::RemoveOccupant(int32_t list, const Trigger* trigger, int32_t value) {
  if (OccupantList* l = OccupantsOf(list))
    RemoveOccupantsWhere(
        *l, [&](const OccupantPair& p) { return p.trigger == trigger && p.value == value; });
}

void TriggerManager::RemoveOccupantValue(int32_t list, int32_t value) {
  if (OccupantList* l = OccupantsOf(list))
    RemoveOccupantsWhere(*l, [&](const OccupantPair& p) { return p.value == value; });
}

// Covers every list, since a trigger may have occupants in several and its address can be reused
// after it is freed.
void TriggerManager::RemoveTriggerOccupants(const Trigger* trigger) {
  for (OccupantList& l : g_occupants)
    RemoveOccupantsWhere(l, [&](const OccupantPair& p) { return p.trigger == trigger; });
}

int32_t TriggerManager::OccupantCount(int32_t list) {
  const OccupantList* l = OccupantsOf(list);
  return l ? l->count : 0;
}

void TriggerManager::ClearOccupants() {
  for (OccupantList& l : g_occupants) l = OccupantList{};
}

// Works like UnloadTag but selects by iplByte and does not look at the owner. Slot 0 is again
// kept, yet the search for users of a perimeter includes it, as that trigger must not be left with
// a freed one either.
void TriggerManager::UnloadIpl(uint8_t iplByte) {
  CPool* triggers = DATManager::TriggerPool();
  CPool* perimeters = DATManager::PerimeterPool();
  if (!triggers || !perimeters) return;
  for (int32_t i = 1; i < triggers->GetCapacity(); ++i) {
    auto* t = static_cast<Trigger*>(triggers->GetAt(i));
    if (!t || t->iplByte != iplByte) continue;
    DestroyLinkedEntity(t);
    delete t;
  }
  for (int32_t i = 1; i < perimeters->GetCapacity(); ++i) {
    auto* p = static_cast<Perimeter*>(perimeters->GetAt(i));
    if (!p || p->iplByte != iplByte) continue;
    for (int32_t j = 0; j < triggers->GetCapacity(); ++j)
      if (auto* t = static_cast<Trigger*>(triggers->GetAt(j)); t && t->perimeter == p)
        t->perimeter = nullptr;
    delete p;
  }
}

int32_t FindTriggerIndexByHash(HashID key) {
  // Asked for each ambient ped made: the mostly empty pool is walked by its
  // used slots only.
  CPool* pool = DATManager::TriggerPool();
  if (!pool) return -1;
  // Gives the first match in slot order. Unlike the unload loops it starts at slot 0, so a
  // placeholder can be found too.
  for (int32_t i = pool->NextUsedSlot(0); i >= 0; i = pool->NextUsedSlot(i + 1))
    if (static_cast<const Trigger*>(pool->GetAt(i))->nameKey == key) return i;
  return -1;
}

int32_t FindTriggerIndexByName(const char* name) {
  return name ? FindTriggerIndexByHash(ComputeNameHash(name)) : -1;
}

// The slot leads back to the trigger through GetTriggerByIndex, but only while the trigger lives;
// after an unload the slot may be empty or hold another one.
int32_t GetTriggerIndex(const Trigger* trigger) {
  CPool* pool = DATManager::TriggerPool();
  return pool && trigger ? pool->GetIndex(trigger) : -1;
}

// Negative slots are refused here, so the -1 of a failed lookup can be passed straight in and
// gives null.
Trigger* GetTriggerByIndex(int32_t slot) {
  CPool* pool = DATManager::TriggerPool();
  return pool && slot >= 0 ? static_cast<Trigger*>(pool->GetAt(slot)) : nullptr;
}

CEntity* GetTriggerEntity(int32_t slot) {
  Trigger* t = GetTriggerByIndex(slot);
  return t ? t->linkedEntity : nullptr;
}

// Starts at slot 1 to leave out the placeholders. The area must match exactly, and its cheap
// comparison spares the geometry test for triggers elsewhere.
bool IsPointInTriggerOfArea(uint8_t area, const CVector& p) {
  CPool* pool = DATManager::TriggerPool();
  for (int32_t i = 1; pool && i < pool->GetCapacity(); ++i)
    if (auto* t = static_cast<Trigger*>(pool->GetAt(i));
        t && t->areaCode == area && t->IsPointInside(p))
      return true;
  return false;
}
