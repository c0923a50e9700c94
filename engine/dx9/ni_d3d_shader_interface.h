#pragma once
// The base of this renderer's shaders as far as the shader factory and the
// error shader need it: the renderer a shader is bound to (with its device
// and state cache), the marker byte the error and default shaders set, and
// the device objects a shader lets go of before a reset and makes again
// after. Multi-pass drawing is the shader base's (ni_d3d_shader.h).
#include <cstdint>

#include "engine/core/ni_shader.h"
#include "platform/gpu.h"

class NiDX9Renderer;
class NiDX9RenderStateManager;

class NiD3DShaderInterface : public NiShader {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }

  NiD3DShaderInterface() = default;

  // Binds the shader to a renderer; null unbinds it.
  virtual void SetD3DRenderer(NiDX9Renderer* renderer);
  NiDX9Renderer* GetD3DRenderer() const { return m_pkD3DRenderer; }
  plat::gpu::Device* GetD3DDevice() const { return m_pkD3DDevice; }
  NiDX9RenderStateManager* GetRenderState() const { return m_pkRenderState; }

  bool GetIsMarked() const { return m_bMarked; }
  void SetIsMarked(bool marked) { m_bMarked = marked; }

  // Initialised until its device objects are let go; a renderer is needed.
  bool IsInitialized() override { return m_bInitialized; }
  bool Initialize() override;
  virtual void ReleaseDeviceObjects() { m_bInitialized = false; }
  virtual bool RecreateDeviceObjects() { return Initialize(); }

  // The vertex layout the shader reads; the interface has none.
  virtual NiShaderDeclaration* GetShaderDecl() const { return nullptr; }
  virtual void SetShaderDecl(NiShaderDeclaration*) {}
  // Told by the renderer around a device reset; nothing here.
  virtual void OnDeviceLost() {}
  virtual void OnDeviceReset() {}
  virtual void HandleLostDevice() {}
  virtual void HandleResetDevice() {}
  // Whether every pass (or any pass) has a program of that kind.
  virtual bool GetVertexShaderPresentAll() const { return false; }
  virtual bool GetVertexShaderPresentAny() const { return false; }
  virtual bool GetPixelShaderPresentAll() const { return false; }
  virtual bool GetPixelShaderPresentAny() const { return false; }
  // A question whose meaning is the shader's own; the interface knows none.
  virtual uint32_t Query(uint32_t value) {
    (void)value;
    return 0;
  }
  // Registered with the factory under its name for any implementation.
  bool GetIsRegisteredAsAny() const { return m_bRegisteredAsAny; }
  void SetIsRegisteredAsAny(bool on) { m_bRegisteredAsAny = on; }

 protected:
  NiDX9Renderer* m_pkD3DRenderer = nullptr;
  plat::gpu::Device* m_pkD3DDevice = nullptr;
  NiDX9RenderStateManager* m_pkRenderState = nullptr;
  bool m_bMarked = false;
  bool m_bInitialized = false;
  bool m_bRegisteredAsAny = false;
};
using NiD3DShaderInterfacePtr = NiPointer<NiD3DShaderInterface>;
