/*
 * Runs the life of an animated prop: it is built in a pool slot, driven each frame by an action
 * tree, damaged in stages, faded out and torn down. Creation places the prop. ProcessNearCamera
 * then waits for its tree to stream in, binds it through SetupActionTree and calls Update, which
 * picks and steps nodes. A hit passes through two steps: ApplyDamage only records it, while
 * ApplyDamageStage spends it against the current stage and calls Destroy once no stage animation
 * is left. Many model questions go first to a service and fall back to the model's own record when
 * that does not answer. The controller, tree reference, parts, hung children and safe references
 * are held per prop, and the destructor gives them up in a deliberate order.
 */
#include "world/entities/prop_anim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "acttree/nodes/action_context.h"
#include "app/core/const_name_hash.h"
#include "app/core/frame_timer.h"
#include "app/core/memory_heap.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "render/objects/render_states.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/door.h"
#include "world/entities/pools.h"
#include "world/entities/rail.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/entities/object.h"
#include "world/entities/object_data.h"
#include "world/entities/rides.h"
#include "world/models/base_model_info.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"
#include "world/trigger_record.h"

// Props are built directly in pool slots, so a class that outgrew its slot would overwrite the
// next prop.
static_assert(sizeof(CPropAnim) <= PoolSlotStride(PoolId::PropAnim));

namespace {

// ApplyDamageStage drops a hit unless more than this time has passed since the last one it
// counted.
constexpr float kSameHitWindowSeconds = 0.1f;
// CanUse stops honouring a claim on the prop once its timer passes this; exactly 20 seconds still
// counts as held.
constexpr float kUsageHoldSeconds = 20.0f;

// The model's prop-anim record; null for any other kind of model.
const CPAnimModelInfo* PAnimInfo(int32_t model) {
  const CBaseModelInfo* mi = CModelInfo::GetModelInfo(model);
  // The kind check is what makes the downcast valid, so callers need only test for null.
  return mi && mi->kind == kModelInfoPAnim ? static_cast<const CPAnimModelInfo*>(mi) : nullptr;
}

// Model facts: the prop Butes when they answer, else the prop-anim record.
bool ModelIsProxy(int32_t model) {
  // The return value says whether the service answered, and the out parameter holds the answer. An
  // answered "false" is therefore final and does not fall through to the record.
  if (bool proxy = false; svc::ActionTrees().PropModelIsProxy(model, proxy)) return proxy;
  const CPAnimModelInfo* info = PAnimInfo(model);
  return info && info->IsProxy();
}
bool ModelIsDoor(int32_t model) {
  if (bool door = false; svc::ActionTrees().PropModelIsDoor(model, door)) return door;
  const CPAnimModelInfo* info = PAnimInfo(model);
  return info && info->IsDoor();
}
bool ModelIsDamageable(int32_t model) {
  if (bool damageable = false; svc::ActionTrees().PropModelDamageable(model, damageable))
    return damageable;
  const CPAnimModelInfo* info = PAnimInfo(model);
  return info && info->IsDamageable();
}
void SpawnPickup(CPropAnim* prop) {
  if (svc::Gameplay().SpawnPropDamagePickup(prop)) return;
  if (const CPAnimModelInfo* info = PAnimInfo(prop->modelIndex)) {
    info->SpawnDamagePickup(prop);
  }
}
int32_t SpawnStageEffects(CPropAnim* prop, int32_t kind, const CVector& at) {
  // Only the service path reports a result. The record path returns 0 even after it has spawned
  // effects, so 0 does not mean that nothing appeared.
  if (int32_t result = 0; svc::Effects().SpawnPropStageEffects(prop, kind, at, result))
    return result;
  if (const CPAnimModelInfo* info = PAnimInfo(prop->modelIndex))
    info->SpawnPropEffects(prop, static_cast<uint8_t>(kind), at);
  return 0;
}

// A model variable that is still negative matches nothing: without the first test, model -1 would
// equal a variable left at -1.
bool IsModelVar(int32_t model, int32_t mi) { return mi >= 0 && model == mi; }

// The statistic the player's break of a prop counts, as for objects.
int32_t PropBreakStat(int32_t model) {
  // The first match wins, so a model that is both plant and glass counts as a plant. A result of 0
  // means no statistic, and Destroy then counts nothing.
  if (IsPlantModel(model)) return kStatPlantsBroken;
  if (IsGlassModel(model)) return kStatGlassBroken;
  if (IsModelVar(model, MI_GarbCanA)) return kStatBinsBroken;
  if (IsModelVar(model, MI_DPE_CrateBrk) || IsModelVar(model, MI_DPE_Lcrate) ||
      IsModelVar(model, MI_DPI_CrateBrk) || IsModelVar(model, MI_DPI_Lcrate))
    return kStatCratesBroken;
  return 0;
}

// Action trees: the action-tree store when it answers, else the streaming
// item of the tree and its reference count in the streamed-tree table.
int32_t TreeItem(int32_t tree) { return kStreamFirstActionTree + tree; }
// Guards both the streaming item number and the index into the reference table; a prop without a
// tree has a negative index and is turned away here.
bool ValidTree(int32_t tree) { return tree >= 0 && tree < kStreamActionTreeCount; }
bool TreeLoaded(int32_t tree) {
  if (bool loaded = false; svc::ActionTrees().PropTreeLoaded(tree, loaded)) return loaded;
  return ValidTree(tree) && CStreaming::HasModelLoaded(TreeItem(tree));
}
// True from the request until loading ends, which lets ProcessNearCamera avoid asking again every
// frame.
bool TreeRequested(int32_t tree) {
  if (bool requested = false; svc::ActionTrees().PropTreeRequested(tree, requested))
    return requested;
  const CStreamingInfo* info = ValidTree(tree) ? CStreaming::GetInfo(TreeItem(tree)) : nullptr;
  return info &&
         (info->loadState == STREAMSTATE_REQUESTED || info->loadState == STREAMSTATE_READING);
}
void RequestTree(int32_t tree) {
  if (svc::ActionTrees().RequestPropTree(tree)) return;
  if (ValidTree(tree)) CStreaming::RequestModel(TreeItem(tree), 31);
}
ActionNode* LoadedTreeBank(int32_t tree) {
  if (ActionNode* bank = nullptr; svc::ActionTrees().PropTreeBank(tree, bank)) return bank;
  return ValidTree(tree) ? static_cast<ActionNode*>(CStreaming::GetActionTreeBank(tree)) : nullptr;
}
void AddTreeReference(int32_t tree) {
  if (svc::ActionTrees().AddPropTreeReference(tree)) return;
  if (ValidTree(tree)) ActTreeRefPoolSetUses(tree, ActTreeRefPoolUses(tree) + 1);
}
// True when the dropped reference was the last.
bool ReleaseTreeReference(int32_t tree) {
  if (bool last = false; svc::ActionTrees().ReleasePropTreeReference(tree, last)) return last;
  if (!ValidTree(tree)) return false;
  const int32_t uses = ActTreeRefPoolUses(tree);
  // A release without a matching reference is ignored, so the count cannot go below zero.
  if (uses <= 0) return false;
  ActTreeRefPoolSetUses(tree, uses - 1);
  // The count was read before the drop: 1 means this was the last reference, while 2 leaves one
  // holder and returns false.
  return uses == 1;
}

// Hiding containers: the model's flag B.
bool ModelIsNonSolid(int32_t model) {
  const CPAnimModelInfo* info = PAnimInfo(model);
  return info && info->flagB;
}

bool IsRideModel(int32_t model) {
  return IsModelVar(model, MI_Coaster) || IsModelVar(model, MI_Ferris) ||
         IsModelVar(model, MI_Squid);
}

// Drawn with changed render states while set.
bool ModelDefinitionFlag(int32_t model) {
  if (bool flag = false; svc::ActionTrees().PropDefinitionFlag(model, flag)) return flag;
  const CPAnimModelInfo* info = PAnimInfo(model);
  return info && info->flagA;
}

bool HighlightsOn() { return PropAnimDoors::HighlightsOn(); }

bool PlayerWithin(const CEntity* e, float range) {
  CEntity* player = svc::Peds().PlayerPedEntity();
  // Without a player the answer is false, so nothing that depends on nearness starts.
  return player && (player->GetPosition() - e->GetPosition()).Magnitude() < range;
}

CPropAnim* AsPropAnim(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}

}  // namespace

