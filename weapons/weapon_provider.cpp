/*
 * Serves the rest of the game as the entry point to weapons, forwarding calls to the crosshair,
 * projectile, targeting, accessory and inventory code with null checks, defaults and conversions
 * added. Calls about a ped look up its targeting system, container, inventory or held weapon and
 * give a neutral result when there is none. The frame step clears what an old area left behind
 * before it moves blasts and projectiles. The threat searches scan the projectile slots directly.
 * ReleasePedWeapons lets go of one ped's weapon state, ResetWeaponState does so for the whole
 * game, and HashWeaponState folds much of the same state into one number.
 */
#include "weapons/weapon_provider.h"

#include <algorithm>

#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/controller/weapon_state_tracks.h"
#include "acttree/nodes/butes_sets.h"
#include "camera/camera_world.h"
#include "acttree/conditions/combat_condition_hooks.h"
#include "acttree/nodes/butes_tree.h"
#include "acttree/conditions/prop_condition_hooks.h"
#include "world/region/ipl_file.h"
#include "weapons/crosshair_system.h"
#include "weapons/held_props.h"
#include "gameplay/weapon_inventory.h"
#include "weapons/ped_inventories.h"
#include "weapons/projectile.h"
#include "weapons/projectile_blasts.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "weapons/targeting_system.h"
#include "weapons/weapon_accessory_container.h"
#include "weapons/weapon_accessory_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_effects.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/region/area_transitions.h"

namespace {
// These two are squared so that no square root is needed: a speed of 0.02 a step, and a distance
// of about 31.6 units.
constexpr float kMovingSpeedSqr = 0.0004f;
constexpr float kApproachSearchSqr = 1000.0f;
constexpr float kApproachReach = 3.0f;
}  // namespace

// Finds the nearest moving projectile in the ped's view whose level path passes within three units
// of it. Each candidate must pass every test in the loop, and a nearer one replaces the last in
// out, which may be null.
bool DetectApproachingProjectile(CPed* ped, ProjectileApproach* out) {
  if (!ped || ped->GetPedFlag(kPedFlagIgnoresAttacks)) return false;
  const CVector at = ped->GetPosition();
  float best = kApproachSearchSqr;
  bool found = false;
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i) {
    const CProjectileSlot* s = CProjectileSlots::GetInfo(i);
    auto* p = static_cast<CProjectile*>(CProjectileSlots::GetProjectile(i));
    // A ped is not warned of its own projectiles.
    if (!s || !s->active || !p || s->owner == static_cast<CEntity*>(ped)) continue;
    // A slot without butes counts as detectable here, while DetectGrenade skips it.
    if (s->butes && !s->butes->Flag(projectile_fields::kThreatDetectable)) continue;
    const CVector v = p->moveSpeed;
    if (v.MagnitudeSqr() < kMovingSpeedSqr) continue;
    if (!svc::AI().InVisionCone(ped, p)) continue;
    const CVector from = p->GetPosition();
    const CVector toPed = at - from;
    const float h = toPed.MagnitudeSqr();
    // The best distance shrinks with each find, so a farther projectile drops out here. On an
    // exact tie the later slot wins.
    if (h > best) continue;
    // A dot product of zero or less means the projectile is moving sideways to the ped or away
    // from it.
    if (DotProduct(toPed, v) <= 0.0f) continue;
    CVector dir(v.x, v.y, 0.0f);
    const float flat = dir.Magnitude();
    // A projectile moving straight up or down has no level direction, and the division below would
    // be by zero.
    if (flat <= 0.0f) continue;
    dir = dir * (1.0f / flat);
    // The point on the level path nearest the ped. With the ped at the origin and a projectile at
    // (10, 2, 0) moving along -x, the dot product is 10 and the point is (0, 2, 0). That is 4
    // squared units away, under the limit of 9; starting at y = 4 it would be 16 and be passed
    // over.
    const CVector closest = from + dir * DotProduct(toPed, dir);
    // Height is left out of the miss distance, because the path was flattened and closest keeps
    // the projectile's own z.
    const float dx = closest.x - at.x, dy = closest.y - at.y;
    if (dx * dx + dy * dy > kApproachReach * kApproachReach) continue;
    best = h;
    found = true;
    if (out) *out = {p, from, dir, closest};
  }
  return found;
}

namespace {
// Drops the fraction and keeps the low eight bits, so 254.9 gives 254 and 300 gives 44. The step
// through int32_t matters, as converting an out-of-range float straight to a byte is undefined.
uint8_t Channel(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v) & 0xFF); }

