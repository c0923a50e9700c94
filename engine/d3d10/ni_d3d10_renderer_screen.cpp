// Screen textures on the second renderer: one reused shape of screen quads,
// refilled from the texture's rectangles and drawn with its texturing
// property, blended and over everything.
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_screen_elements_data.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_renderer.h"

namespace {

constexpr uint16_t kVertexColorFlags = 0x10, kAlphaFlags = 0xED, kZBufferFlags = 12;

// A quad takes four vertices and two triangles, so room for 3 quads means 12 vertices and 6
// triangles. The data is marked volatile because it is refilled for each screen texture drawn.
NiScreenElements* MakeScreenTextureShape(uint16_t quads) {
  auto* data = new NiScreenElementsData(false, true, 1, quads, 1, uint16_t(4 * quads), 1,
                                        uint16_t(2 * quads), 1);
  data->SetConsistency(NiGeometryData::VOLATILE);
  auto* shape = new NiScreenElements(data);
  auto* colors = new NiVertexColorProperty;
  colors->SetFlags(kVertexColorFlags);
  shape->AddProperty(colors);
  auto* alpha = new NiAlphaProperty;
  alpha->SetFlags(kAlphaFlags);
  alpha->SetTestRef(0);
  shape->AddProperty(alpha);
  auto* depth = new NiZBufferProperty;
  // 12 is 1100 in binary: bits 0 and 1 are clear, so depth test and depth write are both off, and
  // the shift leaves 3 as the test function.
  depth->SetZBufferTest((kZBufferFlags & 1) != 0);
  depth->SetZBufferWrite((kZBufferFlags & 2) != 0);
  depth->SetTestFunction(kZBufferFlags >> 2);
  shape->AddProperty(depth);
  shape->UpdateProperties();
  shape->Update(0.0f);
  return shape;
}

// A place on screen brought into 0..size by whole screens.
int32_t Wrap(int32_t value, int32_t size) {
  // Without a known size the value is returned as it is; the loops below would never end with a
  // size of 0. For a size of 1280, -10 becomes 1270 and 1300 becomes 20, while 1280 itself stays.
  if (size <= 0) return value;
  while (value < 0) value += size;
  while (value > size) value -= size;
  return value;
}

}  // namespace

void NiD3D10Renderer::Do_RenderScreenTexture(NiScreenTexture* texture) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call RenderShape without a valid device.");
    return;
  }
  if (!texture || texture->GetNumScreenRects() == 0) return;
  const uint16_t count = texture->GetNumScreenRects();
  // Made at the first call and kept for later textures, with room for as many quads as that first
  // one has.
  if (!m_spScreenTextureShape) m_spScreenTextureShape = MakeScreenTextureShape(count);
  NiScreenElementsData* data = m_spScreenTextureShape->GetScreenData();
  if (!data) return;
  // The data grows a quad at a time past its first capacity.
  data->RemoveAll();

  uint32_t width = 0, height = 0;
  // With no group in use both sizes stay 0: Wrap then leaves positions alone and the divisors
  // below become 1.
  if (NiRenderTargetGroup* group = GetCurrentRenderTargetGroup()) {
    width = group->GetWidth(0);
    height = group->GetHeight(0);
  }
  NiTexturingProperty* texturing = texture->GetTexturingProperty();
  const NiTexturingProperty::Map* base =
      texturing ? texturing->GetMap(NiTexturingProperty::BASE_INDEX) : nullptr;
  const NiTexture* image = base ? base->GetTexture() : nullptr;
  // A missing image or a size of 0 gives a divisor of 1, so there is no division by zero.
  const float texelsWide = image && image->GetWidth() ? float(image->GetWidth()) : 1.0f;
  const float texelsHigh = image && image->GetHeight() ? float(image->GetHeight()) : 1.0f;
  const float screenWide = width ? float(width) : 1.0f, screenHigh = height ? float(height) : 1.0f;
  const NiScreenTexture::ScreenRect* rects = texture->GetScreenRects();
  for (uint16_t i = 0; i < count; ++i) {
    const NiScreenTexture::ScreenRect& r = rects[i];
    const int32_t left = Wrap(r.m_sPixLeft, int32_t(width));
    const int32_t top = Wrap(r.m_sPixTop, int32_t(height));
    const int32_t polygon = data->Insert(4);
    // When no further quad can be added, those already inserted are still drawn.
    if (polygon < 0) break;
    // Not moved by half a pixel: the screen-space camera already shifts half
    // a pixel, and both together put letters a whole pixel up and left of
    // the first renderer's.
    data->SetRectangle(polygon, float(left) / screenWide, float(top) / screenHigh,
                       float(r.m_usPixWidth) / screenWide, float(r.m_usPixHeight) / screenHigh);
    data->SetColors(polygon, NiColorF{r.m_kColor.r, r.m_kColor.g, r.m_kColor.b, r.m_kColor.a});
    // The extent in texels is the rectangle's size in pixels, so the image is drawn one to one.
    // Starting at texel 64 with a width of 32 in an image 256 wide, u runs from 0.25 to 0.375.
    data->SetTextures(polygon, 0, float(r.m_usTexLeft) / texelsWide,
                      float(r.m_usTexTop) / texelsHigh,
                      float(r.m_usTexLeft + r.m_usPixWidth) / texelsWide,
                      float(r.m_usTexTop + r.m_usPixHeight) / texelsHigh);
  }
  texture->ClearRevisionID();

  NiPropertyState* state = m_spScreenTextureShape->GetPropertyState();
  // The shape is shared, so the texture's property is only lent to it for this draw. The default
  // goes back afterwards, so that a later texture without a property doesn't show this image.
  if (state && texturing) state->SetProperty(texturing);
  m_spScreenTextureShape->RenderImmediate(this);
  if (state) state->SetProperty(NiPropertyState::GetDefaultProperty(NiProperty::TEXTURING));
}

NiGeometry* NiD3D10Renderer::GetScreenTextureShape() const { return m_spScreenTextureShape; }