// --- Construction and pool ------------------------------------------------------------

namespace {
// Televisions are counted while they exist: the last one gone ends the show.
bool IsTelevision(const CPropAnim* prop) {
  PropAttributes attributes;
  return prop->AttributesOf(attributes) && attributes.classKey == ConstNameHash("TVScreen");
}
}  // namespace

// modelIndex must be stored before GetModelInfo and AttributesOf are called, as both work from the
// member. The parameter hides the member, hence the explicit this.
CPropAnim::CPropAnim(int32_t modelIndex, TriggerRecord* owner) : trigger(owner) {
  SetType(kEntityTypePropAnim);
  SetFlag(kEfCollidable, true);
  SetFlag(kEfStatic, true);
  SetFlag(kEfRecordTouching, true);
  this->modelIndex = static_cast<int16_t>(modelIndex);
  animModel = &model;
  // Far beyond the same-hit window, so the very first hit is counted.
  lastHitTime = 1.0e11f;
  // A proxy takes back the collision and touch flags set just above; Render skips it too.
  if (ModelIsProxy(modelIndex)) {
    SetFlag(kEfCollidable, false);
    SetFlag(kEfRecordTouching, false);
  }
  if (CBaseModelInfo* mi = GetModelInfo()) treeIndex = mi->GetActionTreeIndex();
  PropAttributes attributes;
  if (AttributesOf(attributes)) {
    butesValue = attributes.butesValue;
    propFlags[kPropDamageImmune] = attributes.damageImmune ? 1 : 0;
    // The pulse starts at the low end of the range that Update swings it through, and rising.
    if (attributes.pulse) {
      pulseOn = 1;
      pulseValue = 0.25f;
      pulseRising = 1;
    }
  } else {
    pulseValue = 1.0f;
  }
  if (IsTelevision(this)) svc::Effects().TelevisionMade();
  controller = svc::ActionTrees().CreatePropController(this);
  CRides::Register(this);
  PropAnimDoors::ApplyLockerState(this);
}

namespace {
void DestroyHung(CPropAnim* holder, HungPropAnim& slot) {
  CEntity* child = slot.prop;
  // The child pointer is copied out first because the slot is released and blanked before the
  // child is deleted, which leaves the slot with no pointer to a dead entity. An empty slot ends
  // at the null test below.
  ReleaseSafeReference(&slot.prop);
  slot = HungPropAnim{};
  if (!child) return;
  svc::Animation().UnhangPropAnimModel(holder, static_cast<CPropAnim*>(child));
  child->DeleteRwObject();
  CWorld::Remove(child);
  delete child;
}
}  // namespace

// The order matters. The tag is stored while the controller still has a current node, the
// controller is stopped before parts and hung children go, and it is destroyed only after them.
CPropAnim::~CPropAnim() {
  ReleaseSoundBank();
  StoreTag(false);
  if (IsTelevision(this)) svc::Effects().TelevisionGone();
  if (soundHandle != 0) svc::Audio().StopObjectSound(soundHandle);
  soundHandle = 0;
  StopPedUsers(true);
  if (controller) svc::ActionTrees().BindPropContext(this);
  if (controller) svc::ActionTrees().StopPropController(this);
  CPool* pool = CPools::GetPropAnimPool();
  // operator delete runs after this body, so the slot still belongs to the prop and its index and
  // status can be read. The blip handle packs both: slot 3 with status 5 gives 3 * 256 + 5 = 773.
  if (pool && pool->Contains(this)) {
    const int32_t slot = pool->GetIndex(this);
    svc::Hud().RemoveBlips(7, (slot << 8) | pool->GetStatus(slot));
  }
  if (ModelIsDoor(modelIndex)) PropAnimDoors::StorePlacedDoorState(this);
  // The trigger must not keep pointing at a freed slot.
  if (trigger && trigger->linkedEntity == this) trigger->linkedEntity = nullptr;
  CRides::Unregister(this);
  svc::Peds().ForgetProp(this);
  // Set by UpdateWeaponModels once its request has succeeded, so a prop that never asked for the
  // models does not release them.
  if (propFlags[kPropWeaponModelsRequested]) {
    PropAttributes attributes;
    if (AttributesOf(attributes) && attributes.weaponName != 0)
      svc::Weapons().ReleasePropWeaponModels(attributes.weaponName);
  }
  // A placed rail lives as long as its prop; otherwise every reload of its
  // placement would take another of the few rail lists.
  if (railIndex != 0) delete RailPools::RailOfNumber(railIndex);
  railIndex = 0;
  // The prop owns its part entities. Each is detached from the animation while it still exists and
  // then deleted; deleting an empty entry's null pointer does nothing.
  for (int32_t i = 0; i < partCount; ++i) {
    if (parts[i].entity) svc::Animation().DetachPropPart(this, &parts[i]);
    delete parts[i].entity;
  }
  MemFree(parts);
  parts = nullptr;
  partCount = partCapacity = 0;
  for (int32_t i = 0; hung && i < kHungPropAnimSlots; ++i) DestroyHung(this, hung[i]);
  MemFree(hung);
  hung = nullptr;
  if (controller) svc::ActionTrees().DestroyPropController(this, controller);
  controller = nullptr;
  // These members lie inside the pool slot, so their references are given up before the slot can
  // be reused.
  ReleaseSafeReference(&usage.user);
  ReleaseSafeReference(&user);
  ReleaseSafeReference(&owner);
  ReleaseSafeReference(&lastHit.Attacker);
  ReleaseSafeReference(&responsible);
  usage.user = user = owner = lastHit.Attacker = responsible = nullptr;
}

void SetPropOwner(CPropAnim* prop, CEntity* ped) {
  if (prop) SetEntitySafeReference(&prop->owner, ped);
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which is why the creation functions test the pointer. The size test stops a larger derived class
// from being put into a slot too small for it.
void* CPropAnim::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetPropAnimPool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) {
    plat::Log("CPropAnim: no pool for an object of %zu bytes", size);
    return nullptr;
  }
  return pool->New();
}

void CPropAnim::operator delete(void* p) {
  if (!p) return;
  // The slot can only be returned while the pool exists; after that the call does nothing.
  if (CPool* pool = CPools::GetPropAnimPool()) pool->Delete(p);
}

bool CPropAnim::IsValidPointer(const CEntity* pointer) {
  CPool* pool = CPools::GetPropAnimPool();
  return pointer && pool && pool->Contains(pointer);
}

bool IsValidPropAnimPointer(const CEntity* pointer) { return CPropAnim::IsValidPointer(pointer); }

// --- Flags ----------------------------------------------------------------------------