// The area the weapons step last saw; -1 before the first step.
int32_t g_lastArea = -1;

// Blasts and loose projectiles belong to the area left behind: the first
// weapons step in a new area clears them.
void ClearOnAreaChange() {
  const int32_t area = GetCurrentArea();
  if (area == g_lastArea) return;
  // The first step only records the area, so projectiles made before it are kept.
  if (g_lastArea != -1) {
    CProjectileBlasts::Clear();
    CProjectileSlots::RemoveForAreaChange();
  }
  g_lastArea = area;
}
}  // namespace

void WeaponProvider::LoadCrosshairTextures() { CrosshairSystem::Initialise(); }

void WeaponProvider::ReleaseCrosshairTextures() { CrosshairSystem::Shutdown(); }

void WeaponProvider::DrawReticleQuads() { CrosshairSystem::Draw(); }

void WeaponProvider::DrawReticle() { CrosshairSystem::DrawReticle(); }

void WeaponProvider::SetReticle(bool enabled, int32_t type, const char* socket) {
  // A null socket is passed as a key with all bits set instead of being hashed.
  CrosshairSystem::SetReticle(enabled, type,
                              socket ? ComputeNameHash(socket) : static_cast<HashID>(-1));
}

void WeaponProvider::HideCrosshair() { CrosshairSystem::Hide(); }

void WeaponProvider::ShowCrosshair(const CameraCrosshair& c) {
  CrosshairSystem::SetStyle(c.image);
  if (c.atPoint) {
    // The lock-on crosshair takes the record's on-target colour.
    uint8_t rgba[4] = {255, 255, 255, 255};
    // Without a record the colour stays opaque white. The record keeps each part as a 32-bit
    // integer, hence the stride of four bytes.
    if (c.record)
      for (uint32_t i = 0; i < 4; ++i)
        rgba[i] =
            static_cast<uint8_t>(c.record->I32(crosshair_butes::kOnTargetColour + 4 * i) & 0xFF);
    CrosshairSystem::ShowAt(c.point.x, c.point.y, c.point.z, c.size, rgba[0], rgba[1], rgba[2],
                            rgba[3]);
    return;
  }
  // Away from a world point, values holds the size first and then red, green, blue and alpha.
  CrosshairSystem::Show(c.values[0], Channel(c.values[1]), Channel(c.values[2]),
                        Channel(c.values[3]), Channel(c.values[4]));
}

void WeaponProvider::InitialiseWeapons() { WeaponSystem::Initialise(); }

void WeaponProvider::ShutdownWeapons() {
  WeaponSystem::Shutdown();
  // WeaponSystem::Shutdown has an empty body, so live projectiles have to be removed here.
  CProjectileSlots::RemoveAll();
  ReleaseTargetingSystems(true);
}

void WeaponProvider::UpdateWeaponsAndProjectiles() {
  // Goes first so that nothing from the old area gets a step in the new one.
  ClearOnAreaChange();
  // Each ped steps its own system in its control step; a system whose ped
  // went without asking (no weapons then) is let go here.
  ReleaseTargetingSystems(false);
  WeaponSystem::Update();
}

void WeaponProvider::RenderFirstPersonWeapon() { RenderFirstPersonRegistry::RenderAll(); }
// The registry borrows the callback, which has to be removed before it is destroyed. The index
// returned can shift when an earlier callback is removed.
int32_t WeaponProvider::AddFirstPersonRenderCallback(FirstPersonRenderCallback* callback) {
  return RenderFirstPersonRegistry::Add(callback);
}
void WeaponProvider::RemoveFirstPersonRenderCallback(FirstPersonRenderCallback* callback) {
  RenderFirstPersonRegistry::Remove(callback);
}
void WeaponProvider::ShowReticle(int32_t style, float size, uint8_t r, uint8_t g, uint8_t b,
                                 uint8_t a) {
  CrosshairSystem::SetStyle(style);
  CrosshairSystem::Show(size, r, g, b, a);
}
void WeaponProvider::HideReticle() { CrosshairSystem::Hide(); }

void WeaponProvider::LoadAccessoryPedPairs(const char* path) {
  WeaponAccessoryManager::LoadWeaponAccessoryFile(path);
}

void WeaponProvider::MatchLookupToIndex() { WeaponAccessoryManager::MatchLookupToIndex(); }

void WeaponProvider::AttachAccessoriesToPed(CEntity* ped) {
  WeaponAccessoryManager::AttachAccessoriesToPed(ped);
}

