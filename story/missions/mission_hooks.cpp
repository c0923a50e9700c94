/*
 * Keeps one shared hook table; setting it replaces every entry at once.
 */
#include "story/missions/mission_hooks.h"

namespace {
MissionWorldHooks g_world;
}  // namespace

void SetMissionWorldHooks(const MissionWorldHooks& hooks) { g_world = hooks; }
const MissionWorldHooks& GetMissionWorldHooks() { return g_world; }
