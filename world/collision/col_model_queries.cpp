/*
 * Answers line and moving-sphere queries against one placed model by carrying the query into the
 * model's space, so its spheres, boxes and triangles stay as stored. The line queries first test
 * the model's box, then the spheres and boxes, then the triangles through walk helpers that hide
 * whether a tree, its boxes or neither is present. One running best fraction links these passes: a
 * hit lowers it, and that in turn shortens the rest of the walk. Contacts are gathered in model
 * space and turned to world space once, after the last pass; the sphere sweep instead converts
 * each contact as it accepts it.
 */
#include "world/collision/col_model_queries.h"

#include <cfloat>
#include <type_traits>

#include "world/collision/col_sweep.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"

namespace {

// Splits models into two groups: one with walkable data is tested only when kColWalkableOnly is
// set, one without only when it is clear. It reads model.data unchecked, so callers test that
// pointer first.
bool WalkableStateMatches(const CColModel& model, uint32_t flags) {
  const bool walkable = model.data->walkable != nullptr;
  return walkable == ((flags & kColWalkableOnly) != 0);
}

// Both ends go through the same rigid transform, so a fraction along the model-space line is also
// the fraction along the world line.
CColLine ToModelSpace(const CColLine& line, const CMatrix& inverse) {
  return CColLine(TransformPoint(inverse, line.start), TransformPoint(inverse, line.end));
}

// Calls visit(index, lineMax) for the triangles near the line, through the
// tree when the model has one; stops when visit returns true. visit may lower
// lineMax to its nearest hit, and the tree then passes over farther boxes.
// kVertical: the line's ends share x and y (its walk may read the tree's
// grid; kept apart so the other walks compile as they did without it).
template <bool kVertical = false, typename Visit>
bool ForTrianglesOnLine(const CColData& data, const CColLine& line, Visit visit) {
  // A model without triangles counts as no hit, and the tree is not touched.
  if (data.numTriangles <= 0 || !data.triangles) return false;
  if (data.tree && data.tree->boxes) {
    // An index from the tree beyond the triangle count is passed over with false, so the walk
    // carries on with the next candidate.
    const auto near = [&](uint16_t i, float& lineMax) {
      return i < data.numTriangles && visit(static_cast<int32_t>(i), lineMax);
    };
    // The choice is made at compile time, so a caller passing kVertical must already have checked
    // the line with IsVertical.
    if constexpr (kVertical)
      return WalkVerticalLineBoxes(*data.tree, line, near);
    else
      return WalkLineBoxes(*data.tree, line, near);
  }
  // 1 is the far end of the line: nothing is cut off until visit lowers it.
  float lineMax = 1.0f;
  if (data.tree) {
    // The query's state lives inside CColTree between these static calls, not in a local object,
    // so visit must not start another tree query while this one runs.
    for (uint16_t i = CColTree::StartLineQuery(data.tree, line); i != kColTreeNoTriangle;
         i = CColTree::NextTriangle()) {
      if (i >= data.numTriangles) continue;
      const bool stop = visit(static_cast<int32_t>(i), lineMax);
      // Hands the lowered limit to the running query before the next triangle is fetched, and
      // before a stop is acted on.
      CColTree::ClipLineQuery(lineMax);
      if (stop) {
        // Leaving before NextTriangle has run out means the query has to be closed by hand.
        CColTree::EndQuery();
        return true;
      }
    }
    return false;
  }
  // Without a tree every triangle is offered in index order, and lineMax culls nothing here.
  for (int32_t i = 0; i < data.numTriangles; ++i)
    if (visit(i, lineMax)) return true;
  return false;
}

// ForTrianglesOnLine calling visitRun(first, count, lineMax) for runs of
// consecutive triangles instead (count 1 to 15), in the same order.
template <typename VisitRun>
bool ForTriangleRunsOnLine(const CColData& data, const CColLine& line, VisitRun visitRun) {
  if (data.numTriangles <= 0 || !data.triangles) return false;
  if (data.tree && data.tree->boxes) {
    return WalkLineBoxRuns(*data.tree, line, [&](uint16_t first, uint8_t run, float& lineMax) {
      // The first index is checked before the subtraction below, so room is at least 1 and
      // visitRun does not get an empty run.
      if (first >= data.numTriangles) return false;
      // Cuts a run at the end of the triangle array: with 10 triangles, a run of 4 from index 8
      // becomes a run of 2.
      const int32_t room = data.numTriangles - first;
      return visitRun(static_cast<int32_t>(first), run < room ? run : room, lineMax);
    });
  }
  // A tree without boxes yields single indices, so each one becomes a run of length 1.
  if (data.tree) {
    return ForTrianglesOnLine(data, line,
                              [&](int32_t i, float& lineMax) { return visitRun(i, 1, lineMax); });
  }
  float lineMax = 1.0f;
  // With no tree the array is cut into fours to fill one batch of cuts: 10 triangles give runs of
  // 4, 4 and 2.
  for (int32_t i = 0; i < data.numTriangles; i += 4) {
    const int32_t room = data.numTriangles - i;
    if (visitRun(i, room < 4 ? room : 4, lineMax)) return true;
  }
  return false;
}

// Whether the line walk may meet triangles out of index order (nearer half
// first): the keeper of the nearest hit then lets an equal hit with a lower
// index win, which is the answer of the walk in index order.
bool WalkMayReorder(const CColData& data, const CColLine& line) {
  // A vertical line is left out because its walk keeps index order, as do trees without boxes and
  // models without a tree. All three conditions on the tree must hold before the tie test is worth
  // paying for.
  return data.tree && data.tree->boxes && data.tree->leavesInWalkOrder &&
         (line.start.x != line.end.x || line.start.y != line.end.y);
}

// A line straight up or down: its triangles take the cheaper vertical tests.
bool IsVertical(const CColLine& line) {
  // The comparison is exact. A line that a rotation leaves slightly off vertical takes the general
  // tests, and a line of zero length counts as vertical.
  return line.start.x == line.end.x && line.start.y == line.end.y;
}

// The model's box test, the vertical form where it applies.
bool LineMeetsBox(const CColLine& line, const CVector& min, const CVector& max) {
  return IsVertical(line) ? VerticalLineIntersectsBox(line, min, max)
                          : LineIntersectsBox(line, min, max);
}

// A vertical line's per-triangle step is inlined into the walk, as a call
// per candidate costs about as much as its test there. (The other lines'
// steps are left to the compiler: inlined, their walks measured slower.)
#define COL_INLINE __attribute__((always_inline))

// The nearest hit so far bounds the rest of the walk.
void Clip(float& lineMax, float best) {
  // Only ever lowers the limit, so a later call with a larger value cannot reopen boxes already
  // ruled out.
  if (best < lineMax) lineMax = best;
}

// Offers candidates only: with no tree that is every triangle, whatever its distance, so visit has
// to do the exact test itself. Unlike the line walks it cannot be stopped early.
template <typename Visit>
void ForTrianglesNearSphere(const CColData& data, const CVector& centre, float radius,
                            Visit visit) {
  if (data.numTriangles <= 0 || !data.triangles) return;
  if (data.tree) {
    for (uint16_t i = CColTree::StartSphereQuery(data.tree, centre, radius, false);
         i != kColTreeNoTriangle; i = CColTree::NextTriangle())
      if (i < data.numTriangles) visit(static_cast<int32_t>(i));
    return;
  }
  for (int32_t i = 0; i < data.numTriangles; ++i) visit(i);
}

// Moves the point as a position and the normal as a direction, without translation. It must run
// exactly once per contact, as a second call would apply the matrix again; the other fields are
// left alone.
void ContactToWorld(CColContact& contact, const CMatrix& matrix) {
  contact.point = TransformPoint(matrix, contact.point);
  contact.normal = TransformDirection(matrix, contact.normal);
}

// The first cuts of `n` (at most four) triangles of a run from `at`: from
// the lanes made at load when the tree has them, else from the vertices.
inline void CutRunTriangles(const CColLine& line, const CColData& data,
                            const CLineTriangleLane* lanes, int32_t at, int32_t n,
                            CLineTriangleCuts& cuts) {
  // Lanes are indexed like the triangles, so the same offset serves both sources and bit k of the
  // cuts stands for triangle at + k either way.
  if (lanes)
    CutLineTriangleLanes(line, lanes + at, n, cuts);
  else
    CutLineTriangles(line, data.vertices, data.triangles + at, n, cuts);
}

}  // namespace

