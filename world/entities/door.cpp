/*
 * Opens, closes and swings prop-anim doors and queues the markers drawn at doors and lockers.
 * OpenDoor and CloseDoor change the open flag and play an action node, while a pushed door is
 * driven by openAmount: the door manager asks ComputeDoorPush for an amount, calls BeginPush and
 * StepAndAnimate, and UpdateDoor lets the door fall shut again. The lock state passes to and from
 * the door table under the key of the prop's trigger. Markers gather in one fixed array shared by
 * the props until ClearHighlights resets its count.
 */
#include "world/entities/door.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/audio_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/entities/door_manager.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail.h"
#include "world/entities/rail_prop.h"
#include "world/entities/rides.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/collision/builtin_col_models.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/trigger_record.h"

namespace {

HighlightQuad g_highlights[kHighlightQuadCapacity];
int32_t g_highlightCount = 0;
bool g_highlightsOn = true;

bool IsPlayer(const CEntity* ped) { return ped && svc::Peds().IsPlayerPed(ped); }

bool Plays(const CPropAnim* prop, const char* name) {
  return svc::ActionTrees().PropIsPlaying(prop, name);
}
ActionNode* Bank(const char* path) { return svc::ActionTrees().BankAtPath(path); }

const CPAnimModelInfo* PAnimModel(int32_t modelIndex) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
  return info && info->kind == kModelInfoPAnim ? static_cast<const CPAnimModelInfo*>(info)
                                               : nullptr;
}

bool HasDoorColModel(const CPropAnim* prop) {
  const CPAnimModelInfo* info = PAnimModel(prop->modelIndex);
  return info && info->doorColModel;
}

// Door kind 2 mirrors kind 1 across the hinge: its panel swings from the
// other side, so the door's x axis runs the other way.
bool IsReversedDoorModel(const CPropAnim* prop) {
  const CPAnimModelInfo* info = PAnimModel(prop->modelIndex);
  return info && info->doorColModel && info->doorColModel == GetDoorColModel(2);
}

void RaiseDoorEvent(CPropAnim* prop, bool opened) { svc::Script().RaiseDoorEvent(prop, opened); }

bool IsModel(const CEntity* e, const char* name) {
  const CBaseModelInfo* info = e->GetModelInfo();
  return info && info->nameKey == ComputeNameHash(name);
}

bool IsDoorModel(const CPropAnim* prop) { return prop->IsDoorModel(); }

// The ped checks shared by opening a door and pushing it.
bool PedMayUseDoor(const CPropAnim* door, CEntity* ped) {
  // Each lock binds its own group: a player is stopped by IsLocked, another ped by
  // kPropLockedToPeds, so a door can be shut to one and open to the other.
  // CDoorManager::AddDoorUser repeats these tests in the same order, so a change here usually
  // belongs there too.
  const bool player = IsPlayer(ped);
  if (player && door->IsLocked()) return false;
  if (!player && (door->propFlags[kPropLockedToPeds] || svc::Peds().IsActionContextBusy(ped)))
    return false;
  if (svc::Peds().IsRatOrDog(ped)) return false;
  if (!DoorIsObjectiveTargetBeyond(door, ped)) return false;
  const bool linked = svc::Peds().HasAttachmentLink(ped);
  if (!player && linked) return false;
  if (player && linked && !svc::Peds().AttachedEntityAllowsDoors(ped)) return false;
  return true;
}

// Cosine of the angle between two directions on the ground, height ignored. (1, 0) against (3, 4)
// gives 3 / 5 = 0.6. A vector without ground length gives -1, which fails the callers' test for at
// least 0.75.
float PlanarCos(const CVector& forward, const CVector& to) {
  const float a = std::sqrt(forward.x * forward.x + forward.y * forward.y);
  const float b = std::sqrt(to.x * to.x + to.y * to.y);
  if (a <= 0.0f || b <= 0.0f) return -1.0f;
  return (forward.x * to.x + forward.y * to.y) / (a * b);
}

float AngleBetween(CVector a, CVector b) {
  a.Normalise();
  b.Normalise();
  // Rounding can carry the dot product of two unit vectors just past 1, where acos returns NaN.
  return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
}

uint32_t DoorKey(const CPropAnim* prop) { return prop->trigger ? prop->trigger->nameKey : 0u; }

}  // namespace

void PropAnimDoors::ApplyPlacedDoorState(CPropAnim* prop) {
  if (!prop->trigger) return;
  ApplyDoorState(prop, DoorKey(prop), (prop->trigger->flags & TriggerRecord::kFlagLocked) != 0);
}