bool CPropAnim::SetPropFlag(int32_t index, int32_t value) {
  if (index < 0 || index >= kPropFlagCount) {
    plat::Log("CPropAnim::SetPropFlag: index %d outside 0-%d refused", index, kPropFlagCount - 1);
    return false;
  }
  // The script event fires only on a change from zero to non-zero: writing 1 twice raises it once.
  // The value is stored first, so code run by the event reads the new flag. Writing propFlags
  // directly, as Reset does, raises nothing.
  const bool wasClear = propFlags[index] == 0;
  propFlags[index] = value;
  if ((index == kPropScriptEvent || index == kPropDestroyed) && wasClear && value != 0)
    svc::Script().RaisePropScriptEvent(this, index);
  return true;
}

int32_t CPropAnim::GetPropFlag(int32_t index) const {
  // An index out of range reads as a clear flag.
  return index >= 0 && index < kPropFlagCount ? propFlags[index] : 0;
}

// --- Model data -----------------------------------------------------------------------

bool CPropAnim::DamageStagesOf(PropDamageStages& out) const {
  // Blanked first because ApplyDamageStage and GetHealth ignore the result and read whatever is
  // here. When the service answers without finding data, false is returned and the record is not
  // tried.
  out = PropDamageStages{};
  if (bool found = false; svc::ActionTrees().PropDamageStagesOf(modelIndex, out, found))
    return found;
  const CPAnimModelInfo* info = PAnimInfo(modelIndex);
  if (!info) return false;
  // Stages count from 1, so entry 0 stays at its default. Hit points are clamped to 16 bits: 70000
  // becomes 65535 instead of wrapping to 4464.
  for (int32_t s = 1; s <= kPropDamageStages; ++s) {
    out.hitPoints[s] = static_cast<uint16_t>(std::clamp(info->GetStageHitPoints(s), 0, 0xFFFF));
    // Index 0 is the package's first animation; a stage without one reads 0xFF.
    out.hasAnimation[s] = info->GetDamageAnim(s) != 0xFF;
  }
  return true;
}

bool CPropAnim::AttributesOf(PropAttributes& out) const {
  // The record fallback fills only the class key and the hit points; the other attributes, such as
  // pinTree, fadeTime and weaponName, keep their PropAttributes defaults. Callers that ignore the
  // result rely on this reset as well.
  out = PropAttributes{};
  if (bool found = false; svc::ActionTrees().PropAttributesOf(this, out, found)) return found;
  const CPAnimModelInfo* info = PAnimInfo(modelIndex);
  const PropButes* butes = info ? info->GetPropButes() : nullptr;
  if (!butes) return false;
  out.classKey = butes->classKey;
  out.hitPoints = static_cast<float>(butes->hitPoints);
  return true;
}

// --- Virtual slots --------------------------------------------------------------------

bool CPropAnim::IsDestructible() const {
  return (ModelIsDamageable(modelIndex)) || propFlags[kPropForcedDestructible] != 0;
}

// A prop that is destructible only through kPropForcedDestructible still gets the huge fallback,
// because only the model's own damageable setting leads to the attribute value.
float CPropAnim::GetDestructionThreshold() const {
  PropAttributes attributes;
  if (ModelIsDamageable(modelIndex) && AttributesOf(attributes)) return attributes.hitPoints;
  return 100000.0f;
}

bool CPropAnim::IsPathObstacle() const {
  // A door is not reported as an obstacle here, whatever its pathObstacle value says.
  if (ModelIsDoor(modelIndex)) return false;
  return pathObstacle != 0;
}

void* CPropAnim::GetActionContext() { return BindActionContext(); }

// Rides are marked as drawn before the area test, so they are marked even when that test then
// skips the drawing. Parts are drawn after the prop itself and are skipped along with it.
void CPropAnim::Render() {
  if (GetFlag(kEfInvisible)) return;
  if (IsRideModel(modelIndex)) CRides::MarkDrawn(this);
  int32_t area = -1;
  const bool areaKnown = svc::World().TransitionArea(area);
  if (area == kFairgroundArea && IsModelVar(modelIndex, MI_funCart)) CRides::MarkCartDrawn(this);
  if (areaKnown) {
    const int32_t second = svc::World().SecondArea();
    // Drawn in its own area, in the second area when there is one, or anywhere with area code 1.
    // With area 5 current, a prop of area 7 is drawn if the second area is 7 and skipped if it is
    // -1. When the current area is unknown no prop is skipped for its area.
    if (areaCode != area && areaCode != 1 && !(second >= 0 && areaCode == second)) return;
  }
  if (!rwObject) return;
  if (ModelIsProxy(modelIndex)) return;
  SetFlag(kEfInRender, true);
  if (alpha >= 255) {
    // Blend, alpha-test and reference states for the draw, restored after.
    static constexpr int kStates[4] = {10, 11, 29, 30};
    static constexpr int kValues[4] = {3, 1, 5, 200};
    int saved[4] = {};
    const bool changeStates = ModelDefinitionFlag(modelIndex);
    if (changeStates)
      for (int i = 0; i < 4; ++i) {
        RwGetRenderState(kStates[i], &saved[i]);
        RwSetRenderState(kStates[i], kValues[i]);
      }
    CEntity::Render();
    if (changeStates)
      for (int i = 0; i < 4; ++i) RwSetRenderState(kStates[i], saved[i]);
  } else {
    // A fading prop lends its alpha to the model for this draw and then restores 255. Alpha is
    // signed, and without the lower bound -1 would become 255 in the cast and draw the prop solid.
    // The changed render states belong to the opaque branch only.
    SetAlpha(static_cast<uint8_t>(std::max<int16_t>(alpha, 0)));
    CEntity::Render();
    SetAlpha(255);
  }
  SetFlag(kEfInRender, true);
  for (int32_t i = 0; i < partCount; ++i)
    if (parts[i].entity) parts[i].entity->Render();
  SetFlag(kEfInRender, false);
}

// Records the hit for the action tree and others to read; no stage damage is spent here. Returns
// false when the hit is refused, in which case the earlier record stays untouched.
bool CPropAnim::ApplyDamage(const EntityDamage& hit) {
  // A larger hit already taken this frame wins.
  if (lastHit.HitTime == 0.0f && lastHitAmount > hit.amount) return false;
  if ((IsDoorModel() && IsOpen()) || hit.flag) return false;
  if (hit.weaponName != 0 && hit.weaponName == ConstNameHash("spraycan")) return false;

  CVector direction;
  CVector forward;
  GetForward(forward);
  // The direction runs from the prop towards the attacker and is not normalised. Without an
  // attacker the given direction is used, and without either the prop's backward direction stands
  // in.
  if (hit.attacker) {
    direction = hit.attacker->GetPosition() - GetPosition();
  } else if (hit.hitDirection) {
    direction = *hit.hitDirection;
  } else {
    direction = -1.0f * forward;
  }
  const CVector at = hit.hitPosition ? *hit.hitPosition : GetPosition();
  lastHit.flagByte = 1;
  lastHit.hitPosition[0] = at.x;
  lastHit.hitPosition[1] = at.y;
  lastHit.hitPosition[2] = at.z;
  lastHit.values[0] = direction.x;
  lastHit.values[1] = direction.y;
  lastHit.values[2] = direction.z;
  lastHit.hitKey = hit.weaponName;
  lastHit.hitWeapon = static_cast<int16_t>(hit.weapon);
  lastHit.damagePending = hit.amount;
  lastHit.attackPower = hit.value;
  lastHit.HitTime = 0.0f;
  SetEntitySafeReference(&lastHit.Attacker, hit.attacker);
  lastHitWeaponName = hit.weaponName;
  // Only the sign matters. With forward (0, 1, 0) and an attacker 3 units ahead the product is 3
  // and the side is 2; an attacker exactly beside gives 0 and side 1, as does the backward
  // fallback.
  lastHitSide = DotProduct(direction, forward) > 0.0f ? 2 : 1;
  lastHitAmount = hit.amount;
  // A hit wakes a paused tree, so ProcessNearCamera goes back to running Update.
  propFlags[kPropTreePaused] = 0;

  if (hit.attacker) {
    const bool mail = IsModelVar(modelIndex, MI_RMailbox) || IsModelVar(modelIndex, MI_DPE_RCMail);
    // A "newsroll" that hits a mailbox raises no stimulus, yet the responsible ped is still
    // recorded.
    if (!(mail && hit.weaponName == ConstNameHash("newsroll")))
      svc::AI().BroadcastStimulus(hit.attacker, kStimulusPropHit, this);
    SetEntitySafeReference(&responsible, svc::Peds().ResponsibleOf(hit.attacker));
  }
  return true;
}

