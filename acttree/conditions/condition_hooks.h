#pragma once
// What the state, player and world conditions ask of the rest of
// the game, one table per owner. Each owner fills its table when it starts;
// a condition whose question has no answer is false.
#include <cstdint>

#include "app/core/name_hash.h"

// The player and what the player owns (peds, gameplay managers).
struct ConditionPlayerHooks {
  // 0 normal, 1 fatigued, 2 tired.
  int32_t (*physicalState)() = nullptr;
  bool (*inStealthProp)() = nullptr;
  // False when there is no player ped.
  bool (*punishmentPoints)(int32_t* points) = nullptr;
  // The school-rule tracker's current punishment type.
  bool (*currentPunishmentType)(int32_t* type) = nullptr;
  // The model indices of the first and last weapon model, both included.
  bool (*weaponModelRange)(int32_t* first, int32_t* last) = nullptr;
  // The two weapon models that never count as carried weapons.
  bool (*isUncountedWeapon)(int32_t modelIndex) = nullptr;
  int32_t (*ammoCount)(int32_t modelIndex) = nullptr;
  bool (*hasItemOfType)(int32_t itemType) = nullptr;
  int32_t (*itemCount)(int32_t modelIndex) = nullptr;
  int32_t (*statInt)(int32_t index) = nullptr;
  float (*statFloat)(int32_t index) = nullptr;
  bool (*miniObjectiveComplete)(int32_t index) = nullptr;
  // False when the slot is out of range.
  bool (*scriptSaveDatum)(int32_t slot, int32_t* value) = nullptr;
  // The outfit check and the worn body slots of the player's wardrobe.
  bool (*isWearingOutfit)(HashID outfit) = nullptr;
  // Slot 0..5: the worn piece's name key, style, warmth and flag byte.
  bool (*wornPiece)(int32_t slot, HashID* piece, int8_t* style, int8_t* warmth,
                    uint8_t* flags) = nullptr;
  // Slot 0..5: the worn piece's clothing type (0..9); false when the slot
  // has none.
  bool (*wornClothingType)(int32_t slot, int32_t* type) = nullptr;
  bool (*hasTattoo)() = nullptr;
};

// Model records (world loading).
struct ConditionModelHooks {
  // The index of the model with that name key among [first, last]; -1 when none.
  int32_t (*findModelInRange)(HashID key, int32_t first, int32_t last) = nullptr;
  // The item-count limit of a model's object attributes; false without them.
  bool (*objectCountLimit)(int32_t modelIndex, int32_t* count) = nullptr;
};

// Clock, seasons, weather and areas (gameplay, app).
struct ConditionWorldHooks {
  bool (*isDaytime)() = nullptr;
  // The current chapter, 0..6.
  bool (*currentChapter)(int32_t* chapter) = nullptr;
  bool (*weatherType)(int32_t* type) = nullptr;
  bool (*currentArea)(int32_t* area) = nullptr;
  bool (*isExteriorArea)(int32_t area) = nullptr;
  // The global attitude mode bytes.
  bool (*rumbleAmbient)() = nullptr;
  bool (*rumbleMission)() = nullptr;
  bool (*ignoreTruants)() = nullptr;
  // Game time in milliseconds.
  uint32_t (*gameTimeMs)() = nullptr;
};

void SetConditionPlayerHooks(const ConditionPlayerHooks& hooks);
const ConditionPlayerHooks& GetConditionPlayerHooks();
void SetConditionModelHooks(const ConditionModelHooks& hooks);
const ConditionModelHooks& GetConditionModelHooks();
void SetConditionWorldHooks(const ConditionWorldHooks& hooks);
const ConditionWorldHooks& GetConditionWorldHooks();

// The byte the motion tracks set while the parametric value stands still.
void SetParametricStatic(bool value);
bool IsParametricStatic();
