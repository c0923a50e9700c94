#pragma once
// The demo tree's road and sidewalk network (a sidewalk loop round the west
// yard's building and a road loop south of it) and its population files.
#include <string>

#include "tools/lib/grids_writer.h"
#include "tools/lib/ped_pop_writer.h"
#include "tools/lib/vehpop_writer.h"

GridsFile DemoGrids();
PedPopText DemoPedPop();
VehPopText DemoVehPop();
bool BuildDemoPaths(const std::string& root);
