/*
 * Sorts world triggers into exclusion categories by name and tests positions against them. Loading
 * turns the data file into pairs of hashed trigger name and category. Each trigger handed in later
 * is compared with those pairs and filed under every category that matches, so the zones have to
 * be loaded before the triggers arrive. The queries walk the categories in order, skipping empty
 * ones and those that don't cover the entity. The lists hold plain pointers the manager doesn't
 * own, so a trigger must be removed before it is freed.
 */
#include "ai/paths/excluder_manager.h"

#include <cstring>
#include <string>

#include "ai/objectives/objective.h"
#include "ai/paths/attitude_manager.h"
#include "ai/perception/ped_ai.h"
#include "app/core/file_buffer.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/triggers.h"

std::vector<CExcluderManager::Zone> CExcluderManager::zones;
Trigger* CExcluderManager::triggers[kExcluderCategoryCount][kExcluderTriggersPerCategory] = {};
int32_t CExcluderManager::triggerCounts[kExcluderCategoryCount] = {};

namespace {
constexpr const char* kExcluderFile = "data/excluder.dat";
// The position in this table is the category number returned to the loader, so the order has to
// match ExcluderCategory.
constexpr const char* kCategoryNames[kExcluderCategoryCount] = {
    "MaleOnly", "FemaleOnly",          "MissionOnly",           "AmbientOnly",
    "Everyone", "MaleOnly_Restricted", "FemaleOnly_Restricted", "Player_Restricted"};

// A ped counts as male unless its model is a ped model with a nonzero sexFlag, so a missing model
// also gives true.
bool IsMale(const CPed* ped) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(ped->modelIndex);
  return !(info && info->kind == kModelInfoPed &&
           static_cast<const CPedModelInfo*>(info)->sexFlag != 0);
}

bool IsMission(const CPed* ped) {
  return ped->createdBy == kPedCreatedMission || ped->createdBy == kPedCreatedScript;
}

bool IsAuthorityFigure(const CPed* ped) {
  const int32_t f = ped->facts.Faction;
  return f == kPedTypePrefect || f == kPedTypeCop || f == kPedTypeTeacher;
}

// The ped's current target when it is a ped.
CPed* TargetPedOf(const CPed* ped) {
  const PedAI* ai = FindPedAI(ped);
  CEntity* target = ai ? ai->state.GetTarget() : nullptr;
  return target && target->IsPed() ? LivePed(target) : nullptr;
}

// Relies on the restricted categories being the last ones in the enum; a new unrestricted category
// must go before them.
bool IsRestricted(int32_t category) { return category >= kExcluderMaleOnlyRestricted; }

// Whether a category from `first` on holds a trigger. Most of the time none
// does, and then no ped need be looked up to answer: nothing is excluded.
bool AnyTriggerFrom(int32_t first) {
  bool any = false;
#pragma GCC unroll 8
  for (int32_t c = first; c < kExcluderCategoryCount; ++c)
    any |= CExcluderManager::triggerCounts[c] > 0;
  return any;
}
}  // namespace

int32_t GetExcluderCategoryFromName(const char* name) {
  for (int32_t i = 0; i < kExcluderCategoryCount; ++i)
    if (name && std::strcmp(kCategoryNames[i], name) == 0) return i;
  return -1;
}

void CExcluderManager::Load() {
  zones.clear();
  CFileBuffer file;
  if (!file.LoadFile(kExcluderFile)) return;
  if (file.size > kExcluderFileMax) {
    plat::Log("CExcluderManager: data/excluder.dat is larger than its load buffer; no zones read");
    return;
  }
  LoadText(reinterpret_cast<const char*>(file.data), file.size);
}

