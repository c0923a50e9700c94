/*
 * Runs a dodgeball match between two teams of four and one neutral participant, from laying out
 * the court to handing the peds back. The free functions at the end make, step, end and delete the
 * one game behind g_game. SetPlayer has to fill all nine places before Update will step; Start
 * loads the trees and places everybody. Unless the help is up, a step refreshes ball_, applies the
 * rules while the match runs, then advances the game's action tree. Indices 0 to 3 are team 0 and
 * 4 to 7 team 1. A team's lead is kept twice, as a player flag and as leadSlot, and the two must
 * agree.
 */
#include "minigames/dodgeball/dodgeball_game.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/controller_tracks.h"
#include "acttree/core/hash_id.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_hierarchy.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "camera/camera_manager.h"
#include "hud/hud_dodgeball.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "minigames/dodgeball/dodgeball_camera.h"
#include "minigames/framework/minigame.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "services/world_service.h"
#include "weapons/projectile.h"
#include "weapons/projectile_butes.h"
#include "weapons/projectile_slots.h"
#include "world/models/model_indices.h"
#include "world/entities/physical.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "app/core/pool.h"
#include "services/vehicle_service.h"
#include "vehicles/vehicle.h"
#include "services/weapon_service.h"
#include "world/streaming/streaming.h"
#include "peds/ped_tree.h"

namespace {
// Owned here: CreateDodgeballGame fills it, and ResetDodgeballState or DestroyDodgeballGame
// deletes it. Null means that no match exists.
CDodgeballGame* g_game = nullptr;

constexpr const char* kGameTreeFile = "Act/Dodgeball/DB_Game.act";
constexpr const char* kGameTreeRoot = "/Global/DBGame/Root";
constexpr const char* kGameTreeBank = "/Global/DBGame";

// Field offsets of the game's attribute set.
constexpr uint32_t kOutShareOffset = 28;
constexpr uint32_t kTimeLimitOffset = 36;
// Three floats in a row: across at 44, along at 48 and height at 52. The first two are court
// fractions for ToWorld, not distances.
constexpr uint32_t kServeOffset = 44;
// Four floats at 56, 60, 64 and 68, one for each slot. Both teams share them, since SetSlotHealth
// picks by index % 4.
constexpr uint32_t kSlotHealthOffset = 56;
// And of the arena's.
constexpr uint32_t kArenaNamesOffset = 24;
// Four floats in a row: margin at 36, front spacing at 40, back at 44 and wing at 48.
constexpr uint32_t kArenaMarginOffset = 36;

// An out later than this many milliseconds after startTime_ sets kDbgLateOut. With a start at
// 10000, an out at 13000 does not count as late and one at 13001 does.
constexpr uint32_t kLateOutMs = 3000;
constexpr int32_t kFightingSystemDodgeball = 3;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

constexpr int kPadBack = 8;
constexpr int kPadHelp = 12;

// True only on the step where the button leaves zero, so holding it does not toggle the help again
// and again. Only pad 0 is read.
bool PadButtonWentDown(int button) {
  const CPad& p = g_pads[0];
  return p.current.actions[button] != 0.0f && p.previous.actions[button] == 0.0f;
}

// Flattens level and meter into one number, the form SetSpecialPoints takes. A meter of 30 at
// level 2 with 100 points per level gives 230.
float SpecialPoints(const CPed* ped) {
  return ped ? ped->facts.SpecialMeter + ped->facts.SpecialLevel * ped->facts.SpecialPerLevel
             : 0.0f;
}

// The ped's main controller and the second one, which plays its AI tree.
constexpr int32_t kAiController = 1;
void StopControllers(CPed* ped) {
  if (!ped->trees) return;
  ped->trees->controllers[0].Stop();
  ped->trees->controllers[kAiController].Stop();
}

// -1 is the empty hand. Any other model counts as holding the ball, which is why participants' own
// weapons are put away before the match and given back only after the balls are gone.
bool HoldsSomething(const CPed* ped) { return ped && ped->heldWeapon != -1; }

// The weapon entity lets go of what it holds (off the hand's socket) and the
// ped holds nothing.
void ResetWeapon(CPed* ped) {
  if (!ped) return;
  svc::Weapons().ResetHeldWeapon(ped);
  ped->heldWeapon = -1;
}

// A field filled from a text that may be too long for it: cut, with one
// log line naming the field.
template <size_t N>
void CopyField(char (&field)[N], const char* text, const char* what) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  // N includes the terminator: a field of 8 keeps 7 characters, and a text of exactly 8 is already
  // cut.
  if (length >= N)
    plat::Log("dodgeball: %s \"%.20s...\" is longer than %zu characters; cut", what, text, N - 1);
  std::snprintf(field, N, "%s", text);
}

// A missing or unknown name gives the world origin, without a log line.
CVector PointOf(const char* name) {
  CVector at;
  if (!name || !svc::World().PointListPosition(name, at)) return CVector{};
  return at;
}

// Without an attribute set the arena keeps its default values, and the court is computed from
// those.
DodgeballArena ArenaFromButes() {
  DodgeballArena arena;
  const auto* set =
      static_cast<const LaidOutButes*>(GetDefaultButes(ButesType::DodgeballArenaButes));
  if (!set) return arena;
  arena.corner1 = PointOf(set->Name(kArenaNamesOffset));
  arena.corner2 = PointOf(set->Name(kArenaNamesOffset + 4));
  arena.centre = PointOf(set->Name(kArenaNamesOffset + 8));
  arena.margin = set->F32(kArenaMarginOffset);
  arena.frontSpacing = set->F32(kArenaMarginOffset + 4);
  arena.backSpacing = set->F32(kArenaMarginOffset + 8);
  arena.wingSpacing = set->F32(kArenaMarginOffset + 12);
  return arena;
}
}  // namespace

CVector DodgeballPosition(const CEntity* e) { return e ? e->GetPosition() : CVector{}; }

// --- The court ---------------------------------------------------------------------------

float DodgeballCourt::DepthN() const { return DotProduct(p[kDbNearCorner] - p[kDbFarCorner], N()); }
// Signed, like DepthN: the near corner is corner2 and X points from corner2 to corner1, so this
// comes out negative. ToWorld and ToCourt rely on the sign, so do not replace it by an absolute
// length.
float DodgeballCourt::LengthX() const {
  return DotProduct(p[kDbNearCorner] - p[kDbFarCorner], X());
}

// u and v are fractions of the full depth and length, measured from the centre, so the court spans
// -0.5 to 0.5 both ways. With DepthN at -10, u = 0.25 lands 2.5 units from the centre towards +N.
// A positive v goes towards the near corner, against X.
CVector DodgeballCourt::ToWorld(float u, float v, float height) const {
  CVector at = Centre() - (u * DepthN()) * N() + (v * LengthX()) * X();
  at.z += height;
  return at;
}

// The inverse of ToWorld, hence the division by -dn: 2.5 units along N with DepthN at -10 gives
// 2.5 / 10 = 0.25. A court without depth or length gives 0 for that fraction instead of dividing
// by zero.
void DodgeballCourt::ToCourt(const CVector& point, float* u, float* v) const {
  const CVector d = point - Centre();
  const float dn = DepthN(), dx = LengthX();
  *u = dn != 0.0f ? DotProduct(d, N()) / -dn : 0.0f;
  *v = dx != 0.0f ? DotProduct(d, X()) / dx : 0.0f;
}

