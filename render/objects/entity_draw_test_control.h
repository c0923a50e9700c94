#pragma once
// Test control of the entity-draw stand-in: the entity draws recorded so far.
#include <vector>

#include "render/objects/entity_draw.h"

const std::vector<RecordedEntityDraw>& InterimEntityDraws();
void ClearInterimEntityDraws();