void PropAnimDoors::StorePlacedDoorState(CPropAnim* prop) {
  if (prop->trigger) StoreDoorState(prop, DoorKey(prop));
}

void PropAnimDoors::UpdateLocker(CPropAnim* prop) {
  PropAttributes attributes;
  if (prop->AttributesOf(attributes) && attributes.classKey == ComputeNameHash("LOCKER"))
    UpdateLockerHighlight(prop, prop->IsLocked());
}

void PropAnimDoors::BeginPush(CPropAnim* p) {
  if (!p) return;
  p->BindActionContext();
  if (Plays(p, "OpenParametric")) return;
  if (!p->IsOpen()) p->propFlags[kPropDoorPushedOpen] = 1;
  if (ActionNode* bank = Bank(kDoorOpenParametricPath)) p->PlayActionNode(bank);
}

void PropAnimDoors::StepAndAnimate(CPropAnim* p) {
  if (!p) return;
  if (p->controller) svc::ActionTrees().StepPropController(p, CFrameTimer::m_timeStep / 30.0f);
  p->UpdateAnim();
}

// --- Door state
// ------------------------------------------------------------------------------------

void PropAnimDoors::ApplyDoorState(CPropAnim* prop, uint32_t key, bool defaultLocked) {
  if (!prop || !IsDoorModel(prop)) return;
  bool locked = false, lockedToPeds = false, open = false;
  // This lookup also enters an unknown key in the table with the default lock; from then on the
  // stored state counts and the default is ignored.
  CDoorManager::GetDoorState(key, defaultLocked, &locked, &lockedToPeds, &open);
  prop->SetLocked(locked);
  prop->propFlags[kPropLockedToPeds] = lockedToPeds ? 1 : 0;
  // No ped is passed, so the lock tests are skipped and a door can be restored both open and
  // locked. The immediate form puts it at its open end without the swing.
  if (open && !prop->IsOpen() && !Plays(prop, "Opening")) OpenDoor(prop, 0, nullptr, true);
  if (lockedToPeds) svc::AI().SetPathable(prop, false);
}

void PropAnimDoors::StoreDoorState(CPropAnim* prop, uint32_t key) {
  if (!prop) return;
  // The open bit is not written back here, only the two locks; a key the table lacks is added if
  // there is room.
  CDoorManager::SetDoorLocked(key, prop->IsLocked());
  CDoorManager::SetDoorLockedToPeds(key, prop->propFlags[kPropLockedToPeds] != 0);
}

ActionNode* PropAnimDoors::StartBank(CPropAnim* prop) {
  if (!prop) return nullptr;
  if (prop->propFlags[kPropForceOpen]) {
    if (Plays(prop, "Opening")) return nullptr;
    prop->SetOpen(true);
    return Bank(kDoorOpenedImmediatePath);
  }
  if (!prop->IsOpen() && !Plays(prop, "Closing")) {
    prop->SetOpen(false);
    return Bank(kDoorClosedImmediatePath);
  }
  return nullptr;
}

// True means the request was accepted, not that this call changed the door: it is also returned
// while the opening already plays, or when no bank is found and the flags stay as they were.
bool PropAnimDoors::OpenDoor(CPropAnim* prop, int32_t openedBy, CEntity* ped, bool immediate) {
  if (!prop || prop->IsOpen()) return false;
  if (ped && !PedMayUseDoor(prop, ped)) return false;
  prop->BindActionContext();
  if (Plays(prop, "Opening")) return true;
  ActionNode* bank = Bank(immediate ? kDoorOpenedImmediatePath : kDoorOpeningPath);
  if (!bank) return true;
  if (immediate) prop->openAmount = 1.0f;
  // Without a door collision model the prop's own collision would block the open doorway, so it is
  // switched off here and back on in CloseDoor. With one, the collision is left as it is.
  if (!HasDoorColModel(prop)) {
    prop->SetFlag(kEfCollidable, false);
    prop->SetFlag(kEfRecordTouching, false);
  }
  prop->propFlags[kPropOpenedBy] = openedBy;
  prop->propFlags[kPropOpenedByCopy] = openedBy;
  prop->SetOpen(true);
  RaiseDoorEvent(prop, true);
  prop->PlayActionNode(bank);
  if (immediate) prop->UpdateAnim();
  return true;
}