// Keeps a point inside a rectangle twice the court's size, so players may stand well outside the
// lines. The full depth and length serve as half extents: a court 10 deep allows 10 units either
// side of the centre. Only x and y change.
void DodgeballCourt::Clamp(CVector& point) const {
  const float dn = DepthN(), dx = LengthX();
  const CVector a = dn * N(), b = dx * X();
  // Anticlockwise corners of the doubled rectangle.
  CVector c[4] = {Centre() - a - b, Centre() + a - b, Centre() + a + b, Centre() - a + b};
  // Turn the order round when these corners run clockwise seen from above.
  const float turn = CrossProduct(c[1] - c[0], c[2] - c[1]).z;
  // The edge normals below point outwards only for an anticlockwise order. Swapping two opposite
  // corners reverses the order and keeps the same rectangle.
  if (turn < 0.0f) std::swap(c[1], c[3]);
  for (int32_t i = 0; i < 4; ++i) {
    const CVector& from = c[i];
    const CVector edge = c[(i + 1) % 4] - from;
    // Edge cross up gives the outward side: for an edge running along +x the normal is -y, which
    // is outside when the corners run anticlockwise.
    CVector normal = CrossProduct(edge, CVector{0.0f, 0.0f, 1.0f});
    normal.z = 0.0f;
    // A court without depth or length has edges of no length, which have no outside to push back
    // from.
    if (normal.Normalise() == 0.0f) continue;
    const float beyond = DotProduct(point - from, normal);
    // Positive means outside this edge. The point moves back by just that distance, and since the
    // edges stand at right angles, correcting one does not undo another.
    if (beyond > 0.0f) {
      point.x -= beyond * normal.x;
      point.y -= beyond * normal.y;
    }
  }
}

// Builds the court from one side line, corner2 to corner1, and a centre point that tells how far
// the court reaches from it. The result holds the four corners, the eight starting spots, the
// neutral spot, the centre and the two axes.
DodgeballCourt ComputeDodgeballCourt(const DodgeballArena& a) {
  DodgeballCourt c;
  CVector x = a.corner1 - a.corner2;
  x.Normalise();
  // The along axis turned a quarter anticlockwise seen from above. It keeps x's length only when
  // both corners are equally high, because x is normalised with its height included.
  const CVector n{-x.y, x.x, 0.0f};
  // h is half the depth: the distance from the side line to the arena's centre. With h = 5 the far
  // corner lies 10 units across from corner1, and DepthN becomes -10.
  const float h = DotProduct(n, a.centre - a.corner2);
  const float w = DotProduct(x, a.centre - a.corner2);
  const CVector centre = 0.5f * (a.corner1 + a.corner2) + h * n;
  const CVector lift{0.0f, 0.0f, 0.1f};
  const float front = a.frontSpacing, back = a.backSpacing, wing = a.wingSpacing;
  c.p[kDbFarCorner] = a.corner1 + (2.0f * h) * n;
  c.p[kDbNearCorner] = a.corner2;
  c.p[kDbOuterFarCorner] = c.p[kDbFarCorner] + a.margin * (x + n);
  c.p[kDbOuterNearCorner] = c.p[kDbNearCorner] - a.margin * (x + n);
  // The corners take the height of the court's centre, so differences between them lie flat.
  for (int32_t i = 0; i < 4; ++i) c.p[i].z = centre.z;
  // Each team has three spots on its own side and a fourth beyond the opponents. With a front
  // spacing of 1 and a back spacing of 2, the first four stand at -1.5, -3, -3 and +5 along n, the
  // others at +1, +3, +3 and -5. The lift keeps every spot 0.1 above the centre's height.
  c.p[4] = centre - (1.5f * front) * n + lift;
  c.p[5] = centre - (front + back) * n + wing * x + lift;
  c.p[6] = centre - (front + back) * n - wing * x + lift;
  c.p[7] = centre + (3.0f * front + back) * n + lift;
  c.p[8] = centre + front * n + lift;
  c.p[9] = centre + (front + back) * n + wing * x + lift;
  c.p[10] = centre + (front + back) * n - wing * x + lift;
  c.p[11] = centre - (3.0f * front + back) * n + lift;
  // Beside the court, past corner2's end. When the arena's centre lies halfway along, w is half
  // the length, so the spot is margin + 2 units outside the line.
  c.p[kDbNeutralSpot] = centre - (a.margin + w + 2.0f) * x + lift;
  c.p[kDbCentre] = centre;
  c.p[kDbAcross] = n;
  c.p[kDbAlong] = x;
  return c;
}

// No set leaves the default rules in place. Start reads them again, so values that change after
// construction still count.
DodgeballRules ReadDodgeballRules(const Butes* set) {
  DodgeballRules r;
  if (!set) return r;
  const ObjectImage& im = set->Image();
  r.outShare = im.Get<float>(kOutShareOffset);
  r.timeLimit = im.Get<float>(kTimeLimitOffset);
  r.serveAcross = im.Get<float>(kServeOffset);
  r.serveAlong = im.Get<float>(kServeOffset + 4);
  r.serveHeight = im.Get<float>(kServeOffset + 8);
  for (int32_t i = 0; i < 4; ++i) r.slotHealth[i] = im.Get<float>(kSlotHealthOffset + 4 * i);
  return r;
}

// --- Construction -------------------------------------------------------------------------

CDodgeballGame::CDodgeballGame() { Construct(ArenaFromButes()); }
CDodgeballGame::CDodgeballGame(const DodgeballArena& arena) { Construct(arena); }

// The node types are registered here because Start loads the game tree later, and its nodes need
// them.
void CDodgeballGame::Construct(const DodgeballArena& arena) {
  for (DodgeballPlayer& p : players_) p.flags = kDbPlayerDefaults;
  court_ = ComputeDodgeballCourt(arena);
  rules_ = ReadDodgeballRules(GetDefaultButes(ButesType::DodgeballGameButes));
  flags_ = kDbgBit2;
  RegisterNodeTypes();
  TheCamera.SetController(kDodgeballCameraSlot, std::make_unique<CDodgeballCameraCtrl>());
}

// Runs the construction backwards: the tree goes before the node types it is built from. The
// camera slot gets a plain controller, so the match's own one does not outlive the game.
CDodgeballGame::~CDodgeballGame() {
  UnloadGameTree();
  ReleaseAnimGroup();
  UnregisterNodeTypes();
  TheCamera.SetController(kDodgeballCameraSlot, std::make_unique<CameraController>());
}

