#pragma once
// What region streaming asks of the code above it: one table per owner, each
// filled wholly by its owner's install function. An empty table means its
// owner is not built; empty members answer "none": the camera and the player
// stand at the origin, nothing is visible beyond the model's own draw
// distance, and the other owners' steps do nothing.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;

// The camera (`camera`; the demo walk stands in for its position).
struct StreamingCameraHooks {
  bool (*cameraPosition)(CVector* out) = nullptr;
  // The camera's horizontal viewing direction (dx, dy).
  bool (*cameraDirection)(float* dx, float* dy) = nullptr;
  // The full visibility test of an entity from a position; empty: the area,
  // chapter and hours tests and the model's draw distance.
  bool (*isEntityVisibleFrom)(CEntity* entity, const CVector& position) = nullptr;
};
void SetStreamingCameraHooks(const StreamingCameraHooks& hooks);
const StreamingCameraHooks& GetStreamingCameraHooks();

// The player (`peds`; the demo walk stands in for its position and speed).
struct StreamingPlayerHooks {
  bool (*playerPosition)(CVector* out) = nullptr;
  // The player's speed, for the sweep of sectors while moving.
  bool (*playerSpeed)(CVector* out) = nullptr;
  // A simple model flagged 0x2000000 is not asked for while this holds.
  bool (*playerInVehicleAboveLevel)() = nullptr;
};
void SetStreamingPlayerHooks(const StreamingPlayerHooks& hooks);
const StreamingPlayerHooks& GetStreamingPlayerHooks();

// The area list (the areas' parts not built yet).
struct StreamingAreaHooks {
  // Whether the current area is an exterior area; empty: area 0 is.
  bool (*isExteriorArea)(int32_t area) = nullptr;
  // The active second area; empty: -1, none.
  int32_t (*secondArea)() = nullptr;
};
void SetStreamingAreaHooks(const StreamingAreaHooks& hooks);
const StreamingAreaHooks& GetStreamingAreaHooks();

// Chapters, the clock's hours and pickups (`gameplay`; not built).
struct StreamingGameplayHooks {
  // The current chapter (0-7); empty: chapter 0.
  int32_t (*currentChapter)() = nullptr;
  // A time model is inside its hours; empty: always.
  bool (*timeModelShown)(int32_t model) = nullptr;
  void (*removeAllPickups)() = nullptr;
};
void SetStreamingGameplayHooks(const StreamingGameplayHooks& hooks);
const StreamingGameplayHooks& GetStreamingGameplayHooks();

// A prop-anim model's non-solid flag and draw distance (the prop Butes; not
// built).
struct StreamingPropHooks {
  bool (*propAnimNonSolid)(int32_t model) = nullptr;
  float (*propAnimDrawDistance)(int32_t model) = nullptr;
};
void SetStreamingPropHooks(const StreamingPropHooks& hooks);
const StreamingPropHooks& GetStreamingPropHooks();

// The obstacle list and the population's scene load (`ai`; not built).
struct StreamingAIHooks {
  void (*resetObstacleList)() = nullptr;
  void (*enterObstacleList)(CEntity* entity) = nullptr;
  void (*populationLoadScene)(const CVector& position) = nullptr;
};
void SetStreamingAIHooks(const StreamingAIHooks& hooks);
const StreamingAIHooks& GetStreamingAIHooks();

// The map's scene load and reset (`hud`; not built).
struct StreamingHudHooks {
  void (*mapLoadScene)(const CVector& position) = nullptr;
  void (*mapReset)() = nullptr;
};
void SetStreamingHudHooks(const StreamingHudHooks& hooks);
const StreamingHudHooks& GetStreamingHudHooks();

// The loading screen, drawn between the steps of a restart (not built).
struct StreamingLoadingScreenHooks {
  void (*drawLoadingScreen)() = nullptr;
};
void SetStreamingLoadingScreenHooks(const StreamingLoadingScreenHooks& hooks);
const StreamingLoadingScreenHooks& GetStreamingLoadingScreenHooks();

// The cutscenes' special models (`story/cutscenes`; not built): peds and
// objects of a model, taken away before it is renamed (objects that may not
// be deleted stay); the model record renamed; the texture store's slot of a
// name (-1 none) given to the model.
struct StreamingCutsceneHooks {
  void (*removePedsOfModel)(int32_t model) = nullptr;
  void (*removeObjectsOfModel)(int32_t model) = nullptr;
  // Empty: the model record takes the name itself.
  void (*renameModel)(int32_t model, const char* name) = nullptr;
  int32_t (*findTxdSlot)(const char* name) = nullptr;
  void (*setModelTxd)(int32_t model, int32_t slot) = nullptr;
};
void SetStreamingCutsceneHooks(const StreamingCutsceneHooks& hooks);
const StreamingCutsceneHooks& GetStreamingCutsceneHooks();

// The seasons (not built): the texture store's slot of a dictionary key in
// the current season, given to the seasonal models at a chapter change.
struct StreamingSeasonHooks {
  int32_t (*txdSlotForSeason)(int32_t slot) = nullptr;
  void (*setModelTxd)(int32_t model, int32_t slot) = nullptr;
};
void SetStreamingSeasonHooks(const StreamingSeasonHooks& hooks);
const StreamingSeasonHooks& GetStreamingSeasonHooks();
