#pragma once
// What the mission commands ask of owners above the scripts: the shell's
// restart flag, respawn overrides and frame pacing, the transitions'
// permissions, the population's ped types and the radar. Empty members: the
// command changes nothing and a question answers false.
#include <cstdint>

struct MissionCommandHooks {
  // Reads and clears the game-restarted flag.
  bool (*takeGameRestarted)() = nullptr;
  // kind 0: after an arrest, 1: after a knock-out.
  void (*overrideRespawn)(int32_t kind, float x, float y, float z, float heading,
                          int32_t area) = nullptr;
  void (*resetRespawnOverrides)() = nullptr;
  void (*lockFps30)(bool on) = nullptr;
  void (*allowAreaTransitions)(bool on) = nullptr;
  void (*allowAmbientTransitions)(bool on) = nullptr;
  void (*disablePedType)(int32_t pedType, bool disable) = nullptr;
  void (*clearDisabledPedTypes)() = nullptr;
  void (*refreshRadarForChapter)() = nullptr;
};
void SetMissionCommandHooks(const MissionCommandHooks& hooks);
const MissionCommandHooks& GetMissionCommandHooks();

// The player slot's mini-objective callback: runs the function a script
// stored with MiniObjectiveOnCompletedCallback, with the objective's number.
void RunMiniObjectiveCallback(int32_t index);
// Forgets the stored callback (a script host reset).
void ResetMissionCommandState();