// Only looks for a container, so drawing a ped that carries nothing claims no entry. The held
// weapon is not drawn by this call, since RenderAll leaves out the default prop.
void WeaponProvider::RenderWeaponAccessories(CEntity* ped) {
  if (WeaponAccessoryContainer* c = FindAccessoryContainerOf(ped)) c->RenderAll();
}

// The amount serves as the chance for each carried prop to drop: zero or less does nothing and
// anything above 1 counts as 1. The held weapon itself is not touched.
void WeaponProvider::DamageHeldWeapon(CPed* ped, float amount) {
  if (!ped) return;
  if (WeaponAccessoryContainer* c = FindAccessoryContainerOf(ped->AsEntity()))
    c->ScatterProps(amount);
}

uint8_t PlayerWeaponAlpha(uint8_t pedAlpha) {
  const int32_t a = pedAlpha;
  // Takes a quarter of the missing alpha off once more. At 255 nothing is missing and the result
  // is 255; at 128 it is 128 - 31 = 97; at 40 it would be 40 - 53, which is held at 0.
  return static_cast<uint8_t>(std::max(0, a - (255 - a) / 4));
}

void WeaponProvider::PreRenderPedWeapons(CEntity* ped) {
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  WeaponAccessoryContainer* c = FindAccessoryContainerOf(ped);
  // The player's weapon fades a little ahead of the player, and is whole again with it.
  if (held && ped->IsPed() && static_cast<CPed*>(ped)->IsPlayer())
    held->SetAlpha(PlayerWeaponAlpha(static_cast<CPed*>(ped)->alpha));
  // A container showing the weapon entity as its default prop pre-renders it itself.
  if (held && (!c || c->defaultProp != held)) held->PreRender();
  // PreRenderAll includes the default prop, unlike RenderAll, so without the test above the held
  // weapon could be pre-rendered twice in one call.
  if (c) c->PreRenderAll();
}

// Applies the alpha as given to the held weapon and the carried props. For the player,
// PreRenderPedWeapons later replaces the held weapon's value with one worked out from the ped's
// own alpha.
void WeaponProvider::SetPedAttachmentsAlpha(CEntity* ped, uint8_t alpha) {
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  if (held && held->modelIndex != -1) held->SetAlpha(alpha);
  if (WeaponAccessoryContainer* c = FindAccessoryContainerOf(ped))
    for (CWeapon* w : c->slots)
      if (w && w != c->defaultProp) w->SetAlpha(alpha);
}

void WeaponProvider::UpdateHeldWeaponPose(CPed* ped) {
  CWeapon* held = ped ? HeldWeaponEntityOf(ped->AsEntity(), false) : nullptr;
  // A held weapon without a render object has no pose to update.
  if (held && held->rwObject) held->UpdateAnimPose();
}

// Called for its effect alone; the system it returns is not used.
void WeaponProvider::CreateTargetingSystem(CEntity* ped) { TargetingSystemOf(ped); }

void WeaponProvider::ReleasePedWeapons(CEntity* ped) {
  ReleaseTargetingSystemOf(ped);
  // The container goes before the held weapon, which it may show as its default prop, so no
  // container is left pointing at a released weapon.
  ReleaseAccessoryContainerOf(ped);
  ReleaseHeldWeaponOf(ped);
  // The entity may be something other than a ped, so the type is checked before the cast.
  if (ped && ped->IsPed()) ReleaseWeaponInventoryOf(static_cast<CPed*>(ped));
}

bool WeaponProvider::IsArmed(CPed* ped) { return ped && ped->IsArmed(); }

bool WeaponProvider::HasRangedWeapon(CPed* ped) { return PedHasRangedWeapon(ped); }

void WeaponProvider::AddWeapon(CPed* ped, int32_t weapon, int32_t count) {
  if (weapon < 0 || count <= 0) return;
  if (CWeaponInventory* inventory = WeaponInventoryOf(ped, true))
    inventory->AddCount(weapon, count, false, false);
}

// Reads the same link that LinkedModel follows in the streaming code, so RequestWeaponModels on a
// weapon in the weapon range also asks for its ammunition model. Every negative index is returned
// as -1.
int32_t WeaponProvider::AmmoModel(int32_t weapon) {
  ObjectButes* set = weapon >= 0 ? CModelInfo::GetObjectButes(weapon) : nullptr;
  if (!set) return -1;
  set->Resolve();
  return set->WeaponModelIndex() >= 0 ? set->WeaponModelIndex() : -1;
}

