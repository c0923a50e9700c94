/*
 * Finds contacts between two placed models by moving one model's parts into the other's space and
 * running the primitive tests there. The resting test has two steps that share one static record:
 * ListColModelPair culls both models and stores what may meet, then ProcessListedColModels tests
 * those candidates, so nothing may list another pair in between. ProcessColModels runs the two in
 * order. ProcessLinesOfModel and CollideColModels leave that record alone and go through the parts
 * directly, the latter measuring each swept hit as a fraction of the step.
 */
#include "world/collision/col_model_pair.h"

#include <cfloat>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/collision/col_sweep.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"

namespace {

// The candidate lists of ProcessColModels, reused by every call.
struct PairLists {
  // Copies, not indices, because the centres are rewritten in B's space; surface and piece travel
  // along for the contact.
  CColSphere spheresA[kColMaxListedSpheres];
  int32_t numSpheresA = 0;
  // B's parts are listed as indices into its own arrays, since they are tested where they stand.
  int32_t spheresB[kColMaxListedSpheres];
  int32_t numSpheresB = 0;
  int32_t boxesB[kColMaxListedBoxes];
  int32_t numBoxesB = 0;
  int32_t trianglesB[kColMaxListedTriangles];
  int32_t numTrianglesB = 0;
  // The pair the lists were made for.
  const CColData* a = nullptr;
  const CColData* b = nullptr;
  // Kept by value so the second step can still place contacts after the caller's matrices have
  // changed. The a and b pointers are borrowed: both models' data must outlive the second step.
  CMatrix matrixB;
  CMatrix aToB;
  int32_t numLines = 0;
};
// One record for the whole program, so each listing replaces the one before and the two steps must
// not be interleaved between pairs.
PairLists g_lists;

// A's spheres into B's space, each tested against a box: every pair the
// ped pass lists runs this over all of the ped's spheres. Four lanes at once
// where the host has them, with the products and sums of TransformPoint and
// the bounds of SphereOverlapsBox taken per axis in the same order, so the
// bits are the same as the plain path's.
#if defined(__SSE2__)
// A matrix's rows, four lanes each (the fourth is not read).
struct PairSpace {
  __m128 right, forward, up, position;
};

// Each load takes four floats, the row's three and the word stored after it, so whatever that word
// holds reaches the fourth lane and must be dropped later.
inline PairSpace RowsOf(const CMatrix& m) {
  return {_mm_loadu_ps(&m.right.x), _mm_loadu_ps(&m.forward.x), _mm_loadu_ps(&m.up.x),
          _mm_loadu_ps(&m.position.x)};
}

// v.x right + v.y forward + v.z up, summed in that order.
inline __m128 Rotate(__m128 v, const PairSpace& m) {
  const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m.right), _mm_mul_ps(y, m.forward)),
                    _mm_mul_ps(z, m.up));
}

// a * InvertOrthonormal(b): the axes of b transposed, its position the
// negated dot products, then the rows of a rotated by that and the position
// moved, each lane the arithmetic of the plain inverse and product.
inline PairSpace SpaceOf(const CMatrix& a, const CMatrix& b) {
  // Transposing stands in for a true inverse, which holds only while b's axes are of unit length
  // and at right angles; a scaled matrix would give a wrong space.
  const PairSpace m = RowsOf(b);
  const __m128 low = _mm_unpacklo_ps(m.right, m.forward);   // r.x f.x r.y f.y
  const __m128 high = _mm_unpackhi_ps(m.right, m.forward);  // r.z f.z . .
  PairSpace inv;
  inv.right = _mm_movelh_ps(low, m.up);                                    // r.x f.x u.x
  inv.forward = _mm_shuffle_ps(low, m.up, _MM_SHUFFLE(3, 1, 3, 2));        // r.y f.y u.y
  inv.up = _mm_shuffle_ps(high, m.up, _MM_SHUFFLE(3, 2, 1, 0));            // r.z f.z u.z
  // Flipping the sign bit negates each lane.
  inv.position = _mm_xor_ps(Rotate(m.position, inv), _mm_set1_ps(-0.0f));  // -(r.p, f.p, u.p)
  const PairSpace av = RowsOf(a);
  return {Rotate(av.right, inv), Rotate(av.forward, inv), Rotate(av.up, inv),
          _mm_add_ps(Rotate(av.position, inv), inv.position)};
}

