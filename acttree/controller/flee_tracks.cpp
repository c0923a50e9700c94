/*
 * Moves peds away from or towards places by giving movement orders through the ped service. Start
 * stores the context, and where a run needs a goal it fixes one as a safe reference, a point in
 * the track's image or a queued AI objective. Update then renews the order, and a false result
 * ends the track. Constructors fill the image with defaults that Start and Update read back by
 * offset. The two tracks that queue objectives share ServeMoveObjective, which turns the ped's
 * current objective into an order.
 */
#include "acttree/controller/flee_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"

namespace {
constexpr uint32_t kFleeFlags = 0x254;
constexpr float kFleeSpeed = 1.5f;
constexpr float kFleeArrival = 2.0f;
constexpr int32_t kCorneredStimulus = 42;
constexpr uint32_t kWalkFlags = 0x14;
constexpr float kNearRadius = 0.3f;
constexpr float kAwayFarDistance = 20.0f;

CPed* PedOf(const ActionContext* c) { return c ? c->Ped : nullptr; }

CVector PositionOf(CPed* ped) {
  CEntity* e = ped ? svc::Peds().PedEntity(ped) : nullptr;
  return e ? e->GetPosition() : CVector();
}

CEntity* PlayerEntity() {
  CPed* player = svc::Peds().PlayerPed();
  return player ? svc::Peds().PedEntity(player) : nullptr;
}

// Height is ignored, so a ped directly above or below a place counts as being at distance 0.
float FlatDistance(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The field's type comes from its declaration in the image struct. Writes name their type by hand,
// so changing a field's type means changing each Set of it too.
#define FIELD(Img, name) Image().Get<decltype(Img::name)>(offsetof(Img, name))

// A point is three consecutive floats: offset 16 reads x at 16, y at 20 and z at 24. SetPoint
// writes the same layout.
CVector GetPoint(const Track& t, uint32_t offset) {
  const ObjectImage& i = t.Image();
  return CVector(i.Get<float>(offset), i.Get<float>(offset + 4), i.Get<float>(offset + 8));
}
void SetPoint(Track& t, uint32_t offset, const CVector& v) {
  t.Image().Set<float>(offset, v.x);
  t.Image().Set<float>(offset + 4, v.y);
  t.Image().Set<float>(offset + 8, v.z);
}

void KeepNodeAlive(Track& t) { t.Image().Set<uint8_t>(kTrackKeepAliveOffset, 1); }

// The current move objective's order; a refused order takes the objective out.
bool ServeMoveObjective(CPed* ped, int32_t kind, float radius, bool ownRadius) {
  MoveObjectiveFacts move;
  // An objective of another kind ends the track but stays in place, because only the kind being
  // served may be removed below.
  if (!svc::AI().CurrentMoveObjective(ped, &move) || move.kind != kind) return false;
  const CVector at(move.target[0], move.target[1], move.target[2]);
  // With ownRadius false the radius argument is ignored and the objective's own arrival radius is
  // used.
  if (svc::Peds().MoveTo(ped, at, kWalkFlags, move.speed, ownRadius ? radius : move.arrivalRadius))
    return true;
  svc::AI().RemoveCurrentObjective(ped);
  return false;
}
}  // namespace

// --- Flee ----------------------------------------------------------------------------------------

FleeTrack::FleeTrack() : ContextTrack(sizeof(FleeTrackImage)) {
  using Img = FleeTrackImage;
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(Img, nearDistance), 5.0f);
  Image().Set<float>(offsetof(Img, farDistance), 30.0f);
  Image().Set<uint8_t>(offsetof(Img, broadcastStuck), 1);
}

bool FleeTrack::Start(ActionContext* context) {
  using Img = FleeTrackImage;
  m_context = context;
  // Marks the run as new, so that exactly one Update passes true for first to MoveAwayFrom.
  Image().Set<uint8_t>(offsetof(Img, firstFrame), 1);
  CPed* ped = PedOf(context);
  if (!ped) return true;
  // What to flee from: the first that the ped has.
  CEntity* from = nullptr;
  bool havePoint = false;
  CVector point;
  // Each later source is tried only while from is still null: the ped's target if fleeTarget is
  // set, the flee objective's entity, the last attacker, the current stimulus, then the player.
  if (FIELD(Img, fleeTarget)) from = svc::Peds().TargetEntity(ped);
  if (!from) from = svc::AI().FleeObjectiveEntity(ped);
  if (!from && context->ActionState) from = context->ActionState->Attacker;
  // havePoint becomes true only for a stimulus that has a place but no entity. If it names an
  // entity, that entity is followed instead of the fixed place.
  if (!from) havePoint = svc::AI().CurrentStimulusPlace(ped, &from, &point) && !from;
  if (!from && !havePoint) from = PlayerEntity();
  m_fled.Set(from);
  if (havePoint) SetPoint(*this, offsetof(Img, fledPoint), point);
  svc::Peds().SetFleeing(ped, true);
  return true;
}

