// The line walk's two-halves box test and its branch-light half choice,
// against the one-half test and the walk as it chose before, case by case.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_tree.h"

namespace {

using col_tree_detail::BothHalvesPassMoving;
using col_tree_detail::HalfPasses;

// Draws random boxes, lines and meshes from fixed seeds and requires two ways of computing the
// same thing to agree exactly. The first two tests work on a single node: HalfPasses is the
// yardstick for BothHalvesPassMoving, which is then the yardstick for BothHalvesPassAllMoving. The
// third runs ReferenceWalk and WalkLineBoxes over whole trees and compares what each hands to its
// visitor. Floats are compared through Bits, so 0 and -0 differ and a NaN can equal itself. Each
// test ends by checking its counters, so it cannot pass on draws that seldom reach the cases that
// matter.
uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A coordinate drawn from ordinary values and the awkward ones.
float Awkward(std::mt19937& rng, float ordinary) {
  static const float kOdd[] = {0.0f,   -0.0f,   1.0f,    -1.0f,  FLT_MAX,  -FLT_MAX,
                               1e-30f, -1e-30f, FLT_MIN, 1e-44f, INFINITY, -INFINITY,
                               NAN,    2.5f,    -2.5f,   1e-5f};
  std::uniform_int_distribution<int> pick(0, 15);
  std::uniform_real_distribution<float> u(-ordinary, ordinary);
  // Twelve picks in sixteen give an ordinary value. The index is drawn afresh, so all sixteen odd
  // values can come up, not just the last four.
  return pick(rng) < 12 ? u(rng) : kOdd[pick(rng)];
}

// The walk's choices as they were made one half at a time with branches;
// the reference the walk must visit alike.
template <bool kNearFirst, typename Visit>
bool ReferenceWalk(const CColTree& tree, const CColLine& line, Visit&& visit) {
  const CVector s = line.start;
  const CVector d = line.end - line.start;
  // An axis the line does not move along gets 0 rather than an infinite inverse. Callers of the
  // box tests here all follow this convention.
  const CVector inv(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                    d.z != 0.0f ? 1.0f / d.z : 0.0f);
  // The visitor gets this by reference, so a line it shortens is the one later box tests see.
  float lineMax = 1.0f;
  uint16_t stack[kColTreeStackSize];
  int32_t depth = 0;
  // Tests both halves of a node and puts the one to take in next, falling back to the stack when
  // neither passes; false means nothing is left. An entry holds the node in its low 15 bits and
  // the half in the top bit, so half B of node 5 is 0x8005.
  const auto expand = [&](uint16_t node, uint16_t& next) {
    const CColTreeBoxes& b = tree.boxes[node];
    float enterA = 0.0f, enterB = 0.0f;
    const bool passA = HalfPasses<false>(b, 0, s, d, inv, lineMax, enterA);
    const bool passB = HalfPasses<false>(b, 1, s, d, inv, lineMax, enterB);
    const uint16_t halfB = static_cast<uint16_t>(node | 0x8000);
    if (passA && passB) {
      // The comparison is strict, so halves entered at the same fraction keep A first, as does any
      // tree walked without kNearFirst.
      const bool bFirst = kNearFirst && enterB < enterA;
      if (depth < kColTreeStackSize) stack[depth++] = bFirst ? node : halfB;
      next = bFirst ? halfB : node;
      return true;
    }
    if (passA || passB) {
      next = passA ? node : halfB;
      return true;
    }
    if (depth == 0) return false;
    // A popped half is not tested again, even if the line has been shortened since it was pushed.
    next = stack[--depth];
    return true;
  };
  uint16_t entry = 0;
  bool more = expand(0, entry);
  while (more) {
    const CColTreeBoxes& b = tree.boxes[entry & 0x7FFF];
    const int h = entry >> 15;
    // A run of 0 marks an inner half whose child is another node; otherwise child is the first
    // triangle of a leaf and run is how many follow in sequence.
    if (b.run[h] == 0) {
      more = expand(b.child[h], entry);
      continue;
    }
    for (uint16_t k = 0; k < b.run[h]; ++k)
      if (visit(static_cast<uint16_t>(b.child[h] + k), lineMax)) return true;
    if (depth == 0) break;
    entry = stack[--depth];
  }
  return false;
}

// A node's two halves with awkward sides: mostly sound boxes, some inverted
// or flat; halves sharing sides.
CColTreeBoxes AwkwardHalves(std::mt19937& rng) {
  std::uniform_int_distribution<int> shape(0, 7);
  CColTreeBoxes b{};
  float* sides[6] = {b.minX, b.minY, b.minZ, b.maxX, b.maxY, b.maxZ};
  for (float* side : sides)
    for (int h = 0; h < 2; ++h) side[h] = Awkward(rng, 10.0f);
  // Six shapes in eight have each minimum swapped below its maximum. A NaN side compares false and
  // stays where it is.
  if (shape(rng) < 6)
    for (int k = 0; k < 3; ++k)
      for (int h = 0; h < 2; ++h)
        if (sides[k][h] > sides[k + 3][h]) std::swap(sides[k][h], sides[k + 3][h]);
  // Sharing sides lets a line enter both halves at the same fraction, which is the tie that
  // decides the visiting order.
  if (shape(rng) == 0) b.minX[1] = b.minX[0], b.maxZ[1] = b.maxZ[0];
  if (shape(rng) == 1) b.minY[1] = b.maxY[1];
  return b;
}

TEST(LineWalk, BothHalvesPassAsEachHalfDoes) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> shape(0, 7);
  int passes = 0, ties = 0;
  for (int q = 0; q < 250000; ++q) {
    const CColTreeBoxes b = AwkwardHalves(rng);
    CVector s(Awkward(rng, 12.0f), Awkward(rng, 12.0f), Awkward(rng, 12.0f));
    CVector e(Awkward(rng, 12.0f), Awkward(rng, 12.0f), Awkward(rng, 12.0f));
    switch (shape(rng)) {  // lines along faces, through corners, flat on an axis
      case 0:
        e.x = s.x;
        break;
      case 1:
        e.y = s.y;
        break;
      case 2:
        e.z = s.z;
        break;
      case 3:
        s = CVector(b.minX[0], b.minY[0], b.minZ[0]);
        break;
      case 4:
        e.x = -s.x;
        break;
      default:
        break;
    }
    const CVector d = e - s;
    const CVector inv(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                      d.z != 0.0f ? 1.0f / d.z : 0.0f);
    const float lineMax = q % 3 ? unit(rng) : 1.0f;
    float wantA = 0.0f, wantB = 0.0f, gotA = 0.0f, gotB = 0.0f;
    const bool passA = HalfPasses<false>(b, 0, s, d, inv, lineMax, wantA);
    const bool passB = HalfPasses<false>(b, 1, s, d, inv, lineMax, wantB);
    const int got = BothHalvesPassMoving(b, s, d, inv, lineMax, gotA, gotB);
    // Bit 0 stands for half A and bit 1 for half B, so 2 means only B passed and 3 means both.
    ASSERT_EQ(got, static_cast<int>(passA) | (static_cast<int>(passB) << 1)) << q;
    // The entry fraction is compared only for a half that passes; for one that fails the two tests
    // may leave different values.
    if (passA) ASSERT_EQ(Bits(gotA), Bits(wantA)) << q;
    if (passB) ASSERT_EQ(Bits(gotB), Bits(wantB)) << q;
    if (passA && passB) ASSERT_EQ(gotB < gotA, wantB < wantA) << q;
    passes += passA + passB;
    ties += passA && passB && wantA == wantB;
  }
  EXPECT_GT(passes, 20000);
  EXPECT_GT(ties, 500);
}