// The see-through flag skips everything the shoot-through flag does, and glass besides. So glass
// is kept under kColIgnoreShootThrough alone but skipped under kColIgnoreSeeThrough, while
// ignoreInvisible drops the invisible surface whatever the flags say.
bool IsSurfaceFiltered(uint8_t surface, uint32_t flags, bool ignoreInvisible) {
  if (ignoreInvisible && surface == kSurfaceInvisible) return true;
  const bool shootThrough = surface == kSurfaceTransparentCloth ||
                            surface == kSurfaceScaffoldPole || surface == kSurfaceMetalChainFence ||
                            surface == kSurfaceTransparentStone || surface == kSurfaceInvisible;
  if ((flags & kColIgnoreSeeThrough) && (shootThrough || surface == kSurfaceGlass)) return true;
  if ((flags & kColIgnoreShootThrough) && shootThrough) return true;
  return false;
}

// Answers only whether something blocks the line, so it returns at the first hit in any part and
// does not look for the nearest. The passes run from the simple shapes to the triangles.
bool TestLineOfSightModel(const CColLine& worldLine, const CMatrix& matrix, const CColModel& model,
                          uint32_t flags, bool ignoreInvisible) {
  if (!model.data || !WalkableStateMatches(model, flags)) return false;
  CMatrix inverse;
  // This inverse suits a matrix of rotation and translation only; a scaled matrix would put the
  // line in the wrong place.
  InvertOrthonormal(matrix, inverse);
  const CColLine line = ToModelSpace(worldLine, inverse);
  if (!LineMeetsBox(line, model.boundingMin, model.boundingMax)) return false;
  const CColData& data = *model.data;
  // A walkable-only query goes straight to the triangles and leaves the spheres and boxes out.
  if (!(flags & kColWalkableOnly)) {
    for (int32_t i = 0; i < data.numSpheres; ++i)
      if (!IsSurfaceFiltered(data.spheres[i].surface, flags, ignoreInvisible) &&
          LineIntersectsSphere(line, data.spheres[i]))
        return true;
    for (int32_t i = 0; i < data.numBoxes; ++i)
      if (!IsSurfaceFiltered(data.boxes[i].surface, flags, ignoreInvisible) &&
          LineIntersectsBox(line, data.boxes[i].min, data.boxes[i].max))
        return true;
  }
  if (IsVertical(line)) {
    return ForTrianglesOnLine<true>(data, line, [&](int32_t i, float&) {
      return !IsSurfaceFiltered(data.triangles[i].surface, flags, ignoreInvisible) &&
             VerticalLineIntersectsTriangle(line, data.vertices, data.triangles[i]);
    });
  }
  // Null lanes make CutRunTriangles work from the vertices instead.
  const CLineTriangleLane* lanes = data.tree ? data.tree->lanes : nullptr;
  return ForTriangleRunsOnLine(data, line, [&](int32_t first, int32_t count, float&) {
    // One CLineTriangleCuts holds at most four triangles, while a run may have up to 15: a run of
    // 6 is cut as 4 and then 2.
    for (int32_t k = 0; k < count; k += 4) {
      CLineTriangleCuts cuts;
      const int32_t n = count - k < 4 ? count - k : 4;
      CutRunTriangles(line, data, lanes, first + k, n, cuts);
      // Keeps one bit for each triangle not yet ruled out and clears the lowest each turn. With n
      // = 3 the mask is 111; if miss is 010, left is 101 and triangles first + k and first + k + 2
      // go on.
      for (uint32_t left = ~cuts.miss & ((1u << n) - 1u); left != 0; left &= left - 1) {
        const int32_t i = first + k + __builtin_ctz(left);
        // The nearest-hit query passes its best fraction here. 2.0 lies beyond the line's end at
        // 1, so no earlier hit limits this test.
        if (PassesLineTriangleCuts(cuts, __builtin_ctz(left), 2.0f) &&
            !IsSurfaceFiltered(data.triangles[i].surface, flags, ignoreInvisible) &&
            LineIntersectsTrianglePastCuts(line, data.vertices, data.triangles[i]))
          return true;
      }
    }
    return false;
  });
}