// --- Action tree ----------------------------------------------------------------------

ActionContext* CPropAnim::BindActionContext() { return svc::ActionTrees().BindPropContext(this); }

// Starts a node and steps it at once by one frame, so its first effects do not wait for the next
// Update. The context is bound again before each controller call. Time steps become seconds at
// 0.02 each: a step of 1.5 advances the node by 0.03 seconds.
void CPropAnim::PlayActionNode(ActionNode* node) {
  propFlags[kPropTreePaused] = 0;
  BindActionContext();
  svc::ActionTrees().PlayPropNode(this, node);
  BindActionContext();
  svc::ActionTrees().StepPropController(this, 0.02f * CFrameTimer::m_timeStep);
}

// Finds a bank, then starts a child of it. It may run again for the same prop, since the
// controller is stopped first and stage and hit amount start over.
void CPropAnim::SetupActionTree() {
  BindActionContext();
  svc::ActionTrees().StopPropController(this);
  stage = 0;
  lastHitAmount = 0.0f;
  usage.timer = 0.0f;
  if (treeIndex >= 0) {
    if (!bank) {
      CBaseModelInfo* mi = GetModelInfo();
      const int32_t own = mi ? mi->GetActionTreeIndex() : -1;
      // The model's own tree comes from the node bound in its record; a tree set on this prop
      // alone comes from the streamed bank.
      if (treeIndex != own) {
        bank = LoadedTreeBank(treeIndex);
      } else if (const CPAnimModelInfo* info = PAnimInfo(modelIndex)) {
        bank = static_cast<ActionNode*>(info->actionNode);
      }
    }
    // The tree has not arrived. No reference is taken and bank stays null, so ProcessNearCamera
    // calls this again once the tree is loaded.
    if (!bank) return;
    // The flag keeps this to one reference per prop however often setup runs.
    if (!treeReferenceHeld) AddTreeReference(treeIndex);
    treeReferenceHeld = 1;
  }
  // Reached with a null bank only by props without a tree index. Damageable is tested first, so a
  // damageable door gets the damage bank here.
  if (!bank) {
    if (ModelIsDamageable(modelIndex))
      bank = svc::ActionTrees().BankAtPath("/Global/StandardDamage/");
    else if (IsDoorModel())
      bank = svc::ActionTrees().BankAtPath("/Global/Door/");
  }
  if (IsDoorModel())
    if (ActionNode* start = PropAnimDoors::StartBank(this)) bank = start;
  // A screen prop resumes from what the screen effects kept for its trigger.
  PropScreenStart screen;
  if (IsScreenProp() && svc::Effects().ScreenEffectsActive() &&
      svc::Effects().ScreenStart(this, screen)) {
    // A resumed screen takes its node, tree index and track value from the store, and the early
    // return keeps the normal child choice below from replacing that node. Full progress is also
    // what lets StoreTag save it again without force.
    SetTagProgress(1.0f);
    if (screen.node) PlayActionNode(screen.node);
    treeIndex = static_cast<int16_t>(screen.treeIndex);
    svc::ActionTrees().SetPropFirstTrackValue(this, screen.value);
    return;
  }
  if (bank)
    if (ActionNode* child = svc::ActionTrees().ChoosePropChild(this, bank)) PlayActionNode(child);
}

bool CPropAnim::IsScreenProp() const {
  PropAttributes attributes;
  if (!AttributesOf(attributes)) return false;
  return attributes.classKey == ConstNameHash("TagLocation") ||
         attributes.classKey == ConstNameHash("TVScreen") ||
         attributes.classKey == ConstNameHash("Sign2D");
}

// Must run while the controller still has a current node, hence before it is stopped. Without
// force, only a completed tag is kept. A prop without a trigger is stored under index -1.
void CPropAnim::StoreTag(bool force) {
  PropAttributes attributes;
  if (!AttributesOf(attributes) || attributes.classKey != ConstNameHash("TagLocation")) return;
  if (!svc::Effects().ScreenEffectsActive()) return;
  ActionNode* node = svc::ActionTrees().PropCurrentNode(this);
  if (!node) return;
  if (!(tagProgress >= 1.0f || force)) return;
  PropStoredTag tag;
  tag.triggerIndex = trigger ? svc::World().TriggerIndex(trigger) : -1;
  tag.node = node;
  tag.treeIndex = treeIndex;
  float value = -1.0f;
  if (svc::ActionTrees().PropTaggedTrackValue(this, value)) tag.taggedValue = value;
  svc::Effects().StoreTag(this, tag);
}

void CPropAnim::UnloadActionTree() {
  if (treeIndex < 0) return;
  if (!TreeLoaded(treeIndex)) return;
  // Ped users are stopped while the tree is still loaded; only then is it removed from streaming
  // and unbound from the models.
  StopPedUsers(false);
  if (ValidTree(treeIndex)) CStreaming::RemoveModel(TreeItem(treeIndex));
  CModelInfo::UnbindPropActionTree(treeIndex);
}

void CPropAnim::ReleaseActionTree() {
  BindActionContext();
  // Stopping the controller first would lose the current node that StoreTag saves.
  StoreTag(false);
  svc::ActionTrees().StopPropController(this);
  if (treeReferenceHeld && ModelIsProxy(modelIndex)) {
    treeReferenceHeld = 0;
    if (ReleaseTreeReference(treeIndex)) UnloadActionTree();
  }
  bank = nullptr;
}

void CPropAnim::SetActionNodeBank(ActionNode* newBank, int32_t newTreeIndex) {
  PropAttributes attributes;
  const bool pinned = AttributesOf(attributes) && attributes.pinTree;
  // A pinned prop that is handed the tree it already has keeps its bank and running controller,
  // and newBank is ignored.
  if (!(newTreeIndex == treeIndex && pinned)) {
    // This clears bank, so the new one has to be assigned afterwards. SetupActionTree then finds
    // bank filled and skips the lookup.
    ReleaseActionTree();
    bank = newBank;
    treeIndex = static_cast<int16_t>(newTreeIndex);
    SetupActionTree();
  }
  if (bank)
    if (ActionNode* child = svc::ActionTrees().ChoosePropChild(this, bank)) PlayActionNode(child);
}

void CPropAnim::StopPedUsers(bool onlyMine) { svc::Peds().StopPedUsers(this, onlyMine); }

void CPropAnim::Reset() {
  SetupActionTree();
  // -1 means no fade is running, and UpdateFade returns at once on it. Alpha is not restored here;
  // ResetFull does that.
  fadeTimer = -1.0f;
  fadeRate = 0.0f;
  SetFlag(kEfFlag11, true);
  stageDamage = 0;
  stage = 0;
  SetEntitySafeReference(&responsible, nullptr);
  propFlags[kPropScriptEvent] = 0;
  propFlags[kPropDestroyed] = 0;
  propFlags[kPropTreePaused] = 0;
}

