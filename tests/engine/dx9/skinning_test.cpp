// Skinned geometry drawn partition by partition, the batch flush and the
// transforms shaders ask for, on the recording device: the palette is made
// once a frame per row count in its three layouts, scaled bones switch the
// normals' renormalisation on, the fixed-function blend takes at most four
// bones, and partitions the default shader cannot blend are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::EngineArray;

// Notes the pipeline calls; packs the partition it is given, as the
// renderer's shaders do, and hands its buffer data back.
class SkinShader final : public NiShader {
 public:
  // The log and the packer are borrowed and must outlive the shader. The pass count is what
  // FirstPass will report.
  SkinShader(uint32_t passes, std::vector<std::string>* log, NiDX9GeometryPacker* packer)
      : m_uiPasses(passes), m_pkLog(log), m_pkPacker(packer) {}
  uint32_t PreProcessPipeline(const DrawContext&) override { return Note("pre"); }
  uint32_t UpdatePipeline(const DrawContext&) override { return Note("update"); }
  // Starts the countdown again for each geometry. With two passes FirstPass returns 2 and NextPass
  // then returns 1 and 0, and the 0 ends the loop.
  uint32_t FirstPass() override {
    m_uiLeft = m_uiPasses;
    return Note("first", m_uiPasses);
  }
  uint32_t SetupRenderingPass(const DrawContext&) override { return Note("pass"); }
  // Keeps the partition's address so that a test can tell which partitions were reached, and in
  // what order.
  uint32_t SetupTransformations(const DrawContext& c) override {
    m_kPartitions.push_back(c.m_pvPartition);
    return Note("transforms");
  }
  // A null answer tells the renderer to give the geometry up. Otherwise the buffer data goes back
  // to it, packed first when buffer, partition and geometry are all given.
  void* PrepareGeometryForRendering(const DrawContext& c) override {
    Note("prepare");
    if (m_bRefusePrepare) return nullptr;
    auto* b = static_cast<NiDX9GeometryRendererData*>(c.m_pvBufferData);
    const auto* p = static_cast<const NiSkinPartition::Partition*>(c.m_pvPartition);
    if (b && p && c.m_pkGeometry)
      m_pkPacker->PackSkinPartitionData(b, c.m_pkGeometry->GetModelData(), c.m_pkSkin, p, nullptr,
                                        false);
    return b;
  }
  uint32_t SetupShaderPrograms(const DrawContext&) override { return Note("programs"); }
  uint32_t PostRender(const DrawContext&) override { return Note("post"); }
  // The check stops the unsigned counter at 0; counting below it would wrap round to a huge number
  // of passes.
  uint32_t NextPass() override { return Note("next", m_uiLeft ? --m_uiLeft : 0); }
  uint32_t PostProcessPipeline(const DrawContext&) override { return Note("done"); }
  bool m_bRefusePrepare = false;
  std::vector<const void*> m_kPartitions;

 private:
  // Logs the step and returns 0, which counts as success, unless the caller passes another result.
  uint32_t Note(const char* what, uint32_t result = 0) {
    m_pkLog->push_back(what);
    return result;
  }
  uint32_t m_uiPasses, m_uiLeft = 0;
  std::vector<std::string>* m_pkLog;
  NiDX9GeometryPacker* m_pkPacker;
};

