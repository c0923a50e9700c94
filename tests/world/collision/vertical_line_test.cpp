// The vertical-line triangle tests against the general ones: the same answer,
// the same contact and fraction bits, over random and awkward triangles and
// lines, and the same model answers through the tree.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <random>
#include <vector>

#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"

namespace {

// Copies the bytes of the float rather than converting its value, so a comparison tells 0.0f from
// -0.0f and lets a NaN match a NaN with the same bits. Comparing the floats themselves would do
// neither.
uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Keeps the point and normal as raw bits beside the four surface and piece bytes, in two separate
// arrays, so that memcmp never reads padding. The contact's depth takes no part in the comparison.
struct ContactBits {
  uint32_t v[6] = {};
  uint8_t surfaces[4] = {};
  explicit ContactBits(const CColContact& c) {
    const float f[6] = {c.point.x, c.point.y, c.point.z, c.normal.x, c.normal.y, c.normal.z};
    for (int k = 0; k < 6; ++k) v[k] = Bits(f[k]);
    surfaces[0] = c.surfaceA;
    surfaces[1] = c.pieceA;
    surfaces[2] = c.surfaceB;
    surfaces[3] = c.pieceB;
  }
  bool operator==(const ContactBits& o) const {
    return std::memcmp(v, o.v, sizeof v) == 0 && std::memcmp(surfaces, o.surfaces, 4) == 0;
  }
};

// Takes ints so that callers can add offsets before the narrowing to 16 bits. The casts lose
// nothing while the sums stay in range: the largest offset used below is x + 8000 with x at most
// 2000, so 10000.
CColVertex Vertex(int x, int y, int z) {
  CColVertex v;
  v.x = static_cast<int16_t>(x);
  v.y = static_cast<int16_t>(y);
  v.z = static_cast<int16_t>(z);
  return v;
}

// Triangles of every awkward kind, in stored (1/128) units.
void MakeTriangle(std::mt19937& rng, int kind, CColVertex v[3]) {
  // In world units, `any` spans about -256 to 256, `small` about 15.6 either way, and `tiny` is
  // 3/128 at most, enough to knock a corner just off a straight line.
  std::uniform_int_distribution<int> any(-32768, 32767), small(-2000, 2000), tiny(-3, 3);
  const auto r = [&](std::uniform_int_distribution<int>& d) { return d(rng); };
  switch (kind) {
    case 0:  // anywhere, any size
      for (int k = 0; k < 3; ++k) v[k] = Vertex(r(any), r(any), r(any));
      break;
    case 1: {  // ground-like: small, leaning on z
      const int x = r(small), y = r(small), z = r(small);
      v[0] = Vertex(x, y, z);
      v[1] = Vertex(x + 256 + r(tiny), y + r(tiny), z + r(small) / 8);
      v[2] = Vertex(x + r(tiny), y + 256 + r(tiny), z + r(small) / 8);
      break;
    }
    case 2: {  // a wall: two corners above one another
      // The edges are (0, 0, 300) and (dx, dy, 0), so the z part of their cross product is 0. Seen
      // from above the triangle is only a line, which a vertical line can run along but not cross.
      const int x = r(small), y = r(small), z = r(small);
      v[0] = Vertex(x, y, z);
      v[1] = Vertex(x, y, z + 300);
      v[2] = Vertex(x + r(small), y + r(small), z);
      break;
    }
    case 3: {  // collinear or repeated corners
      const CColVertex a = Vertex(r(small), r(small), r(small));
      const CColVertex b = Vertex(r(small), r(small), r(small));
      v[0] = a;
      v[1] = rng() % 2 ? a : b;
      // The third corner is b moved on by b - a, so the cross product is zero whichever corner
      // v[1] takes. With a = (0, 0, 0) and b = (10, 20, 30) it is (20, 40, 60).
      v[2] = Vertex(2 * b.x - a.x, 2 * b.y - a.y, 2 * b.z - a.z);
      break;
    }
    case 4: {  // the raw normal's z part ties with x or y (45 degrees)
      // The mask gives 0 to 255 for negative draws too, so s is 1 to 256 and the triangle never
      // shrinks to a point. The raw normals below are (s*s, 0, -s*s) and (0, s*s, s*s): z ties
      // with x in the first and with y in the second.
      const int x = r(small), y = r(small), z = r(small), s = 1 + (r(small) & 255);
      v[0] = Vertex(x, y, z);
      if (rng() % 2) {
        v[1] = Vertex(x, y + s, z);
        v[2] = Vertex(x + s, y, z + s);
      } else {
        v[1] = Vertex(x + s, y, z);
        v[2] = Vertex(x, y + s, z - s);
      }
      break;
    }
    case 5: {  // flat and axis-aligned, at the ends of the range
      const int z = rng() % 2 ? 32767 : -32768;
      v[0] = Vertex(-32768, -32768, z);
      v[1] = Vertex(32767, -32768, z);
      v[2] = Vertex(-32768, 32767, z);
      break;
    }
    // About 8000 long and a few steps wide. When the last corner draws y + 2, all three corners
    // are in line seen from above, since the middle one is at y + 1.
    default: {  // slivers
      const int x = r(small), y = r(small), z = r(small);
      v[0] = Vertex(x, y, z);
      v[1] = Vertex(x + 4000, y + 1, z + r(tiny));
      v[2] = Vertex(x + 8000, y + r(tiny), z + r(tiny));
      break;
    }
  }
  if (rng() % 2) std::swap(v[1], v[2]);  // both windings
}

// A vertical line through a chosen x-y: corners, points along edges,
// inside, outside, signed zeros; ends above, below, on and far.
CColLine MakeVerticalLine(std::mt19937& rng, const CColVertex v[3]) {
  // The spread of 300 is wider than the whole vertex range on one side, so these lines land well
  // outside a small triangle as well as inside a large one.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), spread(-300.0f, 300.0f);
  const CVector p[3] = {v[0].Get(), v[1].Get(), v[2].Get()};
  float x = 0.0f, y = 0.0f;
  switch (rng() % 6) {
    // x and y come from separately chosen corners, so a third of these lines pass through a
    // corner. The others share x with one corner and y with another.
    case 0:
      x = p[rng() % 3].x;
      y = p[rng() % 3].y;
      break;
    case 1: {  // along an edge, in eighths and at random
      const int e = static_cast<int>(rng() % 3);
      // Eighths include 0 and 1, the edge's own ends. An eighth of a 1/128 step still fits a float
      // exactly, so such a point is truly on the edge, while a random k leaves it off by rounding.
      const float k = rng() % 2 ? static_cast<float>(rng() % 9) / 8.0f : unit(rng);
      const CVector q = p[e] + (p[(e + 1) % 3] - p[e]) * k;
      x = q.x;
      y = q.y;
      break;
    }
    case 2: {  // inside, by weights
      // Scaling b by 1 - a keeps the two weights from adding up to more than 1: a = 0.75 and a
      // draw of 0.5 give b = 0.125.
      const float a = unit(rng), b = unit(rng) * (1.0f - a);
      const CVector q = p[0] + (p[1] - p[0]) * a + (p[2] - p[0]) * b;
      x = q.x;
      y = q.y;
      break;
    }
    case 3:
      x = p[0].x + spread(rng);
      y = p[0].y + spread(rng);
      break;
    case 4:
      x = rng() % 2 ? 0.0f : -0.0f;
      y = rng() % 2 ? 0.0f : -0.0f;
      break;
    default: {
      // Products with the largest values overflow to infinity and their differences can become
      // NaN; 1e-38f is below the smallest normal float. Both tests must still agree on these.
      const float far[] = {1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-38f, 3e5f};
      x = far[rng() % 6];
      y = rng() % 2 ? far[rng() % 6] : p[0].y;
      break;
    }
  }
  const float zs[] = {p[0].z, p[1].z, p[2].z};
  // Besides exact corner heights, the small factor puts an end within 0.003 of one, and the large
  // factor sends it up to 120000 away, far past any vertex.
  const auto pickZ = [&]() {
    switch (rng() % 5) {
      case 0:
        return zs[rng() % 3];
      case 1:
        return zs[rng() % 3] + spread(rng);
      case 2:
        return zs[rng() % 3] + spread(rng) * 1e-5f;
      case 3: {
        const float ends[] = {1e30f, -1e30f, FLT_MAX, -FLT_MAX, 0.0f, -0.0f};
        return ends[rng() % 6];
      }
      default:
        return spread(rng) * 400.0f;
    }
  };
  const float top = pickZ();
  const float bottom = rng() % 8 ? pickZ() : top;  // now and then a point
  // The same x and y at both ends, with a zero's sign now and then apart.
  const float ex = x == 0.0f && rng() % 2 ? -x : x;
  // ex compares equal to x even when the zero's sign differs, so the line stays vertical by value
  // though not by bits.
  return CColLine(CVector(x, y, top), CVector(ex, y, bottom));
}

// Runs each triangle and line through both forms from the same starting fraction. The seed is
// fixed, so a failure's printed q leads back to the same case when run with the same library.
TEST(VerticalLine, TriangleTestsMatchTheGeneralOnesBitForBit) {
  std::mt19937 rng(71);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float bests[] = {1.0f, 2.0f, 0.5f, 0.0f, 1e-4f};
  int hits = 0, misses = 0, passed = 0, unsure = 0;
  for (int q = 0; q < 200000; ++q) {
    CColVertex v[3];
    // q % 7 walks through the kinds in turn, with 6 reaching the default, so each gets over 28000
    // lines.
    MakeTriangle(rng, q % 7, v);
    CColTriangle t;
    t.a = 0;
    t.b = 1;
    t.c = 2;
    t.surface = static_cast<uint8_t>(q % 200);
    const CColLine line = MakeVerticalLine(rng, v);
    const float best0 = rng() % 3 ? unit(rng) : bests[rng() % 5];
    const bool takeEqual = rng() % 4 == 0;

    // The verdict is only counted here, not checked. The floors at the end use the counts to show
    // that the random cases really reach all three outcomes.
    switch (VerticalLineTriangleCut(line, v, t, best0)) {
      case kVerticalLineMiss:
        ++misses;
        break;
      case kVerticalLinePassed:
        ++passed;
        break;
      case kVerticalLineUnsure:
        ++unsure;
        break;
    }
    CColContact general, vertical;
    // Both contacts start from the same odd point, so on a miss a form that writes to its contact
    // while the other does not will show up as a difference.
    general.point = vertical.point = CVector(7, 8, 9);
    float bestGeneral = best0, bestVertical = best0;
    const bool g = ProcessLineTriangle(line, v, t, general, bestGeneral, takeEqual);
    const bool w = ProcessVerticalLineTriangle(line, v, t, vertical, bestVertical, takeEqual);
    ASSERT_EQ(g, w) << q;
    ASSERT_EQ(Bits(bestGeneral), Bits(bestVertical)) << q;
    ASSERT_TRUE(ContactBits(general) == ContactBits(vertical)) << q;
    ASSERT_EQ(LineIntersectsTriangle(line, v, t), VerticalLineIntersectsTriangle(line, v, t)) << q;
    hits += g;
  }
  // Every branch is taken many times over.
  EXPECT_GT(hits, 10000);
  EXPECT_GT(misses, 10000);
  EXPECT_GT(passed, 10000);
  EXPECT_GT(unsure, 5000);
}

TEST(VerticalLine, BoxTestMatchesTheGeneralOne) {
  std::mt19937 rng(17);
  // Only nine grid values exist, so box faces and line ends often coincide exactly, which random
  // floats would hardly ever do.
  std::uniform_int_distribution<int> cell(-4, 4);
  std::uniform_real_distribution<float> any(-5.0f, 5.0f);
  int hits = 0;
  for (int q = 0; q < 100000; ++q) {
    // Box faces, corners and lines on the grid of whole units, so lines run
    // along faces and edges and end on them.
    const auto grid = [&]() { return static_cast<float>(cell(rng)); };
    const auto pick = [&]() { return rng() % 3 ? grid() : any(rng); };
    CVector mn(pick(), pick(), pick()), mx(pick(), pick(), pick());
    // One box in eight keeps its corners as drawn, so its minimum may exceed its maximum; the two
    // tests have to agree on those as well.
    if (rng() % 8) {
      if (mx.x < mn.x) std::swap(mn.x, mx.x);
      if (mx.y < mn.y) std::swap(mn.y, mx.y);
      if (mx.z < mn.z) std::swap(mn.z, mx.z);
    }
    float x = pick(), y = pick();
    if (q % 50 == 0) x = -0.0f;
    // Now and then the top is far beyond the box, and one line in eight has no length at all.
    const float top = rng() % 16 ? pick() : 1e38f, bottom = rng() % 8 ? pick() : top;
    const CColLine line(CVector(x, y, top), CVector(x == 0.0f ? 0.0f : x, y, bottom));
    const bool general = LineIntersectsBox(line, mn, mx);
    ASSERT_EQ(VerticalLineIntersectsBox(line, mn, mx), general) << q;
    hits += general;
  }
  // Without a floor on the hits, two tests that both always answered no would pass.
  EXPECT_GT(hits, 3000);
}

// Through a model's tree, the vertical forms against the general test on the
// very triangles the walk offers.
TEST(VerticalLine, ModelQueriesMatchTheGeneralTestOnTheWalksTriangles) {
  std::mt19937 rng(13);
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 10; ++x)
      vertices.push_back(CVector(static_cast<float>(x) - 5.0f, static_cast<float>(y) - 5.0f,
                                 0.3f * static_cast<float>((x * 5 + y * 3) % 4)));
  for (uint16_t y = 0; y < 10; ++y)
    for (uint16_t x = 0; x < 10; ++x) {
      const uint16_t a = static_cast<uint16_t>(y * 11 + x);
      // Rows hold 11 vertices, so a + 1 is the next in the row and a + 12 the corner diagonally
      // opposite. For x = 2, y = 1, a is 13 and both halves of the cell share the edge from 13 to
      // 25.
      faces.push_back({a, static_cast<uint16_t>(a + 12), static_cast<uint16_t>(a + 1), 1});
      faces.push_back({a, static_cast<uint16_t>(a + 11), static_cast<uint16_t>(a + 12), 2});
    }
  RandomMesh(rng, 200, 5.0f, vertices, faces);
  ColModelPtr model = ReadModel(MeshModel(vertices, faces, true, 2));
  ASSERT_TRUE(model && model->data && model->data->tree && model->data->tree->boxes);
  const CColData& data = *model->data;
  const CMatrix identity;
  std::uniform_real_distribution<float> pos(-6.0f, 6.0f), z(-3.0f, 4.0f);
  std::uniform_int_distribution<int> grid(-5, 5);
  int hits = 0;
  for (int q = 0; q < 4000; ++q) {
    CVector p(pos(rng), pos(rng), z(rng));
    // Half of the lines stand on whole x and y, right over the grid's vertices, where several
    // triangles share the cut and the order of the walk decides which one is kept.
    if (q % 2) p.x = static_cast<float>(grid(rng)), p.y = static_cast<float>(grid(rng));
    const CColLine line(p, CVector(p.x, p.y, q % 5 ? -3.0f : z(rng)));

    // The general test on every triangle the walk offers, in its order,
    // inside the model's box.
    CColContact want;
    float wantBest = 1.0f;
    int32_t wantIndex = -1;
    bool wantAny = false;
    if (LineIntersectsBox(line, model->boundingMin, model->boundingMax)) {
      WalkLineBoxes(*data.tree, line, [&](uint16_t i, float&) {
        // wantAny is written anew for each triangle offered, so returning true has to end the
        // walk, or a later miss would wipe out the hit.
        return i < data.numTriangles &&
               (wantAny = LineIntersectsTriangle(line, data.vertices, data.triangles[i]));
      });
      WalkLineBoxes(*data.tree, line, [&](uint16_t i, float& lineMax) {
        if (i < data.numTriangles &&
            ProcessLineTriangle(line, data.vertices, data.triangles[i], want, wantBest)) {
          wantIndex = i;
          // Passing the nearest cut back lets the walk leave out boxes further along the line. The
          // visitor returns false throughout, so the walk itself goes on after a hit to look for a
          // nearer one.
          if (wantBest < lineMax) lineMax = wantBest;
        }
        return false;
      });
    }

    CColContact got;
    float fraction = 1.0f;
    const bool hit = ProcessLineOfSightModel(line, identity, *model, got, fraction, 0, false);
    CColContact gotWith;
    float fractionWith = 1.0f;
    CColTriangleHit triangle;
    const bool hitWith = ProcessLineOfSightModelWithTriangle(
        line, identity, *model, gotWith, fractionWith, 0, kColPartTriangles, &triangle);
    ASSERT_EQ(hit, wantIndex >= 0) << q;
    ASSERT_EQ(hitWith, wantIndex >= 0) << q;
    ASSERT_EQ(TestLineOfSightModel(line, identity, *model, 0, false), wantAny) << q;
    // On a miss only the answers are compared, not the fractions or contacts.
    if (!hit) continue;
    ++hits;
    ASSERT_EQ(Bits(fraction), Bits(wantBest)) << q;
    ASSERT_EQ(Bits(fractionWith), Bits(wantBest)) << q;
    // The fraction alone can't tell apart triangles that share an edge, so the index shows that
    // the same one was kept.
    ASSERT_EQ(triangle.index, wantIndex) << q;
    ASSERT_TRUE(ContactBits(got) == ContactBits(want)) << q;
    ASSERT_TRUE(ContactBits(gotWith) == ContactBits(want)) << q;
  }
  EXPECT_GT(hits, 1500);
}

}  // namespace