// On entry fraction is the nearest hit so far on the world line, 1 for none; it is lowered only
// when this model has a nearer one. Calling it over several models with the same contact and
// fraction therefore leaves the nearest of them all.
bool ProcessLineOfSightModel(const CColLine& worldLine, const CMatrix& matrix,
                             const CColModel& model, CColContact& contact, float& fraction,
                             uint32_t flags, bool ignoreInvisible) {
  if (!model.data || !WalkableStateMatches(model, flags)) return false;
  CMatrix inverse;
  InvertOrthonormal(matrix, inverse);
  CColLine line = ToModelSpace(worldLine, inverse);
  // Cuts the line at the hit already held, so the box test can reject models that lie behind it.
  // From here on, best is a fraction of this shorter line.
  if (fraction < 1.0f) line.end = line.start + (line.end - line.start) * fraction;
  if (!LineMeetsBox(line, model.boundingMin, model.boundingMax)) return false;
  const CColData& data = *model.data;
  float best = 1.0f;
  if (!(flags & kColWalkableOnly)) {
    for (int32_t i = 0; i < data.numSpheres; ++i)
      if (!IsSurfaceFiltered(data.spheres[i].surface, flags, ignoreInvisible))
        ProcessLineSphere(line, data.spheres[i], contact, best);
    for (int32_t i = 0; i < data.numBoxes; ++i)
      if (!IsSurfaceFiltered(data.boxes[i].surface, flags, ignoreInvisible))
        ProcessLineBox(line, data.boxes[i], contact, best);
  }
  // Stays -1 while the held hit came from a sphere or box. As -1 is below every index, the tie
  // rule then cannot hand an equal hit to a triangle.
  int32_t bestTriangle = -1;
  if (IsVertical(line)) {  // walked in index order
    ForTrianglesOnLine<true>(data, line, [&](int32_t i, float& lineMax) COL_INLINE {
      if (!IsSurfaceFiltered(data.triangles[i].surface, flags, ignoreInvisible) &&
          ProcessVerticalLineTriangle(line, data.vertices, data.triangles[i], contact, best)) {
        bestTriangle = i;
        Clip(lineMax, best);
      }
      return false;
    });
  } else {
    // The walk in index order never needs the tie test, so it goes without.
    // A run's first cuts are made four triangles at a time; those left take
    // the exact test in order, so each meets the hit held when it comes.
    const CLineTriangleLane* lanes = data.tree ? data.tree->lanes : nullptr;
    // The argument is a true or false type, so the tie condition is fixed at compile time and the
    // scan without ties does not carry it.
    const auto scan = [&](auto ties) {
      ForTriangleRunsOnLine(data, line, [&](int32_t first, int32_t count, float& lineMax) {
        for (int32_t k = 0; k < count; k += 4) {
          CLineTriangleCuts cuts;
          const int32_t n = count - k < 4 ? count - k : 4;
          CutRunTriangles(line, data, lanes, first + k, n, cuts);
          for (uint32_t left = ~cuts.miss & ((1u << n) - 1u); left != 0; left &= left - 1) {
            const int32_t j = __builtin_ctz(left);
            const int32_t i = first + k + j;
            // The cuts were made for the whole batch, but best may have fallen since, so it is
            // read afresh for each triangle. On ties the lower index wins: if triangle 9 holds 0.4
            // and triangle 5 also gives 0.4, triangle 5 takes over.
            if (PassesLineTriangleCuts(cuts, j, best) &&
                !IsSurfaceFiltered(data.triangles[i].surface, flags, ignoreInvisible) &&
                ProcessLineTrianglePastCuts(line, data.vertices, data.triangles[i], contact, best,
                                            ties && bestTriangle > i)) {
              bestTriangle = i;
              Clip(lineMax, best);
            }
          }
        }
        // Returning false keeps the walk going, since a later triangle may still be nearer.
        return false;
      });
    };
    if (WalkMayReorder(data, line))
      scan(std::true_type{});
    else
      scan(std::false_type{});
  }
  // The comparison is strict, so a best still at 1, the end of the shortened line, is no hit and
  // fraction keeps its value.
  if (!(best < 1.0f)) return false;
  ContactToWorld(contact, matrix);
  // Turns the fraction of the shortened line back into one of the whole line: with 0.5 on entry
  // and a hit at 0.4 of the rest, the result is 0.2.
  fraction *= best;
  return true;
}