// Team 2 with slot 0 is the neutral participant; otherwise the index is team * 4 + slot, so team 1
// slot 2 becomes 6. A null ped is accepted, but then AllPlayersSet stays false and Update does not
// step.
bool CDodgeballGame::SetPlayer(int32_t team, int32_t slot, CPed* ped,
                               const DodgeballPlayerNames& names) {
  const bool teamSlot = (team == 0 || team == 1) && slot >= 0 && slot < 4;
  if (!teamSlot && !(team == 2 && slot == 0)) {
    plat::Log("dodgeball: team %d slot %d names no participant; refused", team, slot);
    return false;
  }
  const int32_t index = teamSlot ? team * 4 + slot : kDbNeutralPlayer;
  DodgeballPlayer& p = players_[index];
  p.ped = ped;
  CopyField(p.treeFile, names.treeFile, "tree file");
  CopyField(p.treeBank, names.treeBank, "tree bank");
  CopyField(p.aiFile, names.aiFile, "AI file");
  CopyField(p.aiBank, names.aiBank, "AI bank");
  CopyField(p.spareFile, names.spareFile, "name");
  CopyField(p.spareBank, names.spareBank, "name");
  CopyField(p.personalityName, names.personality, "personality");
  CopyField(p.difficultyName, names.difficulty, "difficulty");
  CopyField(p.spareName, names.spareName, "name");
  if (teamSlot) teams_[team].peds[slot] = ped;
  return true;
}

bool CDodgeballGame::AllPlayersSet() const {
  for (const DodgeballPlayer& p : players_)
    if (!p.ped) return false;
  return true;
}

// --- Players ------------------------------------------------------------------------------

int32_t CDodgeballGame::GetPlayerIndex(const CEntity* ped) const {
  // A null must not match a place that has no ped yet, so it is turned away before the search.
  if (!ped) return -1;
  for (int32_t i = 0; i < kDbPlayers; ++i)
    if (players_[i].ped && static_cast<const CEntity*>(players_[i].ped) == ped) return i;
  return -1;
}

DodgeballPlayer* CDodgeballGame::GetPlayer(int32_t index) {
  return index >= 0 && index < kDbPlayers ? &players_[index] : nullptr;
}

DodgeballPlayer* CDodgeballGame::FindPlayer(const CEntity* ped) {
  return GetPlayer(GetPlayerIndex(ped));
}

CPed* CDodgeballGame::GetPlayerPed(int32_t index) const {
  return index >= 0 && index < kDbPlayers ? players_[index].ped : nullptr;
}

uint32_t CDodgeballGame::GetPlayerFlags(int32_t index) const {
  return index >= 0 && index < kDbPlayers ? players_[index].flags : 0;
}

void CDodgeballGame::SetPlayerFlags(int32_t index, uint32_t flags) {
  if (index >= 0 && index < kDbPlayers) players_[index].flags = flags;
}

float CDodgeballGame::GetPlayerDuck(const CEntity* ped) const {
  const int32_t i = GetPlayerIndex(ped);
  return i >= 0 ? players_[i].duck : 0.0f;
}

// Works for any member of the team: with team 1's leadSlot at 2, index 5 gives 2 + 4 = 6. Anything
// above 3 counts as team 1, the neutral participant included.
int32_t CDodgeballGame::GetTeamLeadIndex(int32_t index) const {
  const int32_t team = index > 3 ? 1 : 0;
  return teams_[team].leadSlot + 4 * team;
}

int32_t CDodgeballGame::GetOpposingLeadIndex(int32_t index) const {
  const int32_t team = index > 3 ? 0 : 1;
  return teams_[team].leadSlot + 4 * team;
}

float CDodgeballGame::GetLeadSpecialPoints(int32_t team) const {
  if (team != 0 && team != 1) return 0.0f;
  return SpecialPoints(players_[teams_[team].leadSlot + 4 * team].ped);
}

// Two participants are teammates when both indices fall on the same side of 3. This groups the
// neutral participant with team 1; an entity outside the match has no teammates.
bool CDodgeballGame::AreTeammates(const CEntity* a, const CEntity* b) const {
  const int32_t i = GetPlayerIndex(a), j = GetPlayerIndex(b);
  if (i < 0 || j < 0) return false;
  return (i > 3) == (j > 3);
}

// The lowest slot wins, which decides who inherits the lead in UpdateRules. -1 means that nobody
// on the team is in any more.
int32_t CDodgeballGame::GetFirstPlayerIn(int32_t index) const {
  const int32_t first = index > 3 ? 4 : 0;
  for (int32_t i = first; i < first + 4; ++i)
    if (players_[i].flags & kDbIn) return i;
  return -1;
}

// Clears the mark on the four of index's own team, then sets it on the target. A target outside
// the participants, such as -1, only clears.
void CDodgeballGame::SetTargetPlayer(int32_t index, int32_t target) {
  const int32_t first = index > 3 ? 4 : 0;
  for (int32_t i = first; i < first + 4; ++i) players_[i].flags &= ~kDbTargeted;
  if (target >= 0 && target < kDbPlayers) players_[target].flags |= kDbTargeted;
}

// Hands the lead to index along with the old lead's special points; the old lead is left with 100.
// Both the flag and leadSlot change here, so use this rather than setting kDbLead alone.
void CDodgeballGame::SetTeamLead(int32_t index) {
  if (index < 0 || index > 7) return;
  const int32_t team = index > 3 ? 1 : 0;
  DodgeballPlayer& lead = players_[teams_[team].leadSlot + 4 * team];
  DodgeballPlayer& next = players_[index];
  // This must read the old lead's points before they are set to 100 below, or the new lead would
  // inherit 100 every time.
  if (next.ped)
    next.ped->SetSpecialPoints(static_cast<int32_t>(std::lround(SpecialPoints(lead.ped))));
  if (lead.ped) {
    lead.ped->SetSpecialPoints(100);
    lead.ped->Requests()->ClearActionRequests();
  }
  // A new lead takes over the turn only if the old one had it.
  const uint32_t turn = lead.flags & kDbHasTurn;
  lead.flags &= ~kDbLead;
  next.flags |= kDbLead | turn;
  teams_[team].leadSlot = index % 4;
}

// With markOnly the lead stays where it is and the target is merely marked for a pass; the marks
// on from's team are cleared either way. The neutral participant can neither give nor take the
// lead.
void CDodgeballGame::ChangeLead(int32_t from, int32_t to, bool markOnly) {
  if (from < 0 || from > 7 || to < 0 || to > 7) return;
  const int32_t first = from > 3 ? 4 : 0;
  for (int32_t i = first; i < first + 4; ++i) players_[i].flags &= ~(kDbTargeted | kDbPassMarked);
  if (markOnly) {
    players_[to].flags |= kDbPassMarked;
    return;
  }
  players_[from].flags &= ~kDbLead;
  players_[to].flags |= kDbLead;
  SetTeamLead(to);
}

void CDodgeballGame::GetPlayerPositions(CVector* out, int32_t count) const {
  for (int32_t i = 0; i < count && i < kDbPlayers; ++i) out[i] = DodgeballPosition(players_[i].ped);
}

// Returns 3 or 1 for team 0 and 2 or 4 for the rest, in and out respectively; 0 means no
// participant.
int32_t CDodgeballGame::GetCourtArea(const CEntity* ped) const {
  const int32_t i = GetPlayerIndex(ped);
  if (i < 0) return 0;
  const bool in = (players_[i].flags & kDbIn) != 0;
  if (i < 4) return in ? 3 : 1;
  return in ? 2 : 4;
}