// Builds skinned shapes and reads back what the device recorded. The vectors keep skins and bones
// alive while tests move the bones and draw.
class Skinning : public dx9_test::RendererTest {
 protected:
  Skinning() : RendererTest(64, 64) {}
  void SetUp() override {
    RendererTest::SetUp();
    if (renderer) renderer->InstallGeometryPacker();
  }
  // The batch and the default shader are let go first, then the shapes, skins and bones, and the
  // base fixture comes last.
  void TearDown() override {
    if (renderer) {
      renderer->ReleaseBatch();
      renderer->SetDefaultShader(nullptr);
    }
    shapes.clear();
    skins.clear();
    bones.clear();
    RendererTest::TearDown();
  }
  // A quad of two triangles skinned to `boneCount` bones, split into
  // partitions of at most `perPartition` bones; drawn by `shader`.
  NiTriShape* SkinnedQuad(uint32_t boneCount, uint32_t perPartition, NiShader* shader) {
    NiPointer<NiTriShapeData> data = new NiTriShapeData;
    data->Replace(4, EngineArray<NiPoint3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), nullptr,
                  nullptr, nullptr, 0, 0);
    // The two triangles share the edge between vertices 1 and 2. How many bones each one touches
    // decides whether they can share a partition.
    data->ReplaceTriangles(2, EngineArray<uint16_t>({0, 1, 2, 2, 1, 3}));
    data->SetConsistency(NiGeometryData::STATIC);
    NiTriShape* shape = Keep(data);
    NiPointer<NiSkinData> skinData = new NiSkinData;
    skinData->SetBoneCount(boneCount);
    // Up to 4 bones, vertex v follows bone min(v, bones - 1) alone; past
    // that, vertices 0 to 2 follow bones 0 to 2 and the rest share vertex 3.
    std::vector<std::vector<NiSkinData::BoneVertData>> weights(boneCount);
    for (uint16_t v = 0; v < 4; ++v) {
      if (boneCount <= 4) {
        // With two bones, vertex 0 follows bone 0 and vertices 1 to 3 all follow bone 1.
        weights[std::min<uint32_t>(v, boneCount - 1)].push_back({v, 1.0f});
      } else if (v < 3) {
        weights[v].push_back({v, 1.0f});
      } else {
        // With six bones, bones 3, 4 and 5 each hold vertex 3 with a weight of 1/3, so its weights
        // still add up to 1.
        for (uint32_t i = 3; i < boneCount; ++i)
          weights[i].push_back({v, 1.0f / float(boneCount - 3)});
      }
    }
    for (uint32_t i = 0; i < boneCount; ++i) skinData->SetBoneWeights(i, weights[i]);
    // The shape itself is the root of its skin, which is why BoneScales sets the root's scale on
    // the shape.
    NiSkinInstance* skin = new NiSkinInstance(skinData, shape);
    skins.push_back(skin);
    for (uint32_t i = 0; i < boneCount; ++i) {
      NiPointer<NiNode> bone = new NiNode;
      // Bone i stands at x = i, so a translation read from the palette shows which bone it came
      // from. Update is needed to carry the local values into the world transform.
      bone->SetTranslate({float(i), 0, 0});
      bone->Update(0.0f);
      skin->SetBone(i, bone);
      bones.push_back(bone);
    }
    NiPointer<NiSkinPartition> partitions = new NiSkinPartition;
    // With four bones and at most three to a partition, triangle 0-1-2 needs bones 0 to 2 and
    // triangle 2-1-3 needs bones 1 to 3. Together they would need four, so two partitions result.
    EXPECT_TRUE(partitions->MakePartitions(*data, *skinData, perPartition, 4, true));
    skin->SetSkinPartition(partitions);
    shape->SetSkinInstance(skin);
    if (shader)
      shape->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(shader, true), 0);
    return shape;
  }
  // Picks the calls that start with the prefix from the current frame's record. Tests call Present
  // first to begin a new frame and leave the setup calls behind.
  std::vector<std::string> Lines(const char* prefix) const {
    std::vector<std::string> out;
    std::istringstream lines(plat::gpu::record::CurrentFrame(*device));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  std::vector<NiPointer<NiSkinInstance>> skins;
  std::vector<NiPointer<NiNode>> bones;
  // The shaders write here through a raw pointer.
  std::vector<std::string> log;
};

// --- the bone palette ---

