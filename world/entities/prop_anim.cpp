#include "world/entities/prop_anim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/core/frame_timer.h"
#include "platform/call_record.h"
#include "platform/log.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"

static_assert(sizeof(CPropAnim) <= PoolSlotStride(PoolId::PropAnim));

namespace {

PropAnimHooks g_hooks;

constexpr float kSameHitWindowSeconds = 0.1f;
constexpr float kUsageHoldSeconds = 20.0f;

float GameSeconds() { return static_cast<float>(CFrameTimer::m_gameTimeMs) / 1000.0f; }

CEntity* PlayerPed() {
  const WorldHooks& w = CWorld::GetHooks();
  return w.findPlayerPed ? w.findPlayerPed() : nullptr;
}

}  // namespace

void SetPropAnimHooks(const PropAnimHooks& hooks) { g_hooks = hooks; }
const PropAnimHooks& GetPropAnimHooks() { return g_hooks; }
PropAnimHooks& EditPropAnimHooks() { return g_hooks; }

// --- Construction and pool ------------------------------------------------------------

CPropAnim::CPropAnim(int32_t modelIndex, Trigger* owner) : trigger(owner) {
  SetType(kEntityTypePropAnim);
  SetFlag(kEfCollidable, true);
  SetFlag(kEfStatic, true);
  SetFlag(kEfRecordTouching, true);
  this->modelIndex = static_cast<int16_t>(modelIndex);
  animModel = &model;
  lastHitTime = 1.0e11f;
  if (g_hooks.isProxy && g_hooks.isProxy(modelIndex)) {
    SetFlag(kEfCollidable, false);
    SetFlag(kEfRecordTouching, false);
  }
  if (CBaseModelInfo* mi = GetModelInfo()) treeIndex = mi->GetActionTreeIndex();
  PropAttributes attributes;
  if (AttributesOf(attributes)) {
    butesValue = attributes.butesValue;
    if (attributes.pulse) {
      pulseOn = 1;
      pulseValue = 0.25f;
      pulseRising = 1;
    }
  } else {
    pulseValue = 1.0f;
  }
  if (g_hooks.createController) controller = g_hooks.createController(this);
  if (g_hooks.rideCreated) g_hooks.rideCreated(this);
}

CPropAnim::~CPropAnim() {
  if (propFlags[kPropSoundBankLoaded]) {
    if (g_hooks.unloadSoundBank) g_hooks.unloadSoundBank(this);
    propFlags[kPropSoundBankLoaded] = 0;
  }
  StopPedUsers(true);
  if (controller && g_hooks.bindContext) g_hooks.bindContext(this);
  if (controller && g_hooks.stopController) g_hooks.stopController(this);
  if (g_hooks.removeBlips) {
    CPool* pool = CPools::GetPropAnimPool();
    if (pool && pool->Contains(this)) {
      const int32_t slot = pool->GetIndex(this);
      g_hooks.removeBlips(7, (slot << 8) | pool->GetStatus(slot));
    }
  }
  if (g_hooks.storeDoorState && g_hooks.isDoor && g_hooks.isDoor(modelIndex))
    g_hooks.storeDoorState(this);
  if (g_hooks.forgetProp) g_hooks.forgetProp(this);
  for (int32_t i = 0; i < partCount; ++i) {
    if (parts[i].entity && g_hooks.detachPart) g_hooks.detachPart(this, &parts[i]);
    delete parts[i].entity;
  }
  std::free(parts);
  parts = nullptr;
  partCount = partCapacity = 0;
  if (controller && g_hooks.destroyController) g_hooks.destroyController(this, controller);
  controller = nullptr;
  ReleaseSafeReference(&usage.user);
  ReleaseSafeReference(&user);
  ReleaseSafeReference(&lastHit.Attacker);
  usage.user = user = lastHit.Attacker = nullptr;
}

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
  const bool wasClear = propFlags[index] == 0;
  propFlags[index] = value;
  if ((index == kPropScriptEvent || index == kPropDestroyed) && wasClear && value != 0 &&
      g_hooks.raiseScriptEvent)
    g_hooks.raiseScriptEvent(this, index);
  return true;
}