bool FleeTrack::Update(float) {
  using Img = FleeTrackImage;
  CPed* ped = PedOf(m_context);
  if (!ped) return false;
  CEntity* from = m_fled.Get();
  // An entity's position is read afresh on each update, so the ped keeps fleeing a pursuer that
  // moves; a stimulus's place stays as Start saved it.
  const CVector point = from ? from->GetPosition() : GetPoint(*this, offsetof(Img, fledPoint));
  const bool first = FIELD(Img, firstFrame) != 0;
  Image().Set<uint8_t>(offsetof(Img, firstFrame), 0);
  if (svc::Peds().MoveAwayFrom(ped, point, first, kFleeFlags, kFleeSpeed, kFleeArrival,
                               FIELD(Img, nearDistance), FIELD(Img, farDistance)))
    return true;
  // Cornered: the ones around notice.
  if (FIELD(Img, broadcastStuck))
    svc::AI().AddStimulus(kCorneredStimulus, svc::Peds().PedOf(from), ped);
  return false;
}

// Takes back the fleeing mark that Start set on the ped.
bool FleeTrack::End() {
  if (CPed* ped = PedOf(m_context)) svc::Peds().SetFleeing(ped, false);
  return true;
}

// --- Stimuli -------------------------------------------------------------------------------------

MoveToStimulusTrack::MoveToStimulusTrack() : ContextTrack(sizeof(MoveToStimulusTrackImage)) {
  using Img = MoveToStimulusTrackImage;
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(Img, arrivalRadius), 8.0f);
  Image().Set<float>(offsetof(Img, speed), 0.5f);
  Image().Set<uint8_t>(offsetof(Img, respect), 1);
}

// Only queues the objective; the walking order is given by Update once that objective is the
// current one.
bool MoveToStimulusTrack::Start(ActionContext* context) {
  using Img = MoveToStimulusTrackImage;
  m_context = context;
  if (CPed* ped = PedOf(context))
    svc::AI().QueueMoveToStimulusObjective(ped, FIELD(Img, speed), FIELD(Img, respect) != 0);
  return false;
}

bool MoveToStimulusTrack::Update(float) {
  using Img = MoveToStimulusTrackImage;
  CPed* ped = PedOf(m_context);
  // Serves objectives of kind 24 and no other, with this track's arrivalRadius in place of the
  // objective's.
  return ped && ServeMoveObjective(ped, 24, FIELD(Img, arrivalRadius), true);
}

MoveAwayFromStimulusTrack::MoveAwayFromStimulusTrack()
    : ContextTrack(sizeof(MoveAwayFromStimulusTrackImage)) {
  using Img = MoveAwayFromStimulusTrackImage;
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(Img, safeDistance), 10.0f);
  Image().Set<float>(offsetof(Img, speed), 0.5f);
}

bool MoveAwayFromStimulusTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool MoveAwayFromStimulusTrack::Update(float) {
  using Img = MoveAwayFromStimulusTrackImage;
  CPed* ped = PedOf(m_context);
  CVector at;
  // The stimulus is looked up on each update, so the ped reacts to the current one, and the track
  // ends when there is none.
  if (!ped || !svc::AI().CurrentStimulusPlace(ped, nullptr, &at)) return false;
  const float d = FlatDistance(PositionOf(ped), at);
  const float safe = FIELD(Img, safeDistance);
  if (d > safe) return false;
  // The near distance is what is still missing to safety: with safeDistance 10 and the stimulus 4
  // away, the ped is asked to gain at least 6.
  return svc::Peds().MoveAwayFrom(ped, at, false, kWalkFlags, FIELD(Img, speed), kNearRadius,
                                  safe - d, kAwayFarDistance);
}

// --- Looking around ------------------------------------------------------------------------------

InvestigateAreaTrack::InvestigateAreaTrack() : ContextTrack(sizeof(InvestigateAreaTrackImage)) {
  using Img = InvestigateAreaTrackImage;
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(Img, arrivalRadius), 2.0f);
  Image().Set<float>(offsetof(Img, speed), 0.5f);
  Image().Set<float>(offsetof(Img, waitMs), 5000.0f);
}

bool InvestigateAreaTrack::Start(ActionContext* context) {
  using Img = InvestigateAreaTrackImage;
  m_context = context;
  Image().Set<int32_t>(offsetof(Img, state), 0);
  CVector spot;
  const int32_t source = FIELD(Img, spotSource);
  if (source == 0) {
    if (CEntity* player = PlayerEntity()) spot = player->GetPosition();
  } else if (source == 1) {
    // Where the ped last heard something: its current stimulus's place.
    if (CPed* ped = PedOf(context)) svc::AI().CurrentStimulusPlace(ped, nullptr, &spot);
  }
  // The spot is fixed here for the whole run, so a player who walks on is not followed. A source
  // other than 0 or 1 leaves the default vector.
  SetPoint(*this, offsetof(Img, spot), spot);
  return true;
}

