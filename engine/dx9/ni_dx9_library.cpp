/*
 * Builds and tears down the process-wide parts the device renderer relies on, and ties them to one
 * renderer at a time. The registrar puts the start-up and shutdown pair into the engine's library
 * table, and a single flag keeps the two in step. Once start-up has run, a renderer is attached,
 * which hands it to the program creators, the texture units and the shader factory; passing null
 * detaches it again. Around a device reset the notification function drops the device objects and
 * later rebuilds them.
 */
#include "engine/dx9/ni_dx9_library.h"

#include "engine/core/ni_init.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/dx9/ni_d3d_default_shader.h"
#include "engine/dx9/ni_d3d_shader_factory.h"
#include "engine/dx9/ni_d3d_shader_pass.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_d3d_texture_effect_coords.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_dx9_error_shader.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"

namespace {

bool g_bInitialised = false;
uint32_t g_uiRegistrations = 0;

// Texture units bind what the current renderer's preparer makes of a texture.
plat::gpu::Handle PrepareForUnits(NiTexture* texture, bool& mipmapped, bool& nonPowerOfTwo) {
  // The renderer is looked up on each call, so the units never hold on to one. Without a renderer,
  // a preparer or a texture the handle is 0 and both output flags stay as the caller set them.
  NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
  NiDX9TexturePreparer* preparer = renderer ? renderer->GetTexturePreparer() : nullptr;
  bool created = false;
  return preparer && texture ? preparer->PrepareTexture(texture, created, mipmapped, nonPowerOfTwo)
                             : 0;
}

}  // namespace

NiDX9LibraryRegistrar::NiDX9LibraryRegistrar() {
  ++g_uiRegistrations;
  // Once in the table, however often asked; again after a test emptied it.
  if (!NiIsLibraryRegistered(&NiDX9LibraryInit))
    NiRegisterLibrary(&NiDX9LibraryInit, &NiDX9LibraryShutdown);
}

uint32_t NiDX9LibraryRegistrar::GetCount() { return g_uiRegistrations; }

bool NiDX9LibraryIsInitialised() { return g_bInitialised; }

void NiDX9LibraryInit() {
  if (g_bInitialised) return;
  // Raised before the work, so a nested call returns at once.
  g_bInitialised = true;
  // A8R8G8B8, X8R8G8B8, A1R5G5B5, X1R5G5B5, R5G6B5.
  for (uint32_t format : {21u, 22u, 25u, 24u, 23u})
    NiD3DShaderFactory::RegisterDisplayFormat(format);
  NiD3DShaderPass::CreatePool();
  NiD3DPackerTable::Create();
  NiD3DTextureEffectCoords::Create();
  NiD3DShaderFactory::Create();
  NiD3DShaderProgramFactory::CreateCreatorTable();
  NiD3DShaderFactory::RegisterAssemblyProgramCreator();
  NiD3DShaderFactory::RegisterCompiledProgramCreator();
  NiD3DShaderFactory::RegisterHLSLProgramCreator();
  // A factory installed before start-up is kept.
  if (!NiDX9ShaderConstantManagerFactory::GetFactory())
    NiDX9ShaderConstantManagerFactory::SetFactory(new NiDX9ShaderConstantManagerFactory);
}

void NiDX9LibraryShutdown() {
  if (!g_bInitialised) return;
  g_bInitialised = false;
  // From here to the pass pool the steps run start-up backwards, so the creators go before the
  // table that lists them.
  NiDX9ShaderConstantManagerFactory::SetFactory(nullptr);
  NiD3DShaderFactory::DestroyProgramCreators();
  NiD3DProgramCreator::SetRenderer(nullptr);
  NiD3DShaderProgramFactory::DestroyCreatorTable();
  NiD3DShaderFactory::Destroy();
  NiD3DTextureEffectCoords::Destroy();
  NiD3DPackerTable::Destroy();
  NiD3DShaderPass::DestroyPool();
  // Units give their state sets back before the set pool goes.
  NiD3DTextureUnit::DestroyPool();
  NiD3DStageStateSet::DestroyPool();
  NiDX9Renderer::ReleaseDirect3D();
  NiD3DShaderFactory::ClearDisplayFormats();
}

void NiDX9AttachShaderSystem(NiDX9Renderer* renderer) {
  // The program factory exists before the renderer is handed round; on detaching it goes last,
  // after the others have been given null.
  if (renderer) NiD3DShaderProgramFactory::Create();
  NiD3DProgramCreator::SetRenderer(renderer);
  NiD3DTextureUnit::SetRenderer(renderer);
  NiD3DTextureUnit::SetTexturePreparer(renderer ? &PrepareForUnits : nullptr);
  if (NiD3DShaderFactory* f = NiD3DShaderFactory::GetInstance()) f->SetRenderer(renderer);
  if (renderer) {
    // Drawn wherever a shader cannot be found; kept by the renderer.
    NiPointer<NiDX9ErrorShader> error = new NiDX9ErrorShader;
    if (error->Initialize()) renderer->SetErrorShader(error);
    // Geometry whose material names no shader draws with the default one.
    NiPointer<NiD3DDefaultShader> shader = new NiD3DDefaultShader;
    // The default material is built from this same shader, so the renderer gets both or neither.
    if (shader->Initialize()) {
      renderer->SetDefaultShader(shader);
      renderer->SetDefaultMaterial(NiSingleShaderMaterial::CreateFromShader(shader, true));
    }
  } else {
    NiD3DShaderProgramFactory::Shutdown();
  }
}

bool NiDX9ShaderSystemResetNotify(bool beforeReset, void*) {
  NiD3DShaderFactory* f = NiD3DShaderFactory::GetInstance();
  if (beforeReset) {
    // Shaders let go before programs; after the reset the programs come back first.
    if (f) f->ReleaseShaderDeviceObjects();
    NiD3DShaderProgramFactory::DestroyProgramRendererData();
    return true;
  }
  const bool made = NiD3DShaderProgramFactory::RecreateProgramRendererData();
  if (f) f->RestoreShaderDeviceObjects();
  return made;
}