TEST_F(Skinning, ThePaletteIsMadeOnceAFramePerRowCount) {
  NiTriShape* shape = SkinnedQuad(2, 4, nullptr);
  NiSkinInstance* skin = shape->GetSkinInstance();
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  NiTransform world;
  renderer->ComputeBonePalette(skin, world, false, 4, false);
  EXPECT_EQ(palette.m_uiBones, 2u);
  EXPECT_EQ(palette.m_uiRows, 4u);
  // The capacity is in bytes: 2 bones of 4 rows, with 16 bytes to a row, make 128.
  EXPECT_EQ(palette.m_uiCapacity, 2u * 4 * 16);
  bones[1]->SetTranslate({9, 0, 0});
  bones[1]->Update(0.0f);
  renderer->ComputeBonePalette(skin, world, false, 4, false);
  // Float 16 starts the second bone's slot, and 12 floats on is its x translation. It still reads
  // 1 although the bone has moved to 9.
  EXPECT_FLOAT_EQ(palette.m_kPalette[16 + 12], 1.0f) << "a second ask this frame computes nothing";
  renderer->ComputeBonePalette(skin, world, true, 3, false);
  EXPECT_EQ(palette.m_uiRows, 3u);
  // A slot of three rows has 12 floats and is transposed, so the second bone's x translation is
  // the fourth float of its slot, at 12 + 3.
  EXPECT_FLOAT_EQ(palette.m_kPalette[12 + 3], 9.0f) << "another row count computes again";
  EXPECT_EQ(palette.m_uiCapacity, 2u * 4 * 16) << "the palette only grows";
  // Moving the frame count on is what lets the palette be computed again.
  renderer->GetVertexBufferManager()->IncrementFrameCount();
  renderer->ComputeBonePalette(skin, world, false, 4, true);
  EXPECT_FLOAT_EQ(palette.m_kPalette[16 + 12], 9.0f);
  ASSERT_EQ(palette.m_kSkinWorld.size(), 16u) << "the skin's own matrix kept apart";
  EXPECT_FLOAT_EQ(palette.m_kSkinWorld[15], 1.0f);
  renderer->PurgeSkinPalette(skin);
  EXPECT_EQ(palette.m_uiCapacity, 0u);
  EXPECT_TRUE(palette.m_kSkinWorld.empty());
}

// One skin drawn in a frame by a shader that bakes the world into the
// palette and by one that keeps it apart gets the palette it asked for.
TEST_F(Skinning, ThePaletteIsReusedOnlyWhenLaidOutTheSameWay) {
  NiTriShape* shape = SkinnedQuad(2, 4, nullptr);
  NiSkinInstance* skin = shape->GetSkinInstance();
  const NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  NiTransform world;
  world.m_Translate = {0, 0, 7};
  // In this layout the translation is in floats 12 to 14, so a world shift of 7 along z shows up
  // in float 14.
  renderer->ComputeBonePalette(skin, world, false, 4, false);
  EXPECT_FLOAT_EQ(palette.m_kPalette[14], 7.0f) << "the world baked in";
  // Same frame and same row count, but the world is now wanted apart. Reusing the palette here
  // would apply the world twice or not at all, depending on which shader asked first.
  renderer->ComputeBonePalette(skin, world, false, 4, true);
  EXPECT_FLOAT_EQ(palette.m_kPalette[14], 0.0f) << "the world kept apart";
  ASSERT_EQ(palette.m_kSkinWorld.size(), 16u);
  EXPECT_FLOAT_EQ(palette.m_kSkinWorld[14], 7.0f);
  renderer->ComputeBonePalette(skin, world, true, 4, false);
  // Transposing moves the z translation from row 3, column 2 to row 2, column 3, which is float 2
  // * 4 + 3 = 11.
  EXPECT_FLOAT_EQ(palette.m_kPalette[11], 7.0f)
      << "transposed: the translation in the fourth column";
  EXPECT_FLOAT_EQ(palette.m_kPalette[14], 0.0f);
  renderer->ComputeBonePalette(skin, world, false, 4, false);
  EXPECT_FLOAT_EQ(palette.m_kPalette[14], 7.0f) << "not transposed again";
  EXPECT_FLOAT_EQ(palette.m_kPalette[11], 0.0f);
}

