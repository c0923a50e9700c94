/*
 * Runs a race along the nodes of a path, with side paths that leave and rejoin it. SetupRace
 * copies the course and enters the player, StartRace orders the grid, and each Update ranks the
 * field and tests the player against the next checkpoint. The order of racers_ is the standing
 * itself: the first finished_ entries are done, in finishing order, and the rest are sorted by
 * progress. An index or reference into it may therefore mean another racer after ranking,
 * finishing or removal, while the ped stays a sure key.
 */
#include "minigames/sports/race.h"
#include "minigames/sports/race_helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "ai/paths/path_manager.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "camera/camera_manager.h"
#include "hud/hud_manager.h"
#include "hud/hud_racing.h"
#include "hud/hud_radar.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/ped_stats.h"
#include "platform/log.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"

using namespace race;

namespace {
constexpr float kCornerReachSq = 306.25f;  // 17.5 units
constexpr int32_t kReservedRacers = 32;
constexpr int32_t kCheckpointSound = 28;
constexpr int32_t kArcadeCameraSlot = 14;
constexpr uint32_t kWreckHeldMs = 2501;
constexpr uint32_t kBoostShakeMs = 1000;
constexpr float kWrongWaySeconds = 1.0f;
constexpr uint32_t kWrongWayDelayMs = 2000;
constexpr int32_t kRacingHudKind = 10;
constexpr int kAcceptButton = 7;
constexpr int kBackButton = 8;
constexpr int32_t kGroundLists = 11;
constexpr uint32_t kSightLists = 75;

bool WorldGround(const CVector& from, float bottomZ, float* z, CVector* normal) {
  CColContact contact;
  CEntity* hit = nullptr;
  if (!CWorld::TestVerticalLine(from, bottomZ, contact, hit, kGroundLists, nullptr)) return false;
  if (z) *z = contact.point.z;
  if (normal) *normal = contact.normal;
  return true;
}

bool WorldSight(const CVector& from, const CVector& to) {
  return CWorld::IsLineOfSightClear(from, to, kSightLists);
}

// The ground and sight tests sit in this replaceable pair; ResetRaceWorldProbes puts the world's
// own back.
RaceWorld g_probes{WorldGround, WorldSight};

// Null for a negative id, an id past the pool or a missing path manager, which CachePath turns
// into a course without nodes.
const Path* PathAt(int32_t id) {
  if (id < 0 || !PathManager::Exists()) return nullptr;
  PathManager* m = PathManager::Get();
  return m && id < m->GetPoolSize() ? m->GetPath(id) : nullptr;
}

HUDRacing* RacingHud() { return HUDManager::Get<HUDRacing>(kRacingHudKind); }
}  // namespace

RaceWorld& RaceWorldProbes() { return g_probes; }
void ResetRaceWorldProbes() { g_probes = RaceWorld{WorldGround, WorldSight}; }

CPed* CRaceRacer::Ped() const { return static_cast<CPed*>(ped.Get()); }

CRace* CurrentRace() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameRace ? static_cast<CRace*>(m) : nullptr;
}

Minigame* MakeRace() { return new (std::nothrow) CRace; }

CRace::CRace() {
  category = kMinigameOther;
  kind = kMinigameRace;
}

CRace::~CRace() {
  // The radar tracks the player again once the race that moved it is gone.
  if (HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar)) radar->playerOverride = false;
  RemoveBlip();
  KillAllEffects();
  for (CRaceRacer& r : racers_) r.ped.Set(nullptr);
}

// --- Course reads --------------------------------------------------------------------------

void CRace::CachePath(int32_t pathId) {
  // A path is read once and kept as it was then, even if it had no nodes at that time.
  if (FindCourse(pathId)) return;
  CourseNodes c;
  c.pathId = pathId;
  if (const Path* p = PathAt(pathId)) {
    const int32_t n = p->GetNumPoints();
    for (int32_t i = 0; i < n; ++i) {
      const PathPoint* pt = p->GetPoint(i);
      // Stops at the first missing point rather than skipping it, so the cached indices match the
      // path's own.
      if (!pt) break;
      c.positions.push_back(pt->position);
      c.ids.push_back(pt->unid);
    }
  }
  course_.push_back(std::move(c));
}