void CPropAnim::ResetFull() {
  Reset();
  alpha = 255;
  for (int32_t i : {0, 1, 3, 11}) propFlags[i] = 0;
  PropAttributes attributes;
  // Damage immunity returns to the model's setting instead of being cleared. Without attributes
  // the flag is left as it stands.
  if (AttributesOf(attributes)) propFlags[kPropDamageImmune] = attributes.damageImmune ? 1 : 0;
  hitPointOverride = 0;
  // Doors keep their present collision and touch flags and their visible area.
  if (!IsDoorModel()) {
    SetFlag(kEfCollidable, true);
    SetFlag(kEfRecordTouching, true);
    visibleArea = 1;
  }
}

void CPropAnim::ResetActionState() {
  BindActionContext();
  svc::ActionTrees().StopPropController(this);
  if (usage.state == PropUsage::kReserved && ModelIsNonSolid(modelIndex)) ReleaseAnimGroupUse();
  // The attacker reference has to be released before the whole record is overwritten, since the
  // overwrite would lose the pointer but not its registration.
  ReleaseSafeReference(&lastHit.Attacker);
  lastHit = PedActionState{};
  lastHitWeaponName = 0;
  lastHitSide = 0;
  lastHitAmount = 0.0f;
}

void CPropAnim::ReleaseAnimGroupUse() {
  const CPAnimModelInfo* info = PAnimInfo(modelIndex);
  const int32_t group = info ? info->GetAnimGroupId() : -1;
  if (group != -1) svc::Animation().ReleaseAnimGroup(group);
}

// Only a reference the prop took is given back: another prop's would go with it.
void CPropAnim::DropTreeReference() {
  if (treeIndex < 0 || !treeReferenceHeld || ModelIsNonSolid(modelIndex)) return;
  treeReferenceHeld = 0;
  // The result is ignored, so dropping the last reference here does not unload the tree, unlike in
  // ReleaseActionTree.
  ReleaseTreeReference(treeIndex);
}

// --- Per frame ------------------------------------------------------------------------

void CPropAnim::ReleaseSoundBank() {
  // The flag keeps loads and unloads paired: a second call does nothing. The object's bank from
  // its data record is unloaded only when the audio service does not handle the prop itself.
  if (!propFlags[kPropSoundBankLoaded]) return;
  const CObjectDataRecord* r = CObjectData::GetRecord(modelIndex);
  if (!svc::Audio().UnloadPropSoundBank(this) && r) svc::Audio().UnloadObjectBank(r->soundBank);
  propFlags[kPropSoundBankLoaded] = 0;
}

void CPropAnim::UpdateAmbientSound() {
  const CObjectDataRecord* r = CObjectData::GetRecord(modelIndex);
  if (!r) return;
  CEntity* player = svc::Peds().PlayerPedEntity();
  // Squared distance. With no player the prop counts as a million units away.
  const float d2 = player ? (GetPosition() - player->GetPosition()).MagnitudeSqr() : 1.0e12f;
  PropAttributes attributes;
  if (AttributesOf(attributes) && attributes.classKey == ConstNameHash("TagLocation") &&
      usage.timer != -1.0f)
    usage.timer += 0.02f * CFrameTimer::m_timeStep;
  // The sound slot takes a pointer to a bool, so the flag is copied out, perhaps changed by the
  // update, and copied back below. The slot also points at locals and must not outlive this call.
  bool loaded = propFlags[kPropSoundBankLoaded] != 0;
  AmbientSoundSlot slot;
  slot.bankLoaded = &loaded;
  slot.handle = &soundHandle;
  CVector socketAt;
  CMatrix socket;
  // A door's sound plays 0.2 units above its "Sound" socket; without that socket soundAt keeps its
  // default.
  if (IsDoorModel() && GetSocketPosition(ConstNameHash("Sound"), socket, false)) {
    socketAt = socket.position + CVector(0.0f, 0.0f, 0.2f);
    slot.soundAt = &socketAt;
  }
  UpdateAmbientSoundOf(this, r, d2, slot);
  propFlags[kPropSoundBankLoaded] = loaded ? 1 : 0;
}

// The per-frame entry point. Everything after the ambient sound waits for the tree: one frame
// requests it, later frames return while it loads, and the first frame that finds it loaded sets
// it up and carries on.
void CPropAnim::ProcessNearCamera(float stepSeconds) {
  UpdateAmbientSound();
  if (!bank && treeIndex >= 0) {
    if (!TreeLoaded(treeIndex)) {
      if (!TreeRequested(treeIndex)) RequestTree(treeIndex);
      return;
    }
    SetupActionTree();
  }
  if (railIndex != 0) {
    PropAnimDoors::UpdateRailProp(this);
  } else if (IsScreenProp()) {
    svc::Effects().RegisterScreenProp(this);
  }
  UpdateWeaponModels();
  // Update sets kPropPoseOnly when it starts. If it has already run since the last pass, only the
  // pose is refreshed, so the tree is not stepped twice; clearing the flag afterwards allows the
  // next full update.
  if (!propFlags[kPropTreePaused] && bank) {
    if (!propFlags[kPropPoseOnly])
      Update(stepSeconds);
    else
      UpdateAnimPose();
    // A paused prop, or one without a bank, still gets its door or locker logic as long as it has
    // a model to move.
    propFlags[kPropPoseOnly] = 0;
  } else if (rwObject) {
    if (IsDoorModel())
      PropAnimDoors::UpdateDoor(this, CFrameTimer::m_timeStep);
    else
      PropAnimDoors::UpdateLocker(this);
  }
}

void CPropAnim::UpdateWeaponModels() {
  if (propFlags[kPropWeaponModelsRequested]) return;
  PropAttributes attributes;
  if (!AttributesOf(attributes) || attributes.weaponName == 0) return;
  if (!PlayerWithin(this, 15.0f)) return;
  // A refused request leaves the flag clear and is tried again next frame while the player stays
  // near.
  if (!svc::Weapons().RequestPropWeaponModels(attributes.weaponName)) return;
  svc::Weapons().RegisterPropWeapon(this, attributes.weaponName);
  propFlags[kPropWeaponModelsRequested] = 1;
}

void CPropAnim::UpdateFade(float dt) {
  if (!(fadeTimer > -1.0f)) return;
  fadeTimer -= dt;
  // Destroy sets deferredSwap for a bin so that its pickup appears only once it is nearly gone.
  // Alpha here is the value from the previous call; in a 2 second fade it falls below 60 with
  // about 0.47 seconds left.
  if (deferredSwap && alpha < 60) {
    SpawnPickup(this);
    deferredSwap = 0;
  }
  // Rate times time left runs from 1 down to 0. A fadeTime of 2 gives a rate of 0.5, so with 1
  // second left the value is 127.5 and alpha 127. Once the time goes below zero the fade ends and
  // the timer is parked at -1.
  const float value = fadeRate * fadeTimer * 255.0f;
  if (value < 0.0f) {
    alpha = 0;
    fadeTimer = -1.0f;
    SetFlag(kEfFlag11, false);
  } else {
    alpha = static_cast<int16_t>(std::min(value, 255.0f));
  }
}

