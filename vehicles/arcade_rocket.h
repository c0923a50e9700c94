#pragma once
// The fairground car's rocket: what its driver fires and what an AI racer's
// racing track fires at the player.
class CEntity;
class CVehicle;

// Launches one rocket from 2 units ahead of the car, heading along its forward
// vector raised by 0.11, with the car's horizontal speed added when it moves
// forwards; its "MissileTrail" effect starts where it leaves. False, and no
// rocket, without the "ArcadeRaceRocket" attributes or a free projectile.
bool LaunchArcadeRocket(CVehicle* car, CEntity* owner);