void CDodgeballGame::SetMessage(const char* text) { CopyField(message_, text, "message"); }

// --- Rules --------------------------------------------------------------------------------

void CDodgeballGame::GetOutFractions(float* values, int32_t count) const {
  // outShare is the part of the maximum health that a player can lose before being out. With a
  // maximum of 100 and a share of 0.5, a health of 75 gives (75 - 50) / 50 = 0.5, and 50 or less
  // gives 0. UpdateRules reads exactly 0 as out, which is why negative values are raised to it.
  // Values lie in 0 to 1 while health stays within its maximum.
  const float s = rules_.outShare;
  for (int32_t i = 0; i < count && i < kDbPlayers; ++i) {
    const CPed* ped = players_[i].ped;
    if (!ped || s == 0.0f) {
      values[i] = 0.0f;
      continue;
    }
    const float m = ped->facts.MaxHealth, h = ped->facts.CurrentHealth;
    const float v = m != 0.0f ? (h - (m - s * m)) / (s * m) : 0.0f;
    values[i] = v < 0.0f ? 0.0f : v;
  }
}

// Sets the starting health from the slot's share: a maximum of 200 and a share of 0.5 give 100. A
// share of 0 takes the player out of the match at once. The neutral participant always gets full
// health.
void CDodgeballGame::SetSlotHealth(int32_t index) {
  DodgeballPlayer* p = GetPlayer(index);
  if (!p || !p->ped) return;
  const float share = index < kDbNeutralPlayer ? rules_.slotHealth[index % 4] : 1.0f;
  const float health = p->ped->facts.MaxHealth * share;
  p->ped->SetHealth(health);
  if (health <= 0.0f) p->flags &= ~kDbIn;
}

// Outs first, then the time limit. A team loses when its lead goes out with nobody left to take
// over; at the limit the team with more players in wins, then the one with the larger sum of
// remaining fractions.
void CDodgeballGame::UpdateRules(uint32_t now) {
  // A decided match is left alone, so the winner cannot change afterwards.
  if (flags_ & kDbgGameOver) return;
  float out[8] = {};
  GetOutFractions(out, 8);
  bool decided = false;
  for (int32_t i = 0; i < 8; ++i) {
    DodgeballPlayer& p = players_[i];
    if (!(p.flags & kDbIn) || out[i] != 0.0f) continue;
    // Cleared before GetFirstPlayerIn below, which would otherwise find the player who has just
    // gone out.
    p.flags &= ~kDbIn;
    if (now - startTime_ > kLateOutMs) flags_ |= kDbgLateOut;
    if (!(p.flags & kDbLead)) continue;
    const int32_t next = GetFirstPlayerIn(i);
    if (next >= 0) {
      SetTeamLead(next);
    } else {
      winner_ = i < 4 ? 1 : 0;
      decided = true;
    }
  }
  // Fractions of a second are dropped: 90.7 gives 90000 ms. A negative limit wraps to a huge one,
  // -1 to 4294966296 ms, so the time then practically never runs out.
  const uint32_t limitMs = static_cast<uint32_t>(static_cast<int32_t>(rules_.timeLimit)) * 1000u;
  // The unsigned difference stays right when the millisecond clock wraps past its 32 bits.
  if (now - startTime_ > limitMs) {
    int32_t count[2] = {};
    for (int32_t i = 0; i < 8; ++i)
      if (players_[i].flags & kDbIn) ++count[i > 3];
    if (count[0] != count[1]) {
      winner_ = count[0] > count[1] ? 0 : 1;
      decided = true;
    } else if (!decided) {
      // Equal numbers are split by health: fractions of 0.5 and 0.4 beat a single pair of 0.3 and
      // 0.5, as 0.9 is more than 0.8. If these sums tie too, nothing is decided and the match goes
      // on until a later step differs.
      float sum[2] = {};
      for (int32_t i = 0; i < 8; ++i) sum[i > 3] += out[i];
      if (sum[0] != sum[1]) {
        winner_ = sum[0] > sum[1] ? 0 : 1;
        decided = true;
      }
    }
  }
  if (!decided) return;
  // The AI trees stop with the decision; the main controllers go on, so the peds can still play
  // what their main trees give them.
  for (DodgeballPlayer& p : players_)
    if (p.ped && p.ped->trees) p.ped->trees->controllers[kAiController].Stop();
  flags_ |= kDbgGameOver;
  if (winner_ == 0)
    flags_ |= kDbgTeamZeroWon;
  else
    flags_ &= ~kDbgTeamZeroWon;
}

void CDodgeballGame::SetPaused(bool paused) {
  flags_ = paused ? flags_ | kDbgPaused : flags_ & ~kDbgPaused;
  // Leaving the pause starts the clock afresh, so the time limit and kLateOutMs count from this
  // moment.
  if (!paused) startTime_ = Now();
}

void CDodgeballGame::ShowHelp(bool show) {
  // Only a change of the screen moves the player's control: hiding a help
  // that is not up (every frame after the match) leaves it to its owner.
  if (((flags_ & kDbgHelpShown) != 0) != show) UserInputManager::SetPlayerControl(!show);
  // Help and pause go together, so hiding the help also ends a pause that SetPaused began.
  const uint32_t bits = kDbgHelpShown | kDbgPaused;
  flags_ = show ? flags_ | bits : flags_ & ~bits;
  if (!show) startTime_ = Now();
  for (int32_t i = 0; i < 8; ++i) {
    CPed* ped = players_[i].ped;
    if (!ped) continue;
    ped->facts.PedFlags[12] = show;
    ped->facts.PedFlags[17] = show;
  }
}

// --- The ball -----------------------------------------------------------------------------

CEntity* CDodgeballGame::FindLooseBall() {
  // A held ball comes before a loose one. ball_ then refers to the holder, not to a projectile,
  // which is why other methods test it with IsPed. Only this case stores ball_; for a loose
  // projectile the caller has to do it.
  for (DodgeballPlayer& p : players_) {
    if (HoldsSomething(p.ped)) {
      ball_.Set(p.ped);
      return p.ped;
    }
  }
  // Exactly one loose projectile of the ball's model is the ball.
  CEntity* found = nullptr;
  int32_t count = 0;
  for (int32_t i = CProjectileSlots::kSlotCount - 1; i >= 0; --i) {
    const CProjectileSlot* slot = CProjectileSlots::GetInfo(i);
    CEntity* e = CProjectileSlots::GetProjectile(i);
    if (!slot || !slot->active || !e || e->modelIndex != MI_dodgeball) continue;
    found = e;
    ++count;
  }
  return count == 1 ? found : nullptr;
}

