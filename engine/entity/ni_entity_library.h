#pragma once
// The entity library's start and stop with the engine, and its three
// registries of creators by name: scene-file formats, asset handlers (by
// asset type) and entity and component classes (by class name).
#include "engine/entity/ni_entity_interface.h"
#include "engine/entity/ni_factory_registry.h"

// Counts a user of the library; the first one joins the engine's library
// table, so the engine's start-up and shutdown run the two below.
void NiRegisterEntityLibrary();
// A second call does nothing.
void NiEntityLibraryInit();
// Nothing before init.
void NiEntityLibraryShutdown();
bool NiEntityLibraryIsInitialised();
// How many times the library started and stopped in this process.
uint32_t NiEntityLibraryStartCount();
uint32_t NiEntityLibraryStopCount();

// Null while the library is stopped.
NiFactoryRegistry* GetEntityCompFactory();
NiFactoryRegistry* GetExternalAssetHandlerFactory();
NiFactoryRegistry* GetEntityStreamingFactory();

// A new object of a registered entity or component class (its count 0), or
// null for a name nobody registered (matched exactly).
NiEntityPropertyInterface* NiCreateEntityObject(const char* className);

// The name the inherited transformation asks its source for.
const NiFixedString& NiSceneRootPointerName();
