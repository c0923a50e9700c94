// The game's renderer over the engine's device renderer, and its shader
// constant manager with the factory the application installs for it.
#pragma once
#include <cstdint>

#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"

class ZelkoNiDX9Renderer : public NiDX9Renderer {
  NiDeclareRTTI;

 public:
  // The device renderer's creation with the same fourteen arguments; null
  // when the device system cannot be made (the renderer error text then
  // says so) or initialisation fails.
  static ZelkoNiDX9Renderer* Create(uint32_t width, uint32_t height, uint32_t useFlags,
                                    uintptr_t deviceWindow, uintptr_t focusWindow, uint32_t adapter,
                                    uint32_t deviceKind, uint32_t framebufferFormat,
                                    uint32_t depthStencilFormat, uint32_t presentationInterval,
                                    uint32_t swapEffect, uint32_t framebufferMode,
                                    uint32_t backBufferCount, uint32_t refreshRate);

  // Shapes and strips both go the triangle way; skinned primitives go the
  // base's way.
  void Do_RenderShape(NiTriShape* shape) override;
  void Do_RenderTristrips(NiTriStrips* strips) override;
  void DrawSkinnedPrimitive(NiGeometry* geometry, NiGeometryData* data,
                            const NiSkinInstance* skin) override;

 protected:
  ZelkoNiDX9Renderer() = default;
};

// The engine's constant manager under the game's name: same registers, same
// shadows, same flush.
class QmShaderConstantManager : public NiDX9ShaderConstantManager {
 public:
  QmShaderConstantManager(NiDX9Renderer* renderer, const plat::gpu::Caps& caps)
      : NiDX9ShaderConstantManager(renderer, caps) {}
};

class QmShaderConstantManagerFactory : public NiDX9ShaderConstantManagerFactory {
 public:
  NiDX9ShaderConstantManager* CreateShaderConstantManager(NiDX9Renderer* renderer,
                                                          const plat::gpu::Caps& caps) override;
};
