/*
 * Drives an AI ped's fighting by writing button requests, intention directions, targets and move
 * orders through the ped and AI services. Each track reads its settings from its image, and the
 * timers and counters that must last between updates live there too. Start stores the context that
 * Ped() reads, so it has to run before Update, and each override of a fighting track's Start calls
 * the base one first. An Update that returns false has finished or lost what it needs, while true
 * asks for another turn. The grapple track differs: it does its work in Start, with nodes found
 * beforehand by Bind and Resolve.
 */
#include "acttree/controller/melee_combat_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/condition_geometry.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/random_generator.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"

namespace {
using cond::PositionOf;
// Request kinds written to a slot: the attack track and the dodges send pressed, while the block
// track sends held on each update and released once at its end.
constexpr int32_t kPressed = 1;
constexpr int32_t kHeld = 2;
constexpr int32_t kReleased = 3;
constexpr int32_t kFlagInvulnerable = 12;
constexpr int32_t kFlagUnhittable = 30;
constexpr int32_t kBlockTime = 1;
constexpr int32_t kEvadeTime = 2;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// One draw from 0 to 1 with both ends included, given a generator that returns 0 to 32767; 16384
// gives about 0.5.
float DrawFraction() { return static_cast<float>(plat::CRand()) / 32767.0f; }

// Asks the ped's controller 0 whether a node of this name is playing. A null ped or a missing
// controller counts as not playing, so callers need no check of their own.
bool Plays(CPed* ped, const char* name) {
  ActionController* c = ped ? svc::Peds().PedController(ped, 0) : nullptr;
  return c && c->IsPlaying(ComputeNameHash(name), true, true);
}

// A ped without action requests drops the press silently, yet callers that count requests still
// count it.
void Press(CPed* ped, int32_t slot, int32_t kind) {
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) r->SetActionRequest(slot, kind, 0.0f);
}

// The vector is stored as given, without normalising, so a caller passing the offset to a target
// also passes its length.
void SetDesiredDirection(CPed* ped, const CVector& d) {
  PedActionRequests* r = svc::Peds().ActionRequests(ped);
  if (!r) return;
  r->IntentionDirection[0] = d.x;
  r->IntentionDirection[1] = d.y;
  r->IntentionDirection[2] = d.z;
}

// The side of a direction: its cross product with straight up.
CVector SideOf(const CVector& dir) { return CVector(dir.y, -dir.x, 0.0f); }
}  // namespace

// One set of counts shared by all tracks, created on the first call. The attack track adds one for
// each update that presses, so a press repeated over 30 updates counts 30, while the block track
// adds one per Start.
FightRequestCounts& FightRequestsMade() {
  static FightRequestCounts counts;
  return counts;
}

// --- The base -------------------------------------------------------------------------

FightTrack::FightTrack(uint32_t size) : Track(size) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool FightTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Null until Start has stored a context, which is why the Update methods test the ped before they
// touch m_context.
CPed* FightTrack::Ped() const { return m_context ? m_context->Ped : nullptr; }

// The out parameter receives the target entity even when it is not a ped, and null when there is
// no target; the return value is null in both cases.
CPed* FightTrack::TargetPed(CEntity** entity) const {
  CPed* ped = Ped();
  CEntity* t = ped ? svc::Peds().TargetEntity(ped) : nullptr;
  if (entity) *entity = t;
  return cond::PedOf(t);
}

// --- Attack -----------------------------------------------------------------------------

AttackTrack::AttackTrack() : FightTrack(sizeof(AttackTrackImage)) {
  ObjectImage& i = Image();
  i.Set<float>(offsetof(AttackTrackImage, attackDelayScale), 0.5f);
  i.Set<float>(offsetof(AttackTrackImage, reach), 1.25f);
  i.Set<int32_t>(offsetof(AttackTrackImage, maxDelayMs), 4000);
}

