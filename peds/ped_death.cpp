// What a ped's death counts: the statistic its killing weapon selects.
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/gameplay_service.h"
#include "world/models/model_indices.h"

namespace {
// When the weapon's kill counts: on the first event, or on the second.
enum class KillEvent { kFirst, kSecond };

struct KillStat {
  const int32_t* model;
  int32_t stat;
  KillEvent event;
};

bool PlayerHolds(int32_t model) {
  const CPlayerPed* player = FindPlayerPed();
  return player && model >= 0 && player->heldWeapon == model;
}

bool IsDog(int32_t mi) {
  return mi >= 0 && (mi == MI_Dog_Pitbull || mi == MI_Dog_Pitbull2 || mi == MI_Dog_Pitbull3);
}
}  // namespace

void CPed::CountKillByWeapon(int32_t weaponModel, bool secondEvent) {
  if (weaponModel < 0) return;
  const KillStat table[] = {
      {&MI_WBalloon, 71, KillEvent::kFirst},     {&MI_W_Itch, 73, KillEvent::kFirst},
      {&MI_w_fountain, 83, KillEvent::kSecond},  {&MI_cherryb, 111, KillEvent::kSecond},
      {&MI_potato, 114, KillEvent::kFirst},      {&MI_eggproj, 117, KillEvent::kFirst},
      {&MI_brocket, 120, KillEvent::kSecond},    {&MI_marble, 122, KillEvent::kFirst},
      {&MI_supermarble, 124, KillEvent::kFirst}, {&MI_snowball, 126, KillEvent::kFirst},
      {&MI_apple, 128, KillEvent::kFirst},       {&MI_Banana, 128, KillEvent::kFirst},
      {&MI_newsroll, 169, KillEvent::kFirst},
  };
  for (const KillStat& k : table) {
    if (*k.model != weaponModel) continue;
    if ((k.event == KillEvent::kSecond) != secondEvent) return;
    if (k.model == &MI_potato && !PlayerHolds(MI_spudg)) return;
    const int32_t stat = k.model == &MI_newsroll && IsDog(modelIndex) ? 170 : k.stat;
    svc::Gameplay().IncrementStat(stat, 1.0f);
    return;
  }
}
