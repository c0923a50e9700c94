// Small renderer operations other files lean on: the display description
// under the process lock, the default-shader material, program caches for
// the device's best profiles, dropping a program's device object, the
// notification lists and the list of shaders made on this renderer.
#include <cstdio>
#include <cstring>

#include "engine/core/ni_fragment_material.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/material/ni_standard_material.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/dx9/ni_d3d_shader_interface.h"
#include "engine/dx9/ni_d3d_shader_program.h"
#include "engine/dx9/ni_dx9_gpu_program_cache.h"
#include "engine/dx9/ni_dx9_renderer.h"

const NiDX9DisplaySystemInfo* NiDX9Renderer::AcquireSystemDesc() {
  // The lock is let go while the device system is made, and the
  // description looked up again after, so two callers end with one.
  return GetSystemDesc();
}

NiMaterial* NiDX9Renderer::GetDefaultShaderMaterial() {
  if (!m_spDefaultShader) return nullptr;
  NiMaterial* held = m_spDefaultShaderMaterial;
  auto* current = held && held->GetClassRecord() == &NiSingleShaderMaterial::ms_RTTI
                      ? static_cast<NiSingleShaderMaterial*>(held)
                      : nullptr;
  if (!m_spDefaultShaderMaterial ||
      (current && current->GetCachedShader() != m_spDefaultShader.Get()))
    m_spDefaultShaderMaterial = NiSingleShaderMaterial::CreateFromShader(m_spDefaultShader, true);
  return m_spDefaultShaderMaterial;
}

void NiDX9Renderer::UseDefaultShaderMaterial() {
  NiMaterial* material = GetDefaultShaderMaterial();
  if (!material || GetDefaultMaterial() == material) return;
  SetDefaultMaterial(material);
}

namespace {

// "vs_3_0" from the stage prefix and a version (major << 8 | minor).
bool ProfileText(const char* stage, uint32_t version, char out[8]) {
  const uint32_t major = version >> 8 & 0xFF, minor = version & 0xFF;
  if (major < 1 || major > 3) return false;
  char minorText = 0;
  if (minor <= 9)
    minorText = char('0' + minor);
  else if (minor == 0xA)
    minorText = 'a';
  else if (minor == 0xB)
    minorText = 'b';
  else
    return false;
  std::snprintf(out, 8, "%s_%u_%c", stage, major, minorText);
  return true;
}

}  // namespace

bool NiDX9Renderer::GetBestProgramProfiles(const plat::gpu::Caps& caps, char vertex[8],
                                           char pixel[8]) {
  if (!ProfileText("vs", caps.vertexShaderVersion, vertex) ||
      !ProfileText("ps", caps.pixelShaderVersion, pixel))
    return false;
  // A shader-model 3 vertex stage beside an older pixel stage cannot pass
  // it what 3.0 outputs: its programs are made for the richest 2.x profile.
  if (std::strcmp(vertex, "vs_3_0") == 0 && std::strcmp(pixel, "ps_3_0") != 0)
    std::snprintf(vertex, 8, "vs_2_a");
  return true;
}

void NiDX9Renderer::SetupGPUProgramCaches(NiFragmentMaterial* material, const char* directory,
                                          bool autoWrite, bool writeSource, bool locked,
                                          bool loadNow) {
  if (!material) return;
  char vertex[8] = {}, pixel[8] = {};
  if (!GetBestProgramProfiles(m_kCaps, vertex, pixel)) return;
  if (!directory) directory = NiMaterial::GetGeneratedShaderDirectory();
  const char* name = material->GetName().c_str();
  // The material has no node libraries yet, whose versions would add in.
  const uint32_t vertexVersion = (material->GetVertexProgramVersion() & 0xFFFF) << 16;
  const uint32_t pixelVersion = (material->GetPixelProgramVersion() & 0xFFFF) << 16;
  material->SetProgramCache(
      new NiDX9GPUProgramCache(vertexVersion, directory, NiDX9GPUProgramCache::PROGRAM_VERTEX,
                               vertex, name, autoWrite, writeSource, locked, loadNow),
      NiDX9GPUProgramCache::PROGRAM_VERTEX);
  material->SetProgramCache(
      new NiDX9GPUProgramCache(pixelVersion, directory, NiDX9GPUProgramCache::PROGRAM_PIXEL, pixel,
                               name, autoWrite, writeSource, locked, loadNow),
      NiDX9GPUProgramCache::PROGRAM_PIXEL);
}

