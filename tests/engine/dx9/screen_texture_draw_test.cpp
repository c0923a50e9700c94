// Screen textures drawn by the device renderer: through its default shader
// with emissive vertex colours, alpha blending and no depth test, the
// caller's states given back, and only what changed written again.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/faults.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

// Keeps what the draw handed it; draws no pass.
class SeeingShader final : public NiShader {
 public:
  SeeingShader() : NiShader(NiFixedString("Seeing")) {}
  uint32_t PreProcessPipeline(const DrawContext& context) override {
    ++calls;
    geometry = context.m_pkGeometry;
    properties = context.m_pkProperties;
    effects = context.m_pkEffects;
    buffer = context.m_pvBufferData;
    // The slots are read during the call because the renderer takes the element's own texturing
    // property out of this state after the draw. Reading them later through the kept state pointer
    // would find the default property instead.
    if (properties) {
      texturing = (*properties)[NiProperty::TEXTURING];
      alpha = static_cast<const NiAlphaProperty*>((*properties)[NiProperty::ALPHA]);
      depth = static_cast<const NiZBufferProperty*>((*properties)[NiProperty::ZBUFFER]);
      colours = static_cast<const NiVertexColorProperty*>((*properties)[NiProperty::VERTEX_COLOR]);
    }
    return 1;  // nothing more to do
  }
  int calls = 0;
  const NiGeometry* geometry = nullptr;
  const NiPropertyState* properties = nullptr;
  const NiDynamicEffectState* effects = nullptr;
  const void* buffer = nullptr;
  const NiProperty* texturing = nullptr;
  const NiAlphaProperty* alpha = nullptr;
  const NiZBufferProperty* depth = nullptr;
  const NiVertexColorProperty* colours = nullptr;
};

class ScreenTextureDraw : public dx9_test::Dx9Test {
 protected:
  // The packer table is created before the renderer and destroyed after it. The recording shader
  // then replaces the renderer's default one, so a screen texture draw ends up in
  // PreProcessPipeline, where it can be inspected.
  void SetUp() override {
    Dx9Test::SetUp();
    NiD3DPackerTable::Create();
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer);
    device = renderer->GetD3DDevice();
    shader = new SeeingShader;
    renderer->SetDefaultShader(shader);
  }
  // The fault is disarmed first so that an armed device loss cannot carry over into the next test,
  // even when this one stopped early.
  void TearDown() override {
    plat::DisarmFault(plat::Fault::kGpuDeviceLost);
    renderer = nullptr;
    shader = nullptr;
    NiD3DPackerTable::Destroy();
    Dx9Test::TearDown();
  }
  // The counts run on for the device's whole life and creation may add to them, so tests that look
  // for a change take a count first and compare against it.
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  NiPointer<SeeingShader> shader;
};

TEST_F(ScreenTextureDraw, DrawsWithTheScreenStatesAndGivesTheCallersBack) {
  NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
  NiPointer<NiScreenTexture> texture = new NiScreenTexture(texturing);
  texture->AddNewScreenRect(10, 20, 16, 8, 0, 0, {1, 1, 1, 0.5f});
  texture->AddNewScreenRect(40, 50, 16, 8, 0, 0, {1, 1, 1, 1});
  NiPointer<NiPropertyState> callers = new NiPropertyState;
  NiPointer<NiDynamicEffectState> callersEffects = new NiDynamicEffectState;
  // The caller's states are set to recognisable objects, so the checks after the draw can tell
  // that these very pointers were put back.
  renderer->SetStates(callers, callersEffects);

  renderer->Do_RenderScreenTexture(texture);

  ASSERT_EQ(shader->calls, 1);
  EXPECT_EQ(shader->geometry, nullptr) << "the default shader, no geometry";
  EXPECT_EQ(shader->effects, nullptr);
  EXPECT_EQ(shader->buffer, texture->GetRendererData());
  EXPECT_EQ(shader->texturing, texturing.Get());
  ASSERT_NE(shader->alpha, nullptr);
  EXPECT_TRUE(shader->alpha->GetAlphaBlending());
  EXPECT_EQ(shader->alpha->GetSrcBlendMode(), uint32_t(NiAlphaProperty::ALPHA_SRCALPHA));
  EXPECT_EQ(shader->alpha->GetDestBlendMode(), uint32_t(NiAlphaProperty::ALPHA_INVSRCALPHA));
  ASSERT_NE(shader->depth, nullptr);
  EXPECT_FALSE(shader->depth->GetZBufferTest());
  EXPECT_FALSE(shader->depth->GetZBufferWrite());
  ASSERT_NE(shader->colours, nullptr);
  // The mask 0x38 picks bits 3 to 5, and 0x10 means that bit 4 alone is set among them. Flags
  // outside the mask are left unchecked.
  EXPECT_EQ(shader->colours->GetFlags() & 0x38, 0x10) << "emissive lighting from the colours";
  auto* buffer = static_cast<NiDX9GeometryRendererData*>(texture->GetRendererData());
  ASSERT_NE(buffer, nullptr);
  // Two rectangles of two triangles with three indices each give 2 * 2 * 3 = 12.
  EXPECT_EQ(buffer->GetIndexCount(), 12u) << "two triangles a rectangle";
  // A revision of 0 after the draw means that the pending changes have been taken up, which is
  // what lets a later draw skip the writing.
  EXPECT_EQ(texture->GetRevisionID(), 0u);

  EXPECT_EQ(renderer->GetCurrentPropertyState(), callers.Get());
  EXPECT_EQ(renderer->GetCurrentEffectState(), callersEffects.Get());
  EXPECT_EQ((*shader->properties)[NiProperty::TEXTURING],
            NiPropertyState::GetDefaultProperty(NiProperty::TEXTURING))
      << "the element's own property is taken out again";
  // The renderer lets go of the caller's states before the local pointers holding them go out of
  // scope.
  renderer->SetStates(nullptr, nullptr);
}

