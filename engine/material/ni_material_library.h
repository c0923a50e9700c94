#pragma once
// The material library's share of engine start-up: once started, every
// fragment material gets its generating body, and every new renderer makes
// the standard material with a freshly built standard fragment library.
#include <cstdint>

class NiMaterial;

// Counts a user of the library; the first one registers init and shutdown.
void NiRegisterMaterialLibrary();
void NiMaterialLibraryInit();
void NiMaterialLibraryShutdown();
bool NiMaterialLibraryIsInitialised();

// The standard material over a new standard library.
NiMaterial* NiCreateStandardMaterial();
// The fragments of the standard library last built for a renderer (0
// before any).
uint32_t NiStandardMaterialFragmentsBuilt();
