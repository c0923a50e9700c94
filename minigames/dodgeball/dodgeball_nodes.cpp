/*
 * Implements the dodgeball match's tree nodes: tracks that steer peds, pass the lead and the turn,
 * edit flags, hold peds and ball to the court and show text, and conditions for the trees to
 * branch on. A track's Start stores the context, Update does the repeated work and returns false
 * when the track is finished, and End clears up. Parameters and running state sit in the object
 * image, reached by offset through P and SetP. Nodes affect one another through the game's player
 * flags, game flags and message. The registry entries built at the end belong to the game object.
 */
#include "minigames/dodgeball/dodgeball_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/hit_conditions.h"
#include "acttree/core/condition_list.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "app/core/frame_timer.h"
#include "hud/hud_dodgeball.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "minigames/dodgeball/dodgeball_ball.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "minigames/framework/minigame.h"
#include "peds/ped.h"
#include "weapons/crosshair_system.h"
#include "weapons/targeting_system.h"
#include "world/entities/physical.h"

namespace {
// An unsigned millisecond count, so a difference such as now - start stays right even across a
// wrap.
uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
// Fetched at each use and not kept in a node. It is null while no game exists, so callers test it
// before they touch the court or the flags.
CDodgeballGame* Game() { return CurrentDodgeballGame(); }

HUDDodgeBall* Hud() { return HUDManager::Get<HUDDodgeBall>(kHudDodgeball); }

// A heldWeapon of -1 is an empty hand; the test does not look at which weapon is held.
bool Holds(const CPed* ped) { return ped && ped->heldWeapon != -1; }

// The ped's targeting lock; nothing without a targeting system.
CEntity* LockOf(CPed* ped) {
  const TargetingSystem* t = ped ? TargetingSystemOf(ped) : nullptr;
  return t ? t->GetTarget() : nullptr;
}
// A null target clears the lock. A ped without a targeting system is passed over.
void LockOn(CPed* ped, CEntity* target) {
  if (TargetingSystem* t = ped ? TargetingSystemOf(ped) : nullptr) t->SetTarget(target);
}

// Walkable-area groups are the walk classes of the court's polygons; -1
// where there is no polygon.
int32_t StandingGroup(const CPed* ped) {
  // A ped whose navigator has no valid location gives -1. Callers read that as unknown and skip
  // their area check, not as standing in the wrong area.
  const PedNavigator* nav = ped ? FindPedNavigator(ped) : nullptr;
  if (!nav || !IsLocationValid(nav->currentLocation)) return -1;
  return TriangleWalkClass(*nav->currentLocation.mesh, nav->currentLocation.triangle);
}
int32_t GroupBelow(const CVector& at) {
  WalkableLocation found;
  MeshLocateHint hint;
  // Looks downwards for the polygon, so a point somewhat above the floor, such as one beside the
  // ball, still gets a group.
  if (!CWalkableMeshQueryService::FindWalkableBelow(at, 2.0f, found, &hint, 2.0f) ||
      !IsLocationValid(found))
    return -1;
  return TriangleWalkClass(*found.mesh, found.triangle);
}

// The four edge planes of a court rectangle: normal and offset, normals
// pointing out for a rectangle whose corners run anticlockwise from above.
struct CourtRect {
  CVector c[4];
  CVector n[4];
  float d[4];
};
// Corners run (uMin, vMin), (uMax, vMin), (uMax, vMax), (uMin, vMax). Passing one axis with its
// minimum and maximum swapped reverses the winding and turns the normals inwards, which upsets the
// helpers built on this.
CourtRect MakeCourtRect(const DodgeballCourt& court, float uMin, float vMin, float uMax,
                        float vMax) {
  CourtRect r;
  r.c[0] = court.ToWorld(uMin, vMin, 0.0f);
  r.c[1] = court.ToWorld(uMax, vMin, 0.0f);
  r.c[2] = court.ToWorld(uMax, vMax, 0.0f);
  r.c[3] = court.ToWorld(uMin, vMax, 0.0f);
  for (int32_t i = 0; i < 4; ++i) {
    CVector e = r.c[(i + 1) % 4] - r.c[i];
    // Edge cross up points to the right of the edge: an edge along +x gives (0, -1, 0), the
    // outside of an anticlockwise rectangle. The result is level, so these planes do not push
    // anything up or down.
    CVector n = CrossProduct(e, CVector{0.0f, 0.0f, 1.0f});
    n.Normalise();
    r.n[i] = n;
    // With this offset, d - n.p is the distance inside the edge and goes negative outside it. The
    // boundary helpers below all rely on that sign.
    r.d[i] = DotProduct(n, r.c[i]);
  }
  return r;
}

float Flat(const CVector& a, const CVector& b) { return Distance2D(a, b); }
}  // namespace

template <class ImageT, bool Alive>
CPed* DbTrack<ImageT, Alive>::Ped() const {
  // Null until Start has stored a context, or when the context has no ped. The Updates therefore
  // test it before they use it.
  return context_ ? context_->Ped : nullptr;
}

// --- Court helpers ------------------------------------------------------------------------

bool KeepInsideCourtRect(const CDodgeballGame& game, float uMin, float vMin, float uMax, float vMax,
                         const CVector& at, CVector* moved) {
  // Pushes the point back across each edge it has passed, one edge after another. A point beyond a
  // corner is corrected twice, the second time from the already moved position.
  const CourtRect r = MakeCourtRect(game.Court(), uMin, vMin, uMax, vMax);
  CVector p = at;
  for (int32_t i = 0; i < 4; ++i) {
    const float s = r.d[i] - DotProduct(r.n[i], p);
    // For a point 0.3 beyond an edge s is -0.3, so adding s * n moves it 0.3 back, exactly on to
    // the edge.
    if (s < 0.0f) p += s * r.n[i];
  }
  *moved = p;
  // *moved is filled in either way; the result says whether to apply it. Shifts up to 0.0001 are
  // treated as noise, and a ped 1.0 or more out of place is left where it is, not snapped back
  // across that distance.
  const float m = Flat(p, at);
  return m > 0.0001f && m < 1.0f;
}

namespace {
// Distances inside the rectangle from each edge (the planes turned round);
// the index of the smallest, the first on ties.
int32_t InsideDistances(const CourtRect& r, const CVector& p, float t[4]) {
  // Starting from index 0 with a strict comparison keeps the earlier edge on ties. It also means
  // t[0] is written before it is first compared.
  int32_t k = 0;
  for (int32_t i = 0; i < 4; ++i) {
    t[i] = DotProduct(-r.n[i], p) + r.d[i];
    if (t[i] < t[k]) k = i;
  }
  return k;
}
}  // namespace

bool KeepOutsideCourtRect(const CDodgeballGame& game, float uMin, float vMin, float uMax,
                          float vMax, const CVector& at, CVector* moved) {
  const CourtRect r = MakeCourtRect(game.Court(), uMin, vMin, uMax, vMax);
  float t[4];
  const int32_t k = InsideDistances(r, at, t);
  CVector p = at;
  // Acts just when the point is inside or on all four edges, and leaves through the nearest. With
  // distances 0.4, 0.1, 0.9 and 2.0 the point moves 0.1 along normal 1 and ends on that edge.
  if (t[0] >= 0.0f && t[1] >= 0.0f && t[2] >= 0.0f && t[3] >= 0.0f) p += t[k] * r.n[k];
  *moved = p;
  // The same window as in KeepInsideCourtRect: tiny shifts and shifts of 1.0 or more are computed
  // but not reported as worth applying.
  const float m = Flat(p, at);
  return m > 0.0001f && m < 1.0f;
}

bool KeepBallInCourtRect(const CDodgeballGame& game, float uMin, float vMin, float uMax, float vMax,
                         float floor, float tangential, float restitution, CVector* position,
                         CVector* velocity) {
  const CourtRect r = MakeCourtRect(game.Court(), uMin, vMin, uMax, vMax);
  CVector p = *position, v = *velocity;
  bool changed = false;
  for (int32_t i = 0; i < 4; ++i) {
    // Tested against the position as corrected so far, so a ball past a corner bounces off both
    // edges in turn.
    const float s = r.d[i] - DotProduct(r.n[i], p);
    if (s >= 0.0f) continue;
    p += s * r.n[i];
    const CVector vn = DotProduct(v, r.n[i]) * r.n[i];
    const CVector vt = v - vn;
    // Splits the velocity at the edge: the part along it is scaled by tangential, the part through
    // it is reversed and scaled by restitution. With factors 0.9 and 0.5, 4 outwards and 2 along
    // become 2 inwards and 1.8 along.
    v = vt * tangential + vn * -restitution;
    changed = true;
  }
  // The floor is a height above the court's centre point, not a world height.
  const float h = game.Court().Centre().z + floor;
  if (p.z < h) {
    // Set slightly above the limit with a small upward speed, so the same floor test does not
    // catch the ball again at the corrected height.
    p.z = h + 0.001f;
    v.z = 0.01f;
  } else if (!changed) {
    // Neither an edge nor the floor was touched. The caller's position and velocity stay as they
    // were, and false tells it to write nothing back.
    return false;
  }
  *position = p;
  *velocity = v;
  return true;
}

// Turns a path kind from the tree into a world point for this ped. Kinds without a case, 0 among
// them, give the ped's own position, as does kind 4 when there is no ball.
CVector GetDodgeballPathPoint(const CDodgeballGame& game, CPed* ped, int32_t kind) {
  const CVector p = DodgeballPosition(ped);
  const int32_t j = game.GetPlayerIndex(ped);
  const CVector lift{0.0f, 0.0f, 0.2f};
  switch (kind) {
    case 1:
      // A fifth of the court across from the centre, with the sign chosen by team. An index below
      // 4 takes the team 0 sign, and that includes the -1 of a ped that is no player.
      return game.Court().ToWorld(j < 4 ? -0.2f : 0.2f, 0.0f, 0.0f) + lift;
    case 2:
      // The full court spans -0.5 to 0.5, so 0.6 lies just past the edge on the side opposite to
      // kind 1.
      return game.Court().ToWorld(j < 4 ? 0.6f : -0.6f, 0.0f, 0.0f) + lift;
    case 3:
      return DodgeballPosition(game.GetPlayerPed(game.GetOpposingLeadIndex(j)));
    case 4: {
      // GetBall is not a const method while this function takes a const game, hence the cast. The
      // result may be the ball object or the ped holding it.
      CEntity* b = const_cast<CDodgeballGame&>(game).GetBall();
      return b ? DodgeballPosition(b) : p;
    }
    default:
      return p;
  }
}

// --- The AI tracks ------------------------------------------------------------------------

#define DB_AI_DEFAULTS(cls) cls::cls() = default;
DB_AI_DEFAULTS(DodgeballGetBallAITrack)
DB_AI_DEFAULTS(DodgeballIdleAITrack)
#undef DB_AI_DEFAULTS

DodgeballSupportAITrack::DodgeballSupportAITrack() = default;
DodgeballGotoAITrack::DodgeballGotoAITrack() {
  // Defaults go in at construction, before a tree's own values can be written over the same
  // offsets.
  SetP(offsetof(DbMoveValueAIImage, moveValue), 0.75f);
}
DodgeballSidelineAITrack::DodgeballSidelineAITrack() {
  // The range from which Start draws this player's moveValue.
  SetP(offsetof(DbSidelineAIImage, moveValueMin), 0.3f);
  SetP(offsetof(DbSidelineAIImage, moveValueMax), 1.0f);
}
DodgeballFaceLeadTrack::DodgeballFaceLeadTrack() = default;
DodgeballCatchBallTrack::DodgeballCatchBallTrack() {
  SetP(offsetof(DbCatchBallImage, reachXY), 10.0f);
  // Compared with an angle that does not exceed 180, so the default of 270 lets a ball through
  // from any direction.
  SetP(offsetof(DbCatchBallImage, angle), 270.0f);
  SetP(offsetof(DbCatchBallImage, minSpeed), 0.01f);
  SetP(offsetof(DbCatchBallImage, speedOperator), int32_t{5});
}

namespace {
// The AI tracks' move order: slower as the point nears, at most 0.7.
bool AIMoveTo(CDodgeballGame& g, CPed* ped, const CVector& point, float value) {
  constexpr uint32_t kAIMoveFlags = 24;
  const float d = Distance3D(DodgeballPosition(ped), point);
  // Speed falls in a straight line inside 3.0 units: 1.5 away gives 0.35, and 3.0 or more gives
  // the full 0.7. At the point itself it is 0.
  const float speed = std::clamp(d / 3.0f * 0.7f, 0.0f, 0.7f);
  // The value argument stands where DodgeballFollowPath passes its arrival distance. The last
  // argument ties the move to the ped's own area of the court.
  return ped->mover.MoveTo(point, kAIMoveFlags, speed, value, nullptr, g.GetCourtArea(ped));
}

// The index the AI tracks store in their image at Start, -1 without a game or context. The Updates
// look the index up again from the ped instead of reading this copy.
int32_t AIStart(ActionContext* context) {
  CDodgeballGame* g = Game();
  return g && context ? g->GetPlayerIndex(context->Ped) : -1;
}
}  // namespace

// --- The lead and the sideline lead ---

