/*
 * Works out the overall completion percentage from weighted categories, each of which recomputes
 * its points from live mission, gameplay, collectible, minigame and clothing state whenever it is
 * asked. Points are hundredths of a percent: the full scores of the ten conditions add up to
 * 10000, so a changed weight must be balanced elsewhere. Initialise builds the conditions into one
 * shared table, GetPercentComplete sums them and adds a bonus, and Shutdown empties the table.
 * Until Initialise has run, the percentage reads as zero.
 */
#include "story/missions/game_completion.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/core/name_hash.h"
#include "gameplay/collectibles.h"
#include "story/missions/mission_mgr.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"

namespace {

std::unique_ptr<CGameCompletionCondition> g_conditions[kCompletionCategories];
// True only while g_conditions is filled; GetPercentComplete relies on it before calling through
// the slots.
bool g_created = false;

// Passed share of the missions in any of the groups, times the weight,
// truncated; `countedOnly` keeps only missions that count for completion.
int32_t FractionPassed(const char* const* groups, int groupCount, float weight,
                       bool countedOnly = false, const char* excludeGroup = nullptr) {
  int32_t members = 0, passed = 0;
  for (int32_t i = 0; i < CMissionMgr::GetNumMissions(); ++i) {
    bool in = false;
    // Stops at the first matching group, so a mission that belongs to two of them is still counted
    // once.
    for (int g = 0; g < groupCount && !in; ++g)
      in = CMissionMgr::IsMissionInGroup(i, ComputeNameHash(groups[g]));
    if (!in) continue;
    // An excluded mission leaves both counts, so it neither helps nor lowers the share.
    if (excludeGroup && CMissionMgr::IsMissionInGroup(i, ComputeNameHash(excludeGroup))) continue;
    if (countedOnly && !CMissionMgr::GetMissionData(i)->CountsForCompletion()) continue;
    ++members;
    if (CMissionMgr::GetMissionStatus(i)->passes > 0) ++passed;
  }
  // An empty group gives nothing rather than 0/0.
  if (members == 0) return 0;
  // One pass and many passes weigh the same. With 2 of 3 missions passed and a weight of 200, this
  // gives 133.
  return static_cast<int32_t>(static_cast<float>(passed) / static_cast<float>(members) * weight);
}

class CGCC_Chapters : public CGameCompletionCondition {
 public:
  CGCC_Chapters() : CGameCompletionCondition(0) {
    // Summed here because m_weights is not yet initialised when the base constructor runs; the
    // total is 5000.
    for (int32_t w : m_weights) m_max += w;
  }
  int32_t GetValue() override {
    int32_t sum = 0;
    for (int c = 1; c <= 5; ++c) {
      char name[16];
      std::snprintf(name, sizeof name, "Chapter%d", c);
      const char* groups[] = {name};
      // Each chapter is truncated on its own before being added, and a chapter with no counted
      // missions adds nothing.
      sum += FractionPassed(groups, 1, static_cast<float>(m_weights[c - 1]), true);
    }
    return sum;
  }

 private:
  int32_t m_weights[5] = {600, 800, 1000, 1200, 1400};
};

class CGCC_Races : public CGameCompletionCondition {
 public:
  CGCC_Races() : CGameCompletionCondition(1000) {}
  int32_t GetValue() override {
    const char* signUp[] = {"3_R08_SignUp"};
    const char* karts[] = {"GoKartMissions"};
    return FractionPassed(signUp, 1, static_cast<float>(m_weights[0])) +
           FractionPassed(karts, 1, static_cast<float>(m_weights[1]), false, "3_R08_SignUp");
  }