// Goes through a four-float buffer so that only the vector's own bytes are copied; the stray
// fourth lane is dropped and w is set to 0.
inline void StoreRow(__m128 v, CVector& out, float& w) {
  float lanes[4];
  _mm_storeu_ps(lanes, v);
  std::memcpy(&out, lanes, sizeof out);
  w = 0.0f;
}

// The space as a matrix, as the plain product leaves it (fourth words 0).
inline void StoreSpace(const PairSpace& s, CMatrix& m) {
  StoreRow(s.right, m.right, m.rightW);
  StoreRow(s.forward, m.forward, m.forwardW);
  StoreRow(s.up, m.up, m.upW);
  StoreRow(s.position, m.position, m.positionW);
}

// Holds a space and a box in registers so that a run of spheres can be tested without loading them
// again. The box must be given in the space the matrix leads to.
class SphereMover {
 public:
  SphereMover(const PairSpace& m, const CVector& boxMin, const CVector& boxMax)
      : m_(m), min_(Row(boxMin)), max_(Row(boxMax)) {}

  // The centre in the space; whether the sphere there meets the box.
  bool Moved(const CVector& centre, float radius, CVector& out) const {
    // The radius is used unchanged, which is right only because the space neither scales nor
    // shears.
    const __m128 c = _mm_add_ps(Rotate(Row(centre), m_), m_.position);
    float lanes[4];
    _mm_storeu_ps(lanes, c);
    std::memcpy(&out, lanes, sizeof out);
    return Meets(c, _mm_set1_ps(radius), min_, max_);
  }

  // Whether a sphere already in the box's space meets the box min..max.
  static bool SphereMeetsBox(const CVector& centre, float radius, const CVector& boxMin,
                             const CVector& boxMax) {
    // Static because here the sphere stays and the box changes with each call, so there is nothing
    // worth keeping between calls.
    return Meets(Row(centre), _mm_set1_ps(radius), Row(boxMin), Row(boxMax));
  }

 private:
  static __m128 Row(const CVector& v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); }
  // The sphere is treated as its own bounding box, so one near a corner can pass without touching;
  // this only selects candidates. Both comparisons are strict, so touching counts as meeting: with
  // a box minimum of 2, a centre at 1 and radius 1, 2 > 2 is false and the axis does not separate
  // them.
  static bool Meets(__m128 c, __m128 r, __m128 mn, __m128 mx) {
    const __m128 apart =
        _mm_or_ps(_mm_cmpgt_ps(mn, _mm_add_ps(c, r)), _mm_cmplt_ps(mx, _mm_sub_ps(c, r)));
    // Mask 7 keeps the x, y and z lanes; the fourth carries leftovers of the matrix words and must
    // not decide the result.
    return (_mm_movemask_ps(apart) & 7) == 0;
  }

  PairSpace m_;
  __m128 min_, max_;
};
#else
using PairSpace = CMatrix;

// The product applies its left operand first: out of a's space into the world, then into b's.
inline PairSpace SpaceOf(const CMatrix& a, const CMatrix& b) {
  CMatrix inv;
  InvertOrthonormal(b, inv);
  return a * inv;
}

inline void StoreSpace(const PairSpace& s, CMatrix& m) { m = s; }

// The same interface built on the shared vector routines, so the callers below need no conditional
// code.
class SphereMover {
 public:
  SphereMover(const PairSpace& m, const CVector& boxMin, const CVector& boxMax)
      : m_(m), min_(boxMin), max_(boxMax) {}
  bool Moved(const CVector& centre, float radius, CVector& out) const {
    out = TransformPoint(m_, centre);
    return SphereMeetsBox(out, radius, min_, max_);
  }
  static bool SphereMeetsBox(const CVector& centre, float radius, const CVector& boxMin,
                             const CVector& boxMax) {
    CSphere s;
    s.Set(radius, centre);
    return SphereOverlapsBox(s, boxMin, boxMax);
  }

