#pragma once
// Test controls of the animated-model stand-in.
#include <vector>

#include "anim/am_manager.h"

// Packages handed out so far.
int InterimLoadedPackageCount();
// A package with these groups, and a description that LoadModelDescription
// finds by path (any case) with sockets of these names.
AM_AnimPackage* InterimCreateAnimPackage(const char* name, const std::vector<const char*>& groups);
AM_ModelDescription* InterimAddModelDescription(const char* path,
                                                const std::vector<const char*>& socketNames);
