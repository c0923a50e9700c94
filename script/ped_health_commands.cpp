/*
 * Carries out the script commands on a ped's health, hit record, meters, money, weapons and flags,
 * and on the HUD's secondary bar. A ped command resolves its ped from argument 0, counted from
 * zero, and then writes a field or calls the ped, a service or the HUD; with no ped it changes
 * nothing and pushes a fallback or no result. Health values must pass a finite check before they
 * are stored. The weapon commands go through shared helpers that keep the held model, the desired
 * weapon and the player's HUD selector in step.
 */
#include "script/ped_health_commands.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/butes_tree.h"
#include "gameplay/weapon_inventory.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_secondary_bar.h"
#include "hud/hud_weapons.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "weapons/ped_inventories.h"
#include "weapons/targeting_system.h"
#include "world/models/model_info.h"

namespace {
// Pushed by both health getters when no ped resolves, so a script can tell that case from a ped at
// 0.
constexpr float kUnresolvedHealth = -100.0f;
constexpr int32_t kMaxAmmoRemoved = 1000;
constexpr float kSwitchStep = 0.0001f;
// Health at or below this counts as used up, so a float remainder such as 0.0000005 still leads to
// death.
constexpr float kDeadHealth = 1e-6f;
constexpr float kDeathDamage = 100.0f;

// A ped may point to a separate set of controllers; when it does, that set is used in place of the
// one inside the ped.
PedActionControllers& Trees(CPed* ped) { return ped->trees ? *ped->trees : ped->actionTree; }

HUDSecondaryHealthBar* Bar() { return HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar); }
HUDWeapons* WeaponSelector() { return HUDManager::Get<HUDWeapons>(kHudWeapons); }

// Label `which` (1 or 2) from argument i when it is given, else cleared.
void SetLabel(HUDSecondaryHealthBar* bar, int which, lua_State* L, int i) {
  const char* name = i < LuaGetArgCount(L) && LuaIsString(L, i) ? LuaGetString(L, i) : nullptr;
  if (which == 1)
    bar->SetTitle1(name);
  else
    bar->SetTitle2(name);
}

// The large style from argument i when at least i + 1 arguments are given;
// otherwise both styles clear, and a plain bar never keeps the fight layout.
void SetOptions(HUDSecondaryHealthBar* bar, lua_State* L, int i) {
  bar->largeStyle = i < LuaGetArgCount(L) && LuaGetBool(L, i);
  if (!bar->largeStyle) bar->fightLayout = false;
}

// The ped's field, the service's desired weapon and, for the player, the HUD selector change
// together; -1 selects no weapon. Writing heldWeapon alone would leave the others naming the old
// one.
void SelectWeapon(CPed* ped, int32_t weapon) {
  ped->heldWeapon = weapon;
  svc::Peds().SetDesiredWeapon(ped, weapon);
  if (ped->IsPlayer())
    if (HUDWeapons* hud = WeaponSelector()) hud->SetSelectedWeapon(weapon);
}

// Takes at most 1000 in one call: 300 held leaves none, 1200 held leaves 200. Nothing is called
// when none is held.
void RemoveUpTo(CPed* ped, int32_t model) {
  const int32_t held = svc::Weapons().AmmoCount(static_cast<const CPed*>(ped), model);
  if (held > 0)
    svc::Weapons().RemoveAmmo(ped, model, held < kMaxAmmoRemoved ? held : kMaxAmmoRemoved);
}

// The weapon entity let go and a weapon override's tree put back.
void DropHeldWeapon(CPed* ped) {
  svc::Weapons().ResetHeldWeapon(ped);
  if (Trees(ped).contexts[0].RootOverridden) {
    // Stopped before the root goes back, so no node of the override's tree is still playing when
    // that tree is replaced.
    Trees(ped).controllers[0].Stop();
    svc::Peds().RestoreTreeRoot(ped);
  }
  ped->heldWeapon = -1;
  ped->desiredWeapon = -1;
  svc::Peds().SetDesiredWeapon(ped, -1);
}