const CRace::CourseNodes* CRace::FindCourse(int32_t pathId) const {
  for (const CourseNodes& c : course_)
    if (c.pathId == pathId) return &c;
  return nullptr;
}

int32_t CRace::NodeCount(int32_t pathId) const {
  const CourseNodes* c = FindCourse(pathId);
  return c ? static_cast<int32_t>(c->positions.size()) : 0;
}

CVector CRace::NodePosition(int32_t pathId, int32_t index) const {
  const CourseNodes* c = FindCourse(pathId);
  // An unknown path or an index out of range gives the origin, so a caller that must tell the two
  // apart checks NodeCount first.
  return c && index >= 0 && index < static_cast<int32_t>(c->positions.size())
             ? c->positions[static_cast<size_t>(index)]
             : CVector(0.0f, 0.0f, 0.0f);
}

int32_t CRace::NodeUnid(int32_t pathId, int32_t index) const {
  const CourseNodes* c = FindCourse(pathId);
  return c && index >= 0 && index < static_cast<int32_t>(c->ids.size())
             ? c->ids[static_cast<size_t>(index)]
             : -1;
}

// Translates a node's id into its index on the main path, or -1 when the id is not on it.
int32_t CRace::MainIndexOfId(int32_t id) const {
  const CourseNodes* c = FindCourse(mainPath_);
  if (!c) return -1;
  for (size_t i = 0; i < c->ids.size(); ++i)
    if (c->ids[i] == id) return static_cast<int32_t>(i);
  return -1;
}

// List 0 is the main path, 1 the shortcuts and any other value the jumps. Null also covers an
// index out of range, and callers then treat the progress as being on the main path.
const CRaceShortcut* CRace::ShortcutOf(const CRaceProgress& p) const {
  const std::vector<CRaceShortcut>& list = p.list == 1 ? shortcuts_ : jumps_;
  if (p.list == 0 || p.index < 0 || p.index >= static_cast<int32_t>(list.size())) return nullptr;
  return &list[static_cast<size_t>(p.index)];
}

int32_t CRace::PathIdOf(const CRaceProgress& p) const {
  const CRaceShortcut* s = ShortcutOf(p);
  return s ? s->pathId : mainPath_;
}

CVector CRace::ProgressPosition(const CRaceProgress& p) const {
  return NodePosition(PathIdOf(p), p.target);
}

// Looks one node ahead without counting laps: from node 9 of a 10-node main path it gives node 0
// in the same lap. Past the end of a side path it gives the main node where that path rejoins. Use
// Advance for real movement.
CRaceProgress CRace::NextOf(const CRaceProgress& p) const {
  CRaceProgress n = p;
  if (const CRaceShortcut* s = ShortcutOf(p)) {
    if (++n.target >= NodeCount(s->pathId)) n = {s->endNode, p.lap, 0, -1};
    return n;
  }
  if (++n.target >= NodeCount(mainPath_)) n.target = 0;
  return n;
}

// The reverse of NextOf: before a side path's first node comes the main node where it branches
// off, and before main node 0 comes the last one.
CRaceProgress CRace::PreviousOf(const CRaceProgress& p) const {
  CRaceProgress n = p;
  if (const CRaceShortcut* s = ShortcutOf(p)) {
    if (--n.target < 0) n = {s->startNode, p.lap, 0, -1};
    return n;
  }
  if (--n.target < 0) n.target = NodeCount(mainPath_) - 1;
  return n;
}