bool AttackTrack::Start(ActionContext* context) {
  FightTrack::Start(context);
  m_target = nullptr;
  ObjectImage& i = Image();
  i.Set<uint32_t>(offsetof(AttackTrackImage, lastDodgeMs), 0);
  // Zero means that no attack time has been drawn yet; Update draws one when it finds zero and no
  // attack of its own playing.
  i.Set<int32_t>(offsetof(AttackTrackImage, nextAttackMs), 0);
  i.Set<uint8_t>(offsetof(AttackTrackImage, outOfReach), 1);
  // Starting at 99 puts the counter above the blocking threshold of 10, so the first light attack
  // seen is met with a block at once.
  i.Set<int32_t>(offsetof(AttackTrackImage, lightCounter), 99);
  return true;
}

// Runs in a fixed order: range check, attack timer, then one response to what the target plays.
// Light blows alone lead to a block, no blow to an attack once the timer is up, and a heavy blow
// to a dodge, even if a light one plays too.
bool AttackTrack::Update(float) {
  ObjectImage& img = Image();
  CPed* ped = Ped();
  CEntity* targetEntity = nullptr;
  m_target = TargetPed(&targetEntity);
  if (!ped || !m_target) return false;
  const CVector me = PositionOf(cond::EntityOf(ped));
  CVector dir = PositionOf(targetEntity) - me;
  const float d = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  // One draw serves the whole update: taunt, attack delay, counter reset, attack variant and dodge
  // direction all compare against the same value, so these choices are not independent within an
  // update.
  const float r = DrawFraction();
  const uint32_t now = Now();

  if (d > img.Get<float>(offsetof(AttackTrackImage, reach))) {
    img.Set<uint8_t>(offsetof(AttackTrackImage, outOfReach), 1);
    // The chance applies per update, not per second: at 0.005 it comes to about one taunt in 200
    // updates spent out of range.
    if (r < kTauntChance) Press(ped, kFightRequestTaunt, kPressed);
    return true;
  }

  int32_t next = img.Get<int32_t>(offsetof(AttackTrackImage, nextAttackMs));
  // While the ped's own attack plays the timer is held at zero, so a new delay is drawn on the
  // first update in range after the attack ends.
  if (Plays(ped, "Attacks")) {
    next = 0;
  } else if (next == 0) {
    // With the defaults of 4000 ms and 0.5, a draw of 0.5 gives 4000 * 0.5 * 0.5 = 1000 ms, and
    // the longest wait is 2000 ms.
    const float delay =
        static_cast<float>(img.Get<int32_t>(offsetof(AttackTrackImage, maxDelayMs))) * r *
        img.Get<float>(offsetof(AttackTrackImage, attackDelayScale));
    next = static_cast<int32_t>(now + static_cast<uint32_t>(static_cast<int32_t>(delay)));
  }
  // Stored before the early returns below, so the delay keeps running while the target cannot be
  // hit or is attacking.
  img.Set<int32_t>(offsetof(AttackTrackImage, nextAttackMs), next);

  if (cond::PedFlag(m_target, kFlagInvulnerable) || cond::PedFlag(m_target, kFlagUnhittable))
    return true;
  const bool light = Plays(m_target, "LightAttacks");
  const bool heavy = Plays(m_target, "HeavyAttacks");

  if (light && !heavy) {
    // Counts updates, not blows. At exactly 130 about one draw in four resets it to 0; the ten
    // updates with values 0 to 9 then pass without a block. If that draw fails, the counter climbs
    // past 130 and blocking goes on.
    int32_t counter = img.Get<int32_t>(offsetof(AttackTrackImage, lightCounter)) + 1;
    if (counter == kLightCounterLimit && r > kCounterResetChance) counter = 0;
    // Comes after the reset and overrides it: a target playing this node puts the counter straight
    // back on the blocking threshold.
    if (Plays(m_target, "HitTree")) counter = 10;
    img.Set<int32_t>(offsetof(AttackTrackImage, lightCounter), counter);
    if (counter >= 10) {
      Press(ped, kFightRequestBlock, kPressed);
      ++FightRequestsMade().blocks;
    }
    // A light hit taken on the block sets the time to -1, so the ped strikes back without a delay
    // as soon as the target's attack is over.
    if (Plays(ped, "BlockHitsLight"))
      img.Set<int32_t>(offsetof(AttackTrackImage, nextAttackMs), -1);
    return true;
  }
  if (!light && !heavy) {
    // The comparison must stay signed: a stored -1 lies before any positive clock value and means
    // attack now, whereas unsigned it would be the latest time possible. A time that has passed is
    // not cleared here, so the press repeats each update until the attack plays.
    if (static_cast<int32_t>(now) <= next) return true;
    Press(ped, r < kFirstVariantChance ? kFightRequestAttack1 : kFightRequestAttack2, kPressed);
    ++FightRequestsMade().attacks;
    return true;
  }
  // The target swings a heavy blow: dodge when close and not dodged lately.
  const uint32_t lastDodge = img.Get<uint32_t>(offsetof(AttackTrackImage, lastDodgeMs));
  // The unsigned difference stays right when the clock wraps. With the default reach of 1.25 the
  // distance test is already met here; it matters only for a reach set to 2 or more.
  if (!(d < kDodgeDistance && now - lastDodge > kDodgeIntervalMs)) return true;
  Press(ped, kFightRequestDodge, kPressed);
  // For a target straight ahead at (0, 1) the side is (1, 0), the ped's right. The draw splits the
  // dodge about evenly between backing away, right and left.
  const CVector side = SideOf(dir);
  if (r < 0.33f)
    SetDesiredDirection(ped, CVector(-dir.x, -dir.y, -dir.z));
  else if (r < 0.66f)
    SetDesiredDirection(ped, side);
  else
    SetDesiredDirection(ped, CVector(-side.x, -side.y, -side.z));
  img.Set<uint32_t>(offsetof(AttackTrackImage, lastDodgeMs), now);
  // As after a blocked hit, -1 skips the random delay so that the dodge is followed by an
  // immediate attack.
  img.Set<int32_t>(offsetof(AttackTrackImage, nextAttackMs), -1);
  return true;
}