// Sets the ammo to an exact amount and selects the weapon. Arguments are the ped, the weapon
// model, the ammo and whether to announce it. With 30 held and 10 asked for, 30 are removed and 10
// added.
void SetWeapon(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  if (!ped) return;
  const int32_t weapon = LuaGetInt(L, 1);
  const bool announce = LuaGetArgCount(L) >= 4 ? LuaGetBool(L, 3) : true;
  if (weapon == -1) {
    SelectWeapon(ped, -1);
    return;
  }
  // A negative model other than -1, or a model without object attributes, ends the command before
  // the inventory is touched.
  ObjectButes* butes = weapon >= 0 ? CModelInfo::GetObjectButes(weapon) : nullptr;
  if (!butes) return;
  butes->Resolve();
  // A weapon may draw its ammo from another model; a negative index means it counts as its own
  // ammo.
  int32_t ammoModel = butes->WeaponModelIndex();
  if (ammoModel < 0) ammoModel = weapon;
  // Only the low 16 bits count: 65546 becomes 10, and -1 becomes 65535.
  const int32_t ammo = static_cast<int32_t>(static_cast<uint16_t>(LuaGetInt(L, 2)));
  WeaponService& w = svc::Weapons();
  // With separate ammo the weapon itself must be carried too, so one is added if the ped has none.
  if (ammoModel != weapon && w.AmmoCount(static_cast<const CPed*>(ped), weapon) <= 0)
    w.AddAmmo(ped, weapon, 1, announce);
  const int32_t held = w.AmmoCount(static_cast<const CPed*>(ped), ammoModel);
  if (held > 0) w.RemoveAmmo(ped, ammoModel, held);
  // Ammo of another model goes in unannounced; only the weapon's own model is announced.
  if (ammo > 0) w.AddAmmo(ped, ammoModel, ammo, announce && ammoModel == weapon);
  SelectWeapon(ped, weapon);
}

// Flag argument i: the word it names, or -1 outside the table.
int32_t FlagIndex(lua_State* L, int i, int32_t count) {
  // A missing or non-number argument gives -1 and not 0, since 0 is a valid flag and would be
  // changed by mistake.
  if (i >= LuaGetArgCount(L) || !LuaIsNumber(L, i)) return -1;
  const int32_t n = LuaGetInt(L, i);
  return n >= 0 && n < count ? n : -1;
}
}  // namespace

// --- The secondary health bar ------------------------------------------------

int ScriptCmd_PedShowHealthBar(lua_State* L) {
  // Arguments: the ped, show or hide, first label, large style, second ped, second label. The
  // second ped and its label are optional.
  const int argc = LuaGetArgCount(L);
  CPed* ped = ScriptPedArg(L, 0);
  CPed* second = argc >= 5 ? ScriptPedArg(L, 4) : nullptr;
  // Hiding here only marks the peds and returns; the bar's own visibility and its peds stay as
  // they are, unlike in PedHideHealthBar.
  if (!LuaGetBool(L, 1)) {
    if (ped) ped->hideHealthBar = 1;
    if (second) second->hideHealthBar = 1;
    return 0;
  }
  if (ped) ped->hideHealthBar = 0;
  HUDSecondaryHealthBar* bar = Bar();
  if (!bar) return 0;
  bar->SetPeds(ped, second);
  bar->SetVisible(true);
  SetLabel(bar, 1, L, 2);
  SetOptions(bar, L, 3);
  SetLabel(bar, 2, L, 5);
  return 0;
}

// Clears the bar's peds as well as hiding it, so it keeps no pointer to either. The peds' own
// hideHealthBar marks are not changed.
int ScriptCmd_PedHideHealthBar(lua_State*) {
  if (HUDSecondaryHealthBar* bar = Bar()) {
    bar->SetPeds(nullptr, nullptr);
    bar->SetVisible(false);
  }
  return 0;
}