// Moves progress for real, so wrapping past the last main node adds a lap. Leaving a side path
// keeps the lap and lands on its end node.
void CRace::Advance(CRaceProgress& p) const {
  ++p.target;
  if (const CRaceShortcut* s = ShortcutOf(p)) {
    if (p.target >= NodeCount(s->pathId)) p = {s->endNode, p.lap, 0, -1};
    return;
  }
  if (p.target >= NodeCount(mainPath_)) {
    ++p.lap;
    p.target = 0;
  }
}

// The binary search needs checkpoints_ in ascending order, so whatever adds to the list has to
// keep it sorted.
bool CRace::IsCheckpoint(int32_t node) const {
  return std::binary_search(checkpoints_.begin(), checkpoints_.end(), node);
}

void CRace::MoveToNextCheckpoint(CRaceProgress& p) const {
  // The last node is always a checkpoint; the bound only guards a course
  // whose path went away.
  int32_t guard = NodeCount(mainPath_) * 2 + 2;
  // A walk may cross side paths as well, so their nodes are added to the bound.
  for (const CRaceShortcut& s : shortcuts_) guard += NodeCount(s.pathId);
  for (const CRaceShortcut& s : jumps_) guard += NodeCount(s.pathId);
  while (!(p.OnMain() && IsCheckpoint(p.target)) && guard-- > 0) Advance(p);
}

// --- Set-up and racers ---------------------------------------------------------------------

bool CRace::SetupRace(int32_t pathId, int32_t laps, int32_t aiCount, bool arcadeMode) {
  // The course is read once: a path unloaded under a running race leaves it whole.
  CachePath(pathId);
  const int32_t nodes = NodeCount(pathId);
  if (nodes <= 0) {
    plat::Log("race: path %d has no nodes; the race is not set up", pathId);
    return false;
  }
  laps_ = laps;
  mainPath_ = pathId;
  SetArcade(arcadeMode);
  // A script's count past the ped pool only means the race never finishes;
  // the room reserved stays small.
  expected_ = std::min(std::max(aiCount, 0), INT32_MAX - 1) + 1;
  // expected_ is the AI count plus one for the player, clamped before the addition so that it
  // cannot overflow: 5 gives 6, and -3 gives 1.
  racers_.reserve(static_cast<size_t>(std::min(expected_, kReservedRacers)));
  lastRanking_ = Now();
  checkpoints_.clear();
  // The last node is the finish line, and it gives MoveToNextCheckpoint a place to stop when no
  // other checkpoint has been set.
  checkpoints_.push_back(nodes - 1);
  bottlenecks_.clear();
  bottlenecks_.reserve(static_cast<size_t>(nodes));
  // One record per main node, indexed by node, for the split times.
  passes_.assign(static_cast<size_t>(nodes), CRaceNodePass{});
  if (CPed* player = FindPlayerPed()) AddRacer(player);
  return true;
}

void CRace::AddRacer(CPed* ped) {
  // Null and a ped already entered are ignored, so no racer holds two places.
  if (!ped || IsRacer(ped)) return;
  CRaceRacer r;
  r.ped.Set(ped);
  racers_.push_back(r);
}

void CRace::RemoveRacer(CPed* ped) {
  const int32_t i = FindRacerIndex(ped);
  if (i < 0) return;
  // Taking out a finished racer must shrink the finished block too; otherwise the first racer
  // still driving would slide into it and count as finished.
  if (i < finished_) --finished_;
  racers_.erase(racers_.begin() + i);
}

int32_t CRace::FindRacerIndex(const CPed* ped) const {
  // A racer whose ped is gone holds null, so without this test a null argument would match that
  // entry.
  if (!ped) return -1;
  for (int32_t i = static_cast<int32_t>(racers_.size()) - 1; i >= 0; --i)
    if (racers_[static_cast<size_t>(i)].ped.Get() == ped) return i;
  return -1;
}

CRaceRacer* CRace::FindRacer(const CPed* ped) {
  const int32_t i = FindRacerIndex(ped);
  return i >= 0 ? &racers_[static_cast<size_t>(i)] : nullptr;
}

