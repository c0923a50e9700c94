#pragma once
// What model records ask of the subsystems above the world: attribute sets
// (action trees), animated-model descriptions, the camera's distance scale
// and the chapter's season. Each owner fills its hooks when the shell wires
// them; an empty hook answers "none" (no record, scale 1, season 0).
#include <cstdint>

#include "app/core/name_hash.h"

class RwClumpModel;
struct AM_ModelDescription;
struct ObjectButes;

struct ModelHooks {
  // The attribute set of a type at a path of name keys, or null.
  void* (*findButes)(const HashID* path, int32_t count, HashID type) = nullptr;
  // The shared record that serves models without ObjectButes of their own.
  ObjectButes* (*defaultObjectButes)() = nullptr;
  // Record sizes for the memory statistics.
  int32_t objectButesSize = 0;
  int32_t projectileButesSize = 0;

  // 0 and the description in `out`, or an animated-model error code.
  int (*loadModelDescription)(const char* path, AM_ModelDescription** out) = nullptr;
  // Ties a description to a clump, or unties it with null.
  int (*bindModelToClump)(AM_ModelDescription* description, RwClumpModel* clump,
                          bool bindSkin) = nullptr;

  // The index of a description's socket with that name key, or -1.
  int32_t (*findModelSocket)(const AM_ModelDescription* description, HashID key) = nullptr;

  // The texture dictionary slot with that name key in any language, or -1.
  int32_t (*findTxdSlotAnyLanguage)(HashID key) = nullptr;

  // The current area (0 the main world).
  int32_t (*currentArea)() = nullptr;

  float (*lodDistanceMultiplier)() = nullptr;
  int32_t (*season)() = nullptr;
  // Definition look-ups by name, -1 when unknown: the handling table's id,
  // the faction and the ped statistics entry.
  int32_t (*findHandlingId)(const char* name) = nullptr;
  int32_t (*findFaction)(const char* name) = nullptr;
  int32_t (*findPedStats)(const char* name) = nullptr;
};

ModelHooks& GetModelHooks();
