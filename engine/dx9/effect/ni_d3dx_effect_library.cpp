/*
 * Brings the effect library up and down in pairs: a flag makes a repeated start-up or shutdown
 * return early, and after a shutdown the start-up may run again.
 */
#include "engine/dx9/effect/ni_d3dx_effect_library.h"

#include "engine/core/ni_init.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_parameter.h"
#include "engine/dx9/effect/ni_d3dx_effect_parser.h"

namespace {
bool g_bRunning = false;
uint32_t g_uiUsers = 0;
}  // namespace

void NiRegisterD3DXEffectShaderLibrary() {
  ++g_uiUsers;
  // Once in the table, however often asked; again after a test emptied it.
  if (!NiIsLibraryRegistered(&NiD3DXEffectShaderLibInit))
    NiRegisterLibrary(&NiD3DXEffectShaderLibInit, &NiD3DXEffectShaderLibShutdown);
}

void NiD3DXEffectShaderLibInit() {
  if (g_bRunning) return;
  g_bRunning = true;
  NiD3DXEffectParser::CreateObjectPropertyTable();
}

void NiD3DXEffectShaderLibShutdown() {
  // Without a start-up before it a shutdown touches nothing, so the property table is destroyed
  // just when it was created.
  if (!g_bRunning) return;
  g_bRunning = false;
  NiD3DXEffectParser::DestroyObjectPropertyTable();
  NiD3DXEffectLoader::Destroy();
  NiD3DXEffectFactory::Shutdown();
  NiD3DXEffectParameter::ReleaseBoneScratch();
}
