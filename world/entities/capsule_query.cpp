/*
 * Tests thick segments against the collision models of world entities, for two kinds of query.
 * CapsuleQuery gathers contacts from the models a still capsule touches; SegmentSweepQuery keeps
 * the nearest hit of a sphere moved from start to end. Both constructors work out a bounding
 * sphere, Run walks the sectors around it, and Scan filters an entity before the shape tests.
 * ProcessCapsuleModel runs the sphere, box and triangle tests over one model, and all three finish
 * in CColCapsule::MakeContact.
 */
#include "world/entities/capsule_query.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "world/collision/col_model_queries.h"
#include "world/collision/col_sweep.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"
#include "world/entities/world_collision.h"
#include "world/entities/entity.h"
#include "world/entities/sector_walk.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_indices.h"
#include "world/models/simple_model_info.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"

namespace {

// Takes the sphere around the box that holds both ends grown by r, so it is somewhat loose. Ends
// (0,0,0) and (4,0,0) with r 1 give a 6 by 2 by 2 box, centre (2,0,0) and radius about 3.32, where
// 3 would do.
void BoundSphere(const CVector& a, const CVector& b, float r, CVector& centre, float& radius) {
  const CVector mn(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r);
  const CVector mx(std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r);
  centre = 0.5f * (mn + mx);
  radius = 0.5f * (mx - mn).Magnitude();
}

// Sectors around a bounding sphere, lowest row and column first; each list
// chosen by the flags, in walk order.
template <class F>
void WalkSphereSectors(const CVector& c, float r, uint32_t flags, F&& fn) {
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(r)) return;
  // Clamping one end of each range leaves it empty for a sphere wholly off the map: indexes -3 to
  // -1 become 0 to -1 and the loop does not run.
  const int32_t x0 = std::max(GetSectorIndexUnclamped(c.x - r), 0);
  const int32_t x1 = std::min(GetSectorIndexUnclamped(c.x + r), kSectorsX - 1);
  const int32_t y0 = std::max(GetSectorIndexUnclamped(c.y - r), 0);
  const int32_t y1 = std::min(GetSectorIndexUnclamped(c.y + r), kSectorsY - 1);
  // A fresh stamp for each walk lets Scan pass over an entity met again through another sector or
  // list.
  AdvanceQueryStamp();
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      CSector* s = GetSector(x, y);
      for (const auto& w : kSectorWalkOrder) {
        if (!(flags & w.flag)) continue;
        for (PtrNode* n = s->lists[w.list]; n; n = WalkNextPtrNode(n))
          if (CEntity* e = WalkPtrNodeEntity(n)) fn(e);
      }
    }
}

bool IsDogOrRat(const CEntity* e) {
  // The sign test keeps an entity without a model (-1) from matching a rat index that is itself
  // negative.
  return (MI_Rat_Ped >= 0 && e->modelIndex == MI_Rat_Ped) || svc::Peds().IsDogPed(e);
}

}  // namespace

void CColCapsule::Set(const CVector& a, const CVector& b, float r) {
  start = a;
  end = b;
  centre = 0.5f * (a + b);
  direction = b - a;
  // Normalise returns the old length, so start + direction * length is end again; the tests below
  // rely on a unit direction.
  length = direction.Normalise();
  radius = r;
}

// Depth here is the distance from the axis to the point, not the overlap, and the normal points
// away from the axis. With start (0,0,0), direction +x and length 4, the point (7,4,0) clamps to t
// 4, giving normal (0.6,0.8,0) and depth 5. A point on the axis has depth 0 and a default normal.
void CColCapsule::MakeContact(const CColCapsule& capsule, const CVector& point,
                              CColContact& contact) {
  const float t =
      std::clamp(DotProduct(point - capsule.start, capsule.direction), 0.0f, capsule.length);
  const CVector nearest = capsule.start + capsule.direction * t;
  CVector n = point - nearest;
  const float d = n.Magnitude();
  contact.point = point;
  contact.normal = d > 0.0f ? n * (1.0f / d) : CVector();
  contact.depth = d;
}