bool WeaponProvider::HoldsWeapon(const CPed* ped, int32_t weapon) {
  const CWeaponInventory* inventory = WeaponInventoryOf(ped, false);
  return inventory && inventory->FindWeaponSlot(weapon) >= 0;
}

void WeaponProvider::SetAmmo(CPed* ped, int32_t weapon, int32_t amount, bool notify) {
  if (CWeaponInventory* inventory = WeaponInventoryOf(ped, false))
    inventory->SetAmmoCount(weapon, amount, notify);
}

// Unlike RemoveAmmo, this lets zero and negative amounts through to the inventory.
void WeaponProvider::AddAmmo(CPed* ped, int32_t weapon, int32_t amount, bool notify) {
  if (weapon < 0) return;
  if (CWeaponInventory* inventory = WeaponInventoryOf(ped, amount > 0))
    inventory->AddAmmo(weapon, amount, notify, false);
}

int32_t WeaponProvider::AmmoCount(const CPed* ped, int32_t weapon) {
  const CWeaponInventory* inventory = WeaponInventoryOf(ped, false);
  return inventory ? inventory->GetAmmoCount(weapon) : 0;
}

int32_t WeaponProvider::AmmoCount(CPed* ped, int32_t model) {
  // The cast selects the const overload; without it this method would call itself without end.
  return AmmoCount(static_cast<const CPed*>(ped), model);
}

// The return value says whether the inventory has a slot for the model, not whether the flag is
// set. An index outside the state bytes still returns true, with the flag given as false.
bool WeaponProvider::InventoryFlag(CPed* ped, int32_t model, int32_t index, bool* flag) {
  const CWeaponInventory* inventory = WeaponInventoryOf(ped, false);
  const CWeaponSlot* s =
      inventory ? inventory->GetSlotAt(inventory->FindWeaponSlot(model)) : nullptr;
  if (!s) return false;
  const bool in = index >= 0 && index < static_cast<int32_t>(sizeof s->state);
  if (flag) *flag = in && s->state[index] != 0;
  return true;
}

bool WeaponProvider::DetectProjectile(CPed* ped) {
  return DetectApproachingProjectile(ped, nullptr);
}

// The velocity comes from the projectile itself, because the approach only carries a level unit
// direction. The blast radius is not filled in, unlike in NearestProjectile and DetectGrenade.
bool WeaponProvider::FindIncomingProjectile(CPed* ped, ConditionProjectileFacts* found) {
  ProjectileApproach a;
  if (!DetectApproachingProjectile(ped, &a)) return false;
  if (found) {
    found->entity = a.projectile;
    found->position = a.position;
    found->velocity = static_cast<CProjectile*>(a.projectile)->moveSpeed;
  }
  return true;
}

int32_t WeaponProvider::FirstRangedWeapon(CPed* ped) { return PedFirstRangedWeapon(ped); }

bool WeaponProvider::WeaponModelRange(int32_t* first, int32_t* last) {
  const ModelIndexRange& r = CModelInfo::ms_weaponRange;
  // With no weapon range set, both outputs are left as they were.
  if (r.first < 0) return false;
  if (first) *first = r.first;
  if (last) *last = r.last;
  return true;
}

bool WeaponProvider::IsUncountedWeapon(int32_t modelIndex) {
  // The sign test keeps a model of -1 from matching even if one of the camera indices is itself
  // -1.
  return modelIndex >= 0 && (modelIndex == MI_WCamera || modelIndex == MI_WDigCam);
}

bool WeaponProvider::RequestWeaponModels(int32_t model, int32_t streamingFlags) {
  // The leading :: reaches the free function. Inside the class the plain name finds the methods
  // first, and the call would come back here.
  return ::RequestWeaponModels(model, streamingFlags);
}

bool WeaponProvider::RequestWeaponModels(int32_t model, uint8_t flags) {
  // The byte widens without a sign, so 0x80 arrives as 128 and not as a negative number.
  return ::RequestWeaponModels(model, flags);
}

void WeaponProvider::ProcessProjectiles() { CProjectileSlots::ProcessCollisions(); }

void WeaponProvider::RemoveAllProjectiles() { CProjectileSlots::RemoveAll(); }

void WeaponProvider::RemoveAllExplosions() { CProjectileBlasts::Clear(); }

void WeaponProvider::RemoveProjectilesInRange(const CVector& centre, float radius) {
  CProjectileSlots::RemoveInRange(centre, radius);
}

