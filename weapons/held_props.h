#pragma once
// The weapon entity of each ped: what it holds in hand, a weapon or a prop,
// with the props hung on it. Made on first use, freed with the ped.
#include <cstdint>

#include "acttree/core/hash_id.h"

class CEntity;
class CWeapon;
struct AM_RenObj;
struct PropSockets;

// The ped's held weapon entity; made when `make` and missing (null when every
// entry is taken or the entity is no ped).
CWeapon* HeldWeaponEntityOf(CEntity* ped, bool make);
void ReleaseHeldWeaponOf(const CEntity* ped);
void ReleaseHeldWeapons();

// The socket (-1 none) with the name key on an animated model.
int32_t ModelSocketIndex(const AM_RenObj* model, HashID key);
// Hangs the weapon on the holder at the sockets (the model's own attach
// sockets from its attributes when asked).
void HangWeaponAt(CWeapon* weapon, AM_RenObj* holder, int32_t model, const PropSockets& at);
// The first prop hung on the weapon at the socket (-1 read as 0); -1 when none.
int32_t FindSubPropAt(CWeapon* weapon, HashID socket);
