// Screen textures: rectangles of one texture drawn straight onto the target.
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"

namespace {
constexpr uint32_t kScreenTextureVertexFlags = 1u << 24 | NiDX9GeometryRendererData::VERTEX_COLORS;

NiPropertyState* MakeScreenTextureProperties() {
  auto* state = new NiPropertyState;
  // Lighting emissive only, the vertex colours as the emissive colour.
  auto* colours = new NiVertexColorProperty;
  colours->SetFlags(uint16_t((colours->GetFlags() & ~uint16_t(0x28)) | 0x10));
  state->SetProperty(colours);
  // Blended by the source alpha.
  auto* alpha = new NiAlphaProperty;
  alpha->SetAlphaBlending(true);
  alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
  alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
  state->SetProperty(alpha);
  // Over everything, leaving the depth buffer as it is.
  auto* depth = new NiZBufferProperty;
  depth->SetZBufferTest(false);
  depth->SetZBufferWrite(false);
  state->SetProperty(depth);
  return state;
}
}  // namespace

void NiDX9Renderer::Do_RenderScreenTexture(NiScreenTexture* texture) {
  if (m_bDeviceLost || !texture || texture->GetNumScreenRects() == 0) return;
  NiPropertyState* keptProperties = GetCurrentPropertyState();
  NiDynamicEffectState* keptEffects = GetCurrentEffectState();
  if (!m_spScreenTextureProperties) m_spScreenTextureProperties = MakeScreenTextureProperties();
  NiTexturingProperty* own = texture->GetTexturingProperty();
  if (own) m_spScreenTextureProperties->SetProperty(own);
  SetStates(m_spScreenTextureProperties, nullptr);

  NiDX9GeometryPacker* packer = GetGeometryPacking();
  NiDX9GeometryRendererData* buffer =
      packer ? packer->GetScreenTextureBufferData(texture) : nullptr;
  if (buffer) {
    // Data without its streams is written whole from the first vertex.
    const bool made = buffer->GetStreamCount() != 0 && buffer->AllStreamsValid();
    // One texture set and colours: the default shader finds the element's
    // texture through this key, as there is no geometry data to ask.
    buffer->SetVertexFlags(kScreenTextureVertexFlags);
    buffer->SetStreamCount(1);
    uint32_t marks = texture->GetRevisionID();
    if (!made) {
      buffer->SetBaseVertexIndex(0);
      marks = NiScreenTexture::EVERYTHING_MASK;
    }
    if (marks) packer->PackScreenTexture(texture, marks);
    texture->ClearRevisionID();
    NiTransform identity;
    identity.MakeIdentity();
    DrawPrimitive(nullptr, nullptr, nullptr, identity, NiBound{}, buffer);
  }

  if (own)
    m_spScreenTextureProperties->SetProperty(
        NiPropertyState::GetDefaultProperty(NiProperty::TEXTURING));
  SetStates(keptProperties, keptEffects);
}