ProjectileInfo* WeaponProvider::ProjectileInfoOf(const CEntity* projectile) {
  return CProjectileSlots::CollisionInfo(CProjectileSlots::FindSlotOfEntity(projectile));
}

void WeaponProvider::ProjectileHit(CEntity* projectile, const CColContact& contact) {
  // A contact sounds only when the projectile moved at least 0.03 a step.
  auto* p = static_cast<CProjectile*>(projectile);
  // Both sides are squared: a speed of 0.02 gives 0.0004, below 0.0009, so the hit is silent but
  // still processed.
  const bool withSound = p && p->moveSpeed.MagnitudeSqr() >= 0.03f * 0.03f;
  // Counted before ProcessHit, so the counter already includes this contact when the hit is
  // handled.
  if (p) ++p->hitCounter;
  CProjectileSlots::ProcessHit(CProjectileSlots::FindSlotOfEntity(projectile), contact.entity,
                               &contact, withSound);
}

CEntity* WeaponProvider::CreatePlacedProjectile(const IplFileFormat::Projectile& r) {
  return CProjectileSlots::AddPlacedProjectile(
      r.modelIndex, CVector(r.x, r.y, r.z), CVector(r.rotation[0], r.rotation[1], r.rotation[2]));
}

// False means the entity holds no projectile slot, in which case nothing is removed.
bool WeaponProvider::RemovePlacedProjectile(CEntity* projectile) {
  const int32_t index = CProjectileSlots::FindSlotOfEntity(projectile);
  if (index < 0) return false;
  CProjectileSlots::RemoveProjectile(index, false);
  return true;
}

bool WeaponProvider::NearestProjectile(const CVector& at, float radius, float speedLimit,
                                       ConditionProjectileFacts* found) {
  const int32_t index =
      CProjectileSlots::FindProjectileNear(at, radius, speedLimit, -1, nullptr, false);
  auto* p = static_cast<CProjectile*>(CProjectileSlots::GetProjectile(index));
  if (!p) return false;
  if (found) {
    found->entity = p;
    found->position = p->GetPosition();
    found->velocity = p->moveSpeed;
    const CProjectileSlot* s = CProjectileSlots::GetInfo(index);
    // A projectile without butes is reported with a blast radius of 0.
    found->blastRadius = s && s->butes ? s->butes->F32(projectile_fields::kBlastRadius) : 0.0f;
  }
  return true;
}

// Finds the nearest detectable projectile with a blast radius. View, movement and ownership are
// not tested, so a grenade at rest, one behind the ped and one of its own all count.
bool WeaponProvider::DetectGrenade(CPed* ped, ConditionProjectileFacts* found) {
  if (!ped) return false;
  const CVector at = ped->GetPosition();
  int32_t best = -1;
  // Ten units, squared. The comparison is strict: grenades at 6 and 8 units give 36 and 64 and the
  // first wins, while one at exactly 10 is ignored.
  float bestD2 = 100.0f;
  float bestRadius = 0.0f;
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i) {
    const CProjectileSlot* s = CProjectileSlots::GetInfo(i);
    const CEntity* p = CProjectileSlots::GetProjectile(i);
    if (!s || !s->active || !p || !s->butes) continue;
    if (!s->butes->Flag(projectile_fields::kThreatDetectable)) continue;
    const float radius = s->butes->F32(projectile_fields::kBlastRadius);
    const float d2 = (p->GetPosition() - at).MagnitudeSqr();
    if (radius > 0.0f && d2 < bestD2) {
      best = i;
      bestD2 = d2;
      bestRadius = radius;
    }
  }
  if (best < 0) return false;
  if (found) {
    auto* p = static_cast<CProjectile*>(CProjectileSlots::GetProjectile(best));
    found->entity = p;
    found->position = p->GetPosition();
    found->velocity = p->moveSpeed;
    found->blastRadius = bestRadius;
  }
  return true;
}

bool WeaponProvider::ProjectileSlot(int32_t index, ConditionProjectileSlot* out) {
  const CProjectileSlot* s = CProjectileSlots::GetInfo(index);
  if (!s) return false;
  // A null out still tells the caller whether the index has a slot.
  if (out) {
    out->active = s->active;
    out->entity = CProjectileSlots::GetProjectile(index);
    out->owner = s->owner;
    out->state[0] = s->armed;
    out->state[1] = s->landed;
  }
  return true;
}

