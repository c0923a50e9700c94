// The survey of the player's situation the music conditions read: who
// targets and attacks the player or the peds on the secondary health bar,
// by faction, how close and how armed, and who cheers or sneaks about.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/core/frame_timer.h"
#include "audio/streams/interactive_music.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/world.h"
#include "world/models/model_indices.h"

namespace {

// The row points at the model index variable instead of copying it, so each lookup sees the value
// the variable holds at that moment, even if it was assigned after this table was built.
struct ThreatRow {
  const int32_t* model;
  float weight;
};

// Thrown nuisances weigh least, launchers and guns most.
const ThreatRow kThreats[] = {
    {&MI_eggproj, 0.1f},         {&MI_snowball, 0.1f},
    {&MI_apple, 0.1f},           {&MI_Banana, 0.1f},
    {&MI_W_Itch, 0.1f},          {&MI_Wfrisbee, 0.1f},
    {&MI_WBalloon, 0.1f},        {&MI_W_Candy, 0.1f},
    {&MI_dodgeball, 0.1f},       {&MI_kickme, 0.1f},
    {&MI_newsroll, 0.1f},        {&MI_socball, 0.1f},
    {&MI_wtennis, 0.1f},         {&MI_baseball, 0.1f},
    {&MI_wftball, 0.1f},         {&MI_poobag, 0.1f},
    {&MI_W_TPRoll, 0.1f},        {&MI_teddybear, 0.1f},
    {&MI_stinkbomb, 0.25f},      {&MI_marble, 0.25f},
    {&MI_bagmrbls, 0.25f},       {&MI_w_deadrat, 0.25f},
    {&MI_cherryb, 0.25f},        {&MI_Wbrush, 0.25f},
    {&MI_JBroom, 0.25f},         {&MI_Umbrella, 0.25f},
    {&MI_yardstick, 0.25f},      {&MI_w_flashlight, 0.25f},
    {&MI_Wtray, 0.25f},          {&MI_dart, 0.25f},
    {&MI_dart_2, 0.25f},         {&MI_slingshot, 0.5f},
    {&MI_RBandBall, 0.5f},       {&MI_bat, 0.5f},
    {&MI_cricket, 0.5f},         {&MI_twobyfour, 0.5f},
    {&MI_brick, 0.5f},           {&MI_lid, 0.5f},
    {&MI_Wdish, 0.5f},           {&MI_dec_plate, 0.5f},
    {&MI_plantpot, 0.5f},        {&MI_pvase_proj, 0.5f},
    {&MI_snowshwl, 0.5f},        {&MI_Wmallet, 0.5f},
    {&MI_bbagbottle, 0.5f},      {&MI_WFtBomb, 0.5f},
    {&MI_Billyclb, 0.6f},        {&MI_wtrpipe, 0.6f},
    {&MI_leadpipe, 0.6f},        {&MI_chemical, 0.6f},
    {&MI_poisonspray, 0.6f},     {&MI_fireexting, 0.6f},
    {&MI_spraycan, 0.6f},        {&MI_supersling, 0.75f},
    {&MI_spudg, 0.75f},          {&MI_sledgehammer, 0.75f},
    {&MI_W_PGun, 0.75f},         {&MI_bbgun, 1.0f},
    {&MI_SuperSpudG, 1.0f},      {&MI_WPCannon, 1.0f},
    {&MI_brocketlauncher, 1.0f}, {&MI_brocket, 1.0f},
};

// The stats weight by the kind of a model's stats record.
float StatsWeight(int32_t kind) {
  // The weights do not rise with the kind: kind 2 gives 0.75 but kind 3 only 0.6. A kind outside 0
  // to 4 weighs nothing.
  static const float kWeights[5] = {0.0f, 0.3f, 0.75f, 0.6f, 1.0f};
  return kind >= 0 && kind < 5 ? kWeights[kind] : 0.0f;
}

// The negated test also turns away a NaN maximum, which a plain "maximum <= 0" would let through.
// 50 of 200 gives 0.25, and 250 of 200 is clamped to 1.
float Ratio(float health, float maximum) {
  if (!(maximum > 0.0f) || !std::isfinite(health)) return 0.0f;
  return std::clamp(health / maximum, 0.0f, 1.0f);
}

// Height is left out, so a ped on the floor above counts as near.
float Distance2D(const CEntity* a, const CEntity* b) {
  const CVector& p = a->GetPosition();
  const CVector& q = b->GetPosition();
  return std::hypot(p.x - q.x, p.y - q.y);
}

}  // namespace

// Negative indices are refused before the scan, so they can't match a row whose variable is itself
// negative. A model without a row weighs 0, the same as no weapon.
float GetWeaponThreatWeight(int32_t model) {
  if (model < 0) return 0.0f;
  for (const ThreatRow& row : kThreats)
    if (*row.model == model) return row.weight;
  return 0.0f;
}

