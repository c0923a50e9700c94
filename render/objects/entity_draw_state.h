#pragma once
// The entity draws the stand-in keeps for its test control to read.
#include <vector>

#include "render/objects/entity_draw.h"

extern std::vector<RecordedEntityDraw> g_entityDraws;
