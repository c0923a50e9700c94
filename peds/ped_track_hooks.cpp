// The peds' answers to the damage, health and hit-reaction tracks.
#include "acttree/controller/damage_tracks.h"
#include "acttree/controller/hit_sync_tracks.h"
#include "acttree/controller/joint_driver_tracks.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"

void InstallPedTrackHooks() {
  DamageTrackPedHooks h;
  h.takeDamage = [](CPed* victim, float amount, CEntity* attacker) {
    return CPed::TakeDamageThunk(victim, amount, attacker);
  };
  h.applyHit = [](CPed* victim, const PedScriptedHit& s) {
    PedHitArgs a;
    a.damage = s.damage;
    a.point = s.point;
    a.push = s.push;
    a.nodeName = s.nodeName;
    a.param1 = s.param1;
    a.param2 = s.param2;
    a.acceptFriendly = s.acceptFriendly;
    return victim->ApplyDamage(a);
  };
  h.setDead = [](CPed* ped, int32_t, int32_t) { ped->SetDead(); };
  h.fall = [](CPed* ped, PedFallAccess& out) {
    out.groundHeight = ped->groundHeight;
    out.pendingDamage = &ped->pendingFallDamage;
    out.pendingAttacker = &ped->pendingFallAttacker;
    out.noDamageNextFall = &ped->facts.PedFlags[kPedFlagNoDamageNextFall];
    return true;
  };
  h.setHealthBarFade = [](CPed* ped, float value, float rate) {
    ped->fadeValue = value;
    ped->fadeRate = rate;
  };
  h.pedOf = [](CEntity* e) { return LivePed(e); };
  h.grapplePartner = [](CPed* ped) { return ped->GetGrapplePartner(); };
  SetDamageTrackPedHooks(h);

  SyncTrackPedHooks sync;
  sync.grapplePartner = [](CPed* ped) { return ped->GetGrapplePartner(); };
  sync.setHeading = [](CPed* ped, float heading) { ped->facts.Heading = heading; };
  // The motion intention back to standing and facing where the ped faces.
  sync.resetMotionIntention = [](CPed* ped) {
    CVector f;
    ped->GetForward(f);
    PedActionRequests* r = ped->Requests();
    r->IntentionDirection[0] = f.x;
    r->IntentionDirection[1] = f.y;
    r->IntentionDirection[2] = 0.0f;
    r->FaceDirection[0] = f.x;
    r->FaceDirection[1] = f.y;
    r->FaceDirection[2] = 0.0f;
    r->IntentionSpeed = 0.0f;
  };
  sync.usedObject = [](CPed* ped) -> CEntity* {
    if (ped->propInUse) return ped->propInUse;
    return ped->propTarget.Get();
  };
  sync.vehicleOrProp = [](CPed* ped) -> CEntity* {
    return ped->vehicle ? ped->vehicle : ped->propInUse;
  };
  sync.propTargetSocket = [](CPed* ped, const CEntity* e) -> uint32_t {
    return e && e == ped->propTarget.Get() && ped->propTargetSocket > 0
               ? static_cast<uint32_t>(ped->propTargetSocket)
               : 0u;
  };
  sync.chooseTarget = [](CPed* ped, bool, bool) { return ped->GetTarget(); };
  SetSyncTrackPedHooks(sync);

  // The world anchor waits for its owner; without one the constraint keeps
  // its identity reference.
  JointDriverPedHooks joints;
  joints.vehicle = [](CPed* ped) { return ped->vehicle; };
  joints.propAnim = [](CPed* ped) -> CEntity* {
    return ped->propInUse && ped->propInUse->IsPropAnim() ? ped->propInUse : nullptr;
  };
  joints.animFlag = [](CEntity* e) -> int32_t* {
    CPed* ped = LivePed(e);
    return ped ? &ped->animFlag : nullptr;
  };
  joints.motionController = [](CPed* ped) { return ped->blendGroup; };
  joints.setJointDriversActive = [](CPed* ped) { ped->jointDriversActive = 1; };
  SetJointDriverPedHooks(joints);
}
