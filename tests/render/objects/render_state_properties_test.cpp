// The immediate-mode objects' property set: what it starts with, how it
// replaces an object's own properties, and how the kept render states bring
// it up to date; the first geometry below an object.
#include <gtest/gtest.h>

#include "engine/core/ni_node.h"
#include "render/objects/render_states.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

// The kept render states are shared by the tests, so they are reset at both ends; otherwise a set
// updated here would pick up values from an earlier test.
class RenderStatePropertiesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetRenderStatesState();
  }
  void TearDown() override {
    ResetRenderStatesState();
    EngineTest::TearDown();
  }
};

// Created with no object, the set stands alone. Flag words are compared whole, so a change to a
// single bit of the defaults fails.
TEST_F(RenderStatePropertiesTest, ASetStartsWithTheImmediateDefaults) {
  NiPointer<RwRenderStateProperties> set = RwRenderStateProperties::Create(nullptr);
  EXPECT_EQ(set->GetAlpha()->GetFlags(), 236u);
  EXPECT_FALSE(set->GetFog()->GetFog());
  EXPECT_FLOAT_EQ(set->GetFog()->m_fDepth, 1.0f);
  EXPECT_TRUE(set->GetShade()->GetSmooth());
  EXPECT_EQ(set->GetStencil()->GetFlags(), 16768u);
  EXPECT_EQ(set->GetStencil()->m_uiMask, 0xFFFFFFFFu);
  EXPECT_EQ(set->GetZBuffer()->GetFlags(), 15u);
  // The base map exists before there is a raster, so a later update can write its clamp and filter
  // modes straight away.
  EXPECT_NE(set->GetTexturing()->GetBaseMap(), nullptr);
}

// Passing an object to Create attaches the set at once. The node's own alpha property must give
// way: left beside the new one it would make seven.
TEST_F(RenderStatePropertiesTest, AttachingReplacesTheObjectsOwnPropertyOfEachKind) {
  NiNodePtr node = new NiNode(0);
  NiPointer<NiAlphaProperty> own = new NiAlphaProperty;
  node->AddProperty(own);
  NiPointer<RwRenderStateProperties> set = RwRenderStateProperties::Create(node);
  EXPECT_EQ(node->GetProperty(NiProperty::ALPHA), set->GetAlpha());
  // One property of each kind: alpha, fog, shade, stencil, depth buffer and texturing.
  EXPECT_EQ(node->GetPropertyCount(), 6u);
  // Attaching a second time replaces the set with itself, so the count stays at six.
  set->AttachTo(node);
  EXPECT_EQ(node->GetPropertyCount(), 6u);
}

// The sky dome keeps its own texture while the states decide the rest.
TEST_F(RenderStatePropertiesTest, AttachingAllButTexturingKeepsTheObjectsTextures) {
  NiNodePtr node = new NiNode(0);
  NiPointer<NiTexturingProperty> own = new NiTexturingProperty;
  node->AddProperty(own);
  NiPointer<RwRenderStateProperties> set = RwRenderStateProperties::Create(nullptr);
  set->AttachKeepingTexturing(node);
  // The texture property is still the node's own.
  EXPECT_EQ(node->GetProperty(NiProperty::TEXTURING), own);
  EXPECT_EQ(node->GetProperty(NiProperty::ALPHA), set->GetAlpha());
  EXPECT_EQ(node->GetProperty(NiProperty::ZBUFFER), set->GetZBuffer());
  EXPECT_EQ(node->GetProperty(NiProperty::STENCIL), set->GetStencil());
  // Five from the set and the node's own texturing make six again, and the repeat below adds
  // nothing.
  EXPECT_EQ(node->GetPropertyCount(), 6u);
  set->AttachKeepingTexturing(node);
  EXPECT_EQ(node->GetPropertyCount(), 6u);
  // A null object is let through without effect.
  set->AttachKeepingTexturing(nullptr);
}

