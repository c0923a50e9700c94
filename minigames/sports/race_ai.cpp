// What the AI racers' track asks each frame: progress and catch-up moves,
// jump presses and shortcuts, the point to steer at, the throttle scale and
// the lane side; and the kart's wreck recovery.
#include <algorithm>
#include <cmath>

#include "acttree/controller/ped_action_tree.h"
#include "app/core/frame_timer.h"
#include "camera/camera_manager.h"
#include "minigames/sports/race.h"
#include "minigames/sports/race_helpers.h"
#include "peds/ped.h"
#include "vehicles/automobile.h"
#include "vehicles/vehicle.h"
#include "world/region/area_transitions.h"
#include "world/entities/pools.h"

using namespace race;

namespace {
constexpr float kCatchUpRangeSq = 6400.0f;  // 80 units
// A distance along the course, not squared like its two neighbours.
constexpr float kCatchUpGap = 150.0f;
constexpr float kFarSq = 40000.0f;  // 200 units
constexpr int32_t kJumpRequest = 4;
constexpr uint32_t kJumpHoldMs = 200;
constexpr uint32_t kWreckRecoverMs = 2500;
constexpr uint32_t kWreckSlice = 16;
constexpr int32_t kArcadeArea = 42;
constexpr float kShortcutClearRange = 3.0f;
constexpr float kLaneSearchRange = 15.0f;
// Past these multiples of its top speed a racing bike is braked: ahead of the player, and
// behind it within the catch-up distance.
constexpr float kBrakeAheadOver = 1.1f;
constexpr float kBrakeBehindOver = 1.5f;
}  // namespace

// Both limits are relative to the point's own height. With no probe set this reports no ground,
// which lets CatchUpMove go ahead but stops an AdvanceRacer call that asks for the ground check.
bool CRace::GroundUnder(const CVector& at, float above, float below) const {
  return RaceWorldProbes().ground &&
         RaceWorldProbes().ground(at + CVector(0.0f, 0.0f, above), at.z - below, nullptr, nullptr);
}

// A racer on a side path counts as standing at the node where that path rejoins, so it can be
// compared with racers on the main path.
int32_t CRace::EffectiveNode(const CRaceProgress& p) const {
  const CRaceShortcut* s = ShortcutOf(p);
  return s ? s->endNode : p.target;
}

// Strict order: equal progress gives false both ways, and GetGap relies on that. On different
// paths, a racer on a shortcut rejoining at 12 is not before one at main node 10.
bool CRace::IsBefore(const CRaceProgress& a, const CRaceProgress& b) const {
  if (a.lap != b.lap) return a.lap < b.lap;
  const bool samePath = a.list == b.list && (a.list == 0 || a.index == b.index);
  if (samePath) return a.target < b.target;
  return EffectiveNode(a) < EffectiveNode(b);
}

// Positive when the racer is behind the player, negative when it leads. A racer 10 short of its
// checkpoint, with the player 20 short of the next one 50 further on, gets 10 + 50 - 20 = 40.
float CRace::GetGap(const CRaceRacer& racer, const CRaceRacer& player) const {
  const CPed* rp = racer.Ped();
  const CPed* pp = player.Ped();
  if (!rp || !pp) return 0.0f;
  const float straight = (rp->GetPosition() - pp->GetPosition()).MagnitudeSqr();
  // Far apart, the straight line is close enough and saves the walk; the ranking supplies the
  // sign.
  if (straight > kFarSq) {
    const float d = std::sqrt(straight);
    return IsAhead(racer, player) ? -d : d;
  }
  // Working copies, so the walk leaves both racers' real progress alone.
  CRaceProgress r = racer.progress, p = player.progress;
  MoveToNextCheckpoint(r);
  MoveToNextCheckpoint(p);
  // The walk only goes forward, so a leading racer is measured the other way round and negated.
  // The strict order keeps this to a single extra call.
  if (IsBefore(p, r)) return -GetGap(player, racer);
  float gap = Dist2D(rp->GetPosition(), ProgressPosition(r));
  // Checkpoint by checkpoint up to the player's; bounded by the laps between.
  int32_t guard = (std::max(p.lap - r.lap, 0) + 1) * (NodeCount(mainPath_) + 1);
  // The guard ends the walk if the two never meet on the same progress. On a 40-node path with
  // both on one lap it allows 41 steps.
  while (!(r == p) && guard-- > 0) {
    const CVector from = ProgressPosition(r);
    Advance(r);
    MoveToNextCheckpoint(r);
    gap += Dist2D(from, ProgressPosition(r));
  }
  // With a shared checkpoint this can go negative: 10 left for the racer against 20 for the player
  // gives -10, a small lead.
  return gap - Dist2D(pp->GetPosition(), ProgressPosition(p));
}