// The normal points from b to a, and the point is the middle of the overlap. With a at x 0, ra 1,
// b at x 3 and rb 3, the overlap runs from 0 to 1, so the point is x 0.5 and the depth 1. Spheres
// that just touch count as a hit.
bool ProcessSpherePushOut(const CVector& a, float ra, const CVector& b, float rb,
                          CColContact& contact) {
  const float d = (a - b).Magnitude();
  if (d > ra + rb) return false;
  // Coincident centres give no direction to divide out, so a fixed +x normal is used.
  if (d <= 0.0f) {
    contact.point = a;
    contact.normal = CVector(1.0f, 0.0f, 0.0f);
    contact.depth = ra + rb;
    return true;
  }
  contact.normal = (a - b) * (1.0f / d);
  contact.point = a + contact.normal * ((rb - ra - d) * 0.5f);
  contact.depth = ra + rb - d;
  return true;
}

bool ProcessCapsuleSphere(const CColCapsule& capsule, const CSphere& sphere, CColContact& contact) {
  const float half = capsule.length * 0.5f;
  const float t =
      std::clamp(DotProduct(sphere.centre - capsule.centre, capsule.direction), -half, half);
  const CVector axisPoint = capsule.centre + capsule.direction * t;
  if (!ProcessSpherePushOut(axisPoint, capsule.radius, sphere.centre, sphere.radius, contact))
    return false;
  // Keeps the overlap point but replaces the normal and depth with axis-based ones. The point
  // passed is the contact's own field, so MakeContact must not alter it before its last read.
  CColCapsule::MakeContact(capsule, contact.point, contact);
  return true;
}

// Finds where the squared distance to the box stops falling along the segment. Axes must be unit
// length and size is the full extent. For a 2 by 2 by 2 box at the origin and a segment from
// (-3,2,0) to (3,2,0), x enters the slab at t 1/3, giving (-1,2,0) on the segment and (-1,1,0) on
// the box.
void ClosestPointSegmentBox(const CVector& start, const CVector& end, const CVector& boxCentre,
                            const CVector axes[3], const CVector& size, CVector& segmentPoint,
                            CVector& boxPoint) {
  const CVector rel = start - boxCentre;
  const CVector dir = end - start;
  float p0[3], d[3], h[3], sign[3], bp[3];
  int32_t region[3];
  const float sizes[3] = {size.x, size.y, size.z};
  for (int k = 0; k < 3; ++k) {
    p0[k] = DotProduct(rel, axes[k]);
    d[k] = DotProduct(dir, axes[k]);
    h[k] = sizes[k] * 0.5f;
    sign[k] = 1.0f;
    // Mirroring an axis makes its direction non-negative, so a region can only step from -1 (below
    // the slab) to 0 (inside) to 1 (above).
    if (d[k] < 0.0f) {
      p0[k] = -p0[k];
      d[k] = -d[k];
      sign[k] = -1.0f;
    }
    if (d[k] == 0.0f) {
      region[k] = 0;
      // Past the end of the segment, so an axis without movement never supplies a break.
      bp[k] = 2.0f;
    } else if (p0[k] < -h[k]) {
      region[k] = -1;
      bp[k] = (-h[k] - p0[k]) / d[k];
    } else {
      region[k] = p0[k] > h[k] ? 1 : 0;
      bp[k] = (h[k] - p0[k]) / d[k];
    }
  }
  // Half the slope of the squared distance. Only axes outside their slab add to it, with bp as the
  // time at which the face in question is met.
  auto deriv = [&](float t) {
    float s = 0.0f;
    for (int k = 0; k < 3; ++k)
      if (region[k] != 0) s += d[k] * d[k] * (t - bp[k]);
    return s;
  };
  float t = 0.0f;
  if (deriv(0.0f) < 0.0f) {
    // Three axes with two breaks each make at most six breaks, so eight rounds are enough to reach
    // the end.
    for (int guard = 0; guard < 8; ++guard) {
      float next = 1.0f;
      for (int k = 0; k < 3; ++k)
        if (bp[k] > t && bp[k] < next) next = bp[k];
      const float dt = deriv(t), dn = deriv(next);
      if (dn >= 0.0f) {
        // The slope is linear between breaks, so its zero is interpolated: slopes -3 at t 0 and 1
        // at 0.8 give 0.6.
        t = dn != dt ? t - dt * (next - t) / (dn - dt) : next;
        break;
      }
      if (next >= 1.0f) {
        t = 1.0f;
        break;
      }
      // Several axes can break at the same t, so each is tested. After the step, bp refers to the
      // upper face.
      for (int k = 0; k < 3; ++k)
        if (bp[k] == next && region[k] < 1) {
          ++region[k];
          bp[k] = (h[k] - p0[k]) / d[k];
        }
      t = next;
    }
  }
  t = std::clamp(t, 0.0f, 1.0f);
  segmentPoint = start + dir * t;
  CVector q = boxCentre;
  for (int k = 0; k < 3; ++k) {
    // Clamping gives the nearest box coordinate, and the sign undoes the mirroring.
    const float local = std::clamp(p0[k] + d[k] * t, -h[k], h[k]) * sign[k];
    q += axes[k] * local;
  }
  boxPoint = q;
}

