/*
 * Gives access to the live draw record, not a copy.
 */
#include "render/objects/entity_draw_test_control.h"

#include "render/objects/entity_draw_state.h"

const std::vector<RecordedEntityDraw>& InterimEntityDraws() { return g_entityDraws; }
void ClearInterimEntityDraws() { g_entityDraws.clear(); }
