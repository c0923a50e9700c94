/*
 * Turns a ped's statistics into weapons given through the weapon service. GetWeaponSet filters the
 * four entries, and both the membership test and the weighted pick work from its result.
 * GiveStatsWeapons uses the pick to add a weapon with its ammunition and perhaps put it in the
 * ped's hand, or may give an umbrella when the weapon roll misses.
 */
#include "peds/ped_weapons.h"

#include "peds/ped.h"
#include "platform/crand.h"
#include "services/action_tree_service.h"
#include "services/gameplay_service.h"
#include "services/weapon_service.h"
#include "story/missions/mission_mgr.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"

namespace {
bool MissionCompleted(int32_t mission) {
  // A mission without a status record counts as not completed.
  const CMissionStatus* s = CMissionMgr::GetMissionStatus(mission);
  return s && (s->passes > 0 || (s->flags & kMissionMarkedCompleted));
}

// Ped types that never carry an umbrella.
bool RefusesUmbrella(int32_t type) {
  return type == kPedTypePlayer1 || type == kPedTypePrefect || type == kPedTypeTeacher ||
         type == kPedTypeCop || type == kPedTypeDropout || type == kPedTypeGreaser;
}
}  // namespace

int32_t CPed::GetWeaponSet(PedWeaponSetEntry out[4]) const {
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i) {
    // Each entry is four numbers. Empty ones (-1) and those whose mission is not yet completed are
    // skipped and the rest packed to the front, so only the first n places of `out` are filled.
    const int32_t* e = stats + kPedStatFirstWeaponEntry + 4 * i;
    if (e[0] == -1) continue;
    if (e[3] != -1 && !MissionCompleted(e[3])) continue;
    out[n++] = PedWeaponSetEntry{e[0], e[1], e[2]};
  }
  return n;
}

bool CPed::HasWeaponInSet(int32_t weapon) const {
  PedWeaponSetEntry set[4];
  const int32_t n = GetWeaponSet(set);
  for (int32_t i = 0; i < n; ++i)
    if (set[i].weapon == weapon) return true;
  return false;
}

bool CPed::PickWeaponFromSet(int32_t* weapon, int32_t* ammo) const {
  PedWeaponSetEntry set[4];
  const int32_t n = GetWeaponSet(set);
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += set[i].weight;
  // Covers an empty set as well as one whose weights add up to zero.
  if (sum == 0) return false;
  // Scales the draw to 0 to sum - 1. With weights 30 and 70, a draw of 32767 gives 99; results up
  // to 30 take the first entry and higher ones the second.
  const int32_t r = plat::CRand() * (sum - 1) / 32767;
  const bool indoors = GetCurrentArea() == 2;
  int32_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    total += set[i].weight;
    if (total < r) continue;
    // A weapon forbidden indoors gives way to the next entry in order; if none follows, the pick
    // fails.
    if (indoors && svc::Weapons().ForbiddenIndoors(set[i].weapon)) continue;
    if (weapon) *weapon = set[i].weapon;
    if (ammo) *ammo = set[i].ammo;
    return true;
  }
  return false;
}

void CPed::GiveStatsWeapons(int32_t r, bool noExtras) {
  auto add = [this](int32_t w, int32_t count) { svc::Weapons().AddWeapon(this, w, count); };
  auto hold = [this](int32_t w) {
    heldWeapon = w;
    svc::Weapons().SetHeldWeapon(this, w);
  };
  // The umbrella belongs to a missed roll only: a pick that fails after a hit does not lead to it.
  if (r < stats[kPedStatWeaponChance]) {
    int32_t w = -1, ammo = 0;
    if (PickWeaponFromSet(&w, &ammo)) {
      add(w, 1);
      const bool holds = vehicle || facts.Faction == kPedTypePlayer1 ||
                         createdBy == kPedCreatedMission || createdBy == kPedCreatedScript;
      if (holds && svc::Weapons().CanHoldWeapon(w)) hold(w);
      svc::ActionTrees().ResolveWeaponButes(this, w);
      // Ammunition of -1 means unlimited: the flag is set and one unit is still handed over.
      if (ammo == -1) {
        SetPedFlag(kPedFlagUnlimitedAmmo, 1);
        ammo = 1;
      }
      // With a separate ammunition model the full count is added as that. Otherwise the weapon is
      // its own ammunition and one was added above, so a count of 5 adds 4 more.
      const int32_t ammoModel = svc::Weapons().AmmoModel(w);
      if (ammoModel >= 0)
        add(ammoModel, ammo);
      else if (ammo >= 2)
        add(w, ammo - 1);
    }
  } else if (!noExtras && GetCurrentArea() == 0 && !RefusesUmbrella(facts.Faction) &&
             (MI_TO_Fireman < 0 || modelIndex != MI_TO_Fireman) &&
             createdBy == kPedCreatedAmbient &&
             (svc::Gameplay().WeatherKind() == 2 || svc::Gameplay().WeatherKind() == 3) &&
             stats[kPedStatTemperament] <= 0 && (plat::CRand() & 1)) {
    // The gift questions answer "no" until the gift records are kept.
    const int32_t umbrella = CModelInfo::GetWeaponModelIndex("Umbrella");
    if (umbrella >= 0) {
      add(umbrella, 1);
      hold(umbrella);
    }
  }
  // Given whatever the roll or `noExtras` decided; a negative number means none.
  if (stats[kPedStatGivenWeapon] >= 0) add(stats[kPedStatGivenWeapon], 1);
}
