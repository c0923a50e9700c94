/*
 * Checks the texturing property, its maps and the texture transform in memory and through the
 * stream. Texture makes small named textures, FullProperty combines them into a property with
 * several kinds of map, and SaveScene and LoadScene carry it through bytes and back. Two tests
 * write the bytes of a file by hand instead, one in an older layout and one with flags that do not
 * match the maps, to check what loading corrects. The static switches on NiSourceTexture affect
 * the whole process, so the tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texturing_property.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using TP = NiTexturingProperty;

class TexturingPropertyTest : public EngineTest {
 protected:
  // Equal arguments give distinct textures with equal content, which the equality test depends on.
  // The pointer returned is raw, and callers put it in a smart pointer at once.
  static NiSourceTexture* Texture(const char* name) {
    NiPixelDataPtr pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1, 1);
    NiSourceTexture* t = NiSourceTexture::Create(pixels);
    t->SetFilename(name);
    return t;
  }
};

TEST_F(TexturingPropertyTest, TransformMatrices) {
  struct Case {
    const char* what;
    NiPoint2 translate;
    float rotate;
    NiPoint2 scale, center;
    uint32_t method;
    float row0[3], row1[3];
  };
  // Without rotation or scale the center cancels out, so the first case expects a plain move by
  // 0.25. Method 2 maps v to 1 - v, for example 0.25 to 0.75. The quarter turn sends (1, 0) to (0,
  // 1); the cosine of a float pi / 2 is not exactly 0, hence the tolerance.
  const Case cases[] = {
      {"method 0 moves u", {0.25f, 0}, 0, {1, 1}, {0.3f, 0.9f}, 0, {1, 0, 0.25f}, {0, 1, 0}},
      {"method 2 flips v", {0, 0}, 0, {1, 1}, {0, 0}, 2, {1, 0, 0}, {0, -1, 1}},
      {"method 1 scales", {0, 0}, 0, {2, 3}, {0, 0}, 1, {2, 0, 0}, {0, 3, 0}},
      {"method 0 turns", {0, 0}, float(M_PI / 2), {1, 1}, {0, 0}, 0, {0, -1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiTextureTransform t(c.translate, c.rotate, c.scale, c.center, c.method);
    const NiMatrix3& m = t.GetMatrix();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(m.m[0][i], c.row0[i], 1e-6f);
      EXPECT_NEAR(m.m[1][i], c.row1[i], 1e-6f);
      EXPECT_EQ(m.m[2][i], i == 2 ? 1.0f : 0.0f);
    }
  }
  NiTextureTransform keep({0.25f, 0}, 0, {1, 1}, {0, 0}, 0);
  // Method 3 leaves the matrix as it was: the u offset stays 0.25 although the translation is now
  // 0.75. The dirty mark is cleared all the same, so the getter does not try again on each call.
  keep.SetTransformMethod(3);
  keep.SetTranslate({0.75f, 0.5f});
  EXPECT_TRUE(keep.IsMatrixDirty());
  EXPECT_FLOAT_EQ(keep.GetMatrix().m[0][2], 0.25f);
  EXPECT_FALSE(keep.IsMatrixDirty());
}

TEST_F(TexturingPropertyTest, NewPropertiesAndMaps) {
  NiTexturingPropertyPtr p = new TP;
  // Apply mode 2 sits just above the multi-texture bit, and 2 << 1 = 4.
  EXPECT_EQ(p->GetFlags(), 4u);
  EXPECT_EQ(p->GetApplyMode(), uint32_t(TP::APPLY_MODULATE));
  EXPECT_EQ(p->GetMapCount(), 9u);
  TP::Map map;
  EXPECT_EQ(map.GetFlags(), 0x3100u);
  EXPECT_EQ(map.GetClampMode(), uint32_t(TP::WRAP_S_WRAP_T));
  EXPECT_EQ(map.GetFilterMode(), uint32_t(TP::FILTER_BILERP));
  TP::BumpMap bump;
  EXPECT_EQ(bump.m_fBumpMat[0][0], 0.5f);
  EXPECT_EQ(bump.m_fLumaScale, 1.0f);
  EXPECT_EQ(TP::ParallaxMap().m_fOffset, 0.5f);

  p->SetBaseMap(new TP::Map);
  // A base map alone does not count as multi-texture.
  EXPECT_FALSE(p->GetMultiTexture());
  p->SetMap(TP::GLOW_INDEX, new TP::Map);
  p->SetMap(TP::DETAIL_INDEX, new TP::Map);
  EXPECT_TRUE(p->GetMultiTexture());
  // The detail map is still there, so the bit has to stay. It follows from the maps present after
  // each change and not from the last call alone.
  p->SetMap(TP::GLOW_INDEX, nullptr);
  EXPECT_TRUE(p->GetMultiTexture());
  p->SetMap(TP::DETAIL_INDEX, nullptr);
  EXPECT_FALSE(p->GetMultiTexture());
  // Decals start at index 8, so decal 2 lands at index 10 and the array grows to 11. The decal
  // count covers only maps that exist, not the empty places before it.
  p->SetDecalMap(2, new TP::Map);
  EXPECT_EQ(p->GetDecalMapCount(), 1u);
  EXPECT_EQ(p->GetMapCount(), 11u);
  // Setting null past the end does not grow the array, while a real map at index 3 grows it to 4.
  p->SetShaderMap(3, nullptr);
  EXPECT_EQ(p->GetShaderMapCount(), 0u);
  p->SetShaderMap(3, new TP::ShaderMap(nullptr, 0, 42));
  EXPECT_EQ(p->GetShaderMapCount(), 4u);
  EXPECT_EQ(p->GetShaderMap(3)->m_uiID, 42u);
}

TEST_F(TexturingPropertyTest, MapNames) {
  // Starts at a value that is no map index, so the 7 below must have been written by the lookup.
  uint32_t index = 99;
  EXPECT_TRUE(TP::GetMapIndexFromName(NiFixedString("Parallax"), index));
  EXPECT_EQ(index, 7u);
  EXPECT_STREQ(TP::GetMapNameFromIndex(9), "Shader");
  EXPECT_FALSE(TP::GetMapIndexFromName(NiFixedString("Shine"), index));
}

// Fills one property with a base map with a transform, a bump map, a parallax map, a decal and a
// shader map. Each texture is used by two maps, and the parallax map has none, so saving meets
// both shared and null links.
NiTexturingPropertyPtr FullProperty(NiSourceTexture* a, NiSourceTexture* b) {
  NiTexturingPropertyPtr p = new TP;
  p->SetApplyMode(TP::APPLY_REPLACE);
  p->SetBaseMap(new TP::Map(a, 0, TP::CLAMP_S_WRAP_T, TP::FILTER_TRILERP,
                            new NiTextureTransform({0.5f, 0}, 1.0f, {2, 2}, {0.5f, 0.5f}, 1)));
  auto* bump = new TP::BumpMap;
  bump->SetTexture(b);
  bump->m_fLumaScale = 3.0f;
  p->SetMap(TP::BUMP_INDEX, bump);
  auto* parallax = new TP::ParallaxMap;
  parallax->m_fOffset = 0.125f;
  p->SetMap(TP::PARALLAX_INDEX, parallax);
  p->SetDecalMap(0, new TP::Map(b, 1));
  p->SetShaderMap(1, new TP::ShaderMap(a, 2, 17));
  return p;
}

TEST_F(TexturingPropertyTest, SaveLoadSaveIsByteExactAndClonesCompareEqual) {
  // Static, and so shared with later tests; the last line of the test sets it back to true.
  NiSourceTexture::SetDestroyAppDataFlag(false);
  NiSourceTexturePtr a = Texture("a.dds"), b = Texture("b.dds");
  NiTexturingPropertyPtr p = FullProperty(a, b);
  const std::vector<uint8_t> first = SaveScene(p);
  NiObjectPtr loaded = LoadScene(first);
  auto* back = NiDynamicCast<TP>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsEqualTo(p));
  EXPECT_EQ(back->GetDecalMapCount(), 1u);
  ASSERT_NE(back->GetMap(TP::BUMP_INDEX), nullptr);
  // The map type shows that the stream restored the derived map classes and not plain maps.
  EXPECT_EQ(back->GetMap(TP::BUMP_INDEX)->GetMapType(), 1u);
  EXPECT_EQ(back->GetMap(TP::PARALLAX_INDEX)->GetMapType(), 2u);
  EXPECT_EQ(back->GetShaderMap(1)->m_uiID, 17u);
  EXPECT_EQ(SaveScene(back), first);

  NiObjectPtr clone = p->Clone();
  EXPECT_TRUE(clone->IsEqualTo(p));
  auto* c = static_cast<TP*>(clone.Get());
  // The clone shares the texture but owns its transform. Turning the clone's transform must
  // therefore leave the original alone and make the two differ.
  EXPECT_EQ(c->GetBaseTexture(), a.Get());
  EXPECT_NE(c->GetBaseMap()->GetTextureTransform(), p->GetBaseMap()->GetTextureTransform());
  c->GetBaseMap()->GetTextureTransform()->SetRotate(2.0f);
  EXPECT_FALSE(clone->IsEqualTo(p));
  NiSourceTexture::SetDestroyAppDataFlag(true);
}

TEST_F(TexturingPropertyTest, EqualTexturesMakeEqualProperties) {
  NiSourceTexture::SetDestroyAppDataFlag(false);
  // Here a1 and a2 are separate objects with the same name and pixels, so equality has to look at
  // content and not at pointers. The third texture differs in name only.
  NiSourceTexturePtr a1 = Texture("a.dds"), a2 = Texture("a.dds"), b = Texture("b.dds");
  NiTexturingPropertyPtr p = new TP, q = new TP;
  p->SetBaseMap(new TP::Map(a1, 0));
  q->SetBaseMap(new TP::Map(a2, 0));
  EXPECT_TRUE(p->IsEqualTo(q));
  q->SetBaseMap(new TP::Map(b, 0));
  EXPECT_FALSE(p->IsEqualTo(q));
  NiSourceTexture::SetDestroyAppDataFlag(true);
}

// An old-layout map: link, clamp, filter, set, no transform.
void OldMap(NifBytes& b, uint32_t link) { b.U32(link).U32(3).U32(1).U32(0).U8(0); }

TEST_F(TexturingPropertyTest, OlderFilesMoveTheirFirstDecalsBehindTheNewSlots) {
  NifFileSpec spec;
  spec.version = NifVersion(20, 0, 0, 5);
  spec.headerLine = "Zuridoze File Format, Version 20.0.0.5";
  spec.classes = {"NiTexturingProperty", "NiSourceTexture"};
  NifBytes body;
  // In this version the name stands in the record as text; the newer layout in the next test has a
  // 32-bit value in its place.
  body.SizedText("old").U32(0).U32(kNifNullLink);
  body.U32(3);  // apply mode 3 becomes 2
  body.U32(8);
  for (uint32_t i = 0; i < 8; ++i) {
    // The older layout has no normal or parallax slot, so 6 and 7 are its first two decals.
    // Loading moves them up by two, to 8 and 9, which gives the map count of 10 and leaves slots 6
    // and 7 empty.
    const bool present = i == 0 || i == 6 || i == 7;
    body.U8(present ? 1 : 0);
    // Link 1 is the position of the texture record in spec.objects, so all three maps share one
    // texture.
    if (present) OldMap(body, 1);
  }
  body.U32(0);
  NifBytes texture;
  texture.SizedText("t").U32(0).U32(kNifNullLink);
  texture.U8(1).SizedText("t.dds").U32(kNifNullLink).U32(6).U32(2).U32(3).U8(1).U8(0);
  spec.objects = {{0, body.Bytes()}, {1, texture.Bytes()}};
  spec.top = {0};
  // The texture record carries a file name and no pixels. Preloading is off just for this load,
  // and the static switch goes back on right after it.
  NiSourceTexture::SetUsePreloading(false);
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  NiSourceTexture::SetUsePreloading(true);
  auto* p = NiDynamicCast<TP>(loaded);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetApplyMode(), 2u);
  EXPECT_EQ(p->GetMapCount(), 10u);
  EXPECT_EQ(p->GetMap(TP::NORMAL_INDEX), nullptr);
  EXPECT_EQ(p->GetMap(TP::PARALLAX_INDEX), nullptr);
  ASSERT_NE(p->GetDecalMap(0), nullptr);
  ASSERT_NE(p->GetDecalMap(1), nullptr);
  EXPECT_NE(p->GetDecalMap(0)->GetTexture(), nullptr);
  EXPECT_EQ(p->GetDecalMapCount(), 2u);
  EXPECT_TRUE(p->GetMultiTexture());
  // A second trip must not move the decals again: the saved copy is already in the new layout, so
  // the count stays 10.
  NiObjectPtr again = LoadScene(SaveScene(p));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<TP*>(again.Get())->GetMapCount(), 10u);
}

TEST_F(TexturingPropertyTest, NewerFlagsKeepHighBitsAndRecountDecals) {
  NifFileSpec spec;
  spec.classes = {"NiTexturingProperty"};
  NifBytes body;
  body.U32(kNifNullLink).U32(0).U32(kNifNullLink);
  body.U16(0xA0F5);  // high bits, 15 decals claimed, apply 2, multi
  body.U32(9);
  for (uint32_t i = 0; i < 9; ++i) {
    body.U8(i == 8 ? 1 : 0);
    // The one map present has a null texture link and still counts as a decal, since the map is
    // counted and not its texture.
    if (i == 8) body.U32(kNifNullLink).U16(0x3100).U8(0);
  }
  body.U32(0);
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  NiObjectPtr pHeld = LoadScene(BuildNifFile(spec));
  auto* p = NiDynamicCast<TP>(pHeld);
  ASSERT_NE(p, nullptr);
  // The claimed 15 decals (0xF0) become the one found (0x10). The high bits 0xA000 and the low 5,
  // apply mode 2 plus the multi-texture bit, stay: 0xA000 + 0x10 + 5 = 0xA015.
  EXPECT_EQ(p->GetFlags(), 0xA015u);
}

TEST_F(TexturingPropertyTest, DescriptionNamesClampAndFilter) {
  NiTexturingPropertyPtr p = new TP;
  p->SetBaseMap(new TP::Map);
  NiViewerStringsArray lines;
  p->AddDescriptionStrings(&lines);
  std::vector<std::string> text;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) text.emplace_back(lines.GetAt(i));
  const std::vector<std::string> tail = {"MultiTexture Base Map = 0", "Clamp Mode  = WRAP_S_WRAP_T",
                                         "Filter Mode = FILTER_BILERP", "Texture Coord Index  = 0"};
  // Other lines come first and their number is not fixed here, so the checks count back from the
  // end. The line at size - 4 is not compared.
  ASSERT_GE(text.size(), 5u);
  EXPECT_EQ(text[text.size() - 5], tail[0]);
  EXPECT_EQ(text[text.size() - 3], tail[1]);
  EXPECT_EQ(text[text.size() - 2], tail[2]);
  EXPECT_EQ(text[text.size() - 1], tail[3]);
}

}  // namespace
