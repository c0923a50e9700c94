/*
 * Checks the properties that carry render state: their starting values, flag bits, comparisons,
 * printed descriptions, cloning, and their records in current and older files. PropertyFile wraps
 * a class's own bytes in the common property part, so a test supplies just the fields it is about.
 * The result is either loaded and inspected, or compared with the output of SaveScene. Lines and
 * Has turn a description into strings and look for one exact line. Two tests also tie properties
 * to the engine around them: the shared defaults held by a property state, and the renderer that
 * hears of a material's destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_flag_properties.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_stream.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

class RenderStatePropertiesTest : public EngineTest {};

std::vector<std::string> Lines(const NiObject* o) {
  NiViewerStringsArray lines;
  o->AddDescriptionStrings(&lines);
  std::vector<std::string> text;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) text.emplace_back(lines.GetAt(i));
  return text;
}
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// A property record of an old or new file: an unnamed object-NET part, then the body.
std::vector<uint8_t> PropertyFile(const char* cls, uint32_t version, const NifBytes& own) {
  NifFileSpec spec;
  spec.version = version;
  char header[64];
  std::snprintf(header, sizeof(header), "Zuridoze File Format, Version %u.%u.%u.%u", version >> 24,
                (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
  spec.headerLine = header;
  spec.classes = {cls};
  NifBytes body;
  if (version >= NifVersion(20, 1, 0, 1))
    body.U32(kNifNullLink);
  else
    body.U32(0);  // an empty inline name
  body.U32(0).U32(kNifNullLink);
  body.Raw(own.Bytes());
  spec.objects = {{0, body.Bytes()}};
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(RenderStatePropertiesTest, NewObjects) {
  // This object lives on the stack, so no NiPointer may take it: releasing the last reference
  // deletes the object.
  NiAlphaProperty alpha;
  EXPECT_EQ(alpha.GetFlags(), 0xECu);
  EXPECT_FALSE(alpha.GetAlphaBlending());
  EXPECT_EQ(alpha.GetSrcBlendMode(), uint32_t(NiAlphaProperty::ALPHA_SRCALPHA));
  EXPECT_EQ(alpha.GetDestBlendMode(), uint32_t(NiAlphaProperty::ALPHA_INVSRCALPHA));
  EXPECT_EQ(alpha.GetTestMode(), uint32_t(NiAlphaProperty::TEST_ALWAYS));
  NiZBufferProperty z;
  EXPECT_TRUE(z.GetZBufferTest() && z.GetZBufferWrite());
  EXPECT_EQ(z.GetTestFunction(), uint32_t(NiAlphaProperty::TEST_LESSEQUAL));
  NiStencilProperty stencil;
  EXPECT_EQ(stencil.GetStencilPassAction(), 3u);
  EXPECT_EQ(stencil.GetStencilFunction(), 4u);
  EXPECT_EQ(NiVertexColorProperty().GetLightingMode(), 1u);
  // The index tells materials apart and is new for each one, clones included, so it must stay out
  // of the comparison or no two materials would be equal.
  NiPointer<NiMaterialProperty> a = new NiMaterialProperty, b = new NiMaterialProperty;
  EXPECT_NE(a->GetIndex(), b->GetIndex());
  EXPECT_TRUE(a->IsEqualTo(b));
  const int32_t types[] = {
      NiAlphaProperty().Type(), z.Type(),       a->Type(),
      NiFogProperty().Type(),   stencil.Type(), NiVertexColorProperty().Type()};
  const int32_t want[] = {0, 11, 3, 2, 7, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(types[i], want[i]);
}

// Start-up makes one default of each kind; a fresh property state holds them.
TEST_F(RenderStatePropertiesTest, AFreshStateHoldsEachKindsDefaultAsConstructed) {
  const struct {
    int32_t type;
    NiPointer<NiProperty> plain;
  } kinds[] = {{NiProperty::ALPHA, new NiAlphaProperty},
               {NiProperty::DITHER, new NiDitherProperty},
               {NiProperty::FOG, new NiFogProperty},
               {NiProperty::MATERIAL, new NiMaterialProperty},
               {NiProperty::REND_SPEC, new NiRendererSpecificProperty},
               {NiProperty::SHADE, new NiShadeProperty},
               {NiProperty::SPECULAR, new NiSpecularProperty},
               {NiProperty::STENCIL, new NiStencilProperty},
               {NiProperty::TEXTURING, new NiTexturingProperty},
               {NiProperty::VERTEX_COLOR, new NiVertexColorProperty},
               {NiProperty::WIREFRAME, new NiWireframeProperty},
               {NiProperty::ZBUFFER, new NiZBufferProperty}};
  NiPointer<NiPropertyState> state = new NiPropertyState;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.type);
    // A plain pointer adds no reference, which keeps the count checked below at 2. The state must
    // hold the shared default object itself, so the pointers are compared first and the contents
    // afterwards.
    NiProperty* held = (*state)[k.type];
    EXPECT_EQ(held, NiPropertyState::GetDefaultProperty(k.type));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Type(), k.type);
    EXPECT_EQ(held->GetClassRecord(), k.plain->GetClassRecord());
    EXPECT_TRUE(held->IsEqualTo(k.plain));
    // The state's reference and the engine's.
    EXPECT_EQ(held->GetRefCount(), 2u);
  }
}

TEST_F(RenderStatePropertiesTest, EveryKindRoundTripsByteExactAndClonesEqual) {
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  // Compared with the starting 0xEC this changes bits 0, 9, 14 and 15, so a save that dropped
  // either the low or the high flags would be noticed.
  alpha->SetFlags(0xC2ED);
  alpha->SetTestRef(128);
  NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
  z->SetTestFunction(6);
  NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
  material->m_diff = {1, 0, 0};
  material->m_fAlpha = 0.25f;
  NiPointer<NiFogProperty> fog = new NiFogProperty;
  fog->SetFog(true);
  fog->SetFogFunction(2);
  fog->m_kColor = {0.1f, 0.2f, 0.3f};
  NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
  stencil->m_uiRef = 9;
  NiPointer<NiVertexColorProperty> colours = new NiVertexColorProperty;
  const NiObjectPtr all[] = {alpha.Get(), z.Get(),       material.Get(),
                             fog.Get(),   stencil.Get(), colours.Get()};
  for (const NiObjectPtr& o : all) {
    SCOPED_TRACE(o->GetClassRecord()->GetName());
    const std::vector<uint8_t> first = SaveScene(o);
    NiObjectPtr back = LoadScene(first);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqualTo(o));
    EXPECT_EQ(SaveScene(back), first);
    NiObjectPtr clone = o->Clone();
    EXPECT_TRUE(clone->IsEqualTo(o));
  }
  NiObjectPtr clone = material->Clone();
  EXPECT_NE(static_cast<NiMaterialProperty*>(clone.Get())->GetIndex(), material->GetIndex());
}

TEST_F(RenderStatePropertiesTest, MaterialWritesFiftySixBytesAfterTheProperty) {
  NiPointer<NiMaterialProperty> m = new NiMaterialProperty;
  const size_t withFields = SaveScene(m).size();
  NifBytes none;
  // A file with an empty body has the same header and common property part, so the subtraction
  // leaves just the material's own fields. It has to name the version that SaveScene writes, or
  // other differences would enter the result.
  const size_t bare = PropertyFile("NiMaterialProperty", NifVersion(20, 3, 0, 9), none).size();
  EXPECT_EQ(withFields - bare, 56u);
}

// What counts differs by class: alpha compares even bit 0x4000, the depth buffer ignores m_uiExtra
// but compares m_afExtra, and a fog record whose flags hold only bit 0x20 still equals a fresh
// one. Objects of different classes are unequal.
TEST_F(RenderStatePropertiesTest, ComparisonsWeighTheirOwnBits) {
  NiPointer<NiAlphaProperty> a1 = new NiAlphaProperty, a2 = new NiAlphaProperty;
  a2->SetFlags(uint16_t(a1->GetFlags() | 0x4000));
  EXPECT_FALSE(a1->IsEqualTo(a2));
  NiPointer<NiZBufferProperty> z1 = new NiZBufferProperty, z2 = new NiZBufferProperty;
  z2->m_uiExtra = 5;
  EXPECT_TRUE(z1->IsEqualTo(z2));
  z2->m_afExtra[3] = 2.0f;
  EXPECT_FALSE(z1->IsEqualTo(z2));
  NiPointer<NiFogProperty> f1 = new NiFogProperty, f2 = new NiFogProperty;
  NifBytes bits;
  bits.U16(0x20).F32(1).F32(0).F32(0).F32(0);
  NiObjectPtr loaded = LoadScene(PropertyFile("NiFogProperty", NifVersion(20, 3, 0, 9), bits));
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->IsEqualTo(f1));
  EXPECT_FALSE(a1->IsEqualTo(f1));
}

TEST_F(RenderStatePropertiesTest, OlderLayoutsFoldIntoTheFlags) {
  {
    NifBytes own;
    // The old record keeps these values apart; loading packs them into one word. The leading 1
    // goes to bit 0, the later 0, 1 and 2 to bits 1, 4 and 7, and the two threes to bits 10 and
    // 12: 1 + 0x10 + 0x100 + 0xC00 + 0x3000 = 0x3D11. The 7 and 255 stay separate as reference and
    // mask.
    own.U8(1).U32(3).U32(7).U32(255).U32(0).U32(1).U32(2).U32(3);
    NiObjectPtr sHeld = LoadScene(PropertyFile("NiStencilProperty", NifVersion(20, 0, 0, 5), own));
    auto* s = NiDynamicCast<NiStencilProperty>(sHeld);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetFlags(), 0x3D11u);
    EXPECT_EQ(s->m_uiRef, 7u);
    EXPECT_EQ(s->m_uiMask, 255u);
    NifBytes want;
    want.U16(0x3D11).U32(7).U32(255);
    EXPECT_EQ(SaveScene(s), PropertyFile("NiStencilProperty", NifVersion(20, 3, 0, 9), want));
  }
  {
    NifBytes own;
    // The two words after the flags replace bits 3 to 5: the mask 0xFFC7 clears them, then 2 goes
    // in at bit 4 as 0x20 and 1 at bit 3 as 0x08. The result is 0xFFEF, with the other flag bits
    // kept.
    own.U16(0xFFFF).U32(2).U32(1);
    NiObjectPtr vHeld =
        LoadScene(PropertyFile("NiVertexColorProperty", NifVersion(20, 0, 0, 5), own));
    auto* v = NiDynamicCast<NiVertexColorProperty>(vHeld);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetFlags(), (0xFFFFu & 0xFFC7u) | 0x20u | 0x08u);
  }
  struct Case {
    uint32_t version;
    uint32_t function;
  };
  for (const Case& c : {Case{NifVersion(20, 1, 0, 1), 5}, Case{NifVersion(20, 1, 0, 2), 3}}) {
    SCOPED_TRACE(c.version);
    NifBytes own;
    own.U16(0x000F);  // bits 2-5 hold 3
    if (c.version <= NifVersion(20, 1, 0, 1)) own.U32(5);
    NiObjectPtr zHeld = LoadScene(PropertyFile("NiZBufferProperty", c.version, own));
    auto* z = NiDynamicCast<NiZBufferProperty>(zHeld);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->GetTestFunction(), c.function);
  }
}

TEST_F(RenderStatePropertiesTest, Descriptions) {
  NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
  alpha->SetFlags(0x00ED);
  const std::vector<std::string> a = Lines(alpha);
  EXPECT_TRUE(Has(a, "m_bAlpha = true"));
  EXPECT_TRUE(Has(a, "m_eSrcBlend = ALPHA_SRCALPHA"));
  EXPECT_TRUE(Has(a, "m_eDestBlend = ALPHA_INVSRCALPHA"));
  // The setter takes a value that has no name, and the description falls back to a fixed text. The
  // depth function does the same with 9.
  alpha->SetSrcBlendMode(12);
  EXPECT_TRUE(Has(Lines(alpha), "m_eSrcBlend = UNKNOWN!!!"));
  NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
  EXPECT_TRUE(Has(Lines(z), "Test Function = TEST_LESSEQUAL"));
  z->SetTestFunction(9);
  EXPECT_TRUE(Has(Lines(z), "Test Function = UNKNOWN!!!"));
  NiPointer<NiStencilProperty> s = new NiStencilProperty;
  const std::vector<std::string> st = Lines(s);
  EXPECT_TRUE(Has(st, "Test Funtion = TEST_GREATER"));
  EXPECT_TRUE(Has(st, "Test Pass Action = ACTION_INCREMENT"));
  EXPECT_TRUE(Has(st, "m_uiMask = 4294967295"));
  NiPointer<NiMaterialProperty> m = new NiMaterialProperty;
  EXPECT_TRUE(Has(Lines(m), "m_amb = (0.500,0.500,0.500)"));
  NiPointer<NiFogProperty> fog = new NiFogProperty;
  EXPECT_TRUE(Has(Lines(fog), "Function = FOG_Z_LINEAR"));
  NiPointer<NiVertexColorProperty> colours = new NiVertexColorProperty;
  EXPECT_TRUE(Has(Lines(colours), "Lighting Mode = LIGHTING_E_A_D"));
}

TEST_F(RenderStatePropertiesTest, ADestroyedMaterialIsPurgedFromTheRenderer) {
  NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
  // raw is kept for its address alone. Once hold goes out of scope the material is destroyed, and
  // raw may be compared but not followed. Nothing here hands the renderer to the material, which
  // must find the current one by itself.
  NiMaterialProperty* raw = new NiMaterialProperty;
  { NiPointer<NiMaterialProperty> hold = raw; }
  // back() on an empty list is undefined, so the test has to stop here if no call was recorded.
  ASSERT_FALSE(renderer->GetCalls().empty());
  EXPECT_EQ(renderer->GetCalls().back().kind, NiHeadlessRenderer::CALL_PURGE_MATERIAL);
  EXPECT_EQ(renderer->GetCalls().back().object, static_cast<const void*>(raw));
}

}  // namespace

namespace {

// Both unnamed namespaces in this source are one and the same, so the fixture and PropertyFile
// remain visible here. Flags 3 and 1 share bit 0 and must compare equal although they save
// differently.
TEST_F(RenderStatePropertiesTest, FlagPropertiesWeighBitZeroOnly) {
  struct Case {
    const char* cls;
    const char* line;
  };
  for (const Case& c : {Case{"NiWireframeProperty", "m_bWireframe = true"},
                        Case{"NiSpecularProperty", "m_bSpec = true"},
                        Case{"NiDitherProperty", "m_bDither = true"}}) {
    SCOPED_TRACE(c.cls);
    NifBytes three, one;
    three.U16(0x0003);
    one.U16(0x0001);
    const std::vector<uint8_t> file = PropertyFile(c.cls, NifVersion(20, 3, 0, 9), three);
    NiObjectPtr a = LoadScene(file);
    NiObjectPtr b = LoadScene(PropertyFile(c.cls, NifVersion(20, 3, 0, 9), one));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsEqualTo(b));
    EXPECT_EQ(SaveScene(a), file);  // the other bits travel unchanged
    NiObjectPtr clone = a->Clone();
    EXPECT_EQ(SaveScene(clone), file);
    NiViewerStringsArray lines;
    a->AddDescriptionStrings(&lines);
    ASSERT_GE(lines.GetSize(), 1u);
    // A class adds its own line after the inherited ones, so it is the last.
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), c.line);
  }
  NifBytes none;
  // This class stores nothing of its own, so a record with only the common property part must load
  // and save back to the same bytes.
  const std::vector<uint8_t> bare =
      PropertyFile("NiRendererSpecificProperty", NifVersion(20, 3, 0, 9), none);
  NiObjectPtr r = LoadScene(bare);
  ASSERT_NE(NiDynamicCast<NiRendererSpecificProperty>(r.Get()), nullptr);
  EXPECT_EQ(SaveScene(r), bare);
}

}  // namespace
