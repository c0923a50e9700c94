// The second renderer's start and end as an engine library.
#include <memory>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_init.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"
#include "engine/d3d10/ni_d3d10_shader_factory.h"
#include "engine/d3d10/ni_d3d10_shader_program_factory.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"

namespace {
// Counts the calls to NiD3D10LibraryRegister, not the entries in the library table.
uint32_t g_uiRegistrations = 0;
bool g_bInitialised = false;
NiFixedString g_kSCMDataName;
// Owned here, while the factory is given the plain pointer under all four extensions.
std::unique_ptr<NiD3D10HLSLProgramCreator> g_pkCreator;
constexpr const char* kExtensions[] = {"hlsl", "vsh", "gsh", "psh"};
}  // namespace

const char* NiD3D10ShaderConstantMapSCMDataName() {
  return g_kSCMDataName.Exists() ? g_kSCMDataName.c_str() : nullptr;
}

void NiD3D10LibraryRegister() {
  ++g_uiRegistrations;
  // Once in the table, however often asked; again after a test emptied it.
  if (!NiIsLibraryRegistered(&NiD3D10LibraryInit))
    NiRegisterLibrary(&NiD3D10LibraryInit, &NiD3D10LibraryShutdown);
}

uint32_t NiD3D10LibraryRegistrationCount() { return g_uiRegistrations; }

bool NiD3D10LibraryIsInitialised() { return g_bInitialised; }

void NiD3D10LibraryInit() {
  // Repeated starts are not counted, so a single shutdown ends the library however often this was
  // called.
  if (g_bInitialised) return;
  g_bInitialised = true;
  // The error record is made first here and destroyed last in the shutdown, so it exists during
  // all the steps between.
  NiD3D10CreateErrorRecord();
  NiD3D10CreateConverterTable();
  g_kSCMDataName = NiFixedString("__ZOV_SCMData");
  NiD3D10ShaderFactory::Create();
  // The factory is created ahead of the loop below, which registers the one creator with it under
  // each extension.
  NiD3D10ShaderProgramFactory::Create();
  g_pkCreator = std::make_unique<NiD3D10HLSLProgramCreator>();
  g_pkCreator->SetCreatorFlags(0);
  for (const char* extension : kExtensions)
    NiD3D10ShaderProgramFactory::RegisterCreator(extension, g_pkCreator.get());
}

void NiD3D10LibraryShutdown() {
  if (!g_bInitialised) return;
  g_bInitialised = false;
  NiD3D10ReleaseLibrary();
  // Must happen while the factory still exists and before the creator is freed, or the factory
  // would be left with a dangling pointer.
  if (g_pkCreator) NiD3D10ShaderProgramFactory::UnregisterCreator(g_pkCreator.get());
  g_pkCreator.reset();
  NiD3D10ShaderProgramFactory::Destroy();
  NiD3D10DestroyConverterTable();
  NiD3D10ShaderFactory::Destroy();
  g_kSCMDataName = NiFixedString();
  NiD3D10DestroyErrorRecord();
}
