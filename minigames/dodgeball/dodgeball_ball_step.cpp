/*
 * Moves a thrown ball through one time step as a chain of sweeps, bouncing it at each contact.
 * ProcessDodgeballBallCollision makes a fresh BallPhysicsStep; MoveAndBounce sweeps to a contact,
 * lets a catch end the step, bounces the ball with BounceBall, passes the contact to HitEntity and
 * sweeps on with the time left. It writes the object's position and speeds back once, at the end,
 * and skips that when a catch or an ended projectile cuts the step short. The sweep's filter reads
 * the step through g_step, so that pointer has to be set while the sweeps run.
 */
#include <algorithm>
#include <cmath>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/pad.h"
#include "audio/audio_manager.h"
#include "audio/volume_rules.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/framework/minigame.h"
#include "peds/ped.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "weapons/projectile.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "world/entities/capsule_query.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

constexpr uint32_t kSweepFlags = 159;
constexpr int32_t kMaxSweeps = 5;
constexpr int32_t kHitListSize = 10;
constexpr uint8_t kRestBounces = 6;
constexpr int32_t kStatLeadHit = 209;
constexpr int32_t kStatOtherHit = 211;

// Lives for one step, so an entity struck in this step can be struck again in the next. Five
// sweeps give at most five hits, which leaves hitList with room to spare.
struct BallPhysicsStep {
  int32_t hitCount = 0;
  CEntity* hitList[kHitListSize] = {};
  DodgeballPhysics physics;
  const CEntity* excluded[3] = {};
  int32_t excludedModel = -1;
};

// The sweep's filter has no context of its own: the step being run.
const BallPhysicsStep* g_step = nullptr;

bool IgnoreInSweep(CEntity* e) {
  if (IsDuckingInDodgeball(e)) return true;
  if (!g_step) return false;
  for (const CEntity* x : g_step->excluded)
    if (x && x == e) return true;
  return g_step->excludedModel >= 0 && e->IsObject() && e->modelIndex == g_step->excludedModel;
}

float Rand11() { return static_cast<float>(RandomInt15()) / 32767.0f * 2.0f - 1.0f; }

// A set named by the projectile's data wins; a missing name, or a name for which no set is found,
// falls back to the default values.
DodgeballPhysics SelectPhysics(const ProjectileButes* butes) {
  const char* name = butes ? butes->Name(projectile_fields::kBallPhysicsName) : nullptr;
  if (name && *name) {
    const HashID path[] = {ComputeNameHash("DodgeballPhysics"), ComputeNameHash(name)};
    if (const Butes* set = FindButes(HashIDPath(2, path), ComputeNameHash("DodgeballPhysicsButes")))
      return ReadDodgeballPhysics(set);
  }
  return DefaultDodgeballPhysics();
}

// These two models use the first sphere of their collision model in place of the bound radius, and
// fall back to the bound radius when there are no spheres.
float SweepRadius(const CObject* o) {
  if ((MI_wftball >= 0 && o->modelIndex == MI_wftball) ||
      (MI_WFtBomb >= 0 && o->modelIndex == MI_WFtBomb)) {
    const CColModel* m = o->GetColModel();
    if (m && m->data && m->data->numSpheres > 0 && m->data->spheres)
      return m->data->spheres[0].radius;
  }
  return o->GetBoundRadius();
}

// A missing slot counts as ended, so a contact of an object without one also ends its step in
// MoveAndBounce.
bool SlotEnded(int32_t slot) {
  const CProjectileSlot* s = slot >= 0 ? CProjectileSlots::GetInfo(slot) : nullptr;
  return !s || !s->active || s->impacted || s->fuse == 1;
}

bool IsFemale(const CEntity* e) {
  const auto* info = dynamic_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(e->modelIndex));
  return info && info->sexFlag == 1;
}

void PlayHitVoice(CEntity* e, float speed) {
  // A speed of 0.3 gives 38.1, cut to 38 and played at 38 / 127, about 0.3. Below a speed of about
  // 0.248 there is no voice.
  const float h = std::min(speed * 127.0f, 127.0f);
  if (!(h > 31.5f) || svc::Peds().IsDogPed(e)) return;
  if ((MI_Rat_Ped >= 0 && e->modelIndex == MI_Rat_Ped) ||
      (MI_PunchBag >= 0 && e->modelIndex == MI_PunchBag))
    return;
  const int32_t id = cSNDAudioManager::GetSoundId(IsFemale(e) ? "FemaleHitVox" : "MaleHitVox");
  if (id < 0) return;
  const CVector at = e->GetPosition();
  const float volume = static_cast<float>(static_cast<int32_t>(h));
  cSNDAudioManager::PlaySFX(id, &at, 5, nullptr, 0, 0, 0, 0, nullptr, nullptr, kUnscaledCategory,
                            true, volume / 127.0f);
}