void CPropAnim::Update(float dt) {
  // Set before any early return, so ProcessNearCamera also knows about an update that stopped at
  // the door check.
  propFlags[kPropPoseOnly] = 1;
  if (IsModelVar(modelIndex, MI_pxDormTV)) svc::Render().UpdateDormTVScreen(this);
  if (IsDoorModel()) {
    PropAnimDoors::UpdateDoor(this, CFrameTimer::m_timeStep);
    BindActionContext();
    // While this node plays, the tree is not stepped here, no fade or timer advances, and the
    // recorded hit amount stays.
    if (svc::ActionTrees().PropIsPlaying(this, "OpenParametric")) return;
  } else {
    PropAnimDoors::UpdateLocker(this);
    if (IsModelVar(modelIndex, MI_funCart)) CRides::RegisterCart(this);
    QueueUseHighlight();
  }
  UpdateFade(dt);
  BindActionContext();
  PropAttributes attributes;
  const bool pinned = AttributesOf(attributes) && attributes.pinTree;
  // A pinned prop keeps its current node; others let the bank choose again on every update.
  if (bank && !pinned)
    if (ActionNode* child = svc::ActionTrees().ChoosePropChild(this, bank))
      svc::ActionTrees().PlayPropNode(this, child);
  // Cleared only after the choice above, so that the choice can still see them. With the amount at
  // zero, a later smaller hit is not turned away by ApplyDamage.
  propFlags[kPropOpenedBy] = 0;
  lastHitAmount = 0.0f;
  BindActionContext();
  svc::ActionTrees().StepPropController(this, dt);
  // A timer at -1 is switched off and must not start counting.
  if (usage.timer != -1.0f) usage.timer += dt;
  if (lastHitTime != -1.0f) lastHitTime += dt;
  if (pulseOn) {
    if (IsDestroyed()) {
      pulseOn = 0;
    } else {
      // The step is fixed per update, not scaled by dt. From 0.25 the ninth step reaches 0.52,
      // which passes 0.5 and turns the pulse downwards; at 0.25 or below it turns up again.
      pulseValue += pulseRising ? 0.03f : -0.03f;
      if (pulseValue >= 0.5f) pulseRising = 0;
      if (pulseValue <= 0.25f) pulseRising = 1;
      pulseColour[0] = pulseColour[1] = pulseColour[2] = pulseValue;
      pulseColour[3] = 1.0f;
    }
  }
  if (!(ModelIsProxy(modelIndex))) UpdateAnim();
  UpdateAnimPose();
}

// The save point and the pillow glow while the player is near.
void CPropAnim::QueueUseHighlight() {
  const bool save = IsModelVar(modelIndex, MI_AnimSave);
  const bool pillow = IsModelVar(modelIndex, MI_anipillo);
  if (!save && !pillow) return;
  // The pillow glows only while it is free and its "Useable" node is playing; the save point has
  // no such condition.
  if (pillow &&
      !(usage.state == PropUsage::kFree && svc::ActionTrees().PropIsPlaying(this, "Useable")))
    return;
  if (GetFlag(kEfInvisible) || propFlags[kPropHighlightOff] || !HighlightsOn()) return;
  if (!PlayerWithin(this, 20.0f)) return;
  CMatrix at = GetMatrix();
  CMatrix socket;
  // The glow sits at the "FeetSync" socket when the model has one, otherwise at the prop's own
  // position.
  if (GetSocketPosition(ConstNameHash("FeetSync"), socket, false)) at = socket;
  PropAnimDoors::QueueHighlight(at, kLockerColour, 0.33f, 1.0f, kTextureUnlocked, pulseValue);
}

// --- Users and usage ------------------------------------------------------------------

void CPropAnim::AddUser(CEntity* ped, bool isPlayer) {
  // Takes the prop over without checking who holds it, unlike Use, and leaves the usage timer
  // running.
  usage.state = isPlayer ? PropUsage::kHeldByPlayer : PropUsage::kInUse;
  SetEntitySafeReference(&usage.user, ped);
  SetEntitySafeReference(&user, ped);
  if (ped) svc::Peds().PedTakesProp(ped, this);
}

CEntity* CPropAnim::GetSyncEntity(const CPed* ped, CEntity* own) {
  if (ped) {
    // The order sets the priority: a prop in use beats a grabbed entity, which beats a vehicle.
    // With none of them, or no ped, the caller's own entity comes back.
    if (CEntity* e = svc::Peds().PedUsedProp(ped)) return e;
    if (CEntity* e = svc::Peds().PedGrabbedEntity(ped)) return e;
    if (CEntity* e = svc::Peds().PedVehicle(ped)) return e;
  }
  return own;
}

// For a prop the result points into the object itself, so it must not be kept after the entity is
// deleted. It can be null.
int32_t* EntityAnimFlagOf(CEntity* entity) {
  if (!entity) return nullptr;
  if (entity->IsPropAnim()) return &static_cast<CPropAnim*>(entity)->animFlag;
  return svc::Peds().EntityAnimFlag(entity);
}

CPropAnim* GetActionContextPropAnim(const ActionContext* context) {
  if (!context) return nullptr;
  if (const CPed* ped = context->Ped) {
    // Entities that are not prop-anims are passed over, so a ped who has grabbed something else
    // can still yield its target. The context's object is the last resort.
    if (CPropAnim* used = AsPropAnim(svc::Peds().PedUsedProp(ped))) return used;
    if (CPropAnim* prop = AsPropAnim(svc::Peds().PedGrabbedEntity(ped))) return prop;
    if (CPropAnim* prop = AsPropAnim(svc::Peds().PedTargetEntity(ped))) return prop;
  }
  return AsPropAnim(context->Object);
}

void CPropAnim::RemoveUser(CEntity* ped) {
  usage.state = PropUsage::kFree;
  SetEntitySafeReference(&usage.user, nullptr);
  (void)ped;
  // A live user is simply forgotten and the tree plays on. With no user, or one no longer valid,
  // the controller is stopped instead.
  if (user && IsEntityPointerValid(user)) {
    SetEntitySafeReference(&user, nullptr);
  } else {
    BindActionContext();
    svc::ActionTrees().StopPropController(this);
  }
}

bool CPropAnim::CanUse(const CEntity* ped, int32_t mode, bool isPlayer) const {
  // At 25 seconds an active claim no longer holds: mode 2 fails even for the ped that reserved the
  // prop, and mode 1 succeeds whatever the state.
  const bool held = usage.active && usage.timer <= kUsageHoldSeconds;
  switch (mode) {
    case 0:
      return ped == usage.user;
    case 1:
      return usage.state == PropUsage::kFree || (usage.active && usage.timer > kUsageHoldSeconds);
    case 2:
      return ped == usage.user && usage.state == PropUsage::kReserved && held;
    case 3:
      return isPlayer && !(usage.state == PropUsage::kInUse && held);
    default:
      return false;
  }
}

// Moves the usage state along: mode 1 reserves a free prop, mode 2 lets the same ped turn its
// reservation into use, mode 3 lets the player take it unless it is in use, and mode 0 frees it. A
// refused call changes nothing.
bool CPropAnim::Use(CEntity* ped, int32_t mode, bool isPlayer) {
  switch (mode) {
    case 0:
      if (ped != usage.user) return false;
      usage.state = PropUsage::kFree;
      SetEntitySafeReference(&usage.user, nullptr);
      usage.timer = 0.0f;
      return true;
    case 1:
      if (usage.state != PropUsage::kFree || usage.user) return false;
      usage.state = PropUsage::kReserved;
      break;
    case 2:
      if (usage.state != PropUsage::kReserved || ped != usage.user) return false;
      usage.state = PropUsage::kInUse;
      break;
    case 3:
      if (!isPlayer || usage.state == PropUsage::kInUse) return false;
      usage.state = PropUsage::kHeldByPlayer;
      break;
    default:
      return false;
  }
  // Shared end of modes 1 to 3: the user is recorded and the claim's time starts again.
  SetEntitySafeReference(&usage.user, ped);
  usage.timer = 0.0f;
  return true;
}

// --- Damage and health ----------------------------------------------------------------

