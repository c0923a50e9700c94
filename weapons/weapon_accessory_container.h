#pragma once
// The props a ped carries, in five slots. Slot 0 shows the ped's own weapon
// entity (the default prop), which the container never deletes, renders or
// finds in searches.
#include <cstdint>

class CEntity;
class CRect;
class CWeapon;

class WeaponAccessoryContainer {
 public:
  static constexpr int32_t kSlots = 5;

  CEntity* owner = nullptr;
  CWeapon* defaultProp = nullptr;
  int32_t currentSlot = -1;
  CWeapon* slots[kSlots] = {};

  void SetDefaultProp(CWeapon* weapon);
  // The slot used; kSlots when all are taken (nothing stored).
  int32_t AddProp(CWeapon* weapon);
  bool HasFreeSlot() const;
  int32_t CountProps() const;
  CWeapon* GetProp(int32_t index) const;
  // Null for an empty slot or the default prop; else the caller owns it.
  CWeapon* TakeProp(int32_t index);
  int32_t FindByModel(int32_t model) const;
  int32_t FindBySocket(uint32_t socketKey) const;
  void DeleteAll();
  void PreRenderAll();
  void RenderAll();
  void GetBoundRect(CRect& rect) const;
  // Each carried prop drops with probability p (clamped to 1).
  void ScatterProps(float p);
};

// The container of a ped, made on first use (null when every one is taken or
// the entity is no ped); the containers go with ReleaseAccessoryContainers.
WeaponAccessoryContainer* AccessoryContainerOf(CEntity* ped);
// The container a ped has, none made.
WeaponAccessoryContainer* FindAccessoryContainerOf(const CEntity* ped);
// The ped's props are destroyed and its container freed (the ped's destruction).
void ReleaseAccessoryContainerOf(const CEntity* ped);
void ReleaseAccessoryContainers();
// The props live peds carry, their default props left out.
int32_t CountCarriedAccessories();
uint64_t HashAccessoryContainers(uint64_t h);
