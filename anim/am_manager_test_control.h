#pragma once
// Test controls of the animated-model manager: records taken from its pools
// and filled directly, for code that needs a hierarchy with groups or a
// model with sockets without writing their files.
#include <vector>

#include "anim/am_manager.h"

// Hierarchies taken from the pool so far.
int InterimLoadedPackageCount();
// A hierarchy with these groups, and a model that LoadModelDescription
// finds by path (any case) with socket offsets of these names.
AM_Hierarchy* InterimCreateAnimPackage(const char* name, const std::vector<const char*>& groups);
AM_Model* InterimAddModelDescription(const char* path, const std::vector<const char*>& socketNames);
