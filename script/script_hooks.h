#pragma once
// What the script host asks of the owners of the things scripts make and
// look up (peds, vehicles, objects, pickups, the radar, models, animation
// groups, action trees, world data, cover). Each owner fills its members when
// it lands; a member left null takes the least form, which resolves nothing
// and records what it was asked (platform/call_record.h).
#include <cstdint>

struct ScriptOwnerHooks {
  // Peds: the ped a script handle names (kind 3: the player), null for none.
  void* (*resolvePed)(int32_t handle, int32_t kind) = nullptr;
  void (*deleteScriptPed)(int32_t handle, int32_t kind) = nullptr;
  // The model a ped was made from, -1 for none.
  int32_t (*pedModel)(int32_t handle, int32_t kind) = nullptr;
  // Models: drop the mission hold on a model.
  void (*releaseModel)(int32_t model) = nullptr;
  bool (*isWeaponModel)(int32_t model) = nullptr;
  void (*releaseWeaponModel)(int32_t model) = nullptr;  // with its dependants
  // Objects: true when the handle's slot and generation still match.
  bool (*objectResolves)(int32_t handle) = nullptr;
  void (*deleteObject)(int32_t handle) = nullptr;  // model released, object destroyed
  // Vehicles.
  bool (*vehicleResolves)(int32_t handle) = nullptr;
  bool (*isPlayerVehicle)(int32_t handle) = nullptr;
  void (*makeVehicleAmbient)(int32_t handle) = nullptr;
  void (*deleteVehicle)(int32_t handle) = nullptr;  // model released, vehicle deleted
  // Pickups.
  void (*setPickupOwner)(int32_t handle, int32_t scriptId) = nullptr;
  void (*deletePickup)(int32_t handle) = nullptr;
  // Radar: removing a blip must drop it from the scripts' lists
  // (CScriptMgr::RemoveBlipFromScripts); the least form does so itself.
  void (*removeBlip)(int32_t handle) = nullptr;
  bool (*blipPosition)(int32_t handle, float* x, float* y, float* z) = nullptr;
  void (*requestWorldMarker)(uint8_t kind, float x, float y, float z, float size,
                             float angle) = nullptr;
};

void SetScriptOwnerHooks(const ScriptOwnerHooks& hooks);
// The hooks in force with every null member replaced by its least form.
const ScriptOwnerHooks& GetScriptOwnerHooks();
void ResetScriptOwnerHooks();
