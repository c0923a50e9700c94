#pragma once
// Ped types (the fifteen factions and their seven values) and the named
// statistics sets every ped model refers to.
#include <cstdint>

#include "app/core/name_hash.h"

constexpr int32_t kPedTypeCount = 15;
constexpr int32_t kPedTypePrefect = 0;
constexpr int32_t kPedTypeDropout = 3;
constexpr int32_t kPedTypeGreaser = 4;
constexpr int32_t kPedTypeStudent = 6;
constexpr int32_t kPedTypeCop = 7;
constexpr int32_t kPedTypeTeacher = 8;
constexpr int32_t kPedTypePlayer1 = 13;
constexpr int32_t kPedStatCount = 64;
// The pickup model a ped drops when it dies (-1 none) and the chance of it in percent.
constexpr int32_t kPedStatDeathPickup = 0;
constexpr int32_t kPedStatDeathPickupChance = 1;

struct PedTypeRecord {
  float typeValue1 = 0.0f;
  float typeValue2 = 0.0f;
  float typeValue3 = -1.0f;
  float typeValue4 = 0.0f;
  float typeValue5 = 0.0f;
  int32_t typeValue6 = 0;
  int32_t typeValue7 = 0;
};

// The faction's number by its exact name; -1 when none.
int32_t FindPedTypeByName(const char* name);
const char* PedTypeName(int32_t type);
// Creates the fifteen records with their defaults and reads the type file
// into them (a missing file leaves the defaults).
void LoadPedTypes(const char* fileName);
// The same over text in memory (at most 16,384 bytes are read).
void ParsePedTypes(const char* text, uint32_t size);
// Null for a type outside 0..14 or while the records do not exist.
const PedTypeRecord* GetPedTypeRecord(int32_t type);
void ReleasePedTypes();

struct PedStatsSet {
  char name[24] = {};
  int32_t nameKey = -1;
  int32_t stats[kPedStatCount] = {};
};

class PedStatsTable {
 public:
  // Creates the table when absent and loads it from the file (or text).
  static bool Load(const char* fileName);
  static void LoadText(const char* text, uint32_t size);
  // Parses the file again into the existing sets, line for line, so names
  // defined after the first load resolve.
  static void Reparse(const char* fileName);
  static void ReparseText(const char* text, uint32_t size);
  static PedStatsSet* FindByName(const char* name);
  static int32_t Count();
  static PedStatsSet* Get(int32_t i);
  static void Shutdown();

  // A fighting style by name: 0..4, -1 for any other.
  static int32_t FightingStyle(const char* name);
};
