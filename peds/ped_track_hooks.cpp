// The peds' answers to the damage, health and hit-reaction tracks.
#include "acttree/controller/hit_sync_tracks.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"

// Each answer is a lambda that captures nothing, so it works from the ped it is handed.
void InstallPedTrackHooks() {
  SyncTrackPedHooks sync;
  sync.grapplePartner = [](CPed* ped) { return ped->GetGrapplePartner(); };
  sync.setHeading = [](CPed* ped, float heading) { ped->facts.Heading = heading; };
  // The motion intention back to standing and facing where the ped faces.
  sync.resetMotionIntention = [](CPed* ped) {
    CVector f;
    ped->GetForward(f);
    PedActionRequests* r = ped->Requests();
    // Only x and y come from the forward vector; z is set to zero in both directions, so the
    // request stays level even when the ped is tilted.
    r->IntentionDirection[0] = f.x;
    r->IntentionDirection[1] = f.y;
    r->IntentionDirection[2] = 0.0f;
    r->FaceDirection[0] = f.x;
    r->FaceDirection[1] = f.y;
    r->FaceDirection[2] = 0.0f;
    r->IntentionSpeed = 0.0f;
  };
  sync.usedObject = [](CPed* ped) -> CEntity* {
    // A prop in use wins over one merely targeted.
    if (ped->propInUse) return ped->propInUse;
    return ped->propTarget.Get();
  };
  sync.vehicleOrProp = [](CPed* ped) -> CEntity* {
    return ped->vehicle ? ped->vehicle : ped->propInUse;
  };
  sync.propTargetSocket = [](CPed* ped, const CEntity* e) -> uint32_t {
    // Zero stands for no socket, so a null entity, one that is not the ped's current target, and a
    // socket of zero or less all give the same answer.
    return e && e == ped->propTarget.Get() && ped->propTargetSocket > 0
               ? static_cast<uint32_t>(ped->propTargetSocket)
               : 0u;
  };
  // Both switches are ignored; the answer is whatever target the ped has.
  sync.chooseTarget = [](CPed* ped, bool, bool) { return ped->GetTarget(); };
  SetSyncTrackPedHooks(sync);
}
