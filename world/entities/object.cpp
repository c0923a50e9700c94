/*
 * Runs a prop's life, from construction out of a model or a dummy, through damage and ambient
 * sound, to its deletion. The constructors that take a model or a dummy set the model first, since
 * Init looks up the object-data record by it. ApplyDamage wears down the threshold and hands over
 * to Break at zero; Break clears the two flags that IsDestroyed reads. ProcessAll walks the object
 * and projectile pools, driving sound banks, loops and model requests by distance from the player.
 * The two static counters are shared by all objects and feed HashState.
 */
#include "world/entities/object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/frame_timer.h"
#include "platform/log.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/dummy.h"
#include "world/entities/object_data.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"

// A larger derived class is not covered by this check; operator new compares its size with the
// pool's at run time.
static_assert(sizeof(CObject) <= PoolSlotStride(PoolId::Object));

uint32_t CObject::s_frameCounter = 0;
uint32_t CObject::s_brokenCount = 0;

namespace {

// After a hit accepted at 1000 ms, the next one counts from 1101 ms.
constexpr uint32_t kDamageRepeatMs = 101;
constexpr int32_t kThresholdMax = 0x7FFF;
// Record heights are in 256ths of a unit: 128 means 0.5 above the object's position.
constexpr float kRecordHeightScale = 1.0f / 256.0f;
constexpr int32_t kLoopCutOff = 120;

// A negative mi matches nothing, so an unset model index of -1 is not taken for an object whose
// model is also -1.
bool IsModel(int32_t model, int32_t mi) { return mi >= 0 && model == mi; }

// Two size classes share a byte: 0x53 gives 3 here, used for streams and loops, and 5 from the
// high half, used for hit and break sounds.
uint8_t FirstSizeClass(const CObjectDataRecord* r) { return r->sizeClasses & 0x0F; }
uint8_t SecondSizeClass(const CObjectDataRecord* r) { return r->sizeClasses >> 4; }

// Sounds mark "none" with 0, while effects and sound banks use kObjectDataNone.
void PlaySound(uint32_t sound, const CVector& at, uint8_t sizeClass) {
  if (sound != 0) svc::Audio().PlayObjectSound(sound, at, sizeClass);
}
void PlayEffect(uint16_t effect, const CVector& at) {
  if (effect != kObjectDataNone) svc::Effects().PlayObjectEffect(effect, at);
}

// The statistic the player's break of this model counts; 0 for none.
int32_t BreakStat(int32_t model) {
  if (IsPlantModel(model)) return kStatPlantsBroken;
  if (IsGlassModel(model)) return kStatGlassBroken;
  if (IsModel(model, MI_GarbCanA)) return kStatBinsBroken;
  if (IsModel(model, MI_DPE_CrateBrk) || IsModel(model, MI_DPE_Lcrate) ||
      IsModel(model, MI_DPI_CrateBrk) || IsModel(model, MI_DPI_Lcrate))
    return kStatCratesBroken;
  return 0;
}

// Last slot first. The pools are mostly free: eight slots all free are
// passed over at once, read when the walk reaches them, so a slot taken or
// freed by `fn` is met as a slot-by-slot walk would meet it.
template <typename Fn>
void ForEachObject(Fn fn) {
  for (CPool* pool : {CPools::GetObjectPool(), CPools::GetProjectilePool()}) {
    if (!pool) continue;
    int32_t i = pool->GetCapacity() - 1;
    while (i >= 0) {
      // Groups start only at a slot whose low three bits are set: i = 15 tests bytes 8 to 15 and
      // jumps to 7. With a capacity of 12, slots 11 to 8 are visited singly first. The top bit of
      // a status byte marks a free slot, so one taken slot makes the whole group go slot by slot.
      if ((i & 7) == 7 && i < pool->GetCapacity()) {
        uint64_t eight;
        std::memcpy(&eight, pool->GetStatusBytes() + (i - 7), 8);
        if ((eight & 0x8080808080808080ull) == 0x8080808080808080ull) {
          i -= 8;
          continue;
        }
      }
      if (auto* o = static_cast<CObject*>(pool->GetAt(i))) fn(o);
      --i;
    }
  }
}

// Covers the object pool alone; projectiles are not swept. Slots are visited by index, so deleting
// the current object does not disturb the walk.
void DeleteObjectsOfKind(uint8_t kind) {
  CPool* pool = CPools::GetObjectPool();
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
    auto* o = static_cast<CObject*>(pool->GetAt(i));
    if (o && o->creatorKind == kind) CWorld::RemoveAndDelete(o);
  }
}

}  // namespace

