// Stands in for the owners of script-made things until they land: resolves
// nothing and records each request (call names "Script:<what>").
#include "script/script_hooks.h"

#include "platform/call_record.h"
#include "script/script_mgr.h"

namespace {
void* LeastResolvePed(int32_t, int32_t) { return nullptr; }
void LeastDeleteScriptPed(int32_t, int32_t) { plat::RecordCall("Script:DeleteScriptPed"); }
void LeastReleaseModel(int32_t) { plat::RecordCall("Script:ReleaseModel"); }
int32_t LeastPedModel(int32_t, int32_t) { return -1; }
bool LeastIsWeaponModel(int32_t) { return false; }
void LeastReleaseWeaponModel(int32_t) { plat::RecordCall("Script:ReleaseWeaponModel"); }
bool LeastObjectResolves(int32_t) { return false; }
void LeastDeleteObject(int32_t) { plat::RecordCall("Script:DeleteObject"); }
bool LeastVehicleResolves(int32_t) { return false; }
bool LeastIsPlayerVehicle(int32_t) { return false; }
void LeastMakeVehicleAmbient(int32_t) { plat::RecordCall("Script:MakeVehicleAmbient"); }
void LeastDeleteVehicle(int32_t) { plat::RecordCall("Script:DeleteVehicle"); }
// Unlike the other requests here, this one leaves no record.
void LeastSetPickupOwner(int32_t, int32_t) {}
void LeastDeletePickup(int32_t) { plat::RecordCall("Script:DeletePickup"); }
void LeastRemoveBlip(int32_t handle) {
  plat::RecordCall("Script:RemoveBlip");
  // Scripts must forget the handle as well. A hook set in place of this default has to see to that
  // itself, because Filled then leaves this function out.
  CScriptMgr::RemoveBlipFromScripts(handle);
}
// The three outputs are not written, so callers must test the result before reading them.
bool LeastBlipPosition(int32_t, float*, float*, float*) { return false; }
void LeastRequestWorldMarker(uint8_t, float, float, float, float, float) {
  plat::RecordCall("Script:RequestWorldMarker");
}
// Completes a partial set: a member that is set stays and a null one takes its default, so callers
// can use the members listed here without a null test. A new hook needs a FILL line, or it stays
// null when unset.
ScriptOwnerHooks Filled(const ScriptOwnerHooks& in) {
  ScriptOwnerHooks h = in;
#define FILL(member, fn) \
  if (!h.member) h.member = fn
  FILL(resolvePed, LeastResolvePed);
  FILL(deleteScriptPed, LeastDeleteScriptPed);
  FILL(releaseModel, LeastReleaseModel);
  FILL(pedModel, LeastPedModel);
  FILL(isWeaponModel, LeastIsWeaponModel);
  FILL(releaseWeaponModel, LeastReleaseWeaponModel);
  FILL(objectResolves, LeastObjectResolves);
  FILL(deleteObject, LeastDeleteObject);
  FILL(vehicleResolves, LeastVehicleResolves);
  FILL(isPlayerVehicle, LeastIsPlayerVehicle);
  FILL(makeVehicleAmbient, LeastMakeVehicleAmbient);
  FILL(deleteVehicle, LeastDeleteVehicle);
  FILL(setPickupOwner, LeastSetPickupOwner);
  FILL(deletePickup, LeastDeletePickup);
  FILL(removeBlip, LeastRemoveBlip);
  FILL(blipPosition, LeastBlipPosition);
  FILL(requestWorldMarker, LeastRequestWorldMarker);
#undef FILL
  return h;
}

// Filled at start-up, so the hooks can be called before any owner sets its own.
ScriptOwnerHooks g_hooks = Filled(ScriptOwnerHooks{});
}  // namespace

// Replaces the whole set and does not merge with the last one. After a call that sets only
// deleteObject, a second that sets only deletePickup puts deleteObject back to its default. To
// change one hook, copy the current set first and edit that.
void SetScriptOwnerHooks(const ScriptOwnerHooks& hooks) { g_hooks = Filled(hooks); }
// Refers to the live set, so a later set or reset shows through a reference already held.
const ScriptOwnerHooks& GetScriptOwnerHooks() { return g_hooks; }
void ResetScriptOwnerHooks() { g_hooks = Filled(ScriptOwnerHooks{}); }
