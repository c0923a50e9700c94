#pragma once
// The demo tree's road and sidewalk network: a sidewalk loop round the west
// yard's building and a short road south of it.
#include <string>

#include "tools/lib/grids_writer.h"

GridsFile DemoGrids();
bool BuildDemoPaths(const std::string& root);