// One layout of the palette and the exact floats it must give for a single bone.
struct LayoutCase {
  const char* name;
  bool transpose;
  uint32_t rows;
  std::vector<float> bone;  // the slot of a bone at (1, 2, 3) scaled by 2
};

class PaletteLayouts : public Skinning, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PaletteLayouts, OneBone) {
  const LayoutCase& c = GetParam();
  NiTriShape* shape = SkinnedQuad(1, 4, nullptr);
  bones[0]->SetTranslate({1, 2, 3});
  bones[0]->SetScale(2.0f);
  bones[0]->Update(0.0f);
  NiSkinInstance* skin = shape->GetSkinInstance();
  renderer->ComputeBonePalette(skin, NiTransform(), c.transpose, c.rows, false);
  const std::vector<float>& palette = skin->GetRendererPalette().m_kPalette;
  // The palette may be longer than one slot, so just its first floats are compared, and this check
  // keeps the range below inside it.
  ASSERT_GE(palette.size(), c.bone.size());
  EXPECT_EQ(std::vector<float>(palette.begin(), palette.begin() + long(c.bone.size())), c.bone);
}

// The scale of 2 is on the diagonal in each layout. The translation 1, 2, 3 is in floats 12 to 14
// as it stands and in 3, 7 and 11 when transposed. Three rows drop the last row 0, 0, 0, 1 and
// leave 12 floats.
INSTANTIATE_TEST_SUITE_P(
    Table, PaletteLayouts,
    ::testing::Values(
        LayoutCase{"FourRows", false, 4, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
        LayoutCase{"FourRowsTransposed", true, 4, {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1}},
        // Three rows are always the transposed form.
        LayoutCase{"ThreeRows", false, 3, {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3}}),
    CaseName());

// A scale for the skin's root, one for its bone, and whether the two together must switch
// renormalisation on.
struct ScaleCase {
  const char* name;
  float rootScale, boneScale;
  bool flagged;
};

class BoneScales : public Skinning, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(BoneScales, SetTheRenormalisation) {
  const ScaleCase& c = GetParam();
  NiTriShape* shape = SkinnedQuad(1, 4, nullptr);
  shape->SetScale(c.rootScale);
  shape->Update(0.0f);
  bones[0]->SetScale(c.boneScale);
  bones[0]->Update(0.0f);
  renderer->ComputeBonePalette(shape->GetSkinInstance(), NiTransform(), false, 4, false);
  // Computing the palette is what sets this flag in the state manager, so it describes the skin
  // computed last.
  EXPECT_EQ(renderer->GetRenderState()->GetNonUnitBoneScale(), c.flagged);
}

// A scale of 0.95 is five percent off and sets the flag from the root or from the bone alone.
// 0.995 and 1.005 are each half a percent off and pass as unit scale.
INSTANTIATE_TEST_SUITE_P(Table, BoneScales,
                         ::testing::Values(ScaleCase{"Unit", 1.0f, 1.0f, false},
                                           ScaleCase{"RootAt0_95", 0.95f, 1.0f, true},
                                           ScaleCase{"BoneAt0_95", 1.0f, 0.95f, true},
                                           ScaleCase{"WithinAPercent", 0.995f, 1.005f, false}),
                         CaseName());

// A partition's bone count and how many blend matrices must be sent for it. Past four bones none
// are sent at all, rather than the first four.
struct BlendCase {
  const char* name;
  uint16_t bones;
  size_t transforms;  // blend matrices sent
};

class BlendMatrices : public Skinning, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendMatrices, AtMostFourBones) {
  const BlendCase& c = GetParam();
  NiTriShape* shape = SkinnedQuad(5, 5, nullptr);
  NiSkinInstance* skin = shape->GetSkinInstance();
  renderer->ComputeBonePalette(skin, NiTransform(), false, 4, false);
  NiSkinPartition::Partition p;
  p.m_usBones = c.bones;
  // The partition is filled by hand with the skin's bones in reverse order, so with two bones slot
  // 0 is bone 1 and slot 1 is bone 0.
  for (uint16_t i = 0; i < c.bones; ++i) p.m_pusBones.push_back(uint16_t(c.bones - 1 - i));
  device->Present();
  NiTransform world;
  world.m_Translate = {4, 5, 6};
  renderer->ApplyPartitionBlendMatrices(skin, &p, world);
  const std::vector<std::string> sent = Lines("SetTransform");
  EXPECT_EQ(sent.size(), c.transforms);
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(sent[i].rfind("SetTransform " + std::to_string(256 + i) + " ", 0), 0u) << sent[i];
  // The world matrix is stored for later readers even when no blend matrix was sent, as with five
  // bones.
  EXPECT_FLOAT_EQ(renderer->GetWorldMatrix()[12], 4.0f) << "kept, not sent";
}

