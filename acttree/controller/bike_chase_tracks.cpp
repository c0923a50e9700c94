/*
 * Steers bike riders, and one follower who need not be riding, relative to another entity: fleeing
 * along road nodes, following, attacking, stealing and dashing. Each Update looks up the ped and
 * the entity it reacts to afresh and returns false when either is gone. It then works out an aim
 * point and a pace, mostly from distance, velocity and the ped's stats, and hands them to MoveTo.
 * What must last between updates, such as road nodes and start times, lives in the track image,
 * while m_context comes from Start.
 */
#include "acttree/controller/bike_chase_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"

namespace {
constexpr int32_t kFollowOnBikeAutopilotMode = 28;
// How close a rider comes to a road node before it takes the next; three
// times that in a vehicle.
constexpr float kNodeReachedDistance = 1.0f;
constexpr int32_t kFollowFocusObjective = 17;
constexpr int32_t kIdleObjective = 9;
constexpr uint32_t kLineOption = 1;
// Far more road nodes than a network holds: the search stops there.
constexpr int32_t kMaxRoadNodes = 1 << 16;

CEntity* Me(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

// The value starts at zero, so a stat that the service does not fill in reads as 0.
float Stat(CPed* ped, int32_t index) {
  int32_t v = 0;
  svc::Peds().PedStat(ped, index, v);
  return static_cast<float>(v);
}
// Stats used as speeds are held in hundredths: 150 becomes 1.5.
float Percent(CPed* ped, int32_t index) { return Stat(ped, index) / 100.0f; }

// Distance in plan. Height is left out, so a slope between two riders does not change their pace.
float Flat(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

CVector Unit(CVector v) {
  v.Normalise();
  return v;
}

// An entity's velocity: a ped's is its vehicle's while it rides one.
CVector VelocityOf(CEntity* e) {
  if (CPed* p = svc::Peds().PedOf(e))
    if (CEntity* v = svc::Peds().RiddenVehicle(p)) e = v;
  // The flag check is what makes the cast to CPhysical valid.
  return e && e->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(e)->moveSpeed : CVector();
}

float MoveSpeedOf(CPed* p) {
  const PedActionRequests* r = p ? svc::Peds().ActionRequests(p) : nullptr;
  return r ? r->IntentionSpeed : 0.0f;
}

// From `a` at `x0` to `b` at `x1`, linear in x and held at the ends.
float Ramp(float x, float x0, float a, float x1, float b) {
  // Equal ends would divide by zero, so the ramp becomes a step there. Otherwise Ramp(5, 0, 1, 10,
  // 2) is halfway along and gives 1.5.
  if (x1 == x0) return x < x0 ? a : b;
  const float t = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
  return a + (b - a) * t;
}

bool Clear(const CVector& from, const CVector& to) {
  return CWorld::IsLineOfSightClear(from, to, kLineOption);
}

// The point `length` units from `from` towards `to`.
CVector Towards(const CVector& from, const CVector& to, float length) {
  // The length is not cut short at the target, so the result can lie beyond `to` when that is
  // nearer than `length`.
  return from + length * Unit(to - from);
}

// Turns down negative nodes before asking the service, so -1 can stand for no node throughout. On
// failure `out` keeps its old value.
bool NodePosition(int32_t node, CVector& out) {
  RoadNodeFacts f;
  if (node < 0 || !svc::AI().RoadNodeRecord(node, f)) return false;
  out = CVector(f.x, f.y, f.z);
  return true;
}
}  // namespace

// Scans the records from 0 up to the first index without one and keeps the lowest cost. The cost
// is the distance along the axes, with height counted three times, plus 0 to 40 for the angle away
// from `direction`. A level node 10 units straight along it costs 10, and one 10 units the
// opposite way costs 50. Returns -1 if no node costs less than 10000.
int32_t FindRoadNodeTowards(const CVector& point, const CVector& direction) {
  CVector dir(direction.x, direction.y, 0.0f);
  dir.Normalise();
  float best = 10000.0f;
  int32_t found = -1;
  RoadNodeFacts f;
  for (int32_t i = 0; i < kMaxRoadNodes && svc::AI().RoadNodeRecord(i, f); ++i) {
    const float dx = f.x - point.x, dy = f.y - point.y, dz = f.z - point.z;
    const float near = std::fabs(dx) + std::fabs(dy) + 3.0f * std::fabs(dz);
    // The angle can only add to the cost, so a node that is already no better on distance is
    // skipped before the costlier normalising.
    if (!(near < best)) continue;
    const CVector to = Unit(CVector(dx, dy, 0.0f));
    const float score = near + 20.0f * (1.0f - to.Dot(dir));
    if (score < best) {
      best = score;
      found = i;
    }
  }
  return found;
}

// Picks the link that leads most directly away from `point`, so that a rider keeps going through a
// junction. For a rider just west of the node, a link due east scores -1 and one due north 0, so
// east wins. A single link is taken even if it leads back, and `previous` is returned when no
// other link qualifies. An unknown node or one without links gives -1.
int32_t ChooseRoadNodeOnwards(int32_t node, const CVector& point, int32_t previous) {
  RoadNodeFacts f;
  if (node < 0 || !svc::AI().RoadNodeRecord(node, f) || f.linkCount <= 0) return -1;
  // Only the first 16 links are considered, however many the record reports.
  const int32_t links = std::min(f.linkCount, 16);
  if (links == 1) return f.neighbours[0];
  const CVector at(f.x, f.y, f.z);
  const CVector back = Unit(point - at);
  float best = 1.0f;
  int32_t chosen = previous;
  for (int32_t k = 0; k < links; ++k) {
    const int32_t n = f.neighbours[k];
    CVector p;
    if (n == previous || !NodePosition(n, p)) continue;
    const float d = Unit(p - at).Dot(back);
    if (d < best) {
      best = d;
      chosen = n;
    }
  }
  return chosen;
}

// --- Escape
// ---------------------------------------------------------------------------------------

FleeOnRoadOnBikeTrack::FleeOnRoadOnBikeTrack() : ContextTrack(sizeof(FleeOnRoadOnBikeTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  // Until Start picks a node, -1 makes NodePosition fail, and Update returns false.
  Image().Set<int32_t>(offsetof(FleeOnRoadOnBikeTrackImage, currentNode), -1);
  Image().Set<int32_t>(offsetof(FleeOnRoadOnBikeTrackImage, previousNode), -1);
}

bool FleeOnRoadOnBikeTrack::Start(ActionContext* context) {
  using Img = FleeOnRoadOnBikeTrackImage;
  m_context = context;
  Image().Set<uint8_t>(offsetof(Img, cleared), 0);
  CEntity* me = Me(context);
  CEntity* pursuer = me ? svc::AI().Focus(context->Ped) : nullptr;
  const int32_t node =
      pursuer ? FindRoadNodeTowards(me->GetPosition(), pursuer->GetPosition() - me->GetPosition())
              : -1;
  Image().Set<int32_t>(offsetof(Img, currentNode), node);
  // No node has been left yet, so the first choice at a junction may take any link.
  Image().Set<int32_t>(offsetof(Img, previousNode), -1);
  return false;
}

// Moves on to the next road node if the current one is reached, then tries three responses in
// order: swerve, cut in, or ride for the node at a pace set by distance. Each ends in a single
// MoveTo, whose result becomes the track's.
bool FleeOnRoadOnBikeTrack::Update(float) {
  using Img = FleeOnRoadOnBikeTrackImage;
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  CEntity* pursuer = ped ? svc::AI().Focus(ped) : nullptr;
  // Without a pursuer or a road there is nothing to escape along.
  if (!pursuer) return false;
  const CVector P = me->GetPosition();
  const CVector F = pursuer->GetPosition();
  const CVector R = pursuer->GetMatrix().right;
  const CVector V = VelocityOf(pursuer);
  const float g = Flat(P, F);
  const CVector forward = Unit(me->GetMatrix().forward);
  // True when the pursuer is in the front half of the rider's view, since P - F points from the
  // pursuer to the rider.
  const bool facing = forward.Dot(P - F) < 0.0f;
  // 2. The next node once this one is reached.
  int32_t current = Image().Get<int32_t>(offsetof(Img, currentNode));
  CVector T;
  if (!NodePosition(current, T)) return false;
  const float reach = kNodeReachedDistance * (svc::Peds().RiddenVehicle(ped) ? 3.0f : 1.0f);
  if (Flat(P, T) < reach) {
    const int32_t next =
        ChooseRoadNodeOnwards(current, P, Image().Get<int32_t>(offsetof(Img, previousNode)));
    // The old node must be recorded after the choice, which still needs the one before it, and
    // before `current` is replaced. A choice of -1 is stored too and makes the lookup below return
    // false.
    Image().Set<int32_t>(offsetof(Img, previousNode), current);
    current = next;
    Image().Set<int32_t>(offsetof(Img, currentNode), current);
    if (!NodePosition(current, T)) return false;
  }
  const float temperament = Stat(ped, 14);
  const CVector toT = Unit(T - P), toF = Unit(F - P);
  // Near 1 the pursuer lies in the direction of the road ahead, near -1 straight behind. The
  // swerve accepts -0.8 to 0.8, roughly 37 to 143 degrees off the road direction, and also needs
  // the pursuer moving onwards along the road while closing on the rider.
  const float sideCos = toT.Dot(toF);
  // 3. A timid rider swerves from a pursuer closing in from the side.
  if (temperament <= 50.0f && g < 3.5f && V.MagnitudeSqr() > 0.01f && V.Dot(T - P) > 0.0f &&
      V.Dot(F - P) < 0.0f && sideCos > -0.8f && sideCos < 0.8f) {
    // The sideways shift grows with the distance to the node, which keeps the angle of the swerve
    // about the same: 3 units for a node 10 away.
    const float c = (T - P).Magnitude();
    const CVector myRight = me->GetMatrix().right;
    CVector swerve = T;
    bool found = false;
    if (myRight.Dot(F - P) > 0.0f && Clear(P, P - 2.0f * myRight)) {
      swerve = CVector(T.x - 0.3f * c * R.x, T.y - 0.3f * c * R.y, T.z);
      found = true;
    } else if (Clear(P, P + 2.0f * myRight)) {
      swerve = CVector(T.x + 0.3f * c * R.x, T.y + 0.3f * c * R.y, T.z);
      found = true;
    }
    // The new course is taken only if its first 3 units are clear. Otherwise the rider keeps to
    // the node.
    if (found && Clear(P, Towards(P, swerve, 3.0f))) T = swerve;
    return svc::Peds().MoveTo(ped, T, 0x18, Percent(ped, 25), 0.3f);
  }
  // 4. A bold one cuts in ahead of a pursuer riding the same way.
  if (temperament > 74.0f && (F - P).MagnitudeSqr() < 25.0f && Unit(V).Dot(toT) > 0.707f &&
      sideCos > -0.1f) {
    // The cut passes 0.75 to the side of the pursuer's line that the rider is already on: a
    // pursuer to the right gives the negative offset.
    const float side = me->GetMatrix().right.Dot(F - P) > 0.0f ? -0.75f : 0.75f;
    // Leads the pursuer by 30 times its velocity, so a velocity of 0.3 puts the point 9 units in
    // front of it.
    const CVector ahead = F + 30.0f * V;
    const CVector cut(ahead.x + side * R.x, ahead.y + side * R.y, ahead.z);
    if (Clear(P, Towards(P, cut, 3.0f))) T = cut;
    return svc::Peds().MoveTo(ped, T, 8, Percent(ped, 25), 1.2f);
  }
  // 5. Otherwise the pace by the distance.
  float speed = 0.0f;
  const float s24 = Percent(ped, 24), s26 = Percent(ped, 26), s35 = Percent(ped, 35),
              s37 = Percent(ped, 37);
  const float near = Stat(ped, 27), escape = Stat(ped, 28), far = Stat(ped, 29);
  // Facing the pursuer, the pace runs from s35 at no distance to s24 at `near`, then on to s26 at
  // `far`. With near 10, far 30, s24 1.0 and s26 2.0, a gap of 20 gives 1.5. If the band between
  // near and far is 0.5 or less, the second ramp is skipped and the first holds s24 up to `far`.
  // The added 0.1 keeps the first ramp's span above zero when near is 0.
  if (facing) {
    if (g > far)
      speed = s26;
    else if (g > near && far - near > 0.5f)
      speed = Ramp(g, near, s24, far, s26);
    else
      speed = Ramp(g, 0.0f, s35, near + 0.1f, s24);
  } else {
    // Facing away, the pace stays at s35 up to the escape distance and reaches s37 at twice that.
    // With escape at 20, a gap of 30 is halfway between the two.
    speed = g > escape ? Ramp(g, escape, s35, 2.0f * escape, s37) : s35;
  }
  return svc::Peds().MoveTo(ped, T, 0x1C, speed, 0.3f);
}

// --- Following
// ------------------------------------------------------------------------------------

namespace {
// Expects an image laid out as FollowOnBikeTrackImage, as both bike followers allocate.
void FollowDefaults(ObjectImage& i) {
  i.Set<uint8_t>(kTrackKeepAliveOffset, 1);
  i.Set<float>(offsetof(FollowOnBikeTrackImage, carried), 10.0f);
  i.Set<float>(offsetof(FollowOnBikeTrackImage, closeDistance), 5.0f);
  i.Set<float>(offsetof(FollowOnBikeTrackImage, lowestFullSpeed), 1.0f);
}

// The follower's pace behind a leader `d` away moving at `m`.
float FollowSpeed(CPed* ped, float d, float m, float close, float top) {
  // Inside the close distance the follower rides at half the leader's speed, so it drops back from
  // a moving leader and stops behind a standing one. This test comes first and so wins over the
  // catch-up pace below.
  if (d < close) return m * 0.5f;
  if (d > Stat(ped, 28)) return top;
  // Matches the leader, but no slower than stat 36 and never above `top`, which wins if the two
  // conflict. A leader at 0.8 with a floor of 1.0 and a top of 2.0 gives 1.0.
  return std::min(std::max(m, Percent(ped, 36)), top);
}

// A follow objective without a leader falls back to idling.
void DropStaleFollow(CPed* ped) {
  int32_t kind = -1;
  CEntity* entity = nullptr;
  // Only a follow objective is replaced; a ped busy with another kind keeps it.
  if (svc::AI().CurrentObjective(ped, &kind, &entity) && kind == kFollowFocusObjective)
    svc::AI().SetDefaultObjective(ped, kIdleObjective, 0.0f);
}
}  // namespace

FollowTargetOnBikeTrack::FollowTargetOnBikeTrack() : ContextTrack(sizeof(FollowOnBikeTrackImage)) {
  FollowDefaults(Image());
}

bool FollowTargetOnBikeTrack::Start(ActionContext* context) {
  m_context = context;
  // The vehicle's autopilot follows in its own mode while the rider keeps pace.
  CEntity* vehicle = context && context->Ped ? svc::Peds().CurrentVehicle(context->Ped) : nullptr;
  RiddenVehicleControls v;
  // The order is a pointer into the vehicle's controls, so this write changes the vehicle itself.
  // It is checked because a vehicle may offer none.
  if (vehicle && svc::Vehicles().RiddenControls(vehicle, v) && v.autopilotOrder)
    *v.autopilotOrder = kFollowOnBikeAutopilotMode;
  return true;
}

// The leader here is the ped's Threat and must be a ped. MoveTo's result is ignored, so the track
// goes on after the follower arrives and stops only when the leader or the ped is gone.
bool FollowTargetOnBikeTrack::Update(float) {
  using Img = FollowOnBikeTrackImage;
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  CEntity* leader = ped ? svc::AI().Threat(ped) : nullptr;
  CPed* leaderPed = leader ? svc::Peds().PedOf(leader) : nullptr;
  if (!leaderPed) return false;
  // Even a ped with a low stat 37 may ride at lowestFullSpeed, 1.0 by default, to keep up.
  const float top = std::max(Image().Get<float>(offsetof(Img, lowestFullSpeed)), Percent(ped, 37));
  const float speed =
      FollowSpeed(ped, Flat(me->GetPosition(), leader->GetPosition()), MoveSpeedOf(leaderPed),
                  Image().Get<float>(offsetof(Img, closeDistance)), top);
  svc::Peds().MoveTo(ped, leader->GetPosition(), 0x14, speed, 0.5f);
  return true;
}

FollowFocusOnBikeTrack::FollowFocusOnBikeTrack() : ContextTrack(sizeof(FollowOnBikeTrackImage)) {
  FollowDefaults(Image());
}

bool FollowFocusOnBikeTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Follows the Focus, which need not be a ped. Any other entity counts as moving at 0, so the
// follower stops inside the close distance and uses the stat 36 floor beyond it. Unlike the target
// follower, its top speed is stat 37 alone.
bool FollowFocusOnBikeTrack::Update(float) {
  using Img = FollowOnBikeTrackImage;
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  if (!ped) return false;
  CEntity* leader = svc::AI().Focus(ped);
  if (!leader) {
    DropStaleFollow(ped);
    return false;
  }
  CPed* leaderPed = svc::Peds().PedOf(leader);
  const float speed =
      FollowSpeed(ped, Flat(me->GetPosition(), leader->GetPosition()), MoveSpeedOf(leaderPed),
                  Image().Get<float>(offsetof(Img, closeDistance)), Percent(ped, 37));
  svc::Peds().MoveTo(ped, leader->GetPosition(), 0x14, speed, 0.5f);
  return true;
}

FollowFocusTrack::FollowFocusTrack() : ContextTrack(sizeof(FollowFocusTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(FollowFocusTrackImage, stopDistance), 2.0f);
  Image().Set<float>(offsetof(FollowFocusTrackImage, setOffExtra), 1.0f);
}

bool FollowFocusTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool FollowFocusTrack::Update(float) {
  using Img = FollowFocusTrackImage;
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  PedActionRequests* r = ped ? svc::Peds().ActionRequests(ped) : nullptr;
  if (!r) return false;
  float stop = Image().Get<float>(offsetof(Img, stopDistance));
  // A standing follower waits for a larger gap before it sets off, which stops it from starting
  // and halting at the edge. With the defaults it halts within 2 units but moves again only once
  // the leader is 3 away.
  if (r->IntentionSpeed == 0.0f) stop += Image().Get<float>(offsetof(Img, setOffExtra));
  CEntity* leader = svc::AI().Focus(ped);
  // With no Focus, the entity of the follow objective serves as leader. Another kind of objective
  // just ends the follow, while a follow objective without an entity is also reset to idle, or it
  // would stay on with no one to follow.
  if (!leader) {
    int32_t kind = -1;
    CEntity* entity = nullptr;
    if (!svc::AI().CurrentObjective(ped, &kind, &entity) || kind != kFollowFocusObjective)
      return false;
    if (!entity) {
      svc::AI().SetDefaultObjective(ped, kIdleObjective, 0.0f);
      return false;
    }
    leader = entity;
  }
  const CVector at = me->GetPosition(), there = leader->GetPosition();
  const float d = Flat(at, there);
  if (d < stop) {
    const CVector u = Unit(CVector(there.x - at.x, there.y - at.y, 0.0f));
    // Turns the ped on the spot to look at the leader: direction and facing are set while the
    // speed goes to zero. Reading from &u.x relies on x, y and z lying next to each other in
    // CVector.
    for (int32_t k = 0; k < 3; ++k) r->IntentionDirection[k] = r->FaceDirection[k] = (&u.x)[k];
    r->IntentionSpeed = 0.0f;
    return true;
  }
  const float m = MoveSpeedOf(svc::Peds().PedOf(leader));
  // Between one and two stop distances the follower copies a moving leader's speed, so the gap
  // holds. Farther off, or behind a standing leader, it uses 1.1.
  const float speed = d < 2.0f * stop && m > 0.0f ? m : 1.1f;
  svc::Peds().MoveTo(ped, there, 4, speed, stop);
  return true;
}

// --- Attacks
// --------------------------------------------------------------------------------------

AttackOnBikeTrack::AttackOnBikeTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool AttackOnBikeTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Rides for a point beside the victim, then adjusts the ped's requests. The adjustments must
// follow MoveTo, because they depend on its result and on the speed in the requests after it.
bool AttackOnBikeTrack::Update(float) {
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  CEntity* victim = ped ? svc::AI().Threat(ped) : nullptr;
  CPed* victimPed = victim ? svc::Peds().PedOf(victim) : nullptr;
  if (!victimPed) return false;
  const CVector P = me->GetPosition(), T = victim->GetPosition();
  const CVector R = 1.05f * victim->GetMatrix().right;
  const float k = (T - P).MagnitudeSqr();
  const CVector u = Unit(T - P);
  const CVector V = VelocityOf(victim);
  // Aims 1.05 units to the side of the victim that the attacker is already on, so it need not
  // cross the victim's path. A victim's right vector pointing away from the attacker means the
  // attacker is on the left, hence T - R. Adding 3V leads a moving victim.
  const CVector aim = (u.Dot(R) > 0.0f ? T - R : T + R) + 3.0f * V;
  svc::Weapons().LockOn(ped, victim);
  const float victimSpeed = MoveSpeedOf(victimPed);
  const float speed = std::max(victimSpeed, Percent(ped, 25));
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  if (!svc::Peds().MoveTo(ped, aim, 0x1C108, speed, 0.4f) && r) {
    // Alongside: ride the way the victim rides.
    CEntity* ridden = svc::Peds().RiddenVehicle(victimPed);
    CVector d = (ridden ? ridden : victim)->GetMatrix().forward;
    const bool still = V.MagnitudeSqr() < 0.01f;
    // A standing victim that faces back at the attacker, more than 120 degrees from the line of
    // approach, has its direction reversed, so the attacker rides on past instead of turning
    // round.
    if (still && d.Dot(u) < -0.5f) d = -1.0f * d;
    r->IntentionDirection[0] = d.x;
    r->IntentionDirection[1] = d.y;
    r->IntentionDirection[2] = d.z;
  }
  if (r) {
    const bool still = V.MagnitudeSqr() < 0.01f;
    // k is a squared distance, so 80 is about 9 units and 500 about 22. Near a standing victim the
    // speed is scaled from a fifth at no distance to the full value at 80. Otherwise, within 500,
    // it is capped at the victim's speed plus 0.3 to 0.6: at k = 250 the allowance is 0.45.
    if (k < 80.0f && still)
      r->IntentionSpeed *= (k + 20.0f) / 100.0f;
    else if (k < 500.0f)
      r->IntentionSpeed = std::min(r->IntentionSpeed, victimSpeed + 0.3f + 0.3f * k / 500.0f);
  }
  return true;
}

StealBikeTrack::StealBikeTrack() : ContextTrack(sizeof(ContextTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool StealBikeTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Goes for the Focus, not the Threat, and aims one unit to the nearer side with no lead for its
// motion. MoveTo's result is returned, so unlike the attack this track does not go on once MoveTo
// returns false.
bool StealBikeTrack::Update(float) {
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  CEntity* victim = ped ? svc::AI().Focus(ped) : nullptr;
  if (!victim) return false;
  const CVector P = me->GetPosition(), T = victim->GetPosition();
  const CVector R = victim->GetMatrix().right;
  const CVector aim = Unit(T - P).Dot(R) > 0.0f ? T - R : T + R;
  svc::Weapons().LockOn(ped, victim);
  return svc::Peds().MoveTo(ped, aim, 0x0C, 2.0f, 0.6f);
}

OnBikeDashTrack::OnBikeDashTrack() : ContextTrack(sizeof(OnBikeDashTrackImage)) {
  using Img = OnBikeDashTrackImage;
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
  Image().Set<float>(offsetof(Img, speed), 2.0f);
  Image().Set<float>(offsetof(Img, carried), 8.0f);
  Image().Set<float>(offsetof(Img, windowStart), 0.5f);
  Image().Set<float>(offsetof(Img, windowEnd), 1.0f);
}

bool OnBikeDashTrack::Start(ActionContext* context) {
  m_context = context;
  // Kept in the image so that Update can measure the dash from its start; a restart begins the
  // count again.
  Image().Set<uint32_t>(offsetof(OnBikeDashTrackImage, startMs), CFrameTimer::m_gameTimeMs);
  return true;
}

bool OnBikeDashTrack::Update(float) {
  using Img = OnBikeDashTrackImage;
  CEntity* me = Me(m_context);
  CPed* ped = me ? m_context->Ped : nullptr;
  CEntity* target = ped ? svc::Peds().TargetOfKind(ped, 0) : nullptr;
  if (!target) return false;
  // The subtraction is done unsigned before the conversion, so the elapsed time stays right even
  // if the clock wraps round.
  const float e =
      static_cast<float>(CFrameTimer::m_gameTimeMs - Image().Get<uint32_t>(offsetof(Img, startMs)));
  const bool steering = Image().Get<float>(offsetof(Img, windowStart)) <= e &&
                        e <= Image().Get<float>(offsetof(Img, windowEnd));
  // While not steering, the aim is one unit along the rider's own forward, so the bike holds its
  // line. While steering, it follows the target's position as it is at this update.
  const CVector aim =
      steering ? target->GetPosition() : me->GetPosition() + Unit(me->GetMatrix().forward);
  return svc::Peds().MoveTo(ped, aim, 0, Image().Get<float>(offsetof(Img, speed)), 0.0f);
}