CPed* CRace::GetRacerAt(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(racers_.size())
             ? racers_[static_cast<size_t>(index)].Ped()
             : nullptr;
}

bool CRace::HasRacerFinished(const CPed* ped) const {
  const int32_t i = FindRacerIndex(ped);
  return i >= 0 && i < finished_;
}

int32_t CRace::PlayerIndex() const {
  for (int32_t i = 0; i < static_cast<int32_t>(racers_.size()); ++i) {
    const CPed* p = racers_[static_cast<size_t>(i)].Ped();
    if (p && p->IsPlayerType()) return i;
  }
  return -1;
}

// Seconds since the start, or 0 before it. Once all expected racers are in, the value stops at the
// last finisher's time.
float CRace::GetDuration() const {
  if (!running_) return 0.0f;
  if (finished_ > 0 && finished_ >= expected_ && !racers_.empty())
    return static_cast<float>(racers_[static_cast<size_t>(finished_ - 1)].finishTime - startTime_) /
           1000.0f;
  return static_cast<float>(Now() - startTime_) / 1000.0f;
}

// A finished racer's own time; for one still driving, or a ped not in the race, the race's
// duration.
float CRace::GetRaceTime(const CPed* ped) const {
  const int32_t i = FindRacerIndex(ped);
  if (i >= 0 && i < finished_)
    return static_cast<float>(racers_[static_cast<size_t>(i)].finishTime - startTime_) / 1000.0f;
  return GetDuration();
}

bool CRace::IsAnyRacerInRect(float left, float bottom, float right, float top) const {
  for (const CRaceRacer& r : racers_) {
    const CPed* p = r.Ped();
    if (!p) continue;
    const CVector& at = p->GetPosition();
    if (at.x >= left && at.x <= right && at.y >= bottom && at.y <= top) return true;
  }
  return false;
}

void CRace::StartRace() {
  running_ = true;
  startTime_ = lapStartTime_ = Now();
  wrongWaySearch_ = 0;
  wrongWayStart_ = 0;
  const int32_t pi = PlayerIndex();
  CPed* player = pi >= 0 ? racers_[static_cast<size_t>(pi)].Ped() : nullptr;
  if (pi >= 0) {
    CRaceProgress& p = racers_[static_cast<size_t>(pi)].progress;
    // Back to node 0 of the main path with the lap kept, then on to the first checkpoint, since
    // the player's target is always a checkpoint there.
    p = {0, p.lap, 0, -1};
    MoveToNextCheckpoint(p);
  }
  UpdateMarkers();
  for (CRaceNodePass& pass : passes_) pass = CRaceNodePass{};
  if (player) {
    // The grid across the road ranks from left to right.
    const CVector left = player->GetPosition() - player->GetMatrix().right * 30.0f;
    const int32_t n = static_cast<int32_t>(racers_.size());
    // Squared distance from a point 30 units to the player's left. A racer without a ped gets a
    // huge value and sorts last.
    auto d = [&](int32_t i) {
      const CPed* p = racers_[static_cast<size_t>(i)].Ped();
      return p ? (p->GetPosition() - left).MagnitudeSqr() : 1e30f;
    };
    // Finished places are left out of the sort. The swaps can move the player, so the code below
    // uses the ped found earlier and not its index.
    for (int32_t i = finished_; i < n; ++i)
      for (int32_t j = n - 1; j > i; --j)
        if (d(j) < d(i))
          std::swap(racers_[static_cast<size_t>(i)], racers_[static_cast<size_t>(j)]);
  }
  // The others get lanes from left to right, starting at -1: three of them take -1, 0 and 1. This
  // has to happen before RankRacers, which replaces the grid order with the standing.
  int32_t lane = -1;
  for (CRaceRacer& r : racers_) {
    const CPed* p = r.Ped();
    if (p && p->IsPlayerType()) continue;
    r.lane = r.side = lane++;
  }
  RankRacers();
  // Releases the wreck time that Update keeps setting while the kart waits at the line.
  if (arcade_)
    if (CVehicle* v = VehicleOf(player)) v->wreckTime = 0;
}