bool WeaponProvider::ProjectileSlotOf(CEntity* entity, int32_t* index) {
  const int32_t i = CProjectileSlots::FindSlotOfEntity(entity);
  if (i < 0) return false;
  if (index) *index = i;
  return true;
}

CEntity* WeaponProvider::NearestProjectileEntity(const CVector& at, float radius, float speedLimit,
                                                 int32_t model, CEntity* owner,
                                                 bool detonatableOnly) {
  return CProjectileSlots::GetProjectile(
      CProjectileSlots::FindProjectileNear(at, radius, speedLimit, model, owner, detonatableOnly));
}

void ResetWeaponState() {
  // Back to -1, so that the next game's first step records its area and does not treat it as a
  // change.
  g_lastArea = -1;
  CProjectileSlots::ResetState();
  CProjectileBlasts::ResetState();
  ReleaseTargetingSystems(true);
  TargetingSystem::SetLockButtonOverride(-1);
  CrosshairSystem::ResetState();
  RenderFirstPersonRegistry::Clear();
  // As in ReleasePedWeapons, the containers are emptied before the held weapons they may refer to.
  ReleaseAccessoryContainers();
  ReleaseHeldWeapons();
  ReleaseWeaponInventories();
  // The pairs are dropped as well, so the accessory file has to be loaded and matched again before
  // new peds get props.
  WeaponAccessoryManager::Clear();
}

uint64_t HashWeaponState(uint64_t h) {
  // Each part starts from the hash of the one before: slots, blasts, targeting, crosshair, then
  // containers. Two hashes can be compared only if both were built in this order.
  h = HashTargetingState(CProjectileBlasts::HashState(CProjectileSlots::HashState(h)));
  return HashAccessoryContainers(CrosshairSystem::HashState(h));
}

// True means the ped has a targeting system; the target it stores may still be null.
bool WeaponProvider::SystemTarget(const CPed* ped, CEntity** target) {
  // This cast changes no address, so it relies on the CEntity part lying at the very start of a
  // CPed.
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  if (!t) return false;
  if (target) *target = t->GetTarget();
  return true;
}

void WeaponProvider::SelectTossTarget(CPed* ped, bool clear) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  if (!t) return;
  if (clear)
    t->ClearTossTarget();
  else
    t->SelectTossTarget();
}

bool WeaponProvider::IsTargetable(CPed* ped, CEntity* target) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  return t && t->IsTargetable(target);
}

void WeaponProvider::LockOn(CPed* ped, CEntity* target) {
  if (TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped)))
    t->SetTarget(target);
}

void WeaponProvider::Unlock(CPed* ped) {
  // Unlocking is simply locking on to no target.
  if (TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped)))
    t->SetTarget(nullptr);
}

void WeaponProvider::ClearTargetOverride(CPed* ped) {
  // Has the same effect as SetTargetOverride with false.
  if (TargetingSystem* t = TargetingSystemOf(ped)) t->SetForceFresh(false);
}

void WeaponProvider::SetTargetAimDirection(CPed* ped, const CVector& d, bool flag) {
  if (TargetingSystem* t = TargetingSystemOf(ped)) t->SetAimDirection(d.x, d.y, d.z, flag);
}

void WeaponProvider::SetTargetRangeOverride(CPed* ped, float range) {
  if (TargetingSystem* t = TargetingSystemOf(ped)) t->SetRangeOverride(range);
}

void WeaponProvider::SetTargetOverride(CPed* ped, bool on) {
  if (TargetingSystem* t = TargetingSystemOf(ped)) t->SetForceFresh(on);
}

void WeaponProvider::ReleaseWeaponModelsForScript(int32_t model) {
  ::ReleaseWeaponModelsForScript(model);
}
// As with RequestWeaponModels, the :: is needed to reach the free function and not this method.
void WeaponProvider::SetWeaponModelsDeletable(int32_t model) { ::SetWeaponModelsDeletable(model); }

CEntity* WeaponProvider::BestTarget(const CPed* ped) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  return t ? t->GetBestTarget() : nullptr;
}

CEntity* WeaponProvider::TargetCandidate(const CPed* ped) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  return t ? t->GetCachedBestTarget() : nullptr;
}

// The range is stored in one byte, so the result is a whole number from 0 to 255. It is 0 with no
// ped, no model info or no butes.
float WeaponProvider::WeaponRange(CPed* ped) {
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->heldWeapon) : nullptr;
  const ObjectButes* butes = info ? info->objectButes : nullptr;
  return butes ? static_cast<float>(butes->Image().Get<uint8_t>(WeaponButes::kRange)) : 0.0f;
}

