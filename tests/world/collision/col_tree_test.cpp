/*
 * Checks the box tree that narrows sphere and line queries to a few triangles. Small trees are
 * written by hand as node records, packed to file bytes and passed to Build; larger ones come from
 * random meshes put through the chunk writer and the body reader. A static start call returns the
 * first triangle index and Drain pulls the rest with NextTriangle. That call takes no tree, so
 * walk state is shared and one query has to be drained before the next starts. Results are held
 * against hand-worked lists, brute force, or a second walk that reads the nodes directly.
 */
#include "world/collision/col_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/log_lines.h"
#include "tests/world/collision/col_test_support.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/collision_tests.h"

namespace {

// One node in file order.
struct FileNode {
  // The low six bits give each box plane to half A or, when clear, to half B; the other half keeps
  // the parent's side there. 0x40 marks A as a leaf and 0x80 marks B.
  uint8_t flags = 0x3F;  // every plane to A
  uint8_t counts = 0;
  // Plane positions in 255ths of the parent's extent: in the 10-unit box used by Build a byte of
  // 25 lies near 0.98, and 0 and 255 are the parent's own sides.
  uint8_t mins[3] = {0, 0, 0};
  uint8_t maxs[3] = {255, 255, 255};
  // The first triangle's index where that half is a leaf, otherwise the index of the child node.
  uint16_t a = 0, b = 0;
};
std::vector<uint8_t> Bytes(const std::vector<FileNode>& nodes) {
  std::vector<uint8_t> out;
  for (const FileNode& n : nodes) {
    out.push_back(n.flags);
    out.push_back(n.counts);
    out.insert(out.end(), n.mins, n.mins + 3);
    out.insert(out.end(), n.maxs, n.maxs + 3);
    out.push_back(static_cast<uint8_t>(n.a));
    out.push_back(static_cast<uint8_t>(n.a >> 8));
    out.push_back(static_cast<uint8_t>(n.b));
    out.push_back(static_cast<uint8_t>(n.b >> 8));
  }
  return out;
}
bool Build(CColTree& tree, const std::vector<FileNode>& nodes, int32_t triangles) {
  const std::vector<uint8_t> b = Bytes(nodes);
  return tree.Build({0, 0, 0}, {10, 10, 10}, static_cast<int32_t>(nodes.size()), b.data(), b.size(),
                    triangles);
}
std::vector<uint16_t> Drain(uint16_t first) {
  std::vector<uint16_t> out;
  for (uint16_t i = first; i != kColTreeNoTriangle; i = CColTree::NextTriangle()) out.push_back(i);
  return out;
}

// With every plane at its default byte both halves get the whole parent box, so the query reaches
// both leaves: A's run 10 to 12, then B's 0 and 1. The 13 passed to Build is the smallest count
// that admits index 12.
TEST(ColTree, ALeafYieldsItsRunThenTheNextHalfAndTheEndStays) {
  CColTree tree;
  FileNode root;
  root.flags = 0x3F | 0x40 | 0x80;
  root.counts = 0x23;  // A: 3, B: 2
  root.a = 10;
  root.b = 0;
  ASSERT_TRUE(Build(tree, {root}, 13));
  EXPECT_EQ(Drain(CColTree::StartSphereQuery(&tree, {5, 5, 5}, 1, false)),
            (std::vector<uint16_t>{10, 11, 12, 0, 1}));
  EXPECT_EQ(CColTree::NextTriangle(), kColTreeNoTriangle);
  EXPECT_EQ(CColTree::NextTriangle(), kColTreeNoTriangle);
  // A count of 0 still yields the first triangle.
  root.counts = 0x00;
  ASSERT_TRUE(Build(tree, {root}, 13));
  EXPECT_EQ(Drain(CColTree::StartLineQuery(&tree, CColLine({5, 5, -1}, {5, 5, 11}))),
            (std::vector<uint16_t>{10, 0}));
}

// Only leaves whose runs follow the fixed walk without overlap let a line
// walk take the nearer half first.
TEST(ColTree, LeavesInWalkOrderOnlyWhenRunsFollowTheWalk) {
  // A is walked before B. Counts of 0x23 cover a to a + 2 and b to b + 1, so b must be at least a
  // + 3 for the order to hold.
  struct Case {
    uint8_t counts;
    uint16_t a, b;
    bool inOrder;
  };
  const Case cases[] = {
      {0x23, 0, 3, true},    // A 0-2, B 3-4
      {0x23, 10, 0, false},  // B before A
      {0x23, 0, 2, false},   // B overlaps A
      {0x20, 0, 1, true},    // a count of 0 still covers its first
      {0x20, 0, 0, false},
  };
  for (const Case& c : cases) {
    CColTree tree;
    FileNode root;
    root.flags = 0x3F | 0x40 | 0x80;
    root.counts = c.counts;
    root.a = c.a;
    root.b = c.b;
    ASSERT_TRUE(Build(tree, {root}, 13));
    ASSERT_NE(tree.boxes, nullptr);
    EXPECT_EQ(tree.leavesInWalkOrder, c.inOrder) << c.a << " " << c.b;
  }
  // The tree writer lays triangles out in walk order.
  std::mt19937 rng(3);
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  RandomMesh(rng, 400, 20.0f, vertices, faces);
  ColModelPtr model = ReadModel(MeshModel(vertices, faces, true));
  ASSERT_TRUE(model && model->data && model->data->tree && model->data->tree->boxes);
  EXPECT_TRUE(model->data->tree->leavesInWalkOrder);
}

// Exact equality is wanted on the untouched sides. Scaling the extent in floats could miss the
// parent's value by a rounding step, and a triangle lying on that side could then fall outside its
// box.
TEST(ColTree, PlaneBytesAtTheEndsKeepTheParentsSidesAndASphereOutsideEndsAtOnce) {
  CColTreeNode n{};
  n.minPlane[0] = 0;
  n.maxPlane[0] = 255;
  n.minPlane[1] = 128;
  n.maxPlane[1] = 255;
  n.flags = 0x3F;  // all planes to A: B keeps the parent's box
  CVector minA, maxA, minB, maxB;
  const CVector lo(-3.3f, 1.7f, 0.1f), hi(7.9f, 2.3f, 9.7f);
  CColTree::ChildBoxes(n, lo, hi, minA, maxA, minB, maxB);
  EXPECT_EQ(minA.x, lo.x);
  EXPECT_EQ(maxA.x, hi.x);
  EXPECT_GT(minA.y, lo.y);
  EXPECT_EQ(minB.y, lo.y);
  // maxPlane[2] is still 0 from the zeroed node, which makes A flat in z; B is unaffected because
  // that plane belongs to A.
  EXPECT_EQ(maxB.z, hi.z);

  CColTree tree;
  FileNode root;
  root.flags = 0x40 | 0x80;  // every plane to B; both halves leaves
  root.counts = 0x11;
  root.maxs[0] = 50;   // B's max x shrinks to about 2
  root.mins[0] = 200;  // ...and its min x grows to about 7.8: B is empty in x
  ASSERT_TRUE(Build(tree, {root}, 1));
  // Sphere far outside the parent box.
  EXPECT_EQ(CColTree::StartSphereQuery(&tree, {50, 50, 50}, 1, false), kColTreeNoTriangle);
  EXPECT_EQ(CColTree::NextTriangle(), kColTreeNoTriangle);
}

// The last argument of StartSphereQuery chooses the flat test, which measures x and y only. At z =
// 100 the centre is 90 above the box, far beyond the radius of 1, yet its x of 0.5 lies inside A's
// 0 to 0.98.
TEST(ColTree, CylinderModeIgnoresHeight) {
  CColTree tree;
  FileNode root;
  root.flags = 0x3F | 0x40 | 0x80;
  root.counts = 0x11;
  root.maxs[0] = 25;  // A: x up to about 1
  root.mins[0] = 0;
  ASSERT_TRUE(Build(tree, {root}, 2));
  // Far above the box: a sphere misses, a flat query still finds both halves.
  EXPECT_EQ(CColTree::StartSphereQuery(&tree, {0.5f, 5, 100}, 1, false), kColTreeNoTriangle);
  // Both halves hold one triangle starting at index 0, so it comes out twice: the walk does not
  // remove duplicates.
  EXPECT_EQ(Drain(CColTree::StartSphereQuery(&tree, {0.5f, 5, 100}, 1, true)),
            (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(RectDistanceSqr2D({0, 0, 0}, {1, 1, 0}, {4, 5, 9}), 25.0f);
  EXPECT_EQ(RectDistanceSqr2D({0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 9}), 0.0f);
}

TEST(ColTree, MalformedTreesAreRefusedClean) {
  plat::SetLogMuted(true);
  CColTree tree;
  // A chain 40 deep.
  std::vector<FileNode> deep(40);
  for (int i = 0; i < 40; ++i) {
    deep[i].flags = 0x3F | 0x80;
    deep[i].counts = 0x10;
    deep[i].a = static_cast<uint16_t>(i + 1);
  }
  // The last node's A would point at node 40, which does not exist. Making it a leaf leaves the
  // depth as the sole reason for refusal.
  deep[39].flags |= 0x40;
  deep[39].a = 0;
  plat::ClearLog();
  EXPECT_FALSE(Build(tree, deep, 4));
  EXPECT_TRUE(LogMentions("deeper than 31"));
  deep.resize(31);  // 31 levels are fine
  deep[30].flags |= 0x40;
  deep[30].a = 0;
  EXPECT_TRUE(Build(tree, deep, 4));
  // The 31 B leaves give one triangle each, and the last node's A leaf, with a count of 0, still
  // gives one: 32.
  EXPECT_EQ(Drain(CColTree::StartSphereQuery(&tree, {5, 5, 5}, 20, false)).size(), 32u);

  FileNode pastCount;
  pastCount.flags = 0x3F | 0x80;
  pastCount.a = 5;
  EXPECT_FALSE(Build(tree, {pastCount}, 4));
  // The refusal also clears the 31-level tree built just before, so a failed Build leaves an empty
  // tree and not the old one.
  EXPECT_EQ(tree.nodeCount, 0);
  // Node 0 leads to node 1 and node 1 back to node 0. Both indices are in range, so a range check
  // alone would not catch the loop.
  FileNode cycle;
  cycle.flags = 0x3F | 0x80;
  cycle.a = 1;
  FileNode back;
  back.flags = 0x3F | 0x80;
  back.a = 0;  // points back at the root
  EXPECT_FALSE(Build(tree, {cycle, back}, 4));
  FileNode self;
  self.flags = 0x3F | 0x80;
  self.a = 0;
  EXPECT_FALSE(Build(tree, {self}, 4));
  FileNode leafPast;
  leafPast.flags = 0x3F | 0xC0;
  leafPast.counts = 0x3F;  // A: 15 from 0
  EXPECT_FALSE(Build(tree, {leafPast}, 14));
  EXPECT_TRUE(Build(tree, {leafPast}, 15));
  // Fewer bytes than the count promises.
  const std::vector<uint8_t> b = Bytes({leafPast});
  EXPECT_FALSE(tree.Build({0, 0, 0}, {1, 1, 1}, 2, b.data(), b.size(), 15));
  EXPECT_FALSE(tree.Build({0, 0, 0}, {1, 1, 1}, -1, b.data(), b.size(), 15));
  EXPECT_EQ(CColTree::StartSphereQuery(&tree, {0, 0, 0}, 5, false), kColTreeNoTriangle);
  plat::SetLogMuted(false);
}

// Walks the decoded tree and checks every leaf box holds its triangles.
void CheckLeafBoxes(const CColModel& model, int32_t node, const CVector& mn, const CVector& mx,
                    int depth, std::set<int32_t>& seen) {
  ASSERT_LE(depth, kColTreeMaxDepth);
  const CColTree& tree = *model.data->tree;
  const CColTreeNode& n = tree.nodes[node];
  CVector box[2][2];
  CColTree::ChildBoxes(n, mn, mx, box[0][0], box[0][1], box[1][0], box[1][1]);
  for (int half = 0; half < 2; ++half) {
    const bool leaf = n.flags & (half ? 0x80 : 0x40);
    const uint16_t child = half ? n.childB : n.childA;
    if (!leaf) {
      CheckLeafBoxes(model, child, box[half][0], box[half][1], depth + 1, seen);
      continue;
    }
    const int count = std::max(1, half ? n.leafCounts >> 4 : n.leafCounts & 15);
    for (int i = child; i < child + count; ++i) {
      seen.insert(i);
      const CColTriangle& t = model.data->triangles[i];
      for (uint16_t v : {t.a, t.b, t.c}) {
        const CVector p = model.data->GetVertex(v);
        EXPECT_TRUE(p.x >= box[half][0].x && p.y >= box[half][0].y && p.z >= box[half][0].z &&
                    p.x <= box[half][1].x && p.y <= box[half][1].y && p.z <= box[half][1].z)
            << "triangle " << i;
      }
    }
  }
}

TEST(ColTree, TheBuiltTreeFindsEveryTriangleABruteForceTestHits) {
  std::mt19937 rng(1234);
  for (int mesh = 0; mesh < 6; ++mesh) {
    std::vector<CVector> verts;
    std::vector<ColFileFace> faces;
    RandomMesh(rng, 50 + mesh * 300, 40.0f, verts, faces);
    const int32_t leafSizes[] = {15, 4, 1, 7, 2, 15};
    ColModelPtr model = ReadModel(MeshModel(verts, faces, true, leafSizes[mesh]));
    ASSERT_TRUE(model);
    ASSERT_NE(model->data->tree, nullptr);
    const CColData& d = *model->data;
    std::set<int32_t> seen;
    CheckLeafBoxes(*model, 0, d.tree->boxMin, d.tree->boxMax, 1, seen);
    EXPECT_EQ(static_cast<int32_t>(seen.size()), d.numTriangles);

    std::uniform_real_distribution<float> pos(-45, 45), rad(0.1f, 8);
    for (int q = 0; q < 200; ++q) {
      CColSphere s;
      s.Set(rad(rng), {pos(rng), pos(rng), pos(rng)});
      std::set<int32_t> fromTree;
      for (int32_t i : Drain(CColTree::StartSphereQuery(d.tree, s.centre, s.radius, false)))
        fromTree.insert(i);
      for (int32_t i = 0; i < d.numTriangles; ++i)
        if (SphereIntersectsTriangle(s, d.vertices, d.triangles[i])) {
          // The check runs one way only. The tree works on boxes and may offer triangles that the
          // exact test rejects, but it may not omit one that is hit.
          EXPECT_TRUE(fromTree.count(i)) << i;
        }
      const CColLine line({pos(rng), pos(rng), pos(rng)}, {pos(rng), pos(rng), pos(rng)});
      std::set<int32_t> onLine;
      for (int32_t i : Drain(CColTree::StartLineQuery(d.tree, line))) onLine.insert(i);
      for (int32_t i = 0; i < d.numTriangles; ++i)
        if (LineIntersectsTriangle(line, d.vertices, d.triangles[i])) {
          EXPECT_TRUE(onLine.count(i)) << i;
        }
    }
  }
}

TEST(ColTree, ABodyWithABadTreeDropsItAndTestsEveryTriangle) {
  plat::SetLogMuted(true);
  std::mt19937 rng(5);
  std::vector<CVector> verts;
  std::vector<ColFileFace> faces;
  RandomMesh(rng, 60, 10.0f, verts, faces);
  ColFileModel f = MeshModel(verts, faces, true);
  ASSERT_TRUE(f.tree);
  ColModelPtr good = ReadModel(f);
  // Point the root's A child past the node count.
  f.tree->nodeBytes[0] &= static_cast<uint8_t>(~0x40);
  // With the leaf bit cleared, bytes 8 and 9 are a child node index, low byte first: 0x7FFF, or
  // 32767, far beyond the nodes of a 60-triangle mesh.
  f.tree->nodeBytes[8] = 0xFF;
  f.tree->nodeBytes[9] = 0x7F;
  ColModelPtr bad = ReadModel(f);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->data->tree, nullptr);
  EXPECT_EQ(bad->data->numTriangles, 60);
  // Same answers with and without the tree.
  CMatrix identity;
  for (int q = 0; q < 100; ++q) {
    std::uniform_real_distribution<float> pos(-12, 12);
    const CColLine line({pos(rng), pos(rng), pos(rng)}, {pos(rng), pos(rng), pos(rng)});
    CColContact c1, c2;
    float f1 = 1.0f, f2 = 1.0f;
    const bool h1 = ProcessLineOfSightModel(line, identity, *good, c1, f1, 0, false);
    const bool h2 = ProcessLineOfSightModel(line, identity, *bad, c2, f2, 0, false);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(f1, f2);
  }
  plat::SetLogMuted(false);
}

}  // namespace

// The walk reads the boxes decoded beside the nodes; without them it decodes
// each step from the nodes. Both must give the same triangles in the same
// order, and still after a vertex moves out and the tree grows.
TEST(ColTree, TheDecodedBoxesWalkAsTheNodesDo) {
  std::mt19937 rng(77);
  std::vector<CVector> verts;
  std::vector<ColFileFace> faces;
  RandomMesh(rng, 400, 40.0f, verts, faces);
  ColModelPtr model = ReadModel(MeshModel(verts, faces, true, 4));
  ASSERT_TRUE(model);
  CColData& d = *model->data;
  ASSERT_NE(d.tree, nullptr);
  ASSERT_NE(d.tree->boxes, nullptr);
  std::uniform_real_distribution<float> pos(-45, 45), rad(0.1f, 8);
  // Runs one query twice, first with the decoded boxes and then with them hidden so the walk falls
  // back to the nodes. They are put back afterwards, or the next comparison would have no decoded
  // side.
  const auto both = [&](const auto& start) {
    const std::vector<uint16_t> decoded = Drain(start());
    CColTreeBoxes* boxes = d.tree->boxes;
    d.tree->boxes = nullptr;
    const std::vector<uint16_t> plain = Drain(start());
    d.tree->boxes = boxes;
    EXPECT_EQ(decoded, plain);
    return decoded.size();
  };
  const auto compare = [&] {
    size_t found = 0;
    for (int q = 0; q < 100; ++q) {
      const CVector c(pos(rng), pos(rng), pos(rng));
      const float r = rad(rng);
      const CColLine line({pos(rng), pos(rng), pos(rng)}, {pos(rng), pos(rng), pos(rng)});
      found += both([&] { return CColTree::StartSphereQuery(d.tree, c, r, false); });
      found += both([&] { return CColTree::StartSphereQuery(d.tree, c, r, true); });
      found += both([&] { return CColTree::StartLineQuery(d.tree, line); });
    }
    EXPECT_GT(found, 0u);
  };
  compare();
  const CVector moved(60.0f, -55.0f, 50.0f);
  // Only the tree is told of the new place; the stored vertex stays put. That is enough here,
  // since the walk yields indices from boxes without testing triangles.
  d.tree->GrowToVertex(moved, d.triangles, d.numTriangles, d.triangles[0].a);
  // Had the boxes been dropped, both sides of the comparison would read the nodes and agree
  // trivially.
  ASSERT_NE(d.tree->boxes, nullptr);
  compare();
}
