#include "frontend/screens/upgrades_screen.h"

#include <cstdio>
#include <cstring>

#include "peds/player_slot.h"
#include "story/missions/mission_mgr.h"
#include "story/save/upgrades_save.h"

namespace {

// Runs of numbered keys in index order; the last run is spelled so.
struct KeyRun {
  const char* stem;
  int32_t count;
};
constexpr KeyRun kRuns[] = {{"UP_HOBO", 6},    {"UP_GYM", 5},     {"UP_REMOVED0", 11},
                            {"UP_CHEM", 5},    {"UP_ART", 5},     {"UP_PHOTOGRAPHY", 5},
                            {"UP_SHOP", 5},    {"UP_BIOLOGY", 5}, {"UP_GEOGRAPHY", 5},
                            {"UP_MATH", 5},    {"UP_MUSIC", 5},   {"UP_ENGLISH", 5},
                            {"UP_REMVOED0", 5}};

struct UpgradeNames {
  char names[kUpgradeCount][24];
  UpgradeNames() {
    int32_t index = 0;
    for (const KeyRun& run : kRuns)
      for (int32_t n = 1; n <= run.count; ++n, ++index) {
        // The removed entries are numbered 001..016 across both runs.
        if (std::strcmp(run.stem, "UP_REMOVED0") == 0)
          std::snprintf(names[index], sizeof names[index], "%s%02d", run.stem, n);
        else if (std::strcmp(run.stem, "UP_REMVOED0") == 0)
          std::snprintf(names[index], sizeof names[index], "%s%02d", run.stem, n + 11);
        else
          std::snprintf(names[index], sizeof names[index], "%s%d", run.stem, n);
      }
  }
};
const UpgradeNames& Names() {
  static const UpgradeNames names;
  return names;
}

constexpr const char* kHeadings[kUpgradeHeadingCount] = {
    "UH_HOBO",    "UH_GYM",       "UH_CHEM", "UH_ART",   "UH_PHOTOGRAPHY", "UH_SHOP",
    "UH_BIOLOGY", "UH_GEOGRAPHY", "UH_MATH", "UH_MUSIC", "UH_ENGLISH"};

constexpr const char* kFightingMissions[] = {"1_06_01", "1_06_02", "1_06_03",
                                             "1_06_04", "1_06_07", "1_06_08"};

// The player slot's grade per class, in this order, and the first flag of
// each class's five.
struct ClassFlags {
  int32_t gradeSlot;
  int32_t firstFlag;
};
constexpr ClassFlags kClasses[] = {{0, 6},  {1, 22}, {2, 27}, {3, 32}, {4, 37},
                                   {5, 42}, {6, 47}, {7, 52}, {8, 57}, {9, 62}};
constexpr int32_t kGymGradeSlot = 0;

bool FightingMissionComplete(const char* name) {
  const CMissionStatus* s =
      CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(ComputeNameHash(name)));
  return s != nullptr && s->passes > 0;
}

}  // namespace

const char* GetUpgradeName(int32_t index) {
  return index >= 0 && index < kUpgradeCount ? Names().names[index] : "INVALID";
}

int32_t FindUpgrade(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kUpgradeCount; ++i)
    if (std::strcmp(Names().names[i], name) == 0) return i;
  return -1;
}

const char* GetUpgradeHeadingName(int32_t heading) {
  return heading >= 0 && heading < kUpgradeHeadingCount ? kHeadings[heading] : nullptr;
}

int32_t CountFightingUpgrades() {
  int32_t count = 0;
  for (const char* m : kFightingMissions) count += FightingMissionComplete(m) ? 1 : 0;
  const int32_t grade = CPlayerSlot::GetClassGrade(kGymGradeSlot);
  for (int32_t threshold = 0; threshold < 5; ++threshold) count += grade > threshold ? 1 : 0;
  return count;
}

void ComputeUpgradeFlags() {
  for (int32_t i = 0; i < 6; ++i)
    CUpgradeFlags::Set(i, FightingMissionComplete(kFightingMissions[i]));
  for (const ClassFlags& c : kClasses) {
    const int32_t grade = CPlayerSlot::GetClassGrade(c.gradeSlot);
    for (int32_t threshold = 0; threshold < 5; ++threshold)
      CUpgradeFlags::Set(c.firstFlag + threshold, grade > threshold);
  }
}

int32_t BuildUpgradeRows(int32_t category, const int32_t headingAt[kUpgradeHeadingCount],
                         CUpgradeItem* rows, int32_t capacity, int32_t* selection) {
  const bool fighting = category == kUpgradeFighting;
  int32_t upgrade = fighting ? 0 : 22;
  int32_t heading = fighting ? 0 : 2;
  const int32_t want = fighting ? 13 : 54;
  const int32_t total = want < capacity ? want : capacity;
  const HashID locked = ComputeNameHash("LOCKED");
  int32_t count = 0;
  *selection = -1;
  // A layout whose headings never meet the walk runs out of upgrades instead.
  while (count < total && upgrade < kUpgradeCount) {
    CUpgradeItem& row = rows[count++];
    if (heading < kUpgradeHeadingCount && upgrade == headingAt[heading]) {
      row = {false, 0, ComputeNameHash(kHeadings[heading])};
      ++heading;
      continue;
    }
    row = {true, 1,
           CUpgradeFlags::Get(upgrade) ? ComputeNameHash(GetUpgradeName(upgrade)) : locked};
    if (*selection < 0) *selection = count - 1;
    ++upgrade;
  }
  return count;
}