#if defined(__SSE2__)
// The test for lines moving along all three axes, with x and y in one
// register, gives the two-halves test's bits.
TEST(LineWalk, AllMovingHalvesPassAsTheTwoHalvesTestDoes) {
  using col_tree_detail::BothHalvesPassAllMoving;
  using col_tree_detail::MovingLineLanes;
  std::mt19937 rng(53);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> shape(0, 7);
  int passes = 0, checked = 0;
  for (int q = 0; q < 250000; ++q) {
    const CColTreeBoxes b = AwkwardHalves(rng);
    CVector s(Awkward(rng, 12.0f), Awkward(rng, 12.0f), Awkward(rng, 12.0f));
    CVector e(Awkward(rng, 12.0f), Awkward(rng, 12.0f), Awkward(rng, 12.0f));
    if (shape(rng) == 3) s = CVector(b.minX[0], b.minY[0], b.minZ[0]);
    // For ordinary starts these steps round away and the line is skipped below. Where a start
    // coordinate is 0 they survive, and 1 / 1e-40 overflows to an infinite inverse.
    if (shape(rng) == 4) e = s + CVector(1e-30f, -1e-38f, 1e-40f);
    const CVector d = e - s;
    // The all-moving test is only given lines that move on every axis. A NaN difference is not
    // equal to 0, so it still goes through.
    if (d.x == 0.0f || d.y == 0.0f || d.z == 0.0f) continue;
    const CVector inv(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
    const float lineMax = q % 3 ? unit(rng) : 1.0f;
    float wantA = 0.0f, wantB = 0.0f, gotA = 0.0f, gotB = 0.0f;
    const int want = BothHalvesPassMoving(b, s, d, inv, lineMax, wantA, wantB);
    const int got = BothHalvesPassAllMoving(b, MovingLineLanes(s, inv), lineMax, gotA, gotB);
    ASSERT_EQ(got, want) << q;
    // Both fractions must match here even for halves that fail, unlike in the test above.
    ASSERT_EQ(Bits(gotA), Bits(wantA)) << q;
    ASSERT_EQ(Bits(gotB), Bits(wantB)) << q;
    passes += (want & 1) + (want >> 1);
    ++checked;
  }
  EXPECT_GT(checked, 200000);
  EXPECT_GT(passes, 20000);
}
#endif

// Over random meshes and terrain, the walk offers the same triangles in the
// same order, with the line clipped as a nearest-hit query clips it.
TEST(LineWalk, TheWalkVisitsAsTheOneHalfWalkDid) {
  std::mt19937 rng(47);
  int walks = 0, visits = 0, reordered = 0;
  for (int m = 0; m < 12; ++m) {
    std::vector<CVector> vertices;
    std::vector<ColFileFace> faces;
    if (m % 3 == 0) {
      for (int y = 0; y <= 12; ++y)
        for (int x = 0; x <= 12; ++x)
          vertices.push_back(CVector(static_cast<float>(x) - 6.0f, static_cast<float>(y) - 6.0f,
                                     0.25f * static_cast<float>((x * 7 + y * 3 + m) % 5)));
      for (uint16_t y = 0; y < 12; ++y)
        for (uint16_t x = 0; x < 12; ++x) {
          // Rows hold 13 vertices, so a + 1 is the next in x, a + 13 the next in y and a + 14 the
          // far corner: x = 2, y = 1 gives 15, 16, 28 and 29.
          const uint16_t a = static_cast<uint16_t>(y * 13 + x);
          faces.push_back({a, static_cast<uint16_t>(a + 14), static_cast<uint16_t>(a + 1), 1});
          faces.push_back({a, static_cast<uint16_t>(a + 13), static_cast<uint16_t>(a + 14), 2});
        }
    }
    RandomMesh(rng, 150 + 60 * m, 6.0f, vertices, faces);
    ColModelPtr model = ReadModel(MeshModel(vertices, faces, true, 1 + m % 5));
    ASSERT_TRUE(model && model->data && model->data->tree && model->data->tree->boxes) << m;
    const CColTree& tree = *model->data->tree;
    std::uniform_real_distribution<float> pos(-8.0f, 8.0f), cut(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int q = 0; q < 4000; ++q) {
      CVector a(pos(rng), pos(rng), pos(rng)), b(pos(rng), pos(rng), pos(rng));
      switch (kind(rng)) {
        case 0:
          b.x = a.x;
          break;
        case 1:
          b.y = a.y;
          break;
        case 2:
          b.z = a.z;
          break;
        case 3:
          b = a;
          // Within 8 of the origin floats lie closer together than 1e-6, so the ends stay distinct
          // and this tiny line is not skipped as vertical.
          b.x += 1e-6f;
          break;
        case 4:
          a = CVector(0.0f, 0.0f, 0.0f);
          break;
        default:
          break;
      }
      if (a.x == b.x && a.y == b.y) continue;  // vertical lines take their own walk
      const CColLine line(a, b);
      // Clip at a fraction drawn from the triangle index, as a held hit would.
      const auto record = [&](std::vector<uint32_t>& out) {
        return [&out](uint16_t i, float& lineMax) {
          out.push_back(i);
          out.push_back(Bits(lineMax));
          // The fraction depends on the index alone, so both walks clip alike as long as they
          // visit alike. Triangle 1 gives 761 % 1000, a hit at 0.761.
          const float hit = static_cast<float>((i * 2654435761u) % 1000u) / 1000.0f;
          if (hit < lineMax) lineMax = hit;
          return false;
        };
      };
      std::vector<uint32_t> want, got;
      // The reference must take the near half first exactly when the tree's flag is set, or the
      // orders would differ.
      if (tree.leavesInWalkOrder)
        ReferenceWalk<true>(tree, line, record(want));
      else
        ReferenceWalk<false>(tree, line, record(want));
      WalkLineBoxes(tree, line, record(got));
      ASSERT_EQ(got, want) << m << " " << q;
      // A walk that stops at a visit stops at the same one.
      const uint16_t stopAt = want.empty() ? 0 : static_cast<uint16_t>(want[want.size() / 4 * 2]);
      int wantCount = 0, gotCount = 0;
      const auto stop = [&](int& count) {
        return [&count, stopAt](uint16_t i, float&) {
          ++count;
          return i == stopAt;
        };
      };
      bool wantStop = false;
      if (tree.leavesInWalkOrder)
        wantStop = ReferenceWalk<true>(tree, line, stop(wantCount));
      else
        wantStop = ReferenceWalk<false>(tree, line, stop(wantCount));
      ASSERT_EQ(WalkLineBoxes(tree, line, stop(gotCount)), wantStop) << m << " " << q;
      ASSERT_EQ(gotCount, wantCount) << m << " " << q;
      ++walks;
      visits += static_cast<int>(want.size() / 2);
      if (tree.leavesInWalkOrder) ++reordered;
    }
  }
  EXPECT_GT(walks, 40000);
  EXPECT_GT(visits, 100000);
  // Makes sure enough walks ran on trees visited near half first, not just in the fixed order.
  EXPECT_GT(reordered, 10000);
}

}  // namespace