INSTANTIATE_TEST_SUITE_P(Table, BlendMatrices,
                         ::testing::Values(BlendCase{"TwoBones", 2, 2},
                                           BlendCase{"FourBones", 4, 4},
                                           BlendCase{"FiveBonesNone", 5, 0}),
                         CaseName());

TEST_F(Skinning, TheWorldTransformAndTheCameraAxesInModelSpace) {
  NiTransform world;
  world.m_Rotate.MakeZRotation(1.5707964f);
  world.m_Translate = {1, 2, 3};
  world.m_fScale = 2.0f;
  device->Present();
  // With false the matrix is stored and nothing reaches the device; with true the same call also
  // sends it, as one SetTransform.
  renderer->ApplyWorldTransform(world, false);
  EXPECT_TRUE(Lines("SetTransform").empty());
  renderer->ApplyWorldTransform(world, true);
  EXPECT_EQ(Lines("SetTransform").size(), 1u);
  const float* m = renderer->GetWorldMatrix();
  EXPECT_FLOAT_EQ(m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
  // The axis is not of unit length: it carries the world's scale of 2.
  EXPECT_NEAR(renderer->GetModelRight().Length(), 2.0f, 1e-5f);
}

// --- drawing ---

TEST_F(Skinning, EveryPartitionIsDrawnAsTheFirstIs) {
  NiShaderPtr shader = new SkinShader(1, &log, renderer->GetGeometryPacking());
  NiTriShape* shape = SkinnedQuad(4, 3, shader);
  NiSkinPartition* partitions = shape->GetSkinInstance()->GetSkinPartition();
  ASSERT_GE(partitions->GetPartitionCount(), 2u);
  EXPECT_TRUE(renderer->IsHardwareSkinned(shape, nullptr));
  // The first partition as strips: every one is drawn so.
  NiSkinPartition::Partition& first = partitions->GetPartitions()[0];
  first.m_usStrips = 1;
  // A single strip of n triangles takes n + 2 indices.
  first.m_pusStripLengths = {uint16_t(first.m_usTriangles + 2)};
  // The indices can all be 0, because the test looks at the kind of draw and not at the triangles.
  first.m_pusTriList.Set(std::vector<uint16_t>(first.m_usTriangles + 2u, 0));
  // Marks the data as changed so that the check further down can show that drawing clears the low
  // twelve dirty bits.
  shape->GetModelData()->MarkAsChanged(1);
  device->Present();
  renderer->Do_RenderShape(shape);
  const std::vector<std::string> draws = Lines("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), partitions->GetPartitionCount());
  // The first 22 characters take in the primitive type, and 5 is a triangle strip. The second
  // partition is still stored as a list, yet it is drawn as a strip too.
  for (const std::string& draw : draws) EXPECT_EQ(draw.substr(0, 22), "DrawIndexedPrimitive 5");
  EXPECT_EQ(shape->GetModelData()->GetDirtyFlags() & 0x0FFF, 0u);
  auto* skinShader = static_cast<SkinShader*>(shader.Get());
  ASSERT_EQ(skinShader->m_kPartitions.size(), partitions->GetPartitionCount());
  // The shader is handed the skin's own partition, not a copy, so the addresses can be compared.
  EXPECT_EQ(skinShader->m_kPartitions[1], &partitions->GetPartitions()[1]);
  EXPECT_EQ(log.front(), "pre");
  EXPECT_EQ(log.back(), "done");
}

TEST_F(Skinning, APartitionThatCannotBePreparedAbandonsTheGeometry) {
  NiShaderPtr shader = new SkinShader(2, &log, renderer->GetGeometryPacking());
  // The refusal comes at the first partition of the first of two passes, so the log must stop at
  // prepare, with no programs, draw, second pass or closing step after it.
  static_cast<SkinShader*>(shader.Get())->m_bRefusePrepare = true;
  NiTriShape* shape = SkinnedQuad(4, 3, shader);
  device->Present();
  renderer->Do_RenderShape(shape);
  EXPECT_TRUE(Lines("DrawIndexedPrimitive").empty());
  const std::vector<std::string> expected = {"pre",  "update",     "first",
                                             "pass", "transforms", "prepare"};
  EXPECT_EQ(log, expected);
}

TEST_F(Skinning, WholeDataPackedAlreadyStaysInSoftware) {
  NiShaderPtr shader = new SkinShader(1, &log, renderer->GetGeometryPacking());
  NiTriShape* shape = SkinnedQuad(2, 4, shader);
  // Asking for the buffer data of the whole model is enough to count as packed, and the shape is
  // then no longer drawn partition by partition on the device.
  renderer->GetGeometryPacking()->GetBufferData(shape->GetModelData());
  EXPECT_FALSE(renderer->IsHardwareSkinned(shape, shader));
  // A shape without a skin instance must be answered with false as well.
  NiPointer<NiTriShape> plain = new NiTriShape(new NiTriShapeData);
  EXPECT_FALSE(renderer->IsHardwareSkinned(plain, shader));
}

TEST_F(Skinning, AnEmptyBatchOnlyDropsItsShaderAndStates) {
  NiPointer<NiPropertyState> properties = new NiPropertyState;
  renderer->Do_BeginBatch(properties, nullptr);
  device->Present();
  // With no shapes added, ending the batch must draw nothing and still let go of its shader.
  renderer->EndBatch();
  EXPECT_EQ(renderer->GetBatchShader(), nullptr);
  EXPECT_TRUE(Lines("Draw").empty());
}

TEST_F(Skinning, TheDefaultShaderSkipsPartitionsItCannotBlendOncePerPass) {
  NiShaderPtr shader = new SkinShader(2, &log, renderer->GetGeometryPacking());
  // The shapes carry this same shader, so the batch counts as drawn by the default shader and the
  // limit on blended bones applies.
  renderer->SetDefaultShader(shader);
  // Partitions of 6 bones and of 2; the device blends 4.
  NiTriShape* many = SkinnedQuad(6, 6, shader);
  NiTriShape* few = SkinnedQuad(2, 2, shader);
  ASSERT_EQ(renderer->GetMaxVertexBlendMatrices(), 4u);
  renderer->Do_BeginBatch(nullptr, nullptr);
  renderer->Do_BatchRenderShape(many);
  renderer->Do_BatchRenderShape(few);
  EXPECT_EQ(renderer->GetBatchNodeCount(), 2u);
  // The dirty flags are set on the shape whose partition gets skipped, to show that EndBatch
  // clears them even when it draws nothing of that shape.
  many->GetModelData()->MarkAsChanged(1);
  device->Present();
  renderer->EndBatch();
  EXPECT_EQ(Lines("DrawIndexedPrimitive").size(), 2u) << "the small partition, once per pass";
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "EndBatch> Cannot render partition with 6 bones without a shader!\n");
  // Two calls, not four: the partition of six bones is skipped in both passes before its
  // transforms are set up.
  EXPECT_EQ(std::count(log.begin(), log.end(), "transforms"), 2);
  EXPECT_EQ(many->GetModelData()->GetDirtyFlags() & 0x0FFF, 0u);
  // EndBatch leaves the batch empty and without a shader, ready for another Do_BeginBatch.
  EXPECT_EQ(renderer->GetBatchNodeCount(), 0u);
  EXPECT_EQ(renderer->GetBatchShader(), nullptr);
}

TEST_F(Skinning, TheRenderersOwnShadersBlendEachPartitionOnTheDevice) {
  // No material of its own: the renderer's default shader, else its error
  // shader, both of the multi-pass base.
  NiTriShape* shape = SkinnedQuad(4, 3, nullptr);
  NiSkinPartition* partitions = shape->GetSkinInstance()->GetSkinPartition();
  ASSERT_EQ(partitions->GetPartitionCount(), 2u);
  device->Present();
  renderer->Do_RenderShape(shape);
  const std::vector<std::string> draws = Lines("DrawIndexedPrimitive");
  ASSERT_FALSE(draws.empty());
  // The number of passes belongs to the renderer's shader and is not fixed here, so the test asks
  // for a multiple of the two partitions.
  EXPECT_EQ(draws.size() % 2, 0u) << "both partitions in every pass";
  // Each partition's three bones as blend matrices 0 to 2.
  const std::vector<std::string> transforms = Lines("SetTransform 258 ");
  // Transform 258 is the third blend matrix, 256 + 2. It is sent once for each partition in each
  // pass, which makes as many as there are draws.
  EXPECT_EQ(transforms.size(), draws.size());
  EXPECT_FALSE(Lines("SetStreamSource").empty());
  for (uint32_t i = 0; i < 2; ++i) {
    auto* b = static_cast<NiDX9GeometryRendererData*>(partitions->GetPartitions()[i].m_pkBuffData);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->AllStreamsValid());
    // Each partition holds one of the quad's two triangles, so three indices.
    EXPECT_EQ(b->GetIndexCount(), 3u);
  }
  // The blend matrices are full 4x4 matrices, so this path asks for the palette with four rows.
  EXPECT_EQ(shape->GetSkinInstance()->GetRendererPalette().m_uiRows, 4u);
}

