#pragma once
// Test control of the engine's library table, which otherwise only grows for
// the life of the process.
#include "engine/core/ni_init.h"

// Empties the table and puts back the main library's own pair. Refused
// (logged, false) while the engine runs, since shutdown walks the table.
bool NiClearRegisteredLibraries();
