// The four-lane first cuts of the line-triangle test against the one-triangle
// test, case by case, and a model's nearest-hit line query that uses them
// against the same query made a triangle at a time.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"

namespace {

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Every field a line-triangle hit writes, as bits.
std::vector<uint32_t> ContactBits(const CColContact& c) {
  return {Bits(c.point.x),  Bits(c.point.y),  Bits(c.point.z), Bits(c.normal.x),
          Bits(c.normal.y), Bits(c.normal.z), Bits(c.depth),   c.surfaceA,
          c.pieceA,         c.surfaceB,       c.pieceB};
}

CColContact FreshContact() {
  CColContact c;
  c.point = CVector(7.0f, 8.0f, 9.0f);
  c.normal = CVector(0.5f, 0.25f, 0.125f);
  c.depth = 3.0f;
  c.surfaceA = 1;
  c.pieceA = 2;
  c.surfaceB = 3;
  c.pieceB = 4;
  return c;
}

// A line coordinate: ordinary, or one of the awkward values.
float LineCoordinate(std::mt19937& rng, float ordinary) {
  static const float kOdd[] = {0.0f,  -0.0f,  1e-40f,  -1e-40f,  FLT_MIN,     1e-30f,
                               1e30f, -1e30f, FLT_MAX, -FLT_MAX, INFINITY,    -INFINITY,
                               NAN,   256.0f, -256.0f, 1e-7f,    255.9921875f};
  std::uniform_int_distribution<int> pick(0, 99);
  std::uniform_int_distribution<size_t> odd(0, sizeof kOdd / sizeof kOdd[0] - 1);
  std::uniform_real_distribution<float> u(-ordinary, ordinary);
  return pick(rng) < 90 ? u(rng) : kOdd[odd(rng)];
}

CVector Stored(const CColVertex& v) { return v.Get(); }

// A triangle's corners: ordinary, repeated (degenerate), in a row, slivers,
// on the quantisation's extremes.
void MakeCorners(std::mt19937& rng, CColVertex* v) {
  std::uniform_int_distribution<int> shape(0, 9), small(-1200, 1200), tiny(-3, 3),
      any(-32768, 32767);
  const auto set = [](CColVertex& p, int x, int y, int z) {
    p.x = static_cast<int16_t>(x);
    p.y = static_cast<int16_t>(y);
    p.z = static_cast<int16_t>(z);
  };
  for (int k = 0; k < 3; ++k) set(v[k], small(rng), small(rng), small(rng) / 4);
  switch (shape(rng)) {
    case 0:  // one point
      v[1] = v[0];
      v[2] = v[0];
      break;
    case 1:  // two corners alike
      v[2] = v[1];
      break;
    case 2:  // in a row
      set(v[2], 2 * v[1].x - v[0].x, 2 * v[1].y - v[0].y, 2 * v[1].z - v[0].z);
      break;
    case 3:  // a sliver beside its long side
      set(v[2], (v[0].x + v[1].x) / 2 + tiny(rng), (v[0].y + v[1].y) / 2 + tiny(rng),
          (v[0].z + v[1].z) / 2 + tiny(rng));
      break;
    case 4:  // the quantisation's whole range
      for (int k = 0; k < 3; ++k) set(v[k], any(rng), any(rng), any(rng));
      break;
    case 5:  // standing up (x or y dominant normals)
      set(v[2], v[0].x, v[0].y, v[0].z + 300);
      break;
    case 6:
      set(v[1], v[0].x, v[0].y + 200, v[0].z);
      set(v[2], v[0].x, v[0].y, v[0].z + 200);
      break;
    default:
      break;
  }
}

// A line near the corners: ordinary, through a corner or an edge point, in
// the plane, of no length, flat on an axis, or with awkward coordinates.
CColLine MakeLine(std::mt19937& rng, const CColVertex* v) {
  std::uniform_int_distribution<int> shape(0, 11), corner(0, 2);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float reach = 12.0f;
  CVector s(LineCoordinate(rng, reach), LineCoordinate(rng, reach), LineCoordinate(rng, reach));
  CVector e(LineCoordinate(rng, reach), LineCoordinate(rng, reach), LineCoordinate(rng, reach));
  const CVector a = Stored(v[corner(rng)]), b = Stored(v[corner(rng)]);
  switch (shape(rng)) {
    case 0:  // through a corner
      e = a + (a - s);
      break;
    case 1: {  // through a point on an edge
      const CVector p = a + (b - a) * unit(rng);
      e = p + (p - s) * unit(rng) * 3.0f;
      break;
    }
    case 2:  // along an edge (in the plane)
      s = a;
      e = b;
      break;
    case 3:  // in the plane, past the triangle
      s = a + (a - b);
      e = b + (b - a) * 2.0f;
      break;
    case 4:
      e = s;
      break;
    case 5:
      e.x = s.x;
      break;
    case 6:
      e.z = s.z;
      break;
    case 7:  // steep through the middle
      s = (a + b) * 0.5f + CVector(0.1f, -0.2f, 5.0f);
      e = s + CVector(unit(rng) - 0.5f, unit(rng) - 0.5f, -10.0f);
      break;
    default:
      break;
  }
  return CColLine(s, e);
}

// Four triangles' first cuts and their exact tests taken in order against
// the one-triangle test in order, from the same held hit: every answer,
// every fraction bit and every contact field alike.
TEST(LineTriangleCuts, FourLanesAnswerAsOneTriangleAtATime) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> countPick(1, 4), bestPick(0, 5), vertexPick(0, 11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int cases = 0, cut = 0, exact = 0, hits = 0, ties = 0;
  for (int q = 0; q < 100000; ++q) {
    CColVertex v[12];
    for (int k = 0; k < 4; ++k) MakeCorners(rng, v + 3 * k);
    CColTriangle t[4];
    for (int k = 0; k < 4; ++k) {
      t[k].a = static_cast<uint16_t>(3 * k);
      t[k].b = static_cast<uint16_t>(3 * k + 1);
      t[k].c = static_cast<uint16_t>(3 * k + 2);
      t[k].surface = static_cast<uint8_t>(k + 5);
      if (k > 0 && bestPick(rng) == 0) t[k] = t[k - 1];  // the same triangle twice: a tie
      if (bestPick(rng) == 1)                            // corners shared across triangles
        t[k].b = static_cast<uint16_t>(vertexPick(rng));
    }
    const CColLine line = MakeLine(rng, v + 3 * (q % 4));
    const int32_t count = countPick(rng);
    float startBest = 1.0f;
    switch (bestPick(rng)) {
      case 0:
        startBest = unit(rng);
        break;
      case 1:
        startBest = 2.0f;
        break;
      case 2:
        startBest = 0.0f;
        break;
      default:
        break;
    }
    const bool takeEqual = q % 2 == 0;

    float wantBest = startBest, gotBest = startBest;
    CColContact want = FreshContact(), got = FreshContact();
    CLineTriangleCuts cuts;
    CutLineTriangles(line, v, t, count, cuts);
    ASSERT_EQ(cuts.miss >> count, 0u) << q;
    ASSERT_EQ(cuts.timed >> count, 0u) << q;
    // The same cuts from lanes made beforehand (three spare lanes after).
    CLineTriangleLane lanes[7] = {};
    for (int32_t k = 0; k < count; ++k) MakeLineTriangleLane(v, t[k], lanes[k]);
    CLineTriangleCuts fromLanes;
    CutLineTriangleLanes(line, lanes, count, fromLanes);
    ASSERT_EQ(fromLanes.miss, cuts.miss) << q;
    ASSERT_EQ(fromLanes.timed, cuts.timed) << q;
    for (int32_t k = 0; k < count; ++k)
      ASSERT_EQ(Bits(fromLanes.roughT[k]), Bits(cuts.roughT[k])) << q << " lane " << k;
    for (int32_t k = 0; k < count; ++k) {
      const bool wantHit = ProcessLineTriangle(line, v, t[k], want, wantBest, takeEqual);
      const bool passes = PassesLineTriangleCuts(cuts, k, gotBest);
      const bool gotHit =
          passes && ProcessLineTrianglePastCuts(line, v, t[k], got, gotBest, takeEqual);
      ASSERT_EQ(gotHit, wantHit) << q << " lane " << k;
      ASSERT_EQ(Bits(gotBest), Bits(wantBest)) << q << " lane " << k;
      ASSERT_EQ(ContactBits(got), ContactBits(want)) << q << " lane " << k;
      ++cases;
      cut += !passes;
      exact += passes;
      hits += wantHit;
      ties += wantHit && k > 0 && t[k].a == t[k - 1].a && t[k].b == t[k - 1].b;
    }
  }
  EXPECT_GT(cases, 240000);
  EXPECT_GT(cut, 120000);
  EXPECT_GT(exact, 80000);
  EXPECT_GT(hits, 6000);
  EXPECT_GT(ties, 200);
}

// A lane's cuts do not depend on the lanes beside it or on how many follow.
TEST(LineTriangleCuts, ALaneIsCutAloneAsAmongOthers) {
  std::mt19937 rng(77);
  for (int q = 0; q < 20000; ++q) {
    CColVertex v[12];
    for (int k = 0; k < 4; ++k) MakeCorners(rng, v + 3 * k);
    CColTriangle t[4];
    for (int k = 0; k < 4; ++k)
      t[k] = {static_cast<uint16_t>(3 * k), static_cast<uint16_t>(3 * k + 1),
              static_cast<uint16_t>(3 * k + 2), 0, 0};
    const CColLine line = MakeLine(rng, v + 3 * (q % 4));
    CLineTriangleCuts all;
    CutLineTriangles(line, v, t, 4, all);
    for (int32_t k = 0; k < 4; ++k) {
      CLineTriangleCuts one;
      CutLineTriangles(line, v, t + k, 1, one);
      ASSERT_EQ(one.miss, (all.miss >> k) & 1u) << q << " lane " << k;
      ASSERT_EQ(one.timed, (all.timed >> k) & 1u) << q << " lane " << k;
      if (one.timed) ASSERT_EQ(Bits(one.roughT[0]), Bits(all.roughT[k])) << q << " lane " << k;
    }
  }
}

// The nearest-hit query as it was made a triangle at a time, in model space
// (an identity placement): the reference for the query's answers.
bool NearestHitOneAtATime(const CColModel& model, const CColLine& worldLine, CColContact& contact,
                          float& fraction, int32_t& bestTriangle) {
  const CMatrix identity;
  CMatrix inverse;
  InvertOrthonormal(identity, inverse);
  const CColLine line(TransformPoint(inverse, worldLine.start),
                      TransformPoint(inverse, worldLine.end));
  if (!LineIntersectsBox(line, model.boundingMin, model.boundingMax)) return false;
  const CColData& data = *model.data;
  float best = 1.0f;
  bestTriangle = -1;
  const bool reorder = data.tree && data.tree->boxes && data.tree->leavesInWalkOrder;
  const auto visit = [&](int32_t i, float& lineMax) {
    if (i >= data.numTriangles) return false;
    if (ProcessLineTriangle(line, data.vertices, data.triangles[i], contact, best,
                            reorder && bestTriangle > i)) {
      bestTriangle = i;
      if (best < lineMax) lineMax = best;
    }
    return false;
  };
  if (data.tree && data.tree->boxes) {
    WalkLineBoxes(*data.tree, line, [&](uint16_t i, float& lineMax) { return visit(i, lineMax); });
  } else {
    float lineMax = 1.0f;
    for (int32_t i = 0; i < data.numTriangles; ++i) visit(i, lineMax);
  }
  if (!(best < 1.0f)) return false;
  contact.point = TransformPoint(identity, contact.point);
  contact.normal = TransformDirection(identity, contact.normal);
  fraction *= best;
  return true;
}

// The yes/no line test as it was made a triangle at a time.
bool AnyHitOneAtATime(const CColModel& model, const CColLine& line) {
  if (!LineIntersectsBox(line, model.boundingMin, model.boundingMax)) return false;
  const CColData& data = *model.data;
  const auto visit = [&](int32_t i) {
    return i < data.numTriangles && LineIntersectsTriangle(line, data.vertices, data.triangles[i]);
  };
  if (data.tree && data.tree->boxes)
    return WalkLineBoxes(*data.tree, line, [&](uint16_t i, float&) { return visit(i); });
  for (int32_t i = 0; i < data.numTriangles; ++i)
    if (visit(i)) return true;
  return false;
}

// A vertex moved in world space remakes its triangles' lanes: lines
// through the triangle's new place answer as the query made a triangle at a
// time.
TEST(LineTriangleCuts, AMovedVertexRemakesItsTrianglesLanes) {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  std::mt19937 rng(9);
  RandomMesh(rng, 200, 5.0f, vertices, faces);
  ColModelPtr model = ReadModel(MeshModel(vertices, faces, true));
  ASSERT_TRUE(model && model->data && model->data->tree && model->data->tree->lanes);
  const CColData& data = *model->data;
  const CMatrix identity;
  int hits = 0;
  for (int32_t i = 0; i < data.numTriangles; i += 7) {
    const CColTriangle t = data.triangles[i];
    const CVector was =
        (data.GetVertex(t.a) + data.GetVertex(t.b) + data.GetVertex(t.c)) * (1.0f / 3.0f);
    // Corner a takes a corner of the triangle beside it (often in the same
    // leaf, so inside the boxes that lead to this one).
    model->SetVertexWorld(t.a, data.GetVertex(data.triangles[i ^ 1].b));
    for (int32_t k = 0; k < data.numTriangles; ++k) {
      CLineTriangleLane lane;
      MakeLineTriangleLane(data.vertices, data.triangles[k], lane);
      ASSERT_EQ(std::memcmp(&lane, &data.tree->lanes[k], sizeof lane), 0) << i << " " << k;
    }
    const CVector now =
        (data.GetVertex(t.a) + data.GetVertex(t.b) + data.GetVertex(t.c)) * (1.0f / 3.0f);
    for (const CVector& at : {now, was}) {
      const CColLine line(at + CVector(0.01f, 0.02f, 9.0f), at + CVector(-0.01f, 0.0f, -9.0f));
      CColContact want = FreshContact(), got = FreshContact();
      float wantF = 1.0f, gotF = 1.0f;
      int32_t index = -1;
      const bool wantHit = NearestHitOneAtATime(*model, line, want, wantF, index);
      ASSERT_EQ(ProcessLineOfSightModel(line, identity, *model, got, gotF, 0, false), wantHit) << i;
      ASSERT_EQ(Bits(gotF), Bits(wantF)) << i;
      ASSERT_EQ(ContactBits(got), ContactBits(want)) << i;
      hits += wantHit;
    }
  }
  EXPECT_GT(hits, 15);
}

// Over terrain, random meshes and stacked copies, with trees of every leaf
// size and none, lines through corners, edges and faces give every bit the
// same as the query made a triangle at a time, and the yes/no test the same
// answer.
TEST(LineTriangleCuts, TheNearestHitQueryAnswersAsOneTriangleAtATime) {
  std::mt19937 rng(5);
  int lines = 0, hits = 0;
  for (int m = 0; m < 18; ++m) {
    std::vector<CVector> vertices;
    std::vector<ColFileFace> faces;
    if (m % 3 != 2) {
      for (int y = 0; y <= 14; ++y)
        for (int x = 0; x <= 14; ++x)
          vertices.push_back(CVector(static_cast<float>(x) - 7.0f, static_cast<float>(y) - 7.0f,
                                     0.25f * static_cast<float>((x * 5 + y * 3 + m) % 7)));
      for (uint16_t y = 0; y < 14; ++y)
        for (uint16_t x = 0; x < 14; ++x) {
          const uint16_t a = static_cast<uint16_t>(y * 15 + x);
          faces.push_back({a, static_cast<uint16_t>(a + 16), static_cast<uint16_t>(a + 1),
                           static_cast<uint8_t>(1 + x % 3)});
          faces.push_back({a, static_cast<uint16_t>(a + 15), static_cast<uint16_t>(a + 16), 2});
        }
      if (m % 3 == 1) {  // the same sheet again: equal hits on two triangles
        const size_t n = faces.size();
        for (size_t f = 0; f < n; ++f) faces.push_back(faces[f]);
      }
    }
    RandomMesh(rng, 80 + 40 * m, 7.0f, vertices, faces);
    const bool withTree = m % 6 != 5;
    ColModelPtr model = ReadModel(MeshModel(vertices, faces, withTree, 1 + m % 15));
    ASSERT_TRUE(model && model->data) << m;
    const std::vector<CVector> stored = [&] {
      std::vector<CVector> out;
      for (int32_t i = 0; i < model->data->vertexCount; ++i)
        out.push_back(model->data->GetVertex(i));
      return out;
    }();
    std::uniform_real_distribution<float> pos(-9.0f, 9.0f), unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<size_t> pick(0, stored.size() - 1);
    const CMatrix identity;
    for (int q = 0; q < 3000; ++q) {
      CVector a(pos(rng), pos(rng), pos(rng) + 4.0f), b(pos(rng), pos(rng), pos(rng) - 4.0f);
      switch (kind(rng)) {
        case 0:  // through a stored corner
          b = stored[pick(rng)];
          b = b + (b - a);
          break;
        case 1: {  // through an edge point
          const CVector p = stored[pick(rng)], r = stored[pick(rng)];
          b = p + (r - p) * 0.5f;
          b = b + (b - a) * unit(rng);
          break;
        }
        case 2:
          b.z = a.z;
          break;
        case 3:
          b = a + CVector(1e-6f, 0.0f, -3.0f);
          break;
        default:
          break;
      }
      if (a.x == b.x && a.y == b.y) continue;  // vertical lines take their own tests
      const CColLine line(a, b);
      CColContact want = FreshContact(), got = FreshContact();
      float wantFraction = 1.0f, gotFraction = 1.0f;
      int32_t bestTriangle = -1;
      const bool wantHit = NearestHitOneAtATime(*model, line, want, wantFraction, bestTriangle);
      const bool gotHit =
          ProcessLineOfSightModel(line, identity, *model, got, gotFraction, 0, false);
      ASSERT_EQ(gotHit, wantHit) << m << " " << q;
      ASSERT_EQ(Bits(gotFraction), Bits(wantFraction)) << m << " " << q;
      ASSERT_EQ(ContactBits(got), ContactBits(want)) << m << " " << q;
      ASSERT_EQ(TestLineOfSightModel(line, identity, *model, 0, false),
                AnyHitOneAtATime(*model, line))
          << m << " " << q;
      ++lines;
      hits += wantHit;
    }
  }
  EXPECT_GT(lines, 45000);
  EXPECT_GT(hits, 10000);
}

}  // namespace
