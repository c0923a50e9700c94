// A vertical line read from the grid of cells against the tree walk: the
// same triangles in the same order with the line as long at each (less
// those the line-triangle tests miss, for the model's own grid), and the
// model queries' every answer bit with and without the grid, over terrains,
// fences, random meshes with walls and slivers, and trees whose boxes do not
// hold their triangles; lines on cell and region borders, outside the
// model, both ways, short, long and of no length.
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

// What a walk offered: each triangle with the line's length at the time.
struct Offer {
  uint16_t triangle;
  uint32_t lineMax;
  bool operator==(const Offer& o) const { return triangle == o.triangle && lineMax == o.lineMax; }
};

// A visitor that shortens the line now and then (never lengthens it, as
// no query does) (to lengths the boxes'
// tests meet at their edges too) and stops now and then, the same way for
// the same offers.
struct Shortener {
  uint32_t seed;
  std::vector<Offer> offers;
  bool operator()(uint16_t i, float& lineMax) {
    offers.push_back({i, Bits(lineMax)});
    const uint32_t h = (seed ^ (i * 2654435761u) ^ static_cast<uint32_t>(offers.size() * 40503u));
    ShortenByHash(h, lineMax);
    return (h >> 3) % 29 == 0;
  }
};

// A fence of `n` x `n` squares standing in the plane x = 0.5, leaning a
// little now and then: a grid one column wide.
ColFileModel Fence(std::mt19937& rng, int n, int32_t leaf) {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  for (int z = 0; z <= n; ++z)
    for (int y = 0; y <= n; ++y)
      vertices.push_back(CVector(rng() % 4 ? 0.5f : 0.5f + 0.0078125f * static_cast<float>(z),
                                 static_cast<float>(y) - n * 0.5f, static_cast<float>(z)));
  const auto at = [&](int y, int z) { return static_cast<uint16_t>(z * (n + 1) + y); };
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y) {
      faces.push_back({at(y, z), at(y + 1, z + 1), at(y + 1, z), 1});
      faces.push_back({at(y, z), at(y, z + 1), at(y + 1, z + 1), 2});
    }
  return MeshModel(vertices, faces, true, leaf);
}

// Plane bytes and plane owners changed at random: boxes that no longer hold

// Points that sit on the grid's and the leaves' borders, a hair either
// side, at vertices, outside the model, and anywhere.
CVector PickPoint(std::mt19937& rng, const CColTree& tree, const CColData& data) {
  const CColVerticalGrid& g = *tree.grid;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const auto nudge = [&](float v) {
    switch (rng() % 4) {
      case 0:
        return std::nextafter(v, -FLT_MAX);
      case 1:
        return std::nextafter(v, FLT_MAX);
      default:
        return v;
    }
  };
  const auto along = [&](float lo, float hi) { return lo + (hi - lo) * unit(rng); };
  float x = along(g.minX - 1.0f, g.maxX + 1.0f), y = along(g.minY - 1.0f, g.maxY + 1.0f);
  switch (rng() % 6) {
    case 0: {  // a cell border
      const int c = g.columns > 1 ? static_cast<int>(rng() % g.columns) : 0;
      const int r = g.rows > 1 ? static_cast<int>(rng() % g.rows) : 0;
      if (g.cellsPerX > 0.0f) x = nudge(g.minX + static_cast<float>(c) / g.cellsPerX);
      if (g.cellsPerY > 0.0f) y = nudge(g.minY + static_cast<float>(r) / g.cellsPerY);
      break;
    }
    case 1: {  // a listed region's border
      const uint32_t total = g.cellStart[g.columns * g.rows];
      const CColVerticalLeaf& e = g.leaves[g.entries[rng() % total].leaf];
      if (std::isfinite(e.minX)) x = nudge(rng() % 2 ? e.minX : e.maxX);
      if (std::isfinite(e.minY)) y = nudge(rng() % 2 ? e.minY : e.maxY);
      break;
    }
    case 2: {  // a vertex
      const CVector v = data.GetVertex(static_cast<int32_t>(rng() % data.vertexCount));
      x = nudge(v.x);
      y = nudge(v.y);
      break;
    }
    case 3:  // the extent's edges and beyond
      x = nudge(rng() % 2 ? g.minX : g.maxX);
      if (rng() % 2) y = rng() % 2 ? 1e30f : -FLT_MAX;
      break;
    default:
      break;
  }
  return CVector(x, y, 0.0f);
}

CColLine PickLine(std::mt19937& rng, const CVector& at) {
  std::uniform_real_distribution<float> z(-4.0f, 4.0f);
  const float ends[] = {20.0f, -20.0f, 0.0f, -0.0f, 0.25f, 1e-7f, 1e30f, -FLT_MAX, INFINITY};
  float top = rng() % 3 ? z(rng) : ends[rng() % 9];
  float bottom = rng() % 3 ? z(rng) : ends[rng() % 9];
  switch (rng() % 8) {
    case 0:
      bottom = top;  // no length
      break;
    case 1:
      bottom = std::nextafter(top, -FLT_MAX);  // next to none
      break;
    default:
      break;
  }
  const float ex = at.x == 0.0f && rng() % 2 ? -at.x : at.x;
  return CColLine(CVector(at.x, at.y, top), CVector(ex, at.y, bottom));
}

