#include "engine/dx9/effect/ni_d3dx_effect_library.h"

#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_parser.h"

namespace {
bool g_bRunning = false;
}  // namespace

void NiD3DXEffectShaderLibInit() {
  if (g_bRunning) return;
  g_bRunning = true;
  NiD3DXEffectParser::CreateObjectPropertyTable();
}

void NiD3DXEffectShaderLibShutdown() {
  if (!g_bRunning) return;
  g_bRunning = false;
  NiD3DXEffectParser::DestroyObjectPropertyTable();
  NiD3DXEffectLoader::Destroy();
  NiD3DXEffectFactory::Shutdown();
}