// --- Block ------------------------------------------------------------------------------

BlockTrack::BlockTrack() : FightTrack(sizeof(BlockTrackImage)) {}

bool BlockTrack::Start(ActionContext* context) {
  FightTrack::Start(context);
  Image().Set<int32_t>(offsetof(BlockTrackImage, countdownMs), 0);
  ++FightRequestsMade().blocks;
  return true;
}

bool BlockTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  // Stamped before the stop and target checks, so the update that ends the block still counts as
  // blocking time.
  svc::Peds().MarkActionTime(ped, kBlockTime, Now());
  ObjectImage& img = Image();
  if (img.Get<uint8_t>(offsetof(BlockTrackImage, stop))) return false;
  CPed* target = TargetPed();
  if (!target) return false;
  const bool light = Plays(target, "LightAttacks");
  int32_t countdown = img.Get<int32_t>(offsetof(BlockTrackImage, countdownMs));
  if (countdown == 0)
    countdown = static_cast<int32_t>(
        RandomFloatInRange(0.0f, img.Get<float>(offsetof(BlockTrackImage, maxHold)) * 1000.0f));
  if (!light) countdown -= GetTimeStepInMs();
  img.Set<int32_t>(offsetof(BlockTrackImage, countdownMs), countdown);
  Press(ped, kFightRequestBlock, kHeld);
  svc::Peds().MarkActionTime(ped, kBlockTime, Now());
  return true;
}

// Closes the held requests sent by Update; the release goes out whether the block ended by its
// stop setting or by losing the target.
bool BlockTrack::End() {
  if (CPed* ped = Ped()) Press(ped, kFightRequestBlock, kReleased);
  return true;
}

// --- Evade ------------------------------------------------------------------------------

EvadeTrack::EvadeTrack() : FightTrack(sizeof(EvadeTrackImage)) {}

bool EvadeTrack::Update(float) {
  CPed* ped = Ped();
  CEntity* targetEntity = nullptr;
  if (!ped || !TargetPed(&targetEntity)) return false;
  const CVector dir = PositionOf(targetEntity) - PositionOf(cond::EntityOf(ped));
  Press(ped, kFightRequestDodge, kPressed);
  // Mode 2 backs away from the target, mode 1 goes to the left of the line towards it, and any
  // other value goes right.
  const int32_t mode = Image().Get<int32_t>(offsetof(EvadeTrackImage, mode));
  const CVector side = SideOf(dir);
  if (mode == 2)
    SetDesiredDirection(ped, CVector(-dir.x, -dir.y, -dir.z));
  else if (mode == 1)
    SetDesiredDirection(ped, CVector(-side.x, -side.y, -side.z));
  else
    SetDesiredDirection(ped, side);
  svc::Peds().MarkActionTime(ped, kEvadeTime, Now());
  return false;
}

