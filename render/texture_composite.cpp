/*
 * Paints one texture over another by alpha into a square scratch render target, then copies the
 * result into a texture the caller can hold. PaintTextureOver makes a new scratch on each call
 * that gets past its argument checks, draws both layers through DrawPass and copies last. The
 * scratch and three kept results share one file-level holder, which keeps its references until
 * they are replaced or ReleaseCompositeTextures runs.
 */
#include "render/texture_composite.h"

#include "engine/core/ni_renderer.h"
#include "platform/log.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"

namespace {

struct Scratch {
  NiRenderedTexturePtr texture;
  NiRenderTargetGroupPtr group;
  NiRenderedTexturePtr kept[3];
};
Scratch g;

constexpr uint32_t kLargeSide = 512;
constexpr uint32_t kSmallSide = 256;
constexpr int kBlendSrcAlpha = 5;
constexpr int kBlendInvSrcAlpha = 6;

// Can return null. Callers put the result straight into a smart pointer, which then owns the
// reference.
NiRenderedTexture* MakeTarget(NiRenderer* renderer, uint32_t size) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 2;
  prefs.m_eAlphaFmt = 2;
  prefs.m_eMipMapped = 2;
  return NiRenderedTexture::Create(size, size, renderer, prefs, 256);
}

// The texture over the whole target, its texels edge to edge.
void DrawWhole(NiTexture* texture) {
  RwRasterImage* raster = Im2DSetRaster(texture);
  // Texture coordinates are in texels here, so the far corner is the raster's own width and
  // height; without a raster they fall back to 1.
  const float w = raster ? float(raster->width) : 1.0f;
  const float h = raster ? float(raster->height) : 1.0f;
  Im2DSetRectColour(CColourRGBA{255, 255, 255, 255});
  Im2DSetRectTexCoords(0.0f, 0.0f, w, h);
  Im2DDrawRect(0.0f, 0.0f, 0.0f, 640.0f, 480.0f, 0.0f);
}

bool DrawPass(NiTexture* base, NiTexture* painted) {
  if (!BeginRenderTarget(g.group, NiRenderer::CLEAR_ALL)) return false;
  SetDefaultRenderStates();
  // Both layers are drawn at the same depth, so draw order alone must decide which is on top.
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsCullMode, 1);
  // The base goes down with blending off and so replaces what the clear left, whatever its own
  // alpha is.
  RwSetRenderState(kRsVertexAlpha, 0);
  DrawWhole(base);
  RwSetRenderState(kRsVertexAlpha, 1);
  // The result is painted * a + base * (1 - a): at a painted alpha of 0.25, a quarter comes from
  // the painted layer and three quarters from the base.
  RwSetRenderState(kRsSrcBlend, kBlendSrcAlpha);
  RwSetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  DrawWhole(painted);
  RwSetRenderState(kRsVertexAlpha, 0);
  Im2DSetCurrentRaster(nullptr);
  return EndScreenRenderTarget();
}

}  // namespace

uint32_t CompositeTextureSize() {
  NiRenderer* renderer = GetFrameRenderer();
  Ni2DBuffer* back = renderer ? renderer->GetDefaultBackBuffer() : nullptr;
  // Both sides must reach 512: a 1024x768 back buffer gives 512, while 640x480 gives 256 because
  // of its height. With no renderer or back buffer the answer is also 256.
  if (back && back->GetWidth() >= kLargeSide && back->GetHeight() >= kLargeSide) return kLargeSide;
  return kSmallSide;
}

NiRenderedTexturePtr PaintTextureOver(NiTexture* base, NiTexture* painted,
                                      NiRenderedTexture* target, uint32_t size) {
  NiRenderer* renderer = GetFrameRenderer();
  if (!renderer || !base || !painted || size == 0) {
    plat::Log("texture composite: no renderer or no texture to paint; nothing painted");
    return nullptr;
  }
  // Cleared first so that the null test below catches a failed texture as well as a failed group.
  g.group = nullptr;
  g.texture = MakeTarget(renderer, size);
  if (g.texture)
    g.group = NiRenderTargetGroup::Create(g.texture->GetBuffer(), renderer, false, false);
  if (!g.group) {
    g.texture = nullptr;
    plat::Log("texture composite: no %ux%u render target can be made; nothing painted",
              unsigned(size), unsigned(size));
    return nullptr;
  }
  // Between frames the pass makes a frame of its own.
  const bool ownFrame = GetRendererFrameState() == kFrameNone;
  if (ownFrame && !BeginRendererOffscreenFrame()) return nullptr;
  const bool drawn = DrawPass(base, painted);
  // The frame is closed before the result is looked at, so a failed pass doesn't leave it open.
  if (ownFrame) EndRendererOffscreenFrame();
  if (!drawn) {
    plat::Log("texture composite: the scratch target cannot be drawn into; nothing painted");
    return nullptr;
  }
  // A given target is written in place and also returned; otherwise a new texture of the scratch's
  // size is made, and it is freed again if the copy fails.
  NiRenderedTexturePtr out = target ? target : MakeTarget(renderer, size);
  if (!out || !CopyTargetToTexture(g.group, out)) {
    plat::Log("texture composite: the scratch cannot be copied into its target");
    return nullptr;
  }
  return out;
}

// A borrowed pointer, null before the first paint; take a reference to keep it past the next one.
NiRenderedTexture* CompositeScratchTexture() { return g.texture; }

// The slot holds its own reference and drops the earlier one; null empties it, and a slot outside
// 0 to 2 is ignored.
void KeepComposite(int32_t slot, NiRenderedTexture* texture) {
  if (slot >= 0 && slot < 3) g.kept[slot] = texture;
}

NiRenderedTexture* KeptComposite(int32_t slot) {
  return slot >= 0 && slot < 3 ? g.kept[slot].Get() : nullptr;
}

// Assigning an empty Scratch drops every reference at once; a texture also held elsewhere lives
// on.
void ReleaseCompositeTextures() { g = Scratch{}; }