// The empty node comes first, so the search has to leave a branch without geometry and go on with
// the next. A geometry given as the start is its own answer.
TEST_F(RenderStatePropertiesTest, TheFirstGeometryIsFoundDepthFirst) {
  NiNodePtr top = new NiNode(0);
  NiNode* empty = new NiNode(0);
  NiNode* inner = new NiNode(0);
  NiTriShape* shape = MakeBoxShape(NiPoint3{0.0f, 0.0f, 0.0f}, 1.0f);
  top->AttachChild(empty);
  top->AttachChild(inner);
  inner->AttachChild(shape);
  EXPECT_EQ(FindFirstGeometry(top), shape);
  EXPECT_EQ(FindFirstGeometry(shape), shape);
  EXPECT_EQ(FindFirstGeometry(empty), nullptr);
  EXPECT_EQ(FindFirstGeometry(nullptr), nullptr);
  NiPointer<RwRenderStateProperties> set = RwRenderStateProperties::Create(nullptr);
  set->AttachToFirstGeometry(top);
  EXPECT_EQ(shape->GetProperty(NiProperty::ZBUFFER), set->GetZBuffer());
  // The properties go on the shape itself; the node the search started from is left untouched.
  EXPECT_EQ(top->GetProperty(NiProperty::ZBUFFER), nullptr);
}

// Setting a state changes no property by itself; the set catches up when Update reads the kept
// values.
TEST_F(RenderStatePropertiesTest, UpdatingReadsTheKeptStates) {
  NiPointer<RwRenderStateProperties> set = RwRenderStateProperties::Create(nullptr);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsAlphaTestFunction, 5);
  RwSetRenderState(kRsAlphaTestRef, 128);
  RwSetRenderState(kRsCullMode, 3);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsState7, 1);
  RwSetRenderState(kRsFog, 1);
  RwSetRenderState(kRsFogColour, 0x00FF8000);
  // The property modes are numbered differently from the states: blend factors 5 and 6 become 6
  // and 7, test function 5 becomes 4, and cull mode 3 becomes draw mode 1. Copying the numbers
  // across would select the wrong modes.
  set->Update();
  const NiAlphaProperty* alpha = set->GetAlpha();
  EXPECT_TRUE(alpha->GetAlphaBlending());
  EXPECT_EQ(alpha->GetSrcBlendMode(), 6u);
  EXPECT_EQ(alpha->GetDestBlendMode(), 7u);
  EXPECT_TRUE(alpha->GetAlphaTesting());
  EXPECT_EQ(alpha->GetTestMode(), 4u);
  EXPECT_EQ(alpha->GetTestRef(), 128u);
  EXPECT_EQ(set->GetStencil()->GetDrawMode(), 1u);
  EXPECT_TRUE(set->GetZBuffer()->GetZBufferTest());
  EXPECT_FALSE(set->GetZBuffer()->GetZBufferWrite());
  // The default of 2 for this state gives smooth shading, the 1 set above turns it off.
  EXPECT_FALSE(set->GetShade()->GetSmooth());
  EXPECT_TRUE(set->GetFog()->GetFog());
  // Blue comes from the third byte from the bottom: 0x00FF8000 has 0xFF there, which becomes 1.0.
  EXPECT_FLOAT_EQ(set->GetFog()->m_kColor.b, 1.0f);
  // An unknown test function switches the test off again.
  RwSetRenderState(kRsAlphaTestFunction, 9);
  // The property changes on this second update, not when the state is set. The earlier update had
  // switched the test on, so the change can be seen.
  set->Update();
  EXPECT_FALSE(set->GetAlpha()->GetAlphaTesting());
}

// Clamp and filter belong to the current raster's map, so a raster is set before they are looked
// at.
TEST_F(RenderStatePropertiesTest, TheCurrentRasterSetsTheBaseMapsClampAndFilter) {
  NiPointer<RwRenderStateProperties> set = RwRenderStateProperties::Create(nullptr);
  // Lives on the stack while the states point to it, so it must be taken out of them before the
  // test returns.
  RwRasterImage raster;
  RwSetRenderStateRaster(&raster);
  RwSetRenderState(kRsTextureAddressU, 3);
  RwSetRenderState(kRsTextureAddressV, 1);
  RwSetRenderState(kRsTextureFilterMode, 6);
  set->Update();
  const NiTexturingProperty::Map* base = set->GetTexturing()->GetBaseMap();
  // Different modes for U and V combine into one clamp mode: 3 and 1 give 1.
  EXPECT_EQ(base->GetClampMode(), 1u);
  EXPECT_EQ(base->GetFilterMode(), 2u);
  // Sets both directions to 3, and the combined clamp mode drops to 0.
  RwSetRenderState(kRsTextureMode, 3);
  set->Update();
  EXPECT_EQ(set->GetTexturing()->GetBaseMap()->GetClampMode(), 0u);
  // The number 0 stands for no raster, and the pointer read back is null.
  RwSetRenderState(kRsRaster, 0);
  EXPECT_EQ(RwGetRenderStateRaster(), nullptr);
}

}  // namespace
