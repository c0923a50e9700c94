#pragma once
// The demo world's level files, model definitions and placements:
// "Config/Dat/default.dat" and "Config/world.dat" (level files), the
// definition archive "Config/Dat/demo" (.DIR/.IMG) and the placement files
// "Config/Dat/demo_yard.ipb" (buildings) and "Config/Dat/demo_props.ipb"
// (dummies).
#include <string>

bool BuildDemoLevel(const std::string& dataRoot);