namespace {
// Where the personality's fields lie in `DodgeballAIButes` (the set holds
// further fields between them that no track reads).
namespace ai_fields {
// Byte offsets into the personality's image. Reads through them are not checked against the
// field's type, so a wrong offset or a float read as an integer yields a number without an error.
constexpr uint32_t kAngleSpread = 24;
constexpr uint32_t kDepthRange = 28;
constexpr uint32_t kWidthRange = 32;
constexpr uint32_t kRangeJitter = 36;
constexpr uint32_t kBaseDepth = 40;
constexpr uint32_t kDefenceDelayA = 44;
constexpr uint32_t kDefenceDelayB = 48;
constexpr uint32_t kCatchReach = 52;
constexpr uint32_t kDodgeReach = 56;
constexpr uint32_t kDuckReach = 60;
// The weight fields are runs of consecutive floats, read at offset + 4 * i; the remark beside each
// gives the length of the run.
constexpr uint32_t kDefenceWeights = 64;  // four
constexpr uint32_t kJumpThrowHold = 96;
constexpr uint32_t kChargeHold = 100;
constexpr uint32_t kSpecialPoints = 104;
constexpr uint32_t kAttackWeights = 108;    // seven
constexpr uint32_t kSidelineWeights = 136;  // four
constexpr uint32_t kAdvanceDepth = 160;
constexpr uint32_t kAimDepth = 164;
constexpr uint32_t kPassDelay = 172;
}  // namespace ai_fields

constexpr float kPi = 3.14159265f;
constexpr int32_t kPedStatTiming = 20;

// Both ends can occur: a draw of 0 gives 0.0 and 32767 gives 1.0.
float Rand() { return static_cast<float>(RandomInt15()) / 32767.0f; }

// The participant's personality; the type's default set stands in when the
// data gave none, so a missing profile still plays.
const Butes* PersonalityOf(CDodgeballGame& g, int32_t index) {
  // A null player falls through to the default set as well, so an unknown index is not
  // dereferenced.
  const DodgeballPlayer* p = g.GetPlayer(index);
  if (p && p->personality) return p->personality;
  return GetDefaultButes(ButesType::DodgeballAIButes);
}
// The fallback counts only when there is no set at all, neither the player's nor the default one.
float AIF(const Butes* set, uint32_t offset, float fallback) {
  return set ? set->Image().Get<float>(offset) : fallback;
}
int32_t AII(const Butes* set, uint32_t offset, int32_t fallback) {
  return set ? set->Image().Get<int32_t>(offset) : fallback;
}

// Requests an action slot for this update. The AI calls it again on each update for as long as it
// wants the button held.
void Press(CPed* ped, int32_t slot) { ped->Requests()->SetActionRequest(slot, 1, 0.0f); }
void Intend(CPed* ped, float strength) { ped->Requests()->IntentionSpeed = strength; }

// The first i whose running share of the weights reaches a random draw; n + 1
// when none does.
int32_t WeightedChoice(const float* w, int32_t n) {
  // With four weights of 1 and a draw of 0.6 the running shares are 0.25, 0.5, 0.75, so the answer
  // is 3. Weights summing to 0 give n + 1, which the callers use as a choice of its own.
  float total = 0.0f;
  for (int32_t i = 0; i < n; ++i) total += w[i];
  const float r = Rand();
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    sum += w[i];
    if (total > 0.0f && sum / total >= r) return i + 1;
  }
  return n + 1;
}

// Sets a zero timer to a jittered deadline; true once the deadline passed.
bool TimerFires(uint32_t& timer, int32_t delayMs, uint32_t now) {
  // Zero stands for not armed, so the first call arms the timer and later calls just test it. The
  // caller must put it back to 0 after it fires, or it goes on firing.
  if (timer == 0) {
    const int32_t d = std::max(delayMs, 0);
    const int32_t e = static_cast<int32_t>(0.75f * static_cast<float>(d));
    // Spreads the deadline by 75 per cent either way. For a delay of 4000, e is 3000 and the
    // jitter runs from 0 to 5999, so the deadline falls 1000 to 6999 ms from now. The product is
    // taken in 64 bits because it can exceed 32.
    const int64_t jitter = e > 0 ? static_cast<int64_t>(RandomInt15()) * (2 * e - 1) / 32767 : 0;
    timer = now + static_cast<uint32_t>(static_cast<int64_t>(d) + jitter - e);
    // A deadline that lands on 0 would read as unarmed and be drawn again, so it is moved by one
    // millisecond.
    if (timer == 0) timer = 1;
  }
  // The signed difference keeps the comparison right when the millisecond count wraps between
  // arming and firing.
  return static_cast<int32_t>(now - timer) > 0;
}

// Difficulty-scaled ms since `since`.
int32_t ScaledMs(const CPed* ped, uint32_t since, uint32_t now) {
  // The ped's stat is a percentage of real time: at 50, 400 ms count as 200, so waits measured
  // this way take twice as long. At 0 no time ever passes.
  const float share = static_cast<float>(ped->GetStat(kPedStatTiming)) / 100.0f;
  return static_cast<int32_t>(static_cast<float>(now - since) * share);
}

bool MainPlays(const CPed* ped, const char* name) {
  // Asks the first of the ped's tree controllers whether a node of that name is playing. The jump
  // and duck actions use it to see whether a button press has taken effect yet.
  return ped->trees && ped->trees->controllers[0].IsPlayingName(name, true, false);
}

// The geometry the lead's moves share.
struct LeadView {
  CDodgeballGame& g;
  CPed* ped;
  int32_t index;
  const Butes* persona;
  float side;  // +1 team 0, -1 team 1

  const DodgeballCourt& Court() const { return g.Court(); }
  // Depth as a share of the court, with side giving both teams the same sign: larger values lie
  // further back, towards where PickPosition places the lead, and 0 is the centre line. A court
  // without depth gives 0 instead of a division by zero.
  float OwnDepth(const CVector& p) const {
    const float dn = Court().DepthN();
    return dn != 0.0f ? side * DotProduct(p - Court().Centre(), Court().N()) / dn : 0.0f;
  }
  CPed* OpposingLead() const { return g.GetPlayerPed(g.GetOpposingLeadIndex(index)); }
  // Picks a random spot on an arc in the lead's own part of the court, where x is how far along
  // the court the opposing lead stands. With the default ranges OwnDepth comes out between 0.35
  // and 0.6; mirrored, between -0.05 and 0.2, so much nearer the centre line.
  CVector PickPosition(float x, bool mirror) const {
    using namespace ai_fields;
    const float c = AIF(persona, kAngleSpread, 20.0f) * (kPi / 180.0f);
    const float gAngle = -c + Rand() * 2.0f * c;
    // The opponent's place turns the angle, so the lead shifts along the court with him. With a
    // spread of 20 degrees, x = 0.5 centres it on 70 and the draw gives 50 to 90. The clamp stops
    // at 90, past which the cosine would change sign.
    const float h = std::clamp(gAngle + (kPi / 2.0f - c) * 2.0f * x, -kPi / 2.0f, kPi / 2.0f);
    float a = std::cos(h) * AIF(persona, kDepthRange, 1.0f);
    const float b = std::sin(h) * AIF(persona, kWidthRange, 1.0f);
    // One factor scales both directions, pulling the spot towards the base point by up to the
    // jitter share: 0.5 leaves between half and all of the range.
    const float k = 1.0f - Rand() * AIF(persona, kRangeJitter, 0.5f);
    if (mirror) a = -a;
    const float base = AIF(persona, kBaseDepth, 0.7f);
    const float f = mirror ? 1.1f - base : base;
    const float w = -Court().DepthN(), l = -Court().LengthX();
    // The minus signs cancel those in w and l. The spot's share of the depth is f / 2 + a * k / 4,
    // times the team's side, and its share of the length is b * k / 2.
    return Court().Centre() + ((f * w / 2.0f + a * k * w / 4.0f) * -side) * Court().N() +
           (-b * k * l / 2.0f) * Court().X();
  }
  bool MoveTo(const CVector& point, float value) const {
    constexpr uint32_t kAIMoveFlags = 24;
    const float d = Distance3D(DodgeballPosition(ped), point);
    // The same slowing near the goal as in AIMoveTo.
    const float speed = std::clamp(d / 3.0f * 0.7f, 0.0f, 0.7f);
    return ped->mover.MoveTo(point, kAIMoveFlags, speed, value, nullptr, g.GetCourtArea(ped));
  }
  float LeadPoints() const { return g.GetLeadSpecialPoints(index > 3 ? 1 : 0); }
};
}  // namespace

DodgeballLeadAITrack::DodgeballLeadAITrack() = default;
DodgeballSidelineLeadAITrack::DodgeballSidelineLeadAITrack() = default;

// Clears whatever the last run left in the image, since the same object can be started again. Mode
// 4 is the deciding state, so the first Update chooses between attack and defence.
bool DodgeballLeadAITrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  SetP(offsetof(DbLeadAIImage, action), int32_t{0});
  SetP(offsetof(DbLeadAIImage, choice), int32_t{0});
  SetP(offsetof(DbLeadAIImage, mode), int32_t{4});
  for (uint32_t o : {offsetof(DbLeadAIImage, actionTime), offsetof(DbLeadAIImage, lastPick),
                     offsetof(DbLeadAIImage, timerA), offsetof(DbLeadAIImage, timerB)})
    SetP(static_cast<uint32_t>(o), uint32_t{0});
  for (int32_t i = 0; i < 3; ++i)
    SetP(static_cast<uint32_t>(offsetof(DbLeadAIImage, targetPoint) + 4 * i), 0.0f);
  return true;
}

