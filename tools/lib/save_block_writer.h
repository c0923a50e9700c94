#pragma once
// Builds whole save blocks as bytes, independently of the game's own writers,
// for tests, fuzz seeds, benchmarks and the demo tree. Every header word may
// be set, and PatchSaveWord damages a finished block, so bad blocks are as
// easy to make as good ones.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/lib/clothing_writer.h"
#include "tools/lib/door_save_writer.h"
#include "tools/lib/minigame_save_writer.h"
#include "tools/lib/upgrades_save_writer.h"

struct SaveMissionRecordImage {
  uint16_t attempts = 0;
  uint16_t passes = 0;
  uint8_t flags = 0;  // written as it is: the caller keeps bits 0 and 7 clear
};

struct SaveBlockImage {
  uint32_t version = 21;
  uint32_t size = 22260;
  // General game state: the fields the tests look at; the rest stay zero.
  uint32_t gameStateVersion = 3;
  float health = 0.0f;
  float maxHealth = 0.0f;
  int32_t money = 0;
  float position[3] = {};
  float heading = 0.0f;
  float camera[3] = {};
  uint32_t clockHours = 0;
  uint32_t clockMinutes = 0;
  uint8_t clockSeconds = 0;
  int32_t clockDays = 0;
  uint8_t chapter = 0;
  int32_t currentDay = 0;
  // The player's weapon slots (model, count), at most 30; the end mark follows them.
  std::vector<std::pair<int32_t, int32_t>> weapons;
  int32_t scriptData[29] = {};
  // Mission statuses and the hash of the table's name keys ("Debug"
  // missions as 0), which the writer computes.
  std::vector<uint32_t> missionKeys;
  std::vector<SaveMissionRecordImage> missions;
  // The garages' two stored models (-1 empty) and how many of them a load restores.
  int32_t garageModels[2] = {-1, -1};
  uint32_t garageRestore = 2;
  ClothingSaveImage clothing;
  DoorSaveImage doors;
  LockerSaveImage lockers;
  UpgradesSaveImage upgrades;
  // The preferences record, 56 bytes, copied from section offset 8.
  std::vector<uint8_t> preferences = std::vector<uint8_t>(56, 0);
  std::vector<std::pair<uint16_t, uint16_t>> errands;  // attempts, completions
  // The bulletin board's new marks, one a posted message (at most 40).
  std::vector<uint8_t> bulletinNew;
  uint32_t miniObjectiveVersion = 2;
  uint8_t miniObjectives[21] = {};
  // The high-score table, the game's start-up one unless changed.
  HighScoreSpec highScores = DefaultHighScoreSpec();
};

// The hash over bytes, last byte first.
uint32_t SaveBlockHash(const uint8_t* bytes, size_t count);
std::vector<uint8_t> WriteSaveBlock(const SaveBlockImage& image);
// Stores a word at a block offset; with rehash the block's hash follows.
void PatchSaveWord(std::vector<uint8_t>& block, size_t offset, uint32_t value, bool rehash);