// --- Ranking -------------------------------------------------------------------------------

bool CRace::IsAhead(const CRaceRacer& a, const CRaceRacer& b) const {
  // Works on copies moved up to their next checkpoint, so nodes between checkpoints do not count.
  // With checkpoints 4 and 11, targets 2 and 4 both become 4, and the racer nearer to node 4
  // leads.
  CRaceProgress pa = a.progress, pb = b.progress;
  MoveToNextCheckpoint(pa);
  MoveToNextCheckpoint(pb);
  if (pa.lap != pb.lap) return pa.lap > pb.lap;
  if (pa.target != pb.target) return pa.target > pb.target;
  const CPed* A = a.Ped();
  const CPed* B = b.Ped();
  // A racer without a ped ranks behind one that has it. Testing A first makes two such racers
  // equal, so neither moves past the other.
  if (!A) return false;
  if (!B) return true;
  const CVector at = NodePosition(mainPath_, pa.target);
  return DistSq2D(B->GetPosition(), at) > DistSq2D(A->GetPosition(), at);
}

void CRace::RankRacers() {
  const int32_t n = static_cast<int32_t>(racers_.size());
  // Starts after the finished block, whose order is settled for good. Swapping only on a strict
  // lead leaves equal racers where they are.
  for (int32_t i = finished_; i < n - 1; ++i)
    for (int32_t j = n - 1; j > i; --j)
      if (IsAhead(racers_[static_cast<size_t>(j)], racers_[static_cast<size_t>(i)]))
        std::swap(racers_[static_cast<size_t>(i)], racers_[static_cast<size_t>(j)]);
  lastRanking_ = Now();
}

void CRace::Finish(int32_t index) {
  // A second call for the same racer is ignored, which protects the recorded finish time.
  if (index < finished_) return;
  // The entry is copied because erase overwrites its slot. With one racer finished, index 3 moves
  // to slot 1 and the old slots 1 and 2 shift down by one.
  CRaceRacer r = racers_[static_cast<size_t>(index)];
  racers_.erase(racers_.begin() + index);
  r.finishTime = Now();
  racers_.insert(racers_.begin() + finished_, r);
  ++finished_;
}

// --- Reaching a node -----------------------------------------------------------------------

