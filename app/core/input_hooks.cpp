/*
 * Keeps one process-wide copy of each hook table, so input code can question higher subsystems
 * without linking to them. A setter overwrites the whole table, and a getter returns a reference
 * to the live copy, so a later install shows through references already held. Nothing here locks.
 */
#include "app/core/input_hooks.h"

namespace {
// Null defaults make these constant-initialised, so a table installed during another file's static
// initialisation is not wiped afterwards.
InputFrontEndHooks g_frontEndHooks;
InputAreaHooks g_areaHooks;
InputGameStateHooks g_gameStateHooks;
InputStreamingHooks g_streamingHooks;
InputPlayerHooks g_playerHooks;
InputCheatHooks g_cheatHooks;
InputCameraHooks g_cameraHooks;
}  // namespace

void SetInputFrontEndHooks(const InputFrontEndHooks& hooks) { g_frontEndHooks = hooks; }
const InputFrontEndHooks& GetInputFrontEndHooks() { return g_frontEndHooks; }
void SetInputAreaHooks(const InputAreaHooks& hooks) { g_areaHooks = hooks; }
const InputAreaHooks& GetInputAreaHooks() { return g_areaHooks; }
void SetInputGameStateHooks(const InputGameStateHooks& hooks) { g_gameStateHooks = hooks; }
const InputGameStateHooks& GetInputGameStateHooks() { return g_gameStateHooks; }
void SetInputStreamingHooks(const InputStreamingHooks& hooks) { g_streamingHooks = hooks; }
const InputStreamingHooks& GetInputStreamingHooks() { return g_streamingHooks; }
void SetInputPlayerHooks(const InputPlayerHooks& hooks) { g_playerHooks = hooks; }
const InputPlayerHooks& GetInputPlayerHooks() { return g_playerHooks; }
void SetInputCheatHooks(const InputCheatHooks& hooks) { g_cheatHooks = hooks; }
const InputCheatHooks& GetInputCheatHooks() { return g_cheatHooks; }
void SetInputCameraHooks(const InputCameraHooks& hooks) { g_cameraHooks = hooks; }
const InputCameraHooks& GetInputCameraHooks() { return g_cameraHooks; }