TEST_F(ScreenTextureDraw, WritesOnlyWhatChanged) {
  NiPointer<NiScreenTexture> texture = new NiScreenTexture;
  texture->AddNewScreenRect(0, 0, 4, 4, 0, 0, {1, 1, 1, 1});
  renderer->Do_RenderScreenTexture(texture);
  const uint64_t made = Calls("CreateVertexBuffer");
  EXPECT_EQ(made, 1u);
  // Taken after the first draw, which had to fill the new buffers, so later differences show only
  // what the repeated draws write.
  uint64_t locks = Calls("LockBuffer");
  renderer->Do_RenderScreenTexture(texture);
  EXPECT_EQ(Calls("LockBuffer"), locks) << "nothing changed, nothing written";
  // Only the colours are marked as changed. One lock means that the vertex data is rewritten while
  // the index data stays as it was.
  texture->MarkAsChanged(NiScreenTexture::COLOR_MASK);
  renderer->Do_RenderScreenTexture(texture);
  EXPECT_EQ(Calls("LockBuffer") - locks, 1u) << "the vertices only, in the same buffer";
  EXPECT_EQ(Calls("CreateVertexBuffer"), made);
  // Skipping the writing does not skip the drawing: the shader runs in all three draws, including
  // the unchanged one.
  EXPECT_EQ(shader->calls, 3);
}

struct NothingCase {
  const char* name;
  bool texture;
  bool rectangles;
  bool lost;
};

// Joins the drawing fixture to the table of cases, so each row starts with a fresh renderer and
// recording shader.
class ScreenTextureNothing : public ScreenTextureDraw,
                             public ::testing::WithParamInterface<NothingCase> {};

TEST_P(ScreenTextureNothing, DrawsNothing) {
  const NothingCase& c = GetParam();
  NiPointer<NiScreenTexture> texture = c.texture ? new NiScreenTexture : nullptr;
  if (texture && c.rectangles) texture->AddNewScreenRect(0, 0, 4, 4, 0, 0, {1, 1, 1, 1});
  if (c.lost) {
    // The armed fault takes effect when the frame begins, and the renderer notes the loss there.
    // The assertion makes sure that the draw below really meets a lost device.
    plat::ArmFault(plat::Fault::kGpuDeviceLost, 1);
    renderer->Do_BeginFrame();
    ASSERT_TRUE(renderer->IsDeviceLost());
  }
  const uint64_t made = Calls("CreateVertexBuffer");
  renderer->Do_RenderScreenTexture(texture);
  EXPECT_EQ(shader->calls, 0);
  EXPECT_EQ(Calls("CreateVertexBuffer"), made);
  // The draw must give up before it attaches any buffer data to the texture, not merely before it
  // reaches the shader.
  if (texture) EXPECT_EQ(texture->GetRendererData(), nullptr);
}

// Each row has its own reason to draw nothing. The lost-device row has both a texture and a
// rectangle, so the loss alone can stop it; without a texture the rectangle flag has no effect.
INSTANTIATE_TEST_SUITE_P(Table, ScreenTextureNothing,
                         ::testing::Values(NothingCase{"NoTexture", false, false, false},
                                           NothingCase{"NoRectangles", true, false, false},
                                           NothingCase{"DeviceLost", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