bool WeaponProvider::UsableFromVehicle(const CPed* player) {
  const CBaseModelInfo* info = player ? CModelInfo::GetModelInfo(player->heldWeapon) : nullptr;
  const ObjectButes* butes = info ? info->objectButes : nullptr;
  return butes && butes->Image().Get<uint8_t>(WeaponButes::kUsableOnBike) != 0;
}

bool WeaponProvider::IsPlayersLockedTarget(const CPed* ped) {
  // The question is put to the player's targeting system, not to that of the ped passed in.
  TargetingSystem* t = TargetingSystemOf(CWorld::FindPlayerPed());
  // The test on ped matters: with nothing locked the target is null, and a null ped would
  // otherwise compare equal to it.
  return t && ped && t->GetTarget() == reinterpret_cast<const CEntity*>(ped);
}

// Null covers both a missing system and a system without a target; SystemTarget tells the two
// apart.
CEntity* WeaponProvider::CameraTarget(const CEntity* ped) {
  TargetingSystem* t = TargetingSystemOf(ped);
  return t ? t->GetTarget() : nullptr;
}

CEntity* WeaponProvider::BestCameraTarget(const CEntity* ped) {
  TargetingSystem* t = TargetingSystemOf(ped);
  return t ? t->GetBestTarget() : nullptr;
}

bool WeaponProvider::TargetAimPoint(const CEntity* ped, CVector& at, float& lockFraction) {
  TargetingSystem* t = TargetingSystemOf(ped);
  CEntity* target = t ? t->GetTarget() : nullptr;
  // Without a target neither output is written, so callers must check the result before using
  // them.
  if (!target) return false;
  at = t->GetTargetAimPoint(target, false);
  lockFraction = t->GetLockFraction();
  return true;
}

bool WeaponProvider::HeldWeapon(CPed* ped, HeldWeaponFacts* out) {
  if (!ped || !out || ped->heldWeapon == -1) return false;
  *out = HeldWeaponFacts{};
  // These facts follow from the model number alone and stand when no matching weapon entity is
  // found.
  out->model = ped->heldWeapon;
  out->ammoModel = AmmoModel(ped->heldWeapon);
  // A prop in hand: its entity knows its own charge, ammunition and socket.
  if (const CWeapon* w = HeldWeaponEntityOf(ped, false); w && w->modelIndex == ped->heldWeapon) {
    out->charge = w->charge;
    // Replaces the ammunition model looked up from the butes above with the one the entity
    // carries.
    out->ammoModel = w->ammoModel;
    out->holderSocket = w->holderSocket;
    // A negative time would become a huge unsigned number, so anything not above zero is given as
    // 0.
    out->lifeStartTime = w->timeStamp > 0 ? static_cast<uint32_t>(w->timeStamp) : 0;
    // -1 until the weapon-info track sets them.
    if (w->weaponInfo[0] >= 0.0f) out->maxAimDistance = w->weaponInfo[0];
    // While the entity's value is negative, the default from HeldWeaponFacts stays in place.
    if (w->weaponInfo[1] >= 0.0f) out->minAimDistance = w->weaponInfo[1];
    out->flag0 = static_cast<int32_t>(w->trackState[0]);
  }
  return true;
}

void WeaponProvider::RemoveAmmo(CPed* ped, int32_t model, int32_t count) {
  if (model < 0 || count <= 0) return;
  if (CWeaponInventory* inventory = WeaponInventoryOf(ped, false))
    inventory->RemoveAmmo(model, count);
}

// Returns false for a negative model or when no projectile was made. The held weapon gives up its
// hand-over effect only if the launch asks for it.
bool WeaponProvider::FireProjectile(CPed* ped, const ProjectileLaunch& p) {
  if (p.model < 0) return false;
  CEntity* owner = ped;
  CProjectile* made = CProjectileSlots::AddProjectile(
      owner, p.model, p.position, p.velocity, p.butes, p.power, p.charge, p.heldMs, p.lifetimeMs,
      p.frisbeeAngles, p.rotation, p.target, p.flag,
      p.carryFireEffect ? HandOverEffect(HeldWeaponEntityOf(ped, false)) : nullptr);
  if (!made) return false;
  if (p.startTrail) {
    // The trail is run by the slot and not by the projectile, so the new entity's slot has to be
    // found first.
    const int32_t slot = CProjectileSlots::FindSlotOfEntity(made);
    if (CProjectileSlot* info = slot >= 0 ? CProjectileSlots::GetInfo(slot) : nullptr)
      info->UpdateTrail(made, 1.0f);
  }
  return true;
}