float CRace::GetGapToPlayer(CPed* ped) {
  const int32_t i = FindRacerIndex(ped);
  const int32_t pi = PlayerIndex();
  if (i < 0 || pi < 0) return 0.0f;
  return GetGap(racers_[static_cast<size_t>(i)], racers_[static_cast<size_t>(pi)]);
}

// Tests a flat square reaching 2.5 units to either side, ignoring height. The racer leaves itself
// out by address, so pass the element of racers_, not a copy.
bool CRace::AnotherRacerNear(const CRaceRacer& self, const CVector& at) const {
  for (const CRaceRacer& o : racers_) {
    CPed* p = o.Ped();
    if (!p || &o == &self) continue;
    const CVector w = WhereOf(p);
    if (std::fabs(w.x - at.x) <= 2.5f && std::fabs(w.y - at.y) <= 2.5f) return true;
  }
  return false;
}

// One catch-up move of racer `index`; false when none was made (the frame's
// moves end).
bool CRace::CatchUpMove(int32_t index, bool first) {
  CRaceRacer& r = racers_[static_cast<size_t>(index)];
  CPed* ped = r.Ped();
  const int32_t pi = PlayerIndex();
  if (!ped || pi < 0) return false;
  const CRaceRacer& me = racers_[static_cast<size_t>(pi)];
  CPed* player = me.Ped();
  const CVector at = WhereOf(ped);
  // racers_ is held in ranking order, so a lower index means further ahead.
  const bool playerAhead = pi < index;
  // Over missing ground a racer may take several moves in one frame. Over solid ground it gets
  // only the first, and only when the player leads by more than kCatchUpGap.
  const bool allowed = !GroundUnder(at, 20.0f, 120.0f) ||
                       (first && playerAhead && GetGapToPlayer(ped) > kCatchUpGap);
  if (!allowed) return false;
  const CVector playerAt = WhereOf(player);
  const CRaceProgress old = r.progress;
  const CRaceProgress n = playerAhead ? NextOf(r.progress) : PreviousOf(r.progress);
  const CVector np = ProgressPosition(n);
  // A node that does not bring the racer strictly nearer the player is refused, so moves cannot
  // swing back and forth around the player.
  if ((np - playerAt).MagnitudeSqr() >= (at - playerAt).MagnitudeSqr()) return false;
  if (AnotherRacerNear(r, np)) return false;
  const int32_t count = NodeCount(mainPath_);
  if (playerAhead) {
    if (const CRaceShortcut* s = ShortcutOf(r.progress))
      r.progress = {s->endNode, r.progress.lap, 0, -1};
    else if (++r.progress.target >= count)
      r.progress = {0, r.progress.lap + 1, 0, -1};
    const CRaceProgress& pp = me.progress;
    // Laps and nodes become one running count, and the racer must stay at least two nodes behind.
    // On a 40-node path with the player at lap 1 node 5 (45), landing on node 4 is undone (44 + 1
    // >= 45), while node 3 is kept.
    if (count * r.progress.lap + r.progress.target + 1 >= count * pp.lap + pp.target) {
      r.progress = old;
      return false;
    }
  } else {
    // Going back from a side path returns to where it left the main path; going back past node 0
    // lands on the last node of the lap before.
    if (const CRaceShortcut* s = ShortcutOf(r.progress))
      r.progress = {s->startNode, r.progress.lap, 0, -1};
    else if (--r.progress.target < 0)
      r.progress = {count - 1, r.progress.lap - 1, 0, -1};
  }
  const CVector to = ProgressPosition(r.progress) + CVector(0.0f, 0.0f, 3.0f);
  if (CVehicle* v = VehicleOf(ped)) {
    v->SetPosition(to);
  } else {
    ped->SetPosition(to);
    // A racer on foot also gets its last vehicle brought along and is seated in it, unless someone
    // else is driving it by now.
    CVehicle* last = static_cast<CVehicle*>(ped->lastVehicle.Get());
    if (last && !last->GetDriver()) {
      r.lastReentryTime = Now();
      last->SetPosition(to);
      ped->SetVehicle(last, 0);
    }
  }
  r.lastCatchUpTime = Now();
  return true;
}