int32_t CPropAnim::GetPropFlag(int32_t index) const {
  return index >= 0 && index < kPropFlagCount ? propFlags[index] : 0;
}

// --- Model data -----------------------------------------------------------------------

bool CPropAnim::DamageStagesOf(PropDamageStages& out) const {
  out = PropDamageStages{};
  return g_hooks.damageStages && g_hooks.damageStages(modelIndex, &out);
}

bool CPropAnim::AttributesOf(PropAttributes& out) const {
  out = PropAttributes{};
  return g_hooks.attributes && g_hooks.attributes(this, &out);
}

// --- Virtual slots --------------------------------------------------------------------

bool CPropAnim::IsDestructible() const {
  return (g_hooks.isDamageable && g_hooks.isDamageable(modelIndex)) ||
         propFlags[kPropForcedDestructible] != 0;
}

float CPropAnim::GetDestructionThreshold() const {
  PropAttributes attributes;
  if (g_hooks.isDamageable && g_hooks.isDamageable(modelIndex) && AttributesOf(attributes))
    return attributes.hitPoints;
  return 100000.0f;
}

bool CPropAnim::IsPathObstacle() const {
  if (g_hooks.isDoor && g_hooks.isDoor(modelIndex)) return false;
  return pathObstacle != 0;
}

void* CPropAnim::GetActionContext() { return BindActionContext(); }

void CPropAnim::Render() {
  if (GetFlag(kEfInvisible)) return;
  if (!rwObject) return;
  if (g_hooks.isProxy && g_hooks.isProxy(modelIndex)) return;
  SetFlag(kEfInRender, true);
  if (alpha >= 255) {
    CEntity::Render();
  } else {
    SetAlpha(static_cast<uint8_t>(std::max<int16_t>(alpha, 0)));
    CEntity::Render();
    SetAlpha(255);
  }
  for (int32_t i = 0; i < partCount; ++i)
    if (parts[i].entity) parts[i].entity->Render();
  SetFlag(kEfInRender, false);
}

bool CPropAnim::ApplyDamage(const EntityDamage& /*hit*/) {
  plat::RecordCall("CPropAnim::ApplyDamage");
  return false;
}

// --- Action tree ----------------------------------------------------------------------

ActionContext* CPropAnim::BindActionContext() {
  return g_hooks.bindContext ? g_hooks.bindContext(this) : nullptr;
}

void CPropAnim::PlayActionNode(ActionNode*) {}
void CPropAnim::SetupActionTree() {}
void CPropAnim::ReleaseActionTree() {}
void CPropAnim::SetActionNodeBank(ActionNode*, int32_t) {}
void CPropAnim::StopPedUsers(bool onlyMine) {
  if (g_hooks.stopPedUsers) g_hooks.stopPedUsers(this, onlyMine);
}
void CPropAnim::Reset() {}
void CPropAnim::ResetFull() {}
void CPropAnim::ProcessNearCamera(float) {}
void CPropAnim::Update(float) {}
void CPropAnim::UpdateFade(float) {}
void CPropAnim::AddUser(CEntity*, bool) {}
void CPropAnim::RemoveUser(CEntity*) {}
bool CPropAnim::CanUse(const CEntity*, int32_t, bool) const { return false; }
bool CPropAnim::Use(CEntity*, int32_t, bool) { return false; }
int32_t CPropAnim::ApplyDamageStage(const CVector&, float, CEntity*) { return 0; }
float CPropAnim::GetHealth() const { return 0.0f; }
void CPropAnim::SetTagProgress(float value) { tagProgress = std::clamp(value, 0.0f, 1.0f); }
int32_t CPropAnim::AddPart(HashID, CEntity*, int32_t) { return -1; }
int32_t CPropAnim::RemovePartByKey(HashID) { return -1; }
void CPropAnim::Destroy(CEntity*) {}
void CPropAnim::ResetState() { g_hooks = PropAnimHooks{}; }

CEntity* CreatePropAnimFromTrigger(Trigger*, int32_t, int32_t, uint32_t) { return nullptr; }
CEntity* CreatePropAnim(int32_t, uint8_t, const CMatrix&, uint32_t, Trigger*, uint8_t,
                        const void*) {
  return nullptr;
}