// Works like ProcessLineOfSightModel but chooses its passes by parts and applies no surface
// filter; flags matter only for the walkable check. Triangles come last, so a triangle that is
// kept has beaten every sphere and box and is the model's nearest hit.
bool ProcessLineOfSightModelWithTriangle(const CColLine& worldLine, const CMatrix& matrix,
                                         const CColModel& model, CColContact& contact,
                                         float& fraction, uint32_t flags, uint32_t parts,
                                         CColTriangleHit* triangleHit) {
  if (!model.data || !WalkableStateMatches(model, flags)) return false;
  CMatrix inverse;
  InvertOrthonormal(matrix, inverse);
  CColLine line = ToModelSpace(worldLine, inverse);
  if (fraction < 1.0f) line.end = line.start + (line.end - line.start) * fraction;
  if (!LineMeetsBox(line, model.boundingMin, model.boundingMax)) return false;
  const CColData& data = *model.data;
  float best = 1.0f;
  CColTriangleHit local;
  if (parts & kColPartSpheres)
    for (int32_t i = 0; i < data.numSpheres; ++i)
      ProcessLineSphere(line, data.spheres[i], contact, best);
  if (parts & kColPartBoxes)
    for (int32_t i = 0; i < data.numBoxes; ++i) ProcessLineBox(line, data.boxes[i], contact, best);
  if ((parts & kColPartTriangles) && data.numTriangles != 0) {
    // The triangle that gave the nearest hit, for the record.
    const auto keep = [&](int32_t i) {
      const CColTriangle& t = data.triangles[i];
      // The vertices are kept in model space for now, and only the final winner pays for the
      // transform to world space.
      local.vertices[0] = CVector4(data.GetVertex(t.a));
      local.vertices[1] = CVector4(data.GetVertex(t.b));
      local.vertices[2] = CVector4(data.GetVertex(t.c));
      local.index = i;
      local.valid = 1;
    };
    if (IsVertical(line)) {  // walked in index order
      ForTrianglesOnLine<true>(data, line, [&](int32_t i, float& lineMax) COL_INLINE {
        if (ProcessVerticalLineTriangle(line, data.vertices, data.triangles[i], contact, best)) {
          Clip(lineMax, best);
          keep(i);
        }
        return false;
      });
    } else {
      const auto scan = [&](auto ties) {
        // The index in local means something only once valid is set, so valid is tested first in
        // the tie rule.
        ForTrianglesOnLine(data, line, [&](int32_t i, float& lineMax) {
          if (ProcessLineTriangle(line, data.vertices, data.triangles[i], contact, best,
                                  ties && local.valid && local.index > i)) {
            Clip(lineMax, best);
            keep(i);
          }
          return false;
        });
      };
      if (WalkMayReorder(data, line))
        scan(std::true_type{});
      else
        scan(std::false_type{});
    }
  }
  if (!(best < 1.0f)) return false;
  ContactToWorld(contact, matrix);
  fraction *= best;
  // The record is optional and is written only on a hit. When a sphere or box won, it is still
  // overwritten, with no triangle marked valid by this query.
  if (triangleHit) {
    *triangleHit = local;
    if (triangleHit->valid) {
      for (CVector4& v : triangleHit->vertices) v = TransformPointByMatrix(matrix, v.Xyz());
      // Relies on ContactToWorld having run above: this normal is in world space, like the
      // vertices just transformed.
      triangleHit->normal = contact.normal;
      // The constant is the normal's dot product with a point of the plane, without a minus sign:
      // a normal of (0, 0, 1) and a vertex at height 5 give 5.
      triangleHit->planeConstant = contact.normal.Dot(triangleHit->vertices[0].Xyz());
      triangleHit->surfaceA = contact.surfaceA;
      triangleHit->pieceA = contact.pieceA;
      triangleHit->surfaceB = contact.surfaceB;
      triangleHit->pieceB = contact.pieceB;
    }
  }
  return true;
}