bool PropAnimDoors::CloseDoor(CPropAnim* prop, CEntity* ped) {
  if (!prop || !prop->IsOpen()) return false;
  if (ped) {
    if (IsPlayer(ped) ? prop->IsLocked() : prop->propFlags[kPropLockedToPeds] != 0) return false;
  }
  prop->BindActionContext();
  if (Plays(prop, "Closing")) return true;
  ActionNode* bank = Bank(kDoorClosingPath);
  if (!bank) return true;
  if (!HasDoorColModel(prop)) {
    prop->SetFlag(kEfCollidable, true);
    prop->SetFlag(kEfRecordTouching, true);
    // The door is solid again from here, so vehicles without a driver that reach into it are
    // removed.
    ClearDoorway(prop);
  }
  // The copy keeps who opened the door last; only opening writes it.
  prop->propFlags[kPropOpenedBy] = 0;
  prop->SetOpen(false);
  RaiseDoorEvent(prop, false);
  prop->PlayActionNode(bank);
  return true;
}

void PropAnimDoors::UpdateDoor(CPropAnim* prop, float timeStep) {
  if (!prop) return;
  if (!HasDoorColModel(prop)) {
    prop->SetFlag(kEfCollidable, !prop->IsOpen());
    prop->SetFlag(kEfRecordTouching, !prop->IsOpen());
  }
  prop->BindActionContext();
  if (Plays(prop, "OpenParametric")) {
    // The door falls shut with growing speed. At a time step of 1 and from speed 0, three updates
    // take off 0, 0.0015 and 0.003, as the speed goes 0, 0.075, 0.15. A push that moves the door
    // sets the speed back to 0 in CDoorManager::Process.
    prop->openAmount -= 0.02f * timeStep * prop->doorClosingSpeed;
    prop->doorClosingSpeed += 0.075f;
    if (prop->IsLocked()) CDoorManager::AddSolidDoor(prop);
    if (prop->openAmount <= 0.0f) {
      prop->openAmount = 0.0f;
      if (prop->IsOpen()) svc::Audio().PlaySoundAt("SCDOOR_Close", prop->GetPosition());
      if (ActionNode* bank = Bank(kDoorClosedImmediatePath)) prop->PlayActionNode(bank);
    } else {
      // The player is entered as a user again while the door is ajar, so the next Process measures
      // the push anew; pairs last for one Process only.
      if (prop->propFlags[kPropUserAllowed])
        if (CEntity* player = svc::Peds().PlayerAsDoorUser())
          CDoorManager::AddDoorUser(player, prop);
      CDoorManager::AddPassDoor(prop);
    }
  }
  UpdateDoorIndicator(prop);
}

float PropAnimDoors::GetWidth(const CPropAnim* prop) {
  ColModelBounds b;
  return prop && prop->GetColBounds(b) ? b.boxMax.x - b.boxMin.x : 0.0f;
}

// How far open, from 0 to 1, the ped's body holds the door; 0 when it is out of reach or on the
// wrong side. For a player in reach of a door with kPropUserAllowed, the call also tries to take
// the door, even if the amount is 0.
float PropAnimDoors::ComputeDoorPush(CPropAnim* door, CEntity* ped) {
  if (!door || !ped || !door->rwObject) return 0.0f;
  CVector hinge = door->GetPosition();
  svc::Animation().DoorHinge(door, hinge);
  const float w = GetWidth(door);
  const float r = kDoorReach;
  const CVector& at = ped->GetPosition();
  if (!(at.z < hinge.z + w)) return 0.0f;
  const bool reversed = IsReversedDoorModel(door);
  CVector x;
  door->GetRight(x);
  if (reversed) x = x * -1.0f;
  x.Normalise();
  const CVector middle = hinge + x * (0.5f * w);
  if (!((at - middle).Magnitude() < r + w)) return 0.0f;
  CVector l = at - hinge;
  l.Normalise();
  CVector s = CrossProduct(l, CVector(0.0f, 0.0f, 1.0f));
  s.Normalise();
  s = s * (reversed ? (r + 0.3f) : -(r + 0.3f));
  // v is the direction the panel is pushed to: l leads from the hinge to the ped and s shifts it
  // sideways by 0.8. With the hinge at the origin, width 1, x (1, 0, 0), forward (0, 1, 0) and a
  // ped at (0.5, 0, 0), the first term is 0 and s is (0, 0.8, 0), so v lies 90 degrees from x and
  // the amount is 1.571 / 1.741 = 0.90.
  CVector v = l * (at - middle).Magnitude() + s;
  v.Normalise();
  static const float kLimit = 3.14159265f / 2.0f + 0.17f;
  CVector forward;
  door->GetForward(forward);
  float amount = 0.0f;
  // A direction more than about 100 degrees from forward is on the side the door does not open to
  // and gives no push.
  if (AngleBetween(v, forward) <= kLimit) amount = std::min(AngleBetween(v, x) / kLimit, 1.0f);
  if (IsPlayer(ped) && door->propFlags[kPropUserAllowed]) {
    if (svc::World().TakeDoor(door)) svc::Peds().PlayerUsesDoor(door);
  }
  return amount;
}