bool CRace::UpdateRacer(CPed* ped) {
  int32_t index = FindRacerIndex(ped);
  // Finished racers fill the front of the ranking, so an index below finished_ means this one is
  // done.
  if (index < 0 || index < finished_) return false;
  if (!running_) return true;
  CRaceRacer* r = &racers_[static_cast<size_t>(index)];
  TestGateHit(ped);
  HandleWreck(*r, true);
  TestBoostPads(*r);
  const int32_t pi = PlayerIndex();
  if (!ped->IsPlayerType() && pi >= 0 && !arcade_ && GetCurrentArea() != kArcadeArea) {
    CPed* player = racers_[static_cast<size_t>(pi)].Ped();
    if (player && (WhereOf(ped) - WhereOf(player)).MagnitudeSqr() > kCatchUpRangeSq)
      for (int32_t m = 0; m < kCatchUpMoves; ++m)
        if (!CatchUpMove(index, m == 0)) break;
  }
  // Reaching the target can re-rank racers_, so the index and pointer taken above may now name
  // another racer. Both are looked up again before further use.
  ReachTarget(index);
  index = FindRacerIndex(ped);
  if (index < 0) return false;
  r = &racers_[static_cast<size_t>(index)];
  // Second half of the press begun in AdvanceRacer: the request is followed up once the hold time
  // has passed, and 0 then marks that no press is pending.
  if (r->jumpPressTime != 0 && Now() - r->jumpPressTime > kJumpHoldMs) {
    ped->Requests()->SetActionRequest(kJumpRequest, 3, 0.0f);
    r->jumpPressTime = 0;
  }
  if (!VehicleOf(ped)) return true;
  UpdateLaneSide(*r);
  return true;
}

CVehicle* CRace::NearestVehicle(const CVector& at, float range, const CVehicle* skip) {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return nullptr;
  CVehicle* nearest = nullptr;
  // Starting from the squared range makes the comparison below enforce the limit as well as find
  // the nearest.
  float best = range * range;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i) {
    CVehicle* v = static_cast<CVehicle*>(pool->GetAt(i));
    if (!v || v == skip) continue;
    const float d = (v->GetPosition() - at).MagnitudeSqr();
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  return nearest;
}

// Sets side to -1 (left), 0 or 1 (right), which GetSteeringTarget turns into an offset across the
// path.
void CRace::UpdateLaneSide(CRaceRacer& r) {
  CPed* ped = r.Ped();
  CVehicle* mine = VehicleOf(ped);
  if (!mine) return;
  CVehicle* nearest = NearestVehicle(mine->GetPosition(), kLaneSearchRange, mine);
  const int32_t self = FindRacerIndex(ped);
  const int32_t pi = PlayerIndex();
  CPed* driver = nearest ? nearest->GetDriver() : nullptr;
  if (driver && driver->IsPlayerType()) {
    const bool right =
        mine->GetMatrix().right.Dot(nearest->GetPosition() - mine->GetPosition()) > 0.0f;
    // Beside the player a racer normally takes the opposite side, but a go-kart ranked ahead of
    // the player moves to the player's side and so gets in the way.
    const bool across = mine->GetVehicleType() == kGoKartType && pi >= 0 && self < pi;
    r.side = right ? (across ? 1 : -1) : (across ? -1 : 1);
    return;
  }
  const int32_t other = FindRacerIndex(driver);
  // Only the lower-ranked of two AI racers gives way; if both did, they would swerve together.
  // When both are in the middle, the lower lane number goes left, so lane 2 behind lane 1 goes
  // right.
  if (other >= 0 && other < self) {
    const CRaceRacer& o = racers_[static_cast<size_t>(other)];
    if (o.side != r.side) return;
    if (r.side == 0)
      r.side = r.lane < o.lane ? -1 : 1;
    else
      r.side = 0;
    return;
  }
  r.side = 0;
}