// Runs two linked machines: mode decides where to walk and when to act, action presses the buttons
// over several updates. State is read from the image into locals first and written back at the
// end, so a return in between would lose the changes.
bool DodgeballLeadAITrack::Update(float) {
  using namespace ai_fields;
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const int32_t index = g->GetPlayerIndex(ped);
  // The neutral player (8) and peds outside the match (-1) keep the track running without being
  // steered.
  if (index < 0 || index > 7) return true;
  const LeadView view{*g, ped, index, PersonalityOf(*g, index), index < 4 ? 1.0f : -1.0f};
  const uint32_t now = Now();
  // A snapshot for the whole update. Flags changed further down do not show up in f or gf until
  // the next one.
  const uint32_t f = g->GetPlayerFlags(index);
  const int32_t opposing = g->GetOpposingLeadIndex(index);
  const uint32_t gf = g->GetPlayerFlags(opposing);
  const bool holding = Holds(ped);

  int32_t action = P<int32_t>(offsetof(DbLeadAIImage, action));
  int32_t choice = P<int32_t>(offsetof(DbLeadAIImage, choice));
  int32_t mode = P<int32_t>(offsetof(DbLeadAIImage, mode));
  uint32_t actionTime = P<uint32_t>(offsetof(DbLeadAIImage, actionTime));
  uint32_t lastPick = P<uint32_t>(offsetof(DbLeadAIImage, lastPick));
  uint32_t timerA = P<uint32_t>(offsetof(DbLeadAIImage, timerA));
  uint32_t timerB = P<uint32_t>(offsetof(DbLeadAIImage, timerB));
  CVector target{P<float>(offsetof(DbLeadAIImage, targetPoint)),
                 P<float>(offsetof(DbLeadAIImage, targetPoint) + 4),
                 P<float>(offsetof(DbLeadAIImage, targetPoint) + 8)};
  bool started = false;
  // Zeroing actionTime lets the action stamp its own start time, and started stops an end flag
  // already raised from cancelling the new action at once.
  auto startAction = [&](int32_t a) {
    action = a;
    actionTime = 0;
    started = true;
  };
  CPed* oppPed = view.OpposingLead();
  const CVector own = DodgeballPosition(ped);
  auto chooseAttack = [&]() {
    // Choice 6 is the one that starts no action: the lead just closes in. It is forced when the
    // lead stands further forward than the personality's advance depth.
    if (AIF(view.persona, kAdvanceDepth, -0.1f) > view.OwnDepth(own)) return 6;
    float w[7];
    for (int32_t i = 0; i < 7; ++i) w[i] = AIF(view.persona, kAttackWeights + 4 * i, 1.0f);
    // The seventh attack, which presses slots 1 and 6 together, is ruled out unless the lead has
    // more special points than the personality asks for. A zero weight adds nothing to the running
    // share, so draw 7 cannot come up while another weight counts.
    if (!(static_cast<float>(AII(view.persona, kSpecialPoints, 30)) < view.LeadPoints()))
      w[6] = 0.0f;
    return WeightedChoice(w, 7);
  };
  auto chooseDefence = [&]() {
    float w[4];
    for (int32_t i = 0; i < 4; ++i) w[i] = AIF(view.persona, kDefenceWeights + 4 * i, 1.0f);
    // Shifts 1 to 4 into the action numbers 9 to 12. When all the weights are 0 the result is 13,
    // which mode 2 treats as no reaction.
    return WeightedChoice(w, 4) + 8;
  };
  auto inThrowPosition = [&]() {
    // Far enough forward, and with an opponent to aim at. Both are needed before the facing test
    // below means anything.
    if (!(view.OwnDepth(own) < AIF(view.persona, kAimDepth, 0.1f)) || !oppPed) return false;
    CVector to = DodgeballPosition(oppPed) - own, fwd = ped->facts.Forward;
    to.z = fwd.z = 0.0f;
    // Directly above or below the opponent, or facing straight up or down, there is no level
    // direction to compare, so the lead is not in position.
    if (to.Normalise() == 0.0f || fwd.Normalise() == 0.0f) return false;
    // 0.5235988 radians is 30 degrees either side of straight ahead. The clamp keeps rounding from
    // handing acos a value just over 1.
    return std::acos(std::clamp(DotProduct(to, fwd), -1.0f, 1.0f)) <= 0.5235988f;
  };
  auto approach = [&]() {
    if (oppPed) view.MoveTo(DodgeballPosition(oppPed), 0.75f);
  };
  auto wander = [&]() {
    // Draws a new goal at most about every 100 ms, near the middle of the lead's range, since x
    // stays within 0.1 of zero.
    if (now - lastPick > 100u) {
      target = view.PickPosition(Rand() * 0.2f - 0.1f, false);
      lastPick = now;
    }
    view.MoveTo(target, 0.2f);
  };

  // Mode 4 decides, 0 is the attack with the ball in hand, 3 roams before choosing again, and 2 is
  // the defence. Losing the turn or the ball sends 0 back to 4, and gaining either sends 2 back,
  // so a change of possession always goes through the decision.
  switch (mode) {
    case 4:
      Intend(ped, 0.0f);
      if (f & kDbHasTurn) {
        // With the turn but no ball yet the lead stays undecided and stands still until it is
        // holding.
        if (holding) {
          mode = 0;
          choice = chooseAttack();
        }
      } else {
        mode = 2;
        choice = chooseDefence();
      }
      break;
    case 0:
      if (!(f & kDbHasTurn) || !holding) {
        mode = 4;
      } else if (choice == 6) {
        approach();
        if (inThrowPosition()) mode = 3;
      } else if (TimerFires(timerB, AII(view.persona, kPassDelay, 5000), now)) {
        timerB = 0;
        startAction(5);
      } else {
        approach();
        if (inThrowPosition() && action == 0)
          startAction(choice);
        else
          wander();
      }
      break;
    case 3:
      wander();
      if (Distance3D(own, target) < 0.2f) {
        mode = 0;
        choice = chooseAttack();
      }
      // No action is under way, so there is nothing to roam for and the next update decides
      // afresh.
      if (action == 0) mode = 4;
      break;
    case 2: {
      if (oppPed) {
        const float dx = view.Court().LengthX();
        // The opposing lead's place along the court as a share of its length, 0 at the centre.
        // PickPosition uses it to keep the defender level with him.
        const float v = dx != 0.0f ? DotProduct(DodgeballPosition(oppPed) - view.Court().Centre(),
                                                view.Court().X()) /
                                         dx
                                   : 0.0f;
        // The forward spot is used when this team's lead is already out.
        const bool mirror = !(g->GetPlayerFlags(g->GetTeamLeadIndex(index)) & kDbIn);
        const CVector p = view.PickPosition(v, mirror);
        // PickPosition is random at each call. Keeping the old goal until a new one lies more than
        // 1.5 away stops the defender from twitching between nearby spots.
        if (Distance3D(p, target) > 1.5f) target = p;
        view.MoveTo(target, 0.75f);
      }
      if ((f & kDbHasTurn) || holding) {
        mode = 4;
        break;
      }
      if (action != 0) break;
      CEntity* ball = g->GetBall();
      // GetBall can return the ped holding the ball, so the object test is what tells that the
      // ball is loose.
      const bool loose = ball && ball->IsObject();
      // The opposing lead has thrown and the ball is loose. The chosen reaction waits until the
      // ball is within that reaction's own reach; 4.0 remains for choice 13.
      if ((gf & kDbThrew) && loose) {
        float reach = 4.0f;
        if (choice == 9) reach = AIF(view.persona, kCatchReach, 2.0f);
        if (choice == 10 || choice == 11) reach = AIF(view.persona, kDodgeReach, 8.0f);
        if (choice == 12) reach = AIF(view.persona, kDuckReach, 6.0f);
        if (Distance3D(DodgeballPosition(ball), own) < reach) {
          // Choice 13 starts action 0, that is nothing, but still uses up the throw.
          startAction(choice == 13 ? 0 : choice);
          // Clears the thrower's flag so that one throw is answered once and not again on each
          // update while the ball is near. The flags are read afresh, as gf may be out of date.
          g->SetPlayerFlags(opposing, g->GetPlayerFlags(opposing) & ~kDbThrew);
        }
      } else if (TimerFires(timerA, AII(view.persona, kDefenceDelayA, 4000), now)) {
        timerA = timerB = 0;
        startAction(10);
      } else if (TimerFires(timerB, AII(view.persona, kDefenceDelayB, 3000), now)) {
        timerA = timerB = 0;
        startAction(17);
      }
      break;
    }
    default:
      mode = 4;
      break;
  }

  // The action step.
  const bool endBit = !started && (f & kDbEndAction);
  // Stamps the action's start and reports true once, on its first update. Actions that measure a
  // hold time call it.
  auto first = [&]() {
    if (actionTime != 0) return false;
    actionTime = now;
    return true;
  };
  // Time in the action, stretched by the ped's timing stat. It is 0 while the action has not
  // stamped its start.
  int32_t u = actionTime ? ScaledMs(ped, actionTime, now) : 0;
  switch (action) {
    // The attacks, 1 to 5 and 7, end when the hand is empty and not after a set time, so a press
    // that is ignored is simply repeated.
    case 1:
      Press(ped, 1);
      if (!holding) action = 0;
      break;
    case 2:
      if (first()) u = 0;
      if (u < 2000) Press(ped, 4);
      // Slot 4 is held for the first 2000 scaled ms and slot 1 joins it after the hold time. With
      // the fallback of 200 both are pressed from just after 200 until 2000.
      if (u > AII(view.persona, kChargeHold, 200)) Press(ped, 1);
      if (!holding) action = 0;
      break;
    case 3:
      Intend(ped, 0.0f);
      if (first()) u = 0;
      Press(ped, 4);
      // Until the jump is really playing the start time is pushed forward, so the hold time counts
      // from take-off and not from the first press.
      if (!MainPlays(ped, "JumpActions"))
        actionTime = now;
      else if (u > AII(view.persona, kJumpThrowHold, 50))
        Press(ped, 1);
      if (!holding) action = 0;
      break;
    case 4:
      Intend(ped, 0.0f);
      Press(ped, 1);
      if (!holding) action = 0;
      break;
    case 5:
      Intend(ped, 0.0f);
      Press(ped, 2);
      if (!holding) action = 0;
      break;
    case 7:
      Intend(ped, 0.0f);
      Press(ped, 1);
      Press(ped, 6);
      if (!holding) action = 0;
      break;
    case 9:
      Intend(ped, 0.0f);
      if (!MainPlays(ped, "Duck")) Press(ped, 4);
      if (endBit) action = 0;
      break;
    case 10:
    case 11: {
      if (first()) u = 0;
      CVector fwd = ped->facts.Forward;
      fwd.z = 0.0f;
      fwd.Normalise();
      // Forward cross up is the ped's right: facing (0, 1, 0) gives (1, 0, 0). Action 10 steps
      // left and 11 right.
      CVector right = CrossProduct(fwd, CVector{0.0f, 0.0f, 1.0f});
      const CVector dir = action == 10 ? -right : right;
      PedActionRequests* r = ped->Requests();
      r->IntentionSpeed = 0.7f;
      r->IntentionDirection[0] = r->FaceDirection[0] = dir.x;
      r->IntentionDirection[1] = r->FaceDirection[1] = dir.y;
      r->IntentionDirection[2] = r->FaceDirection[2] = dir.z;
      // The press waits until some time has passed, so the direction has been requested before the
      // move that uses it.
      if (u > 1) Press(ped, 4);
      if (endBit) action = 0;
      break;
    }
    case 12:
      // Stops when the tree signals the end or when the ball is in hand. Otherwise slot 1 stays
      // pressed, which is the catch attempt.
      if (endBit || holding) {
        action = 0;
        break;
      }
      Intend(ped, 0.0f);
      Press(ped, 1);
      break;
    case 17:
      Intend(ped, 0.0f);
      Press(ped, 2);
      // Repeats slot 2 until this player has stopped being lead or is the first one in, the two
      // cases where there is nothing left to wait for.
      if (!(f & kDbLead) || g->IsFirstPlayerIn(index)) action = 0;
      break;
    default:
      break;
  }
  // An idle action must leave no start time behind, or the next one would seem to have been
  // running already.
  if (action == 0) actionTime = 0;

  // The write-back matching the reads at the top. A new state field needs a line in both places
  // and in Start.
  SetP(offsetof(DbLeadAIImage, action), action);
  SetP(offsetof(DbLeadAIImage, choice), choice);
  SetP(offsetof(DbLeadAIImage, mode), mode);
  SetP(offsetof(DbLeadAIImage, actionTime), actionTime);
  SetP(offsetof(DbLeadAIImage, lastPick), lastPick);
  SetP(offsetof(DbLeadAIImage, timerA), timerA);
  SetP(offsetof(DbLeadAIImage, timerB), timerB);
  SetP(offsetof(DbLeadAIImage, targetPoint), target.x);
  SetP(static_cast<uint32_t>(offsetof(DbLeadAIImage, targetPoint) + 4), target.y);
  SetP(static_cast<uint32_t>(offsetof(DbLeadAIImage, targetPoint) + 8), target.z);
  return true;
}

bool DodgeballLeadAITrack::End() {
  if (CPed* ped = Ped()) ped->facts.PedFlags[11] = 0;
  return true;
}

bool DodgeballSidelineLeadAITrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  if (CPed* ped = Ped()) ped->facts.PedFlags[11] = 0;
  SetP(offsetof(DbSidelineLeadAIImage, throwKind), int32_t{0});
  SetP(offsetof(DbSidelineLeadAIImage, throwTime), uint32_t{0});
  return true;
}

// Draws one throw after Start, then repeats its buttons on each update until the ball has left the
// hand. From then on it stays in kind 5.
bool DodgeballSidelineLeadAITrack::Update(float) {
  using namespace ai_fields;
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const int32_t index = g->GetPlayerIndex(ped);
  if (index < 0 || index > 7) return true;
  const Butes* persona = PersonalityOf(*g, index);
  const uint32_t now = Now();
  int32_t kind = P<int32_t>(offsetof(DbSidelineLeadAIImage, throwKind));
  uint32_t at = P<uint32_t>(offsetof(DbSidelineLeadAIImage, throwTime));
  // Zero means not chosen yet. Storing the result keeps the draw from being repeated on later
  // updates.
  if (kind == 0) {
    float w[4];
    for (int32_t i = 0; i < 4; ++i) w[i] = AIF(persona, kSidelineWeights + 4 * i, 1.0f);
    // As with the lead, the special throw needs more points than the personality's threshold;
    // otherwise its weight is dropped.
    if (!(static_cast<float>(AII(persona, kSpecialPoints, 30)) <
          g->GetLeadSpecialPoints(index > 3 ? 1 : 0)))
      w[3] = 0.0f;
    kind = WeightedChoice(w, 4);
    at = now;
  }
  Intend(ped, 0.0f);
  const bool holding = Holds(ped);
  const int32_t u = ScaledMs(ped, at, now);
  switch (kind) {
    case 1:
      Press(ped, 1);
      break;
    case 2:
      Press(ped, 4);
      // The same rule as the lead's jump throw: time counts from when the jump is playing, not
      // from the press.
      if (!MainPlays(ped, "JumpActions"))
        at = now;
      else if (u > AII(persona, kJumpThrowHold, 50))
        Press(ped, 1);
      break;
    case 3:
      Press(ped, 2);
      break;
    case 4:
      Press(ped, 1);
      Press(ped, 6);
      break;
    // Kind 5, reached after a throw or when no weight counted, keeps pressing slot 2.
    default:
      Press(ped, 2);
      if (!(g->GetPlayerFlags(index) & kDbLead) || g->IsFirstPlayerIn(index)) at = now;
      break;
  }
  // An empty hand is the sign that the throw happened. It is tested after the presses, so the
  // buttons are still requested in that last update.
  if (kind >= 1 && kind <= 4 && !holding) {
    kind = 5;
    at = now;
  }
  SetP(offsetof(DbSidelineLeadAIImage, throwKind), kind);
  SetP(offsetof(DbSidelineLeadAIImage, throwTime), at);
  return true;
}

bool DodgeballSidelineLeadAITrack::End() {
  if (CPed* ped = Ped()) ped->facts.PedFlags[11] = 0;
  return true;
}

// --- Catch watch ---

bool DodgeballCatchBallTrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  return true;
}

// Keeps the ped where it is and presses slot 1 while the ball is close, fast enough, in the air
// and coming from an allowed direction, and the ped does not hold it already.
bool DodgeballCatchBallTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  CEntity* b = g->GetBall();
  if (!b) return true;
  ped->Requests()->ClearActionRequests();
  // Ordering the ped to its own position gives a distance, and so a speed, of 0: it stands and
  // waits.
  AIMoveTo(*g, ped, DodgeballPosition(ped), 0.1f);
  // A ball that is not an object is in somebody's hands, so there is no flight to judge. The
  // endWhenHeld byte decides whether the track ends here or goes on watching.
  if (!b->IsObject()) return !P<uint8_t>(offsetof(DbCatchBallImage, endWhenHeld));
  const CVector v = static_cast<CPhysical*>(b)->moveSpeed;
  const CVector at = DodgeballPosition(b);
  // Where the ball will be after this time step. Testing both ends of the step notices a fast ball
  // that is still out of reach now.
  const CVector next = at + v * CFrameTimer::m_timeStep;
  const CVector own = DodgeballPosition(ped);
  const float f = std::atan2(ped->facts.Forward.y, ped->facts.Forward.x);
  const float travel = std::atan2(v.y, v.x);
  float diff = std::fabs(f - travel);
  // Two headings can differ by up to a full turn; this folds the difference into 0 to 180 degrees,
  // so 350 becomes 10.
  if (diff > 3.1415927f) diff = 2.0f * 3.1415927f - diff;
  // Zero is a ball flying straight at the ped's front, since the headings are then 180 apart. A
  // ball that overtakes it from behind gives 180.
  const float a = (3.1415927f - diff) * (180.0f / 3.1415927f);
  const float reach = P<float>(offsetof(DbCatchBallImage, reachXY));
  const bool near = Distance2D(at, own) < reach || Distance2D(next, own) < reach;
  const bool fast =
      CompareFloatsByOperator(v.Magnitude(), P<float>(offsetof(DbCatchBallImage, minSpeed)),
                              P<int32_t>(offsetof(DbCatchBallImage, speedOperator)));
  // Rules out a ball that is rolling or lying: it must be more than 0.3 above the height of the
  // court's centre.
  const bool flying = at.z > g->Court().Centre().z + 0.3f;
  const int32_t i = g->GetPlayerIndex(ped);
  if (!(g->GetPlayerFlags(i) & kDbHoldsBall) && near &&
      a < P<float>(offsetof(DbCatchBallImage, angle)) && fast && flying)
    ped->Requests()->SetActionRequest(1, 1, 0.0f);
  return true;
}