void PropAnimDoors::ClearDoorway(CPropAnim* prop) {
  if (!prop || IsModel(prop, "BikeGar")) return;
  ColModelBounds box;
  if (!prop->GetColBounds(box)) return;
  CEntity* found[16] = {};
  int32_t count = 0;
  CWorld::FindEntitiesInRange(prop->GetPosition(), 5.0f, false, &count, 16, found,
                              kWorldListVehicles);
  const CMatrix& m = prop->GetMatrix();
  for (int32_t i = 0; i < count && i < 16; ++i) {
    CEntity* vehicle = found[i];
    if (!vehicle || svc::Vehicles().HasDriver(vehicle)) continue;
    // The vehicle's bounding sphere, shrunk a little, in the door's frame.
    CVector centre;
    vehicle->GetBoundCentre(centre);
    const CVector d = centre - m.position;
    const CVector local(d.Dot(m.right), d.Dot(m.forward), d.Dot(m.up));
    const float radius = vehicle->GetBoundRadius() * 0.95f;
    // Clamping gives the box point nearest the sphere's centre. For a box from -1 to 1 in x and a
    // centre at x 1.5, inside it in y and z, the gap is 0.5; a bound radius of 1 counts as 0.95,
    // 0.25 is not above 0.9025, and the vehicle goes.
    const float cx = std::clamp(local.x, box.boxMin.x, box.boxMax.x);
    const float cy = std::clamp(local.y, box.boxMin.y, box.boxMax.y);
    const float cz = std::clamp(local.z, box.boxMin.z, box.boxMax.z);
    const CVector gap(local.x - cx, local.y - cy, local.z - cz);
    if (gap.MagnitudeSqr() > radius * radius) continue;
    // The effect needs the vehicle's position, so it comes before the deletion.
    svc::Effects().DoorwayEffect(vehicle->GetPosition());
    CWorld::RemoveAndDelete(vehicle);
  }
}

