/*
 * Checks how a model's geometry is prepared and changed for drawing: alpha, depth bias, UV shift,
 * base map, shadow values, pass bits and draw order. Preparation steps attach named extra data and
 * properties to a shape; the setters then rewrite them, and the tests read them back through the
 * small lookup helpers below. Alpha settings have to be captured before a fade, since full alpha
 * is restored from that capture. Steps that take a whole model are tried both on a plain child
 * tree and on a hand-filled m_kGeometryBelow list. The immediate layer's depth states and raster
 * are shared between tests, so the fixture resets them.
 */
#include "render/geometry_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"
#include "tests/support/engine_scope.h"

namespace {
namespace gp = geometry_param;

// A geometry that notes the order it is drawn in.
class DrawnShape : public NiTriShape {
 public:
  DrawnShape(std::vector<std::string>* log, const char* name) : m_log(log) { SetName(name); }
  // Records the name instead of drawing, so the draw-order tests run with no renderer at all.
  void RenderImmediate(NiRenderer*) override {
    m_log->push_back(static_cast<const char*>(GetName()));
  }

 private:
  // Borrowed, not owned: each test declares its log before the node that holds the shapes, so the
  // log is destroyed after them.
  std::vector<std::string>* m_log;
};

// The cast relies on the property kind asked for matching the class; a shape without the property
// gives null, which the tests assert on before reading.
NiAlphaProperty* Alpha(NiAVObject* o) {
  return static_cast<NiAlphaProperty*>(o->GetProperty(NiProperty::ALPHA));
}
NiZBufferProperty* ZBuffer(NiAVObject* o) {
  return static_cast<NiZBufferProperty*>(o->GetProperty(NiProperty::ZBUFFER));
}
// A missing parameter, or one of another type, reads as -1, a value no test here expects, so it
// can't pass for a real 0.0.
float FloatParam(NiAVObject* o, const char* name) {
  auto* p = NiDynamicCast<NiFloatExtraData>(o->GetExtraData(name));
  return p ? p->GetValue() : -1.0f;
}
const NiFloatsExtraData* FloatsParam(NiAVObject* o, const char* name) {
  return NiDynamicCast<NiFloatsExtraData>(o->GetExtraData(name));
}
void UserProps(NiAVObject* o, const char* text) {
  o->AddExtraData(gp::kUserProps, new NiStringExtraData(NiFixedString(text)));
}

// A geometry with the given alpha flags, prepared as model building does.
NiTriShape* Prepared(uint16_t alphaFlags, uint8_t ref = 0) {
  // Returned with no owner; callers put it in an NiPointer at once, which then keeps the shape
  // alive and frees it.
  auto* shape = new NiTriShape;
  auto* alpha = new NiAlphaProperty;
  alpha->SetFlags(alphaFlags);
  alpha->SetTestRef(ref);
  shape->AddProperty(alpha);
  EnsureMaterialAlpha(shape);
  // Has to come after AddProperty: on a shape without an alpha property the capture would add and
  // record the engine default instead of the flags given here.
  CaptureAlphaSettings(shape);
  return shape;
}

class GeometryParamsTest : public EngineTest {
 protected:
  void TearDown() override {
    // The depth states and the raster belong to no object, so values set in one test would
    // otherwise carry over into the next.
    ResetRenderStatesState();
    EngineTest::TearDown();
  }
};

TEST_F(GeometryParamsTest, CapturingWithoutAPropertyAddsTheEngineDefault) {
  NiPointer<NiTriShape> shape(new NiTriShape);
  CaptureAlphaSettings(shape);
  ASSERT_NE(Alpha(shape), nullptr);
  EXPECT_EQ(Alpha(shape)->GetFlags(), kDefaultAlphaFlags);
  // Reads true even though the shape came without a property, so it doesn't tell an added default
  // from an alpha property the model brought along.
  EXPECT_TRUE(NiDynamicCast<NiBooleanExtraData>(shape->GetExtraData(gp::kHadAlpha))->GetValue());
  EXPECT_EQ(NiDynamicCast<NiIntegerExtraData>(shape->GetExtraData(gp::kSrcBlend))->GetValue(), 6);
  EXPECT_EQ(NiDynamicCast<NiIntegerExtraData>(shape->GetExtraData(gp::kDestBlend))->GetValue(), 7);
  EXPECT_EQ(
      NiDynamicCast<NiIntegerExtraData>(shape->GetExtraData(gp::kColorWriteEnable))->GetValue(),
      15);
}

TEST_F(GeometryParamsTest, FadingAnOpaqueModelBlendsAndFadingBackRestoresTheCapture) {
  // Tested at reference 90 with function 6, not blended.
  const uint16_t flags = uint16_t(kDefaultAlphaFlags & ~1u) | 0x200 | (6u << 10);
  // The flag word holds blending in bit 0, the source mode from bit 1, the destination mode from
  // bit 5, testing in bit 9 (0x200) and the test function from bit 10.
  NiPointer<NiTriShape> shape(Prepared(flags, 90));
  SetGeometryAlpha(shape, 0.5f);
  NiAlphaProperty* alpha = Alpha(shape);
  EXPECT_TRUE(alpha->GetAlphaBlending());
  EXPECT_EQ(alpha->GetSrcBlendMode(), 6u);
  EXPECT_EQ(alpha->GetDestBlendMode(), 7u);
  EXPECT_TRUE(alpha->GetAlphaTesting());
  // The fade swaps the captured function 6 for 4 while it lasts; testing itself stays on.
  EXPECT_EQ(alpha->GetTestMode(), 4u);
  EXPECT_FLOAT_EQ(FloatParam(shape, gp::kMaterialAlpha), 0.5f);
  EXPECT_NE(shape->GetFlags() & kObjectFadedAlpha, 0) << "the source tested alpha";
  EXPECT_NE(shape->GetFlags() & kObjectAlphaBlending, 0);
  EXPECT_NE(shape->m_uiRenderFlags & kRenderBitAlphaTested, 0u);

  SetGeometryAlpha(shape, 1.0f);
  // Comparing the whole word shows that full alpha puts back function 6 and the cleared blend bit
  // together, not just the blending switch.
  EXPECT_EQ(alpha->GetFlags(), flags);
  EXPECT_EQ(alpha->GetTestRef(), 90);
  EXPECT_EQ(shape->GetFlags() & (kObjectFadedAlpha | kObjectAlphaBlending), 0);
}

// The flags come to 1 + 2 + 32 = 35. A fade to 0.3 leaves both blend modes at 1, where the opaque
// model above was moved to 6 and 7.
TEST_F(GeometryParamsTest, AnAdditiveModelIsNeverForcedToBlendAndStopsWritingDepth) {
  // Blended, source 1, destination 1.
  const uint16_t flags = 1 | (1u << 1) | (1u << 5);
  NiPointer<NiTriShape> shape(Prepared(flags));
  SetGeometryAlpha(shape, 0.3f);
  NiAlphaProperty* alpha = Alpha(shape);
  EXPECT_EQ(alpha->GetSrcBlendMode(), 1u);
  EXPECT_EQ(alpha->GetDestBlendMode(), 1u);
  EXPECT_FALSE(alpha->GetAlphaTesting());
  EXPECT_NE(shape->m_uiRenderFlags & kRenderBitAdditive, 0u);
  // Prepared attaches no depth property itself, so the assertion also covers a shape that started
  // without one.
  ASSERT_NE(ZBuffer(shape), nullptr);
  EXPECT_FALSE(ZBuffer(shape)->GetZBufferWrite());
  // Unlike the opaque case, this source never tested alpha, so the faded mark stays off even
  // though the alpha is below 1.
  EXPECT_EQ(shape->GetFlags() & kObjectFadedAlpha, 0);
}

// Reference 0 is raised to 1 for a testing property. Its colour write value ends at 7, against 15
// for the untested default in the first test, so the bit worth 8 is dropped.
TEST_F(GeometryParamsTest, ATestingPropertyWithReferenceZeroTestsAboveZero) {
  NiPointer<NiTriShape> shape(Prepared(uint16_t(kDefaultAlphaFlags | 0x200)));
  SetGeometryAlpha(shape, 1.0f);
  EXPECT_EQ(Alpha(shape)->GetTestRef(), 1);
  EXPECT_TRUE(
      NiDynamicCast<NiBooleanExtraData>(shape->GetExtraData(gp::kAlphaBlending))->GetValue());
  EXPECT_EQ(
      NiDynamicCast<NiIntegerExtraData>(shape->GetExtraData(gp::kColorWriteEnable))->GetValue(), 7);
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
struct BiasCase {
  const char* name;
  bool zbias, flagB, userZbias;
  float want;
};
class NormalBiasTest : public GeometryParamsTest, public ::testing::WithParamInterface<BiasCase> {};

TEST_P(NormalBiasTest, FollowsTheZbiasRule) {
  const BiasCase& c = GetParam();
  NiPointer<NiTriShape> shape(new NiTriShape);
  // The text is attached before either bias call, so it is there whichever of them reads it. The
  // word sits in mixed case between others to show that neither case nor position matters.
  if (c.userZbias) UserProps(shape, "foo zBIAS bar");
  EnsureNormalBias(shape);
  SetNormalBias(shape, c.zbias, c.flagB);
  EXPECT_FLOAT_EQ(FloatParam(shape, gp::kNormalBias), c.want);
}
// Each source adds 0.001: the zbias argument or the user text counts once, and flag B once more.
// User text with flag B therefore gives 0.001 + 0.001 = 0.002, the same as both arguments.
INSTANTIATE_TEST_SUITE_P(Cases, NormalBiasTest,
                         ::testing::Values(BiasCase{"Neither", false, false, false, 0.0f},
                                           BiasCase{"ZbiasOnly", true, false, false, 0.001f},
                                           BiasCase{"FlagBOnly", false, true, false, 0.001f},
                                           BiasCase{"Both", true, true, false, 0.002f},
                                           BiasCase{"UserZbiasAndFlagB", false, true, true, 0.002f},
                                           BiasCase{"UserZbiasAlone", false, false, true, 0.001f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeometryParamsTest, PreparationStepsCreateTheirParameters) {
  NiPointer<NiTriShape> shape(new NiTriShape);
  EnsureMaterialAlpha(shape);
  EnsureUVAnimation(shape);
  EnsureBaseMap(shape);
  SetShadowParameters(shape);
  EXPECT_FLOAT_EQ(FloatParam(shape, gp::kMaterialAlpha), 1.0f);
  const NiFloatsExtraData* uv = FloatsParam(shape, gp::kUVAnim);
  ASSERT_NE(uv, nullptr);
  // Four values are kept although SetUVAnimation is handed only a pair; the UV test below checks
  // that the third stays 0.
  EXPECT_EQ(uv->GetSize(), 4u);
  const NiFloatsExtraData* shadow = FloatsParam(shape, gp::kShadowParams);
  ASSERT_NE(shadow, nullptr);
  const float want[4] = {0.5f, 100.0f, 0.0f, 1.0f};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(shadow->GetValue(i), want[i]);
  auto* texturing = static_cast<NiTexturingProperty*>(shape->GetProperty(NiProperty::TEXTURING));
  ASSERT_NE(texturing, nullptr);
  EXPECT_EQ(texturing->GetBaseTexture(), GetMissingBaseTexture());

  // A second geometry shares the one stand-in; a base map already there stays.
  NiPointer<NiTriShape> other(new NiTriShape);
  EnsureBaseMap(other);
  auto* otherTexturing =
      static_cast<NiTexturingProperty*>(other->GetProperty(NiProperty::TEXTURING));
  EXPECT_EQ(otherTexturing->GetBaseTexture(), texturing->GetBaseTexture());
  NiTexture* first = texturing->GetBaseTexture();
  // A second call on a prepared shape must not replace its map, so the preparation can be repeated
  // without losing a texture.
  EnsureBaseMap(shape);
  EXPECT_EQ(texturing->GetBaseTexture(), first);
}

// The label is separate from the node name because node names here hold spaces and "wall" occurs
// twice, neither of which a test suffix allows.
struct HiddenCase {
  const char* label;
  const char* name;
  const char* props;
  bool hidden;
};
class HiddenNodeTest : public GeometryParamsTest,
                       public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenNodeTest, BipedDummyAndRemovedPartsAreHidden) {
  const HiddenCase& c = GetParam();
  NiPointer<NiNode> node(new NiNode);
  node->SetName(c.name);
  if (c.props) UserProps(node, c.props);
  EXPECT_EQ(IsHiddenModelNode(node), c.hidden);
}
// "Dummy" has to be the whole name, in either case, so "Dummy01" stays visible, while the biped
// names match by how they begin: "Biped Object03" and "Bip01 Spine" are both hidden. The removal
// mark is found inside longer user text, and other text such as "NoCast" hides nothing.
INSTANTIATE_TEST_SUITE_P(Cases, HiddenNodeTest,
                         ::testing::Values(HiddenCase{"DummyLowerCase", "dummy", nullptr, true},
                                           HiddenCase{"DummyExact", "Dummy", nullptr, true},
                                           HiddenCase{"DummyInAName", "Dummy01", nullptr, false},
                                           HiddenCase{"BipedObjectNumbered", "Biped Object03",
                                                      nullptr, true},
                                           HiddenCase{"Bip0", "Bip01 Spine", nullptr, true},
                                           HiddenCase{"BipH", "BipHead", nullptr, true},
                                           HiddenCase{"Removed", "wall", "x Remove_Geometry", true},
                                           HiddenCase{"Plain", "wall", "NoCast", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Null counts as hidden, so code that skips hidden nodes skips a missing one the same way.
TEST_F(GeometryParamsTest, ANullNodeIsHidden) { EXPECT_TRUE(IsHiddenModelNode(nullptr)); }

// A geometry with one pass bit belongs to that pass alone, and one with neither belongs to both.
// Clearing the main bit therefore removes the shape from the main pass only while the mirror bit
// is still set.
TEST_F(GeometryParamsTest, RenderBitOperationsKeepTheTopFourBits) {
  NiPointer<NiNode> root(new NiNode);
  auto* shape = new NiTriShape;
  root->AttachChild(shape);
  // All of the top four bits and the low five are set, so the clear must turn 0xF000001F into
  // exactly 0xF0000000.
  shape->m_uiRenderFlags = 0xF000001Fu;
  ClearGeometryRenderBits(root);
  EXPECT_EQ(shape->m_uiRenderFlags, 0xF0000000u);
  SetMainPassBit(root, true);
  EXPECT_TRUE(IsMainPassGeometry(shape));
  EXPECT_FALSE(IsMirrorPassGeometry(shape));
  SetMirrorPassBit(root, true);
  EXPECT_TRUE(IsMirrorPassGeometry(shape));
  SetMainPassBit(root, false);
  EXPECT_FALSE(IsMainPassGeometry(shape));
  SetMirrorPassBit(root, false);
  // Neither bit: both passes take it.
  EXPECT_TRUE(IsMainPassGeometry(shape));
  EXPECT_TRUE(IsMirrorPassGeometry(shape));
}

TEST_F(GeometryParamsTest, ModelWideStepsUseTheGeometryListAndSkipHiddenObjects) {
  NiPointer<NiNode> root(new NiNode);
  auto* listed = new NiTriShape;
  auto* unlisted = new NiTriShape;
  root->AttachChild(listed);
  root->AttachChild(unlisted);
  // The list is filled by hand with one of the two children. Once it has entries it replaces the
  // walk over children, so the attached but unlisted shape is not reached.
  root->m_kGeometryBelow.push_back(listed);
  SetGeometryFlagB(root, true);
  EXPECT_NE(listed->GetFlags() & kObjectFlagB, 0);
  EXPECT_EQ(unlisted->GetFlags() & kObjectFlagB, 0);
  root->SetAppCulled(true);
  // Asks for the opposite value, so a hidden model that was wrongly visited would lose the flag
  // set above.
  SetGeometryFlagB(root, false);
  EXPECT_NE(listed->GetFlags() & kObjectFlagB, 0) << "a hidden model is left alone";
}

TEST_F(GeometryParamsTest, UVAnimationAndBeamColourReachEachGeometry) {
  NiPointer<NiNode> root(new NiNode);
  auto* shape = new NiTriShape;
  root->AttachChild(shape);
  EnsureUVAnimation(shape);
  const float pair[2] = {0.25f, -0.5f};
  // The root's geometry list is empty here, so the shape is reached by walking the children.
  SetUVAnimation(root, pair);
  const NiFloatsExtraData* uv = FloatsParam(shape, gp::kUVAnim);
  EXPECT_FLOAT_EQ(uv->GetValue(0), 0.25f);
  EXPECT_FLOAT_EQ(uv->GetValue(1), -0.5f);
  EXPECT_FLOAT_EQ(uv->GetValue(2), 0.0f);
  // The lowest byte goes to component 0 and the highest to component 3: 0x33 is 51 / 255 = 0.2 and
  // 0x80 is 128 / 255, about 0.5. Setting the colour also switches the shape to the beam material.
  SetBeamColor(root, 0x80FF0033u);
  auto* colour = NiDynamicCast<NiColorExtraData>(shape->GetExtraData(gp::kBeamColor));
  ASSERT_NE(colour, nullptr);
  EXPECT_FLOAT_EQ(colour->GetValue()[0], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(colour->GetValue()[1], 0.0f);
  EXPECT_FLOAT_EQ(colour->GetValue()[2], 1.0f);
  EXPECT_FLOAT_EQ(colour->GetValue()[3], 0x80 / 255.0f);
  ASSERT_NE(shape->GetActiveMaterial(), nullptr);
  EXPECT_STREQ(shape->GetActiveMaterial()->GetName(), "ZelkoBeam");
}

TEST_F(GeometryParamsTest, TheImmediateDepthStatesAreBakedIntoTheModel) {
  NiPointer<NiTriShape> shape(new NiTriShape);
  SetShadowParameters(shape);
  auto* shadow = const_cast<NiFloatsExtraData*>(FloatsParam(shape, gp::kShadowParams));
  // Spoils the default on purpose: baking the depth states is expected to write the shadow
  // parameters again, bringing the first value back to 0.5.
  shadow->SetValue(0, 9.0f);
  // Test and write get different values, so mixing up the two would fail the checks below.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 1);
  SetZStateFromRenderState(shape);
  ASSERT_NE(ZBuffer(shape), nullptr);
  EXPECT_FALSE(ZBuffer(shape)->GetZBufferTest());
  EXPECT_TRUE(ZBuffer(shape)->GetZBufferWrite());
  EXPECT_FLOAT_EQ(shadow->GetValue(0), 0.5f);
}

// The immediate layer's current raster gives its texture as the base map;
// without one each geometry still gets a texturing property.
TEST_F(GeometryParamsTest, TheCurrentRastersTextureBecomesTheBaseMap) {
  NiPointer<NiTriShape> bare(new NiTriShape);
  RwSetRenderStateRaster(nullptr);
  SetBaseMapFromRenderState(bare);
  auto* texturing = static_cast<NiTexturingProperty*>(bare->GetProperty(NiProperty::TEXTURING));
  ASSERT_NE(texturing, nullptr);
  EXPECT_EQ(texturing->GetBaseTexture(), nullptr);

  NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelFormat::RGBA32, 1);
  NiPointer<NiTexture> texture = NiSourceTexture::Create(pixels);
  RwRasterImage raster;
  raster.texture = texture;
  RwSetRenderStateRaster(&raster);
  SetBaseMapFromRenderState(bare);
  // Read through the pointer fetched before the raster was set, so the existing texturing property
  // is changed in place rather than replaced.
  EXPECT_EQ(texturing->GetBaseTexture(), texture.Get());
  NiPointer<NiTriShape> other(new NiTriShape);
  SetBaseMapFromRenderState(other);
  auto* otherTexturing =
      static_cast<NiTexturingProperty*>(other->GetProperty(NiProperty::TEXTURING));
  ASSERT_NE(otherTexturing, nullptr);
  EXPECT_EQ(otherTexturing->GetBaseTexture(), texture.Get());
  // The raster is a local variable, so the immediate layer is turned away from it before it goes
  // out of scope.
  RwSetRenderStateRaster(nullptr);
}

TEST_F(GeometryParamsTest, ExplicitAlphaAppliesOnlyWithItsFlag) {
  NiPointer<NiTriShape> shape(Prepared(kDefaultAlphaFlags));
  shape->m_fRenderValue = 0.25f;
  ApplyObjectAlpha(shape);
  EXPECT_FLOAT_EQ(FloatParam(shape, gp::kMaterialAlpha), 1.0f);
  // The flag is added to the existing ones, since the capture and fade keep their own marks in the
  // same word.
  shape->SetFlags(uint16_t(shape->GetFlags() | kObjectExplicitAlpha));
  ApplyObjectAlpha(shape);
  EXPECT_FLOAT_EQ(FloatParam(shape, gp::kMaterialAlpha), 0.25f);
  EXPECT_TRUE(Alpha(shape)->GetAlphaBlending());
}

// Two children are marked, with unmarked ones between and after them, so the result also shows
// that each group keeps its attachment order: a, b, c, d is drawn as b, d, a, c.
TEST_F(GeometryParamsTest, EveryChildMarkedToDrawLastIsDrawnAfterTheRest) {
  std::vector<std::string> log;
  NiPointer<NiNode> node(new NiNode);
  auto* a = new DrawnShape(&log, "a");
  auto* b = new DrawnShape(&log, "b");
  auto* c = new DrawnShape(&log, "c");
  auto* d = new DrawnShape(&log, "d");
  a->m_uiRenderFlags = kRenderBitDrawLast;
  c->m_uiRenderFlags = kRenderBitDrawLast;
  for (NiAVObject* o : {static_cast<NiAVObject*>(a), static_cast<NiAVObject*>(b),
                        static_cast<NiAVObject*>(c), static_cast<NiAVObject*>(d)})
    node->AttachChild(o);
  EXPECT_EQ(DrawNodeChildrenImmediate(node), 4u);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST_F(GeometryParamsTest, DrawingAtOnceFollowsTheGeometryListAndSkipsHiddenObjects) {
  std::vector<std::string> log;
  NiPointer<NiNode> root(new NiNode);
  auto* inner = new NiNode;
  root->AttachChild(inner);
  auto* a = new DrawnShape(&log, "a");
  auto* hidden = new DrawnShape(&log, "hidden");
  hidden->SetAppCulled(true);
  inner->AttachChild(a);
  inner->AttachChild(hidden);
  root->AttachChild(new DrawnShape(&log, "b"));
  // The walk goes depth first, so "a" inside the inner node comes before its later sibling "b";
  // the count covers only shapes really drawn.
  EXPECT_EQ(DrawObjectImmediate(root), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  log.clear();
  // With a list present, neither the children nor the hidden mark is looked at: "a" is left out
  // because it isn't listed, and the culled shape is drawn.
  inner->m_kGeometryBelow.push_back(hidden);
  EXPECT_EQ(DrawObjectImmediate(inner), 1u) << "the list is drawn as it stands";
  EXPECT_EQ(log, (std::vector<std::string>{"hidden"}));
  EXPECT_EQ(DrawObjectImmediate(nullptr), 0u);
}
}  // namespace
