/*
 * Start-up and shutdown hooks that plug this library's material code into the engine's factory
 * slots, plus the function that builds the standard material. Registering hands the init and
 * shutdown pair to the engine's library table; init then fills four static slots and shutdown
 * empties them. One flag shared by the two makes a repeated call of either do nothing, and lets
 * init run again after a shutdown.
 */
#include "engine/material/ni_material_library.h"

#include "engine/core/ni_init.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_shadow_technique.h"
#include "engine/material/ni_fragment_material_body.h"
#include "engine/material/ni_shadow_write_material.h"
#include "engine/material/ni_standard_material.h"
#include "engine/material/ni_standard_material_library.h"
#include "engine/material/ni_vsm_blur_material.h"

namespace {
uint32_t g_users = 0;
bool g_initialised = false;
uint32_t g_fragmentsBuilt = 0;
}  // namespace

void NiRegisterMaterialLibrary() {
  ++g_users;
  // Once in the table, however often asked; again after a test emptied it.
  if (!NiIsLibraryRegistered(&NiMaterialLibraryInit))
    NiRegisterLibrary(&NiMaterialLibraryInit, &NiMaterialLibraryShutdown);
}

void NiMaterialLibraryInit() {
  if (g_initialised) return;
  g_initialised = true;
  NiFragmentMaterial::SetBodyFactory(&NiCreateFragmentMaterialBody);
  NiFragmentMaterial::SetStandardMaterialFactory(&NiCreateStandardMaterial);
  NiShadowManager::SetWriteMaterialFactory(&NiCreateShadowWriteMaterial);
  NiVSMShadowTechnique::SetBlurMaterialFactory(&NiCreateVSMBlurMaterial);
}

void NiMaterialLibraryShutdown() {
  if (!g_initialised) return;
  g_initialised = false;
  // The slots are emptied in the reverse of the order init filled them; a factory added to init
  // needs its null here too.
  NiVSMShadowTechnique::SetBlurMaterialFactory(nullptr);
  NiShadowManager::SetWriteMaterialFactory(nullptr);
  NiFragmentMaterial::SetStandardMaterialFactory(nullptr);
  NiFragmentMaterial::SetBodyFactory(nullptr);
}

bool NiMaterialLibraryIsInitialised() { return g_initialised; }

NiMaterial* NiCreateStandardMaterial() {
  NiMaterialNodeLibraryPtr library = CreateStandardMaterialNodeLibrary();
  g_fragmentsBuilt = library->GetNodeCount();
  return new NiStandardMaterial(library);
}

uint32_t NiStandardMaterialFragmentsBuilt() { return g_fragmentsBuilt; }