// The block's ten values in order; the tenth has no targeting field.
void WeaponProvider::SetTargetingParameters(CPed* ped, const TargetingParameters& p) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  if (!t) return;
  // Starts from the defaults, so a field not assigned below keeps its own default and not the
  // value of the previous weapon.
  TargetWeaponInfo info;
  info.coneHalfAngle = p.values[0];
  info.coneYawRatio = p.values[1];
  info.aimConeHalfAngle = p.values[2];
  info.distanceWeight = p.values[3];
  info.yawWeight = p.values[4];
  info.range = p.values[5];
  info.nearConeHalfAngle = p.values[6];
  info.nearConeYawRatio = p.values[7];
  info.nearRange = p.values[8];
  info.mayTargetDowned = p.flag != 0;
  t->SetWeaponInfo(info);
}

int32_t WeaponProvider::TargetingMode(const CPed* ped) {
  const TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  // Without a targeting system the result is 0, the same number as the lock state with that value.
  return t ? static_cast<int32_t>(t->GetLockState()) : 0;
}

bool WeaponProvider::LockButtonHeld(const CPed* ped) {
  const TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  return t && t->LockButton();
}

// The held weapon's effect marked for hand-over leaves it to travel with a projectile.
void* HandOverEffect(CWeapon* w) {
  WeaponEffectSlot* s = w ? w->TakeHandOverEffect() : nullptr;
  if (!s) return nullptr;
  void* effect = s->effect;
  // Emptying the slot means that a later Kill on it cannot end the effect, which now goes with the
  // projectile. The pointer is copied out first because this line erases it.
  s->effect = nullptr;
  s->effectId = 255;
  return effect;
}

float WeaponProvider::LockProgress(const CPed* ped) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  return t ? t->GetLockFraction() : 0.0f;
}

// The target is the caller's choice and need not be the one locked on, unlike in TargetAimPoint.
bool WeaponProvider::TargetAimPointOf(CPed* ped, CEntity* target, bool body, CVector* at) {
  TargetingSystem* t = TargetingSystemOf(reinterpret_cast<const CEntity*>(ped));
  if (!t || !target || !at) return false;
  *at = t->GetTargetAimPoint(target, body);
  return true;
}

// The writing counterpart of InventoryFlag. A weapon the ped does not have, or an index outside
// the state bytes, is ignored without notice.
void WeaponProvider::SetInventorySlotFlag(CPed* ped, int32_t model, int32_t index, uint8_t value) {
  CWeaponInventory* inventory = WeaponInventoryOf(ped, false);
  CWeaponSlot* s = inventory ? inventory->GetSlotAt(inventory->FindWeaponSlot(model)) : nullptr;
  // The slot's one byte flag (index -1) is not among the state bytes kept here.
  if (!s || index < 0 || index >= static_cast<int32_t>(sizeof s->state)) return;
  s->state[index] = value;
}

void WeaponProvider::TakeProjectileOwnership(CEntity* projectile, CPed* ped) {
  const int32_t i = CProjectileSlots::FindSlotOfEntity(projectile);
  CProjectileSlot* slot = i >= 0 ? CProjectileSlots::GetInfo(i) : nullptr;
  // Finding a slot proves that the entity is a projectile, which the cast below depends on.
  if (!slot) return;
  static_cast<CProjectile*>(projectile)->hitCounter = 0;
  // The owner is set through a safe reference because the ped can go before its projectile does.
  // From here on DetectApproachingProjectile no longer warns this ped of it.
  SetEntitySafeReference(&slot->owner, ped);
}

// Does the same as RemovePlacedProjectile but does not report whether there was anything to
// remove.
void WeaponProvider::RemoveProjectileEntity(CEntity* projectile) {
  const int32_t i = CProjectileSlots::FindSlotOfEntity(projectile);
  if (i >= 0) CProjectileSlots::RemoveProjectile(i, false);
}

CEntity* WeaponProvider::ProjectileOwnerOf(CEntity* projectile) {
  const int32_t i = CProjectileSlots::FindSlotOfEntity(projectile);
  const CProjectileSlot* slot = i >= 0 ? CProjectileSlots::GetInfo(i) : nullptr;
  // Null can mean a projectile without an owner or an entity that holds no slot.
  return slot ? slot->owner : nullptr;
}