bool CRace::ChooseShortcut(CRaceRacer& r) {
  CPed* ped = r.Ped();
  if (!r.progress.OnMain()) return false;
  CVehicle* own = VehicleOf(ped);
  // The speed is squared: above about 0.39 the racer is too fast to turn off.
  if (own && own->moveSpeed.MagnitudeSqr() > 0.15f) return false;
  // Another car close by keeps the racer on the main path.
  const CVehicle* near = NearestVehicle(ped->GetPosition(), kShortcutClearRange, nullptr);
  const int32_t pi = PlayerIndex();
  const CVehicle* players = pi >= 0 ? VehicleOf(racers_[static_cast<size_t>(pi)].Ped()) : nullptr;
  if (near && near != own && near != players) return false;
  for (int32_t list = 1; list <= 2; ++list) {
    const std::vector<CRaceShortcut>& paths = list == 1 ? shortcuts_ : jumps_;
    const float aim = list == 1 ? 0.8f : 0.85f;
    for (size_t i = 0; i < paths.size(); ++i) {
      const CRaceShortcut& s = paths[i];
      // A side path that rejoins nowhere is never taken.
      if (s.startNode != r.progress.target || s.endNode < 0 || NodeCount(s.pathId) <= 0) continue;
      // With draws from 0 to 32767 the roll runs from 0 to 99, so a chance of 0 never passes and
      // 100 always does. Paths leaving from the same node roll separately.
      if (RandomInt15() * 99 / 32767 >= r.shortcutChance) continue;
      const CVector first = NodePosition(s.pathId, 0);
      const CVector e1 = Unit(first - ProgressPosition(PreviousOf(r.progress)));
      const CVector e2 = Unit(first - ped->GetPosition());
      // The entrance must lie roughly straight on, both from the line of approach and from the
      // ped's heading: within about 37 degrees for a shortcut and 32 for a jump path.
      if (e1.Dot(e2) > aim && ForwardOf(ped).Dot(e2) > aim) {
        r.progress = {0, r.progress.lap, list, static_cast<int32_t>(i)};
        return true;
      }
    }
  }
  return false;
}

void CRace::AdvanceRacer(CRaceRacer& r, bool allowShortcut, bool groundCheck) {
  CPed* ped = r.Ped();
  if (!ped) return;
  // Done before progress changes, because the jump belongs to the node just reached. The press
  // needs the ped in front of the camera and lined up with the next segment to within about 22
  // degrees.
  if (IsJumpNode(PathIdOf(r.progress), r.progress.target)) {
    const CameraTransform& cam = TheCamera.GetCameraTransform();
    const CVector target = ProgressPosition(r.progress);
    const CVector next = ProgressPosition(NextOf(r.progress));
    const CVector d1 = Unit(next - target);
    const CVector d2 = Unit(next - ped->GetPosition());
    if ((ped->GetPosition() - cam.position).Dot(cam.forward) > 0.0f && d1.Dot(d2) > 0.93f &&
        ForwardOf(ped).Dot(d1) > 0.93f) {
      r.jumpPressTime = Now();
      ped->Requests()->SetActionRequest(kJumpRequest, 2, 0.0f);
    }
  }
  // ChooseShortcut has already set the target to the side path's first node; advancing as well
  // would skip it.
  if (allowShortcut && ChooseShortcut(r)) return;
  // Without ground at the next node the racer keeps its present target.
  if (groundCheck && !GroundUnder(ProgressPosition(NextOf(r.progress)), 20.0f, 120.0f)) return;
  Advance(r.progress);
}