// --- Fight tokens -----------------------------------------------------------------------

ReleaseFightTokenTrack::ReleaseFightTokenTrack()
    : FightTrack(sizeof(ReleaseFightTokenTrackImage)) {}

bool ReleaseFightTokenTrack::Update(float) {
  CPed* ped = Ped();
  // The target comes first: the tokens released are the ones this ped holds on its target, whereas
  // the enable and disable tracks act on the ped's own record.
  if (CPed* target = ped ? TargetPed() : nullptr) svc::AI().ReleaseFightTokensHeldBy(target, ped);
  return false;
}

EnableFightTokensTrack::EnableFightTokensTrack()
    : FightTrack(sizeof(EnableFightTokensTrackImage)) {}

bool EnableFightTokensTrack::Update(float) {
  if (CPed* ped = Ped()) svc::AI().EnableFightTokens(ped);
  return false;
}

DisableFightTokensTrack::DisableFightTokensTrack()
    : FightTrack(sizeof(DisableFightTokensTrackImage)) {
  Image().Set<float>(offsetof(DisableFightTokensTrackImage, seconds), -1.0f);
}

bool DisableFightTokensTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  const float s = Image().Get<float>(offsetof(DisableFightTokensTrackImage, seconds));
  // Seconds become whole milliseconds, so 2.5 is passed as 2500; the default of -1, like zero, is
  // passed as 0.
  svc::AI().DisableFightTokens(ped, s > 0.0f ? static_cast<int32_t>(s * 1000.0f) : 0);
  return false;
}

// --- ManageTargets ----------------------------------------------------------------------

namespace {
bool IsAuthority(int32_t faction) { return faction == 0 || faction == 7 || faction == 8; }
}  // namespace

ManageTargetsTrack::ManageTargetsTrack() : FightTrack(sizeof(ManageTargetsTrackImage)) {}

bool ManageTargetsTrack::Start(ActionContext* context) {
  FightTrack::Start(context);
  Image().Set<uint32_t>(offsetof(ManageTargetsTrackImage, threat), 0);
  Image().Set<int32_t>(offsetof(ManageTargetsTrackImage, cleared), 0);
  if (CPed* ped = Ped()) svc::AI().ClearRecentAttackers(ped);
  return true;
}

bool ManageTargetsTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  CPed* player = svc::Peds().PlayerPed();
  // Done before the threat is looked up, so the player becomes the target even on an update that
  // then ends for lack of a threat.
  if (Image().Get<uint8_t>(offsetof(ManageTargetsTrackImage, targetPlayer)) && player)
    svc::Peds().SetPedTarget(ped, cond::EntityOf(player), 0);
  CEntity* threatEntity = svc::AI().Threat(ped);
  CPed* threat = cond::PedOf(threatEntity);
  if (!threat || svc::Peds().IsDead(threat)) return false;
  if (threat == player) {
    CEntity* me = cond::EntityOf(ped);
    // The callback waits for the ped's own frame slice, which spreads the calls of many peds over
    // several frames; the humiliation step below runs on every update.
    if (me && me->IsFrameSliceDue(kCallbackSlice)) svc::AI().RunThreatCallback(ped);
    svc::AI().PrepareHumiliationByPlayer(ped);
  }
  if (!IsAuthority(cond::FactionOf(ped))) return true;
  // Starts at zero so that a lookup that writes nothing is treated as a threat without points,
  // whose attack objective is dropped.
  int32_t points = 0;
  svc::Peds().PunishmentPoints(threat, &points);
  if (points == 0) {
    svc::AI().DropAttackObjective(ped, threatEntity);
    return false;
  }
  if (svc::AI().CanSee(ped, threatEntity))
    if (PedConditionFacts* f = cond::FactsOf(threat)) f->PedFlags[kSeenPunishableFlag] = 1;
  if (points <= svc::AI().PunishmentAlertLevel()) svc::Peds().SetTargetLockKind(ped, 0);
  return true;
}

// --- SetTargetAsGrappleTarget -----------------------------------------------------------