int ScriptCmd_PedShowHealthBarInFPmode(lua_State* L) {
  if (HUDSecondaryHealthBar* bar = Bar()) bar->showInFirstPerson = LuaGetBool(L, 0);
  return 0;
}

// Without an argument the bar turns quiet.
int ScriptCmd_PedSetHealthBarQuiet(lua_State* L) {
  if (HUDSecondaryHealthBar* bar = Bar()) bar->quiet = LuaGetBoolOrDefault(L, 0, true);
  return 0;
}

// Shows a number set by the script instead of a ped's health. Only the maximum is set here; the
// value keeps what SetGeneralHealthBar last stored, so a script should set both.
int ScriptCmd_ShowGeneralHealthBar(lua_State* L) {
  HUDSecondaryHealthBar* bar = Bar();
  if (!bar) return 0;
  bar->generalMax = static_cast<float>(LuaGetInt(L, 0));
  bar->generalActive = true;
  bar->SetVisible(true);
  SetLabel(bar, 1, L, 1);
  SetOptions(bar, L, 2);
  // Cleared because an earlier bar for two peds may have left its second label behind.
  bar->SetTitle2(nullptr);
  return 0;
}

int ScriptCmd_SetGeneralHealthBar(lua_State* L) {
  if (HUDSecondaryHealthBar* bar = Bar()) bar->generalValue = static_cast<float>(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_HideGeneralHealthBar(lua_State*) {
  if (HUDSecondaryHealthBar* bar = Bar()) {
    bar->generalActive = false;
    bar->SetVisible(false);
  }
  return 0;
}

// --- Health, damage and the hit record ------------------------------------

int ScriptCmd_PedGetMaxHealth(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushFloat(L, ped ? ped->facts.MaxHealth : kUnresolvedHealth);
  return 1;
}

// Changes the maximum alone: current health above a lowered maximum is not cut here.
int ScriptCmd_PedSetMaxHealth(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float v = 0.0f;
  if (ped && LuaGetFiniteFloat(L, 1, &v)) ped->facts.MaxHealth = v;
  return 0;
}

int ScriptCmd_PedGetHealth(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushFloat(L, ped ? ped->GetHealth() : kUnresolvedHealth);
  return 1;
}

int ScriptCmd_PedSetHealth(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float v = 0.0f;
  if (!ped || !LuaGetFiniteFloat(L, 1, &v)) return 0;
  ped->SetHealth(v);
  // The maximum rises with the health but never falls: with a maximum of 100, setting 150 makes
  // both 150, while setting 50 leaves it at 100.
  if (ped->facts.MaxHealth < v) ped->facts.MaxHealth = v;
  return 0;
}

int ScriptCmd_PedSetMinHealth(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float v = 0.0f;
  if (ped && LuaGetFiniteFloat(L, 1, &v)) ped->minHealth = v;
  return 0;
}

int ScriptCmd_PedSetPunishmentPoints(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetPunishmentPoints(LuaGetIntOrDefault(L, 1, 0));
  return 0;
}

// Answers true for -1, for an argument that is no number and for a ped that is gone, so a script
// waiting for a death also ends when the ped is removed.
int ScriptCmd_PedIsDead(lua_State* L) {
  const CPed* ped = LuaIsNumber(L, 0) && LuaGetInt(L, 0) != -1 ? ScriptPedArg(L, 0) : nullptr;
  LuaPushBool(L, ped ? ped->isDead != 0 : true);
  return 1;
}

// True when the last hit is no older than argument 2 in milliseconds: 500 accepts a hit time up to
// 0.5. A hit time of -1 means no hit. The window keeps only 16 bits, so 65536 counts as 0.
int ScriptCmd_PedIsHit(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  const float since = ped ? ped->actionTree.actionState.HitTime : -1.0f;
  const auto ms = static_cast<uint16_t>(static_cast<uint32_t>(LuaGetInt(L, 2)));
  LuaPushBool(L, since != -1.0f && since <= static_cast<float>(ms) / 1000.0f);
  return 1;
}

int ScriptCmd_PedGetWhoHitMeLast(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  CEntity* attacker = ped ? ped->actionTree.actionState.Attacker : nullptr;
  // The attacker can be an entity other than a ped; then no result is pushed and the script reads
  // nil.
  if (!attacker || !attacker->IsPed()) return 0;
  LuaPushInt(L, ScriptHandleOfPed(static_cast<const CPed*>(attacker)));
  return 1;
}

int ScriptCmd_PedGetVehicleWhoHitMeLast(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  CEntity* attacker = ped ? ped->actionTree.actionState.Attacker : nullptr;
  if (!attacker || !attacker->IsPed()) return 0;
  const auto* who = static_cast<const CPed*>(attacker);
  // Looks at where the attacker is now, not at the moment of the hit: one who has since got out
  // gives no result.
  if (!who->IsInVehicle()) return 0;
  LuaPushInt(L, svc::Vehicles().VehicleHandle(who->vehicle));
  return 1;
}

int ScriptCmd_PedSetHitRecordDamage(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float v = 0.0f;
  if (ped && LuaGetFiniteFloat(L, 1, &v)) ped->actionTree.actionState.damagePending = v;
  return 0;
}

int ScriptCmd_PedGetHitRecordDamage(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  LuaPushFloat(L, ped->actionTree.actionState.damagePending);
  return 1;
}

int ScriptCmd_PedApplyDamage(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float amount = 0.0f;
  if (!ped || !LuaGetFiniteFloat(L, 1, &amount)) return 0;
  // No attacker is passed, so the damage is credited to nobody.
  ped->TakeDamage(amount, nullptr);
  // Through the normal death path once nothing is left.
  if (ped->GetHealth() <= kDeadHealth) ped->ApplyDamage(kDeathDamage, nullptr);
  return 0;
}

int ScriptCmd_PedPlayHitReaction(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float amount = 0.0f;
  if (!ped || !LuaGetFiniteFloat(L, 1, &amount)) return 0;
  ped->TakeDamage(amount, nullptr);
  ped->ApplyDamage(amount, nullptr);
  return 0;
}

namespace {
int SetPedFlagCommand(lua_State* L, int32_t flag) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetPedFlag(flag, LuaGetBool(L, 1) ? 1 : 0);
  return 0;
}
}  // namespace

int ScriptCmd_PedSetInvulnerable(lua_State* L) {
  return SetPedFlagCommand(L, kPedFlagInvulnerable);
}
int ScriptCmd_PedSetInvulnerableToPlayer(lua_State* L) {
  return SetPedFlagCommand(L, kPedFlagImmuneToPlayer);
}
int ScriptCmd_PedSetCheering(lua_State* L) { return SetPedFlagCommand(L, kPedFlagCheering); }

int ScriptCmd_PedSetRemoveOwnedProj(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->removeOwnedProjectiles = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

// The stored flag means the opposite of the argument: true clears the ignore flag.
int ScriptCmd_PedMakeTargetable(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetFlag(kEfIgnoredByTargetSystem, !LuaGetBool(L, 1));
  return 0;
}

// --- The special meter, statistics and money -------------------------------

int ScriptCmd_PedSetSpecialRate(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float rate = 0.0f;
  if (ped && LuaGetFiniteFloat(L, 1, &rate)) ped->SetSpecialRate(rate);
  return 0;
}

// A negative count would leave the meter below empty, so it empties it.
int ScriptCmd_PedSetSpecial(lua_State* L) {
  const int32_t points = LuaGetInt(L, 1);
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetSpecialPoints(points > 0 ? points : 0);
  return 0;
}

int ScriptCmd_PedGetSpecial(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  LuaPushInt(L, static_cast<int32_t>(ped->facts.SpecialMeter));
  return 1;
}

int ScriptCmd_PedOverrideStat(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t index = LuaGetInt(L, 1);
  // The index is checked against the stat table first; one outside it is dropped.
  if (ped && index >= 0 && index < kPedStatCount) ped->SetStat(index, LuaGetInt(L, 2));
  return 0;
}

int ScriptCmd_PedSetMoney(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t amount = LuaGetInt(L, 1);
  // Negative amounts are refused, as -1 would turn into 4294967295 when made unsigned.
  if (ped && amount >= 0) ped->SetMoney(static_cast<uint32_t>(amount));
  return 0;
}

int ScriptCmd_PedGetMoney(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushInt(L, ped ? static_cast<int32_t>(ped->money) : 0);
  return 1;
}

// --- Weapons -----------------------------------------------------------------

int ScriptCmd_PedSetWeapon(lua_State* L) {
  SetWeapon(L);
  return 0;
}

int ScriptCmd_PedSetWeaponNow(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  if (!ped) return 0;
  // Set before SetWeapon runs, so the mark is already there when the new weapon is selected.
  ped->weaponSwitchNow = 1;
  SetWeapon(L);
  ActionNode* select = FindActionNode("/Global/Weapons/SelectActions", nullptr);
  if (!select) return 0;
  // The node that suits the ped's current context is preferred, with the first playable one as the
  // fallback.
  ActionNode* node = select->SelectPlayable(&Trees(ped).contexts[0]);
  if (!node) node = FindFirstPlayable(select);
  if (!node) return 0;
  ActionController& primary = Trees(ped).controllers[0];
  primary.PlayNode(node);
  // A tiny step right after the node starts lets the switch begin within this call.
  primary.Update(kSwitchStep);
  return 0;
}

// Removes the ammo and deselects the weapon if held, but does not reset the held entity or a tree
// override; PedDestroyWeapon does both.
int ScriptCmd_PedClearWeapon(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t weapon = LuaGetInt(L, 1);
  RemoveUpTo(ped, weapon);
  if (ped->heldWeapon == weapon) SelectWeapon(ped, -1);
  return 0;
}

int ScriptCmd_PedDestroyWeapon(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  if (!ped) return 0;
  const int32_t weapon = LuaGetInt(L, 1);
  RemoveUpTo(ped, weapon);
  if (ped->heldWeapon != weapon) return 0;
  DropHeldWeapon(ped);
  if (!ped->IsPlayer()) return 0;
  if (HUDWeapons* hud = WeaponSelector())
    if (hud->selected == weapon) hud->Unequip();
  return 0;
}

int ScriptCmd_PedClearAllWeapons(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  if (!ped) return 0;
  // The held weapon is let go while the inventory still lists it; only then is the inventory
  // emptied.
  DropHeldWeapon(ped);
  if (CWeaponInventory* inventory = WeaponInventoryOf(ped, false)) inventory->RemoveAll();
  return 0;
}

// --- Flags -------------------------------------------------------------------

int ScriptCmd_PedSetFlag(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t index = FlagIndex(L, 1, kPedFlagCount);
  if (ped && index >= 0) CPed::ScriptSetFlag(ped, index, LuaGetBool(L, 2) ? 1 : 0);
  return 0;
}

// An index outside the 144-word table answers false.
int ScriptCmd_PedGetFlag(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t index = FlagIndex(L, 1, kPedFlagCount);
  LuaPushBool(L, index >= 0 && ped->GetPedFlag(index) != 0);
  return 1;
}

// An index outside the entity's flag words changes nothing.
int ScriptCmd_PedSetEntityFlag(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t index = FlagIndex(L, 1, kEntityFlagWords);
  if (ped && index >= 0) ped->SetFlag(index, LuaGetBool(L, 2));
  return 0;
}