 private:
  CMatrix m_;
  CVector min_, max_;
};
#endif

// The point takes the whole matrix, the normal only its rotation. Must run once per contact, as a
// second pass would move it again.
void ContactToWorld(CColContact& contact, const CMatrix& matrix) {
  contact.point = TransformPoint(matrix, contact.point);
  contact.normal = TransformDirection(matrix, contact.normal);
}

// Line i of A against the listed parts of B (or every part when `all`).
bool TestLineAgainstB(const CColLine& line, const CColData& b, bool all, CColContact& contact,
                      float& fraction) {
  // Results are joined with |=, which does not short-circuit, so each part is tested even after a
  // hit and the same contact and fraction pass through all the tests.
  bool hit = false;
  if (all) {
    for (int32_t j = 0; j < b.numSpheres; ++j)
      hit |= ProcessLineSphere(line, b.spheres[j], contact, fraction);
    for (int32_t j = 0; j < b.numBoxes; ++j)
      hit |= ProcessLineBox(line, b.boxes[j], contact, fraction);
    if (b.numTriangles > 0 && b.triangles) {
      if (b.tree) {
        // The query's state lives outside this function, so the loop must not start another one.
        // Indices from the tree are checked against the triangle count before use.
        for (uint16_t t = CColTree::StartLineQuery(b.tree, line); t != kColTreeNoTriangle;
             t = CColTree::NextTriangle())
          if (t < b.numTriangles)
            hit |= ProcessLineTriangle(line, b.vertices, b.triangles[t], contact, fraction);
      } else {
        for (int32_t j = 0; j < b.numTriangles; ++j)
          hit |= ProcessLineTriangle(line, b.vertices, b.triangles[j], contact, fraction);
      }
    }
    return hit;
  }
  // The lists hold indices into the pair listed last, so b must be that pair's B here.
  for (int32_t j = 0; j < g_lists.numSpheresB; ++j)
    hit |= ProcessLineSphere(line, b.spheres[g_lists.spheresB[j]], contact, fraction);
  for (int32_t j = 0; j < g_lists.numBoxesB; ++j)
    hit |= ProcessLineBox(line, b.boxes[g_lists.boxesB[j]], contact, fraction);
  for (int32_t j = 0; j < g_lists.numTrianglesB; ++j)
    hit |= ProcessLineTriangle(line, b.vertices, b.triangles[g_lists.trianglesB[j]], contact,
                               fraction);
  return hit;
}

}  // namespace