void PropAnimDoors::GetFacing(const CPropAnim* door, const CEntity* ped, bool* facesDoor,
                              bool* facesSocket) {
  // Both answers start false, so they hold even on an early return; either pointer may be null.
  // The limit of 0.75 allows about 41 degrees to each side.
  if (facesDoor) *facesDoor = false;
  if (facesSocket) *facesSocket = false;
  if (!door || !ped) return;
  CVector forward;
  ped->GetForward(forward);
  CVector centre;
  door->GetBoundCentre(centre);
  if (facesDoor) *facesDoor = PlanarCos(forward, centre - ped->GetPosition()) >= 0.75f;
  CVector quad[4];
  if (facesSocket && svc::ActionTrees().PropUsageQuad(door, 0, quad)) {
    CVector socket;
    TransformPointCopy(socket, door->GetMatrix(), (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f);
    *facesSocket = PlanarCos(forward, socket - ped->GetPosition()) >= 0.75f;
  }
}

void PropAnimDoors::UpdateDoorIndicator(CPropAnim* prop) {
  if (!prop) return;
  const int32_t target = prop->IsOpen() ? 0 : 255;
  const int32_t a = prop->doorIndicatorAlpha;
  // The alpha moves at most 65 per call: 0, 65, 130, 195, 255 for a shut door. It runs before the
  // returns below so that it stays current while the marker is not queued.
  prop->doorIndicatorAlpha =
      static_cast<int16_t>(a < target ? std::min(a + 65, target) : std::max(a - 65, target));
  if (prop->IsLocked() || prop->IsOpen() || IsModel(prop, "HallWind") ||
      prop->propFlags[kPropHighlightOff] || !g_highlightsOn)
    return;
  CEntity* player = svc::Peds().PlayerAsDoorUser();
  if (!player || (player->GetPosition() - prop->GetPosition()).Magnitude() >= 20.0f) return;
  // 255 means not yet asked; the answer is fetched once, when the player is first within range,
  // and kept on the prop.
  if (prop->leadsOutside == 255) prop->leadsOutside = svc::World().DoorLeadsOutside(prop) ? 1 : 0;
  // The feet-sync socket, else the nearer of the bottom and left ones.
  CMatrix socket;
  if (!prop->GetSocketPosition(ComputeNameHash("FeetSync"), socket, false)) {
    CMatrix bottom, left;
    const bool hasBottom =
        prop->GetSocketPosition(ComputeNameHash("FeetSyncBottom"), bottom, false);
    const bool hasLeft = prop->GetSocketPosition(ComputeNameHash("FeetSyncLeft"), left, false);
    if (!hasBottom && !hasLeft) return;
    const CVector& at = player->GetPosition();
    const bool leftNearer = hasLeft && (!hasBottom || (left.position - at).MagnitudeSqr() <
                                                          (bottom.position - at).MagnitudeSqr());
    socket = leftNearer ? left : bottom;
  }
  QueueHighlight(socket, prop->leadsOutside ? kDoorIndicatorOutsideColour : kDoorIndicatorColour,
                 0.93f, 1.0f, kTextureDoorIndicator, static_cast<float>(prop->doorIndicatorAlpha));
}

// --- Lockers and highlights ----------------------------------------------------------------------

void PropAnimDoors::ApplyLockerState(CPropAnim* prop) {
  if (!prop || !prop->trigger) return;
  // Starting from the prop's flag matters: Apply writes nothing for a key the table lacks, and the
  // flag then keeps its value.
  bool opened = prop->propFlags[kPropLockerOpened] != 0;
  CLockerStates::Apply(DoorKey(prop), &opened);
  prop->propFlags[kPropLockerOpened] = opened ? 1 : 0;
}

void PropAnimDoors::MarkLockerOpened(CPropAnim* prop) {
  if (!prop || !prop->trigger) return;
  bool opened = prop->propFlags[kPropLockerOpened] != 0;
  CLockerStates::MarkOpened(DoorKey(prop), &opened);
  prop->propFlags[kPropLockerOpened] = opened ? 1 : 0;
}

void PropAnimDoors::UpdateLockerHighlight(CPropAnim* prop, bool locked) {
  if (!prop || prop->user || prop->propFlags[kPropHighlightOff]) return;
  if (!g_highlightsOn) return;
  CEntity* player = svc::Peds().PlayerAsDoorUser();
  if (!player || (player->GetPosition() - prop->GetPosition()).Magnitude() >= 20.0f) return;
  CMatrix socket;
  if (!prop->GetSocketPosition(ComputeNameHash("FeetSync"), socket, false)) return;
  QueueHighlight(socket, locked ? kLockerLockedColour : kLockerColour, 0.33f, 1.0f,
                 locked ? kTextureLocked : kTextureUnlocked, 0.0f);
}

void PropAnimDoors::QueueHighlight(const CMatrix& matrix, uint32_t colour, float scale, float size,
                                   int32_t texture, float value) {
  // A full queue drops the marker; earlier ones stay as they are.
  if (g_highlightCount >= kHighlightQuadCapacity) return;
  HighlightQuad& q = g_highlights[g_highlightCount++];
  q.matrix = matrix;
  q.colour = colour;
  q.scale = scale;
  q.size = size;
  q.texture = texture;
  q.value = value;
}

int32_t PropAnimDoors::GetHighlightCount() { return g_highlightCount; }
const HighlightQuad* PropAnimDoors::GetHighlight(int32_t i) {
  return i >= 0 && i < g_highlightCount ? &g_highlights[i] : nullptr;
}
void PropAnimDoors::ClearHighlights() { g_highlightCount = 0; }
void PropAnimDoors::SetHighlightsOn(bool on) { g_highlightsOn = on; }
bool PropAnimDoors::HighlightsOn() { return g_highlightsOn; }

// --- Rail prop ----------------------------------------------------------------------------------

void PropAnimDoors::UpdateRailProp(CPropAnim* prop) {
  if (!prop || prop->modelIndex != kRailPropModel) return;
  RailPointList* rail = RailPools::RailOfNumber(prop->railIndex);
  PlayerRailState* state = svc::Peds().RailStateOfPlayer();
  RailPlayer player;
  if (!rail || !state || !svc::Peds().RailPlayerView(player)) return;
  // Until the grab flag is set the step goes to the approach code; once set, the grab takes over.
  if (!prop->propFlags[kPropRailGrab]) {
    UpdateRailApproach(prop, rail, player, *state);
    return;
  }
  // The grab's actions are the player's, through its service.
  RailGrabActions actions;
  actions.resetPedValue = [] { svc::Peds().ResetRailPedValue(); };
  actions.setAttachMatrix = [](const CMatrix& m) { svc::Peds().SetPlayerAttachMatrix(m); };
  actions.mount = [](CEntity* prop) { svc::Peds().MountProp(prop); };
  UpdateRailGrab(prop, rail, player, *state, actions);
}

void PropAnimDoors::ResetState() {
  g_highlightCount = 0;
  g_highlightsOn = true;
}