// The matrix rows serve as box axes beside an unscaled size, so the matrix must not scale. The box
// point acts as a sphere of radius 0.
bool ProcessCapsuleBox(const CColCapsule& capsule, const CColBox& box, const CMatrix& matrix,
                       CColContact& contact) {
  const CVector centre = TransformPoint(matrix, 0.5f * (box.min + box.max));
  const CVector axes[3] = {matrix.right, matrix.forward, matrix.up};
  CVector p, q;
  ClosestPointSegmentBox(capsule.start, capsule.end, centre, axes, box.max - box.min, p, q);
  if (!ProcessSpherePushOut(p, capsule.radius, q, 0.0f, contact)) return false;
  CColCapsule::MakeContact(capsule, q, contact);
  return true;
}

bool ProcessCapsuleTriangle(const CColCapsule& capsule, const CVector& a, const CVector& b,
                            const CVector& c, const CapsuleCullBox& cull, CColContact& contact) {
  // The cull box must be in the same space as the triangle and already include the radius.
  if (std::min({a.z, b.z, c.z}) > cull.max.z || std::max({a.z, b.z, c.z}) < cull.min.z ||
      std::min({a.x, b.x, c.x}) > cull.max.x || std::min({a.y, b.y, c.y}) > cull.max.y ||
      std::max({a.x, b.x, c.x}) < cull.min.x || std::max({a.y, b.y, c.y}) < cull.min.y)
    return false;
  CColSegment segment;
  segment.origin = capsule.start;
  segment.direction = capsule.direction * capsule.length;
  CColTriangleFrame frame;
  frame.origin = a;
  frame.edge0 = b - a;
  frame.edge1 = c - a;
  float s = 0.0f, t = 0.0f;
  const float d2 = DistSegmentTriangleSqr(segment, frame, &s, &t);
  if (d2 > capsule.radius * capsule.radius) return false;
  // Weights s and t run along the edges from a: 0.25 and 0.25 give half of a and a quarter each of
  // b and c.
  CColCapsule::MakeContact(capsule, a * (1.0f - s - t) + b * s + c * t, contact);
  return true;
}

