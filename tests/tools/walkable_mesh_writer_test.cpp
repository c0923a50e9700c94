#include "tools/lib/walkable_mesh_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/queries/col_file.h"

namespace {

void Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One cell: face 0 is (0, 2, 3) and face 1 is (0, 3, 1), both clockwise; they
// share the diagonal, face 0's edge 2 (3 -> 0) and face 1's edge 0 (0 -> 3).
TEST(WalkableMeshWriter, OneCellAdjacencyAndItsBlockBytes) {
  ColFileModel m = MakeWalkableGrid(1, 1, 1.0f);
  ASSERT_EQ(m.faces.size(), 2u);
  EXPECT_EQ(m.faces[0].a, 0);
  EXPECT_EQ(m.faces[0].b, 2);
  EXPECT_EQ(m.faces[0].c, 3);
  EXPECT_EQ(m.faces[1].b, 3);
  EXPECT_EQ(m.faces[1].c, 1);
  BuildColAdjacency(m, 7);
  std::vector<uint8_t> block = {'K', 'M', 'I', 'L'};
  Le32(block, 7);
  for (uint32_t w : {0xFFFFFFFFu, 0xFFFFFFFFu, 1u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu}) Le32(block, w);
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  ASSERT_GE(chunk.size(), block.size());
  EXPECT_EQ(
      std::vector<uint8_t>(chunk.end() - static_cast<std::ptrdiff_t>(block.size()), chunk.end()),
      block);
  // The game's reader takes it back with every triangle open to the planner.
  std::unique_ptr<CColModel> model(new CColModel);
  ASSERT_TRUE(ReadWalkableModel(m, *model));
  EXPECT_EQ(model->walkableKey, 7);
  EXPECT_EQ(model->data->walkable[0].words[2], 1u);
  EXPECT_EQ(model->data->triangles[1].flags, 1);
}

TEST(WalkableMeshWriter, MeshesJoinedEdgeToEdgeNameEachOther) {
  ColFileModel a = MakeWalkableGrid(1, 1, 1.0f), b = MakeWalkableGrid(1, 1, 1.0f);
  BuildColAdjacency(a, 1);
  BuildColAdjacency(b, 2);
  ASSERT_EQ(LinkColAdjacency(a, CVector(0, 0, 0), b, CVector(1, 0, 0)), 1);
  // a's east edge is face 1's edge 1 (3 -> 1); b's west edge is face 0's edge 0 (0 -> 2).
  EXPECT_EQ(a.walkable[1].words[1], (2u << 16) | 0u);
  EXPECT_EQ(b.walkable[0].words[0], (1u << 16) | 1u);
  EXPECT_EQ(LinkColAdjacency(a, CVector(0, 0, 0), b, CVector(5, 0, 0)), 0);
}

TEST(WalkableMeshWriter, MeshLinkTextBytes) {
  EXPECT_EQ(WriteMeshLinkText({{1.0f, -2.5f, 0.0f}, {10.0f, 0.125f, 3.0f}}, "two points"),
            "# two points\n1.000 -2.500 0.000\n10.000 0.125 3.000\n");
  EXPECT_EQ(WriteMeshLinkText({}, ""), "");
}

}  // namespace