// Runs through three states: 0 gives a first order at zero speed, 1 walks to the spot, 2 waits
// there. State 0 falls through to 1, so the walking order goes out in the same update.
bool InvestigateAreaTrack::Update(float) {
  using Img = InvestigateAreaTrackImage;
  CPed* ped = PedOf(m_context);
  if (!ped) return false;
  const CVector spot = GetPoint(*this, offsetof(Img, spot));
  int32_t state = FIELD(Img, state);
  if (state == 0) {
    svc::Peds().MoveTo(ped, spot, 2, 0.0f, kNearRadius);
    state = 1;
    Image().Set<int32_t>(offsetof(Img, state), state);
  }
  if (state == 1) {
    // When MoveTo returns false the walk is over, whatever the cause, and the wait begins.
    if (svc::Peds().MoveTo(ped, spot, kWalkFlags, FIELD(Img, speed), FIELD(Img, arrivalRadius)))
      return true;
    Image().Set<int32_t>(offsetof(Img, state), 2);
    // The wait is kept as an end time in game milliseconds: starting at 60000 with waitMs 5000, it
    // ends at the first update at or after 65000.
    Image().Set<float>(offsetof(Img, waitEndsMs),
                       static_cast<float>(CFrameTimer::m_gameTimeMs) + FIELD(Img, waitMs));
    return true;
  }
  if (state == 2) return static_cast<float>(CFrameTimer::m_gameTimeMs) < FIELD(Img, waitEndsMs);
  return false;
}

MoveToCurrentPlayerPositionTrack::MoveToCurrentPlayerPositionTrack()
    : ContextTrack(sizeof(MoveToCurrentPlayerPositionTrackImage)) {
  using Img = MoveToCurrentPlayerPositionTrackImage;
  KeepNodeAlive(*this);
  Image().Set<float>(offsetof(Img, carried), 5.0f);
  Image().Set<float>(offsetof(Img, speed), 0.5f);
}

bool MoveToCurrentPlayerPositionTrack::Start(ActionContext* context) {
  using Img = MoveToCurrentPlayerPositionTrackImage;
  m_context = context;
  CPed* ped = PedOf(context);
  CEntity* player = PlayerEntity();
  // The player's position is taken once, so the ped goes to where the player stood at Start.
  if (ped && player)
    svc::AI().QueueMoveObjective(ped, player->GetPosition(), FIELD(Img, speed), kNearRadius);
  return false;
}

bool MoveToCurrentPlayerPositionTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  // The radius passed here has no effect because ownRadius is false; the objective's own applies.
  return ped && ServeMoveObjective(ped, 0, kNearRadius, false);
}

namespace {
constexpr int32_t kEnterVehicleObjective = 5;
constexpr int32_t kCarClass = 0, kBikeClass = 1;
constexpr int32_t kCarSeats = 4;
constexpr uint32_t kToVehicleFlags = 4, kToSeatFlags = 0x1C;
constexpr float kVehicleArrival = 1.2f;
// A seat without an entry point is entered three seat widths out to its side.
constexpr float kSeatSideReach = 3.0f;
}  // namespace

bool MoveToVehicleTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Vehicle, seat and target point are worked out again on each update, so the ped follows a moving
// vehicle and switches seats if its first choice is taken.
bool MoveToVehicleTrack::Update(float) {
  CPed* ped = PedOf(m_context);
  if (!ped) return false;
  int32_t kind = -1;
  CEntity* vehicle = nullptr;
  // CurrentObjective may have filled in a vehicle for some other kind of objective, so the target
  // vehicle replaces it.
  if (!svc::AI().CurrentObjective(ped, &kind, &vehicle) || kind != kEnterVehicleObjective)
    vehicle = svc::Peds().TargetVehicle(ped);
  if (!vehicle) return false;
  VehicleService& cars = svc::Vehicles();
  const int32_t vehicleClass = cars.VehicleClass(vehicle);
  CVector target = vehicle->GetPosition();
  uint32_t flags = kToVehicleFlags;
  // The class test in the loop condition skips the search for anything but a car, which leaves the
  // vehicle's position as the target. A car without a usable seat ends up the same way.
  for (int32_t seat = 0; vehicleClass == kCarClass && seat < kCarSeats; ++seat) {
    CVector entry, offset;
    if (!cars.SeatUntaken(vehicle, seat) || !cars.SeatOffsets(vehicle, seat, &entry, &offset))
      continue;
    // An all-zero entry means the seat has no entry point. The seat's own offset is then used with
    // x tripled: x of -0.5 becomes -1.5, which keeps the side, while y and z stay.
    if (entry.x == 0.0f && entry.y == 0.0f && entry.z == 0.0f) {
      entry = offset;
      entry.x *= kSeatSideReach;
    }
    // The entry is in the vehicle's own space, so its matrix is needed to follow the way the
    // vehicle stands.
    target = TransformPoint(vehicle->GetMatrix(), entry);
    flags = kToSeatFlags;
    break;
  }
  return svc::Peds().MoveToBeside(ped, target, flags, 1.0f, kVehicleArrival,
                                  vehicleClass == kBikeClass ? vehicle : nullptr);
}