bool ListColModelPair(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                      const CColModel& modelB) {
  // A null a means that no pair is listed. Clearing it first makes each early return below leave
  // the record empty, whatever an earlier call stored.
  g_lists.a = nullptr;
  if (!modelA.data || !modelB.data || modelA.data->walkable || modelB.data->walkable) return false;
  const CColData& a = *modelA.data;
  const CColData& b = *modelB.data;
  const PairSpace aToB = SpaceOf(matrixA, matrixB);  // A's space into B's
  const SphereMover intoB(aToB, modelB.boundingMin, modelB.boundingMax);
  CSphere boundA;
  boundA.radius = modelA.boundingSphere.radius;
  // Cheapest rejection first: A's whole bounding sphere against B's bounding box. It also leaves
  // boundA in B's space, where the box and triangle culling below needs it.
  if (!intoB.Moved(modelA.boundingSphere.centre, boundA.radius, boundA.centre)) return false;

  PairLists& L = g_lists;
  L.numSpheresA = L.numSpheresB = L.numBoxesB = L.numTrianglesB = 0;
  // Once the list is full the remaining spheres are left out, so a sphere's place in the array
  // matters for a model with more than 48 near ones.
  for (int32_t i = 0; i < a.numSpheres && L.numSpheresA < kColMaxListedSpheres; ++i) {
    const CColSphere& from = a.spheres[i];
    CVector centre;
    if (!intoB.Moved(from.centre, from.radius, centre)) continue;
    CColSphere& s = L.spheresA[L.numSpheresA++];
    s = from;
    s.centre = centre;
  }
  // A null line array counts as no lines.
  const int32_t numLines = a.lines ? (a.numLines < kColMaxLines ? a.numLines : kColMaxLines) : 0;
  // Lines are not culled, so a model with lines goes on even when none of its spheres is near.
  if (L.numSpheresA == 0 && numLines <= 0) return false;

  // B's space into A's, wanted only for B's spheres.
  if (b.numSpheres > 0) {
    // Culls the other way round: B's spheres go into A's space to meet A's bounding box. The moved
    // centre is thrown away, since the tests use B's own copy.
    const SphereMover intoA(SpaceOf(matrixB, matrixA), modelA.boundingMin, modelA.boundingMax);
    for (int32_t i = 0; i < b.numSpheres && L.numSpheresB < kColMaxListedSpheres; ++i) {
      CVector centre;
      if (intoA.Moved(b.spheres[i].centre, b.spheres[i].radius, centre))
        L.spheresB[L.numSpheresB++] = i;
    }
  }
  // Boxes and triangles are culled against A's bounding sphere, not against each listed sphere, so
  // a listed part may still miss them all.
  for (int32_t i = 0; i < b.numBoxes && L.numBoxesB < kColMaxListedBoxes; ++i)
    if (SphereMover::SphereMeetsBox(boundA.centre, boundA.radius, b.boxes[i].min, b.boxes[i].max))
      L.boxesB[L.numBoxesB++] = i;
  if (b.numTriangles > 0 && b.triangles) {
    // The tree only proposes triangles near the sphere; the exact sphere test here decides, so
    // both branches below apply the same condition.
    const auto consider = [&](int32_t t) {
      if (L.numTrianglesB < kColMaxListedTriangles &&
          SphereIntersectsTriangle(boundA, b.vertices, b.triangles[t]))
        L.trianglesB[L.numTrianglesB++] = t;
    };
    if (b.tree) {
      for (uint16_t t = CColTree::StartSphereQuery(b.tree, boundA.centre, boundA.radius, false);
           t != kColTreeNoTriangle; t = CColTree::NextTriangle())
        if (t < b.numTriangles) consider(t);
    } else {
      for (int32_t t = 0; t < b.numTriangles; ++t) consider(t);
    }
  }
  // Returns before L.a is set, so the pair counts as turned away.
  if (L.numSpheresB == 0 && L.numBoxesB == 0 && L.numTrianglesB == 0) return false;
  // Set only once the lists are complete, as this is what marks them usable.
  L.a = &a;
  L.b = &b;
  L.matrixB = matrixB;
  StoreSpace(aToB, L.aToB);
  L.numLines = numLines;
  return true;
}

int32_t ListedSphereCount() { return g_lists.a ? g_lists.numSpheresA : 0; }

