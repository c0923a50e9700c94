#pragma once
// The thrown ball: its physics set, the bounce response on a contact, what a
// contact does to the struck entity during a match, and the ball's thrower.
#include <cstdint>

#include "app/core/vector.h"

class Butes;
class CEntity;
class CObject;
class CPed;
class CDodgeballGame;

struct DodgeballPhysics {
  float restSpeed = 0.0015f;
  float slowSpeed = 0.05f;
  float fastDamping = 0.99f;
  float slowDamping = 0.985f;
  float unused = 0.3f;
  float tangentialFactor = 0.6f;
  float restitution = 0.6f;
  float friction = 0.97f;
  float minHitSpeed = 0.1f;
  float hardImpactSpeed = 0.07f;
  float bounceSpin = -10.0f;
  float rollSpin = 75.0f;
  float normalJitter = 0.01f;
  float maxSpeed = 0.4f;
  float maxUpSpeed = 0.15f;
};
DodgeballPhysics ReadDodgeballPhysics(const Butes* set);
// The program-wide default set's values (the built-in defaults without one).
const DodgeballPhysics& DefaultDodgeballPhysics();
// The damping a ball takes outside a match, from the default set; false
// when there is none.
bool DodgeballDamping(float* restSpeed, float* slowSpeed, float* fastDamping, float* slowDamping);

// What a bounce works on and leaves behind.
struct BallMotion {
  CVector velocity;
  CVector turnSpeed;
  bool rolling = false;
  CVector lastNormal;
};
// The response to a contact with surface normal `normal`; `jitter` is the
// three random values (-1..1) a hard bounce disturbs the normal with.
void BounceBall(const DodgeballPhysics& phys, float radius, float timeStep, const CVector& normal,
                bool firstSweep, const CVector& jitter, BallMotion& m);

// Whether a contact strikes the entity: fast enough along the normal, not
// struck before in this step and, during a match, not a team-mate of the
// thrower.
bool BallStrikes(const DodgeballPhysics& phys, const CVector& velocity, const CVector& normal,
                 const CDodgeballGame* game, const CEntity* thrower, const CEntity* struck);
// What a strike does to a participant during a match: the attack flags
// cleared, the duck undone, the game's hit flag raised; the statistic it
// counts (209 a hit on team 0's lead, 211 any other), or -1 for no
// participant.
int32_t StrikeParticipant(CDodgeballGame& game, const CEntity* struck);
// A participant that made a catch within 150 ms takes the ball instead.
bool CatchesBall(const CDodgeballGame& game, const CEntity* struck, uint32_t now);

CEntity* BallThrower(const CEntity* ball);
// The physical flag bit set while the ball rolls or slides on a surface.
constexpr uint8_t kPhysARollingContact = 0x08;
bool BallRolling(const CEntity* ball);

// The move and bounce of a thrown object of projectile movement kind 7, in
// place of the world's own move: always true.
bool ProcessDodgeballBallCollision(CObject* object);
// The loose ball's projectile ended and the ball put in the ped's hand.
void GiveBallToPed(CDodgeballGame& game, CPed* ped);