bool DodgeballCatchBallTrack::End() { return true; }

// --- Support ---

namespace {
// The edges of the rectangle between two corners, level, each normal turned
// to face the inside whichever way round the corners lie.
struct InwardEdges {
  CVector from[4], normal[4], mid[4];
};
// Unlike CourtRect this takes two opposite corners in any order. It works in world x and y, so the
// rectangle's sides are parallel to the world axes.
InwardEdges EdgesBetween(const CVector& a, const CVector& b) {
  InwardEdges r;
  const CVector c[4] = {{a.x, a.y, 0.0f}, {b.x, a.y, 0.0f}, {b.x, b.y, 0.0f}, {a.x, b.y, 0.0f}};
  const CVector middle{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.0f};
  for (int32_t i = 0; i < 4; ++i) {
    const CVector& to = c[(i + 1) % 4];
    CVector n = CrossProduct(to - c[i], CVector{0.0f, 0.0f, 1.0f});
    n.Normalise();
    // The middle of the rectangle decides the sign, so the winding of the corners does not matter
    // here.
    if (DotProduct(middle - c[i], n) < 0.0f) n = -n;
    r.from[i] = c[i];
    r.normal[i] = n;
    r.mid[i] = 0.5f * (c[i] + to);
  }
  return r;
}
// How far the point lies inside the edge (negative outside).
float Inside(const InwardEdges& e, int32_t i, const CVector& p) {
  return DotProduct(CVector{p.x, p.y, 0.0f} - e.from[i], e.normal[i]);
}
}  // namespace

// Places a supporter relative to its lead: an offset taken from the team's start spots is added to
// the lead's position, then the result is held inside the court and finally in the team's own
// half.
CVector DodgeballSupportPoint(const CDodgeballGame& g, int32_t index) {
  const DodgeballCourt& c = g.Court();
  const CVector centre = c.Centre(), n = c.N(), x = c.X();
  const int32_t team = index > 3 ? 1 : 0;
  const int32_t s = index % 4;
  const int32_t leadIndex = g.GetTeamLeadIndex(index);
  const int32_t leadSlot = leadIndex % 4;
  const CVector lead = DodgeballPosition(g.GetPlayerPed(leadIndex));
  int32_t in = 0;
  for (int32_t i = 4 * team; i < 4 * team + 4; ++i)
    if (g.GetPlayerFlags(i) & kDbIn) ++in;
  const bool leadIn = (g.GetPlayerFlags(leadIndex) & kDbIn) != 0;
  const CVector& start = c.p[4 * team + 4];
  CVector u;
  bool ownSlotZero = false;
  // The usual case. Of the three slots after the lead the first other player still in is looked
  // up, and being above or below it picks the place. With lead 0 and slots 1 and 2 in, slot 1
  // takes the second start spot and slot 2 the third, so they do not share one.
  if (in < 3 || leadIn) {
    int32_t v = -1;
    for (int32_t k = 1; k <= 3; ++k) {
      const int32_t slot = (leadSlot + k) % 4;
      if (slot == s) continue;
      v = slot;
      if (g.GetPlayerFlags(4 * team + slot) & kDbIn) break;
    }
    u = c.p[4 * team + 5 + (v >= 0 && v < s ? 1 : 0)] - start;
  } else {
    // The lead is out and at least three team-mates are in, so each keeps the formation offset of
    // its own slot.
    u = c.p[4 * team + 4 + s] - start;
    ownSlotZero = s == 0;
  }
  // Without the opposing lead in, the across part of the offset is reversed and the along part
  // kept, which puts the supporter on the other side of its lead in depth.
  if (!(g.GetPlayerFlags(g.GetOpposingLeadIndex(index)) & kDbIn))
    u = DotProduct(u, x) * x - DotProduct(u, n) * n;
  CVector base = lead;
  if (in >= 3 && !leadIn)
    base = centre + DotProduct(lead - centre, n) * n + (0.6f * DotProduct(lead - centre, x)) * x;
  CVector p = base + u;
  // At least 0.4 inside each edge of the court.
  const InwardEdges edges = EdgesBetween(c.p[kDbFarCorner], c.p[kDbNearCorner]);
  for (int32_t i = 0; i < 4; ++i) {
    const float inside = Inside(edges, i, p);
    // The normals face inwards, so a point 0.1 inside an edge is moved 0.3 further in.
    if (inside < 0.4f) p += (0.4f - inside) * edges.normal[i];
  }
  // At least k into the own half from the centre line.
  const float own = team == 0 ? -1.0f : 1.0f;
  const float k = ownSlotZero ? 2.0f : 1.0f;
  const float depth = own * DotProduct(p - centre, n);
  // This comes after the edge correction and so has the last word: a supporter does not end up
  // over the centre line even if that brings it nearer to an edge.
  if (depth < k) p += (own * (k - depth)) * n;
  p.z = centre.z;
  return p;
}

bool DodgeballSupportAITrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  // Drawn once per start, between 0.75 and 2.0, so supporters do not share the same value.
  SetP(offsetof(DbMoveValueAIImage, moveValue),
       0.75f + static_cast<float>(RandomInt15()) / 32767.0f * 1.25f);
  return true;
}

bool DodgeballSupportAITrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const int32_t index = g->GetPlayerIndex(ped);
  if (index < 0 || index > 7) return true;
  // The point is worked out again at each update because it follows the lead and the players still
  // in.
  AIMoveTo(*g, ped, DodgeballSupportPoint(*g, index),
           P<float>(offsetof(DbMoveValueAIImage, moveValue)));
  return true;
}

bool DodgeballSupportAITrack::End() { return true; }

// --- Sideline ---

CVector DodgeballSidelinePoint(const CDodgeballGame& g, int32_t index) {
  const DodgeballCourt& c = g.Court();
  const CVector centre = c.Centre(), n = c.N(), x = c.X();
  const CVector o = DodgeballPosition(g.GetPlayerPed(g.GetOpposingLeadIndex(index)));
  const float oD = DotProduct(o - centre, n), oS = DotProduct(o - centre, x);
  const float length = std::fabs(c.LengthX()), depth = std::fabs(c.DepthN());
  // Just inside the end of the court's length: for a length of 10 this is 4.9 either way from the
  // centre.
  const float h = 0.5f * length - 0.1f;
  const int32_t side =
      static_cast<int32_t>((g.GetPlayerFlags(index) & kDbSidelineMask) >> kDbSidelineShift);
  CVector p;
  // Sides 1 and 2 or above stand at the two ends of the length, level in depth with the opposing
  // lead. Side 0 stands behind the opponents and goes to the opposite side along the court from
  // their lead, at 0.8 of his distance.
  if (side == 1)
    p = centre + oD * n - h * x;
  else if (side >= 2)
    p = centre + oD * n + h * x;
  else
    p = centre + ((index < 4 ? 1.0f : -0.68f) * (0.5f * depth + 0.1f)) * n -
        (0.8f * std::clamp(oS, -h, h)) * x;
  // At least 0.5 into the opponents' half.
  const float towards = index < 4 ? 1.0f : -1.0f;
  const float into = towards * DotProduct(p - centre, n);
  // A point 0.2 into the opponents' half is moved 0.3 further.
  if (into < 0.5f) p += (towards * (0.5f - into)) * n;
  // No more than 1.0 outside the outer rectangle.
  const InwardEdges outer = EdgesBetween(c.p[kDbOuterFarCorner], c.p[kDbOuterNearCorner]);
  for (int32_t i = 0; i < 4; ++i) {
    const float outside = -Inside(outer, i, p);
    if (outside > 1.0f) p += (outside - 1.0f) * outer.normal[i];
  }
  // Off the court: of the edges no more than 2.0 behind the centre line, a
  // point more than 1.0 outside one stays; else it leaves through the one it
  // is least inside, to 1.0 outside it.
  const InwardEdges court = EdgesBetween(c.p[kDbFarCorner], c.p[kDbNearCorner]);
  int32_t least = -1;
  bool clear = false;
  for (int32_t i = 0; i < 4; ++i) {
    // Drops the edge behind the player's own team, so the shortest way off the court cannot lead
    // back there.
    if (-towards * DotProduct(court.mid[i] - CVector{centre.x, centre.y, 0.0f}, n) > 2.0f) continue;
    const float inside = Inside(court, i, p);
    if (inside < -1.0f) clear = true;
    if (least < 0 || inside < Inside(court, least, p)) least = i;
  }
  // Inside is positive on the court: a point 0.1 inside is moved by 1.1 against the inward normal
  // and ends 1.0 outside.
  if (!clear && least >= 0) p -= (Inside(court, least, p) + 1.0f) * court.normal[least];
  p.z = centre.z;
  return p;
}

// Also gives the player its side of the court the first time it goes to the sideline. The assigned
// flag makes that choice last through later starts.
bool DodgeballSidelineAITrack::Start(ActionContext* context) {
  context_ = context;
  const int32_t index = AIStart(context);
  SetP(offsetof(DbAITrackImage, playerIndex), index);
  const float lo = P<float>(offsetof(DbSidelineAIImage, moveValueMin));
  const float hi = P<float>(offsetof(DbSidelineAIImage, moveValueMax));
  SetP(offsetof(DbSidelineAIImage, moveValue),
       lo + static_cast<float>(RandomInt15()) / 32767.0f * (hi - lo));
  SetP(offsetof(DbSidelineAIImage, holdTime), uint32_t{0});
  CDodgeballGame* g = Game();
  if (!g || index < 0 || index > 7) return true;
  const uint32_t f = g->GetPlayerFlags(index);
  // Without this test the side would be counted again on a restart, and players would swap places
  // as more go out.
  if (f & kDbSidelineAssigned) return true;
  int32_t out = 0;
  const int32_t first = index > 3 ? 4 : 0;
  for (int32_t i = first; i < first + 4; ++i)
    if (!(g->GetPlayerFlags(i) & kDbIn)) ++out;
  // The count includes this player once it is out, hence the minus one: the first out gets side 0,
  // the second 1, the third 2. The field has two bits, so 3 is the most it can hold.
  const uint32_t side = static_cast<uint32_t>(std::clamp(out - 1, 0, 3)) << kDbSidelineShift;
  g->SetPlayerFlags(index, (f & ~kDbSidelineMask) | side | kDbSidelineAssigned);
  return true;
}

bool DodgeballSidelineAITrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const int32_t index = g->GetPlayerIndex(ped);
  if (index < 0 || index > 7) return true;
  const CVector p = DodgeballSidelinePoint(*g, index);
  constexpr uint32_t kAIMoveFlags = 24;
  // Slows over 4.0 units here, against 3.0 in AIMoveTo, with the same top speed of 0.7.
  const float speed = std::clamp(Distance3D(DodgeballPosition(ped), p) / 4.0f * 0.7f, 0.0f, 0.7f);
  ped->mover.MoveTo(p, kAIMoveFlags, speed, P<float>(offsetof(DbSidelineAIImage, moveValue)),
                    nullptr, g->GetCourtArea(ped));
  const uint32_t now = Now();
  uint32_t hold = P<uint32_t>(offsetof(DbSidelineAIImage, holdTime));
  // An empty hand resets the clock, so the next ball starts a full press of its own.
  if (!Holds(ped)) {
    SetP(offsetof(DbSidelineAIImage, holdTime), uint32_t{0});
    return true;
  }
  if (hold == 0) {
    hold = now;
    SetP(offsetof(DbSidelineAIImage, holdTime), hold);
  }
  // Slot 2 is pressed for 500 ms, then one update goes by without a press while the clock is
  // cleared. A ball still in hand then begins a new press.
  if (now < hold + 500u)
    ped->Requests()->SetActionRequest(2, 1, 0.0f);
  else
    SetP(offsetof(DbSidelineAIImage, holdTime), uint32_t{0});
  return true;
}

bool DodgeballSidelineAITrack::End() { return true; }

bool DodgeballGetBallAITrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  return true;
}
bool DodgeballGetBallAITrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  // Follows the ball or, since GetBall may return a ped, whoever holds it.
  if (CEntity* b = g->GetBall()) AIMoveTo(*g, ped, DodgeballPosition(b), 0.75f);
  const int32_t i = g->GetPlayerIndex(ped);
  // The track lasts while the player has the turn and an empty hand; losing the turn or getting
  // the ball ends it.
  return (g->GetPlayerFlags(i) & kDbHasTurn) && !Holds(ped);
}

bool DodgeballGotoAITrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  SetP(offsetof(DbMoveValueAIImage, moveValue), 0.75f);
  // Drops requests left by the node before, so an old button press does not go on during the walk.
  if (CPed* ped = Ped()) ped->Requests()->ClearActionRequests();
  return true;
}
bool DodgeballGotoAITrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const int32_t i = g->GetPlayerIndex(ped);
  // The first start spot of the ped's team, whatever slot the ped has.
  const CVector& start = g->Court().p[i > 3 ? kDbTeam1Start : kDbTeam0Start];
  // Passes on the mover's answer, so the track runs for as long as MoveTo says true.
  return AIMoveTo(*g, ped, start, P<float>(offsetof(DbMoveValueAIImage, moveValue)));
}
bool DodgeballGotoAITrack::End() { return true; }
bool DodgeballGetBallAITrack::End() { return true; }

