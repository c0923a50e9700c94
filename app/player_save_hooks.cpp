/*
 * Moves the player ped's state to and from the save record through callbacks placed in the save
 * block's hook sets. Without a player ped, gathering leaves the record as it was and restoring
 * changes nothing. Heading is gathered like position, but neither is written back to the ped.
 */
#include "app/player_save_hooks.h"

#include <algorithm>
#include <cmath>

#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "script/script_mgr.h"
#include "story/save/save_block.h"

namespace {
// A value that is not a number would poison the ped's step: the ped keeps its own.
float Finite(float loaded, float kept) { return std::isfinite(loaded) ? loaded : kept; }

void GatherPlayer(SavedPlayerState* out) {
  const CPlayerPed* p = FindPlayerPed();
  if (!p || !out) return;
  out->health = p->facts.CurrentHealth;
  out->maxHealth = p->facts.MaxHealth;
  out->punishmentPoints = p->punishmentPoints;
  out->specialMeter = p->facts.SpecialMeter;
  out->specialLevel = p->facts.SpecialLevel;
  out->specialRate = p->specialRate;
  out->position = p->GetPosition();
  out->heading = p->GetHeading();
  // Given and taken multipliers share an index, so entry i of both saved arrays belongs to the
  // same pair on the ped.
  for (int32_t i = 0; i < kSaveDamagePairs; ++i) {
    out->damageGiven[i] = p->damageDealtScale[i];
    out->damageTaken[i] = p->damageTakenScale[i];
  }
}

// The saved position is the scripts' to act on; the ped keeps its place.
void RestorePlayer(const SavedPlayerState& s) {
  CPlayerPed* p = FindPlayerPed();
  if (!p) return;
  p->facts.MaxHealth = Finite(s.maxHealth, p->facts.MaxHealth);
  p->facts.CurrentHealth = Finite(s.health, p->facts.CurrentHealth);
  // A negative count loads as 0; there is no upper limit here.
  p->punishmentPoints = std::max(0, s.punishmentPoints);
  p->facts.SpecialMeter = Finite(s.specialMeter, p->facts.SpecialMeter);
  // The level is kept within 0 to 5: a saved 7 loads as 5, and -1 as 0.
  p->facts.SpecialLevel = std::clamp(s.specialLevel, 0, 5);
  p->specialRate = Finite(s.specialRate, p->specialRate);
  for (int32_t i = 0; i < kSaveDamagePairs; ++i) {
    p->damageDealtScale[i] = Finite(s.damageGiven[i], p->damageDealtScale[i]);
    p->damageTakenScale[i] = Finite(s.damageTaken[i], p->damageTakenScale[i]);
  }
}
}  // namespace

void InstallPlayerSaveHooks() {
  SaveBlockPlayerHooks h = GetSaveBlockPlayerHooks();
  h.gather = GatherPlayer;
  h.restore = RestorePlayer;
  SetSaveBlockPlayerHooks(h);
  SaveBlockGameHooks game = GetSaveBlockGameHooks();
  // The load handler runs only when script slot 0 is filled; otherwise the load passes without
  // telling any script.
  game.handleLoadGame = [] {
    if (CScriptMgr::GetScript(0)) CScriptMgr::HandleLoadGame();
  };
  SetSaveBlockGameHooks(game);
}