void NiDX9Renderer::SetupDefaultGPUProgramCaches(NiMaterial* material) {
  if (!material || !material->GetClassRecord()->IsKindOf(&NiFragmentMaterial::ms_RTTI)) return;
  SetupGPUProgramCaches(static_cast<NiFragmentMaterial*>(material), nullptr, true, false, false,
                        true);
}

void NiDX9Renderer::SetupDefaultMaterials() {
  if (m_kCaps.pixelShaderVersion < 0x200 || m_kCaps.vertexShaderVersion < 0x200) {
    UseDefaultShaderMaterial();
    return;
  }
  // The standard material generates its programs. Its caches load what a
  // run saved before but write nothing, so runs stay alike.
  // It draws what names no shader in place of the default shader, which
  // stays where the material library is not running.
  NiMaterial* standard = GetInitialDefaultMaterial();
  if (standard && standard->GetClassRecord()->IsKindOf(&NiStandardMaterial::ms_RTTI)) {
    SetupGPUProgramCaches(static_cast<NiFragmentMaterial*>(standard), nullptr, false, false, false,
                          true);
    SetDefaultMaterial(standard);
  }
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
    for (uint32_t kind = 0; kind < 3; ++kind)
      SetupDefaultGPUProgramCaches(shadows->GetShadowWriteMaterial(kind));
}

void NiDX9Renderer::DropVertexShader(NiD3DVertexShader* program) {
  if (m_spRenderState && m_spRenderState->GetVertexShader()) m_spRenderState->SetVertexShader(0);
  if (!program) return;
  if (const plat::gpu::Handle shader = program->GetVertexShader()) {
    if (m_spDevice) m_spDevice->Release(shader);
    program->SetVertexShader(0);
  }
}

void NiDX9Renderer::DropPixelShader(NiD3DPixelShader* program) {
  if (m_spRenderState && m_spRenderState->GetPixelShader()) m_spRenderState->SetPixelShader(0);
  if (!program) return;
  if (const plat::gpu::Handle shader = program->GetPixelShader()) {
    if (m_spDevice) m_spDevice->Release(shader);
    program->SetPixelShader(0);
  }
}

void NiDX9Renderer::ClearResetNotifications() { m_kResetFuncs.clear(); }

void NiDX9Renderer::ClearLostDeviceNotifications() { m_kLostFuncs.clear(); }

NiDX9Renderer::ShaderListNode* NiDX9Renderer::LinkShaderAtHead(NiD3DShaderInterface* shader) {
  auto* node = new ShaderListNode;
  node->m_pkShader = shader;
  node->m_pkNext = m_pkShaderHead;
  if (m_pkShaderHead)
    m_pkShaderHead->m_pkPrev = node;
  else
    m_pkShaderTail = node;
  m_pkShaderHead = node;
  ++m_uiShaderCount;
  return node;
}

bool NiDX9Renderer::ReleaseD3DShader(NiD3DShaderInterface* shader) {
  for (ShaderListNode* node = m_pkShaderHead; node; node = node->m_pkNext) {
    if (node->m_pkShader != shader) continue;
    (node->m_pkPrev ? node->m_pkPrev->m_pkNext : m_pkShaderHead) = node->m_pkNext;
    (node->m_pkNext ? node->m_pkNext->m_pkPrev : m_pkShaderTail) = node->m_pkPrev;
    delete node;
    --m_uiShaderCount;
    return true;
  }
  return false;
}

void NiDX9Renderer::PurgeAllD3DShaders() {
  while (m_pkShaderHead) {
    NiD3DShaderInterface* shader = m_pkShaderHead->m_pkShader;
    ReleaseD3DShader(shader);
    if (!shader) continue;
    shader->ReleaseDeviceObjects();
    // Unbinding may call back into ReleaseD3DShader; it is gone by then.
    if (shader->GetD3DRenderer() == this) shader->SetD3DRenderer(nullptr);
  }
}