// The basketball's hard bounces go to its script callback: 1 on surface 19, 0 on 34, and no
// number on any other.
constexpr uint8_t kSurfaceHoop = 19, kSurfaceBoard = 34;
void NotifyBounce(const CObject* o, const CColContact& hit) {
  if (MI_anibball < 0 || o->modelIndex != MI_anibball) return;
  const uint8_t s = hit.surfaceB;
  svc::Script().CallBasketballBounce(s == kSurfaceHoop ? 1 : 0,
                                     s == kSurfaceHoop || s == kSurfaceBoard);
}

bool InHitList(const BallPhysicsStep& st, const CEntity* e) {
  for (int32_t i = 0; i < st.hitCount; ++i)
    if (st.hitList[i] == e) return true;
  return false;
}

// A participant that made a catch just now takes the ball, however slow.
bool TakenByCatch(const CColContact& hit) {
  CDodgeballGame* game = IsDodgeballGameRunning() ? CurrentDodgeballGame() : nullptr;
  if (!game || !hit.entity || !CatchesBall(*game, hit.entity, CFrameTimer::m_gameTimeMs))
    return false;
  GiveBallToPed(*game, static_cast<CPed*>(hit.entity));
  return true;
}

void HitEntity(CObject* o, BallPhysicsStep& st, CColContact& hit, const CVector& v0) {
  CEntity* e = hit.entity;
  if (!e) return;
  CDodgeballGame* game = IsDodgeballGameRunning() ? CurrentDodgeballGame() : nullptr;
  // v0 is the velocity from the start of the step. BounceBall has already replaced the current
  // one, so the strike has to be judged by the speed on the way in.
  if (!BallStrikes(st.physics, v0, hit.normal, game, BallThrower(o), e) || InHitList(st, e)) return;
  const int32_t stat = game ? StrikeParticipant(*game, e) : -1;
  if (e->IsPed()) {
    if (game) {
      svc::Gameplay().IncrementStat(stat == kStatLeadHit ? kStatLeadHit : kStatOtherHit, 1.0f);
      if (stat == kStatLeadHit) StartPadVibration(0, 960, 255, false);
    }
    const float angle = AngleDifference(
        e->GetHeading(), GetHeadingFromOrigin(CVector{hit.normal.x, hit.normal.y, 0.0f}));
    o->ResolveCollisionWith(e, hit, angle);
    PlayHitVoice(e, v0.Magnitude());
  } else {
    o->ResolveCollisionWith(e, hit, 0.0f);
  }
  if (st.hitCount < kHitListSize) st.hitList[st.hitCount++] = e;
}

