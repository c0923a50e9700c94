#pragma once
// What region streaming asks of the code above it or beside it: the camera
// and the player, the collision store, the visibility test and the restart
// steps of subsystems not built yet. Unset members answer "none": the
// camera and the player stand at the origin, nothing is visible beyond the
// model's own draw distance, and the collision and map steps do nothing.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

struct StreamingWorldHooks {
  bool (*cameraPosition)(CVector* out) = nullptr;
  // The camera's horizontal viewing direction (dx, dy).
  bool (*cameraDirection)(float* dx, float* dy) = nullptr;
  bool (*playerPosition)(CVector* out) = nullptr;
  // The player's speed, for the sweep of sectors while moving.
  bool (*playerSpeed)(CVector* out) = nullptr;
  // A simple model flagged 0x2000000 is not asked for while this holds.
  bool (*playerInVehicleAboveLevel)() = nullptr;
  // Whether the current area is an exterior area; unset: area 0 is.
  bool (*isExteriorArea)(int32_t area) = nullptr;
  // The active second area, -1 none.
  int32_t (*secondArea)() = nullptr;
  // The current chapter (0-7); unset: chapter 0.
  int32_t (*currentChapter)() = nullptr;
  // A time model is inside its hours; unset: always.
  bool (*timeModelShown)(int32_t model) = nullptr;
  // A prop-anim model's non-solid flag and draw distance.
  bool (*propAnimNonSolid)(int32_t model) = nullptr;
  float (*propAnimDrawDistance)(int32_t model) = nullptr;
  // The full visibility test of an entity from a position; unset: the area,
  // chapter and hours tests and the model's draw distance.
  bool (*isEntityVisibleFrom)(CEntity* entity, const CVector& position) = nullptr;
  // Collision around a position, and what must be in memory there.
  void (*loadCollisionAround)(const CVector& position) = nullptr;
  void (*ensureCollisionIsInMemory)(const CVector& position) = nullptr;
  // Steps of other subsystems at scene loads and restarts.
  void (*resetObstacleList)() = nullptr;
  void (*enterObstacleList)(CEntity* entity) = nullptr;
  void (*populationLoadScene)(const CVector& position) = nullptr;
  void (*mapLoadScene)(const CVector& position) = nullptr;
  void (*mapReset)() = nullptr;
  void (*removeAllPickups)() = nullptr;
  void (*drawLoadingScreen)() = nullptr;
  void (*requestExtraSceneModels)() = nullptr;
  // Peds and objects of a model, taken away before it is renamed; objects
  // that may not be deleted stay.
  void (*removePedsOfModel)(int32_t model) = nullptr;
  void (*removeObjectsOfModel)(int32_t model) = nullptr;
  // Renames a ped model record; the texture store's slot of a name (-1 none).
  void (*renameModel)(int32_t model, const char* name) = nullptr;
  int32_t (*findTxdSlot)(const char* name) = nullptr;
  void (*setModelTxd)(int32_t model, int32_t slot) = nullptr;
  // The texture store's slot of a dictionary key in the current season.
  int32_t (*txdSlotForSeason)(int32_t slot) = nullptr;
};
StreamingWorldHooks& GetStreamingWorldHooks();