int32_t ProcessCapsuleModel(const CColCapsule& capsule, const CEntity* entity,
                            const CColModel& model, const CMatrix& matrix, CColContact* contacts,
                            int32_t capacity) {
  if (!model.data || !contacts || capacity <= 0) return 0;
  const CColData& data = *model.data;
  CSphere query;
  // Half the length plus the radius reaches both caps, with a small margin: length 2 and radius
  // 0.5 give 1.501.
  query.Set(capsule.length * 0.5f + capsule.radius + 0.001f,
            InverseTransformPoint(matrix, capsule.centre));
  if (!SphereOverlapsBox(query, model.boundingMin, model.boundingMax)) return 0;
  int32_t n = 0;
  int32_t sphereCount = data.spheres ? data.numSpheres : 0;
  // Leaves out the last sphere of a class 1 vehicle that has more than five; six leave five to
  // test.
  if (entity && entity->IsVehicle() && svc::Vehicles().VehicleClass(entity) == 1 && sphereCount > 5)
    --sphereCount;
  for (int32_t i = 0; i < sphereCount && n < capacity; ++i) {
    CSphere s;
    s.Set(data.spheres[i].radius, TransformPoint(matrix, data.spheres[i].centre));
    // The test writes straight into the next free slot; n moves only on a hit, so a miss is
    // overwritten.
    CColContact& c = contacts[n];
    if (ProcessCapsuleSphere(capsule, s, c)) {
      c.surfaceB = data.spheres[i].surface;
      ++n;
    }
  }
  for (int32_t i = 0; data.boxes && i < data.numBoxes && n < capacity; ++i) {
    CColContact& c = contacts[n];
    if (ProcessCapsuleBox(capsule, data.boxes[i], matrix, c)) {
      c.surfaceB = data.boxes[i].surface;
      ++n;
    }
  }
  if (data.triangles && data.vertices && data.numTriangles > 0 && n < capacity) {
    // Moving the capsule into model space once saves moving each vertex out. The radius is carried
    // over as it is, which again needs a matrix without scale.
    CColCapsule local;
    local.Set(InverseTransformPoint(matrix, capsule.start),
              InverseTransformPoint(matrix, capsule.end), capsule.radius);
    CapsuleCullBox cull;
    const CVector r(capsule.radius, capsule.radius, capsule.radius);
    cull.min = CVector(std::min(local.start.x, local.end.x), std::min(local.start.y, local.end.y),
                       std::min(local.start.z, local.end.z)) -
               r;
    cull.max = CVector(std::max(local.start.x, local.end.x), std::max(local.start.y, local.end.y),
                       std::max(local.start.z, local.end.z)) +
               r;
    auto test = [&](int32_t t) {
      // The capacity is checked before every write.
      if (n >= capacity || t < 0 || t >= data.numTriangles) return;
      const CColTriangle& tri = data.triangles[t];
      if (tri.a >= data.vertexCount || tri.b >= data.vertexCount || tri.c >= data.vertexCount)
        return;
      CColContact& c = contacts[n];
      if (ProcessCapsuleTriangle(local, data.GetVertex(tri.a), data.GetVertex(tri.b),
                                 data.GetVertex(tri.c), cull, c)) {
        // Only the point and normal go back to world space; depth is a length and stays the same
        // under a rigid matrix.
        c.point = TransformPoint(matrix, c.point);
        c.normal = TransformDirection(matrix, c.normal);
        c.surfaceB = tri.surface;
        ++n;
      }
    };
    if (data.tree) {
      // NextTriangle takes no query handle, so the walk's state is shared: test must not start
      // another tree query.
      for (uint16_t t = CColTree::StartSphereQuery(data.tree, query.centre, query.radius, false);
           t != kColTreeNoTriangle && n < capacity; t = CColTree::NextTriangle())
        test(t);
    } else {
      for (int32_t t = 0; t < data.numTriangles && n < capacity; ++t) test(t);
    }
  }
  return n;
}

CapsuleQuery::CapsuleQuery(const CColCapsule& c, uint32_t f, CColContact* out, int32_t cap)
    : capsule(c), flags(f), contacts(out), capacity(cap) {
  BoundSphere(c.start, c.end, c.radius, sphereCentre, sphereRadius);
}