int32_t CPropAnim::ApplyDamageStage(const CVector& point, float amount, CEntity* attacker) {
  // Returns what the stage effects report, or 0 for a hit that was ignored, struck a door or
  // destroyed the prop.
  if (IsDestroyed()) return 0;
  if (IsDoorModel()) {
    svc::Audio().PlayPropHitSound(this, point);
    return 0;
  }
  PropAttributes attributes;
  AttributesOf(attributes);
  if (propFlags[kPropDamageImmune]) return 0;
  if (!(amount > static_cast<float>(attributes.minimumDamage))) return 0;
  // The hit must beat both minimums, and the prop's own counts only when set. With 10 from the
  // attributes and 25 on the prop, an amount of 20 is ignored and 26 passes.
  if (minimumDamage != 0 && !(amount > static_cast<float>(minimumDamage))) return 0;
  if (!svc::Animation().PropModelHasTrack(this)) return 0;
  if (!(lastHitTime > kSameHitWindowSeconds)) return 0;
  // Restarted only after every test has passed, so ignored hits do not lengthen the window. Update
  // counts it up again.
  lastHitTime = 0.0f;

  PropDamageStages stages;
  DamageStagesOf(stages);
  // Held at the last stage, so a prop already there still reads a valid entry.
  const int32_t next = std::clamp(stage + 1, 1, kPropDamageStages);
  const float hitPoints = hitPointOverride ? hitPointOverride : stages.hitPoints[next];
  // Capped for the 16-bit field: 32760 plus 100 is stored as 32767 rather than turning negative.
  // The stored value drops fractions, while the comparison below uses the full one.
  const float accumulated = std::min(static_cast<float>(stageDamage) + amount, 32767.0f);
  stageDamage = static_cast<int16_t>(accumulated);
  // With 50 hit points and 30 already taken, a hit of 15 makes 45 and the stage holds; another 10
  // makes 55 and breaks it. The 5 left over are not carried on, and exactly 50 would not break it.
  if (accumulated > hitPoints) {
    stageDamage = 0;
    // The effect kind is worked out before the stage advances: leaving stage 0 gives kind 2,
    // leaving stage 1 gives kind 3.
    SpawnStageEffects(this, stage + 2, point);
    // Never past the last stage: a prop already there has nothing left to show.
    bool hasAnimation = false;
    if (stage < kPropDamageStages) {
      ++stage;
      hasAnimation = stages.hasAnimation[stage];
      if (hasAnimation) svc::Animation().PlayPropDamageAnimation(this, stage);
    }
    // A stage with no animation to show means the prop is finished.
    if (!hasAnimation) {
      Destroy(attacker);
      return 0;
    }
  }
  svc::Audio().PlayPropHitSound(this, point);
  return SpawnStageEffects(this, 2, point);
}

void CPropAnim::Destroy(CEntity* attacker) {
  // Set through SetPropFlag so that scripts hear of it, and before the steps below so that they
  // act on a prop already marked as destroyed.
  SetPropFlag(kPropDestroyed, 1);
  svc::Script().RaisePropDestroyedEvent(this);
  if (IsModelVar(modelIndex, MI_GarbCanA))
    deferredSwap = 1;
  else
    SpawnPickup(this);
  if (attacker) SetEntitySafeReference(&responsible, svc::Peds().ResponsibleOf(attacker));
  PropAttributes attributes;
  const bool hasAttributes = AttributesOf(attributes);
  // Testing for a positive time also guards the division. A prop with no fade time keeps its
  // alpha.
  if (hasAttributes && attributes.fadeTime > 0.0f) {
    fadeTimer = attributes.fadeTime;
    fadeRate = 1.0f / attributes.fadeTime;
  }
  if (hasAttributes && !attributes.keepCollision) {
    SetFlag(kEfCollidable, false);
    SetFlag(kEfRecordTouching, false);
  }
  // Counted only when the player is the direct attacker; the responsible ped recorded above is not
  // considered.
  if (attacker && attacker == svc::Peds().PlayerPedEntity()) {
    const int32_t stat = PropBreakStat(modelIndex);
    if (stat != 0) svc::Gameplay().IncrementStat(stat, 1.0f);
  }
  svc::Audio().PlayPropBreakSound(this, GetPosition());
  if (attacker) svc::AI().BroadcastStimulus(attacker, kStimulusPropHit, this);
}

// Share of hit points left over the stages that have an animation. With two such stages of 50,
// stage 1 reached and 20 taken since, 70 of 100 are spent and the result is 0.3. With no such
// stage the result is 0.
float CPropAnim::GetHealth() const {
  PropDamageStages stages;
  DamageStagesOf(stages);
  float total = 0.0f;
  float spent = static_cast<float>(stageDamage);
  for (int32_t s = 1; s <= kPropDamageStages; ++s) {
    if (!stages.hasAnimation[s]) continue;
    const float hp = hitPointOverride ? hitPointOverride : stages.hitPoints[s];
    total += hp;
    if (s <= stage) spent += hp;
  }
  return total > 0.0f ? (total - spent) / total : 0.0f;
}

void CPropAnim::SetPathObstacle(bool on) {
  if (on)
    svc::AI().EnterObstacleList(this);
  else
    svc::AI().LeaveObstacleList(this);
}

// The clamp makes a finished tag exactly 1, the value StoreTag tests for.
void CPropAnim::SetTagProgress(float value) { tagProgress = std::clamp(value, 0.0f, 1.0f); }

// --- Parts ----------------------------------------------------------------------------

namespace {
// The part array moved to a block of `capacity` parts in the game heap, the
// first `count` kept; null (the old block kept) when the heap is full.
PropPart* ResizeParts(PropPart* parts, int32_t count, int32_t capacity) {
  ScopedMemoryTag tag(MemoryTagName::kPropAnims);
  auto* moved = static_cast<PropPart*>(MemAllocate(sizeof(PropPart) * capacity));
  if (!moved) return nullptr;
  // On the first allocation there is no old block to copy from, so parts is null and count is 0.
  if (count > 0) std::memcpy(moved, parts, sizeof(PropPart) * count);
  MemFree(parts);
  return moved;
}
}  // namespace

// Returns the part's index, or -1 when memory runs out, in which case the array is unchanged and
// the entity stays with the caller. On success the prop owns the entity and deletes it later.
int32_t CPropAnim::AddPart(HashID key, CEntity* entity, int32_t value) {
  int32_t index = -1;
  for (int32_t i = 0; i < partCount; ++i)
    if (!parts[i].entity) {
      index = i;
      break;
    }
  // Gaps are filled first, so the array grows only when every entry is taken; capacity goes 1, 2,
  // 4, 8.
  if (index < 0) {
    if (partCount == partCapacity) {
      const int32_t capacity = partCapacity ? partCapacity * 2 : 1;
      PropPart* grown = ResizeParts(parts, partCount, capacity);
      if (!grown) {
        plat::Log("CPropAnim::AddPart: no memory for %d parts", capacity);
        return -1;
      }
      parts = grown;
      partCapacity = capacity;
    }
    index = partCount++;
  }
  PropPart& part = parts[index];
  // The block comes from the heap uninitialised and a reused entry holds old data, so each field
  // is set afresh.
  part = PropPart{};
  part.key = key;
  part.entity = entity;
  part.value = value;
  part.handle = svc::Animation().AttachPropPart(this, &part);
  return index;
}