// --- Construction ---------------------------------------------------------------------

CObject::CObject() {
  objectFlags &= 0x90;
  SetType(kEntityTypeObject);
  areaCode = 1;
}

CObject::CObject(int32_t modelIndex, bool createRwObject) {
  if (createRwObject)
    SetModelIndex(modelIndex, true);
  else
    SetModelIndexNoCreate(modelIndex);
  Init();
}

CObject::CObject(CDummy* dummy) {
  SetModelIndexNoCreate(dummy->modelIndex);
  RwBaseObject* rw = dummy->rwObject;
  if (rw) {
    // Detached from the dummy before it is attached here, so the two entities do not both hold the
    // render object.
    dummy->DetachRwObject();
    AttachRwObject(rw);
  }
  // Without a render frame to carry the placement, the dummy's matrix is copied instead.
  if (!rw || !GetRwFrame()) SetMatrix(dummy->GetMatrix(), false);
  spawnMatrix = dummy->GetMatrix();
  Init();
  // These follow Init because it resets areaCode to 1 and collectibleId to 0.
  areaCode = dummy->areaCode;
  collectibleId = dummy->word;
  responsible = nullptr;
}

void CObject::Init() {
  SetType(kEntityTypeObject);
  record = CObjectData::GetRecord(modelIndex);
  creatorKind = kObjectCreatorWorld;
  SetIsStatic(true);
  // The two masks together leave only kObjectKept: the first also spares the unbreakable bit,
  // which the second clears. It is set again below if the record asks for it.
  objectFlags &= 0xC0;
  objectFlags &= ~kObjectUnbreakable;
  soundHandle = 0;
  std::fill(std::begin(scales), std::end(scales), 1.0f);
  lastCollisionTime = 0;
  CBaseModelInfo* mi = GetModelInfo();
  if (mi && mi->kind == kModelInfoWeapon) objectFlags |= kObjectWeaponModel;
  areaCode = 1;
  // The pickup bit was cleared above, so at this point the answer depends only on the model having
  // a record.
  if (IsDestructible()) {
    if (record && (record->emitter & 1)) svc::Audio().AttachObjectEmitter(this);
    SetFlag(kEfCollidable, true);
    SetFlag(kEfFlag11, true);
  }
  collectibleId = 0;
  SetEntitySafeReference(&responsible, nullptr);
  if (record) {
    physFlagsA &= ~kPhysAGravity;
    // The top bit is dropped so that the value fits a signed 16-bit field: 0x8005 becomes 5.
    threshold = static_cast<int16_t>(record->threshold & kThresholdMax);
    if (threshold == static_cast<int16_t>(kObjectDataUnbreakable))
      objectFlags |= kObjectUnbreakable;
  }
}

