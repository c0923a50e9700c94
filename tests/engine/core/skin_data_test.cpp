/*
 * Checks how skin data, meaning per-bone transforms, bounds and vertex weights, goes through the
 * stream. One test compares the saved bytes with a record built by hand; the other round-trips a
 * skinned mesh and sees whether a weight for a missing vertex costs the mesh its skin.
 */
#include <gtest/gtest.h>

#include "engine/core/ni_node.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using SkinDataTest = EngineTest;

// Thirteen floats in stream order: nine for the rotation, three for the translation, one for the
// scale.
void IdentityTransform(NifBytes& b, float tx = 0.0f) {
  b.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
  b.F32(tx).F32(0).F32(0).F32(1);
}

TEST_F(SkinDataTest, RecordMatchesTheHandWrittenBytes) {
  NiPointer<NiSkinData> data = new NiSkinData;
  NiTransform identity;
  identity.MakeIdentity();
  data->SetRootParentToSkin(identity);
  data->SetBoneCount(2);
  NiTransform moved = identity;
  moved.m_Translate = NiPoint3(2, 0, 0);
  data->GetBone(1).m_kSkinToBone = moved;
  data->GetBone(0).m_kSkinToBone = identity;
  data->GetBone(0).m_kBound = NiBound({0, 1, 0}, 3);
  data->SetBoneWeights(0, {{0, 0.5f}, {3, 1.0f}});
  data->SetBoneWeights(1, {{0, 0.5f}});
  NifBytes b;
  IdentityTransform(b);
  // The bone count, then a single flag byte that says for all bones together whether weights
  // follow.
  b.U32(2).U8(1);
  IdentityTransform(b);
  // Bound centre and radius, then the weight count and its pairs of 16-bit vertex index and float
  // weight.
  b.F32(0).F32(1).F32(0).F32(3).U16(2).U16(0).F32(0.5f).U16(3).F32(1.0f);
  IdentityTransform(b, 2.0f);
  b.F32(0).F32(0).F32(0).F32(0).U16(1).U16(0).F32(0.5f);
  NifFileSpec spec;
  spec.classes = {"NiSkinData"};
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(data), BuildNifFile(spec));
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(data));
  // The skin data is shared, not copied, by cloning.
  EXPECT_EQ(data->Clone(), data.Get());
}

TEST_F(SkinDataTest, AWeightForAVertexTheMeshLacksDropsTheSkinAtLink) {
  struct Case {
    const char* name;
    uint16_t vertex;
    bool kept;
  };
  // The mesh has vertices 0 to 3, so 3 is the last valid index and 4 the first one beyond.
  for (const Case c : {Case{"inside", 3, true}, Case{"past the end", 4, false}}) {
    SCOPED_TRACE(c.name);
    // Without this, a message logged in an earlier round could satisfy the check below.
    plat::ClearLog();
    NiNodePtr root = new NiNode;
    NiTriShape* mesh = MakeBoxShape({}, 1.0f);  // four vertices
    root->AttachChild(mesh);
    auto* data = new NiSkinData;
    data->SetBoneCount(1);
    data->SetBoneWeights(0, {{0, 1.0f}, {c.vertex, 1.0f}});
    auto* skin = new NiSkinInstance(data, root);
    skin->SetBone(0, root);
    mesh->SetSkinInstance(skin);
    NiObjectPtr loaded = LoadScene(SaveScene(root));
    auto* node = NiDynamicCast<NiNode>(loaded.Get());
    ASSERT_NE(node, nullptr);
    auto* back = NiDynamicCast<NiGeometry>(node->GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSkinInstance() != nullptr, c.kept);
    EXPECT_EQ(LogMentions("a skin weights vertex 4 of a 4-vertex mesh"), !c.kept);
  }
}

}  // namespace
