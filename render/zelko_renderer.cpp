/*
 * Creates the game's renderer and passes its drawing on to the engine's device renderer. Create
 * checks the device system, sees that a constant manager factory is set and then hands the new
 * object to Finish with the caller's settings. Shapes, strips and skinned primitives all end in
 * NiDX9Renderer's own code.
 */
#include "render/zelko_renderer.h"

#include "engine/core/ni_tri_strips.h"
#include "render/shader_loading.h"

NiImplementRTTI(ZelkoNiDX9Renderer, NiDX9Renderer);

ZelkoNiDX9Renderer* ZelkoNiDX9Renderer::Create(
    uint32_t width, uint32_t height, uint32_t useFlags, uintptr_t deviceWindow,
    uintptr_t focusWindow, uint32_t adapter, uint32_t deviceKind, uint32_t framebufferFormat,
    uint32_t depthStencilFormat, uint32_t presentationInterval, uint32_t swapEffect,
    uint32_t framebufferMode, uint32_t backBufferCount, uint32_t refreshRate) {
  if (GetDirect3D() == -1) {
    SetRendererErrorText("Creation failed: Could not initialize DirectX9");
    return nullptr;
  }
  // A renderer made without the application still gets a constant manager.
  if (!NiDX9ShaderConstantManagerFactory::GetFactory())
    NiDX9ShaderConstantManagerFactory::SetFactory(new QmShaderConstantManagerFactory);
  // The cast down holds because the object given to Finish is a ZelkoNiDX9Renderer; a null answer
  // stays null through it.
  return static_cast<ZelkoNiDX9Renderer*>(
      Finish(new ZelkoNiDX9Renderer, width, height, useFlags, deviceWindow, focusWindow, adapter,
             deviceKind, framebufferFormat, depthStencilFormat, presentationInterval, swapEffect,
             framebufferMode, backBufferCount, refreshRate));
}

void ZelkoNiDX9Renderer::Do_RenderShape(NiTriShape* shape) {
  NiDX9Renderer::Do_RenderTriangles(shape);
}

void ZelkoNiDX9Renderer::Do_RenderTristrips(NiTriStrips* strips) {
  NiDX9Renderer::Do_RenderTriangles(strips);
}

void ZelkoNiDX9Renderer::DrawSkinnedPrimitive(NiGeometry* geometry, NiGeometryData* data,
                                              const NiSkinInstance* skin) {
  // Naming the base makes this a direct call; an unqualified one would dispatch back to this
  // override and never end.
  NiDX9Renderer::DrawSkinnedPrimitive(geometry, data, skin);
}

NiDX9ShaderConstantManager* QmShaderConstantManagerFactory::CreateShaderConstantManager(
    NiDX9Renderer* renderer, const plat::gpu::Caps& caps) {
  return new QmShaderConstantManager(renderer, caps);
}