void InteractiveMusic::SurveySituation() {
  // The last survey has to be saved before the reset. Without a player the new situation then
  // stays at its defaults.
  previousSituation = situation;
  situation = MusicSituation{};
  CEntity* player = CWorld::FindPlayerPed();
  if (!player) return;
  MusicSituation& m = situation;
  PedService& peds = svc::Peds();
  PedMusicFacts own;
  if (peds.MusicFacts(player, &own)) {
    m.minAllyHealth = Ratio(own.health, own.maxHealth);
    m.allyThreat = GetWeaponThreatWeight(own.weaponModel);
  }
  // The game's rule tracker keeps no punishment maximum: the ratio stays 0.
  m.totals[2] = 0x10;  // the player is an ally

  CEntity* bar[2] = {};
  svc::Hud().SecondaryBarPeds(&bar[0], &bar[1]);
  int32_t attackers = 0;
  for (int32_t slot = peds.PedPoolSize() - 1; slot >= 0; --slot) {
    CEntity* ped = peds.PedPoolAt(slot);
    if (!ped || ped == player) continue;
    PedMusicFacts f;
    if (!peds.MusicFacts(ped, &f) || f.dead || f.skipped) continue;
    // A faction out of range is counted in row 12, so its ped still shows up in the faction rows.
    const int32_t faction = f.faction >= 0 && f.faction < kMusicFactions ? f.faction : 12;
    // Each byte packs two 4-bit counters, the upper one picked by true. Byte 0 holds peds
    // targeting the player over attackers, byte 1 running attackers over cheering peds, byte 2
    // allies over attackers, and byte 3 close attackers in its lower half. Every increment here is
    // repeated in the totals, and the two must stay paired.
    uint8_t* bytes = m.faction[faction];
    const float threat = GetWeaponThreatWeight(f.weaponModel);
    const float health = Ratio(f.health, f.maxHealth);
    const bool ally = (bar[0] && ped == bar[0]) || (bar[1] && ped == bar[1]);
    bool attacker = false;
    const CEntity* measured = player;
    // The target must be non-null: an empty bar slot is null too, and a ped without a target would
    // otherwise match it and count as an attacker.
    if (f.inCombat && f.target) {
      if (f.target == player) {
        MusicNibbleIncrement(bytes[0], true);
        MusicNibbleIncrement(m.totals[0], true);
        attacker = true;
      } else if (f.target == bar[0] || f.target == bar[1]) {
        attacker = true;
        // An attacker of a bar ped is measured to that ped, so "close" means close to the victim
        // and not to the player.
        measured = f.target;
      }
    }
    // Only an attacker's and a sneaking ped's distance is read.
    const float distance = attacker || f.stealth ? Distance2D(ped, measured) : 0.0f;
    if (attacker) {
      ++attackers;
      MusicNibbleIncrement(bytes[0], false);
      MusicNibbleIncrement(bytes[2], false);
      MusicNibbleIncrement(m.totals[0], false);
      MusicNibbleIncrement(m.totals[2], false);
      if (distance < 10.0f) {
        MusicNibbleIncrement(bytes[3], false);
        MusicNibbleIncrement(m.totals[3], false);
      }
      // These four are plain sums until the division after the loop. Attackers at 4 and 12 units
      // add up to 16, which becomes an average of 8, with one of them counted as close.
      m.attackerDistance += distance;
      m.attackerHealth += health;
      m.attackerStats += StatsWeight(f.statsKind);
      m.attackerThreat += threat;
      if (f.combatRun) {
        MusicNibbleIncrement(bytes[1], true);
        MusicNibbleIncrement(m.totals[1], true);
      }
    }
    if (f.stealth) {
      ++m.stealth[0];
      // The rings are nested, not exclusive: a sneaking ped 7 units away adds to slots 2 and 3 but
      // not to slot 1, besides the overall count in slot 0.
      for (int i = 0; i < 3; ++i)
        if (distance < (i == 0 ? 5.0f : i == 1 ? 10.0f : 20.0f)) ++m.stealth[i + 1];
    }
    // A bar ped that attacks the player or the other bar ped is counted as an attacker only, so
    // its health and weapon stay out of the ally figures.
    if (ally && !attacker) {
      m.minAllyHealth = std::min(m.minAllyHealth, health);
      m.allyThreat += threat;
      MusicNibbleIncrement(bytes[2], true);
      MusicNibbleIncrement(m.totals[2], true);
    }
    // The raw faction is tested again because cheering from an unknown faction is dropped here,
    // not put in row 12.
    if (f.cheering && f.faction >= 0 && f.faction < kMusicFactions) {
      MusicNibbleIncrement(bytes[1], false);
      MusicNibbleIncrement(m.totals[1], false);
    }
  }
  const int32_t now = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
  (MusicNibble(m.totals[3], false) > 0 ? m.lastClose : m.lastNotClose) = now;
  (MusicNibble(m.totals[2], false) > 0 ? m.lastAttack : m.lastNoAttack) = now;
  // With no attackers the division is skipped, which would otherwise turn the averages into NaN.
  if (attackers > 0) {
    // The divisor is the count itself: a 4-bit total wraps at 16.
    const float n = static_cast<float>(attackers);
    m.attackerDistance /= n;
    m.attackerHealth /= n;
    m.attackerStats /= n;
    m.attackerThreat /= n;
  }
  // The count includes the player, whose weapon weight was put in first. A player at 1.0 with one
  // bar ped at 0.5 averages 0.75. With two bar slots it can't exceed 3, so this nibble is a usable
  // divisor.
  const int32_t allies = MusicNibble(m.totals[2], true);
  if (allies > 0) m.allyThreat /= static_cast<float>(allies);
}
