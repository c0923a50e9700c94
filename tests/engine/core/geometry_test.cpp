/*
 * Checks geometry objects: their material records and current shader, the triangle and line data
 * behind them, bounding spheres, and the material registry with its shader directory. Small helper
 * classes replace the material and shader, so the tests can see which geometry was set up and can
 * store values that the normal calls would not. Data classes are tested by saving and loading, and
 * by feeding in records written byte by byte. The registry and the shader directory are shared by
 * the whole process, so tests that use them also check that they end up empty again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class GeometryTest : public EngineTest {};

// A shader that remembers the geometry it was last told it draws.
class RecordingShader : public NiShader {
 public:
  using NiShader::NiShader;
  bool SetupGeometry(NiGeometry* geometry) override {
    last = geometry;
    return true;
  }
  NiGeometry* GetLastGeometry() const { return last; }
  // A plain pointer that keeps no reference, so it may be read only while the geometry is alive.
  NiGeometry* last = nullptr;
};

// Hands the same shader to every geometry and reports any shader as current. A null result from
// GetCurrentShader therefore comes from the geometry's own state and not from the material's
// answer.
class CountingMaterial : public NiMaterial {
 public:
  explicit CountingMaterial(const char* name)
      : NiMaterial(name), shader(new RecordingShader(name)) {}
  bool IsShaderCurrent(NiShader*, const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                       const NiDynamicEffectState*, uint32_t) override {
    return true;
  }
  NiShader* GetCurrentShader(const NiGeometry*, const NiSkinInstance*, const NiPropertyState*,
                             const NiDynamicEffectState*, uint32_t) override {
    ++asked;
    return shader;
  }
  void UnloadShaders() override {}
  NiPointer<RecordingShader> shader;
  int asked = 0;
};

TEST_F(GeometryTest, ApplyingOneMaterialTwiceKeepsOneRecordAndItsFirstExtraData) {
  NiTriShapePtr g = MakeBoxShape({}, 1);
  NiMaterialPtr m = new CountingMaterial("M");
  EXPECT_TRUE(g->ApplyAndSetActiveMaterial(m, 5));
  // The material is already attached, so its record is made active again and keeps the extra data
  // 5; the 9 is ignored.
  EXPECT_TRUE(g->ApplyAndSetActiveMaterial(m, 9));
  EXPECT_EQ(g->GetMaterialCount(), 1u);
  EXPECT_EQ(g->GetActiveMaterialIndex(), 0);
  EXPECT_EQ(g->GetMaterialInstance(0)->m_uiMaterialExtraData, 5u);
  // AddMaterial refuses a material that is already attached, whereas ApplyAndSetActiveMaterial
  // above accepts it and returns true.
  EXPECT_FALSE(g->AddMaterial(m, 1));
  EXPECT_FALSE(g->AddMaterial(nullptr, 1));
  g->ApplyAndSetActiveMaterial(nullptr);
  EXPECT_EQ(g->GetActiveMaterialIndex(), -1);
  EXPECT_EQ(NiMaterial::FindByName("M"), m.Get());
}

TEST_F(GeometryTest, AShaderIsUntrustedAfterAMaterialUpdateUntilAskedAgain) {
  NiTriShapePtr g = MakeBoxShape({}, 1);
  NiPointer<CountingMaterial> m = new CountingMaterial("M");
  g->ApplyAndSetActiveMaterial(m);
  // The flag has to be off first, because while it is set GetCurrentShader returns null even after
  // a shader was fetched, as the end of this test shows.
  g->SetDefaultMaterialNeedsUpdateFlag(false);
  // Applying a material does not choose a shader. GetShaderFromMaterial does so: it asks the
  // material, lets the shader set up this geometry, and stores the result for later
  // GetCurrentShader calls.
  EXPECT_EQ(g->GetCurrentShader(), nullptr);
  EXPECT_EQ(g->GetShaderFromMaterial(), m->shader.Get());
  EXPECT_EQ(m->shader->GetLastGeometry(), g.Get());
  EXPECT_EQ(g->GetCurrentShader(), m->shader.Get());
  // Marking the material as changed makes the stored shader unusable until GetShaderFromMaterial
  // is called again.
  g->SetMaterialNeedsUpdate(true);
  EXPECT_EQ(g->GetCurrentShader(), nullptr);
  g->GetShaderFromMaterial();
  // With the default-material flag set a record in state 2 is not trusted.
  g->SetDefaultMaterialNeedsUpdateFlag(true);
  EXPECT_EQ(g->GetCurrentShader(), nullptr);
}

TEST_F(GeometryTest, LoadedGeometryWithoutMaterialsTakesTheRenderersDefault) {
  NiTriShapePtr g = MakeBoxShape({}, 1);
  NiObjectPtr loadedWithout = LoadScene(SaveScene(g));
  EXPECT_EQ(static_cast<NiGeometry*>(loadedWithout.Get())->GetMaterialCount(), 0u);
  // Creating the renderer is enough for later loads to find its default material. The shape itself
  // has none, so the material checked below comes from loading and not from the file.
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  NiObjectPtr loaded = LoadScene(SaveScene(g));
  auto* geometry = static_cast<NiGeometry*>(loaded.Get());
  ASSERT_EQ(geometry->GetMaterialCount(), 1u);
  EXPECT_EQ(geometry->GetActiveMaterial(), renderer->GetDefaultMaterial());
  EXPECT_EQ(geometry->GetMaterialInstance(0)->m_uiMaterialExtraData, 0xFFFFFFFFu);
}

// Writes whatever active index it is given.
class BadActiveShape : public NiTriShape {
 public:
  // Saves the object under the class name of NiTriShape, which the loader can create, since this
  // test class is not registered for loading.
  const NiClassRecord* GetStreamableClassRecord() const override { return &NiTriShape::ms_RTTI; }
  // Sets the member directly and so avoids any range check.
  void SetActive(int32_t i) { m_iActiveMaterial = i; }
};

TEST_F(GeometryTest, AStoredActiveIndexPastTheMaterialsLoadsAsNone) {
  NiMaterialPtr m = new CountingMaterial("M");
  NiPointer<BadActiveShape> g = new BadActiveShape;
  g->AddMaterial(m);
  // With one material only index 0 is valid, so the stored 7 must become -1 on loading.
  g->SetActive(7);
  NiObjectPtr loaded = LoadScene(SaveScene(g));
  auto* back = NiDynamicCast<NiGeometry>(loaded.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetMaterialCount(), 1u);
  EXPECT_EQ(back->GetActiveMaterialIndex(), -1);
  EXPECT_EQ(back->GetCurrentShader(), nullptr);
}

TEST_F(GeometryTest, TrianglePositionsFollowTheIndexList) {
  NiTriShapePtr g = MakeBoxShape({}, 1);
  NiPoint3 *a, *b, *c;
  g->GetTrianglePositions(1, a, b, c);
  NiPoint3* v = g->GetModelData()->GetVertices();
  // Triangle 1 uses entries 3 to 5 of the index list, which hold 2, 1 and 3. The results point
  // into the vertex array itself and are not copies.
  EXPECT_EQ(a, v + 2);
  EXPECT_EQ(b, v + 1);
  EXPECT_EQ(c, v + 3);
  // The box has triangles 0 and 1, so 2 is out of range and the output is set to null instead of
  // keeping the pointer from the call above.
  g->GetTrianglePositions(2, a, b, c);  // past the last triangle
  EXPECT_EQ(a, nullptr);
}

TEST_F(GeometryTest, TriangleDataRoundTripsAndRestoresTheActiveCount) {
  NiTriShapePtr g = MakeBoxShape({}, 1);
  auto* data = static_cast<NiTriShapeData*>(g->GetModelData());
  // Lowering the active count affects only the object in memory. After loading it is again the
  // full two triangles, with all six indices kept.
  data->SetActiveTriangleCount(1);
  data->CalculateNormals();
  NiObjectPtr loaded = LoadScene(SaveScene(data));
  auto* back = NiDynamicCast<NiTriShapeData>(loaded.Get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetActiveTriangleCount(), 2);
  EXPECT_EQ(back->GetTriListLength(), 6u);
  ASSERT_NE(back->GetNormals(), nullptr);
  EXPECT_EQ(back->GetBound(), data->GetBound());
}

TEST_F(GeometryTest, LinesDataWithoutFlagsAlternatesStartAndEnd) {
  // The array comes from the engine's allocator because the data object takes it over.
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 5));
  for (int i = 0; i < 5; ++i) v[i] = NiPoint3(float(i), 0, 0);
  NiPointer<NiLinesData> data = new NiLinesData(5, v, nullptr, nullptr, 0, 0, nullptr);
  const std::vector<uint8_t> flags(data->GetFlags(), data->GetFlags() + 5);
  // A 1 marks the start of a segment, giving 0 to 1 and 2 to 3. With an odd count the last point
  // is also marked as a start, although no point follows it.
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 0, 1, 0, 1}));
  NiObjectPtr loaded = LoadScene(SaveScene(data));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(data));
}

TEST_F(GeometryTest, BoundsComeFromTheBoxCentreAndTheFarthestPoint) {
  const NiPoint3 pts[3] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};
  NiBound b;
  b.ComputeFromData(3, pts);
  // The box runs from 0 to 4 and from 0 to 2, so its centre is (2, 1, 0). Each point is then
  // sqrt(4 + 1) away.
  EXPECT_EQ(b.m_kCenter, NiPoint3(2, 1, 0));
  EXPECT_FLOAT_EQ(b.m_fRadius, std::sqrt(5.0f));
  b.ComputeFromData(0, pts);
  EXPECT_EQ(b.m_fRadius, 0.0f);
  NiBound x({0, 0, 0}, 1), y({4, 0, 0}, 1);
  x.Merge(y);
  // The two spheres cover x from -1 to 5. The smallest sphere around both is 6 wide, which gives
  // centre 2 and radius 3.
  EXPECT_EQ(x.m_kCenter, NiPoint3(2, 0, 0));
  EXPECT_FLOAT_EQ(x.m_fRadius, 3.0f);
}

// Triangle data written byte by byte from the record's field tables: three
// vertices, one triangle and shared-normal lists of sizes 3, 0 and 5.
std::vector<uint8_t> HandWrittenTriangleData() {
  NifBytes body;
  // The 3 is the vertex count, and the closing 1 says that positions follow.
  body.U32(0).U16(3).U8(0).U8(0).U8(1);
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) body.F32(f);
  body.U16(0).U8(0);                             // data flags, no normals
  body.F32(0.5f).F32(0.5f).F32(0).F32(0.7071f);  // bound
  body.U8(0).U16(0).U32(kNifNullLink);           // no colours, dirty, extra data
  // One triangle, three indices, a 1 to say that the index list is present, then the indices 0, 1
  // and 2.
  body.U16(1).U32(3).U8(1).U16(0).U16(1).U16(2);
  // Three lists follow, each with its size first: 3 with entries 0, 1, 2, then 0 with no entries,
  // then 5, whose entries the loop below writes.
  body.U16(3).U16(3).U16(0).U16(1).U16(2).U16(0).U16(5);
  for (uint16_t i : {0, 1, 2, 0, 1}) body.U16(i);
  NifFileSpec spec;
  spec.classes = {"NiTriShapeData"};
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(GeometryTest, HandWrittenTriangleDataReadsAndIsWrittenBackByteForByte) {
  const std::vector<uint8_t> bytes = HandWrittenTriangleData();
  NiObjectPtr loaded = LoadScene(bytes);
  auto* data = NiDynamicCast<NiTriShapeData>(loaded.Get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetVertexCount(), 3);
  EXPECT_EQ(data->GetTriangleCount(), 1);
  ASSERT_EQ(data->GetSharedNormalListCount(), 3);
  EXPECT_EQ(data->GetSharedNormalList(0)->m_usCount, 3);
  EXPECT_EQ(data->GetSharedNormalList(1)->m_usCount, 0);
  // An empty list keeps a null array instead of pointing into the shared storage, so its count
  // must be checked before reading.
  EXPECT_EQ(data->GetSharedNormalList(1)->m_pusArray, nullptr);
  EXPECT_EQ(data->GetSharedNormalList(2)->m_usCount, 5);
  EXPECT_EQ(data->GetSharedNormalList(2)->m_pusArray[4], 1);
  // The five do not fit the first chunk's room for three: a new chunk holds them.
  EXPECT_EQ(data->GetStorageChunkCount(), 2u);
  EXPECT_EQ(SaveScene(data), bytes);
}

TEST_F(GeometryTest, ATriangleListShorterThanItsTrianglesIsCut) {
  NifBytes body;
  body.U32(0).U16(3).U8(0).U8(0).U8(1);
  for (int i = 0; i < 9; ++i) body.F32(float(i));
  body.U16(0).U8(0).F32(0).F32(0).F32(0).F32(1).U8(0).U16(0).U32(kNifNullLink);
  body.U16(4).U32(3).U8(1).U16(0).U16(1).U16(2).U16(0);  // 4 triangles, 3 indices
  NifFileSpec spec;
  spec.classes = {"NiTriShapeData"};
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  auto* data = NiDynamicCast<NiTriShapeData>(loaded.Get());
  ASSERT_NE(data, nullptr);
  // Three indices are enough for one triangle, so the stated count of 4 falls to 1 and later index
  // lookups stay inside the list.
  EXPECT_EQ(data->GetTriangleCount(), 1);
}

TEST_F(GeometryTest, TheMaterialWalkVisitsEveryRegisteredMaterialOnce) {
  // These handles keep the materials alive. The registry holds no reference of its own, which is
  // why clearing the vector below empties it.
  std::vector<NiPointer<NiMaterial>> held;
  for (const char* name : {"Skin", "Water", "Glass", "Metal"})
    held.push_back(new CountingMaterial(name));
  std::vector<std::string> seen;
  NiMaterial::MaterialPos pos = NiMaterial::GetFirstMaterialPos();
  while (pos) seen.push_back(NiMaterial::GetNextMaterial(pos)->GetName().c_str());
  // The walk promises no particular order, so the names are sorted before they are compared.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"Glass", "Metal", "Skin", "Water"}));
  held.clear();
  EXPECT_FALSE(NiMaterial::GetFirstMaterialPos());
}

TEST_F(GeometryTest, TheGeneratedShaderDirectoryIsStandardisedAndMadeAbsolute) {
  EXPECT_EQ(NiMaterial::GetGeneratedShaderDirectory(), nullptr);
  NiMaterial::SetGeneratedShaderDirectory("C:/Game/Shaders//Generated");
  ASSERT_NE(NiMaterial::GetGeneratedShaderDirectory(), nullptr);
  // Forward slashes become backslashes and the doubled slash becomes a single one.
  EXPECT_STREQ(NiMaterial::GetGeneratedShaderDirectory(), "C:\\Game\\Shaders\\Generated");
  NiMaterial::SetGeneratedShaderDirectory("Shaders\\Generated");
  const std::string made = NiMaterial::GetGeneratedShaderDirectory();
  EXPECT_FALSE(NiPath::IsRelative(made.c_str()));
  // The given relative path is 18 characters long with its leading backslash, and the made path
  // must end with it after some absolute prefix.
  EXPECT_EQ(made.substr(made.size() - 18), "\\Shaders\\Generated");
  // The directory is shared by the whole process, so it is cleared again for the tests that
  // follow.
  NiMaterial::SetGeneratedShaderDirectory(nullptr);
  EXPECT_EQ(NiMaterial::GetGeneratedShaderDirectory(), nullptr);
}

TEST_F(GeometryTest, LinesMadeFromArraysOwnTheirDataAndDefaultFlags) {
  auto* p = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 4));
  for (int i = 0; i < 4; ++i) p[i] = NiPoint3(float(i), 0, 0);
  NiPointer<NiLines> lines = new NiLines(4, p, nullptr, nullptr, 0, 0, nullptr);
  auto* data = NiDynamicCast<NiLinesData>(lines->GetModelData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetVertexCount(), 4u);
  // The same pointer comes back, so the array was taken over and not copied, and the caller must
  // not free it.
  EXPECT_EQ(data->GetVertices(), p);
  EXPECT_EQ(data->GetNormals(), nullptr);
  ASSERT_NE(data->GetFlags(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(data->GetFlags(), data->GetFlags() + 4),
            (std::vector<uint8_t>{1, 0, 1, 0}));
}

}  // namespace
