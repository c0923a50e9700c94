#pragma once
// The player as a save block keeps it. The peds own the player, so the type
// sits with them: the save block reads it, the peds' provider fills it.
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kSaveGrades = 10;
constexpr int32_t kSaveFactions = 15;
constexpr int32_t kSaveDamagePairs = 4;
constexpr int32_t kSaveErrandCount = 50;
constexpr int32_t kSaveMiniObjectiveCount = 21;

// What the save block's game-state section keeps of the player and the player
// slot. The peds fill it when asked; until then it stays zero.
struct SavedPlayerState {
  float health = 0.0f;
  float maxHealth = 0.0f;
  int32_t punishmentPoints = 0;
  float specialMeter = 0.0f;
  int32_t specialLevel = 0;  // 0..5
  float specialRate = 0.0f;
  int32_t money = 0;
  CVector position{};
  float heading = 0.0f;  // radians
  uint8_t physicalState = 0;
  uint8_t chapter = 0;
  uint8_t classResultFlags = 0;
  uint8_t photoLevel1 = 0;
  uint8_t photoLevel2 = 0;
  uint8_t photoColour = 0;
  uint8_t cheatUsed = 0;
  int32_t grades[kSaveGrades] = {};
  int32_t factionRespect[kSaveFactions] = {};
  float damageGiven[kSaveDamagePairs] = {};
  float damageTaken[kSaveDamagePairs] = {};
  uint16_t errandAttempts[kSaveErrandCount] = {};
  uint16_t errandCompletions[kSaveErrandCount] = {};
  uint8_t miniObjectives[kSaveMiniObjectiveCount] = {};
};