bool DodgeballIdleAITrack::Start(ActionContext* context) {
  context_ = context;
  SetP(offsetof(DbAITrackImage, playerIndex), AIStart(context));
  if (CPed* ped = Ped()) ped->Requests()->ClearActionRequests();
  return true;
}
bool DodgeballIdleAITrack::Update(float) {
  CPed* ped = Ped();
  if (!ped) return false;
  // Cleared on each update, so requests made by others in between do not pile up.
  ped->Requests()->ClearActionRequests();
  return true;
}
bool DodgeballIdleAITrack::End() { return true; }

bool DodgeballFaceLeadTrack::Start(ActionContext* context) {
  context_ = context;
  const int32_t i = AIStart(context);
  SetP(offsetof(DbAITrackImage, playerIndex), i);
  if (CDodgeballGame* g = Game())
    SetP(offsetof(DbFaceLeadImage, leadIndex), g->GetTeamLeadIndex(i));
  return true;
}
bool DodgeballFaceLeadTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  CPed* lead = g->GetPlayerPed(P<int32_t>(offsetof(DbFaceLeadImage, leadIndex)));
  if (!lead) return true;
  CVector d = DodgeballPosition(lead) - DodgeballPosition(ped);
  d.z = 0.0f;
  d.Normalise();
  PedActionRequests* r = ped->Requests();
  r->IntentionDirection[0] = r->FaceDirection[0] = d.x;
  r->IntentionDirection[1] = r->FaceDirection[1] = d.y;
  r->IntentionDirection[2] = r->FaceDirection[2] = 0.0f;
  CVector f = ped->facts.Forward;
  f.z = 0.0f;
  f.Normalise();
  // A dot product above 0.95 is within about 18 degrees. Inside that the ped stops, and
  // endWhenFacing decides whether the track ends too.
  if (DotProduct(f, d) > 0.95f) {
    r->IntentionSpeed = 0.0f;
    return !P<uint8_t>(offsetof(DbFaceLeadImage, endWhenFacing));
  }
  // A slow walking speed lets the ped turn towards the direction requested above.
  r->IntentionSpeed = 0.3f;
  return true;
}
bool DodgeballFaceLeadTrack::End() { return true; }

// --- Paths --------------------------------------------------------------------------------

DodgeballSetPathTrack::DodgeballSetPathTrack() { SetP(offsetof(DbPathImage, endKind), int32_t{4}); }
bool DodgeballSetPathTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
// Writes the path into the player record, where DodgeballFollowPath finds its end. This track must
// therefore run first for the same ped.
bool DodgeballSetPathTrack::Update(float) {
  CDodgeballGame* g = Game();
  if (!g) return true;
  if (DodgeballPlayer* p = g->FindPlayer(Ped())) {
    p->pathStart = GetDodgeballPathPoint(*g, Ped(), P<int32_t>(offsetof(DbPathImage, startKind)));
    p->pathEnd = GetDodgeballPathPoint(*g, Ped(), P<int32_t>(offsetof(DbPathImage, endKind)));
  }
  return true;
}
bool DodgeballSetPathTrack::End() { return true; }

DodgeballFollowPathTrack::DodgeballFollowPathTrack() {
  SetP(offsetof(DbFollowPathImage, arrival), 0.3f);
}
bool DodgeballFollowPathTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
bool DodgeballFollowPathTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  DodgeballPlayer* p = g ? g->FindPlayer(ped) : nullptr;
  if (!p) return false;
  constexpr uint32_t kFollowFlags = 28;
  // Heads for the stored end point, which does not follow the ball or ped it was taken from. The
  // track lasts as long as the mover answers true.
  return ped->mover.MoveTo(p->pathEnd, kFollowFlags, 1.1f,
                           P<float>(offsetof(DbFollowPathImage, arrival)), nullptr,
                           g->GetCourtArea(ped));
}
bool DodgeballFollowPathTrack::End() { return true; }

// --- Changing player ----------------------------------------------------------------------

namespace {
// The lock follows the chosen team-mate only for a moment unless it is kept.
void LockOnTeamMate(CPed* ped, CPed* mate, bool keep) {
  LockOn(ped, mate);
  if (!keep) LockOn(ped, nullptr);
}
}  // namespace

CDodgeballChangePlayerTrack::CDodgeballChangePlayerTrack() = default;

namespace {
constexpr uint32_t kCpTeam = offsetof(DbChangePlayerImage, team);
constexpr uint32_t kCpFrom = offsetof(DbChangePlayerImage, from);
constexpr uint32_t kCpTo = offsetof(DbChangePlayerImage, to);
}  // namespace

// Chooses a first candidate. After that the track either switches at once, with switchNow, or
// marks the candidate, lets Update change it by stick and leaves the switch to End.
bool CDodgeballChangePlayerTrack::Start(ActionContext* context) {
  context_ = context;
  CDodgeballGame* g = Game();
  if (!g) return true;
  const int32_t j = g->GetPlayerIndex(Ped());
  if (j < 0 || j > 7) {
    // Not a team player: nothing to change, like a switch with no team-mate.
    SetP(kCpFrom, int32_t{0});
    SetP(kCpTo, int32_t{0});
    return true;
  }
  const int32_t team = j >= 4 ? 1 : 0;
  const int32_t from = j % 4;
  int32_t to = from;
  SetP(kCpTeam, team);
  SetP(kCpFrom, from);
  SetP(kCpTo, to);
  const bool pass = P<uint8_t>(offsetof(DbChangePlayerImage, passMode)) != 0;
  if (!P<uint8_t>(offsetof(DbChangePlayerImage, stay))) {
    if (pass) {
      // A pass may go to a team-mate who is out, so this takes the next slot as it is.
      to = (to + 1) % 4;
    } else {
      // Looks for the next team-mate still in and wraps round. With only slots 0 and 2 in and from
      // 0, slot 1 is skipped and 2 chosen; with nobody else in the loop stops back at from.
      do {
        to = (to + 1) % 4;
      } while (to != from && !(g->GetPlayerFlags(to + 4 * team) & kDbIn));
      if (to == from) return true;
    }
  }
  SetP(kCpTo, to);
  if (P<uint8_t>(offsetof(DbChangePlayerImage, switchNow))) {
    // The switch is complete here, so Update and End both check switchNow and leave the lead
    // alone.
    g->SetTeamLead(to + 4 * team);
    return true;
  }
  g->SetTargetPlayer(from + 4 * team, to + 4 * team);
  LockOnTeamMate(Ped(), g->GetPlayerPed(to + 4 * team),
                 P<uint8_t>(offsetof(DbChangePlayerImage, keepLock)) != 0);
  return true;
}

bool CDodgeballChangePlayerTrack::Update(float) {
  const bool stay = P<uint8_t>(offsetof(DbChangePlayerImage, stay)) != 0;
  const int32_t team = P<int32_t>(kCpTeam), from = P<int32_t>(kCpFrom);
  int32_t to = P<int32_t>(kCpTo);
  if ((!stay && to == from) || P<uint8_t>(offsetof(DbChangePlayerImage, switchNow))) return false;
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const PedActionRequests* r = ped->Requests();
  const float s = r->IntentionSpeed;
  // Below this the stick counts as centred and the present candidate stays.
  if (s <= 0.1f) return true;
  const CVector d{r->IntentionDirection[0], r->IntentionDirection[1], r->IntentionDirection[2]};
  // Projects a point ahead in the stick's direction, further for a stronger push: at speed 0.5 it
  // lies 5 units away. The team-mate nearest to that point becomes the candidate.
  const CVector aim = DodgeballPosition(ped) + d * (s * 10.0f);
  CVector at[8];
  g->GetPlayerPositions(at, 8);
  const bool pass = P<uint8_t>(offsetof(DbChangePlayerImage, passMode)) != 0;
  const int32_t own = g->GetPlayerIndex(ped);
  int32_t best = -1;
  float bestD = 0.0f;
  for (int32_t i = 4 * team; i < 4 * team + 4; ++i) {
    // Slots and indices differ here: i runs over the team's four of the eight players, and to
    // holds i % 4. Players who are out can be chosen for a pass only.
    if (i == own || (!pass && !(g->GetPlayerFlags(i) & kDbIn))) continue;
    const float dist = DistanceSquared(at[i], aim);
    if (best < 0 || dist < bestD) {
      best = i;
      bestD = dist;
    }
  }
  // Target and lock are touched only when the candidate changes.
  if (best >= 0 && best % 4 != to) {
    to = best % 4;
    SetP(kCpTo, to);
    g->SetTargetPlayer(from + 4 * team, to + 4 * team);
    LockOnTeamMate(Ped(), g->GetPlayerPed(to + 4 * team),
                   P<uint8_t>(offsetof(DbChangePlayerImage, keepLock)) != 0);
  }
  return true;
}

bool CDodgeballChangePlayerTrack::End() {
  const bool stay = P<uint8_t>(offsetof(DbChangePlayerImage, stay)) != 0;
  const int32_t team = P<int32_t>(kCpTeam), from = P<int32_t>(kCpFrom), to = P<int32_t>(kCpTo);
  if ((!stay && to == from) || P<uint8_t>(offsetof(DbChangePlayerImage, switchNow))) return true;
  // The change of lead is held back to this point so that the choice can still move while the
  // track runs. passMode is handed on as ChangeLead's markOnly.
  if (CDodgeballGame* g = Game())
    g->ChangeLead(from + 4 * team, to + 4 * team,
                  P<uint8_t>(offsetof(DbChangePlayerImage, passMode)) != 0);
  // Clears the lock even if Update set none, unless the tree asked to keep it.
  if (!P<uint8_t>(offsetof(DbChangePlayerImage, keepLock))) LockOn(Ped(), nullptr);
  return true;
}

// --- Flags --------------------------------------------------------------------------------

namespace {
constexpr uint32_t kFlagBit = offsetof(DbFlagTrackImage, bit);
constexpr uint32_t kFlagValue = offsetof(DbFlagTrackImage, value);

// Sets or clears one player flag by its number: bit 4 is 0x10. False tells the caller that no game
// exists or that the entity is no player.
bool ApplyPlayerFlag(CEntity* ped, int32_t bitNumber, bool value) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  const int32_t i = g->GetPlayerIndex(ped);
  if (i < 0) return false;
  // The unsigned remainder keeps the shift within 0 to 31, so 33 acts on bit 1.
  const uint32_t bit = 1u << (static_cast<uint32_t>(bitNumber) % 32u);
  const uint32_t f = g->GetPlayerFlags(i);
  g->SetPlayerFlags(i, value ? f | bit : f & ~bit);
  return true;
}

CEntity* LockedPedTarget(CPed* ped) {
  // The lock may be on the ball object, which has no player flags, so anything but a ped is
  // dropped.
  CEntity* t = LockOf(ped);
  return t && t->IsPed() ? t : nullptr;
}
}  // namespace

CDodgeballSetPedFlagTrack::CDodgeballSetPedFlagTrack() { SetP(kFlagValue, uint8_t{1}); }
bool CDodgeballSetPedFlagTrack::Start(ActionContext* context) {
  context_ = context;
  ApplyPlayerFlag(Ped(), P<int32_t>(kFlagBit), P<uint8_t>(kFlagValue) != 0);
  return true;
}
bool CDodgeballSetPedFlagTrack::Update(float) {
  if (!Game()) return false;
  // Writing the flag again on each update holds it against other code that changes it while the
  // track runs.
  if (P<uint8_t>(offsetof(DbFlagTrackImage, reapply)))
    ApplyPlayerFlag(Ped(), P<int32_t>(kFlagBit), P<uint8_t>(kFlagValue) != 0);
  return true;
}
bool CDodgeballSetPedFlagTrack::End() {
  // Undo writes the opposite of value and does not restore what the flag was before Start. A flag
  // that was already set comes out cleared.
  if (Game() && P<uint8_t>(offsetof(DbFlagTrackImage, undo)))
    ApplyPlayerFlag(Ped(), P<int32_t>(kFlagBit), P<uint8_t>(kFlagValue) == 0);
  return true;
}

CDodgeballTargetSetPedFlagTrack::CDodgeballTargetSetPedFlagTrack() { SetP(kFlagValue, uint8_t{1}); }
bool CDodgeballTargetSetPedFlagTrack::Start(ActionContext* context) {
  context_ = context;
  // Needs a ped as the lock target; without one Start reports failure.
  CEntity* t = LockedPedTarget(Ped());
  return t && ApplyPlayerFlag(t, P<int32_t>(kFlagBit), P<uint8_t>(kFlagValue) != 0);
}
bool CDodgeballTargetSetPedFlagTrack::Update(float) {
  if (!Game()) return false;
  if (!P<uint8_t>(offsetof(DbFlagTrackImage, reapply))) return true;
  CEntity* t = LockedPedTarget(Ped());
  return t && ApplyPlayerFlag(t, P<int32_t>(kFlagBit), P<uint8_t>(kFlagValue) != 0);
}
bool CDodgeballTargetSetPedFlagTrack::End() {
  if (!Game() || !P<uint8_t>(offsetof(DbFlagTrackImage, undo))) return true;
  // The lock is read again here, so the undo applies to the ped locked at the end, which need not
  // be the one marked at Start.
  if (CEntity* t = LockedPedTarget(Ped()))
    ApplyPlayerFlag(t, P<int32_t>(kFlagBit), P<uint8_t>(kFlagValue) == 0);
  return true;
}

