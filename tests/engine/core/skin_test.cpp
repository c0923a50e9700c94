/*
 * Exercises skinning from bone weights to finished vertices: cutting a mesh into partitions under
 * bone limits, saving and loading skinned scenes, reading an older layout, comparing and
 * describing, and skinning in software. Most tests take their mesh from a strip of quads and their
 * weights from a matching set of bones. The two helpers must agree on vertex numbering: column i
 * of the strip holds vertices 2i and 2i+1. Changing the order of either one shifts the expected
 * bones, weights and counts throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/description_lines.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class SkinTest : public EngineTest {};

// A strip of quads along x: vertex pairs (i, 0) and (i, 1), two triangles
// per quad; `dupAt` repeats vertex 0's position as an extra last vertex.
NiPointer<NiTriShapeData> Strip(uint16_t quads, bool degenerate = false) {
  // Neighbouring quads share a column, so n quads need n + 1 columns of two vertices: 2 quads give
  // 6 vertices.
  const uint16_t verts = uint16_t(2 * (quads + 1));
  // This array and the triangle list are handed to the shape data at the end; the function itself
  // never frees them.
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * verts));
  for (uint16_t i = 0; i <= quads; ++i) {
    v[2 * i] = NiPoint3(float(i), 0, 0);
    v[2 * i + 1] = NiPoint3(float(i), 1, 0);
  }
  const uint16_t tris = uint16_t(2 * quads + (degenerate ? 1 : 0));
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3 * tris));
  for (uint16_t q = 0; q < quads; ++q) {
    const uint16_t a = uint16_t(2 * q), b = uint16_t(a + 1), c = uint16_t(a + 2),
                   d = uint16_t(a + 3);
    // Both triangles wind the same way. For q = 1 the corners are 2, 3, 4, 5 and the triangles (2,
    // 4, 3) and (3, 4, 5).
    const uint16_t t[6] = {a, c, b, b, c, d};
    for (int k = 0; k < 6; ++k) list[6 * q + k] = t[k];
  }
  if (degenerate) {
    // The extra triangle (0, 0, 1) names vertex 0 twice, so it has no area. With 2 quads it is the
    // fifth triangle and starts at list[12].
    list[3 * (tris - 1)] = 0;
    list[3 * (tris - 1) + 1] = 0;
    list[3 * (tris - 1) + 2] = 1;
  }
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(verts, v, nullptr, nullptr, nullptr, 0, 0);
  data->ReplaceTriangles(tris, list);
  return data;
}

// Bone i weights the vertices of column i (and column i+1 by half).
NiPointer<NiSkinData> ColumnBones(uint16_t quads) {
  NiPointer<NiSkinData> skin = new NiSkinData;
  // One bone for each column, so the count is one more than the number of quads.
  skin->SetBoneCount(quads + 1u);
  for (uint16_t i = 0; i <= quads; ++i) {
    std::vector<NiSkinData::BoneVertData> w = {{uint16_t(2 * i), 1.0f},
                                               {uint16_t(2 * i + 1), 1.0f}};
    // The last column has no right-hand neighbour; without this check its bone would name vertices
    // past the end of the strip. The weights are left unnormalised: a vertex in column 0 sums to
    // 1, one in a later column to 1 + 0.5 = 1.5.
    if (i < quads) {
      w.push_back({uint16_t(2 * i + 2), 0.5f});
      w.push_back({uint16_t(2 * i + 3), 0.5f});
    }
    skin->SetBoneWeights(i, w);
  }
  return skin;
}

TEST_F(SkinTest, AMeshThatFitsBecomesOnePartition) {
  NiPointer<NiTriShapeData> mesh = Strip(2, true);
  NiPointer<NiSkinData> skin = ColumnBones(2);  // 3 bones, at most 2 per vertex
  NiPointer<NiSkinPartition> p = new NiSkinPartition;
  // The two numbers limit the bones of a partition (8) and the weights of a vertex (4); the last
  // argument asks for identity bone indices.
  ASSERT_TRUE(p->MakePartitions(*mesh, *skin, 8, 4, false));
  ASSERT_EQ(p->GetPartitionCount(), 1u);
  const NiSkinPartition::Partition& part = p->GetPartitions()[0];
  EXPECT_EQ(part.m_usTriangles, 4);  // the degenerate triangle is left out
  EXPECT_EQ(part.m_usVertices, 6);
  EXPECT_EQ(part.m_usBones, 4);  // three bones padded to the per-vertex count
  // The padding entry repeats bone 0, which does no harm because no weight above zero needs the
  // extra slot.
  EXPECT_EQ(part.m_pusBones, (std::vector<uint16_t>{0, 1, 2, 0}));
  EXPECT_EQ(part.m_usBonesPerVertex, 4);
  ASSERT_TRUE(part.m_pucBonePalette.present);
  // Vertex 2 (column 1): bone 1 weight 1 and bone 0 weight 0.5, normalised.
  const uint16_t local =
      uint16_t(std::find(part.m_pusVertexMap.values.begin(), part.m_pusVertexMap.values.end(), 2) -
               part.m_pusVertexMap.values.begin());
  // Each vertex owns four consecutive slots, so slot s of vertex v sits at 4 * v + s. The heavier
  // bone comes first: 1 / 1.5 is about 0.667, then 0.5 / 1.5 about 0.333, and slots left over hold
  // zero.
  EXPECT_FLOAT_EQ(part.m_pfWeights.values[4 * local], 1.0f / 1.5f);
  // Palette entries index the partition's own bone list, not the skin's bones. Here the two
  // numberings agree because that list starts 0, 1, 2.
  EXPECT_EQ(part.m_pucBonePalette.values[4 * local], 1);
  EXPECT_FLOAT_EQ(part.m_pfWeights.values[4 * local + 1], 0.5f / 1.5f);
  EXPECT_EQ(part.m_pucBonePalette.values[4 * local + 1], 0);
  EXPECT_EQ(part.m_pfWeights.values[4 * local + 2], 0.0f);
}

TEST_F(SkinTest, WithoutAPaletteEachSlotCarriesAWeight) {
  struct Case {
    const char* what;
    bool identity;
  };
  for (const Case& c : {Case{"no indices", false}, Case{"identity indices", true}}) {
    SCOPED_TRACE(c.what);
    NiPointer<NiTriShapeData> mesh = Strip(1);
    NiPointer<NiSkinData> skin = ColumnBones(1);
    NiPointer<NiSkinPartition> p = new NiSkinPartition;
    // With both limits at 4, a slot's position can itself name the bone, so an index array is
    // needed only when the caller asks for one. The mesh has just two bones, yet every vertex
    // still gets four weights.
    ASSERT_TRUE(p->MakePartitions(*mesh, *skin, 4, 4, c.identity));
    ASSERT_EQ(p->GetPartitionCount(), 1u);
    const NiSkinPartition::Partition& part = p->GetPartitions()[0];
    EXPECT_EQ(part.m_usBonesPerVertex, 4);
    EXPECT_EQ(part.m_pfWeights.values.size(), 4u * part.m_usVertices);
    EXPECT_EQ(part.m_pucBonePalette.present, c.identity);
    if (c.identity) {
      // Identity means that slot k names bone k, whatever the vertex; the first vertex stands for
      // the rest.
      EXPECT_EQ(std::vector<uint8_t>(part.m_pucBonePalette.values.begin(),
                                     part.m_pucBonePalette.values.begin() + 4),
                (std::vector<uint8_t>{0, 1, 2, 3}));
    }
  }
}

TEST_F(SkinTest, TooManyBonesSplitIntoSeveralPartitions) {
  NiPointer<NiTriShapeData> mesh = Strip(6);
  NiPointer<NiSkinData> skin = ColumnBones(6);  // 7 bones
  NiPointer<NiSkinPartition> p = new NiSkinPartition;
  // Quad q is moved by bones q - 1, q and q + 1 at most, so each triangle fits the limit of 3 by
  // itself and none has to give up a bone. All 7 bones together do not fit, which forces the
  // split.
  ASSERT_TRUE(p->MakePartitions(*mesh, *skin, 3, 2, false));
  ASSERT_GT(p->GetPartitionCount(), 1u);
  uint32_t triangles = 0;
  for (uint32_t i = 0; i < p->GetPartitionCount(); ++i) {
    const NiSkinPartition::Partition& part = p->GetPartitions()[i];
    triangles += part.m_usTriangles;
    EXPECT_LE(part.m_usBones, 3);
  }
  // 6 quads make 12 triangles. A triangle lost in the split, or placed in two partitions, would
  // change this sum.
  EXPECT_EQ(triangles, 12u);
}

TEST_F(SkinTest, ATriangleOverTheBoneLimitLosesItsWeakestBones) {
  // One triangle, three vertices with two bones each, five bones in all.
  NiPointer<NiTriShapeData> mesh = Strip(1);
  NiPointer<NiSkinData> skin = new NiSkinData;
  skin->SetBoneCount(5);
  // The strip's triangle (0, 2, 1) touches all five bones and its triangle (1, 2, 3) touches bones
  // 0, 2, 3 and 4, so under a limit of three both must shed some. Vertex 3 hangs on bone 2 alone
  // and cannot lose it.
  skin->SetBoneWeights(0, {{0, 0.9f}, {1, 0.9f}});
  skin->SetBoneWeights(1, {{0, 0.1f}});
  skin->SetBoneWeights(2, {{1, 0.1f}, {3, 1.0f}});
  skin->SetBoneWeights(3, {{2, 0.8f}});
  skin->SetBoneWeights(4, {{2, 0.2f}});
  NiPointer<NiSkinPartition> p = new NiSkinPartition;
  ASSERT_TRUE(p->MakePartitions(*mesh, *skin, 3, 3, false));
  for (uint32_t i = 0; i < p->GetPartitionCount(); ++i)
    EXPECT_LE(p->GetPartitions()[i].m_usBones, 3);
  // A vertex with one bone that must go makes the build fail.
  NiPointer<NiSkinData> lonely = new NiSkinData;
  // Vertices 0, 1 and 2 each follow a different single bone, so triangle (0, 2, 1) needs three
  // bones where two are allowed, and dropping one would leave a vertex with no weight.
  lonely->SetBoneCount(3);
  lonely->SetBoneWeights(0, {{0, 1.0f}});
  lonely->SetBoneWeights(1, {{1, 1.0f}});
  lonely->SetBoneWeights(2, {{2, 1.0f}, {3, 1.0f}});
  NiPointer<NiSkinPartition> q = new NiSkinPartition;
  EXPECT_FALSE(q->MakePartitions(*mesh, *lonely, 2, 2, false));
  // A failed build leaves no partitions behind, not even for the second triangle, which would have
  // fitted.
  EXPECT_EQ(q->GetPartitionCount(), 0u);
}

// Builds a root with three bone nodes as children 0 to 2 and the skinned shape as child 3. Tests
// fetch the shape by that index, so the order of attachment matters. The bone names "b", "a" and
// none are out of order on purpose for the sorted description.
NiPointer<NiNode> SkinnedScene(bool withPartition) {
  NiPointer<NiNode> root = new NiNode;
  root->SetName("root");
  auto* b0 = new NiNode;
  b0->SetName("b");
  auto* b1 = new NiNode;
  b1->SetName("a");
  auto* b2 = new NiNode;
  root->AttachChild(b0);
  root->AttachChild(b1);
  root->AttachChild(b2);
  NiPointer<NiTriShapeData> data = Strip(2);
  NiPointer<NiSkinData> skin = ColumnBones(2);
  auto* instance = new NiSkinInstance(skin, root);
  instance->SetBone(0, b0);
  instance->SetBone(1, b1);
  instance->SetBone(2, b2);
  if (withPartition) {
    NiPointer<NiSkinPartition> p = new NiSkinPartition;
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns one. The limit of 2 also makes the second quad, moved by bones 0, 1 and 2, give
    // up its weakest bone.
    EXPECT_TRUE(p->MakePartitions(*data, *skin, 2, 2, true));
    instance->SetSkinPartition(p);
  }
  auto* shape = new NiTriShape(data);
  shape->SetSkinInstance(instance);
  root->AttachChild(shape);
  return root;
}

TEST_F(SkinTest, SkinnedScenesReadAndSaveTheSameBytes) {
  for (bool withPartition : {true, false}) {
    SCOPED_TRACE(withPartition ? "with a partition" : "without");
    NiPointer<NiNode> root = SkinnedScene(withPartition);
    const std::vector<uint8_t> first = SaveScene(root);
    NiObjectPtr back = LoadScene(first);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqualTo(root));
    // Saving the loaded copy again catches anything the reader changes or drops that the equality
    // check does not see.
    EXPECT_EQ(SaveScene(back), first);
    auto* shape = NiDynamicCast<NiTriShape>(NiDynamicCast<NiNode>(back.Get())->GetAt(3));
    ASSERT_NE(shape, nullptr);
    NiSkinInstance* skin = shape->GetSkinInstance();
    ASSERT_NE(skin, nullptr);
    // The skin refers back to its own ancestor, and that link must land on the loaded root, not on
    // the original one.
    EXPECT_EQ(skin->GetRootParent(), back.Get());
    ASSERT_EQ(skin->GetBoneCount(), 3u);
    EXPECT_TRUE(skin->GetBone(1)->GetName().Equals("a"));
    EXPECT_EQ(skin->GetSkinPartition() != nullptr, withPartition);
    // The answer follows the partition, not the skin data: the weights exist in both rounds, but
    // the instance reports them only when a partition is set.
    EXPECT_EQ(skin->ContainsVertexData(1), withPartition);
  }
}

TEST_F(SkinTest, OlderFilesMoveThePartitionFromTheSkinDataToTheInstance) {
  // Skin data (one bone) with the partition link, a partition, an instance.
  const uint32_t version = NifVersion(10, 1, 0, 100);
  NifFileSpec spec;
  spec.version = version;
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.100";
  spec.classes = {"NiSkinData", "NiSkinPartition", "NiSkinInstance"};
  auto transform = [](NifBytes& b) {
    // Indices 0, 4 and 8 are the diagonal of the 3x3 rotation, so this writes the identity.
    for (int i = 0; i < 9; ++i) b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    b.F32(0).F32(0).F32(0).F32(1);
  };
  NifBytes data;
  data.U32(0);  // group
  transform(data);
  // The second 1 is a link to object 1 in the object list below, so the order of that list must
  // stay as it is.
  data.U32(1).U32(1).U8(1);  // one bone, the partition, weights present
  transform(data);
  data.F32(0).F32(0).F32(0).F32(1).U16(1).U16(0).F32(1);
  NifBytes part;
  part.U32(0).U32(1);
  part.U16(3).U16(1).U16(1).U16(0).U16(1).U16(0);  // counts, bones
  part.U8(1).U16(0).U16(1).U16(2);                 // vertex map
  // Each optional array starts with a presence byte. Three vertices with one weight each give
  // three floats here.
  part.U8(1).F32(1).F32(1).F32(1);                 // weights
  part.U8(1).U16(0).U16(1).U16(2);                 // triangles
  part.U8(0);                                      // no palette
  NifBytes inst;
  inst.U32(0).U32(0).U32(kNifNullLink).U32(0);  // group, data, root, no bones
  spec.objects = {{0, data.Bytes()}, {1, part.Bytes()}, {2, inst.Bytes()}};
  spec.top = {2};
  NiObjectPtr o = LoadScene(BuildNifFile(spec));
  auto* skin = NiDynamicCast<NiSkinInstance>(o.Get());
  ASSERT_NE(skin, nullptr);
  // The instance record above holds no partition link, so this one can only have come from the
  // skin data, whose own link must be null afterwards.
  ASSERT_NE(skin->GetSkinPartition(), nullptr);
  EXPECT_EQ(skin->GetSkinPartition()->GetPartitions()[0].m_usVertices, 3);
  ASSERT_NE(skin->GetSkinData(), nullptr);
  EXPECT_EQ(skin->GetSkinData()->GetSkinPartition(), nullptr);
  // Saved today, the partition link sits in the instance; none is null.
  NiPointer<NiSkinInstance> bare = new NiSkinInstance(skin->GetSkinData(), nullptr);
  const std::vector<uint8_t> saved = SaveScene(bare);
  NifBytes nulls;
  // In order: a null partition, a null root parent, the bone count and one null bone. The count is
  // 1 because a new instance takes its number of bones from the skin data.
  nulls.U32(kNifNullLink).U32(kNifNullLink).U32(1).U32(kNifNullLink);
  EXPECT_NE(std::search(saved.begin(), saved.end(), nulls.Bytes().begin(), nulls.Bytes().end()),
            saved.end());
}

TEST_F(SkinTest, PartitionPresenceAndEqualityPerArray) {
  NiPointer<NiSkinPartition> a = new NiSkinPartition, b = new NiSkinPartition;
  NiPointer<NiTriShapeData> mesh = Strip(1);
  NiPointer<NiSkinData> skin = ColumnBones(1);
  ASSERT_TRUE(a->MakePartitions(*mesh, *skin, 4, 4, false));
  ASSERT_TRUE(b->MakePartitions(*mesh, *skin, 4, 4, true));
  EXPECT_FALSE(a->IsEqualTo(b));  // one has indices, the other none
  // Building again replaces the partitions from the earlier call, so b now matches a array for
  // array.
  ASSERT_TRUE(b->MakePartitions(*mesh, *skin, 4, 4, false));
  EXPECT_TRUE(a->IsEqualTo(b));
  // Clones share their partition.
  NiCloningContext context;
  EXPECT_EQ(a->CreateClone(context), a.Get());
}

TEST_F(SkinTest, ContainsBlendIndicesOnlyAboveFourBones) {
  for (uint16_t bones : {uint16_t(4), uint16_t(5)}) {
    NiPointer<NiSkinPartition> p = new NiSkinPartition;
    NiPointer<NiTriShapeData> mesh = Strip(bones);
    // The strip has one column more than there are bones, so its last two vertices carry no weight
    // at all; the build still succeeds.
    NiPointer<NiSkinData> skin = ColumnBones(uint16_t(bones - 1));
    ASSERT_TRUE(p->MakePartitions(*mesh, *skin, 8, 2, false));
    NiPointer<NiSkinInstance> instance = new NiSkinInstance(skin, nullptr);
    instance->SetSkinPartition(p);
    // Four bones can be told apart by slot alone; from the fifth on, a vertex needs indices.
    EXPECT_EQ(instance->ContainsVertexData(2), bones > 4) << bones;
    EXPECT_EQ(p->GetPartitions()[0].m_usBones, bones);
    instance->SetSkinPartition(nullptr);
    EXPECT_FALSE(instance->ContainsVertexData(1));
  }
}

TEST_F(SkinTest, DescriptionListsBonesSortedNamelessLast) {
  NiPointer<NiNode> root = SkinnedScene(false);
  auto* shape = NiDynamicCast<NiTriShape>(root->GetAt(3));
  const std::vector<std::string> lines = DescriptionLines(shape->GetSkinInstance());
  // Only the last six lines belong to the skin instance's own fields tested here; whatever
  // precedes them is left unchecked.
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  // The numbers are positions in the sorted list, not bone indices: "a" is bone 1 of the scene but
  // is listed as 0.
  EXPECT_EQ(tail, (std::vector<std::string>{"Root Parent = root", "Hardware partitions = 0",
                                            "Bone Count = 3", "    0 = a", "    1 = b",
                                            "    2 = <noname>"}));
}

TEST_F(SkinTest, SoftwareSkinningByTable) {
  struct Case {
    const char* what;
    NiPoint3 shift;  // of bone 1
    float w0, w1;
    NiPoint3 expected;
  };
  // The second row gives 0.5 * (1, 2, 3) + 0.5 * (3, 2, 3) = (2, 2, 3). In the third the weights
  // sum to 0.8 and are not rescaled, so the point shrinks to 0.8 * (1, 2, 3).
  const Case cases[] = {
      {"one bone, identity", {0, 0, 0}, 1.0f, 0.0f, {1, 2, 3}},
      {"half and half, one shifted", {2, 0, 0}, 0.5f, 0.5f, {2, 2, 3}},
      {"weights short of one pull inward", {0, 0, 0}, 0.5f, 0.3f, {0.8f, 1.6f, 2.4f}},
  };
  // 12 bytes is one packed point of three floats; 32 leaves a gap of 20 bytes between outputs.
  for (uint32_t stride : {12u, 32u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (stride == 12 ? " packed" : " spaced"));
      NiPointer<NiNode> root = new NiNode;
      auto* b0 = new NiNode;
      auto* b1 = new NiNode;
      b1->SetTranslate(c.shift);
      root->AttachChild(b0);
      root->AttachChild(b1);
      // Brings the world transforms up to date, so that the shift of the second bone counts when
      // the vertices are skinned.
      root->Update(0.0f);
      NiPointer<NiSkinData> skin = new NiSkinData;
      skin->SetBoneCount(2);
      skin->SetBoneWeights(0, {{0, c.w0}});
      if (c.w1 > 0) skin->SetBoneWeights(1, {{0, c.w1}});
      NiPointer<NiSkinInstance> instance = new NiSkinInstance(skin, root);
      instance->SetBone(0, b0);
      instance->SetBone(1, b1);
      const NiPoint3 pos[2] = {{1, 2, 3}, {5, 5, 5}};
      const NiPoint3 nrm[2] = {{0, 0, 2}, {1, 0, 0}};
      // The filler is not zero, so the origin expected for vertex 1 must have been written by the
      // call and cannot be left over from the buffer.
      std::vector<uint8_t> outP(2 * stride, 0xCD), outN(2 * stride, 0xCD);
      instance->SkinVertices(pos, nrm, 2, outP.data(), outN.data(), nullptr, nullptr, stride);
      NiPoint3 p, n, untouched;
      std::memcpy(&p, outP.data(), 12);
      std::memcpy(&n, outN.data(), 12);
      std::memcpy(&untouched, outP.data() + stride, 12);
      EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
      EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
      EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
      EXPECT_NEAR(n.z, 1.0f, 1e-2f);  // the fast table-driven normalisation
      // No bone lists vertex 1: it stays at the origin.
      EXPECT_EQ(untouched, NiPoint3(0, 0, 0));
    }
  }
}

TEST_F(SkinTest, SkinDataSavesOneWeightFlagForEveryBone) {
  NiPointer<NiSkinData> skin = ColumnBones(1);
  NiObjectPtr back = LoadScene(SaveScene(skin));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(skin));
  // Bone 0 of this skin lists four vertices, its own two and the next column's two, and that count
  // outlives the weights.
  skin->FreeBoneVertexData();
  // A freed first bone writes no weights for any bone; the counts stay.
  NiObjectPtr again = LoadScene(SaveScene(skin));
  auto* data = NiDynamicCast<NiSkinData>(again.Get());
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->GetBone(0).m_bHasWeights);
  EXPECT_EQ(data->GetBone(0).m_usVerts, 4);
  EXPECT_TRUE(data->GetBone(1).m_kWeights.empty());
}

}  // namespace