struct ContactBits {
  uint32_t v[6] = {};
  uint8_t parts[4] = {};
  explicit ContactBits(const CColContact& c) {
    const float f[6] = {c.point.x, c.point.y, c.point.z, c.normal.x, c.normal.y, c.normal.z};
    for (int k = 0; k < 6; ++k) v[k] = Bits(f[k]);
    parts[0] = c.surfaceA;
    parts[1] = c.pieceA;
    parts[2] = c.surfaceB;
    parts[3] = c.pieceB;
  }
  bool operator==(const ContactBits& o) const {
    return std::memcmp(v, o.v, sizeof v) == 0 && std::memcmp(parts, o.parts, 4) == 0;
  }
};

// The three model queries' answers, every bit of them.
struct Answers {
  bool any = false, hit = false, hitWith = false;
  uint32_t fraction = 0, fractionWith = 0;
  int32_t triangle = -1;
  CColContact contact, contactWith;
};
Answers Ask(const CColModel& model, const CColLine& line) {
  const CMatrix identity;
  Answers a;
  a.any = TestLineOfSightModel(line, identity, model, 0, false);
  float f = 1.0f, g = 1.0f;
  a.hit = ProcessLineOfSightModel(line, identity, model, a.contact, f, 0, false);
  CColTriangleHit t;
  a.hitWith = ProcessLineOfSightModelWithTriangle(line, identity, model, a.contactWith, g, 0,
                                                  kColPartTriangles, &t);
  a.fraction = Bits(f);
  a.fractionWith = Bits(g);
  a.triangle = a.hitWith ? t.index : -1;
  return a;
}

// One model: its own grid's offers against the walk's (the left-out ones
// missed by the line-triangle tests), the queries' answers with and without
// the grid, and a grid offering every leaf triangle against the walk offer
// by offer.
void CompareWalks(CColModel& model, std::mt19937& rng, int lines, int& offered, int& left) {
  CColTree& tree = *model.data->tree;
  const CColData& data = *model.data;
  CColVerticalGrid* own = tree.grid;
  CColVerticalGrid* every = BuildVerticalGrid(tree.boxes, tree.nodeCount, nullptr, 0, nullptr, 0);
  ASSERT_NE(every, nullptr);
  for (int q = 0; q < lines; ++q) {
    tree.grid = own;
    const CColLine line = PickLine(rng, PickPoint(rng, tree, data));

    // The grid's offers are the walk's, less triangles no test finds the
    // line in (lines shortened at hits only, as the queries do).
    std::vector<Offer> walk, grid;
    const auto hitsOnly = [&](std::vector<Offer>& offers) {
      return [&offers, &data, &line](uint16_t i, float& lineMax) {
        offers.push_back({i, Bits(lineMax)});
        CColContact c;
        float best = lineMax;
        if (ProcessLineTriangle(line, data.vertices, data.triangles[i], c, best)) lineMax = best;
        return false;
      };
    };
    auto walkVisit = hitsOnly(walk);
    col_tree_detail::Walk<true, false>(tree, line, walkVisit);
    WalkVerticalLineBoxes(tree, line, hitsOnly(grid));
    size_t g = 0;
    for (const Offer& o : walk) {
      if (g < grid.size() && grid[g] == o) {
        ++g;
        continue;
      }
      CColContact c;
      float best = 2.0f;
      ASSERT_FALSE(LineIntersectsTriangle(line, data.vertices, data.triangles[o.triangle])) << q;
      ASSERT_FALSE(ProcessLineTriangle(line, data.vertices, data.triangles[o.triangle], c, best));
      ++left;
    }
    ASSERT_EQ(g, grid.size()) << q;

    const Answers with = Ask(model, line);
    tree.grid = nullptr;
    const Answers without = Ask(model, line);
    ASSERT_EQ(with.any, without.any) << q;
    ASSERT_EQ(with.hit, without.hit) << q;
    ASSERT_EQ(with.hitWith, without.hitWith) << q;
    ASSERT_EQ(with.fraction, without.fraction) << q;
    ASSERT_EQ(with.fractionWith, without.fractionWith) << q;
    ASSERT_EQ(with.triangle, without.triangle) << q;
    ASSERT_TRUE(ContactBits(with.contact) == ContactBits(without.contact)) << q;
    ASSERT_TRUE(ContactBits(with.contactWith) == ContactBits(without.contactWith)) << q;

    // Any shortening, any stop: offer by offer.
    tree.grid = every;
    Shortener walkAll{static_cast<uint32_t>(q), {}}, gridAll{static_cast<uint32_t>(q), {}};
    const bool walkStop = col_tree_detail::Walk<true, false>(tree, line, walkAll);
    const bool gridStop = WalkVerticalLineBoxes(tree, line, gridAll);
    ASSERT_EQ(walkStop, gridStop) << q;
    ASSERT_EQ(walkAll.offers.size(), gridAll.offers.size()) << q;
    for (size_t k = 0; k < walkAll.offers.size(); ++k)
      ASSERT_TRUE(walkAll.offers[k] == gridAll.offers[k]) << q;
    offered += static_cast<int>(walkAll.offers.size());
  }
  tree.grid = own;
  FreeVerticalGrid(every);
}