int32_t ProcessListedColModels(CColContact* contacts, int32_t capacity, CColContact* lineContacts,
                               float* lineFractions, int32_t& count) {
  PairLists& L = g_lists;
  // With no pair listed, count and the caller's arrays stay as they were.
  if (!L.a) return 0;
  const CColData& a = *L.a;
  const CColData& b = *L.b;
  const CMatrix& matrixB = L.matrixB;
  const CMatrix& aToB = L.aToB;
  const int32_t numLines = L.numLines;

  // Sphere contacts: one shared best for the whole call. The slot after the
  // last contact is marked with depth -1 only while it is inside the array.
  const int32_t limit = capacity < kColMaxContacts ? capacity : kColMaxContacts;
  const int32_t incoming = count;
  // A negative count is read as 0. New contacts go in from k on, after those the caller already
  // has.
  int32_t k = count < 0 ? 0 : count;
  if (contacts && k < limit) {
    contacts[k].depth = -1.0f;
    float best = 1e24f;
    for (int32_t i = 0; i < L.numSpheresA && k < limit; ++i) {
      const CColSphere& s = L.spheresA[i];
      CColContact& c = contacts[k];
      // Each sphere of A gets at most one record: all of B's candidates write into the same slot,
      // and k moves on only if one of them did. With count 2 and three listed spheres of which the
      // first and third write, k goes 2, 3, 4 and the call returns 2.
      bool wrote = false;
      for (int32_t j = 0; j < L.numSpheresB; ++j)
        wrote |= ProcessSphereSphere(s, b.spheres[L.spheresB[j]], c, best);
      for (int32_t j = 0; j < L.numBoxesB; ++j)
        wrote |= ProcessSphereBox(s, b.boxes[L.boxesB[j]], c, best);
      for (int32_t j = 0; j < L.numTrianglesB; ++j)
        wrote |= ProcessSphereTriangle(s, b.vertices, b.triangles[L.trianglesB[j]], c, best);
      if (!wrote) continue;
      c.surfaceA = s.surface;
      c.pieceA = s.piece;
      ++k;
      if (k < limit) contacts[k].depth = -1.0f;
    }
    // Starts at the incoming count because earlier contacts are already in world space and must
    // not be moved twice.
    for (int32_t i = incoming < 0 ? 0 : incoming; i < k; ++i) ContactToWorld(contacts[i], matrixB);
  }

  if (lineContacts && lineFractions) {
    // Fractions are not reset here: each test starts from the value the caller left in
    // lineFractions. A line that misses has its record left unconverted.
    for (int32_t i = 0; i < numLines; ++i) {
      const CColLine line(TransformPoint(aToB, a.lines[i].start),
                          TransformPoint(aToB, a.lines[i].end));
      if (TestLineAgainstB(line, b, false, lineContacts[i], lineFractions[i]))
        ContactToWorld(lineContacts[i], matrixB);
    }
  }
  const int32_t added = k - (incoming < 0 ? 0 : incoming);
  count = k;
  return added;
}

int32_t ProcessColModels(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                         const CColModel& modelB, CColContact* contacts, int32_t capacity,
                         CColContact* lineContacts, float* lineFractions, int32_t& count) {
  // When the pair is turned away, count is not touched, so a caller adding up several pairs keeps
  // its total.
  if (!ListColModelPair(matrixA, modelA, matrixB, modelB)) return 0;
  return ProcessListedColModels(contacts, capacity, lineContacts, lineFractions, count);
}

int32_t ProcessColModels(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                         const CColModel& modelB, CColContact* contacts, int32_t capacity,
                         CColContact* lineContacts, float* lineFractions) {
  int32_t count = 0;
  return ProcessColModels(matrixA, modelA, matrixB, modelB, contacts, capacity, lineContacts,
                          lineFractions, count);
}

// Works without the candidate lists, so a listed pair survives this call. There is no bounding
// test first; each line of A, up to 8, meets all of B.
bool ProcessLinesOfModel(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                         const CColModel& modelB, CColContact* lineContacts, float* lineFractions) {
  if (!modelA.data || !modelB.data || !lineContacts || !lineFractions) return false;
  const CColData& a = *modelA.data;
  CMatrix invB;
  InvertOrthonormal(matrixB, invB);
  const CMatrix aToB = matrixA * invB;
  const int32_t numLines = a.lines ? (a.numLines < kColMaxLines ? a.numLines : kColMaxLines) : 0;
  bool any = false;
  for (int32_t i = 0; i < numLines; ++i) {
    const CColLine line(TransformPoint(aToB, a.lines[i].start),
                        TransformPoint(aToB, a.lines[i].end));
    // Passing true selects B's full arrays, whatever g_lists holds.
    if (TestLineAgainstB(line, *modelB.data, true, lineContacts[i], lineFractions[i])) {
      ContactToWorld(lineContacts[i], matrixB);
      any = true;
    }
  }
  return any;
}