bool MoveAndBounce(CObject* o, BallPhysicsStep& st) {
  const int32_t slot = CProjectileSlots::FindSlotOfEntity(o);
  const CProjectileSlot* info = slot >= 0 ? CProjectileSlots::GetInfo(slot) : nullptr;
  st.physics = SelectPhysics(info ? info->butes : nullptr);
  auto* projectile = slot >= 0 ? static_cast<CProjectile*>(o) : nullptr;

  const float dt = o->stepScale * CFrameTimer::m_timeStep;
  const CVector v0 = o->moveSpeed;
  BallMotion m;
  m.velocity = o->moveSpeed;
  m.turnSpeed = o->turnSpeed;
  m.rolling = (o->physFlagsA & kPhysARollingContact) != 0;

  CVector s = o->GetPosition();
  CVector d = m.velocity * dt;
  // The path includes this step's fall, half of gravity times dt squared. Only the first sweep has
  // this term; those after a bounce run straight along the new velocity.
  if (o->physFlagsA & kPhysAGravity) d.z -= 0.5f * o->GetGravity() * dt * dt;
  CVector e = s + d;
  // Starting slightly behind the ball lets the sweep meet a surface the ball already touches.
  s -= 0.001f * d;
  const float r = SweepRadius(o) + 0.0001f;

  CEntity* thrower = info ? info->owner : nullptr;
  st.excluded[0] = thrower;
  st.excluded[1] = o;
  if (thrower && thrower->IsPed()) st.excluded[2] = static_cast<CPed*>(thrower)->vehicle;
  st.excludedModel = (MI_Detonator >= 0 && o->modelIndex == MI_Detonator) ? MI_Detonator : -1;

  const BallPhysicsStep* saved = g_step;
  // The old pointer has to be put back on each way out, since st lives on the caller's stack.
  g_step = &st;
  float done = 0.0f;
  int32_t sweeps = 0;
  CVector at = e;
  for (;;) {
    CColContact hit;
    SegmentSweepQuery query(s, e, r, kSweepFlags, &hit, IgnoreInSweep, true, true, o);
    if (!query.Run()) {
      at = e;
      break;
    }
    // A catch ends the step before the ball moves on, slow or not.
    if (TakenByCatch(hit)) {
      g_step = saved;
      return true;
    }
    const float f = std::clamp(query.bestFraction, 0.0f, 1.0f);
    s += f * (e - s);
    const CVector jitter{Rand11(), Rand11(), Rand11()};
    // Has to be taken before BounceBall replaces the velocity; the threshold is the one BounceBall
    // uses for a hard impact.
    const bool hard = DotProduct(m.velocity, hit.normal) < -st.physics.hardImpactSpeed;
    BounceBall(st.physics, r, dt, hit.normal, sweeps == 0, jitter, m);
    if (hard) NotifyBounce(o, hit);
    // f is a share of the remaining path and not of the whole step: two sweeps of 0.5 make done
    // 0.5 and then 0.75, which leaves a quarter of dt.
    done += f * (1.0f - done);
    const float left = (1.0f - done) * dt;
    ++sweeps;
    // Two or more contacts within the first hundredth of the step mean the ball is wedged, so it
    // is stopped. This break and the rest test below come before HitEntity, so such a contact
    // strikes nothing.
    if (sweeps > 1 && done < 0.01f) {
      m.velocity = CVector{};
      at = s;
      break;
    }
    if (m.velocity.Magnitude() < st.physics.restSpeed) {
      at = s;
      // Counts steps that end below the rest speed; from the sixth on, the flag is set.
      if (projectile && ++projectile->slowBounces >= kRestBounces) {
        o->SetFlag(kEfSkipCollisionOnce, true);
        if (MI_RBandBall >= 0 && o->modelIndex == MI_RBandBall && info) {
          const uint32_t now = CFrameTimer::m_gameTimeMs;
          // The fuse is measured from startTime: set 7000 ms after it, the fuse becomes 12000,
          // which is five seconds from now.
          CProjectileSlots::GetInfo(slot)->fuse =
              static_cast<int32_t>(now - info->startTime) + 5000;
        }
      }
      break;
    }
    bool more = false;
    if (sweeps < kMaxSweeps && left > 0.0f) {
      d = m.velocity * left;
      e = s + d;
      // Pulls the start back by a fixed length of 0.001. The rest test above keeps d from having
      // zero length as long as restSpeed is above zero.
      s -= (0.001f / d.Magnitude()) * d;
      more = true;
    } else {
      if (projectile) projectile->slowBounces = 0;
      e = s;
    }
    HitEntity(o, st, hit, v0);
    // The hit may have ended the projectile, so the slot is looked up afresh, and if it has ended
    // nothing more is written to the object here.
    if (SlotEnded(slot)) {
      g_step = saved;
      return true;
    }
    if (!more) {
      at = e;
      break;
    }
  }
  g_step = saved;
  o->SetPosition(at);
  o->moveSpeed = m.velocity;
  o->physFlagsA = m.rolling ? o->physFlagsA | kPhysARollingContact
                            : o->physFlagsA & static_cast<uint8_t>(~kPhysARollingContact);
  o->turnSpeed = m.turnSpeed;
  o->ApplyTurnSpeed();
  o->ApplyGravity();
  return true;
}

}  // namespace

void GiveBallToPed(CDodgeballGame& game, CPed* ped) {
  if (!ped) return;
  if (CEntity* ball = game.GetBall(); ball && ball->IsObject()) {
    // The ball is found through the game, so its projectile has to be ended before SetBall clears
    // the pointer below.
    const int32_t slot = CProjectileSlots::FindSlotOfEntity(ball);
    if (slot >= 0) CProjectileSlots::ExpireNow(slot);
  }
  // The weapon entity takes the ball and hangs it in the right hand; where
  // it cannot, the ped still counts as holding the ball.
  PropSockets hand;
  hand.holderSocket = hand.propSocket = ComputeNameHash("RightHand");
  if (!svc::Weapons().HoldProp(ped, MI_dodgeball, 0, hand) || ped->heldWeapon == -1)
    ped->heldWeapon = MI_dodgeball;
  // Closes the 150 ms catch window, so that one catch does not take the ball twice.
  if (DodgeballPlayer* p = game.FindPlayer(ped)) p->pickupTime = 0;
  game.SetBall(nullptr);
  game.UpdateBall();
}

bool ProcessDodgeballBallCollision(CObject* object) {
  if (!object) return true;
  BallPhysicsStep step;
  return MoveAndBounce(object, step);
}