TEST(VerticalGrid, OffersWhatTheWalkOffersInItsOrder) {
  std::mt19937 rng(5);
  int offered = 0, left = 0, grids = 0;
  for (int m = 0; m < 24; ++m) {
    ColFileModel file = m % 8 == 7 ? Fence(rng, 8 + m % 5, 1 + m % 4)
                                   : TerrainModel(rng, 6 + m % 9, 0.5f + static_cast<float>(m % 4),
                                                  m * 6, 1 + m % kColTreeLeafMax);
    if (m % 3 == 2) ScrambleTreePlanes(rng, file);
    ColModelPtr model = ReadModel(file);
    ASSERT_TRUE(model && model->data && model->data->tree);
    if (!model->data->tree->grid) continue;
    ++grids;
    CompareWalks(*model, rng, 3000, offered, left);
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(grids, 16);
  EXPECT_GT(offered, 100000);
  EXPECT_GT(left, 20000);
}

// A moved corner can bring its triangle over cells whose lists left it out:
// straight-down lines there must still find it.
TEST(VerticalGrid, AMovedVertexIsFoundAsTheWalkFindsIt) {
  std::mt19937 rng(11);
  ColFileModel file = TerrainModel(rng, 12, 1.0f, 0, 2);
  ColModelPtr model = ReadModel(file);
  ASSERT_TRUE(model && model->data && model->data->tree && model->data->tree->grid);
  const CColData& data = *model->data;
  CColTree& tree = *data.tree;
  int hits = 0;
  // Square by square, the first triangle's lone corner takes the far corner
  // of its neighbour, raised: the triangle turns over into the neighbour's
  // half of the square and lies above it.
  for (int32_t i = 0; i + 1 < 2 * 12 * 12; i += 2 * 5) {
    const CColTriangle t = data.triangles[i];
    model->SetVertexWorld(t.a, data.GetVertex(data.triangles[i + 1].b) + CVector(0.0f, 0.0f, 3.0f));
    const CVector at =
        data.GetVertex(t.a) * 0.6f + data.GetVertex(t.b) * 0.2f + data.GetVertex(t.c) * 0.2f;
    const CColLine line(at + CVector(0.0f, 0.0f, 9.0f), at - CVector(0.0f, 0.0f, 9.0f));
    const Answers now = Ask(*model, line);
    CColVerticalGrid* kept = tree.grid;
    tree.grid = nullptr;
    const Answers walked = Ask(*model, line);
    tree.grid = kept;
    ASSERT_EQ(now.hit, walked.hit) << i;
    ASSERT_EQ(now.fraction, walked.fraction) << i;
    ASSERT_EQ(now.triangle, walked.triangle) << i;
    ASSERT_TRUE(ContactBits(now.contact) == ContactBits(walked.contact)) << i;
    hits += walked.triangle == i;
  }
  EXPECT_GT(hits, 5);
}

TEST(VerticalGrid, SmallTreesAndBoxesOutOfOrderAreWalked) {
  std::mt19937 rng(9);
  ColModelPtr small = ReadModel(TerrainModel(rng, 2, 1.0f, 0, 1));
  ASSERT_TRUE(small && small->data->tree);
  EXPECT_EQ(small->data->tree->grid, nullptr);
  ColModelPtr big = ReadModel(TerrainModel(rng, 12, 1.0f, 0, 2));
  ASSERT_TRUE(big && big->data->tree);
  ASSERT_NE(big->data->tree->grid, nullptr);
  const CColVerticalGrid& g = *big->data->tree->grid;
  for (int32_t c = 0; c < g.columns * g.rows; ++c)
    EXPECT_LE(g.cellStart[c + 1] - g.cellStart[c], static_cast<uint32_t>(kColVerticalCellMax));
  // A tree box upside down in z (its halves' ranges then leave their
  // parents') and one not finite.
  for (const float top : {-5.0f, INFINITY}) {
    ColFileModel file = TerrainModel(rng, 12, 1.0f, 0, 2);
    file.tree->max.z = top;
    ColModelPtr odd = ReadModel(file);
    ASSERT_TRUE(odd && odd->data->tree && odd->data->tree->boxes);
    EXPECT_EQ(odd->data->tree->grid, nullptr);
  }
}

}  // namespace