// Sweeps A's spheres over one step and records how far along it they meet B. B keeps its starting
// orientation for the whole step; only its change of position counts.
bool CollideColModels(const CMatrix& aStart, const CMatrix& aEnd, const CColModel& modelA,
                      const CMatrix& bStart, const CMatrix& bEnd, const CColModel& modelB,
                      CColContact* contactIn, const CollideColModelsOptions& o,
                      CColHitRecord* hit) {
  if (!modelA.data || !modelB.data) return false;
  CColContactHit localContact;
  // Binds to the hit part alone, so the caller's entity reference is never changed, and a null
  // contactIn still gives the comparisons a record to work on.
  CColContactHit& contact = contactIn ? *contactIn : localContact;
  // Depth holds the fraction of the step here, and starting at FLT_MAX lets the first sweep hit
  // win.
  contact.depth = FLT_MAX;
  const CColData& a = *modelA.data;
  const CColData& b = *modelB.data;
  const CVector moveA = aEnd.position - aStart.position;
  const CVector moveB = bEnd.position - bStart.position;
  CMatrix invB;
  InvertOrthonormal(bStart, invB);
  bool wrote = false;
  const int32_t sphereCount = o.firstSphereOnly ? (a.numSpheres > 0 ? 1 : 0) : a.numSpheres;
  for (int32_t i = 0; i < sphereCount; ++i) {
    const CColSphere& sa = a.spheres[i];
    if (o.skipPieceSpheres && sa.piece != 0) continue;
    const CVector c = TransformPoint(aStart, sa.centre);
    // Taking each centre's own path brings in A's rotation: a model turning on the spot has a zero
    // moveA, yet its outer spheres travel.
    const CVector mA = o.perSphereMovement ? TransformPoint(aEnd, sa.centre) - c : moveA;
    // Bit 1 of parts selects B's spheres, 2 its boxes and 8 its triangles. This stage alone runs
    // in world space, with both movements given separately.
    if (o.parts & 1) {
      CSphere qa;
      qa.Set(sa.radius, c);
      for (int32_t j = 0; j < b.numSpheres; ++j) {
        const CColSphere& sb = b.spheres[j];
        if (o.skipPieceSpheres && sb.piece != 0) continue;
        CSphere qb;
        qb.Set(sb.radius, TransformPoint(bStart, sb.centre));
        float f = 0.0f;
        CVector p;
        if (SweepSphereSphere(qa, qb, 1.0f, mA, moveB, f, p) && f < contact.depth) {
          contact.depth = f;
          contact.point = p;
          contact.surfaceA = sa.surface;
          contact.pieceA = sa.piece;
          contact.surfaceB = sb.surface;
          contact.pieceB = sb.piece;
          contact.partIndex = i;
          // Points from B's sphere to A's at the moment of touch. With A at x = 0 moving 10, B
          // still at 6 and both radii 1, they touch at f = 0.4: 4 - 6 = -2, so the normal is (-1,
          // 0, 0).
          CVector n = (c + mA * f) - (qb.centre + moveB * f);
          n.Normalise();
          contact.normal = n;
          wrote = true;
        }
      }
      // Checked after all of B's spheres, so the nearest of them is kept, but boxes and triangles
      // are then skipped even if one is met earlier.
      if (o.stopAtFirstHit && wrote) return true;
    }
    CSphere s;
    s.Set(sa.radius, TransformPoint(invB, c));
    // Subtracting B's movement leaves B at rest, so one moving sphere is swept against fixed
    // parts.
    const CVector x = TransformDirection(invB, mA - moveB);
    // Rotation keeps lengths, so dist / length is the same fraction of the step that the sphere
    // stage stores: 4 along a path of 10 gives 0.4, and the two can be compared.
    const float length = x.Magnitude();
    // Counted per sphere of A, over boxes and triangles together.
    int32_t hits = 0;
    if (o.parts & 2) {
      for (int32_t j = 0; j < b.numBoxes; ++j) {
        const CColBox& box = b.boxes[j];
        float dist = 0.0f;
        CVector n, p;
        int32_t kind = 0, faces = 0;
        const bool swept =
            SweepSphereBox(box.min, box.max, s, x, dist, n, p, kind, faces) && dist < length;
        if (swept) {
          hits += faces;
          // One box can raise this by itself when the sweep reports two faces. The flags are only
          // ever set here, never cleared, so the caller must pass a fresh record to learn about
          // this call alone.
          if (hits > 1 && hit) hit->moreThanOne = hit->valid = 1;
          const float f = dist / length;
          if (f < contact.depth) {
            contact.normal = TransformDirection(bStart, n);
            contact.point = TransformPoint(bStart, p);
            contact.depth = f;
            contact.surfaceA = sa.surface;
            contact.pieceA = sa.piece;
            contact.surfaceB = box.surface;
            contact.pieceB = box.piece;
            contact.partIndex = i;
            if (hit) {
              hit->kind = static_cast<uint8_t>(kind);
              hit->normal = contact.normal;
              hit->valid = 1;
            }
            wrote = true;
          }
        } else if (o.reportInsideBox && IsPointInBox(box, s.centre)) {
          contact.point = c;
          contact.normal = CVector(0.0f, 0.0f, 1.0f);
          contact.depth = 1.0f;
          contact.surfaceA = sa.surface;
          contact.pieceA = sa.piece;
          contact.surfaceB = box.surface;
          contact.pieceB = box.piece;
          contact.partIndex = i;
          wrote = true;
        }
      }
      if (o.stopAtFirstHit && wrote) return true;
    }
    if ((o.parts & 8) && b.numTriangles > 0 && b.triangles) {
      const auto test = [&](int32_t t) {
        const CColTriangle& tri = b.triangles[t];
        const CVector v[3] = {b.GetVertex(tri.a), b.GetVertex(tri.b), b.GetVertex(tri.c)};
        // A box test rejects most far triangles before the costlier normal and sweep.
        if (!SweptSphereBoxTouchesTriangle(s.centre, x, s.radius, v[0], v[1], v[2])) return;
        const CVector tn = TriangleNormal(v[0], v[1], v[2]);
        float dist = 0.0f;
        CVector n, p;
        int32_t kind = 0;
        // Written as !(dist < length) so that a distance that is not a number is refused too.
        if (!SweepSphereTriangle(v, tn, s, x, dist, n, p, kind) || !(dist < length)) return;
        ++hits;
        if (hits > 1 && hit) hit->moreThanOne = hit->valid = 1;
        const float f = dist / length;
        if (f < contact.depth) {
          // The contact takes either the sweep's normal or the triangle's plane normal, as the
          // caller chose; the hit record below gets the plane normal in both cases.
          contact.normal = TransformDirection(bStart, o.useHitNormal ? n : tn);
          contact.point = TransformPoint(bStart, p);
          contact.depth = f;
          contact.surfaceA = sa.surface;
          contact.pieceA = sa.piece;
          contact.surfaceB = tri.surface;
          // Triangles carry a surface but no piece.
          contact.pieceB = 0;
          contact.partIndex = i;
          if (hit) {
            hit->kind = static_cast<uint8_t>(kind);
            hit->normal = TransformDirection(bStart, tn);
            hit->valid = 1;
          }
          wrote = true;
        }
      };
      // For a radius of 1 and a move of 4, the volume runs from -1 to 5 along the path; the
      // query's centre at 2 and radius 2 + 1 = 3 cover exactly that.
      if (b.tree) {
        // The sphere about the middle of the move holds the whole swept volume.
        for (uint16_t t = CColTree::StartSphereQuery(b.tree, s.centre + x * 0.5f,
                                                     length * 0.5f + s.radius, false);
             t != kColTreeNoTriangle; t = CColTree::NextTriangle())
          if (t < b.numTriangles) test(t);
      } else {
        for (int32_t t = 0; t < b.numTriangles; ++t) test(t);
      }
    }
  }
  // When false, the contact's depth is still FLT_MAX and its other fields are as the caller left
  // them.
  return wrote;
}