CDodgeballTargetTrack::CDodgeballTargetTrack() {
  SetP(offsetof(DbTargetImage, keepLock), uint8_t{1});
}
bool CDodgeballTargetTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
bool CDodgeballTargetTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped) return false;
  const int32_t i = g->GetPlayerIndex(ped);
  const int32_t kind = P<int32_t>(offsetof(DbTargetImage, kind));
  // Any kind other than 1 and 2 means the ball, or the ped holding it, because GetBall may return
  // either.
  CEntity* t = kind == 1   ? g->GetPlayerPed(g->GetTeamLeadIndex(i))
               : kind == 2 ? g->GetPlayerPed(g->GetOpposingLeadIndex(i))
                           : g->GetBall();
  // SetTarget is called only when the target differs, so an unchanged lock is not set again on
  // each update.
  if (t != LockOf(ped)) LockOn(ped, t);
  return !P<uint8_t>(offsetof(DbTargetImage, singleUpdate));
}
bool CDodgeballTargetTrack::End() {
  if (CPed* ped = Ped(); ped && !P<uint8_t>(offsetof(DbTargetImage, keepLock)))
    LockOn(ped, nullptr);
  return true;
}

CDodgeballSetGameFlagTrack::CDodgeballSetGameFlagTrack() {
  SetP(offsetof(DbGameFlagTrackImage, value), uint8_t{1});
}
bool CDodgeballSetGameFlagTrack::Start(ActionContext* context) {
  context_ = context;
  if (CDodgeballGame* g = Game()) {
    // The work is done once in Start. Update returns false straight away, as the flag needs no
    // upkeep.
    const uint32_t bit = 1u << (P<uint32_t>(offsetof(DbGameFlagTrackImage, bit)) % 32u);
    const uint32_t f = g->GetGameFlags();
    g->SetGameFlags(P<uint8_t>(offsetof(DbGameFlagTrackImage, value)) ? f | bit : f & ~bit);
  }
  return true;
}
bool CDodgeballSetGameFlagTrack::Update(float) { return false; }
bool CDodgeballSetGameFlagTrack::End() { return true; }

// --- Game-level tracks --------------------------------------------------------------------

namespace {
constexpr uint32_t kWord = offsetof(DbWordTrackImage, word);
}

DodgeballGameIdleTrack::DodgeballGameIdleTrack() = default;
bool DodgeballGameIdleTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
// Stays true for ever, so the node lasts until something else ends it.
bool DodgeballGameIdleTrack::Update(float) { return true; }
bool DodgeballGameIdleTrack::End() { return true; }

DodgeballResetTrack::DodgeballResetTrack() { SetP(kWord, uint32_t{1}); }
bool DodgeballResetTrack::Start(ActionContext* context) {
  context_ = context;
  if (CDodgeballGame* g = Game()) {
    // Only the first byte of the word is read. Non-zero resets the positions, zero brings just the
    // ball back.
    if (P<uint8_t>(kWord))
      g->ResetPositions();
    else
      g->RespawnBall();
  }
  return true;
}
bool DodgeballResetTrack::Update(float) { return false; }
bool DodgeballResetTrack::End() { return true; }

DodgeballSetTurnTrack::DodgeballSetTurnTrack() = default;
bool DodgeballSetTurnTrack::Start(ActionContext* context) {
  context_ = context;
  CDodgeballGame* g = Game();
  if (!g) return true;
  // The argument is a player index, so 4 stands for team 1 as its first player.
  const int32_t l0 = g->GetTeamLeadIndex(0), l1 = g->GetTeamLeadIndex(4);
  uint32_t f = g->GetGameFlags();
  const auto turn = [g](int32_t i, bool on) {
    // Touches the two leads only; turn flags on other players stay as they are.
    const uint32_t pf = g->GetPlayerFlags(i);
    g->SetPlayerFlags(i, on ? pf | kDbHasTurn : pf & ~kDbHasTurn);
  };
  switch (P<int32_t>(kWord)) {
    case 0:
      // The team bit is flipped first and the leads follow its new value: with team 0 on turn, the
      // bit becomes set, team 1's lead gains the turn and team 0's loses it.
      f = (f ^ kDbgTeamOneTurn) & ~kDbgBit2;
      turn(l1, (f & kDbgTeamOneTurn) != 0);
      turn(l0, (f & kDbgTeamOneTurn) == 0);
      break;
    case 1:
      f &= ~(kDbgTeamOneTurn | kDbgBit2);
      turn(l0, true);
      turn(l1, false);
      break;
    case 2:
      f = (f | kDbgTeamOneTurn) & ~kDbgBit2;
      turn(l0, false);
      turn(l1, true);
      break;
    // Words 4 and 3 give the turn to both leads or to neither. They set bit 2 in place of changing
    // the team bit, so a later word 0 still flips from the team that had the turn last.
    case 4:
      f |= kDbgBit2;
      turn(l0, true);
      turn(l1, true);
      break;
    case 3:
      f |= kDbgBit2;
      turn(l0, false);
      turn(l1, false);
      break;
    default:
      // An unknown word returns before SetGameFlags and changes nothing.
      return true;
  }
  g->SetGameFlags(f);
  return true;
}
bool DodgeballSetTurnTrack::Update(float) { return false; }
bool DodgeballSetTurnTrack::End() { return true; }

DodgeballPedSetDuckTrack::DodgeballPedSetDuckTrack() = default;
bool DodgeballPedSetDuckTrack::Start(ActionContext* context) {
  context_ = context;
  // The word is read as a float here; the shared image stores just its four bytes.
  if (CDodgeballGame* g = Game())
    if (DodgeballPlayer* p = g->FindPlayer(Ped())) p->duck = P<float>(kWord);
  return true;
}
bool DodgeballPedSetDuckTrack::Update(float) { return false; }
bool DodgeballPedSetDuckTrack::End() { return true; }

DodgeballSetMessageTrack::DodgeballSetMessageTrack() = default;
bool DodgeballSetMessageTrack::Start(ActionContext* context) {
  context_ = context;
  if (CDodgeballGame* g = Game()) {
    const char* text = TextField(kWord);
    // The text and its time are written together: the DodgeballMessage condition compares the
    // text, DodgeballAttackTime measures from the time.
    g->SetMessage(text ? text : "");
    g->messageTime = Now();
  }
  return true;
}
bool DodgeballSetMessageTrack::Update(float) { return false; }
bool DodgeballSetMessageTrack::End() { return true; }

// --- The timer ----------------------------------------------------------------------------

namespace {
constexpr uint32_t kTmFormat = offsetof(DbGameTimerImage, format);
constexpr uint32_t kTmLimit = offsetof(DbGameTimerImage, limit);
constexpr uint32_t kTmStart = offsetof(DbGameTimerImage, startTime);
constexpr uint32_t kTmPaused = offsetof(DbGameTimerImage, pausedElapsed);
constexpr uint32_t kTmClear = offsetof(DbGameTimerImage, clear);

void SetHudText(const char16_t* text) {
  if (HUDDodgeBall* h = Hud()) h->SetText(text);
}
}  // namespace

DodgeballGameTimerTrack::DodgeballGameTimerTrack() {
  // By default a count down from 5 seconds that clears the HUD line at both ends.
  SetP(kTmLimit, 5.0f);
  SetP(offsetof(DbGameTimerImage, countDown), uint8_t{1});
  SetP(kTmClear, uint8_t{1});
}
bool DodgeballGameTimerTrack::Start(ActionContext* context) {
  context_ = context;
  // -1 marks a clock that is not paused.
  SetP(kTmPaused, int32_t{-1});
  SetP(kTmStart, Now());
  if (P<uint8_t>(kTmClear)) SetHudText(nullptr);
  return true;
}
bool DodgeballGameTimerTrack::Update(float) {
  CDodgeballGame* g = Game();
  const uint32_t now = Now();
  uint32_t start = P<uint32_t>(kTmStart);
  int32_t paused = P<int32_t>(kTmPaused);
  if (g && (g->GetGameFlags() & kDbgPaused)) {
    // Stores the elapsed time once, on the first paused update; later paused updates find it set
    // and leave it.
    if (paused < 0) SetP(kTmPaused, static_cast<int32_t>(now - start));
    return true;
  }
  if (paused > 0) {
    // Moves the start so that the pause does not count. Paused after 2000 ms and resumed at 50000,
    // the clock restarts from 48000.
    start = now - static_cast<uint32_t>(paused);
    SetP(kTmStart, start);
    SetP(kTmPaused, int32_t{-1});
  }
  const float limit = P<float>(kTmLimit);
  const float e = static_cast<float>(now - start) / 1000.0f;
  const float t = P<uint8_t>(offsetof(DbGameTimerImage, countDown)) ? limit - e : e;
  // Rounds up for display: with a limit of 5 and 1.25 s gone, t is 3.75 and the number shown is 4.
  // The last second shows 1 and not 0.
  const int32_t f = static_cast<int32_t>(t) + 1;
  // A count down has t = 5 and f = 6 in its very first instant, so nothing is drawn until the
  // number fits the limit. Counting up, the text stops changing once the limit is passed.
  if (limit < static_cast<float>(f)) return true;
  char text[100] = {};
  const char* format = TextField(kTmFormat);
  if (format && format[0]) {
    // The format comes from the tree and must match the switch: one int with integerFormat set,
    // otherwise one double. The double is t + 1, so 3.75 left prints as 4.75.
    if (P<uint8_t>(offsetof(DbGameTimerImage, integerFormat)))
      std::snprintf(text, sizeof(text), format, f);
    else
      std::snprintf(text, sizeof(text), format, static_cast<double>(t) + 1.0);
  }
  char16_t wide[100] = {};
  // Widens byte by byte and leaves the last element zero. The cast to unsigned keeps bytes above
  // 127 from turning into negative values.
  for (size_t i = 0; i + 1 < std::size(wide) && text[i]; ++i)
    wide[i] = static_cast<unsigned char>(text[i]);
  std::memcpy(Image().Data() + offsetof(DbGameTimerImage, text), wide, sizeof(wide));
  SetHudText(wide);
  // A count down ends when no time is left.
  return t > 0.0f;
}
bool DodgeballGameTimerTrack::End() {
  if (P<uint8_t>(kTmClear)) SetHudText(nullptr);
  return true;
}

// --- Boundaries ---------------------------------------------------------------------------

namespace {
template <class ImageT>
void SetFullCourt(Track& t) {
  // Court coordinates have their origin in the centre, so half an extent each way covers the whole
  // court.
  t.Image().Set(offsetof(ImageT, uMin), -0.5f);
  t.Image().Set(offsetof(ImageT, vMin), -0.5f);
  t.Image().Set(offsetof(ImageT, uMax), 0.5f);
  t.Image().Set(offsetof(ImageT, vMax), 0.5f);
}

void MovePed(CPed* ped, const CVector& at) { ped->SetPosition(at); }
}  // namespace

CDodgeballLocationCollisionTrack::CDodgeballLocationCollisionTrack() {
  SetFullCourt<DbLocationCollisionImage>(*this);
  SetP(offsetof(DbLocationCollisionImage, slide), uint8_t{1});
  SetP(offsetof(DbLocationCollisionImage, keepInside), uint8_t{1});
}
bool CDodgeballLocationCollisionTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
bool CDodgeballLocationCollisionTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  // Applies only to team 0's lead; for another ped the track ends on its first update.
  if (!g || !ped || g->GetPlayerIndex(ped) != g->GetTeamLeadIndex(0)) return false;
  const float uMin = P<float>(offsetof(DbLocationCollisionImage, uMin));
  const float vMin = P<float>(offsetof(DbLocationCollisionImage, vMin));
  const float uMax = P<float>(offsetof(DbLocationCollisionImage, uMax));
  const float vMax = P<float>(offsetof(DbLocationCollisionImage, vMax));
  const CVector at = DodgeballPosition(ped);
  CVector moved;
  if (P<uint8_t>(offsetof(DbLocationCollisionImage, keepInside))) {
    if (KeepInsideCourtRect(*g, uMin, vMin, uMax, vMax, at, &moved)) MovePed(ped, moved);
    return true;
  }
  // From here on the rectangle is a closed zone. The ped is put outside it, then its intended
  // direction is bent so that it slides along the edge.
  if (KeepOutsideCourtRect(*g, uMin, vMin, uMax, vMax, at, &moved)) MovePed(ped, moved);
  if (!P<uint8_t>(offsetof(DbLocationCollisionImage, slide))) return true;
  PedActionRequests* r = ped->Requests();
  CVector d{r->IntentionDirection[0], r->IntentionDirection[1], r->IntentionDirection[2]};
  if (d.MagnitudeSqr() == 0.0f) return true;
  d.Normalise();
  const CourtRect rect = MakeCourtRect(g->Court(), uMin, vMin, uMax, vMax);
  const CVector p0 = DodgeballPosition(ped);
  // Probes 0.2 ahead from the position after any correction. Only a probe that lands inside the
  // rectangle calls for sliding.
  const CVector q = p0 + 0.2f * d;
  float t[4];
  const int32_t k = InsideDistances(rect, q, t);
  for (float ti : t)
    if (ti < 0.0f) return true;
  const CVector qMoved = q + t[k] * rect.n[k];
  // Both points are projected on to the same edge: qMoved is the probe and f the ped. Their
  // difference is the part of the intended step that runs along the edge.
  const CVector f = p0 - (DotProduct(-rect.n[k], p0) + rect.d[k]) * -rect.n[k];
  CVector dir = qMoved - f;
  if (dir.MagnitudeSqr() == 0.0f) {
    // Walking straight at the edge leaves no sideways part, so the ped stops and no zero vector is
    // normalised.
    r->IntentionSpeed = 0.0f;
  } else {
    dir.Normalise();
  }
  r->IntentionDirection[0] = dir.x;
  r->IntentionDirection[1] = dir.y;
  r->IntentionDirection[2] = dir.z;
  return true;
}
bool CDodgeballLocationCollisionTrack::End() { return true; }