// Adopts a ball that already exists, held or loose, and makes a new one only when FindLooseBall
// finds none it can settle on.
void CDodgeballGame::CreateBall() {
  if (CEntity* loose = FindLooseBall()) {
    if (!ball_.Get()) ball_.Set(loose);
    return;
  }
  // This point is also reached with several loose dodgeballs, so all projectiles are cleared
  // first; otherwise the new ball would be one of many and FindLooseBall would keep returning
  // null.
  CProjectileSlots::RemoveAll();
  DropAllBalls();
  const HashID path[] = {ComputeNameHash("Weapons"), ComputeNameHash("Projectiles"),
                         ComputeNameHash("Dball_reg")};
  auto* butes = dynamic_cast<ProjectileButes*>(
      FindButes(HashIDPath(3, path), ComputeNameHash("ProjectileButes")));
  CProjectile* made = CProjectileSlots::AddProjectile(
      nullptr, MI_dodgeball, court_.Centre() + CVector{0.0f, 0.0f, 0.25f}, CVector{}, butes, 0.0f,
      0.0f, 0, 0, CVector{}, CVector{}, nullptr, false);
  ball_.Set(made);
}

void CDodgeballGame::DropAllBalls() {
  for (DodgeballPlayer& p : players_) {
    if (!HoldsSomething(p.ped)) continue;
    ResetWeapon(p.ped);
    p.flags &= ~kDbHoldsBall;
  }
}

// Brings the holder flags and ball_ in line with what the peds really hold, then looks for the
// ball if the reference is gone. On a running match without a ball it ends in ResetPositions,
// which can move the leads as well.
void CDodgeballGame::UpdateBall() {
  for (int32_t i = 0; i < 8; ++i) {
    DodgeballPlayer& p = players_[i];
    p.flags = HoldsSomething(p.ped) ? p.flags | kDbHoldsBall : p.flags & ~kDbHoldsBall;
  }
  // A holder who has thrown or lost the ball no longer stands for it, so the search below can find
  // the projectile.
  if (CEntity* b = ball_.Get(); b && b->IsPed()) {
    const int32_t i = GetPlayerIndex(b);
    if (i < 0 || !(players_[i].flags & kDbHoldsBall)) ball_.Set(nullptr);
  }
  if (ball_.Get()) return;
  if (CEntity* loose = FindLooseBall()) {
    ball_.Set(loose);
    return;
  }
  for (int32_t i = 0; i < 8; ++i) {
    if (players_[i].flags & kDbHoldsBall) {
      ball_.Set(players_[i].ped);
      return;
    }
  }
  // Only a started match serves a ball of its own.
  if (IsRunning()) ResetPositions();
}

// Not a plain read: without a known ball it runs UpdateBall, which may serve a new one.
CEntity* CDodgeballGame::GetBall() {
  if (!ball_.Get()) UpdateBall();
  return ball_.Get();
}

// Takes the ball out of all hands and puts it, at rest, on the serve point. It calls CreateBall
// rather than UpdateBall, which itself calls this method.
void CDodgeballGame::ResetPositions() {
  DropAllBalls();
  if (CEntity* b = ball_.Get(); b && b->IsPed()) ball_.Set(nullptr);
  if (!ball_.Get()) CreateBall();
  if (CEntity* b = ball_.Get(); b && b->IsPed()) {
    ResetWeapon(static_cast<CPed*>(b));
    ball_.Set(nullptr);
    CreateBall();
  }
  if (CEntity* b = ball_.Get(); b && b->IsObject()) {
    b->SetPosition(court_.ToWorld(rules_.serveAcross, rules_.serveAlong, rules_.serveHeight));
    auto* phys = static_cast<CPhysical*>(b);
    phys->moveSpeed = CVector{};
    phys->turnSpeed = CVector{};
  }
  // Where help is allowed, the leads are moved only under a fade, so that nobody jumps in plain
  // view.
  if ((flags_ & kDbgHelpAllowed) && TheCamera.GetFadeState() == 0) return;
  const CVector at = ball_.Get() ? DodgeballPosition(ball_.Get())
                                 : court_.ToWorld(rules_.serveAcross, rules_.serveAlong, 0.0f);
  for (int32_t i = 0; i < 8; ++i) {
    DodgeballPlayer& p = players_[i];
    // Both bits are needed: a lead who is out stays where he is.
    if (!p.ped || (p.flags & (kDbIn | kDbLead)) != (kDbIn | kDbLead)) continue;
    // Both leads end up next to the ball on their own sides, team 0's a full axis length away and
    // team 1's three quarters of one.
    p.ped->SetPosition(i < 4 ? at - court_.N() : at + 0.75f * court_.N());
  }
}

// Unlike ResetPositions, this leaves x and y as they are and moves no player. A ball in a hand is
// taken away first, and CreateBall then finds or makes a loose one.
void CDodgeballGame::RespawnBall() {
  if (!ball_.Get()) CreateBall();
  if (CEntity* held = ball_.Get(); held && held->IsPed()) {
    ResetWeapon(static_cast<CPed*>(held));
    ball_.Set(nullptr);
    CreateBall();
  }
  CEntity* b = ball_.Get();
  if (!b || !b->IsObject()) return;
  CVector at = DodgeballPosition(b);
  at.z = rules_.serveHeight;
  b->SetPosition(at);
  auto* phys = static_cast<CPhysical*>(b);
  phys->moveSpeed = CVector{};
  phys->turnSpeed = CVector{};
}

// Bounds are the court fractions of ToCourt, both ends included: 0 to 0.5 for u is the half
// towards +N. A held ball counts at its holder's position.
bool CDodgeballGame::IsBallInCourtArea(float uMin, float uMax, float vMin, float vMax) {
  CEntity* b = GetBall();
  if (!b) return false;
  const CVector at = DodgeballPosition(b);
  // A value outside any sensible bounds: a ball more than 20 above the centre's height or more
  // than 0.3 below it keeps it and so lies in no area.
  float u = -1.0e11f, v = -1.0e11f;
  const float dz = at.z - court_.Centre().z;
  if (dz <= 20.0f && dz >= -0.3f) court_.ToCourt(at, &u, &v);
  return uMin <= u && u <= uMax && vMin <= v && v <= vMax;
}

// --- Life cycle ---------------------------------------------------------------------------

void CDodgeballGame::PlacePlayers() {
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    CPed* ped = players_[i].ped;
    if (!ped) continue;
    const CVector& at = i < 4   ? court_.p[kDbTeam0Start + i]
                        : i < 8 ? court_.p[kDbTeam1Start + i - 4]
                                : court_.p[kDbNeutralSpot];
    // The teams face each other across the court. The neutral participant stands beyond corner2's
    // end, so facing along X looks onto the court.
    const CVector facing = i < 4 ? court_.N() : i < 8 ? -court_.N() : court_.X();
    ped->SetPosition(at);
    ped->facts.Forward = facing;
    // Heading 0 looks along +y and grows anticlockwise: facing (-1, 0) gives a quarter turn,
    // +pi/2, and (1, 0) gives -pi/2.
    ped->facts.Heading = std::atan2(-facing.x, facing.y);
    StopControllers(ped);
  }
}

namespace {
constexpr int32_t kPedStatTiming = 20;
constexpr int32_t kPedStatSkill = 10;
constexpr int32_t kPedStatFive = 5;
constexpr int32_t kFactionPlayer1 = 13;

// Looks up DodgeballAI, then the group, then the name. An empty name means that none was chosen
// and gives null, which callers take as the default.
const Butes* FindProfile(const char* group, const char* name, const char* type) {
  if (!name || !*name) return nullptr;
  const HashID path[] = {ComputeNameHash("DodgeballAI"), ComputeNameHash(group),
                         ComputeNameHash(name)};
  return FindButes(HashIDPath(3, path), ComputeNameHash(type));
}

template <class F>
void ForEachPooledPed(F&& fn) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* ped = static_cast<CPed*>(pool->GetAt(i))) fn(ped);
}

