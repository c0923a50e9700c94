#pragma once
// Excluder zones keep groups of peds out of places: trigger volumes named in
// "data/excluder.dat" with the category of peds each one excludes. The
// manager collects each category's triggers as they are made and answers
// whether a position is excluded for an entity.
#include <cstdint>
#include <vector>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class Trigger;

enum ExcluderCategory : int32_t {
  kExcluderMaleOnly = 0,
  kExcluderFemaleOnly = 1,
  kExcluderMissionOnly = 2,
  kExcluderAmbientOnly = 3,
  kExcluderEveryone = 4,
  kExcluderMaleOnlyRestricted = 5,
  kExcluderFemaleOnlyRestricted = 6,
  kExcluderPlayerRestricted = 7,
};
constexpr int32_t kExcluderCategoryCount = 8;
constexpr int32_t kExcluderTriggersPerCategory = 32;
constexpr uint32_t kExcluderFileMax = 0x1c000;

class CExcluderManager {
 public:
  struct Zone {
    HashID nameKey = 0;
    int32_t category = -1;
  };

  static void Load();
  // Reads the file's text (tests and the loader).
  static void LoadText(const char* text, uint32_t size);
  static void AddTrigger(Trigger* trigger);
  static void RemoveTrigger(const Trigger* trigger);
  static bool AppliesTo(CEntity* entity, int32_t category);
  static bool IsExcluded(CEntity* entity, const CVector& position, bool positionsOnly);
  static bool IsInRestrictedZone(CEntity* entity, const CVector& position);
  static void Clear();

  static std::vector<Zone> zones;
  static Trigger* triggers[kExcluderCategoryCount][kExcluderTriggersPerCategory];
  static int32_t triggerCounts[kExcluderCategoryCount];
};

// The category of a name in the file, -1 when unknown (case-sensitive).
int32_t GetExcluderCategoryFromName(const char* name);
// The shell's name for shutdown's release.
void ReleaseExcluders();
