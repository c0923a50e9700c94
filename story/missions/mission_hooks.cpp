#include "story/missions/mission_hooks.h"

namespace {
MissionPresentationHooks g_presentation;
MissionWorldHooks g_world;
}  // namespace

void SetMissionPresentationHooks(const MissionPresentationHooks& hooks) { g_presentation = hooks; }
const MissionPresentationHooks& GetMissionPresentationHooks() { return g_presentation; }
void SetMissionWorldHooks(const MissionWorldHooks& hooks) { g_world = hooks; }
const MissionWorldHooks& GetMissionWorldHooks() { return g_world; }