TEST_F(Skinning, VolatilePartitionsArePackedOnceAFrame) {
  NiTriShape* shape = SkinnedQuad(4, 3, nullptr);
  // Volatile data is packed afresh each frame, but just once in it, however many passes the shader
  // makes.
  shape->GetModelData()->SetConsistency(NiGeometryData::VOLATILE);
  NiSkinPartition* partitions = shape->GetSkinInstance()->GetSkinPartition();
  ASSERT_EQ(partitions->GetPartitionCount(), 2u);
  // Three frames are drawn because the first also creates the buffers; the later ones show the
  // steady state.
  for (int frame = 0; frame < 3; ++frame) {
    device->Present();
    renderer->Do_RenderShape(shape);
    // Every lock but those of the partitions' index buffers is a vertex
    // buffer's.
    size_t locks = Lines("LockBuffer ").size();
    for (uint32_t i = 0; i < 2; ++i) {
      auto* b =
          static_cast<NiDX9GeometryRendererData*>(partitions->GetPartitions()[i].m_pkBuffData);
      ASSERT_TRUE(b && b->AllStreamsValid() && b->IsIndexed());
      // The space at the end keeps buffer 1 from also matching the locks of buffer 12.
      const std::string index = "LockBuffer " + std::to_string(b->GetIndexBuffer()) + " ";
      locks -= Lines(index.c_str()).size();
    }
    // What remains is one vertex buffer lock for each of the two partitions. Packing again in a
    // second pass would raise the number.
    EXPECT_EQ(locks, 2u) << "frame " << frame;
    EXPECT_EQ(Lines("DrawIndexedPrimitive").size() % 2, 0u);
  }
}

}  // namespace