bool CRace::ReachTarget(int32_t index) {
  // Tests one racer against the current target. On arrival it handles the split, moves the
  // progress on, ranks the field again and finishes the racer if the laps are done. After a true
  // result the index passed in may belong to someone else.
  if (index < 0 || index >= static_cast<int32_t>(racers_.size())) return false;
  CRaceRacer& r = racers_[static_cast<size_t>(index)];
  CPed* ped = r.Ped();
  if (!ped) return false;
  const bool isPlayer = ped->IsPlayerType();
  const CVector at = ped->GetPosition();
  const CVector node = ProgressPosition(r.progress);
  const float d2 = DistSq2D(at, node);
  const int32_t last = NodeCount(mainPath_) - 1;
  bool reached = false;
  if (!r.progress.OnMain() || r.progress.target != last) {
    // Squared distances: other racers reach a node within 6 units, while the player has to come
    // within 1 unit or pass the corner test below.
    if (!isPlayer && d2 <= 36.0f) reached = true;
    if (isPlayer && d2 <= 1.0f) reached = true;
    if (!reached && d2 <= kCornerReachSq) {
      // Compares the direction from the node to the racer with those to the previous and next
      // nodes. On a straight road, a racer 5 units short gives 1 against -1 and has not arrived; 5
      // units past gives -1 against 1 and has. On a bend the dividing line is the bisector of the
      // corner.
      const CVector p = Unit(ProgressPosition(PreviousOf(r.progress)) - node);
      const CVector n = Unit(ProgressPosition(NextOf(r.progress)) - node);
      const CVector v = Unit(at - node);
      reached = v.Dot(p) <= v.Dot(n);
    } else if (!reached && isPlayer && r.progress.OnMain()) {
      if (const CRaceShortcut* s = FindRange(r.progress.target, false)) {
        const int32_t count = NodeCount(s->pathId);
        const int32_t k = std::min(s->endNode, count - 1);
        reached = count > 0 && DistSq2D(at, NodePosition(s->pathId, k)) <= kCornerReachSq;
      }
    }
  } else {
    // The finish is a line through the last node, square to the approach from the node before.
    // Being on the far side is enough, at whatever distance, so a wide pass still counts.
    const CVector u = Unit(node - ProgressPosition(PreviousOf(r.progress)));
    const CVector v = Unit(at - node);
    reached = u.Dot(v) >= 0.0f;
    if (reached && arcade_ && isPlayer) {
      // The lap time is shown before the lap clock restarts; the other order would show zero.
      if (HUDRacing* hud = RacingHud()) hud->SetLapTime(Now() - lapStartTime_);
      lapStartTime_ = Now();
    }
  }
  if (!reached) return false;

  // Splits, away from the side paths.
  const int32_t t = r.progress.target;
  if (r.progress.OnMain() && !FindRange(t, false) && t >= 0 &&
      t < static_cast<int32_t>(passes_.size())) {
    CRaceNodePass& pass = passes_[static_cast<size_t>(t)];
    const CPed* holder = static_cast<const CPed*>(pass.racer.Get());
    HUDRacing* hud = RacingHud();
    if (isPlayer) {
      // Someone went through this node in the player's lap or a later one, so the player sees the
      // time behind them as a positive number. Otherwise the player becomes the record that
      // followers are measured against.
      if (holder && pass.lap >= r.progress.lap) {
        if (hud) hud->ShowSplit(static_cast<int32_t>(Now() - pass.time));
      } else if (r.progress.lap >= pass.lap) {
        pass.racer.Set(ped);
        pass.time = Now();
        pass.lap = r.progress.lap;
      }
    } else {
      const int32_t pi = PlayerIndex();
      // Only the racer directly behind the player shows a split, and the subtraction is reversed:
      // arriving 1500 ms after the player gives -1500, the player's lead.
      if (holder && holder->IsPlayerType() && pi >= 0 && index == pi + 1) {
        if (hud) hud->ShowSplit(static_cast<int32_t>(pass.time - Now()));
      } else if (pi >= 0 && index < pi) {
        pass.racer.Set(ped);
        pass.time = Now();
        pass.lap = r.progress.lap;
      }
    }
  }

  // The player's target jumps from checkpoint to checkpoint, while the others have theirs chosen
  // by AdvanceRacer.
  if (isPlayer) {
    Advance(r.progress);
    MoveToNextCheckpoint(r.progress);
  } else {
    AdvanceRacer(r, true, !(r.progress.OnMain() && r.progress.target == last));
  }
  RankRacers();
  // Ranking may have moved the racer, so the place is looked up again by ped; index and r now
  // stand for whoever holds that slot.
  const int32_t now = FindRacerIndex(ped);
  if (now >= 0 && racers_[static_cast<size_t>(now)].progress.lap >= laps_) Finish(now);
  return true;
}

// --- Frame update --------------------------------------------------------------------------