// The ped's own tree record (a stand-in may bind another, which keeps its roots).
PedActionTree* TreeOf(CPed* ped) {
  return ped->trees == &ped->actionTree ? &ped->actionTree : nullptr;
}

float Rand() { return static_cast<float>(RandomInt15()) / 32767.0f; }

// A restored participant idles from a random point at its own pace, so the
// nine do not idle in step.
void PlayIdleOutOfStep(CPed* ped) {
  AM_RenObj* m = ped->animModel;
  const AM_Hierarchy* package = m && m->model ? m->model->hierarchy : nullptr;
  int32_t index = -1;
  if (!package || !package->FindAnimation(0, "C_PLAYER\\AMBIENT_1", &index)) return;
  constexpr uint32_t kLoopAtOnce = 3;
  if (AM_Manager::PlayAnim(m, index, m->GetAnimTrack(0), kLoopAtOnce, 1.0f, -1.0f) != 0) return;
  AM_AnimTrack* t = m->GetAnimTrack(0);
  if (!t) return;
  // Time and pace are drawn separately: a draw of 0.5 starts at 0.15, and the same draw for the
  // pace leaves it at 1.0.
  AM_Manager::SetAnimTime(m, t, 0, 0.3f * Rand());
  AM_Manager::SetAnimLayerFactor(m, t, 0, 0.9f + 0.2f * Rand());
}

// The ped's main tree and its AI tree, from the dodgeball folder.
void LoadTreeUnlessFound(const char* node, const char* file) {
  // Participants that share a tree load it once, since the node is found from the second one on.
  // file must not be null, as its first character is read.
  if (file[0] && !FindActionNode(node, nullptr)) LoadActionTreeFile(file, nullptr);
}
}  // namespace

void CDodgeballGame::PrepareParticipants() {
  CFrameTimer::SyncPreviousTime();
  // Nobody in the world plays a tree of its own while the match sets up.
  ForEachPooledPed([](CPed* ped) {
    // These controllers stay stopped until RestoreParticipants restarts them for every pooled ped,
    // not just the nine.
    if (ped->trees)
      for (ActionController& c : ped->trees->controllers) c.Stop();
    if (ped->vehicle) {
      if (ped->vehicle->IsVehicle()) {
        auto* car = static_cast<CVehicle*>(ped->vehicle);
        car->autopilot.order = 0;
        car->flags1 |= 0x02;
      }
      svc::Vehicles().RemoveDriver(ped->vehicle, ped);
      ped->moveSpeed = CVector{};
      ped->turnSpeed = CVector{};
    }
  });
  for (int32_t i = 0; i < kDbPlayers; ++i) {
    DodgeballPlayer& p = players_[i];
    // Starts from fresh flags with the slot number packed in: index 6 carries slot 2 and no
    // team-zero bit. This comes before SetSlotHealth, which may clear kDbIn again.
    p.flags = (kDbPlayerDefaults & ~kDbTeamZero) | (i < 4 ? kDbTeamZero : 0u) |
              (static_cast<uint32_t>(i % 4) << kDbSlotShift);
    CPed* ped = p.ped;
    if (!ped) continue;
    ped->facts.FightingSystem = kFightingSystemDodgeball;
    ped->SetSpecialPoints(0);
    // The rate is saved before it is zeroed, since RestoreParticipants puts this value back.
    p.savedSpecialRate = ped->specialRate;
    ped->SetSpecialRate(0.0f);
    SetSlotHealth(i);
    p.duck = 0.0f;
    // Must come before ResetWeapon, which sets heldWeapon to -1 and would lose the ped's own
    // weapon.
    p.savedWeaponModel = ped->heldWeapon;
    ResetWeapon(ped);
    p.personality = FindProfile("PersonalityProfiles", p.personalityName, "DodgeballAIButes");
    p.difficulty = FindProfile("DifficultyProfiles", p.difficultyName, "DodgeballAIRampButes");
    if (!p.personality && p.personalityName[0])
      plat::Log("dodgeball: no personality profile \"%s\"; the default plays", p.personalityName);
    const ObjectImage* ramp = p.difficulty ? &p.difficulty->Image() : nullptr;
    // Without a difficulty the AI keeps full timing.
    ped->SetStat(kPedStatTiming, ramp ? static_cast<int32_t>(ramp->Get<float>(24) * 100.0f) : 100);
    // The ramp holds fractions and the stats take whole hundredths: 0.5 becomes 50, and the cast
    // drops any remainder.
    ped->SetStat(kPedStatSkill, ramp ? static_cast<int32_t>(ramp->Get<float>(28) * 100.0f) : 100);
    ped->SetStat(kPedStatFive, 0);
    p.pickupTime = 0;
    ped->SetPedFlag(52, 1);
    ped->SetPedFlag(5, 1);
    ped->SetPedFlag(111, 1);
    ped->SetFlag(kEfAlwaysPose, true);
    ped->facts.Faction = kFactionPlayer1;
    ped->minHealth = 1.0f;
  }
  players_[0].flags |= kDbLead | kDbHasTurn;
  players_[4].flags |= kDbLead;
  players_[kDbNeutralPlayer].flags |= kDbIn | kDbNeutral;
  // Matches the kDbLead flags just given to 0 and 4. UpdateRules goes by the flag, SetTeamLead by
  // the slot, so they have to start out equal.
  teams_[0].leadSlot = teams_[1].leadSlot = 0;
  char node[160], file[160];
  for (DodgeballPlayer& p : players_) {
    std::snprintf(node, sizeof(node), "/Global/%s", p.treeBank);
    std::snprintf(file, sizeof(file), "Act/Dodgeball/%s", p.treeFile);
    if (p.treeFile[0]) LoadTreeUnlessFound(node, file);
    std::snprintf(node, sizeof(node), "/Global/%s/AIRoot", p.aiBank);
    std::snprintf(file, sizeof(file), "Act/Dodgeball/%s", p.aiFile);
    if (p.aiFile[0]) LoadTreeUnlessFound(node, file);
  }
  // One line for each missing tree, not one for each of the nine.
  const char* missing = nullptr;
  for (const DodgeballPlayer& p : players_) {
    if (!p.treeBank[0] || (missing && std::strcmp(missing, p.treeBank) == 0)) continue;
    std::snprintf(node, sizeof(node), "/Global/%s", p.treeBank);
    if (FindActionNode(node, nullptr)) continue;
    plat::Log("dodgeball: no participant tree at %s; the participant plays none", node);
    missing = p.treeBank;
  }
  for (DodgeballPlayer& p : players_) {
    PedActionTree* tree = p.ped ? TreeOf(p.ped) : nullptr;
    if (!tree) continue;
    // Saved before SetMainTree and SetOverrideTree replace the names; RestoreParticipants binds
    // these again after the match.
    std::snprintf(p.ownTree, sizeof(p.ownTree), "%s", tree->treeName);
    std::snprintf(p.ownTreeFile, sizeof(p.ownTreeFile), "%s", tree->treeFile);
    std::snprintf(p.ownOverride, sizeof(p.ownOverride), "%s", tree->overrideName);
    std::snprintf(p.ownOverrideFile, sizeof(p.ownOverrideFile), "%s", tree->overrideFile);
    std::snprintf(node, sizeof(node), "/Global/%s", p.treeBank);
    std::snprintf(file, sizeof(file), "Act/Dodgeball/%s", p.treeFile);
    if (p.treeBank[0]) tree->SetMainTree(node, file);
    std::snprintf(node, sizeof(node), "/Global/%s/AIRoot", p.aiBank);
    std::snprintf(file, sizeof(file), "Act/Dodgeball/%s", p.aiFile);
    if (p.aiBank[0]) tree->SetOverrideTree(node, file);
    // Binding the new trees must not leave anything playing from before, so both controllers are
    // stopped again.
    StopControllers(p.ped);
  }
  // Participant 0 plays from the pad for the match.
  SetPadControlledEntity(0, players_[0].ped);
  // The loading just done is this step's, not the next frame's.
  CFrameTimer::Update(false);
}

