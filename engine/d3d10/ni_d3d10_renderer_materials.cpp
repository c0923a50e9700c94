// The second renderer's side of the generated materials: the shaders they
// fill and the program caches they generate into.
#include "engine/core/ni_shadow_manager.h"
#include "engine/d3d10/ni_d3d10_fragment_shader.h"
#include "engine/d3d10/ni_d3d10_gpu_program_cache.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_shader_factory.h"
#include "engine/material/ni_shadow_write_material.h"
#include "engine/material/ni_standard_material.h"

// Reached through the function that SetUpMaterials hands to the standard material, as
// CreateShadowWriteShader is for the shadow materials.
NiShader* NiD3D10Renderer::CreateFragmentShader(const NiMaterialDescriptor& descriptor) {
  return new NiD3D10FragmentShader(descriptor);
}

NiShader* NiD3D10Renderer::CreateShadowWriteShader(const NiMaterialDescriptor& descriptor) {
  return new NiD3D10ShadowWriteShader(descriptor);
}

// Gives the material one cache each for vertex, geometry and pixel programs. Each is made with the
// profile found for the device and the material's program version for that stage.
void NiD3D10Renderer::CreateProgramCaches(NiFragmentMaterial* material, bool autoWrite,
                                          bool writeProgramFiles, bool loadNow, bool locked,
                                          const char* folder) {
  if (!material) return;
  // A null folder means the directory shared by generated shaders.
  if (!folder) folder = NiMaterial::GetGeneratedShaderDirectory();
  const char* name = material->GetName().c_str();
  const plat::gpu::rt::Device* device = m_spDevice.get();
  using Cache = NiD3D10GPUProgramCache;
  const struct {
    NiD3D10ShaderProgram::ProgramType type;
    const char* profile;
    uint32_t version;
  } stages[] = {
      {NiD3D10ShaderProgram::PROGRAM_VERTEX, NiD3D10GetVertexShaderProfile(device),
       material->GetVertexProgramVersion()},
      {NiD3D10ShaderProgram::PROGRAM_GEOMETRY, NiD3D10GetGeometryShaderProfile(device),
       material->GetGeometryProgramVersion()},
      {NiD3D10ShaderProgram::PROGRAM_PIXEL, NiD3D10GetPixelShaderProfile(device),
       material->GetPixelProgramVersion()},
  };
  // The cache takes `locked` before `loadNow`, the reverse of this method's parameters. Both are
  // bool, so swapping them would compile without complaint.
  for (const auto& stage : stages)
    material->SetProgramCache(new Cache(stage.version, folder, stage.type, stage.profile, name,
                                        autoWrite, writeProgramFiles, locked, loadNow),
                              stage.type);
}

void NiD3D10Renderer::CreateDefaultProgramCaches(NiMaterial* material) {
  // Null and materials of other classes are ignored, so callers can pass what they have without
  // testing it.
  if (!material || !material->GetClassRecord()->IsKindOf(&NiFragmentMaterial::ms_RTTI)) return;
  // Programs a run saved before are read, none is written, so runs stay
  // alike.
  CreateProgramCaches(static_cast<NiFragmentMaterial*>(material), false, false, true, false,
                      nullptr);
}

void NiD3D10Renderer::SetUpMaterials() {
  if (NiD3D10ShaderFactory* factory = NiD3D10ShaderFactory::GetInstance()) factory->MakeActive();
  // The generated materials ask the current renderer for their shaders.
  m_pfnPreviousFragmentFactory = NiStandardMaterial::GetShaderFactory();
  // Both earlier factories must be read before the new ones are set, or TearDownMaterials would
  // put this renderer's own functions back.
  m_pfnPreviousShadowWriteFactory = NiShadowWriteMaterial::GetShadowWriteShaderFactory();
  // The renderer is looked up on each call, not captured, so the function yields null once there
  // is no current renderer.
  NiStandardMaterial::SetShaderFactory([](const NiMaterialDescriptor& d) -> NiShader* {
    NiD3D10Renderer* renderer = GetRenderer();
    return renderer ? renderer->CreateFragmentShader(d) : nullptr;
  });
  NiShadowWriteMaterial::SetShadowWriteShaderFactory(
      [](const NiMaterialDescriptor& d) -> NiShader* {
        NiD3D10Renderer* renderer = GetRenderer();
        return renderer ? renderer->CreateShadowWriteShader(d) : nullptr;
      });
  m_bOwnsMaterialFactories = true;
  NiMaterial* standard = GetInitialDefaultMaterial();
  // The caches are in place before the material becomes the default, so shapes that fall back on
  // it find them there.
  if (standard && standard->GetClassRecord()->IsKindOf(&NiStandardMaterial::ms_RTTI)) {
    CreateDefaultProgramCaches(standard);
    SetDefaultMaterial(standard);
  }
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
    for (uint32_t kind = 0; kind < 3; ++kind)
      CreateDefaultProgramCaches(shadows->GetShadowWriteMaterial(kind));
}

void NiD3D10Renderer::TearDownMaterials() {
  // Shaders are unloaded first, then the factory's own are removed, and only after that do the
  // earlier factories return.
  NiMaterial::UnloadShadersForAllMaterials();
  if (NiD3D10ShaderFactory* factory = NiD3D10ShaderFactory::GetInstance())
    factory->RemoveAllShadersImpl();
  // Without this test, a call with no SetUpMaterials before it, or a second teardown, would
  // overwrite factories that others have installed.
  if (!m_bOwnsMaterialFactories) return;
  NiStandardMaterial::SetShaderFactory(m_pfnPreviousFragmentFactory);
  NiShadowWriteMaterial::SetShadowWriteShaderFactory(m_pfnPreviousShadowWriteFactory);
  m_bOwnsMaterialFactories = false;
}
