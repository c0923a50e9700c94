// Line of sight, first hit, vertical lines and ground heights, swept spheres
// and sphere overlap over the sectors a shape touches.
#include <cfloat>
#include <cmath>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model_pair.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/collision_tests.h"
#include "world/entities/sphere_probe.h"
#include "world/collision/surface_data.h"
#include "world/entities/world_collision.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "services/ped_service.h"
#include "services/action_tree_service.h"

namespace {

// Answers line, ground and sphere queries by walking the entity lists of the sectors a shape
// touches. A query first advances the global query stamp, and StampEntity then turns away entities
// already seen, so one linked into several sectors is tested once. Queries must therefore not be
// nested, since an inner one would move the stamp under the outer one. Line and sweep tests keep
// the smallest hit fraction along the path, starting at 1, while the sphere query stops at its
// first hit. The global ignore and include settings are read during the walk, and the sphere model
// is built on first use and kept until ShutDownQueries.
CColModel* g_sphereModel = nullptr;
CColContact g_sharedContacts[kColMaxContacts];
bool g_sphereTestInProgress = false;

// Both axes are clamped with kSectorsX, so the grid is taken to be square.
int32_t ClampSector(int32_t i) { return i < 0 ? 0 : (i >= kSectorsX ? kSectorsX - 1 : i); }
int32_t SectorOf(float c) { return ClampSector(GetSectorIndexUnclamped(c)); }

bool IsFinite(const CVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Visits the sectors along the segment's ground track, each clamped to the
// grid; `visit(x, y)` returns false to stop the walk. False when stopped.
template <class F>
bool WalkSegmentSectors(const CVector& s, const CVector& e, F&& visit) {
  // The walk goes column by column from start to end, visiting in each column the rows the segment
  // crosses there.
  const int32_t sx = SectorOf(s.x), sy = SectorOf(s.y), ex = SectorOf(e.x), ey = SectorOf(e.y);
  // Visits rows in either direction with both ends included. The end test follows the visit, so
  // equal ends still give one visit.
  auto rows = [&](int32_t col, int32_t from, int32_t to) {
    const int32_t step = to >= from ? 1 : -1;
    for (int32_t r = from;; r += step) {
      if (!visit(col, r)) return false;
      if (r == to) return true;
    }
  };
  // A segment within one column is handled first, which keeps the slope below from dividing by
  // zero: different columns imply different x values.
  if (sx == ex) return rows(sx, sy, ey);
  if (sy == ey) {
    const int32_t step = ex >= sx ? 1 : -1;
    for (int32_t c = sx;; c += step) {
      if (!visit(c, sy)) return false;
      if (c == ex) return true;
    }
  }
  const float m = (e.y - s.y) / (e.x - s.x);
  int32_t row = sy;
  const int32_t step = s.x < e.x ? 1 : -1;
  for (int32_t col = sx; col != ex; col += step) {
    // The x at which the segment leaves this column: column 18 spans 0 to one sector size, so the
    // edge is the upper bound when moving right and the lower one when moving left. The row at
    // that crossing ends this column and starts the next, so the track has no gaps.
    const float edge = s.x < e.x ? (col - 17) * kSectorSize : (col - 18) * kSectorSize;
    const int32_t r1 = SectorOf(s.y + m * (edge - s.x));
    if (!rows(col, row, r1)) return false;
    row = r1;
  }
  return rows(ex, row, ey);
}

template <class F>
void ForEachInList(PtrNode* head, F&& fn) {
  // The next node is read after the callback returns, so a callback must not free the node it was
  // called for. Returning false ends this list only.
  for (PtrNode* n = head; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    if (e && !fn(e)) return;
  }
}

bool IsExcludedModel(const CEntity* e) {
  // The second bound is the size of the exclusion array, so a larger count cannot read past it.
  for (int32_t i = 0; i < CWorld::ms_excludedModelCount && i < 7; ++i)
    if (CWorld::ms_excludedModels[i] == e->modelIndex) return true;
  return false;
}

bool IsDeadPed(const CEntity* e) { return svc::Peds().IsPedDead(e); }
bool IsDogOrRat(const CEntity* e) {
  return (MI_Rat_Ped >= 0 && e->modelIndex == MI_Rat_Ped) || svc::Peds().IsDogPed(e);
}

// Prefers the posed model from the ped service and falls back to the entity's own, which may be
// null; callers check for that.
CColModel* PoseModelOf(CEntity* ped) {
  CColModel* m = nullptr;
  if (svc::Peds().PoseColModel(ped, m) && m) return m;
  return ped->GetColModel();
}

void SetContactEntity(CColContact& contact, CEntity* entity) { contact.SetEntity(entity); }

}  // namespace

bool CWorld::IsLineOfSightClear(const CVector& start, const CVector& end, uint32_t flags) {
  // Sector indices come from the ends: anything not finite is refused as
  // blocked, ends beyond the grid are walked clamped to it.
  if (!IsFinite(start) || !IsFinite(end)) {
    plat::Log("IsLineOfSightClear: refused a line with an end that is not finite");
    return false;
  }
  AdvanceQueryStamp();
  const CColLine line(start, end);
  // Bit 0x100 is kept from the model tests, here and in the other queries that pass these flags
  // on.
  const uint32_t testFlags = flags & ~0x100u;
  // With this flag the player is tested before the walk, outside the sector lists and their
  // filters. The player is not stamped here and can be tested again as a member of the ped list.
  if (flags & 0x20) {
    if (CEntity* player = FindPlayerPed()) {
      if (CColModel* m = player->GetColModel();
          m && TestLineOfSightModel(line, player->GetMatrix(), *m, testFlags, false))
        return false;
    }
  }
  return WalkSegmentSectors(start, end, [&](int32_t x, int32_t y) {
    CSector* sector = GetSector(x, y);
    for (const auto& w : kSectorWalkOrder) {
      if (!(flags & w.flag)) continue;
      bool blocked = false;
      // The callback returns true to move on to the next entity. Its false leaves only the list,
      // so `blocked` carries the result out to end the sector walk as well.
      ForEachInList(sector->lists[w.list], [&](CEntity* e) {
        if (!e->IsCollidable() || e == ms_ignoredEntity) return true;
        if (ms_skipProjectiles && e->GetFlag(kEfProjectile)) return true;
        if (w.list == kSectorListObjects && (flags & 0x80) && IsQuerySkippable(e)) return true;
        if (!StampEntity(e)) return true;
        CColModel* m = e->GetColModel();
        if (m && TestLineOfSightModel(line, e->GetMatrix(), *m, testFlags, false)) {
          blocked = true;
          return false;
        }
        return true;
      });
      if (blocked) return false;
    }
    return true;
  });
}

// Finds the nearest hit, not the first one met: the walk covers every sector on the track even
// after a hit. Unlike IsLineOfSightClear, ends outside the world bounds are refused rather than
// clamped, and a refusal returns false with a null entity.
bool CWorld::FindFirstLineHit(const CVector& start, const CVector& end, CColContact& contact,
                              CEntity*& entity, uint32_t flags, bool posePeds, uint8_t testOption) {
  AdvanceQueryStamp();
  entity = nullptr;
  if (!IsInWorldBounds(start.x, start.y) || !IsInWorldBounds(end.x, end.y) || !IsFinite(start) ||
      !IsFinite(end))
    return false;
  // The option is global for the length of the walk and is set to 0 afterwards, not to its earlier
  // value, so a caller that needs that value must save it.
  ms_collisionTestOption = testOption;
  const CColLine line(start, end);
  const uint32_t testFlags = flags & ~0x100u;
  // A fraction of the line's length. After a hit at 0.4 one at 0.6 is rejected, and a hit exactly
  // at the end, at 1, does not count.
  float best = 1.0f;
  const uint8_t inc1 = ms_includePeds1, inc2 = ms_includePeds2;
  WalkSegmentSectors(start, end, [&](int32_t x, int32_t y) {
    CSector* sector = GetSector(x, y);
    for (const auto& w : kSectorWalkOrder) {
      if (!(flags & w.flag)) continue;
      const bool peds = w.list == kSectorListPeds;
      const bool i1 = peds && inc1, i2 = peds && inc2;
      ForEachInList(sector->lists[w.list], [&](CEntity* e) {
        if (e->scanStamp == GetQueryStamp() || e == ms_ignoredEntity || IsExcludedModel(e))
          return true;
        const bool collidable = e->IsCollidable();
        // Entities without collision pass only in the ped lists, and only when one of the two ped
        // settings is on; the checks below then decide which of them stay.
        if (!collidable && !(peds && (i1 || i2))) return true;
        StampEntity(e);
        if (ms_skipProjectiles && e->GetFlag(kEfProjectile)) return true;
        if ((flags & 0x80) && IsQuerySkippable(e)) return true;
        CColModel* model = nullptr;
        if (e->IsPed()) {
          if (!collidable) {
            // The first setting admits dead peds and the second peds whose ridden vehicle class is
            // 1. A ped without collision that meets neither is dropped.
            const bool dead = i1 && IsDeadPed(e);
            const bool onBike = i2 && svc::Peds().RiddenVehicleClass(e) == 1;
            if (!dead && !onBike) return true;
          }
          // The posed model is used only when the caller asks for it, and never for dogs, rats or
          // peds the service says use their own.
          const bool own = !posePeds || svc::Peds().UsesOwnColModel(e) || IsDogOrRat(e);
          model = own ? e->GetColModel() : PoseModelOf(e);
        } else {
          if (!collidable) return true;
          model = e->GetColModel();
        }
        if (!model) return true;
        // Seeded with the best fraction so far and overwritten by the model test; only a strictly
        // smaller result replaces the winner.
        float fraction = best;
        if (ProcessLineOfSightModel(line, e->GetMatrix(), *model, contact, fraction, testFlags,
                                    testOption != 0) &&
            fraction < best) {
          best = fraction;
          contact.depth = fraction;
          entity = e;
        }
        return true;
      });
    }
    return true;
  });
  ms_collisionTestOption = 0;
  return best < 1.0f;
}

// A vertical line stays over one sector, so no walk is needed. On a hit contact.depth holds the
// fraction travelled: from z 10 down to -90, ground at 0 gives 0.1. The ignored entity and the
// excluded models are not consulted here.
bool CWorld::TestVerticalLine(const CVector& point, float bottomZ, CColContact& contact,
                              CEntity*& entity, uint32_t flags, CColTriangleHit* triangleHit) {
  AdvanceQueryStamp();
  entity = nullptr;
  if (!IsFinite(point) || !std::isfinite(bottomZ)) return false;
  CSector* sector = GetSector(SectorOf(point.x), SectorOf(point.y));
  const CColLine line(point, CVector(point.x, point.y, bottomZ));
  float best = 1.0f;
  for (const auto& w : kSectorWalkOrder) {
    if (!(flags & w.flag)) continue;
    ForEachInList(sector->lists[w.list], [&](CEntity* e) {
      if (!e->IsCollidable() || !StampEntity(e)) return true;
      CColModel* m = e->GetColModel();
      if (!m) return true;
      float fraction = best;
      if (ProcessLineOfSightModelWithTriangle(line, e->GetMatrix(), *m, contact, fraction,
                                              flags & ~0x100u, 15, triangleHit) &&
          fraction < best) {
        best = fraction;
        contact.depth = fraction;
        entity = e;
        SetContactEntity(contact, e);
      }
      return true;
    });
  }
  return best < 1.0f;
}

bool CWorld::TestVerticalLineWithSlope(const CVector& point, float bottomZ, CColContact& contact,
                                       CEntity*& entity, uint32_t flags,
                                       CColTriangleHit* triangleHit) {
  if (!TestVerticalLine(point, bottomZ, contact, entity, flags, triangleHit)) return false;
  // Raises the contact on slopes: a flat surface with normal z 1 adds nothing, while 0.8 adds
  // 0.086. GetPedGroundHeight uses the same formula.
  contact.point.z += (1.0f - contact.normal.z) * 0.43f;
  return true;
}

bool WorldProbeGround(const CVector& from, float toZ) {
  CColContact contact;
  CEntity* e = nullptr;
  const bool hit = CWorld::TestVerticalLine(from, toZ, contact, e, kWorldListBuildings, nullptr);
  return hit;
}

// Searches from z 100 down to -100, so the highest surface in that span wins. A miss returns 20,
// which a caller cannot tell from real ground at that height.
float CWorld::GetGroundHeight(float x, float y, uint32_t flags) {
  CColContact contact;
  CEntity* e = nullptr;
  const bool hit = TestVerticalLine(CVector(x, y, 100.0f), -100.0f, contact, e, flags, nullptr);
  return hit ? contact.point.z : 20.0f;
}

// Searches the 100 units below z. A miss returns 0, so `found` is what tells it from ground at
// height 0; the pointer may be null.
float CWorld::GetGroundHeightBelow(float x, float y, float z, bool* found, uint32_t flags) {
  CColContact contact;
  CEntity* e = nullptr;
  const bool hit = TestVerticalLine(CVector(x, y, z), z - 100.0f, contact, e, flags, nullptr);
  if (found) *found = hit;
  return hit ? contact.point.z : 0.0f;
}

float CWorld::GetPedGroundHeight(float x, float y, float z, bool* found, uint32_t flags) {
  CColContact contact;
  CEntity* e = nullptr;
  const bool hit = TestVerticalLine(CVector(x, y, z), z - 100.0f, contact, e, flags, nullptr);
  if (found) *found = hit;
  return hit ? contact.point.z + (1.0f - contact.normal.z) * 0.43f : 0.0f;
}

// On a miss contact.depth stays at FLT_MAX and entity is null; on a hit depth is the fraction of
// the sweep covered before contact.
bool CWorld::TestSweptSphere(const CVector& start, const CVector& end, float radius,
                             CColContact& contact, CEntity*& entity, uint32_t flags,
                             uint32_t testFlags, uint8_t testOption) {
  contact.depth = FLT_MAX;
  entity = nullptr;
  if (!IsFinite(start) || !IsFinite(end)) return false;
  // Only the sector under the start is searched.
  CSector* sector = GetSector(SectorOf(start.x), SectorOf(start.y));
  float best = 1.0f;
  AdvanceQueryStamp();
  // The radius of a sphere around the start that contains the whole sweep: a move of 5 with radius
  // 0.5 gives 5.5. Entities whose bound sphere it misses are skipped before the costly model test.
  const float reach = (end - start).Magnitude() + radius;
  for (const auto& w : kSectorWalkOrder) {
    if (!(flags & w.flag)) continue;
    ForEachInList(sector->lists[w.list], [&](CEntity* e) {
      if (e == ms_ignoredEntity) return true;
      // This tests the query's flags, not the list being walked, so once objects are asked for the
      // projectile and prop filters apply to entities from the other lists too.
      if (flags & kWorldListObjects) {
        if (ms_skipProjectiles && e->GetFlag(kEfProjectile)) return true;
        if (e->IsPropAnim() &&
            (ms_skipAllPropAnims ||
             (ms_skipNonSolidPropAnims && svc::ActionTrees().PropLetsSweepsThrough(e))))
          return true;
      }
      // Dead peds do not stop a sweep unless the first ped setting is on.
      if ((flags & kWorldListPeds) && e->IsPed() && IsDeadPed(e) && !ms_includePeds1) return true;
      if (!e->IsCollidable() || !StampEntity(e)) return true;
      if (!e->IsPointInBoundSphere(start, reach)) return true;
      CColModel* m = e->GetColModel();
      if (!m) return true;
      float fraction = best;
      // The test flags choose the model's parts; the option asks for the
      // sweep's own contact normal on triangles.
      if (SweepSphereModel(start, end, radius, e->GetMatrix(), *m, contact, fraction,
                           flags & ~0x100u, testFlags, testOption != 0) &&
          fraction < best) {
        best = fraction;
        entity = e;
      }
      return true;
    });
  }
  if (best < 1.0f) contact.depth = best;
  return best < 1.0f;
}

// Returns the first overlap in sector and list order, which is not necessarily the nearest, or
// null if there is none or the input is not finite.
CEntity* CWorld::FindFirstSphereHit(const CVector& centre, float radius, CEntity* excluded,
                                    uint32_t flags) {
  if (!IsFinite(centre) || !std::isfinite(radius)) return nullptr;
  SectorRange range;
  if (!GetSectorRange(
          CRect(centre.x - radius, centre.y + radius, centre.x + radius, centre.y - radius), range))
    return nullptr;
  AdvanceQueryStamp();
  if (!g_sphereModel) {
    g_sphereModel = new CColModel;
    if (!g_sphereModel) return nullptr;
    g_sphereModel->data = new CColData;
    g_sphereModel->data->spheres = static_cast<CColSphere*>(MemAllocate(sizeof(CColSphere)));
    // MemAllocate returns raw memory, so the sphere is constructed in place before use.
    new (g_sphereModel->data->spheres) CColSphere;
    g_sphereModel->data->numSpheres = 1;
    g_sphereModel->hasParts = 1;
  }
  // The model is shared between calls, so its bounds and its one sphere are resized each time.
  // They stay centred on the model's origin, and the matrix below carries the position.
  g_sphereModel->boundingSphere.Set(radius, CVector());
  g_sphereModel->SetBoundingBox(CVector(-radius, -radius, -radius),
                                CVector(radius, radius, radius));
  g_sphereModel->data->spheres[0].Set(radius, CVector());
  CMatrix m;
  m.SetIdentity();
  m.position = centre;
  g_sphereTestInProgress = true;
  CEntity* hit = nullptr;
  for (int32_t y = range.y0; y <= range.y1 && !hit; ++y) {
    for (int32_t x = range.x0; x <= range.x1 && !hit; ++x) {
      CSector* sector = GetSector(x, y);
      for (const auto& w : kSectorWalkOrder) {
        if (!(flags & w.flag) || hit) continue;
        ForEachInList(sector->lists[w.list], [&](CEntity* e) {
          if (w.list == kSectorListObjects && (flags & 0x80) && IsQuerySkippable(e)) return true;
          if (e == excluded || !e->IsCollidable() || !StampEntity(e)) return true;
          if (!e->IsPointInBoundSphere(centre, radius)) return true;
          CColModel* em = e->GetColModel();
          if (!em) return true;
          int32_t count = 0;
          // Only the number of contacts matters here; the shared array is scratch space for the
          // pair test.
          if (ProcessColModels(m, *g_sphereModel, e->GetMatrix(), *em, g_sharedContacts,
                               kColMaxContacts, nullptr, nullptr, count) > 0) {
            hit = e;
            return false;
          }
          // An automobile also counts as hit without a contact when the sphere comes within its
          // box's x extent of the bound centre: radius 1 and extent 0.9 accept a distance of 1.8
          // but not 2.
          if (e->IsAutomobile()) {
            CVector c;
            e->ComputeBoundCentre(c);
            if (radius + em->boundingMax.x > (c - centre).Magnitude()) {
              hit = e;
              return false;
            }
          }
          return true;
        });
      }
    }
  }
  g_sphereTestInProgress = false;
  return hit;
}

void CWorld::PedSphereTest(CEntity* entity, const CMatrix& entityMatrix, const CMatrix& target) {
  (void)entityMatrix;
  // Covers the way from the entity's position to the target plus its own bound radius, so the
  // sectors around the target include those it passes through.
  const float radius =
      (target.position - entity->GetPosition()).Magnitude() + entity->GetBoundRadius();
  SectorRange range;
  const CVector& c = target.position;
  if (!GetSectorRange(CRect(c.x - radius, c.y + radius, c.x + radius, c.y - radius), range)) return;
  AdvanceQueryStamp();
  for (int32_t y = range.y0; y <= range.y1; ++y)
    for (int32_t x = range.x0; x <= range.x1; ++x) {
      CSector* sector = GetSector(x, y);
      ForEachInList(sector->lists[kSectorListPeds], [&](CEntity* e) {
        if (!e->IsCollidable() || !StampEntity(e)) return true;
        svc::Peds().TestSphereAgainstPed(e, entity, target);
        return true;
      });
      ForEachInList(sector->lists[kSectorListVehicles], [&](CEntity* e) {
        StampEntity(e);
        return true;
      });
    }
}

// Clearing the pointer lets FindFirstSphereHit build a new model later, and a second call does
// nothing.
void CWorld::ShutDownQueries() {
  delete g_sphereModel;
  g_sphereModel = nullptr;
}

// Must run while the pools are still up if the shared models are to be freed; the surface data is
// released in both cases.
void ResetWorldCollisionState() {
  // The shared models live in the collision-model pool: once the pools are
  // gone they are forgotten, never freed into a pool that no longer exists.
  if (CPools::IsInitialised()) {
    CWorld::ShutDownQueries();
    ReleaseSphereProbeModel();
  } else {
    g_sphereModel = nullptr;
    ForgetSphereProbeModel();
  }
  SurfaceDataMgr::Release();
}
