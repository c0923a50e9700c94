/*
 * Each track takes its ped from the context it keeps at Start and turns the node's parameters into
 * a few service calls. One-shot tracks call from Start; those that watch or steer something work
 * in Update, whose result says whether they go on. The parameters lie in the track's image at the
 * offsets of its image struct, where some constructors put defaults. A count raised in Start is
 * lowered in End, so the two must see the same ped to balance.
 */
#include "acttree/controller/small_ai_tracks.h"

#include <cstddef>

#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "services/ai_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "story/schedule/school_period_schedule.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"

namespace {
constexpr float kDefaultTetherRadius = 15.0f;
// Below this squared speed a halted vehicle counts as standing.
constexpr float kHaltedSpeedSqr = 0.005f;
constexpr int32_t kExitVehicleKind = 6;

// Null for a null context as well as for one without a ped, so callers need a single test.
CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

void KeepNodeAlive(Track& t) { t.Image().Set<uint8_t>(kTrackKeepAliveOffset, 1); }

// Only for tracks whose image is a ByteParamTrackImage, since the offset comes from that struct.
uint8_t ByteParam(const Track& t) {
  return t.Image().Get<uint8_t>(offsetof(ByteParamTrackImage, value));
}
}  // namespace

AIUpdateTrack::AIUpdateTrack() : ContextTrack(sizeof(ContextTrackImage)) { KeepNodeAlive(*this); }
bool AIUpdateTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// Does no work of its own: it lasts while the context has a ped or an object.
bool AIUpdateTrack::Update(float) {
  return m_context && (m_context->Ped != nullptr || m_context->Object != nullptr);
}

NeverOffscreenTrack::NeverOffscreenTrack() : ContextTrack(sizeof(ByteParamTrackImage)) {
  // On by default, so End takes back the raise unless the node's data clears the byte.
  Image().Set<uint8_t>(offsetof(ByteParamTrackImage, value), 1);
}
bool NeverOffscreenTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::Peds().AddNeverOffscreen(ped, 1);
  return true;
}
bool NeverOffscreenTrack::Update(float) { return true; }
bool NeverOffscreenTrack::End() {
  // Without the restore byte the raise outlasts the node.
  if (CPed* ped = PedOf(m_context); ped && ByteParam(*this)) svc::Peds().AddNeverOffscreen(ped, -1);
  return true;
}

bool DisableMoveOutOfWayTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::Peds().AddMoveOutOfWayDisable(ped, 1);
  return true;
}
// Takes back the 1 that Start added, with no byte to ask first. Two overlapping nodes take a count
// of 0 through 1, 2, 1 and back to 0, so the first to end does not cancel the other.
bool DisableMoveOutOfWayTrack::End() {
  if (CPed* ped = PedOf(m_context)) svc::Peds().AddMoveOutOfWayDisable(ped, -1);
  return true;
}

SetStationaryTrack::SetStationaryTrack() : ContextTrack(sizeof(ByteParamTrackImage)) {
  KeepNodeAlive(*this);
}
bool SetStationaryTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The flag is written in the first Update rather than in Start, and the false result ends the
// track there. There is no End to set it back: a byte of 0 is what clears it.
bool SetStationaryTrack::Update(float) {
  if (CPed* ped = PedOf(m_context)) svc::Peds().SetStationary(ped, ByteParam(*this) != 0);
  return false;
}

TetherToTarget::TetherToTarget() : ContextTrack(sizeof(TetherToTargetTrackImage)) {
  Image().Set<float>(offsetof(TetherToTargetTrackImage, radius), kDefaultTetherRadius);
}
bool TetherToTarget::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  CEntity* target = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  // The target must itself be a ped. With another kind of target, or none, no call is made and the
  // ped's tether stays as it was.
  if (target && svc::Peds().PedOf(target))
    svc::Peds().TetherToEntity(ped, target,
                               Image().Get<float>(offsetof(TetherToTargetTrackImage, radius)));
  return true;
}

bool TetherClear::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::Peds().ClearTether(ped);
  return true;
}

ClearLastVehicleUsedTrack::ClearLastVehicleUsedTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool ClearLastVehicleUsedTrack::Start(ActionContext* context) {
  m_context = context;
  if (CPed* ped = PedOf(context)) svc::Peds().ClearLastVehicle(ped);
  return true;
}

namespace {
// Blips that follow a ped by its pool handle.
constexpr int32_t kPedBlipKind = 2;
constexpr int32_t kPedBlipIcon = 2;
constexpr float kPedBlipSize = 5.0f;
}  // namespace