void CRace::Update() {
  // While the exit question is open nothing else in the race is updated. An answer of 2 removes
  // the screen and ends the minigame.
  if (dialog.open && dialog.style == 1) {
    if (dialog.Update() == 2) {
      DestroyTransition();
      active = 0;
    }
    return;
  }
  if (OpenDialogCount() > 0) return;
  if (arcade_ && IsPadButtonBeingPressed(kBackButton, 0)) {
    // A screen showing answers the button itself: a bump and the question, or nothing.
    if (IsRaceTransitionDisplayed() && transition_.kind >= 0)
      transition_.HandleBack(*this);
    else
      dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", kAcceptButton, kBackButton);
    return;
  }
  // A transition screen holds the race still, with no ranking, gates or node tests behind it.
  if (IsRaceTransitionDisplayed()) return;
  const int32_t pi = PlayerIndex();
  CPed* player = pi >= 0 ? racers_[static_cast<size_t>(pi)].Ped() : nullptr;
  const bool arcadeCamera = TheCamera.GetActiveSlot() == kArcadeCameraSlot;
  if (!running_) {
    if (CVehicle* v = VehicleOf(player)) {
      // Before the start the player's vehicle is stopped on every update, so it cannot creep over
      // the line.
      v->moveSpeed = CVector(0.0f, 0.0f, 0.0f);
      v->turnSpeed = CVector(0.0f, 0.0f, 0.0f);
      // Just past the wreck recovery's wait, so the kart never recovers at the line.
      if (arcade_ && arcadeCamera) v->wreckTime = Now() - kWreckHeldMs;
    }
    return;
  }
  // Ranks only once the field is complete.
  if (static_cast<int32_t>(racers_.size()) >= expected_) RankRacers();
  StepGatePhase();
  if (pi < 0) return;
  UpdateGateEffects(VehicleOf(player) != nullptr);
  UpdateGateSounds(VehicleOf(player) != nullptr);
  UpdatePadEffects();
  TestGateHit(player);
  HandleWreck(racers_[static_cast<size_t>(pi)], false);
  TestBoostPads(racers_[static_cast<size_t>(pi)]);
  // A finished player takes no more node tests; the shake and the markers are cleared away.
  if (pi < finished_) {
    if (TheCamera.shake.active) TheCamera.shake.Start(0);
    KillMarkers();
    return;
  }
  // Read before ReachTarget, which can reorder racers_ and leave pi pointing at another racer.
  const uint32_t boostTime = racers_[static_cast<size_t>(pi)].lastBoostPadTime;
  if (ReachTarget(pi)) {
    if (markers_) svc::Audio().PlayFrontEndSound(kCheckpointSound);
    UpdateMarkers();
  }
  ShakeAfterBoost(boostTime, arcadeCamera);
  WrongWayCheck();
}

// The main camera shakes at 20 Hz for a second after the player's boost, its
// size rising to full at 500 ms and back to none at 1000 ms.
void CRace::ShakeAfterBoost(uint32_t boostTime, bool arcadeCamera) {
  const uint32_t since = Now() - boostTime;
  // A boost time of 0 means no boost yet. Without that test, the first second of the clock would
  // pass for a fresh boost.
  if (!arcade_ || arcadeCamera || boostTime == 0 || since >= kBoostShakeMs) {
    if (arcade_ && TheCamera.shake.active) TheCamera.shake.Start(0);
    return;
  }
  const float t = static_cast<float>(since) / 1000.0f;
  const float half = static_cast<float>(kBoostShakeMs) / 2.0f;
  // The size climbs and falls in a straight line: 0.5 at 250 ms, 1 at 500 ms and 0.5 again at 750
  // ms. The offset therefore stays within 0.1 units.
  const float a = since < kBoostShakeMs / 2 ? static_cast<float>(since) / half
                                            : static_cast<float>(kBoostShakeMs - since) / half;
  const float wave = std::sin(2.0f * 3.14159265f * 20.0f * t) * a;
  if (!TheCamera.shake.active) TheCamera.shake.Start(1);
  TheCamera.shake.SetOffset(0.1f * wave, 0.1f * wave, 0.0f);
}

void CRace::Render() {
  if (dialog.open)
    dialog.Render();
  else if (IsRaceTransitionDisplayed())
    transition_.Render();
}

void CRace::SetArcade(bool on) {
  arcade_ = on;
  if (on) transition_.SetArcade();
}

int32_t CRace::DisplayTransition(int32_t screenKind, bool alternative) {
  return transition_.Display(screenKind, alternative);
}