// Removes the first part with this key, deletes its entity and returns the index it had, or -1.
int32_t CPropAnim::RemovePartByKey(HashID key) {
  for (int32_t i = 0; i < partCount; ++i) {
    if (!parts[i].entity || parts[i].key != key) continue;
    svc::Animation().DetachPropPart(this, &parts[i]);
    delete parts[i].entity;
    // Later parts move down one place, so indices beyond this one go stale: removing 1 of 4 parts
    // moves 2 and 3 to 1 and 2. The ranges overlap, which rules out memcpy.
    std::memmove(&parts[i], &parts[i + 1], sizeof(PropPart) * (partCount - i - 1));
    --partCount;
    // Shrinks only below half: capacity 8 stays with 4 parts and becomes 4 with 3. The slack
    // avoids a new allocation on every add and remove. If memory is short the larger block is
    // simply kept.
    if (partCapacity > 1 && partCount < partCapacity / 2) {
      const int32_t capacity = partCapacity / 2;
      if (PropPart* shrunk = ResizeParts(parts, partCount, capacity)) {
        parts = shrunk;
        partCapacity = capacity;
      }
    }
    return i;
  }
  return -1;
}

// --- Hung prop-anims -----------------------------------------------------------------

bool CPropAnim::AttachPropAnim(CPropAnim* parent, int32_t parentSocket, CPropAnim* child,
                               int32_t childSocket) {
  if (!parent || !child || child == parent || !parent->animModel || !child->animModel ||
      !parent->animModel->model || !child->animModel->model) {
    plat::Log("CPropAnim::AttachPropAnim: a prop-anim without a model");
    return false;
  }
  // The slots are allocated on first use and then kept until the parent is destroyed.
  if (!parent->hung) {
    ScopedMemoryTag tag(MemoryTagName::kPropAnims);
    parent->hung =
        static_cast<HungPropAnim*>(MemAllocate(sizeof(HungPropAnim) * kHungPropAnimSlots));
    if (!parent->hung) {
      plat::Log("CPropAnim::AttachPropAnim: no memory for the hanging slots");
      return false;
    }
    // The heap returns raw memory, so each slot is constructed in place; the search below depends
    // on prop being null in a free slot.
    for (int32_t i = 0; i < kHungPropAnimSlots; ++i) new (&parent->hung[i]) HungPropAnim;
  }
  HungPropAnim* slot = nullptr;
  for (int32_t i = 0; i < kHungPropAnimSlots && !slot; ++i)
    if (!parent->hung[i].prop) slot = &parent->hung[i];
  if (!slot) {
    plat::Log("CPropAnim::AttachPropAnim: all %d hanging slots taken", kHungPropAnimSlots);
    return false;
  }
  if (!svc::Animation().HangPropAnimModel(parent, parentSocket, child, childSocket)) {
    plat::Log("CPropAnim::AttachPropAnim: the model was not hung");
    return false;
  }
  // If the reference cannot be taken the model is unhung again, so a failed call leaves no child
  // hanging without a slot.
  if (!SetEntitySafeReference(&slot->prop, child)) {
    svc::Animation().UnhangPropAnimModel(parent, child);
    return false;
  }
  slot->socket = parentSocket;
  return true;
}

// Deletes the hung prop, not just its link. Only the first one found on that socket goes.
void CPropAnim::RemoveAttachedPropAnim(CPropAnim* prop, int32_t parentSocket) {
  for (int32_t i = 0; prop && prop->hung && i < kHungPropAnimSlots; ++i)
    if (prop->hung[i].prop && prop->hung[i].socket == parentSocket) {
      DestroyHung(prop, prop->hung[i]);
      return;
    }
}

// --- Creation -------------------------------------------------------------------------

namespace {

// A prop model without collision shares the empty model (not owned), so a
// prop always has bounds before it enters the world.
void GiveSharedEmptyColModel(int32_t model) {
  CBaseModelInfo* mi = CModelInfo::GetModelInfo(model);
  if (mi && !mi->colModel)
    if (CColModel* empty = GetEmptyColModel()) mi->SetColModel(empty, false);
}

// The collision store's area grows to hold the prop.
void GrowStoreArea(CPropAnim* prop) {
  // The rectangle follows the prop's placement, so this has to run after its matrix is set.
  if (prop->GetColModel()) {
    CRect rect;
    prop->GetBoundRect(rect);
    svc::World().GrowColStoreRect(prop->GetColModel(), rect);
  }
}

}  // namespace

// Builds the prop a trigger describes, links the two and adds it to the world. Null means no
// trigger, no usable model or a full pool, and the trigger is then left unlinked.
CEntity* CreatePropAnimFromTrigger(TriggerRecord* trigger, int32_t userAllowed,
                                   int32_t modelOverride, uint32_t creationValue) {
  if (!trigger) return nullptr;
  int32_t model = modelOverride;
  // An override of -1 means the trigger decides the model.
  if (model == -1) model = svc::World().TriggerPropModel(trigger);
  if (model < 0 || !CModelInfo::GetModelInfo(model)) return nullptr;
  auto* prop = new CPropAnim(model, trigger);
  if (!prop) return nullptr;
  prop->creationValue = creationValue;
  prop->SetPropFlag(kPropUserAllowed, userAllowed);
  trigger->linkedEntity = prop;
  GiveSharedEmptyColModel(model);
  prop->SetModelIndexNoCreate(model);
  CMatrix m;
  // The turn about Z is the heading less the yaw: 1.5 and 0.5 give 1.0. Pitch and roll follow in
  // that order, and since rotations do not commute, swapping them would tilt the prop differently.
  m.SetRotationZ(trigger->heading - trigger->yawPitchRoll.x);
  m.RotateY(trigger->yawPitchRoll.y);
  m.RotateX(trigger->yawPitchRoll.z);
  m.position = trigger->position;  // SetTranslation would drop the turn
  prop->SetMatrix(m, false);
  prop->UpdateRwFrame();
  prop->areaCode = trigger->areaCode;
  // The matrix, area and collision model are in place by now, so the prop enters the world with
  // its final bounds.
  CWorld::Add(prop);
  GrowStoreArea(prop);
  PropAnimDoors::ApplyPlacedDoorState(prop);
  if (prop->IsDoorModel() && !prop->propFlags[kPropLockedToPeds]) svc::AI().SetPathable(prop, true);
  return prop;
}

// Places a prop from a ready matrix. Unlike CreatePropAnimFromTrigger it does not call
// CWorld::Add.
CEntity* CreatePropAnim(int32_t modelIndex, uint8_t areaCode, const CMatrix& transform,
                        uint32_t creationValue, TriggerRecord* trigger, uint8_t pathObstacle,
                        const void* spawner) {
  TriggerRecord* defaultTrigger = svc::World().TriggerAt(0);
  const bool given = trigger != nullptr;
  // Trigger 0 stands in when none is given. As many props can share it, it is not linked back to
  // this one, even when the caller passes it explicitly.
  if (!trigger) trigger = defaultTrigger;
  auto* prop = new CPropAnim(modelIndex, trigger);
  if (!prop) return nullptr;
  prop->creationValue = creationValue;
  prop->areaCode = areaCode;
  prop->pathObstacle = pathObstacle;
  prop->SetModelIndexNoCreate(modelIndex);
  prop->SetMatrix(transform, false);
  prop->UpdateRwFrame();
  prop->spawner = spawner;
  if (given && trigger != defaultTrigger) {
    trigger->linkedEntity = prop;
    prop->SetPropFlag(kPropUserAllowed, (trigger->flags & TriggerRecord::kFlagDtName) ? 1 : 0);
  }
  GiveSharedEmptyColModel(modelIndex);
  GrowStoreArea(prop);
  if (spawner) svc::Script().RaisePropScriptEvent(prop, -1);
  PropAnimDoors::ApplyPlacedDoorState(prop);
  // Here a door is open to paths only if it stands open, while the trigger version goes by its
  // lock flag. The placed state must be applied first, as it may change the answer.
  if (prop->IsDoorModel()) svc::AI().SetPathable(prop, prop->IsOpen());
  return prop;
}

bool CPropAnim::IsDoorModel() const { return ModelIsDoor(modelIndex); }
