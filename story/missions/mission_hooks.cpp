#include "story/missions/mission_hooks.h"

namespace {
MissionCameraHooks g_camera;
MissionScriptHooks g_script;
MissionPresentationHooks g_presentation;
MissionWorldHooks g_world;
}  // namespace

void SetMissionCameraHooks(const MissionCameraHooks& hooks) { g_camera = hooks; }
const MissionCameraHooks& GetMissionCameraHooks() { return g_camera; }
void SetMissionScriptHooks(const MissionScriptHooks& hooks) { g_script = hooks; }
const MissionScriptHooks& GetMissionScriptHooks() { return g_script; }
void SetMissionPresentationHooks(const MissionPresentationHooks& hooks) { g_presentation = hooks; }
const MissionPresentationHooks& GetMissionPresentationHooks() { return g_presentation; }
void SetMissionWorldHooks(const MissionWorldHooks& hooks) { g_world = hooks; }
const MissionWorldHooks& GetMissionWorldHooks() { return g_world; }