CDodgeballBallLocationCollisionTrack::CDodgeballBallLocationCollisionTrack() {
  SetFullCourt<DbBallLocationCollisionImage>(*this);
  SetP(offsetof(DbBallLocationCollisionImage, floor), 0.01f);
}
bool CDodgeballBallLocationCollisionTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
bool CDodgeballBallLocationCollisionTrack::Update(float) {
  CDodgeballGame* g = Game();
  CEntity* b = g ? g->GetBall() : nullptr;
  // A held ball comes back as a ped and moves with it, so only a loose ball is bounced.
  if (!b || !b->IsObject()) return true;
  auto* ball = static_cast<CPhysical*>(b);
  CVector at = DodgeballPosition(b), v = ball->moveSpeed;
  const DodgeballPhysics& phys = DefaultDodgeballPhysics();
  if (KeepBallInCourtRect(*g, P<float>(offsetof(DbBallLocationCollisionImage, uMin)),
                          P<float>(offsetof(DbBallLocationCollisionImage, vMin)),
                          P<float>(offsetof(DbBallLocationCollisionImage, uMax)),
                          P<float>(offsetof(DbBallLocationCollisionImage, vMax)),
                          P<float>(offsetof(DbBallLocationCollisionImage, floor)),
                          phys.tangentialFactor, phys.restitution, &at, &v)) {
    // Position and velocity go back together. The new position alone would let the old velocity
    // carry the ball out again.
    b->SetPosition(at);
    ball->moveSpeed = v;
  }
  return true;
}
bool CDodgeballBallLocationCollisionTrack::End() { return true; }

// --- The rest of the player tracks --------------------------------------------------------

DodgeballCameraViewTrack::DodgeballCameraViewTrack() {
  for (uint32_t i = 0; i < 8; ++i) SetP(offsetof(DbCameraViewImage, view) + i, uint8_t{1});
}
bool DodgeballCameraViewTrack::Start(ActionContext* context) {
  context_ = context;
  CDodgeballGame* g = Game();
  if (!g) return true;
  // Keeps the flags as they were, so End can restore them when the restore byte is set.
  SetP(offsetof(DbCameraViewImage, saved), g->cameraViewFlags);
  uint32_t flags = 0;
  // One byte per view becomes one bit: bytes 0 and 2 set give 0x5. Views not named are switched
  // off, since the word starts from 0.
  for (uint32_t i = 0; i < 8; ++i)
    if (P<uint8_t>(offsetof(DbCameraViewImage, view) + i)) flags |= 1u << i;
  g->cameraViewFlags = flags;
  return true;
}
bool DodgeballCameraViewTrack::Update(float) { return false; }
bool DodgeballCameraViewTrack::End() {
  if (CDodgeballGame* g = Game(); g && P<uint8_t>(offsetof(DbCameraViewImage, restore)))
    g->cameraViewFlags = P<uint32_t>(offsetof(DbCameraViewImage, saved));
  return true;
}

CDodgeballPickupBallTrack::CDodgeballPickupBallTrack() {
  SetP(offsetof(DbPickupBallImage, bone), int32_t{12});
  SetP(offsetof(DbPickupBallImage, forward), -0.1f);
  SetP(offsetof(DbPickupBallImage, up), -0.1f);
  SetP(offsetof(DbPickupBallImage, headingLimit), 180.0f);
  SetP(offsetof(DbPickupBallImage, pitchLimit), 180.0f);
  SetP(offsetof(DbPickupBallImage, reach), 3.0f);
  SetP(offsetof(DbPickupBallImage, elevation), 20.0f);
  SetP(offsetof(DbPickupBallImage, maxSpeed), 1.0f);
  SetP(offsetof(DbPickupBallImage, teammateChance), 1.0f);
  SetP(offsetof(DbPickupBallImage, otherChance), 1.0f);
}
bool CDodgeballPickupBallTrack::Start(ActionContext* context) {
  context_ = context;
  return true;
}
// The ball's path through the ped's reach, no faster than the most it may
// move, and a chance that follows who threw it.
bool CDodgeballPickupBallTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  CEntity* b = g ? g->GetBall() : nullptr;
  if (!b || !b->IsObject() || !ped) return true;
  DodgeballPlayer* p = g->FindPlayer(ped);
  if (!p) return true;
  // Off its own area of the court the ped may not pick up.
  if (const int32_t at = StandingGroup(ped); at != -1 && at != g->GetCourtArea(ped)) return false;
  const auto* ball = static_cast<const CPhysical*>(b);
  // The tree gives its angles in degrees, and they are converted before they reach the catch
  // volume.
  constexpr float kRadians = 3.1415927f / 180.0f;
  const CatchVolume reach = CatchVolume::Reach(
      ped, P<int32_t>(offsetof(DbPickupBallImage, bone)),
      P<float>(offsetof(DbPickupBallImage, forward)), P<float>(offsetof(DbPickupBallImage, up)),
      P<float>(offsetof(DbPickupBallImage, elevation)) * kRadians,
      P<float>(offsetof(DbPickupBallImage, reach)),
      P<float>(offsetof(DbPickupBallImage, headingLimit)) * kRadians,
      P<float>(offsetof(DbPickupBallImage, pitchLimit)) * kRadians);
  // Uses the ball's speed and the time step to test the path it covers, so a ball that crosses the
  // reach within one step is still noticed.
  const bool caught = reach.SweptHit(b->GetPosition(), ball->moveSpeed, b->GetBoundRadius(),
                                     P<float>(offsetof(DbPickupBallImage, maxSpeed)),
                                     P<uint8_t>(offsetof(DbPickupBallImage, towardOnly)) != 0,
                                     CFrameTimer::m_timeStep);
  const float r = static_cast<float>(RandomInt15()) / 32767.0f;
  const CEntity* thrower = BallThrower(b);
  // A ball nobody threw can always be picked up; otherwise the chance depends on whether the
  // thrower is on the ped's team.
  const float chance = !thrower ? 1.0f
                       : g->AreTeammates(ped, thrower)
                           ? P<float>(offsetof(DbPickupBallImage, teammateChance))
                           : P<float>(offsetof(DbPickupBallImage, otherChance));
  // Only records the time of the pickup in the player record; the ball is not moved here. The draw
  // is made anew on each update, so a chance of 0.25 applies per update and not per ball.
  if (caught && r <= chance) p->pickupTime = Now();
  return true;
}
bool CDodgeballPickupBallTrack::End() { return true; }

CDodgeballPedMarkerTrack::CDodgeballPedMarkerTrack() {
  SetP(offsetof(DbPedMarkerImage, red), int32_t{255});
  SetP(offsetof(DbPedMarkerImage, green), int32_t{255});
  SetP(offsetof(DbPedMarkerImage, blue), int32_t{255});
  SetP(offsetof(DbPedMarkerImage, spin), 1.0f);
  SetP(offsetof(DbPedMarkerImage, size), 0.02f);
}
bool CDodgeballPedMarkerTrack::Start(ActionContext* context) {
  context_ = context;
  // Draws the marker at once, so it does not appear one update late.
  Update(0.0f);
  return true;
}
// Only team 0's lead wears the marker, flat under or over it.
bool CDodgeballPedMarkerTrack::Update(float) {
  CDodgeballGame* g = Game();
  CPed* ped = Ped();
  if (!g || !ped || g->GetPlayerIndex(ped) != g->GetTeamLeadIndex(0)) return false;
  const int32_t marker = P<int32_t>(offsetof(DbPedMarkerImage, reticle));
  const CVector at = ped->GetPosition();
  CrosshairSystem::ShowMarker(
      marker, at.x, at.y, at.z + P<float>(offsetof(DbPedMarkerImage, height)), 0.0f, 0.0f, 1.0f,
      P<float>(offsetof(DbPedMarkerImage, spin)), P<float>(offsetof(DbPedMarkerImage, size)));
  // The image holds colours as integers and the marker takes bytes, so values belong in 0 to 255.
  CrosshairSystem::SetMarkerColour(
      marker, static_cast<uint8_t>(P<int32_t>(offsetof(DbPedMarkerImage, red))),
      static_cast<uint8_t>(P<int32_t>(offsetof(DbPedMarkerImage, green))),
      static_cast<uint8_t>(P<int32_t>(offsetof(DbPedMarkerImage, blue))), 255, 255);
  return true;
}
bool CDodgeballPedMarkerTrack::End() {
  // The marker stays on screen until it is hidden by its number, so this must match the one Update
  // showed.
  CrosshairSystem::HideMarker(P<int32_t>(offsetof(DbPedMarkerImage, reticle)));
  return true;
}

// --- Conditions ---------------------------------------------------------------------------

namespace {
constexpr uint32_t kCNumber = offsetof(DbCondFlagImage, number);
constexpr uint32_t kCWanted = offsetof(DbCondFlagImage, wanted);
CPed* CtxPed(ActionContext* c) { return c ? c->Ped : nullptr; }
}  // namespace

CDodgeballPedFlagCond::CDodgeballPedFlagCond() { SetP(kCWanted, uint8_t{1}); }
// Wanted turns the question round: with 0 the condition holds when the bit is clear. Without a
// game the answer is false either way.
bool CDodgeballPedFlagCond::Evaluate(ActionContext* context) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  const uint32_t bit = 1u << (P<uint32_t>(kCNumber) % 32u);
  const bool set = (g->GetPlayerFlags(g->GetPlayerIndex(CtxPed(context))) & bit) != 0;
  return set == (P<uint8_t>(kCWanted) != 0);
}

CDodgeballGameFlagCond::CDodgeballGameFlagCond() { SetP(kCWanted, uint8_t{1}); }
bool CDodgeballGameFlagCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  const uint32_t bit = 1u << (P<uint32_t>(kCNumber) % 32u);
  return ((g->GetGameFlags() & bit) != 0) == (P<uint8_t>(kCWanted) != 0);
}

CDodgeballPedInAreaCond::CDodgeballPedInAreaCond() { SetP(kCWanted, uint8_t{1}); }
// Builds the whole court or one half of it as four corners and tests the ped against each edge.
// Kind 2 is the whole court, kind 0 the ped's own half and any other kind the opposite half.
bool CDodgeballPedInAreaCond::Evaluate(ActionContext* context) {
  CDodgeballGame* g = Game();
  CPed* ped = CtxPed(context);
  if (!g || !ped) return false;
  const CVector f = g->Court().p[kDbFarCorner], e = g->Court().p[kDbNearCorner];
  CVector c[4] = {{f.x, f.y, f.z}, {e.x, f.y, f.z}, {e.x, e.y, f.z}, {f.x, e.y, f.z}};
  const int32_t kind = P<int32_t>(kCNumber);
  const int32_t index = g->GetPlayerIndex(ped);
  if (kind != 2) {
    const bool eSide = (kind == 0 && index < 4) || (kind != 0 && index >= 4);
    if (eSide) {
      CVector a = 0.5f * (c[3] + c[0]), b = 0.5f * (c[1] + c[2]);
      // The dividing line lies across the middle in world y, moved by 0.5. The other half moves it
      // the opposite way, so the two halves do not share a line.
      a.y += 0.5f;
      b.y += 0.5f;
      c[0] = a;
      c[1] = b;
    } else {
      CVector a = 0.5f * (c[1] + c[2]), b = 0.5f * (c[3] + c[0]);
      a.y -= 0.5f;
      b.y -= 0.5f;
      c[2] = a;
      c[3] = b;
    }
  }
  const CVector at = DodgeballPosition(ped);
  bool inside = true;
  for (int32_t i = 0; i < 4 && inside; ++i) {
    CVector n = CrossProduct(c[(i + 1) % 4] - c[i], CVector{0.0f, 0.0f, 1.0f});
    n.Normalise();
    // Outward normals again: a positive difference means the ped is past this edge, and one such
    // edge settles it.
    if (DotProduct(n, at) - DotProduct(n, c[i]) > 0.0f) inside = false;
  }
  return inside == (P<uint8_t>(kCWanted) != 0);
}

DodgeballBallStateCond::DodgeballBallStateCond() { SetP(kCWanted, uint8_t{1}); }
bool DodgeballBallStateCond::Evaluate(ActionContext* context) {
  CDodgeballGame* g = Game();
  CEntity* b = g ? g->GetBall() : nullptr;
  if (!b) return false;
  const bool w = P<uint8_t>(kCWanted) != 0;
  const int32_t kind = P<int32_t>(kCNumber);
  // A ped here is the ball's holder. Only the kinds that ask who holds it can be true; the rest
  // count as not met and give the opposite of wanted.
  if (b->IsPed()) {
    const int32_t h = g->GetPlayerIndex(b);
    const int32_t own = g->GetPlayerIndex(CtxPed(context));
    switch (kind) {
      case 2:
        return h < 4 ? w : !w;
      case 3:
        return h > 3 ? w : !w;
      case 7:
        // Compares sides and not players, with indices from 4 up on one side and lower ones on the
        // other.
        return (h >= 4) == (own >= 4) ? w : !w;
      case 8:
        return (h >= 4) != (own >= 4) ? w : !w;
      default:
        return !w;
    }
  }
  if (!b->IsObject()) return !w;
  const auto* ball = static_cast<const CPhysical*>(b);
  const CVector& v = ball->moveSpeed;
  switch (kind) {
    case 0:
      // At rest means under 0.01 horizontally and under 0.03 vertically; the squares are compared,
      // which saves the root.
      return v.x * v.x + v.y * v.y < 0.0001f && v.z * v.z < 0.0009f ? w : !w;
    case 1:
      return v.MagnitudeSqr() > 0.0001f ? w : !w;
    case 4:
      return ball->touchingCount != 0 ? w : !w;
    case 5:
      return BallRolling(b) ? w : !w;
    case 6:
      return (g->GetGameFlags() & kDbgBallHit) ? w : !w;
    default:
      return !w;
  }
}