CObject::~CObject() {
  if (objectFlags & kObjectSoundBankLoaded) {
    // A pickup leaves its bank loaded when the audio service reports that bank as shared.
    const bool keep = (objectFlags & kObjectPickup) && record &&
                      svc::Audio().IsObjectBankShared(record->soundBank);
    if (!keep && record) svc::Audio().UnloadObjectBank(record->soundBank);
    objectFlags &= ~kObjectSoundBankLoaded;
  }
  const int32_t index = GetPoolIndex(this);
  // An object outside the object pool chain, such as a projectile, has index -1 and skips this.
  if (index >= 0) svc::Hud().RemoveBlips(3, index);
  if (collectibleId != 0) svc::Gameplay().RemoveCollectible(collectibleId);
  if (soundHandle != 0) svc::Audio().StopObjectSound(soundHandle);
  soundHandle = 0;
  // The reference was set through the address of this field, so it is released while the field
  // still exists.
  ReleaseSafeReference(&responsible);
  responsible = nullptr;
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null, so
// callers must test for it.
void* CObject::operator new(size_t size) noexcept {
  CPool* pool = CPools::GetObjectPool();
  if (!pool || size > static_cast<size_t>(pool->GetObjectSize())) {
    plat::Log("CObject: no pool for an object of %zu bytes", size);
    return nullptr;
  }
  return pool->New();
}

void CObject::operator delete(void* p) {
  if (!p) return;
  if (CPool* pool = CPools::GetObjectPool()) pool->Delete(p);
}

// --- Virtual slots --------------------------------------------------------------------

void CObject::SetIsStatic(bool on) {
  // A ball is put to rest with the skip-collision flag, which ProcessControl and ProcessCollision
  // test, instead of the static flag.
  SetFlag(objectKind == kObjectKindBall ? kEfSkipCollisionOnce : kEfStatic, on);
  restCounter = on ? 10 : 0;
}

void CObject::ProcessControl() {
  if (GetFlag(kEfSkipCollisionOnce)) return;
  if (objectKind == kObjectKindBall && !svc::Minigames().DodgeballRunning()) {
    BallFriction set;
    // On failure the struct is built afresh, so the defaults apply even if the call had written
    // part of it.
    if (!svc::Minigames().DodgeballFriction(this, set)) set = BallFriction{};
    const float speed = moveSpeed.Magnitude();
    float factor = set.fastFactor;
    // With the defaults, a speed of 0.2 is scaled by 0.98 to 0.196, and 0.03 by 0.9 to 0.027.
    // Below 0.005 both speeds become zero, which ends the endless shrinking that scaling alone
    // would give.
    if (speed < set.slowLimit) {
      if (speed < set.stopLimit) {
        moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        turnSpeed = CVector(0.0f, 0.0f, 0.0f);
      }
      factor = set.slowFactor;
    }
    moveSpeed = factor * moveSpeed;
    turnSpeed = factor * turnSpeed;
  }
  CPhysical::ProcessControl();
}

void CObject::ProcessCollision(int32_t pass) {
  if (objectKind != kObjectKindBall) {
    CPhysical::ProcessCollision(pass);
    return;
  }
  // Cleared before the early return, so a ball that is skipped reports no movement.
  distanceMoved = 0.0f;
  if (GetFlag(kEfSkipCollisionOnce) || !GetFlag(kEfUsesCollision)) return;
  SetFlag(kEfNoRest, false);
  SetFlag(kEfCollisionDone, true);
  physFlagsA &= static_cast<uint8_t>(~0x80);
  physFlagsB &= static_cast<uint8_t>(~0x04);
  const CVector before = GetPosition();
  // The service may move the ball itself; only when it declines are the plain move and turn steps
  // applied.
  if (!svc::Minigames().DodgeballBallCollision(this)) {
    ApplyMoveSpeed();
    ApplyTurnSpeed();
  }
  // Turning lets rounding errors build up in the matrix, so its axes are squared before the frame
  // copies it. The sector lists come last because they need the final position.
  if (matrix) matrix->matrix.Orthonormalise();
  SyncRwFrame();
  distanceMoved = (GetPosition() - before).Magnitude();
  UpdateSectorLists();
}

void CObject::Teleport(float x, float y, float z) {
  // Removed while still at the old position and added at the new one, so its place in the world's
  // lists follows the move.
  CWorld::Remove(this);
  SetPositionXYZ(x, y, z);
  SyncRwFrame();
  CWorld::Add(this);
}

// Both flags must be off; Init sets them for destructible objects and Break clears them.
bool CObject::IsDestroyed() const { return !GetFlag(kEfFlag11) && !GetFlag(kEfCollidable); }

bool CObject::IsDestructible() const {
  if (objectFlags & kObjectPickup) return false;
  return CObjectData::HasRecord(modelIndex);
}

void CObject::Render() {
  if (GetFlag(kEfNotDrawnAsObject)) return;
  if ((objectFlags & kObjectPickup) && svc::Gameplay().HidePickups()) return;
  CEntity::Render();
}

// --- Damage and breaking --------------------------------------------------------------

bool CObject::ApplyDamage(const EntityDamage& hit) {
  // Written as a negated comparison so that a NaN amount is refused along with zero and negative
  // ones.
  if (IsUnbreakable() || !IsCollidable() || !(hit.amount > 0.0f)) return false;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Unsigned subtraction keeps the interval right when the millisecond clock wraps round.
  if (now - lastCollisionTime < kDamageRepeatMs) return false;
  lastCollisionTime = now;
  const CObjectDataRecord* r = CObjectData::GetRecord(modelIndex);
  if (!r) return false;

  CEntity* player = svc::Peds().PlayerPedEntity();
  const bool byPlayer = hit.attacker && hit.attacker == player;
  // A player's hit on a record with flag bit 0 set wears nothing down unless the current weapon
  // can break it. While the threshold is above zero, such a hit still gets its effect and sound
  // and returns true.
  const bool counts = !(byPlayer && (r->flags & 1) && !svc::Weapons().PlayerWeaponCanBreak());
  if (counts && threshold < static_cast<int16_t>(kObjectDataUnbreakable)) {
    // Worked out wide and kept in 0..32,767: a huge hit breaks, never wraps.
    const double left = static_cast<double>(threshold) - static_cast<double>(hit.amount);
    // The fraction is cut off: a threshold of 10 hit for 8.5 keeps 1, while a hit for 9.5 leaves
    // 0.5, stored as 0, and the object breaks.
    threshold = static_cast<int16_t>(std::clamp(left, 0.0, static_cast<double>(kThresholdMax)));
  }

  if (threshold > 0) {
    const CVector at = hit.hitPosition ? *hit.hitPosition : GetPosition();
    PlayEffect(r->hitEffect, at);
    // A stinkbomb hit shows its effect but makes no hit sound.
    if (hit.weaponName != ComputeNameHash("stinkbomb"))
      PlaySound(r->hitSound, at, SecondSizeClass(r));
    return true;
  }

  threshold = 0;
  const CVector position = GetPosition();
  if (r->pickupList)
    svc::Gameplay().DropPickups(r->pickupList,
                                position + CVector(0.0f, 0.0f, r->dropHeight * kRecordHeightScale));
  if (collectibleId != 0) svc::Gameplay().CollectCollectible(collectibleId);
  PlayEffect(r->breakEffect1,
             position + CVector(0.0f, 0.0f, r->breakEffect1Height * kRecordHeightScale));
  PlayEffect(r->breakEffect2,
             position + CVector(0.0f, 0.0f, r->breakEffect2Height * kRecordHeightScale));
  if (hit.attacker) {
    svc::AI().BroadcastStimulus(hit.attacker, kStimulusPropHit, this);
    if (byPlayer) {
      const int32_t stat = BreakStat(modelIndex);
      if (stat != 0) svc::Gameplay().IncrementStat(stat, 1.0f);
    }
    // Filled in before Break, which raises the script event, so the responsible entity is already
    // known when that event goes out.
    SetEntitySafeReference(&responsible, svc::Peds().ResponsibleOf(hit.attacker));
  }
  PlaySound(r->breakSound, position, SecondSizeClass(r));
  Break(false);
  return true;
}

void CObject::Break(bool silent) {
  const CObjectDataRecord* r = CObjectData::GetRecord(modelIndex);
  if (IsUnbreakable() || !r) return;
  // Detaching and counting both test IsDestroyed, so they must come before the flags are cleared;
  // a second Break then does neither.
  if (!IsDestroyed() && (r->emitter & 1)) svc::Audio().DetachObjectEmitter(this);
  if (IsModel(modelIndex, MI_TVNzDorm01) || IsModel(modelIndex, MI_TVBlkScreen01))
    NotifyUsableProp(this, MI_pxDormTV, "./NotUseable");
  else if (IsModel(modelIndex, MI_DPI_PlanterE))
    NotifyUsableProp(this, MI_pxGarb, "./NotUseable/Destroyed");
  else if (IsModel(modelIndex, MI_LibChair))
    NotifyUsableProp(this, MI_pxSitStl, "./NotUseable");
  if (!IsDestroyed()) ++s_brokenCount;
  threshold = 0;
  SetFlag(kEfFlag11, false);
  SetFlag(kEfCollidable, false);
  // Must precede setting the static flag below, because a static object would fail this test and
  // stay in the moving list.
  if (!IsEntityStatic(this) && movingListNode) RemoveFromMovingList();
  moveSpeed = CVector(0.0f, 0.0f, 0.0f);
  turnSpeed = CVector(0.0f, 0.0f, 0.0f);
  SetFlag(kEfStatic, true);
  SetFlag(kEfBlastProof, true);
  svc::AI().LeaveObstacleList(this);
  // Silent suppresses only this event; the rest of the break is the same.
  if (!silent) svc::Script().RaiseObjectBrokenEvent(this);
}

// Tells the nearest object of the given model within 2 units that its partner is gone. Nothing
// happens if the model is -1 or no such object is near.
void CObject::NotifyUsableProp(CObject* object, int32_t model, const char* path) {
  if (model == -1 || !object) return;
  CEntity* prop =
      CWorld::FindNearestEntityOfModel(model, object->GetPosition(), 2.0f, kWorldListObjects);
  if (prop) svc::ActionTrees().NotifyUsableProp(prop, path);
}

// --- Per frame ------------------------------------------------------------------------

void CObject::UpdateLinkedModel() {
  if (!record || record->linkedModel < 0) return;
  CEntity* player = svc::Peds().PlayerPedEntity();
  if (!player || svc::World().IsModelLoadedOrRequested(record->linkedModel)) return;
  const CVector d = player->GetPosition() - GetPosition();
  // 25 is a squared distance, so the model is requested once the player is within 5 units.
  if (d.MagnitudeSqr() <= 25.0f) svc::World().RequestModel(record->linkedModel);
}

// The slot's handle and bankLoaded pointers must not be null, as they are read without a test;
// soundAt may be. The caller keeps both values between calls, and they decide whether this call
// starts, stops or leaves a sound.
void UpdateAmbientSoundOf(const CEntity* entity, const CObjectDataRecord* r, float d2,
                          const AmbientSoundSlot& slot) {
  if (!r) return;
  // The handle is cleared when its sound is released, as the sound code's own
  // handles are.
  if (*slot.handle != 0 && !svc::Audio().IsObjectSoundPlaying(*slot.handle)) *slot.handle = 0;
  const CVector at = slot.soundAt ? *slot.soundAt : entity->GetPosition();
  const bool destroyed = entity->IsDestroyed();
  const bool isStream = (r->stream & 1) != 0;
  // Bit 0 of the stream byte marks a stream and the other seven hold a percentage: 161 gives 80,
  // passed as 0.8.
  if (isStream && !destroyed)
    svc::Audio().UpdateObjectStream(r->loopSound, d2, at, (r->stream >> 1) / 100.0f,
                                    FirstSizeClass(r));

  if (r->soundBank != kObjectDataNone) {
    const float radius2 = static_cast<float>(r->soundRadiusSquared);
    const bool aboveLevel = slot.vehicleRule && svc::Peds().PlayerInVehicleAboveLevel();
    // Release lies further out than loading, so a player at the edge does not load and unload in
    // turn. A squared radius of 100 loads inside 10 units and releases beyond 15; one of 400 loads
    // inside 20 and releases beyond 30.
    float release = radius2 <= 225.0f ? radius2 + (radius2 + 25.0f) : radius2 + (radius2 + 100.0f);
    if (aboveLevel) release *= 2.0f;
    if (*slot.bankLoaded) {
      if (d2 > release) {
        // The loop is stopped before the bank that holds its sound is unloaded.
        if (*slot.handle != 0) svc::Audio().StopObjectSound(*slot.handle);
        *slot.handle = 0;
        svc::Audio().UnloadObjectBank(r->soundBank);
        *slot.bankLoaded = false;
      }
    } else if (!destroyed) {
      bool load = false;
      CEntity* player = svc::Peds().PlayerPedEntity();
      CVector camera;
      if (aboveLevel && player && svc::Camera().CameraDirection(camera)) {
        CVector to = entity->GetPosition() - player->GetPosition();
        const float len = to.Magnitude();
        const float dot = len > 0.0f ? DotProduct(to, camera) / len : 1.0f;
        // From a high vehicle, the bank loads only for objects near the centre of view. The reach
        // grows with the alignment: squared, it is nothing at a dot of 0.95, the plain radius at
        // 0.975 and twice that at 1. An entity at the player's exact position counts as straight
        // ahead.
        load = dot >= 0.95f && radius2 * 2.0f * (dot - 0.95f) / 0.05f > d2;
      } else {
        load = radius2 > d2;
      }
      // A refused load leaves the flag clear, so the next call tries again.
      if (load && svc::Audio().LoadObjectBank(r->soundBank)) *slot.bankLoaded = true;
    }
  }

  // A streamed sound has no loop handle to manage.
  if (isStream) return;
  const float limit = svc::Audio().SizeClassMaxDistance(FirstSizeClass(r));
  const float limit2 = limit * limit;
  if (*slot.handle == 0) {
    // The slot's flag says that this entity asked for the bank; the audio service must also report
    // it loaded before the loop can start.
    if (*slot.bankLoaded && r->loopSound != 0 && svc::Audio().IsObjectBankLoaded(r->soundBank) &&
        d2 < limit2 && !destroyed)
      *slot.handle = svc::Audio().PlayObjectLoop(r->loopSound, at, FirstSizeClass(r), kLoopCutOff);
  } else if (d2 >= limit2 || destroyed) {
    svc::Audio().StopObjectSound(*slot.handle);
    *slot.handle = 0;
  }
}

void CObject::UpdateAmbientSound(float d2) {
  // The flag is a single bit and has no address to hand out, so it goes through a local bool and
  // is written back afterwards. The handle is changed in place.
  bool loaded = (objectFlags & kObjectSoundBankLoaded) != 0;
  AmbientSoundSlot slot;
  slot.bankLoaded = &loaded;
  slot.handle = &soundHandle;
  slot.vehicleRule = true;
  UpdateAmbientSoundOf(this, record, d2, slot);
  objectFlags = loaded ? (objectFlags | kObjectSoundBankLoaded)
                       : (objectFlags & static_cast<uint8_t>(~kObjectSoundBankLoaded));
}

void CObject::ProcessAll() {
  ++s_frameCounter;
  CEntity* player = svc::Peds().PlayerPedEntity();
  ForEachObject([player](CObject* o) {
    // With no player, objects count as a million units away, the square root of 1.0e12.
    const float d2 = player ? (o->GetPosition() - player->GetPosition()).MagnitudeSqr() : 1.0e12f;
    o->UpdateAmbientSound(d2);
    o->UpdateLinkedModel();
  });
}

void CObject::ReleaseAllSounds() {
  ForEachObject([](CObject* o) {
    if (!(o->objectFlags & kObjectSoundBankLoaded)) return;
    if (o->record) svc::Audio().UnloadObjectBank(o->record->soundBank);
    // Cleared so that the destructor does not unload the same bank a second time; ProcessAll can
    // load it again later.
    o->objectFlags &= ~kObjectSoundBankLoaded;
  });
  if (CPool* props = CPools::GetPropAnimPool())
    for (int32_t i = props->GetCapacity() - 1; i >= 0; --i)
      if (auto* p = static_cast<CPropAnim*>(props->GetAt(i))) p->ReleaseSoundBank();
}

// --- Pool sweeps and queries ----------------------------------------------------------

void CObject::DeleteTemporaryObjects() { DeleteObjectsOfKind(kObjectCreatorTemporary); }
void CObject::DeleteMissionObjects() { DeleteObjectsOfKind(kObjectCreatorMission); }

void CObject::DeleteTemporaryObjectsInRange(const CVector& centre, float radius) {
  CPool* pool = CPools::GetObjectPool();
  if (!pool) return;
  for (int32_t i = pool->GetCapacity() - 1; i >= 0; --i) {
    auto* o = static_cast<CObject*>(pool->GetAt(i));
    // The comparison is strict, so a radius of zero deletes nothing, not even an object exactly at
    // the centre.
    if (o && o->creatorKind == kObjectCreatorTemporary &&
        (o->GetPosition() - centre).Magnitude() < radius)
      CWorld::RemoveAndDelete(o);
  }
}

bool CObject::IsRemovable(const CObject* object) {
  const uint8_t k = object->creatorKind;
  // That leaves the none, world and temporary kinds as removable.
  return k != kObjectCreatorMission && k != kObjectCreatorCutscene && k != kObjectCreatorOther;
}

uint32_t CObject::GetAttributeKey(const CObject* object) {
  const CObjectDataRecord* r = CObjectData::GetRecord(object->modelIndex);
  return r ? r->attributeKey : 0;
}

bool CObject::IsInWorld(const CEntity* entity) {
  if (!entity) return false;
  CPool* objects = CPools::GetObjectPool();
  CPool* projectiles = CPools::GetProjectilePool();
  // Pool membership is settled from the address alone, before the cast, so a pointer to some other
  // kind of entity is not read as an object. A freed slot also fails before its flags are read.
  CPool* pool = objects && objects->Contains(entity)           ? objects
                : projectiles && projectiles->Contains(entity) ? projectiles
                                                               : nullptr;
  if (!pool || pool->IsFreeSlot(pool->GetIndex(entity))) return false;
  const auto* o = static_cast<const CObject*>(entity);
  return o->GetFlag(kEfBackground) || o->IsInSectors();
}

int32_t CObject::GetPoolIndex(const CObject* object) {
  // Indices run on through the chain: with 100 slots in the first pool, slot 5 of the second gives
  // 105.
  int32_t base = 0;
  for (CPool* pool = CPools::GetObjectPool(); pool; pool = pool->GetChainedPool()) {
    const int32_t i = pool->GetIndex(object);
    if (i >= 0) return base + i;
    base += pool->GetCapacity();
    // The chain may lead back to the first pool, where a plain walk would go round for ever.
    if (pool->GetChainedPool() == CPools::GetObjectPool()) break;
  }
  return -1;
}

void CObject::ResetState() {
  s_frameCounter = 0;
  s_brokenCount = 0;
}

uint64_t CObject::HashState(uint64_t h) {
  // This is the FNV-1a step, xor and then multiply, over each counter's four bytes, lowest first.
  // Shifting makes the result independent of the machine's byte order, and the caller's h lets
  // several hashes be chained.
  for (uint32_t v : {s_frameCounter, s_brokenCount})
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  return h;
}

// Checks only that the address belongs to a pool; unlike IsInWorld, it does not ask whether the
// slot is free or the object is in the sectors.
bool IsValidObjectPointer(const CEntity* pointer) {
  if (!pointer) return false;
  for (CPool* pool = CPools::GetObjectPool(); pool; pool = pool->GetChainedPool()) {
    if (pool->Contains(pointer)) return true;
    if (pool->GetChainedPool() == CPools::GetObjectPool()) break;
  }
  CPool* projectiles = CPools::GetProjectilePool();
  return projectiles && projectiles->Contains(pointer);
}