CVector CRace::GetSteeringTarget(CPed* ped, float blend) {
  CRaceRacer* r = FindRacer(ped);
  if (!r) return ped ? ped->GetPosition() : CVector(0.0f, 0.0f, 0.0f);
  const CVector T = ProgressPosition(r->progress);
  CVehicle* v = VehicleOf(ped);
  // A vehicle that is nearly still or rolling backwards has no useful direction of travel, so it
  // gets the bare node.
  if (!v || v->moveSpeed.MagnitudeSqr() < 0.001f || v->moveSpeed.Dot(ForwardOf(v)) < 0.0f) return T;
  CVector M = T;
  CVector B = ProgressPosition(PreviousOf(r->progress));
  CVector X = ProgressPosition(NextOf(r->progress));
  const CVector o = Unit(X - M);
  // The direction turned a quarter turn to the right on the ground plane: (0, 1, 0) becomes (1, 0,
  // 0).
  const CVector n(o.y, -o.x, o.z);
  const bool goKart = v->GetVehicleType() == kGoKartType;
  const float s = static_cast<float>(r->side);
  if (r->side != 0) {
    const CVector i = Unit(M - B);
    const CVector in(i.y, -i.x, i.z);
    float D = 0.1f * s, C = 0.1f;
    // Bottlenecks keep the shift at 0.1. Elsewhere the wide shift needs a clear view of a point
    // further out than the shift itself (3.3 against 2.5 for go-karts), which leaves a margin at
    // the edge.
    if (!(r->progress.OnMain() && IsBottleneck(r->progress.target))) {
      const float k = goKart ? 3.3f : 1.5f;
      const CVector probe = M + in * (k * s) + CVector(0.0f, 0.0f, 1.0f);
      if (RaceWorldProbes().sightClear && RaceWorldProbes().sightClear(v->GetPosition(), probe)) {
        D = (goKart ? 2.5f : 1.25f) * s;
        C = goKart ? 2.5f : 1.25f;
      }
    }
    // The three points move to the same side by the same amount, so the segments keep their shape.
    M += in * D;
    B += in * (C * s);
    X += n * (C * s);
  }
  const CVector vdir = Unit(v->moveSpeed);
  const CVector f = Unit(M - v->GetPosition());
  if (vdir.Dot(f) <= -0.01f) return T;
  // The kind is tested first because the cast further down is only valid for a car.
  const bool grounded =
      v->vehicleKind == kVehicleKindCar && goKart && RaceWorldProbes().sightClear &&
      RaceWorldProbes().sightClear(v->GetPosition(), X + CVector(0.0f, 0.0f, 1.0f)) &&
      static_cast<CAutomobile*>(v)->wheelsOnGround >= 4;
  const float K = (M - ped->GetPosition()).Magnitude();
  const float J = (B - ped->GetPosition()).Magnitude();
  // Nearer the previous node than the target, the vehicle is eased from its direction of travel
  // towards the target instead of snapping round. On a 50-unit segment the easing spans 20 units,
  // so 5 units in the mix is a quarter target, three quarters current motion.
  if (K > J && J > 1.0f && K > 5.0f) {
    if (grounded) return T;
    const float span = 0.4f * (M - B).Magnitude();
    const float w = span > 0.0f ? std::clamp(J / span, 0.0f, 1.0f) : 1.0f;
    const CVector h = vdir * (1.0f - w) + f * w;
    // Bikes take the full blend, other vehicles 0.4 of it.
    const float a = v->vehicleKind == kVehicleKindBike ? blend : blend * 0.4f;
    return v->GetPosition() + Unit(h * a + f * (1.0f - a)) * 5.0f;
  }
  if (!grounded) return T;
  // Nearer the target, a go-kart aims beyond it along the next segment to round off the corner: 40
  // from the previous node and 10 from the target puts the point 30 past it.
  return M + o * (J - K);
}

namespace {
// A racing bike far over its top speed is held back: a push against its motion, of the
// handling's braking deceleration a step (never enough to turn it round).
void BrakeBikeOver(CPed* ped, float limit) {
  CVehicle* v = VehicleOf(ped);
  if (!v || v->vehicleKind != kVehicleKindBike || !v->handling) return;
  const float top = v->handling->gearTable.topSpeed;
  // Speed is measured along the vehicle's heading, so sliding sideways does not count. The negated
  // test also returns on a NaN speed.
  if (!(v->moveSpeed.Dot(ForwardOf(v)) > limit * top)) return;
  const float k =
      std::clamp(v->handling->brakingDeceleration * CFrameTimer::m_timeStep, 0.0f, 1.0f);
  v->ApplyImpulse(v->moveSpeed * (-k * v->mass));
}
}  // namespace

