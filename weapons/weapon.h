#pragma once
// The entity of a held object: any weapon or prop a ped carries. It hangs on
// a socket of its holder's animated model, may hold further weapons on its
// own sockets, carries up to three effects, steps through damage levels by
// taking its model's parent model, and can be thrown loose as a projectile.
#include <cstdint>

#include "anim/am_renobj.h"
#include "app/core/vector.h"
#include "world/entities/entity.h"

class CProjectile;
class CRect;
class NiTransform;
class ObjectButes;
struct WeaponEffectSlot;

// The weapon fields of a model's attribute set.
namespace WeaponButes {
constexpr uint32_t kUsableOnBike = 41;       // byte
constexpr uint32_t kRange = 106;             // byte; 0 for melee weapons
constexpr uint32_t kDamageLevelCount = 152;  // i32
constexpr uint32_t kParentKey = 156;         // HashID of the next damage-level model; 0 none
constexpr uint32_t kDamageEffectKey = 160;   // HashID of the damage effect
uint32_t ParentKey(const ObjectButes* b);
}  // namespace WeaponButes

class CWeapon : public CEntity {
 public:
  static constexpr int32_t kEffectSlots = 3;
  static constexpr int32_t kMaxChildIndex = 100;

  float weaponInfo[2] = {-1.0f, -1.0f};  // range and second value of the weapon-info track
  float charge = 0.0f;
  int32_t ammoModel = -1;  // what the fire tracks launch and a scattered weapon flies as
  void* damageEffect = nullptr;
  int32_t holderSocket = 0;
  int32_t ownSocket = -1;  // -1: the model's root
  int32_t lifeValue = 0;
  int32_t attachment = 0;  // 0: not attached
  AM_RenObj amModel;
  AM_RenObj* holderModel = nullptr;
  WeaponEffectSlot* effectSlots = nullptr;
  CWeapon** children = nullptr;
  int32_t childCapacity = 0;
  int32_t childCount = 0;
  int32_t timeStamp = -1;
  ObjectButes* butes = nullptr;
  uint32_t damageLevel = 0;
  uint32_t trackState[8] = {};
  CVector scale{1.0f, 1.0f, 1.0f};

  CWeapon();
  ~CWeapon() override;
  CWeapon(const CWeapon&) = delete;
  CWeapon& operator=(const CWeapon&) = delete;

  void SetModel(int32_t model, uint32_t damage);
  void ClearModel(bool takeParent);
  void TakeParentModel() { ClearModel(true); }
  void SetHolder(AM_RenObj* holder, int32_t holderSocketIndex, int32_t ownSocketIndex);
  void ReleaseFromHolder();

  CWeapon** GetChildSlot(int32_t index);
  void SetChild(CWeapon* child, int32_t index, int32_t holderSocketIndex, int32_t ownSocketIndex);
  CWeapon* TakeChild(int32_t index);
  void DeleteChildren();
  void GetChildrenBoundRect(CRect& rect) const;

  int32_t StartEffect(int32_t effectId, int32_t socket, bool firstPerson, bool handOver);
  bool StartEffectInSlot(int32_t slot, int32_t effectId, int32_t socket, bool firstPerson,
                         bool handOver);
  void StopAllEffects();
  void StopEffect(int32_t slot);
  void FadeEffect(int32_t slot);
  WeaponEffectSlot* TakeHandOverEffect();
  void SetFirstPersonEffects(bool on);
  void SpawnDamageEffect();

  void Reset();
  float GetRange() const;
  bool HasRange() const;
  bool HasParentModel() const;
  bool IsDamaged() const;
  void SetScale(float x, float y, float z);

  CProjectile* Scatter(bool spin);

  void PreRender() override;
  void Render() override;
  void SetupLighting() override;
  void RenderFirstPerson();
};

// One reference on the model, its linked model and its parent chain: added,
// or (release) taken where the count is not 0.
void SetWeaponModelRefs(int32_t model, bool release);
// A socket of the weapon's own model in the world (its position, its axes);
// false without the socket.
bool WeaponSocketTransform(CWeapon* weapon, int32_t socket, NiTransform* out);
bool WeaponSocketPosition(CWeapon* weapon, int32_t socket, CVector* out);
// Scales the posed joints of the weapon given as user data.
void WeaponScaleCallback(AM_RenObj* instance, void* weapon);
