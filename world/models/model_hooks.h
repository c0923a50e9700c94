#pragma once
// What model records ask of the subsystems above the world: one table per
// owner, each filled wholly by its owner's install function. An empty table
// means its owner is not built: its questions answer "none" (no record,
// -1, scale 1, season 0, area 0).
#include <cstdint>

#include "app/core/name_hash.h"

class RwClumpModel;
struct AM_Model;
class ObjectButes;

// The attribute sets (`acttree`).
struct ModelAttributeHooks {
  // The attribute set of a type at a path of name keys, or null.
  void* (*findButes)(const HashID* path, int32_t count, HashID type) = nullptr;
  // The shared record that serves models without ObjectButes of their own.
  ObjectButes* (*defaultObjectButes)() = nullptr;
  // Record sizes for the memory statistics.
  int32_t objectButesSize = 0;
  int32_t projectileButesSize = 0;
};
void SetModelAttributeHooks(const ModelAttributeHooks& hooks);
const ModelAttributeHooks& GetModelAttributeHooks();

// The animated-model descriptions (`anim`).
struct ModelAnimationHooks {
  // 0 and the description in `out`, or an animated-model error code.
  int (*loadModelDescription)(const char* path, AM_Model** out) = nullptr;
  // Ties a description to a clump, or unties it with null.
  int (*bindModelToClump)(AM_Model* description, RwClumpModel* clump, bool bindSkin) = nullptr;
  // The index of a description's socket with that name key, or -1.
  int32_t (*findModelSocket)(const AM_Model* description, HashID key) = nullptr;
};
void SetModelAnimationHooks(const ModelAnimationHooks& hooks);
const ModelAnimationHooks& GetModelAnimationHooks();

// The texture store (`render/objects`): the dictionary slot with that name
// key in any language, or -1.
struct ModelTextureHooks {
  int32_t (*findTxdSlotAnyLanguage)(HashID key) = nullptr;
};
void SetModelTextureHooks(const ModelTextureHooks& hooks);
const ModelTextureHooks& GetModelTextureHooks();

// The areas (`world/region`): the current area (0 the main world).
struct ModelAreaHooks {
  int32_t (*currentArea)() = nullptr;
};
void SetModelAreaHooks(const ModelAreaHooks& hooks);
const ModelAreaHooks& GetModelAreaHooks();

// The chapter information (`gameplay`): the chapter's season.
struct ModelGameplayHooks {
  int32_t (*season)() = nullptr;
};
void SetModelGameplayHooks(const ModelGameplayHooks& hooks);
const ModelGameplayHooks& GetModelGameplayHooks();

// The vehicles (`vehicles`): the handling table's id of a name, -1 when
// unknown.
struct ModelVehicleHooks {
  int32_t (*findHandlingId)(const char* name) = nullptr;
};
void SetModelVehicleHooks(const ModelVehicleHooks& hooks);
const ModelVehicleHooks& GetModelVehicleHooks();

// The peds (`peds`): the faction and the ped statistics entry of a name, -1
// when unknown.
struct ModelPedHooks {
  int32_t (*findFaction)(const char* name) = nullptr;
  int32_t (*findPedStats)(const char* name) = nullptr;
};
void SetModelPedHooks(const ModelPedHooks& hooks);
const ModelPedHooks& GetModelPedHooks();