 private:
  int32_t m_weights[2] = {600, 400};
};

class CGCC_Errands : public CGameCompletionCondition {
 public:
  CGCC_Errands() : CGameCompletionCondition(200) {}
  int32_t GetValue() override {
    int32_t done = 0;
    for (int32_t i = 0; i < kCompletionErrands; ++i)
      done += svc::Gameplay().ErrandCompletions(i) > 0 ? 1 : 0;
    return static_cast<int32_t>(static_cast<float>(done) / kCompletionErrands * 200.0f);
  }
};

class CGCC_Jobs : public CGameCompletionCondition {
 public:
  CGCC_Jobs() : CGameCompletionCondition(200) {}
  int32_t GetValue() override {
    const char* groups[] = {"Job_LawnMowing", "2_R03_X"};
    return FractionPassed(groups, 2, 200.0f);
  }
};

class CGCC_Minigames : public CGameCompletionCondition {
 public:
  CGCC_Minigames() : CGameCompletionCondition(500) {}
  int32_t GetValue() override {
    const char* groups[] = {"CarnivalRides", "CarnivalGames", "MG_SoccerPenalty", "MGHackySack",
                            "2_R11"};
    return FractionPassed(groups, 5, 500.0f);
  }
};

class CGCC_Classes : public CGameCompletionCondition {
 public:
  CGCC_Classes() : CGameCompletionCondition(1000) {}
  int32_t GetValue() override {
    int32_t sum = 0;
    for (int32_t i = 0; i < kCompletionGrades; ++i) {
      const int32_t g = svc::Gameplay().ClassGrade(i);
      // Grades are clamped to 0 to 5, so a negative grade cannot pull down the sum.
      sum += g < 0 ? 0 : g > 5 ? 5 : g;
    }
    // Each grade point is worth 20: a sum of 25 gives 500, and 50 fills the category.
    return static_cast<int32_t>(static_cast<float>(sum) / 50.0f * 1000.0f);
  }
};

class CGCC_MiniObjectives : public CGameCompletionCondition {
 public:
  CGCC_MiniObjectives() : CGameCompletionCondition(500) {}
  int32_t GetValue() override {
    int32_t done = 0;
    for (int32_t i = 0; i < kCompletionMiniObjectives; ++i)
      done += svc::Gameplay().MiniObjectiveComplete(i) ? 1 : 0;
    return static_cast<int32_t>(static_cast<float>(done) / kCompletionMiniObjectives * 500.0f);
  }
};

class CGCC_Collectibles : public CGameCompletionCondition {
 public:
  CGCC_Collectibles() : CGameCompletionCondition(800) {}
  int32_t GetValue() override {
    int32_t got = 0, all = 0;
    for (int32_t k = 0; k < kCollectibleKinds; ++k) {
      got += CCollectiblesMgr::CountCollectedOfType(k);
      all += CCollectiblesMgr::GetTotalOfType(k);
    }
    // Avoids dividing zero by zero when no collectibles are registered.
    if (all == 0) return 0;
    return static_cast<int32_t>(static_cast<float>(got) / static_cast<float>(all) * 800.0f);
  }
};

class CGCC_ArcadeHighScores : public CGameCompletionCondition {
 public:
  CGCC_ArcadeHighScores() : CGameCompletionCondition(300) {}
  int32_t GetValue() override {
    char mine[16] = {};
    const char* text = svc::Hud().LookupPlainText("ARCADE_KEB");
    std::snprintf(mine, sizeof mine, "%s", text ? text : "");
    // The comparison below covers three characters, so a shorter text scores nothing.
    if (std::strlen(mine) < 3) return 0;
    auto holds = [&](int32_t game) {
      const char* name = svc::Minigames().ArcadeTopScoreName(game);
      return name && std::strncmp(name, mine, 3) == 0;
    };
    int32_t points = 0;
    for (int32_t game : {0, 1, 2, 5}) points += holds(game) ? 1 : 0;
    // Games 0 and 5 share one point, which keeps the maximum at 3. Holding 0, 1 and 5 counts 3,
    // drops to 2 and gives 200.
    if (holds(5) && holds(0)) --points;
    return static_cast<int32_t>(static_cast<float>(points) / 3.0f * 300.0f);
  }
};

class CGCC_Clothing : public CGameCompletionCondition {
 public:
  CGCC_Clothing() : CGameCompletionCondition(500) {}
  int32_t GetValue() override {
    int32_t owned = 0, first = 0, second = 0, total = 0;
    if (!svc::Peds().ClothingCounts(owned, first, second, total)) return 0;
    const int32_t room = total - second;
    if (room <= 0) return 0;
    // The second count comes off both sides of the ratio, the first only off the owned side. With
    // 50 owned, first 5, second 10 and total 90, this is 35 / 80 * 500, truncated to 218.
    return static_cast<int32_t>(static_cast<float>(owned - first - second) /
                                static_cast<float>(room) * 500.0f);
  }
};

}  // namespace

// The caller owns the returned object. Every index below kCompletionCategories needs a case here,
// because GetPercentComplete calls through each slot without a null check.
CGameCompletionCondition* CGameCompletionMgr::CreateCondition(int32_t number) {
  switch (number) {
    case 0:
      return new CGCC_Chapters;
    case 1:
      return new CGCC_Races;
    case 2:
      return new CGCC_Errands;
    case 3:
      return new CGCC_Jobs;
    case 4:
      return new CGCC_Minigames;
    case 5:
      return new CGCC_Classes;
    case 6:
      return new CGCC_MiniObjectives;
    case 7:
      return new CGCC_Collectibles;
    case 8:
      return new CGCC_ArcadeHighScores;
    case 9:
      return new CGCC_Clothing;
    default:
      return nullptr;
  }
}

void CGameCompletionMgr::Initialise() {
  // A repeated call keeps the existing conditions; only Shutdown allows a rebuild.
  if (g_created) return;
  for (int32_t i = 0; i < kCompletionCategories; ++i) g_conditions[i].reset(CreateCondition(i));
  g_created = true;
}

void CGameCompletionMgr::Shutdown() {
  for (auto& c : g_conditions) c.reset();
  g_created = false;
}

// The pointer stays owned by the table and dies at Shutdown. An index out of range or an empty
// slot gives null.
CGameCompletionCondition* CGameCompletionMgr::GetCondition(int32_t number) {
  return number >= 0 && number < kCompletionCategories ? g_conditions[number].get() : nullptr;
}

float CGameCompletionMgr::GetPercentComplete() {
  if (!g_created) return 0.0f;
  int32_t total = 0;
  for (auto& c : g_conditions) total += c->GetValue();
  bool allFull = true;
  // Errands (2), mini objectives (6) and clothing (9) are not needed for the bonus. The match must
  // be exact, so one missing point in any listed category withholds it.
  for (int32_t n : {0, 1, 3, 4, 5, 7, 8})
    allFull = allFull && g_conditions[n]->GetValue() == g_conditions[n]->GetMax();
  if (allFull) total += 80;
  const float percent = static_cast<float>(total) / 100.0f;
  // The bonus is worth 0.8 percent and can make up for gaps in the categories it ignores. With
  // everything full the total is 10080, or 100.8, which the clamp brings back to 100.
  return percent < 0.0f ? 0.0f : percent > 100.0f ? 100.0f : percent;
}

void ReleaseCompletionRecords() { CGameCompletionMgr::Shutdown(); }