// Call once per racer per frame, since it also runs the boost timer. The timer is negative during
// the cooldown and counts up from 0 during a boost.
float CRace::GetSpeedFactor(CPed* ped) {
  CRaceRacer* r = FindRacer(ped);
  if (!r) return 1.0f;
  const int32_t pi = PlayerIndex();
  const float g = pi >= 0 ? GetGap(*r, racers_[static_cast<size_t>(pi)]) : 0.0f;
  float result = r->normalFactor;
  r->boostTimer += CFrameTimer::m_timeStep * 0.02f;
  const CVector seg =
      Unit(ProgressPosition(r->progress) - ProgressPosition(PreviousOf(r->progress)));
  // Squared below, this fades the adjustment out as the racer turns across its segment.
  const float u = ForwardOf(ped).Dot(seg);
  if (g <= 0.0f) {
    r->boosting = 0;
    // With the default values a lead of 11.25 gives 1 - 0.5 * 0.3 = 0.85 when facing along the
    // segment, and the full slow-down comes at 12.5.
    if (-g > r->slowDownDistance)
      result = r->normalFactor - u * u * std::clamp((-g - r->slowDownDistance) * 0.4f, 0.0f, 1.0f) *
                                     (r->normalFactor - r->slowDownFactor);
    BrakeBikeOver(ped, kBrakeAheadOver);
    return result;
  }
  if (r->boosting) {
    result = r->boostFactor;
    if (r->boostTimer > static_cast<float>(r->boostDuration)) {
      r->boosting = 0;
      r->boostTimer = -static_cast<float>(r->boostCooldown);
    }
    return result;
  }
  // With the default values a gap of 12.5 gives 1 + 0.5 * 0.3 = 1.15, and the full catch-up comes
  // at 15.
  if (g > r->catchUpDistance)
    result = r->normalFactor + u * u * std::clamp((g - r->catchUpDistance) * 0.2f, 0.0f, 1.0f) *
                                   (r->catchUpFactor - r->normalFactor);
  else
    BrakeBikeOver(ped, kBrakeBehindOver);
  // One roll when the cooldown runs out: success starts a boost that applies from the next call,
  // failure waits out another cooldown.
  if (r->boostTimer > 0.0f) {
    if (static_cast<float>(r->boostChance) >
        static_cast<float>(RandomInt15()) / 32767.0f * 100.0f) {
      r->boostTimer = 0.0f;
      r->boosting = 1;
    } else {
      r->boostTimer = -static_cast<float>(r->boostCooldown);
    }
  }
  return result;
}

void CRace::HandleWreck(CRaceRacer& r, bool ai) {
  CPed* ped = r.Ped();
  CVehicle* v = VehicleOf(ped);
  if (!v || v->GetVehicleType() != kKartType || v->GetStatus() != kStatusWrecked) return;
  if (ped->IsFrameSliceDue(kWreckSlice)) {
    StartWreckEffect(v->GetPosition());
    PlaySoundFor("Explosion", v->GetPosition());
    ++wreckBlasts_;
  }
  if (Now() - v->wreckTime > kWreckRecoverMs) {
    v->SetStatus(ai ? kStatusAISteered : kStatusPlayer);
    if (ai) {
      const CVector to = ProgressPosition(r.progress) - v->GetPosition();
      // Heading 0 faces +y and grows anticlockwise, hence the negated x: a target due +x gives
      // minus a quarter turn.
      v->SetHeading(std::atan2(-to.x, to.y));
      v->turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    }
    return;
  }
  if (!ai) return;
  v->turnSpeed = CVector(0.0f, 0.0f, 0.2f);
  float z = 0.0f;
  const CVector at = v->GetPosition();
  // The lower limit here is an absolute height, unlike in GroundUnder. The wreck is held above the
  // ground found, so repeated calls do not make it climb, and the ranking staggers the heights:
  // third place hangs at 9.3.
  if (RaceWorldProbes().ground &&
      RaceWorldProbes().ground(at + CVector(0.0f, 0.0f, 5.0f), -100.0f, &z, nullptr))
    v->SetPosition(CVector(at.x, at.y, z + 9.0f + 0.1f * static_cast<float>(GetPosition(ped))));
}
