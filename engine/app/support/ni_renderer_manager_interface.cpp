/*
 * Gives each operation a fixed answer that leaves its arguments alone, so a derived manager
 * overrides just what it supports.
 */
#include "engine/app/support/ni_renderer_manager_interface.h"

NiRendererManagerInterface* NiRendererManagerInterface::ms_pkInstance = nullptr;

// The pointer is set before a derived constructor's body runs, so GetInstance can already return
// an object that is still being built.
NiRendererManagerInterface::NiRendererManagerInterface() { ms_pkInstance = this; }

NiRendererManagerInterface::~NiRendererManagerInterface() { ms_pkInstance = nullptr; }

NiObject* NiRendererManagerInterface::CreateObject(uint32_t) { return nullptr; }

bool NiRendererManagerInterface::ReleaseObject(NiObject*) { return false; }

bool NiRendererManagerInterface::QueryObject(NiObject*) { return true; }

bool NiRendererManagerInterface::RegisterObject(NiObject*, NiObject*) { return false; }

bool NiRendererManagerInterface::Prepare(NiObject*, NiObject*, NiObject*, bool) { return false; }

bool NiRendererManagerInterface::ReleaseRendererData(NiObject*) { return false; }

bool NiRendererManagerInterface::ReleaseScreenRendererData(NiObject*, NiObject*) { return false; }