DodgeballGameOverCond::DodgeballGameOverCond() = default;
bool DodgeballGameOverCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  return g && (g->GetGameFlags() & kDbgGameOver);
}

namespace {
void SetArea(Condition& c) {
  c.Image().Set(offsetof(DbCondAreaImage, uMin), -0.5f);
  c.Image().Set(offsetof(DbCondAreaImage, vMin), -0.5f);
  c.Image().Set(offsetof(DbCondAreaImage, uMax), 0.5f);
  c.Image().Set(offsetof(DbCondAreaImage, vMax), 0.5f);
  c.Image().Set(offsetof(DbCondAreaImage, wanted), uint8_t{1});
}
struct AreaParams {
  float uMin, vMin, uMax, vMax;
  bool wanted;
};
// Reads the rectangle in the image's order, uMin, vMin, uMax, vMax. IsBallInCourtArea takes both u
// values first, so its call has to reorder them.
AreaParams ReadArea(const Condition& c) {
  const ObjectImage& im = c.Image();
  return {im.Get<float>(offsetof(DbCondAreaImage, uMin)),
          im.Get<float>(offsetof(DbCondAreaImage, vMin)),
          im.Get<float>(offsetof(DbCondAreaImage, uMax)),
          im.Get<float>(offsetof(DbCondAreaImage, vMax)),
          im.Get<uint8_t>(offsetof(DbCondAreaImage, wanted)) != 0};
}
}  // namespace

DodgeballBallLocationCond::DodgeballBallLocationCond() { SetArea(*this); }
bool DodgeballBallLocationCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  const AreaParams a = ReadArea(*this);
  return g->IsBallInCourtArea(a.uMin, a.uMax, a.vMin, a.vMax) == a.wanted;
}

DodgeballPedLocationCond::DodgeballPedLocationCond() { SetArea(*this); }
bool DodgeballPedLocationCond::Evaluate(ActionContext* context) {
  CDodgeballGame* g = Game();
  CPed* ped = CtxPed(context);
  if (!g || !ped) return false;
  const AreaParams a = ReadArea(*this);
  const CVector at = DodgeballPosition(ped);
  // Starting far outside makes a ped at the wrong height fail the rectangle test whatever its
  // place. Only heights from 0.3 below to 20 above the centre are converted.
  float u = -1.0e11f, v = -1.0e11f;
  const float dz = at.z - g->Court().Centre().z;
  if (dz <= 20.0f && dz >= -0.3f) g->Court().ToCourt(at, &u, &v);
  const bool inside = a.uMin <= u && u <= a.uMax && a.vMin <= v && v <= a.vMax;
  return inside == a.wanted;
}

DodgeballBallMessageCond::DodgeballBallMessageCond() = default;
bool DodgeballBallMessageCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g || !Body()) return false;
  // The text is found through the tree body, so a condition without one cannot be answered and
  // gives false. The match must be exact, including case.
  const char* text = Body()->Text(P<uint32_t>(offsetof(DbCondTextImage, text)));
  return text && std::strcmp(text, g->Message()) == 0;
}

DodgeballAttackerDistCond::DodgeballAttackerDistCond() {
  SetP(offsetof(DbCondFloatOpImage, value), 2.0f);
  SetP(offsetof(DbCondFloatOpImage, op), int32_t{5});
}
bool DodgeballAttackerDistCond::Evaluate(ActionContext* context) {
  CDodgeballGame* g = Game();
  CPed* ped = CtxPed(context);
  if (!g || !ped) return false;
  // Measures to the opposing team's lead and to no other opponent.
  CPed* lead = g->GetPlayerPed(g->GetOpposingLeadIndex(g->GetPlayerIndex(ped)));
  if (!lead) return false;
  const float d = Distance3D(DodgeballPosition(ped), DodgeballPosition(lead));
  return CompareFloatsByOperator(d, P<float>(offsetof(DbCondFloatOpImage, value)),
                                 P<int32_t>(offsetof(DbCondFloatOpImage, op)));
}

DodgeballPlayersInCond::DodgeballPlayersInCond() {
  SetP(offsetof(DbCondPlayersInImage, count), int32_t{4});
  SetP(offsetof(DbCondPlayersInImage, op), int32_t{5});
}
bool DodgeballPlayersInCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  // Any value other than 1 counts team 0.
  const int32_t team = P<int32_t>(offsetof(DbCondPlayersInImage, team)) == 1 ? 1 : 0;
  int32_t c = 0;
  for (int32_t i = team * 4; i < team * 4 + 4; ++i)
    if (g->GetPlayerFlags(i) & kDbIn) ++c;
  return CompareFloatsByOperator(
      static_cast<float>(c), static_cast<float>(P<int32_t>(offsetof(DbCondPlayersInImage, count))),
      P<int32_t>(offsetof(DbCondPlayersInImage, op)));
}

// The nearest of each team to the ball may take it, unless the ball lies in
// another area of the court than the player's own.
DodgeballCanPickupCond::DodgeballCanPickupCond() { SetP(offsetof(DbCondFloatImage, value), 5.0f); }
// Besides answering, this rewrites the players' turn flags and bit 12, so evaluating it has
// effects even when the result is false.
bool DodgeballCanPickupCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  for (int32_t i = 0; i < 8; ++i) {
    // Starts the eight team players from a known state, with the turn given to whoever is holding.
    // This happens before the ball is checked, so a held ball still leaves the flags updated.
    uint32_t f = g->GetPlayerFlags(i) | kDbBit12;
    f = Holds(g->GetPlayerPed(i)) ? f | kDbHasTurn : f & ~kDbHasTurn;
    g->SetPlayerFlags(i, f);
  }
  CEntity* b = g->GetBall();
  if (!b || b->IsPed()) return false;
  const float limit = P<float>(offsetof(DbCondFloatImage, value));
  const CVector ball = DodgeballPosition(b);
  int32_t best[2] = {-1, -1};
  float bestD[2] = {0.0f, 0.0f};
  for (int32_t i = 0; i < 8; ++i) {
    CPed* ped = g->GetPlayerPed(i);
    if (!ped) continue;
    const CVector at = DodgeballPosition(ped);
    CVector dir = at - ball;
    dir.z = 0.0f;
    dir.Normalise();
    // A point 0.3 from the ball towards the player, about where it would stand to take it. The
    // area is tested there and not under the ball, so a ball just over a line can still be reached
    // from the player's own side.
    const CVector q = ball + 0.3f * dir;
    const int32_t own = g->GetCourtArea(ped);
    if (const int32_t standing = StandingGroup(ped); standing != -1) {
      if (standing != own) {
        const uint32_t f = g->GetPlayerFlags(i);
        g->SetPlayerFlags(i, Holds(ped) ? f | kDbBit12 : f & ~kDbBit12);
      } else if (const int32_t there = GroupBelow(q); there != -1 && there != own) {
        continue;
      }
    }
    const float d = Distance2D(q, at);
    const int32_t t = i > 3;
    // The strict comparison leaves the lower index in front on equal distances.
    if (best[t] < 0 || d < bestD[t]) {
      best[t] = i;
      bestD[t] = d;
    }
  }
  bool result = false;
  // Reads the flags again, because the loops above have changed them.
  const auto mark = [g](int32_t i) {
    g->SetPlayerFlags(i, g->GetPlayerFlags(i) | kDbHasTurn | kDbBit12);
  };
  if (best[0] >= 0 && (limit < 0.0f || bestD[0] <= limit)) {
    mark(best[0]);
    result = true;
  }
  if (best[1] >= 0 && bestD[1] <= limit && (best[0] < 0 || bestD[0] <= limit)) {
    mark(best[1]);
    result = true;
  }
  return result;
}

DodgeballAttackTimeCond::DodgeballAttackTimeCond() {
  SetP(offsetof(DbCondFloatOpImage, value), 0.5f);
  SetP(offsetof(DbCondFloatOpImage, op), int32_t{4});
}
bool DodgeballAttackTimeCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  // Measured from the moment DodgeballSetMessage last stored a text, on the same game clock.
  const float t = static_cast<float>(Now() - g->messageTime);
  return CompareFloatsByOperator(t, P<float>(offsetof(DbCondFloatOpImage, value)),
                                 P<int32_t>(offsetof(DbCondFloatOpImage, op)));
}

// A goal is reachable when it lies in the ped's own area of the court, or in
// none; team 0's lead and the neutral go anywhere.
DodgeballCanPathToCond::DodgeballCanPathToCond() = default;
bool DodgeballCanPathToCond::Evaluate(ActionContext* context) {
  CDodgeballGame* g = Game();
  CPed* ped = CtxPed(context);
  if (!g || !ped) return false;
  const int32_t i = g->GetPlayerIndex(ped);
  // The index is tested before the flags are read, so a ped outside the match does not count as
  // neutral.
  if (i == g->GetTeamLeadIndex(0) || (i >= 0 && (g->GetPlayerFlags(i) & kDbNeutral))) return true;
  const PedNavigator* nav = FindPedNavigator(ped);
  // Without a navigator there is no goal to reject.
  if (!nav) return true;
  const int32_t there = GroupBelow(nav->target);
  return there == -1 || there == g->GetCourtArea(ped);
}

DodgeballBallCountCond::DodgeballBallCountCond() {
  SetP(offsetof(DbCondIntOpImage, count), int32_t{1});
  SetP(offsetof(DbCondIntOpImage, op), int32_t{3});
}
bool DodgeballBallCountCond::Evaluate(ActionContext*) {
  CDodgeballGame* g = Game();
  if (!g) return false;
  int32_t n = 0;
  for (int32_t i = 0; i < kDbPlayers; ++i)
    if (Holds(g->GetPlayerPed(i))) ++n;
  // Held balls were counted through their holders. The reference is added only when it is an
  // object, so a ball whose reference is its holder is not counted twice.
  if (CEntity* b = g->BallRef(); b && b->IsObject()) ++n;
  return CompareIntsByOperator(n, P<int32_t>(offsetof(DbCondIntOpImage, count)),
                               P<int32_t>(offsetof(DbCondIntOpImage, op)));
}

// --- Registration -------------------------------------------------------------------------

namespace {
template <class T>
TrackOrCondition* NewKind() {
  return new T();
}
template <class T>
TrackOrCondition* PlaceKind(void* image) {
  // Constructs the condition over an image supplied by the caller; a null image gives null and no
  // object.
  return image ? new T(static_cast<uint8_t*>(image)) : nullptr;
}
struct DbRow {
  const char* name;
  TrackOrCondition* (*heap)();
  TrackOrCondition* (*placement)(void*);
  uint32_t size;
};
// Tracks get no placement factory, conditions get both. The alive column is not used in either
// row.
#define DB_TRACK_ROW(name, cls, image, size, alive) {#name, NewKind<cls>, nullptr, size},
#define DB_CONDITION_ROW(name, cls, image, size, alive) {#name, NewKind<cls>, PlaceKind<cls>, size},
const DbRow kTrackRows[] = {DB_TRACK_KINDS(DB_TRACK_ROW)};
const DbRow kConditionRows[] = {DB_CONDITION_KINDS(DB_CONDITION_ROW)};
#undef DB_TRACK_ROW
#undef DB_CONDITION_ROW

template <size_t N>
TrackRegistryEntry** MakeEntries(const DbRow (&rows)[N]) {
  // Allocates the entries and their array, both of which the caller must give back through
  // Release. The array length comes from the same list as the count constants, which is why the
  // two agree.
  auto** entries = new TrackRegistryEntry*[N];
  for (size_t i = 0; i < N; ++i) {
    auto* e = new TrackRegistryEntry;
    // The registry keys by hash of the name, not by the string itself.
    e->Key = ComputeNameHash(rows[i].name);
    e->HeapFactory = rows[i].heap;
    e->PlacementFactory = rows[i].placement;
    e->ObjectSize = rows[i].size;
    entries[i] = e;
  }
  return entries;
}

void Release(TrackRegistry& registry, TrackRegistryEntry**& entries, int32_t& count) {
  for (int32_t i = 0; i < count; ++i) {
    // Unregistering comes before the delete, since the registry would otherwise be left with a
    // pointer to freed memory.
    registry.Unregister(entries[i]);
    delete entries[i];
  }
  delete[] entries;
  // The references are reset, so a second call finds a count of 0 and a null array and does
  // nothing.
  entries = nullptr;
  count = 0;
}
}  // namespace

void CDodgeballGame::RegisterNodeTypes() {
  // The arrays are stored in the game before anything is registered, because the same pointers are
  // needed later to unregister.
  trackEntries_ = MakeEntries(kTrackRows);
  trackEntryCount_ = kDbTrackKindCount;
  conditionEntries_ = MakeEntries(kConditionRows);
  conditionEntryCount_ = kDbConditionKindCount;
  for (int32_t i = 0; i < trackEntryCount_; ++i) gTrackRegistry.Register(trackEntries_[i]);
  for (int32_t i = 0; i < conditionEntryCount_; ++i)
    gConditionRegistry.Register(conditionEntries_[i]);
}

void CDodgeballGame::UnregisterNodeTypes() {
  // Tracks and conditions live in separate registries, and each array must go back to the one it
  // was registered with.
  Release(gTrackRegistry, trackEntries_, trackEntryCount_);
  Release(gConditionRegistry, conditionEntries_, conditionEntryCount_);
}