void CapsuleQuery::Scan(CEntity* e) {
  if (!WalkStampEntity(e) || !e->IsCollidable()) return;
  CColModel* model = e->GetColModel();
  if (!model) return;
  const bool walkable = model->data && model->data->walkable;
  // Flag 0x200 selects walkable models alone; without it they are skipped. A model without data
  // counts as not walkable.
  if (walkable != ((flags & 0x200) != 0)) return;
  if (flags & 0x80) {
    if (CWorld::IsQuerySkippable(e)) return;
    const CBaseModelInfo* info = e->GetModelInfo();
    const bool small = info && (info->kind == kModelInfoPed ||
                                (info->kind == kModelInfoSimple &&
                                 (static_cast<const CSimpleModelInfo*>(info)->flags & 0x200000u)));
    // With an entity list supplied, small entities go there instead of giving contacts, and only
    // if their bounding sphere meets the one at the capsule's end. When the list is full they are
    // dropped.
    if (entities && small) {
      const CVector bc = e->GetPosition() + model->boundingSphere.centre;
      if ((bc - capsule.end).Magnitude() <= model->boundingSphere.radius + capsule.radius &&
          entityCount < entityCapacity)
        entities[entityCount++] = e;
      return;
    }
  }
  // Tested after the list step, so small entities are still gathered once the contacts are full.
  if (found >= capacity) return;
  const int32_t n =
      ProcessCapsuleModel(capsule, e, *model, e->GetMatrix(), contacts + found, capacity - found);
  for (int32_t i = 0; i < n; ++i) contacts[found + i].SetEntity(e);
  found += n;
}

int32_t CapsuleQuery::Run() {
  found = 0;
  WalkSphereSectors(sphereCentre, sphereRadius, flags, [this](CEntity* e) { Scan(e); });
  return found;
}

SegmentSweepQuery::SegmentSweepQuery(const CVector& s, const CVector& e, float r, uint32_t f,
                                     CColContact* c, RejectFn fn, bool invisible, bool pose,
                                     CEntity* out)
    : leaveOut(out),
      start(s),
      end(e),
      radius(r),
      flags(f),
      contact(c),
      ignoreInvisible(invisible),
      pedPose(pose),
      reject(fn) {
  BoundSphere(s, e, r, sphereCentre, sphereRadius);
}

void SegmentSweepQuery::Scan(CEntity* e) {
  if (!WalkStampEntity(e)) return;
  // With pedPose set, an entity flagged kEfAlwaysCollidedWith is let through even when not
  // collidable.
  if (!e->IsCollidable() && !(pedPose && e->GetFlag(kEfAlwaysCollidedWith))) return;
  if ((flags & 0x80) && reject && reject(e)) return;
  // Nothing swept lies farther from start than the length plus the radius, 3.5 for length 3 and
  // radius 0.5, so this cheap test comes before any model work.
  if (!e->IsPointInBoundSphere(start, (end - start).Magnitude() + radius)) return;
  CColModel* model = nullptr;
  if (e->IsPed()) {
    if (leaveOut && svc::Peds().IsRelatedTo(e, leaveOut)) return;
    CColModel* pose = nullptr;
    if (pedPose && !e->GetFlag(kEfOffScreen) && !IsDogOrRat(e) && svc::Peds().PoseColModel(e, pose))
      model = pose;
  }
  // Peds without a posed model, and other entities, use their ordinary one.
  if (!model) model = e->GetColModel();
  if (!model || !contact) return;
  // Results stay local until they win, so a worse hit never touches the caller's contact.
  CColContact local;
  float fraction = FLT_MAX;
  if (!SweepSphereModel(start, end, radius, e->GetMatrix(), *model, local, fraction, flags & ~0x9Fu,
                        15, true))
    return;
  if (ignoreInvisible && local.surfaceB == kSurfaceInvisible) return;
  // On equal fractions the entity met first in the walk stays; the negated form also refuses a
  // NaN.
  if (!(fraction < bestFraction)) return;
  bestFraction = fraction;
  local.SetEntity(e);
  *contact = local;
  hit = 1;
}

// Returns 1 on a hit, else 0, in which case the caller's contact has not been written.
uint32_t SegmentSweepQuery::Run() {
  bestFraction = FLT_MAX;
  hit = 0;
  WalkSphereSectors(sphereCentre, sphereRadius, flags, [this](CEntity* e) { Scan(e); });
  return hit;
}
