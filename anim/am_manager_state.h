#pragma once
// The packages and model descriptions the animated-model stand-in hands out,
// which its test controls add to and count.
#include <deque>

#include "anim/am_manager.h"

extern std::deque<AM_AnimPackage> g_amPackages;
extern std::deque<AM_ModelDescription> g_amDescriptions;
