// Interim: recording least forms until the engine's object system lands.
#include "engine/core/ni_init.h"

#include "platform/call_record.h"

namespace {
bool g_initialised = false;
NiAllocator* g_allocator = nullptr;
}  // namespace

NiInitOptions* CreateEngineStartupParams(NiAllocator* allocator) {
  plat::RecordCall("CreateEngineStartupParams");
  auto* params = new NiInitOptions;
  params->allocator = allocator;
  params->ownsAllocator = false;
  return params;
}

void ReleaseEngineStartupParams(NiInitOptions* params) {
  plat::RecordCall("ReleaseEngineStartupParams");
  if (!params) return;
  if (params->ownsAllocator) delete params->allocator;
  delete params;
}

void NiInit(const NiInitOptions* params) {
  plat::RecordCall("NiInit");
  g_initialised = true;
  g_allocator = params ? params->allocator : nullptr;
}

void NiShutdown() {
  plat::RecordCall("NiShutdown");
  g_initialised = false;
  g_allocator = nullptr;
}

void ClearWord4() { plat::RecordCall("ClearWord4"); }

bool NiIsInitialised() { return g_initialised; }
NiAllocator* NiGetAllocator() { return g_allocator; }