// The caller must set contact.depth before the call, because each pass accepts only a hit below
// it. All three passes share that field, so on equal fractions the earlier one wins: spheres, then
// boxes, then triangles.
bool SweepSphereModel(const CVector& start, const CVector& end, float radius, const CMatrix& matrix,
                      const CColModel& model, CColContact& contact, float& fraction, uint32_t flags,
                      uint32_t parts, bool useHitNormal) {
  if (!model.data || !WalkableStateMatches(model, flags)) return false;
  const CColData& data = *model.data;
  const CVector move = end - start;
  bool replaced = false;
  CSphere query;
  query.Set(radius, start);
  if (parts & kColPartSpheres) {
    for (int32_t i = 0; i < data.numSpheres; ++i) {
      // This pass runs in world space, as a sphere needs only its centre moved.
      CSphere s;
      s.Set(data.spheres[i].radius, TransformPoint(matrix, data.spheres[i].centre));
      float f = 0.0f;
      CVector p;
      if (SweepSphereSphere(query, s, 1.0f, move, CVector(), f, p) && f < contact.depth) {
        contact.point = p;
        contact.surfaceB = data.spheres[i].surface;
        contact.pieceB = data.spheres[i].piece;
        contact.partIndex = i;
        // Points from the model's sphere to where the moving centre is at the moment of touch, so
        // it pushes the mover away.
        CVector n = (start + move * f) - s.centre;
        n.Normalise();
        contact.normal = n;
        contact.depth = f;
        fraction = f;
        replaced = true;
      }
    }
  }
  CMatrix inverse;
  InvertOrthonormal(matrix, inverse);
  CSphere local;
  local.Set(radius, TransformPoint(inverse, start));
  const CVector localMove = TransformDirection(inverse, move);
  const float length = localMove.Magnitude();
  // Also guards the divisions by length below.
  if (length <= 0.0f) return replaced;  // nothing moves: only the sphere pass can touch
  if (parts & kColPartBoxes) {
    for (int32_t i = 0; i < data.numBoxes; ++i) {
      float s = 0.0f;
      CVector n, p;
      int32_t kind = 0, faces = 0;
      if (!SweepSphereBox(data.boxes[i].min, data.boxes[i].max, local, localMove, s, n, p, kind,
                          faces))
        continue;
      // The box sweep returns a distance along the direction of travel, which may lie beyond the
      // end of the move. With a length of 4, a distance of 1 becomes the fraction 0.25, while a
      // distance of 4 or more is dropped.
      if (!(s < length)) continue;
      const float f = s / length;
      if (f < contact.depth) {
        contact.normal = TransformDirection(matrix, n);
        contact.point = TransformPoint(matrix, p);
        contact.depth = f;
        contact.surfaceB = data.boxes[i].surface;
        contact.pieceB = data.boxes[i].piece;
        fraction = f;
        replaced = true;
      }
    }
  }
  // For a radius of 1 and a move of 6, the query sphere has radius 4 about the point 3 along,
  // which reaches from 1 behind the start to 1 past the end.
  if ((parts & kColPartTriangles) && data.numTriangles >= 1) {
    // The sphere about the middle of the move holds the whole swept volume.
    ForTrianglesNearSphere(
        data, local.centre + localMove * 0.5f, radius + length * 0.5f, [&](int32_t i) {
          const CColTriangle& t = data.triangles[i];
          const CVector v[3] = {data.GetVertex(t.a), data.GetVertex(t.b), data.GetVertex(t.c)};
          // A cheap box overlap that spares the exact sweep for triangles which the query sphere
          // took in but the moving sphere's bounds miss.
          if (!SweptSphereBoxTouchesTriangle(local.centre, localMove, radius, v[0], v[1], v[2]))
            return;
          const CVector tn = TriangleNormal(v[0], v[1], v[2]);
          float s = 0.0f;
          CVector n, p;
          int32_t kind = 0;
          // SweepSphereTriangle accepts only movement against tn, so the order of a triangle's
          // vertices decides the side on which it stops the sphere.
          if (!SweepSphereTriangle(v, tn, local, localMove, s, n, p, kind) || !(s < length)) return;
          const float f = s / length;
          if (f < contact.depth) {
            // The two differ when an edge or corner is touched: n points from the contact to the
            // sphere's centre, while tn is the face's own normal.
            contact.normal = TransformDirection(matrix, useHitNormal ? n : tn);
            contact.point = TransformPoint(matrix, p);
            contact.depth = f;
            contact.surfaceB = t.surface;
            contact.pieceB = 0;
            fraction = f;
            replaced = true;
          }
        });
  }
  return replaced;
}
