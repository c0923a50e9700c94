#pragma once
// The ped side of riding: getting on a bike, and the player found with the vehicle it rides.
#include "app/core/vector.h"

class CEntity;
class CPed;

// Links the ped to the bike and puts it where the bike stands; the bike seats it.
void GetOnBike(CPed* ped, CEntity* bike);
// The vehicle a ped of the player's type rides (the player when null); null when on foot.
CEntity* FindPlayerVehicle(const CPed* ped = nullptr);
// The move speed of the player's vehicle while riding, else of the player; zero without one.
CVector FindPlayerSpeed();
