/*
 * Turns a contact of the ball into a new motion and decides what the contact means in a match.
 * BounceBall changes only the caller's BallMotion, so the caller copies the object's speeds in and
 * writes them back. The match rules are separate questions put for a contact: CatchesBall,
 * BallStrikes, and then StrikeParticipant for a strike that counts. The numbers come from a data
 * set through ReadDodgeballPhysics, or from the struct's initialisers where there is no set.
 */
#include "minigames/dodgeball/dodgeball_ball.h"

#include <cmath>

#include "acttree/core/track.h"
#include "acttree/nodes/butes_tree.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "weapons/projectile_slots.h"
#include "world/entities/physical.h"

DodgeballPhysics ReadDodgeballPhysics(const Butes* set) {
  DodgeballPhysics p;
  if (!set) return p;
  // Walks the struct as an array, so its members must stay floats in the order of the set's image:
  // restSpeed is read at offset 24 and maxUpSpeed, the fifteenth, at 80.
  float* fields = &p.restSpeed;
  constexpr int32_t kFields = sizeof(DodgeballPhysics) / sizeof(float);
  for (int32_t i = 0; i < kFields; ++i)
    fields[i] = set->Image().Get<float>(static_cast<uint32_t>(24 + 4 * i));
  return p;
}

const DodgeballPhysics& DefaultDodgeballPhysics() {
  static DodgeballPhysics p;
  p = ReadDodgeballPhysics(GetDefaultButes(ButesType::DodgeballPhysicsButes));
  return p;
}

bool DodgeballDamping(float* restSpeed, float* slowSpeed, float* fastDamping, float* slowDamping) {
  const Butes* set = GetDefaultButes(ButesType::DodgeballPhysicsButes);
  if (!set) return false;
  const DodgeballPhysics p = ReadDodgeballPhysics(set);
  *restSpeed = p.restSpeed;
  *slowSpeed = p.slowSpeed;
  *fastDamping = p.fastDamping;
  *slowDamping = p.slowDamping;
  return true;
}

namespace {
const CVector kUp{0.0f, 0.0f, 1.0f};
}

void BounceBall(const DodgeballPhysics& phys, float radius, float timeStep, const CVector& n,
                bool firstSweep, const CVector& jitter, BallMotion& m) {
  CVector& v = m.velocity;
  const float vn = DotProduct(v, n);
  if (vn < -phys.hardImpactSpeed) {
    const CVector nj = n + phys.normalJitter * jitter;
    // With n straight up, no jitter and the built-in values, a velocity of 0.2, 0, -0.2 leaves as
    // 0.12, 0, 0.12: both parts are scaled by 0.6 and the normal part is reversed.
    v = (v - vn * nj) * phys.tangentialFactor - (phys.restitution * vn) * nj;
    const float s = v.Magnitude();
    if (s > phys.maxSpeed) v *= phys.maxSpeed / s;
    if (v.z > phys.maxUpSpeed) v.z = phys.maxUpSpeed;
    m.rolling = false;
    m.turnSpeed = CrossProduct(kUp, v) * (radius * phys.bounceSpin);
  } else {
    const CVector vt = v - vn * n;
    if (m.rolling) {
      const float s = vt.Magnitude();
      const CVector a = s > 0.0f ? vt - (phys.friction * 0.008f * timeStep / s) * vt : CVector{};
      if (DotProduct(a, vt) <= 0.0f)
        v = CVector{};
      else
        v = a + 0.001f * n;
      m.turnSpeed = CrossProduct(kUp, v) * (radius * phys.rollSpin);
    } else {
      v = vt * phys.tangentialFactor + 0.0001f * n;
      m.rolling = true;
      m.turnSpeed = CrossProduct(kUp, v) * (radius * phys.bounceSpin);
    }
  }
  if (!firstSweep) {
    // A later contact in the same step must not send the ball back into the surface it has just
    // left, as could happen in a corner.
    const float back = DotProduct(v, m.lastNormal);
    if (back < 0.0f) v -= back * m.lastNormal;
  }
  m.lastNormal = n;
}

bool BallStrikes(const DodgeballPhysics& phys, const CVector& velocity, const CVector& normal,
                 const CDodgeballGame* game, const CEntity* thrower, const CEntity* struck) {
  if (std::fabs(DotProduct(velocity, normal)) < phys.minHitSpeed) return false;
  if (game && game->IsRunning() && thrower && game->AreTeammates(thrower, struck)) return false;
  return true;
}

int32_t StrikeParticipant(CDodgeballGame& game, const CEntity* struck) {
  // Raised before the lookup, so a strike on something other than a participant raises it too.
  game.SetGameFlags(game.GetGameFlags() | kDbgBallHit);
  DodgeballPlayer* p = game.FindPlayer(struck);
  if (!p) return -1;
  p->flags &= ~(kDbPassMarked | kDbHasTurn | kDbBit12 | kDbBit13);
  p->duck = 0.0f;
  return game.GetPlayerIndex(struck) == game.GetTeamLeadIndex(0) ? 209 : 211;
}

bool CatchesBall(const CDodgeballGame& game, const CEntity* struck, uint32_t now) {
  if (!game.IsRunning() || !struck || !struck->IsPed()) return false;
  const int32_t i = game.GetPlayerIndex(struck);
  if (i < 0) return false;
  const DodgeballPlayer* p = const_cast<CDodgeballGame&>(game).GetPlayer(i);
  // GiveBallToPed sets pickupTime to 0, which closes this window after a catch.
  return now - p->pickupTime < 150u;
}

CEntity* BallThrower(const CEntity* ball) {
  const int32_t slot = CProjectileSlots::FindSlotOfEntity(ball);
  const CProjectileSlot* info = slot >= 0 ? CProjectileSlots::GetInfo(slot) : nullptr;
  return info ? info->owner : nullptr;
}

bool BallRolling(const CEntity* ball) {
  if (!ball || !ball->IsObject()) return false;
  return (static_cast<const CPhysical*>(ball)->physFlagsA & kPhysARollingContact) != 0;
}