using GrappleImg = SetTargetAsGrappleTargetTrackImage;

SetTargetAsGrappleTargetTrack::SetTargetAsGrappleTargetTrack()
    : INodeReferenceTrack(sizeof(GrappleImg)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

SetTargetAsGrappleTargetTrack::~SetTargetAsGrappleTargetTrack() = default;

// Needs Bind first, since the paths are looked up against the parent. Without a parent the earlier
// results stay as they are, and success needs both nodes. Unbind clears only the nodes, so a later
// Resolve can find them again.
bool SetTargetAsGrappleTargetTrack::Resolve() {
  if (m_parent) {
    const char* own = TextField(offsetof(GrappleImg, ownNode.pathText));
    const char* theirs = TextField(offsetof(GrappleImg, targetNode.pathText));
    m_own = own ? FindActionNode(own, m_parent) : nullptr;
    m_theirs = theirs ? FindActionNode(theirs, m_parent) : nullptr;
  }
  return m_own && m_theirs;
}

void SetTargetAsGrappleTargetTrack::Unbind() { m_own = m_theirs = nullptr; }

void SetTargetAsGrappleTargetTrack::Bind(ActionNode* parent) { m_parent = parent; }

namespace {
// The node chosen for the ped's main context, played or queued on its main controller.
void PlayFor(CPed* ped, ActionNode* node, bool queue) {
  // Each step passes null on, so a missing node, context, controller or playable choice means that
  // nothing is played for this ped.
  ActionContext* context = node ? svc::Peds().PedContext(ped) : nullptr;
  ActionController* controller = context ? svc::Peds().PedController(ped, 0) : nullptr;
  ActionNode* chosen = controller ? node->SelectPlayable(context) : nullptr;
  if (!chosen) return;
  if (queue)
    controller->QueueNodeTracks(chosen);
  else
    controller->PlayNode(chosen);
}

void Link(CPed* a, CPed* b) {
  svc::Peds().SetGrappleTarget(a, b);
  svc::Peds().SetGrappleTarget(b, a);
}
}  // namespace

bool SetTargetAsGrappleTargetTrack::Start(ActionContext* context) {
  CPed* ped = context ? context->Ped : nullptr;
  CPed* target = ped ? cond::PedOf(svc::Peds().TargetEntity(ped)) : nullptr;
  if (!target || svc::Peds().PropAnimInUse(target)) return true;
  Link(ped, target);
  // Link and kind are set on both peds before either node is selected, so they are in place when
  // SelectPlayable runs.
  const uint8_t kind = Image().Get<uint8_t>(offsetof(GrappleImg, grappleKind));
  svc::Peds().SetGrappleKind(ped, kind);
  svc::Peds().SetGrappleKind(target, kind);
  PlayFor(ped, m_own, Image().Get<uint8_t>(offsetof(GrappleImg, queueOwnNode)) != 0);
  PlayFor(target, m_theirs, Image().Get<uint8_t>(offsetof(GrappleImg, queueTargetNode)) != 0);
  // Playing a node may have let go of the partner: the link is made again.
  Link(ped, target);
  return true;
}

// --- AttackVehicle ----------------------------------------------------------------------

namespace {
constexpr int32_t kAttackVehicleObjective = 11;
constexpr int32_t kLockOnPoint = 3;
constexpr uint32_t kVehicleApproachFlags = 28;
constexpr float kVehicleApproachSpeed = 1.0f;
constexpr float kVehicleArrival = 0.3f;
}  // namespace

AttackVehicleTrack::AttackVehicleTrack() : FightTrack(sizeof(AttackVehicleTrackImage)) {
  Image().Set<float>(offsetof(AttackVehicleTrackImage, minSeconds), 10.0f);
}

bool AttackVehicleTrack::Start(ActionContext* context) {
  FightTrack::Start(context);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

bool AttackVehicleTrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  const float lo = Image().Get<float>(offsetof(AttackVehicleTrackImage, minSeconds));
  const float hi = Image().Get<float>(offsetof(AttackVehicleTrackImage, maxSeconds));
  // Drawn anew each update. For 10 and 20 seconds the limit falls anywhere between them, so at 11
  // seconds about one update in ten ends the track, and it seldom lasts near the full 20. A
  // maximum below the minimum gives a fixed limit of twice the minimum.
  const float limit = hi < lo ? 2.0f * lo : lo + DrawFraction() * (hi - lo);
  const float elapsed = m_context->Controller ? m_context->Controller->Elapsed : 0.0f;
  if (elapsed > limit) return false;
  int32_t kind = -1;
  CEntity* car = nullptr;
  if (!svc::AI().CurrentObjective(ped, &kind, &car) || kind != kAttackVehicleObjective || !car ||
      !car->IsVehicle())
    return false;
  CEntity* me = cond::EntityOf(ped);
  svc::Peds().SetPedTarget(ped, car, kLockOnPoint);
  svc::Peds().SetTargetVehicle(ped, car);
  const CVector at = PositionOf(me);
  CVector p;
  car->GetNearestBoundPoint(p, at);
  float giveUp = kGiveUpDistance;
  if (svc::Weapons().IsArmed(ped)) {
    // Only a range beyond 25 widens the limit: a range of 40 gives up past 45, while a range of 20
    // keeps 25.
    const float range = svc::Weapons().WeaponRange(ped);
    if (range > kGiveUpDistance) giveUp = range + kRangedGiveUpMargin;
  }
  // The cast relies on the vehicle check above. A ped touching the car skips both the distance
  // limit and the walk and goes straight to facing it.
  if (!static_cast<CPhysical*>(car)->IsCollidingWith(me)) {
    if (cond::Distance3D(at, p) > giveUp) return false;
    if (svc::Peds().MoveToEntity(ped, car, kVehicleApproachFlags, kVehicleApproachSpeed,
                                 kVehicleArrival))
      return true;
  }
  // Reached when touching the car or when the move order is refused. The flattened direction goes
  // into both intention and facing, so the ped turns to the near side of the car rather than its
  // centre.
  const CVector d = cond::Unit2D(p - at);
  SetDesiredDirection(ped, d);
  if (PedActionRequests* r = svc::Peds().ActionRequests(ped)) {
    r->FaceDirection[0] = d.x;
    r->FaceDirection[1] = d.y;
    r->FaceDirection[2] = d.z;
  }
  return true;
}

// --- AttackProp -------------------------------------------------------------------------

namespace {
constexpr int32_t kBreakPropObjective = 8;
constexpr uint32_t kPropApproachFlags = 0x14;
constexpr float kPropApproachSpeed = 0.5f;
constexpr float kPropArrival = 0.45f;
}  // namespace

AttackPropTrack::AttackPropTrack() : FightTrack(sizeof(AttackPropTrackImage)) {}

bool AttackPropTrack::Start(ActionContext* context) {
  FightTrack::Start(context);
  if (CPed* ped = Ped()) svc::Peds().SetStrafing(ped, false);
  return true;
}

bool AttackPropTrack::Update(float) {
  CPed* ped = Ped();
  int32_t kind = -1;
  CEntity* prop = nullptr;
  if (!ped || !svc::AI().CurrentObjective(ped, &kind, &prop) || kind != kBreakPropObjective ||
      !prop)
    return false;
  CVector offset;
  svc::AI().BreakPropOffset(ped, &offset);
  svc::Peds().SetPedTargetAt(ped, prop, kLockOnPoint, offset);
  svc::Peds().SetPropTarget(ped, prop, 0);
  CVector point;
  // An offset of exactly zero stands for no chosen point, and the ped then heads for the nearest
  // point of the prop's bounds. The world point is asked for by ped alone, so the target has to be
  // set before this.
  const bool onPoint = offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f;
  if (!onPoint || !svc::Peds().TargetPointWorld(ped, &point))
    prop->GetNearestBoundPoint(point, PositionOf(cond::EntityOf(ped)));
  // A ranged weapon's reach goes where the speed goes; which role it should play is open.
  float speed = kPropApproachSpeed;
  if (svc::Weapons().IsArmed(ped)) {
    const float range = svc::Weapons().WeaponRange(ped);
    if (range > 0.0f) speed = range;
  }
  svc::Peds().MoveToBeside(ped, point, kPropApproachFlags, speed, kPropArrival, prop);
  return true;
}
