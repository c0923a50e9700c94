#pragma once
// The demo tree's road and sidewalk network (a sidewalk loop round the west
// yard's building and a short road south of it) and its population file.
#include <string>

#include "tools/lib/grids_writer.h"
#include "tools/lib/ped_pop_writer.h"

GridsFile DemoGrids();
PedPopText DemoPedPop();
bool BuildDemoPaths(const std::string& root);