void CExcluderManager::LoadText(const char* text, uint32_t size) {
  zones.clear();
  if (!text) return;
  std::vector<std::string> tokens;
  std::string current;
  // Runs one step past the text and reads a space there, so a last token with no separator after
  // it is still stored. For "Zones MaleOnly gym" the tokens are Zones, MaleOnly and gym, which
  // give one zone: the hash of gym with category 0. A misspelt category is kept as -1 and skipped
  // when triggers are matched.
  for (uint32_t i = 0; i <= size; ++i) {
    const char c = i < size ? text[i] : ' ';
    if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  // The first token is a heading; a last unpaired token is dropped.
  for (size_t i = 1; i + 1 < tokens.size(); i += 2)
    zones.push_back(
        {ComputeNameHash(tokens[i + 1].c_str()), GetExcluderCategoryFromName(tokens[i].c_str())});
}

void CExcluderManager::AddTrigger(Trigger* trigger) {
  if (!trigger) return;
  // The loop goes on after a match because one name may be listed under several categories, and
  // the trigger then belongs in each of them.
  for (const Zone& z : zones) {
    if (z.nameKey != trigger->nameKey || z.category < 0 || z.category >= kExcluderCategoryCount)
      continue;
    int32_t& n = triggerCounts[z.category];
    if (n >= kExcluderTriggersPerCategory) {
      plat::Log(
          "CExcluderManager: an excluder category already holds 32 triggers; one is left out");
      continue;
    }
    triggers[z.category][n++] = trigger;
  }
}

void CExcluderManager::RemoveTrigger(const Trigger* trigger) {
  for (int32_t c = 0; c < kExcluderCategoryCount; ++c)
    for (int32_t i = 0; i < triggerCounts[c];) {
      if (triggers[c][i] == trigger) {
        triggers[c][i] = triggers[c][--triggerCounts[c]];
        triggers[c][triggerCounts[c]] = nullptr;
      } else {
        ++i;
      }
    }
}

namespace {
// Whether the category covers the entity, with the entity's live ped (or
// null) already found.
bool CoversPed(const CPed* ped, int32_t category) {
  // Tested before the null check so that entities without a live ped are still covered by this
  // category; the others need a ped to judge.
  if (category == kExcluderEveryone) return true;
  if (!ped) return false;
  switch (category) {
    case kExcluderMaleOnly:
    case kExcluderMaleOnlyRestricted:
      return IsMale(ped);
    case kExcluderFemaleOnly:
    case kExcluderFemaleOnlyRestricted:
      return !IsMale(ped);
    case kExcluderMissionOnly:
      return IsMission(ped);
    case kExcluderAmbientOnly:
      return ped->createdBy == kPedCreatedAmbient;
    case kExcluderPlayerRestricted:
      return ped->facts.Faction == kPedTypePlayer1;
    default:
      return false;
  }
}
}  // namespace

bool CExcluderManager::AppliesTo(CEntity* entity, int32_t category) {
  if (!entity) return false;
  if (category == kExcluderEveryone) return true;
  return CoversPed(entity->IsPed() ? LivePed(entity) : nullptr, category);
}

// The first trigger that contains the position and whose category covers the entity decides the
// answer; later ones are not looked at. In general an entity outside that trigger is kept out,
// while one already inside may move about in it. Besides answering, the call can drop an attack
// objective, change an attitude or set the restricted-zone flag, so it is not a pure query unless
// positionsOnly is true.
bool CExcluderManager::IsExcluded(CEntity* entity, const CVector& position, bool positionsOnly) {
  if (!entity || !AnyTriggerFrom(0)) return false;
  CPed* ped = entity->IsPed() ? LivePed(entity) : nullptr;
  if (ped && ped->GetPedFlag(kPedFlagIgnoresExcluders)) return false;
  // The ped found above stands for the entity in every category: nothing
  // before a return makes or frees one. A category with no trigger has
  // nothing to test.
  for (int32_t c = 0; c < kExcluderCategoryCount; ++c) {
    if (triggerCounts[c] <= 0 || !CoversPed(ped, c)) continue;
    for (int32_t i = 0; i < triggerCounts[c]; ++i) {
      const Trigger* t = triggers[c][i];
      if (!t->IsPointInside(position)) continue;
      if (positionsOnly) return true;
      const bool inside = t->IsPointInside(entity->GetPosition());
      if (CPed* target = ped ? TargetPedOf(ped) : nullptr) {
        const bool targetInside = t->IsPointInside(target->GetPosition());
        if (IsAuthorityFigure(ped)) {
          // A prefect, cop or teacher may follow a target into the zone; with the target elsewhere
          // the ordinary inside test below applies.
          if (targetInside) return false;
        } else if (!inside && !targetInside) {
          return true;
        } else {
          // The chase ends at the zone's edge.
          if (PedAI* ai = FindPedAI(ped)) {
            const Objective* current = ai->queue.GetCurrentObjective();
            if (current && current->kind == kObjectiveAttackPed) ai->queue.RemoveCurrent();
          }
          // Attitudes are held towards a ped type, so this is done only when the target is the
          // player's own ped.
          if (target == FindPlayerPed())
            SetPedAttitudeToType(ped, kPedTypePlayer1, kAttitudeDispassionate);
        }
      }
      // A pursuer outside whose target is inside also ends here: its attack has been dropped and
      // it is still refused entry.
      if (!inside) return true;
      if (ped && IsRestricted(c)) ped->SetPedFlag(kPedFlagInRestrictedZone, 1);
      return false;
    }
  }
  return false;
}

// Unlike IsExcluded, this changes nothing and lets authority figures through whatever their
// target. It doesn't matter whether the entity is already inside.
bool CExcluderManager::IsInRestrictedZone(CEntity* entity, const CVector& position) {
  if (!entity || !AnyTriggerFrom(kExcluderMaleOnlyRestricted)) return false;
  CPed* ped = entity->IsPed() ? LivePed(entity) : nullptr;
  if (ped && (ped->GetPedFlag(kPedFlagIgnoresExcluders) || IsAuthorityFigure(ped))) return false;
  for (int32_t c = kExcluderMaleOnlyRestricted; c < kExcluderCategoryCount; ++c) {
    if (triggerCounts[c] <= 0 || !CoversPed(ped, c)) continue;
    for (int32_t i = 0; i < triggerCounts[c]; ++i)
      if (triggers[c][i]->IsPointInside(position)) return true;
  }
  return false;
}

void CExcluderManager::Clear() {
  zones.clear();
  // Clearing a vector keeps its capacity, so this asks for the memory back as well. The triggers
  // themselves are only forgotten, not deleted.
  zones.shrink_to_fit();
  for (int32_t c = 0; c < kExcluderCategoryCount; ++c) {
    for (Trigger*& t : triggers[c]) t = nullptr;
    triggerCounts[c] = 0;
  }
}

void ReleaseExcluders() { CExcluderManager::Clear(); }
