/*
 * Binds a shader to a renderer and keeps that renderer's device and state pointers beside it;
 * Initialize falls back to the current renderer and, finding none, fails in a way that can be
 * retried.
 */
#include "engine/dx9/ni_d3d_shader_interface.h"

#include "engine/dx9/ni_dx9_renderer.h"

NiClassRecord NiD3DShaderInterface::ms_RTTI("NiD3DShaderInterface", &NiShader::ms_RTTI);

void NiD3DShaderInterface::SetD3DRenderer(NiDX9Renderer* renderer) {
  m_pkD3DRenderer = renderer;
  m_pkD3DDevice = renderer ? renderer->GetD3DDevice() : nullptr;
  m_pkRenderState = renderer ? renderer->GetRenderState() : nullptr;
}

bool NiD3DShaderInterface::Initialize() {
  if (m_bInitialized) return true;
  if (!m_pkD3DRenderer) SetD3DRenderer(NiDX9Renderer::GetCurrent());
  if (!m_pkD3DRenderer) return false;
  m_bInitialized = true;
  return true;
}
