// The two-level walk for lines moving along every axis, against the walk a
// level at a time: the same runs in the same order with the line as long at
// each, and every model line query answering the same to the bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/core/matrix.h"
#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"

#if defined(__SSE2__)
namespace {

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Plane bytes and owners changed at random: boxes that no longer hold

std::vector<ColModelPtr> Models() {
  std::mt19937 rng(71);
  std::vector<ColModelPtr> models;
  for (int m = 0; m < 20; ++m) {
    ColFileModel file = TerrainModel(rng, 4 + m % 11, 0.5f + static_cast<float>(m % 4), m * 9,
                                     1 + m % kColTreeLeafMax, true);
    if (m % 4 == 3) ScrambleTreePlanes(rng, file);
    models.push_back(ReadModel(file));
  }
  return models;
}

// A line moving along every axis: anywhere, through grid corners (shared
// edges and corners), a hair off them, nearly vertical, very long, or
// from a box's corner.
CColLine PickLine(std::mt19937& rng, const CColModel& model, int q) {
  const CVector lo = model.boundingMin, hi = model.boundingMax;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto inside = [&](float margin) {
    return CVector(lo.x - margin + (hi.x - lo.x + 2 * margin) * unit(rng),
                   lo.y - margin + (hi.y - lo.y + 2 * margin) * unit(rng),
                   lo.z - margin + (hi.z - lo.z + 2 * margin) * unit(rng));
  };
  const auto corner = [&]() {
    return CVector(std::round(inside(0.0f).x), std::round(inside(0.0f).y), 0.0f);
  };
  CVector a = inside(2.0f), b = inside(2.0f);
  switch (q % 8) {
    case 1: {  // through a grid corner
      const CVector c = corner();
      const CVector dir(unit(rng) - 0.5f, unit(rng) - 0.5f, -1.0f - unit(rng));
      a = c - dir * 3.0f;
      b = c + dir * (1.0f + unit(rng));
      break;
    }
    case 2:  // a hair off a corner
      a = corner() + CVector(0.0f, 0.0f, 5.0f);
      b = a + CVector(std::nextafter(0.0f, 1.0f) * 8.0f, -1e-6f, -10.0f);
      a.x = std::nextafter(a.x, FLT_MAX);
      break;
    case 3:  // nearly straight down
      b = a + CVector(1e-4f, -1e-4f, -20.0f);
      break;
    case 4:  // very long
      b = a + (b - a) * 1e6f;
      break;
    case 5:  // from the model box's corner
      a = lo;
      break;
    case 6:  // along a grid line, dipping
      a = CVector(corner().x, lo.y - 1.0f, 3.0f);
      b = CVector(a.x + 1e-3f, hi.y + 1.0f, -3.0f);
      break;
    default:
      break;
  }
  return CColLine(a, b);
}

// A run visitor that shortens the line now and then and stops now and
// then, the same way for the same visits.
struct Shortener {
  uint32_t seed;
  std::vector<uint32_t> seen;
  bool operator()(uint16_t first, uint8_t count, float& lineMax) {
    seen.push_back(first | static_cast<uint32_t>(count) << 16);
    seen.push_back(Bits(lineMax));
    const uint32_t h = seed ^ (first * 2654435761u) ^ static_cast<uint32_t>(seen.size() * 40503u);
    ShortenByHash(h, lineMax);
    return (h >> 3) % 41 == 0;
  }
};

TEST(WideWalk, VisitsTheRunsAsTheWalkDoes) {
  std::mt19937 rng(3);
  int walks = 0, runs = 0, reordered = 0, scrambled = 0;
  const std::vector<ColModelPtr> models = Models();
  for (size_t m = 0; m < models.size(); ++m) {
    ASSERT_TRUE(models[m] && models[m]->data && models[m]->data->tree) << m;
    const CColTree& tree = *models[m]->data->tree;
    ASSERT_TRUE(tree.boxes && tree.wide) << m;
    for (int q = 0; q < 2500; ++q) {
      const CColLine line = PickLine(rng, *models[m], q);
      const CVector d = line.end - line.start;
      if (d.x == 0.0f || d.y == 0.0f || d.z == 0.0f) continue;
      Shortener want{static_cast<uint32_t>(rng()), {}}, got{want.seed, {}};
      bool wantStop = false, gotStop = false;
      if (tree.leavesInWalkOrder) {
        wantStop = col_tree_detail::Walk<false, true, true, true>(tree, line, want);
        gotStop = col_tree_detail::WalkWideRuns<true>(tree, line, got);
      } else {
        wantStop = col_tree_detail::Walk<false, false, true, true>(tree, line, want);
        gotStop = col_tree_detail::WalkWideRuns<false>(tree, line, got);
      }
      ASSERT_EQ(gotStop, wantStop) << m << " " << q;
      ASSERT_EQ(got.seen, want.seen) << m << " " << q;
      ++walks;
      runs += static_cast<int>(want.seen.size() / 2);
      reordered += tree.leavesInWalkOrder;
      scrambled += m % 4 == 3;
    }
  }
  EXPECT_GT(walks, 45000);
  EXPECT_GT(runs, 200000);
  EXPECT_GT(reordered, 20000);
  EXPECT_GT(scrambled, 10000);
}

struct Answers {
  bool test = false, hit = false, withTriangle = false;
  float fraction = 1.0f, fractionWithTriangle = 1.0f;
  CColContact contact, contactWithTriangle;
  int32_t triangle = -1;
};

Answers Ask(const CColLine& line, const CMatrix& at, const CColModel& model, float start,
            uint32_t flags) {
  Answers a;
  a.test = TestLineOfSightModel(line, at, model, flags, true);
  a.fraction = a.fractionWithTriangle = start;
  a.hit = ProcessLineOfSightModel(line, at, model, a.contact, a.fraction, flags, true);
  CColTriangleHit tri;
  a.withTriangle =
      ProcessLineOfSightModelWithTriangle(line, at, model, a.contactWithTriangle,
                                          a.fractionWithTriangle, flags, kColPartTriangles, &tri);
  a.triangle = tri.valid ? tri.index : -1;
  return a;
}

void ExpectSameContact(const CColContact& a, const CColContact& b, int m, int q) {
  const float fa[] = {a.point.x, a.point.y, a.point.z, a.normal.x, a.normal.y, a.normal.z, a.depth};
  const float fb[] = {b.point.x, b.point.y, b.point.z, b.normal.x, b.normal.y, b.normal.z, b.depth};
  for (int k = 0; k < 7; ++k) ASSERT_EQ(Bits(fa[k]), Bits(fb[k])) << m << " " << q << " " << k;
  ASSERT_EQ(a.surfaceA, b.surfaceA) << m << " " << q;
  ASSERT_EQ(a.surfaceB, b.surfaceB) << m << " " << q;
  ASSERT_EQ(a.pieceA, b.pieceA) << m << " " << q;
  ASSERT_EQ(a.pieceB, b.pieceB) << m << " " << q;
}

TEST(WideWalk, ModelLineQueriesAnswerAsWithoutIt) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int lines = 0, hits = 0, cornerHits = 0;
  const std::vector<ColModelPtr> models = Models();
  for (size_t m = 0; m < models.size(); ++m) {
    ASSERT_TRUE(models[m] && models[m]->data && models[m]->data->tree) << m;
    CColModel& model = *models[m];
    CColTree& tree = *model.data->tree;
    CColTreeWide* wide = tree.wide;
    ASSERT_NE(wide, nullptr) << m;
    CMatrix at;
    at.position = CVector(static_cast<float>(m), -2.0f, 1.0f);
    for (int q = 0; q < 2500; ++q) {
      CColLine line = PickLine(rng, model, q);
      line.start += at.position;
      line.end += at.position;
      const float start = q % 5 == 0 ? unit(rng) : 1.0f;
      const uint32_t flags = q % 11 == 0 ? kColIgnoreSeeThrough : 0;
      tree.wide = nullptr;
      const Answers want = Ask(line, at, model, start, flags);
      tree.wide = wide;
      const Answers got = Ask(line, at, model, start, flags);
      ASSERT_EQ(got.test, want.test) << m << " " << q;
      ASSERT_EQ(got.hit, want.hit) << m << " " << q;
      ASSERT_EQ(got.withTriangle, want.withTriangle) << m << " " << q;
      ASSERT_EQ(Bits(got.fraction), Bits(want.fraction)) << m << " " << q;
      ASSERT_EQ(Bits(got.fractionWithTriangle), Bits(want.fractionWithTriangle)) << m << " " << q;
      ASSERT_EQ(got.triangle, want.triangle) << m << " " << q;
      ExpectSameContact(got.contact, want.contact, static_cast<int>(m), q);
      ExpectSameContact(got.contactWithTriangle, want.contactWithTriangle, static_cast<int>(m), q);
      if (HasFatalFailure()) return;
      ++lines;
      hits += want.hit;
      // Lines through shared corners that hit: the nearest hit is held by
      // two or more triangles at the same fraction.
      cornerHits += want.hit && q % 8 == 1;
    }
  }
  EXPECT_GT(lines, 45000);
  EXPECT_GT(hits, 15000);
  EXPECT_GT(cornerHits, 2000);
}

}  // namespace
#endif