void CRace::DestroyTransition() {
  if (transition_.kind >= 0 || transition_.dictionarySlot >= 0 || IsRaceTransitionDisplayed())
    transition_.Destroy();
}

// --- Wrong way -----------------------------------------------------------------------------

bool CRace::OnRangeEdge(int32_t node) const { return FindRange(node, true) != nullptr; }

// Finds the course segment the player is on and warns when the vehicle has been facing against it
// for over two seconds. It applies only without markers, in a vehicle and on the main path.
void CRace::WrongWayCheck() {
  const int32_t pi = PlayerIndex();
  if (markers_ || pi < 0) return;
  const CRaceRacer& me = racers_[static_cast<size_t>(pi)];
  CVehicle* v = VehicleOf(me.Ped());
  if (!v || !me.progress.OnMain()) return;
  const uint32_t second = Now() / 1000;
  // One search per clock second is enough, since each one walks the whole path and may cast many
  // sight lines.
  if (second == lastWrongWaySecond_) return;
  lastWrongWaySecond_ = second;
  const int32_t n = NodeCount(mainPath_);
  const CVector at = v->GetPosition();
  int32_t found = -1;
  CVector dir;
  float best = 1e30f;
  for (int32_t k = 0; k < n; ++k) {
    // Starting from the last segment found tends to set a small best early, so later nodes drop
    // out on distance before a sight line is cast.
    const int32_t l = (wrongWaySearch_ + k) % n;
    const int32_t l1 = (l + 1) % n;
    const CVector a = NodePosition(mainPath_, l);
    const CVector seg = NodePosition(mainPath_, l1) - a;
    // Only segments whose first node lies behind the player count, judged along the segment's own
    // direction.
    if ((at - a).Dot(seg) <= 0.0f) continue;
    const float d = (at - a).MagnitudeSqr();
    if (d >= best) continue;
    // Aims one unit above the next node. A nearer segment that is out of sight is passed over, so
    // a neighbouring stretch behind a wall is not taken for the player's own.
    if (!g_probes.sightClear(at, NodePosition(mainPath_, l1) + CVector(0.0f, 0.0f, 1.0f))) continue;
    best = d;
    found = l;
    dir = seg;
  }
  if (found < 0) {
    wrongWayStart_ = 0;
    return;
  }
  wrongWaySearch_ = found;
  CVector forward;
  v->GetForward(forward);
  // A negative product means facing more than 90 degrees away from the course. Segments touching
  // the edge of a side path's range are exempt, since turning off there is allowed.
  if (dir.Dot(forward) < 0.0f && !OnRangeEdge(found) && !OnRangeEdge((found + 1) % n)) {
    // True when some side-path node is closer than the found segment's first node; the player may
    // then be on that path, whose direction can differ from the main one.
    auto nearerSide = [&](const std::vector<CRaceShortcut>& list) {
      for (const CRaceShortcut& s : list)
        for (int32_t i = 0; i < NodeCount(s.pathId); ++i)
          if ((NodePosition(s.pathId, i) - at).MagnitudeSqr() < best) return true;
      return false;
    };
    // The first bad check only stores the time. With checks a second apart and a delay that must
    // exceed 2000 ms, the warning comes at the second or third check after it, then repeats at
    // each further check until the timer is cleared.
    if (nearerSide(shortcuts_) || nearerSide(jumps_)) {
      wrongWayStart_ = 0;
    } else if (wrongWayStart_ != 0 && Now() - wrongWayStart_ > kWrongWayDelayMs) {
      svc::Hud().PrintBigScriptText("RACE_WRONG_WAY", kWrongWaySeconds);
      ++wrongWayShown_;
    } else if (wrongWayStart_ == 0) {
      wrongWayStart_ = Now();
    }
    return;
  }
  // Facing the right way even once clears the timer, so short spins do not add up to a warning.
  wrongWayStart_ = 0;
}