void CDodgeballGame::Start(bool startFlag) {
  flags_ = (startFlag ? flags_ | kDbgStartFlag : flags_ & ~kDbgStartFlag) | kDbgRunning;
  rules_ = ReadDodgeballRules(GetDefaultButes(ButesType::DodgeballGameButes));
  // A game tree from an earlier start goes first, along with its controller, so that the bank is
  // not held twice.
  UnloadGameTree();
  treeController_ = std::make_unique<ActionController>();
  treeContext_ = ActionContext{};
  treeController_->BindContext(&treeContext_);
  treeController_->Stop();
  if (!FindActionNode(kGameTreeRoot, nullptr)) LoadActionTreeFile(kGameTreeFile, nullptr);
  treeRoot_ = FindActionNode(kGameTreeRoot, nullptr);
  if (!treeRoot_)
    plat::Log("dodgeball: no game tree at %s; the match runs on its rules", kGameTreeRoot);
  // One step right away plays the tree's first node. The turn flag and the winner are reset
  // afterwards, so whatever that step did to them does not carry into the match.
  RunTreeStep(kTimeStepUnitSeconds * CFrameTimer::m_timeStep);
  flags_ &= ~kDbgTeamOneTurn;
  winner_ = -1;
  // A ball made in memory is no weapon of the store and needs no request.
  if (const int32_t weapon = CModelInfo::GetWeaponModelIndex("dodgeball"); weapon != -1)
    svc::Weapons().RequestWeaponModels(weapon, 0);
  // Must run before animGroup_ changes, because the release looks up the package through the old
  // value.
  ReleaseAnimGroup();
  animGroup_ = CStreaming::FindAnimGroupByName("DodgeBall");
  if (animGroup_ >= 0) {
    int32_t local = -1;
    AM_Hierarchy* package = CStreaming::GetAnimGroupPackage(animGroup_, &local);
    CStreaming::RequestModel(animGroup_, 4);
    CStreaming::LoadAllRequestedModels(false);
    if (package && local >= 0) {
      // The flag is set only with a reference actually taken, so that ReleaseAnimGroup gives back
      // exactly one.
      AM_Manager::AddAnimGroupRef(package, local);
      animGroupReferenced_ = true;
    }
  }
  PlacePlayers();
  // Sets the kDbIn and kDbLead flags by which ResetPositions chooses whom to move to the ball, so
  // it has to come before that call.
  PrepareParticipants();
  ResetPositions();
  UpdateBall();
}

// Plays a node only when none is current, then advances the controller. Returns false without a
// tree; the match then goes on by UpdateRules alone.
bool CDodgeballGame::RunTreeStep(float seconds) {
  if (!treeController_ || !treeRoot_) return false;
  if (!treeController_->CurrentNode) {
    if (ActionNode* n = treeRoot_->SelectPlayable(&treeContext_)) treeController_->PlayNode(n);
  }
  treeController_->Update(seconds);
  return true;
}

void CDodgeballGame::Update() {
  // Logged once, not on every step that is refused.
  if (!AllPlayersSet()) {
    if (!refusedStep_) plat::Log("dodgeball: a participant has no ped; the match does not step");
    refusedStep_ = true;
    return;
  }
  // The tutorial panel takes the screen from the help.
  const HUDComponent* tutorial = HUDManager::GetComponent(kHudTutorial);
  if ((flags_ & kDbgHelpShown) && tutorial && tutorial->IsVisible()) ShowHelp(false);
  const bool fading = TheCamera.GetFadeState() != 0;
  if ((flags_ & kDbgHelpAllowed) && !(flags_ & kDbgGameOver)) {
    if (flags_ & kDbgHelpShown) {
      if (PadButtonWentDown(kPadBack) || fading) ShowHelp(false);
      ShowHelpOnHud();
      // While the help is up the step ends here: ball, rules and game tree all stand still.
      return;
    }
    if (PadButtonWentDown(kPadHelp)) ShowHelp(true);
  } else if ((flags_ & (kDbgHelpShown | kDbgGameOver)) || fading) {
    // Where help is not allowed, this repeats on every step of a fade and moves startTime_ each
    // time, so the match clock counts from the end of the fade.
    ShowHelp(false);
  }
  ShowHelpOnHud();
  UpdateBall();
  if (IsRunning()) UpdateRules(Now());
  RunTreeStep(kTimeStepUnitSeconds * CFrameTimer::m_timeStep);
  // Cleared last, so the rules and the game tree of this step still see a hit before it is
  // forgotten.
  flags_ &= ~kDbgBallHit;
}

void CDodgeballGame::ShowHelpOnHud() const {
  if (auto* hud = HUDManager::Get<HUDDodgeBall>(kHudDodgeball)) {
    hud->helpShown = (flags_ & kDbgHelpShown) != 0;
    hud->hasWinner = winner_ != -1;
  }
}

// The controller stops before the bank is unloaded, so that it does not keep playing nodes that
// are gone. Without a controller there is nothing to do, which makes repeated calls harmless.
void CDodgeballGame::UnloadGameTree() {
  if (!treeController_) return;
  treeController_->Reset();
  treeController_->Stop();
  treeController_.reset();
  treeContext_ = ActionContext{};
  treeRoot_ = nullptr;
  UnloadActionTree(kGameTreeBank);
}

