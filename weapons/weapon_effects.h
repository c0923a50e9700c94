#pragma once
// The services around weapon entities: the weapons' frame step, the three
// effect slots a weapon carries, hanging an entity on its holder's socket,
// the streaming requests for a weapon model and the models it may turn
// into, the first-person render tracks the frame draws and where the
// player's held weapon sits in the first-person view.
#include <cstdint>

#include "app/core/vector.h"
#include "services/weapon_service.h"

class CWeapon;
struct AM_RenObj;

class WeaponSystem {
 public:
  // Game start and restart.
  static void Initialise();
  static void Shutdown();
  // Once a frame, after the pickups.
  static void Update();
};

// One running effect hung on a socket of a weapon's model.
struct WeaponEffectSlot {
  void* effect = nullptr;  // the proxy's instance; null when free
  int32_t expiry = -1;     // game ms; -1 free
  uint8_t firstPerson = 0;
  uint8_t handOver = 0;
  int32_t effectId = 255;  // 255 none

  bool Running() const;
  void Detach();
  void Kill();
};

// Hangs the weapon on its holder's socket with its own socket as offset;
// nothing when it hangs already or has no render object.
void AttachToSocket(CWeapon* weapon);
void DetachFromSocket(CWeapon* weapon, bool flag);

// Requests the model, its parent chain and its linked model (flags gain
// 0x10); true only when every one of them is loaded. Models outside the
// weapon range are never requested.
bool RequestWeaponModels(int32_t model, int32_t flags);
// One model: true when loaded; flag 0x2 also keeps a loaded model for the
// running script's mission.
bool RequestStreamedModel(int32_t model, int32_t flags);
void ReleaseWeaponModelsForScript(int32_t model);
void SetWeaponModelsDeletable(int32_t model);
// The weapon model of a name key in the weapon range; -1 for none.
int32_t FindWeaponModel(uint32_t key);

// Where the player's held weapon goes in the first-person view, as the
// first-person track last set it.
struct FirstPersonWeaponView {
  int32_t socket = -2;  // -2: none
  CVector offset;
  float distance = 1.0f;
};
const FirstPersonWeaponView& GetFirstPersonWeaponView();
void SetFirstPersonWeaponViewRecord(const FirstPersonWeaponView& view);

class RenderFirstPersonRegistry {
 public:
  static constexpr int32_t kCapacity = 10;
  // The track's index; -1 on a full registry, which keeps what it has.
  static int32_t Add(FirstPersonRenderCallback* track);
  static void Remove(FirstPersonRenderCallback* track);
  static void RenderAll();
  static int32_t Count();
  static void Clear();
};