AddBlipTrack::AddBlipTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool AddBlipTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  const int32_t handle = CPools::GetPedHandle(ped);
  // Taking off this ped's blip of the same kind first keeps a second run from adding a double.
  // Whatever HasPedBlip still finds afterwards is left to stand.
  svc::Hud().RemoveBlips(kPedBlipKind, handle);
  if (svc::Hud().HasPedBlip(handle)) return true;
  const int32_t blip = svc::Hud().AddPedBlip(handle, kPedBlipIcon);
  // A negative id means no blip was made, so there is nothing to size.
  if (blip >= 0) svc::Hud().SetBlipSize(blip, kPedBlipSize);
  return true;
}

ClearBlipTrack::ClearBlipTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool ClearBlipTrack::Start(ActionContext* context) {
  m_context = context;
  // The same kind and handle that AddBlipTrack uses, so this takes off what that track put on.
  if (CPed* ped = PedOf(context)) svc::Hud().RemoveBlips(kPedBlipKind, CPools::GetPedHandle(ped));
  return true;
}

bool TandemHelperClearTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = PedOf(context);
  if (!ped) return true;
  AIService& ai = svc::AI();
  // Both ends of the link are cleared. The helper is found through the ped, so the lookup comes
  // before the ped lets go; the ped's own end is cleared even when no helper was found.
  if (CPed* helper = ai.TandemHelper(ped)) ai.ClearTandemPartner(helper);
  ai.SetTandem(nullptr, ped);
  return true;
}

ChangeDayTrack::ChangeDayTrack() : ContextTrack(sizeof(ChangeDayTrackImage)) {
  KeepNodeAlive(*this);
}
bool ChangeDayTrack::Start(ActionContext* context) {
  m_context = context;
  // A day outside the school week becomes its first day there.
  SetCurrentDay(Image().Get<int32_t>(offsetof(ChangeDayTrackImage, day)));
  return true;
}

bool PrintTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool CTraceTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

SetHealthTrack::SetHealthTrack() : ContextTrack(sizeof(SetHealthTrackImage)) {
  KeepNodeAlive(*this);
}
bool SetHealthTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// The bytes are tested in the order set, add, reduce. With set and add both on and an amount of
// 50, health is set to 50 and nothing is added; with none on, no call is made. One Update ends the
// track in each case.
bool SetHealthTrack::Update(float) {
  using Img = SetHealthTrackImage;
  CPed* ped = PedOf(m_context);
  if (!ped) return false;
  const float amount = Image().Get<float>(offsetof(Img, amount));
  // The first byte set decides.
  if (Image().Get<uint8_t>(offsetof(Img, set)))
    svc::Peds().ChangeHealth(ped, kHealthSet, amount);
  else if (Image().Get<uint8_t>(offsetof(Img, add)))
    svc::Peds().ChangeHealth(ped, kHealthAdd, amount);
  else if (Image().Get<uint8_t>(offsetof(Img, reduce)))
    svc::Peds().ChangeHealth(ped, kHealthReduce, amount);
  return false;
}

HaltVehicleTrack::HaltVehicleTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  KeepNodeAlive(*this);
}
bool HaltVehicleTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}
// Holds ped and vehicle still frame by frame, returning true while the vehicle moves. It ends when
// the vehicle stands, or at once when there is no ped or no vehicle with controls to reach.
bool HaltVehicleTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  if (!ped) return false;
  svc::Peds().SetMotionDirections(ped, CVector());
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->IntentionSpeed = 0.0f;
  CEntity* vehicle = svc::Peds().CurrentVehicle(ped);
  RiddenVehicleControls v;
  if (!vehicle || !svc::Vehicles().RiddenControls(vehicle, v)) return false;
  // A bike wants no speed; a car's autopilot keeps no halting mode, so its
  // pedals brake it instead.
  if (v.vehicleClass != 0 && v.desiredSpeed) *v.desiredSpeed = 0.0f;
  // Class 0 is the car here. A control may be a null pointer, hence the test before each write;
  // the brake is pressed for any class that has one.
  if (v.vehicleClass == 0 && v.gasPedal) *v.gasPedal = 0.0f;
  if (v.brakePedal) *v.brakePedal = 1.0f;
  // The limit is on the square, so it stands for a speed of about 0.07: 0.1 squares to 0.01 and
  // keeps braking, 0.05 squares to 0.0025 and counts as standing. Without a body the vehicle
  // counts as halted.
  if (v.body && v.body->moveSpeed.MagnitudeSqr() >= kHaltedSpeedSqr) return true;
  int32_t kind = -1;
  // Reached only once the vehicle stands. An objective of another kind is left in place.
  if (svc::AI().CurrentObjective(ped, &kind, nullptr) && kind == kExitVehicleKind)
    svc::AI().RemoveCurrentObjective(ped);
  return false;
}