void CDodgeballGame::RestoreParticipants() {
  // Pairs with the Update at the end: the time spent unloading and loading is not added to the
  // next frame.
  CFrameTimer::SyncPreviousTime();
  for (DodgeballPlayer& p : players_) {
    CPed* ped = p.ped;
    if (!ped) continue;
    // Comes before the participant trees are unloaded below, so no controller is still running one
    // of their nodes.
    StopControllers(ped);
    ped->SetPedFlag(52, 0);
    ped->SetPedFlag(5, 0);
    ped->SetFlag(kEfAlwaysPose, false);
    ped->minHealth = 0.0f;
    ped->SetHealth(ped->facts.MaxHealth);
    // Only a real weapon is put back. End has cleared the balls by now, so this model is not
    // mistaken for one.
    if (p.savedWeaponModel != -1) ped->heldWeapon = p.savedWeaponModel;
    if (ped->facts.Faction == kFactionPlayer1) ped->SetStat(kPedStatSkill, 100);
    ped->SetSpecialRate(p.savedSpecialRate);
    PlayIdleOutOfStep(ped);
  }
  char node[160];
  for (DodgeballPlayer& p : players_) {
    if (p.ped) p.ped->facts.FightingSystem = 0;
    if (p.treeBank[0]) {
      std::snprintf(node, sizeof(node), "/Global/%s", p.treeBank);
      UnloadActionTree(node);
    }
    if (p.aiBank[0]) {
      std::snprintf(node, sizeof(node), "/Global/%s", p.aiBank);
      UnloadActionTree(node);
    }
  }
  // Every ped's own trees back, the player's first.
  const auto reload = [](CPed* ped) {
    const auto* info =
        dynamic_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(ped->modelIndex));
    if (!info) return;
    LoadTreeUnlessFound(info->treeName, info->treeFile);
    LoadTreeUnlessFound(info->overrideTreeName, info->overrideTreeFile);
  };
  CPed* player = static_cast<CPed*>(CWorld::FindPlayerPed());
  if (player) reload(player);
  ForEachPooledPed([&](CPed* ped) {
    if (ped != player) reload(ped);
  });
  // Every tree has to be loaded before this point, as the peds are bound to their trees again only
  // now.
  ForEachPooledPed([](CPed* ped) { CPed::ResetActionTree(ped); });
  for (DodgeballPlayer& p : players_) {
    PedActionTree* tree = p.ped ? TreeOf(p.ped) : nullptr;
    if (!tree) continue;
    const auto* info =
        dynamic_cast<const CPedModelInfo*>(CModelInfo::GetModelInfo(p.ped->modelIndex));
    // The names saved by PrepareParticipants win, since a ped may have used another tree than its
    // model's. An empty name falls back to the model's tree.
    if (p.ownTree[0])
      tree->SetMainTree(p.ownTree, p.ownTreeFile);
    else
      tree->SetMainTree(info ? info->treeName : nullptr, info ? info->treeFile : nullptr);
    if (p.ownOverride[0])
      tree->SetOverrideTree(p.ownOverride, p.ownOverrideFile);
    else
      tree->SetOverrideTree(info ? info->overrideTreeName : nullptr,
                            info ? info->overrideTreeFile : nullptr);
  }
  // The preparing stopped every ped's controllers: each plays its own trees
  // again, or the player would stand on no node at all after the match.
  ForEachPooledPed([](CPed* ped) {
    if (PedActionTree* tree = TreeOf(ped)) tree->RestartControllers();
  });
  SetPadControlledEntity(0, player);
  CFrameTimer::Update(false);
}

// The flag is cleared first, so End and the destructor can both call this and the reference is
// still released only once.
void CDodgeballGame::ReleaseAnimGroup() {
  if (!animGroupReferenced_) return;
  animGroupReferenced_ = false;
  int32_t local = -1;
  if (AM_Hierarchy* package = CStreaming::GetAnimGroupPackage(animGroup_, &local);
      package && local >= 0)
    AM_Manager::ReleaseAnimGroup(package, local);
}

void CDodgeballGame::End() {
  flags_ &= ~kDbgHelpAllowed;
  UnloadGameTree();
  // The balls go before the participants get their own weapons back, which
  // would otherwise count as balls and be taken.
  // Up to three times: a ball taken from a hand, a projectile removed.
  for (int32_t i = 0; i < 3; ++i) {
    // If IsRunning still holds, this can serve a new ball after one is removed, so the loop needs
    // its fixed bound.
    UpdateBall();
    CEntity* b = ball_.Get();
    if (!b) break;
    if (b->IsPed()) {
      ResetWeapon(static_cast<CPed*>(b));
    } else {
      // A ball that is in no projectile slot has nothing to remove and is only forgotten below.
      const int32_t slot = CProjectileSlots::FindSlotOfEntity(b);
      if (slot >= 0) CProjectileSlots::RemoveProjectile(slot, false);
    }
    ball_.Set(nullptr);
  }
  RestoreParticipants();
  ReleaseAnimGroup();
}

// --- Program-wide -------------------------------------------------------------------------

CDodgeballGame* CurrentDodgeballGame() { return g_game; }

namespace {
bool RefuseSecondGame() {
  if (!g_game) return false;
  plat::Log("dodgeball: a game already exists; a second one is not made");
  return true;
}
}  // namespace

bool CreateDodgeballGame() {
  if (RefuseSecondGame()) return false;
  g_game = new (std::nothrow) CDodgeballGame;
  return g_game != nullptr;
}

bool CreateDodgeballGame(const DodgeballArena& arena) {
  if (RefuseSecondGame()) return false;
  g_game = new (std::nothrow) CDodgeballGame(arena);
  return g_game != nullptr;
}

// Deletes the game without End: the destructor frees the tree, the animation group and the camera
// slot, but the participants are not restored. Use DestroyDodgeballGame when the peds live on.
void ResetDodgeballState() {
  delete g_game;
  g_game = nullptr;
}

bool IsDodgeballGameRunning() { return g_game && g_game->IsRunning(); }

void ProcessDodgeball() {
  if (g_game) g_game->Update();
}

// The dodgeball and weapon displays swap places, so one hides whenever the other shows.
void EnableDodgeballHud(bool on) {
  if (HUDComponent* c = HUDManager::GetComponent(kHudDodgeball)) c->SetVisible(on);
  if (HUDComponent* c = HUDManager::GetComponent(kHudWeapons)) c->SetVisible(!on);
}

// Changes are allowed just for the switch. With the dodgeball camera on they are then barred
// again, which holds it for the match; switching off leaves them allowed.
void EnableDodgeballCamera(bool on) {
  constexpr int32_t kFollowCameraSlot = 1;
  TheCamera.allowChange = 1;
  TheCamera.desired.controller = 0;
  TheCamera.SetDesiredController(on ? kDodgeballCameraSlot : kFollowCameraSlot, 0, true, nullptr,
                                 0);
  if (!on) return;
  TheCamera.allowChange = 0;
  TheCamera.desired.controller = 0;
}

// Ends the match but keeps the object, so the game can still be queried until DestroyDodgeballGame
// or ResetDodgeballState deletes it.
void EndDodgeballGame() {
  if (!g_game) return;
  EnableDodgeballHud(false);
  g_game->End();
  EnableDodgeballCamera(false);
}

void DestroyDodgeballGame() {
  if (!g_game) return;
  EndDodgeballGame();
  delete g_game;
  g_game = nullptr;
}

void ClampToCourt(CVector& point) {
  if (g_game) g_game->Court().Clamp(point);
}

// The duck value counts from above one half, so exactly 0.5 is still standing. Entities outside
// the match have a value of 0 and never duck here.
bool IsDuckingInDodgeball(const CEntity* entity) {
  return IsDodgeballGameRunning() && entity && entity->IsPed() &&
         g_game->GetPlayerDuck(entity) > 0.5f;
}
