#pragma once
// The demo's loose objects, placed by hand at the start of a game: a few
// drifting props, and a ground slab with balls dropped onto it. The demo's
// buildings come from its placement files through the IPL store.
#include <cstdint>

class CEntity;
class CVector;

void PlaceDemoWorldEntities();
// A ball dropped onto the first civilian, once the peds are out.
void DropBallOnCivilian();
// The ball the civilians' body carries from its making, loaded before they are made: a weapon
// whose model is not in when its ped is made is hung without one.
void LoadDemoCarriedProps();
// A ball model made in memory (a sphere of `radius`), or the one of that name; -1 when none
// could be made.
int32_t MakeDemoBallModel(const char* name, float radius);
// A flat slab of ground spanning `halfX` and `halfY` round its position, made
// but not yet in the world, its top of the given surface type; null when it
// could not be made.
CEntity* MakeDemoGroundSlab(const char* name, float halfX, float halfY, uint8_t surface = 0);
// Puts a slab made above into the world, its top at (x, y, z).
void PlaceDemoGroundSlab(CEntity* slab, float x, float y, float z);
// Takes a slab made above out of the world and deletes it; `slab` is left null.
void RemoveDemoGroundSlab(CEntity*& slab);
// The height of the ground under a point, or a unit below it where none is found.
float DemoGroundBelow(const CVector& at);
